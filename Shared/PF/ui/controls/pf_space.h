#pragma once
#include "pf_basewidget.h"

// An empty, flexible gap for layout containers; draws nothing, so the saved
// background shows.
class PF_Space : public PF_BaseWidget {
public:
    PF_Space(int width, int height);
    ~PF_Space() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
};
