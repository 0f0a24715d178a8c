#pragma once
#include "pf_basewidget.h"

// A thin separating line, 2 pixels thick and a standard height long.
class PF_Divider : public PF_BaseWidget {
public:
    // Always follows the left and top edges.
    PF_Divider(bool vertical, unsigned int followFlags);
    ~PF_Divider() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void RedrawMe(PF_Graphics* graphics) override;

    bool IsVertical() const { return fVertical; }

private:
    bool fVertical;
};
