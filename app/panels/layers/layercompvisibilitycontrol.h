#pragma once
#include "pf_staticpicture.h"

class PF_Table;

// The eye of a comp's row in the layer comps table: blank, half or full as
// none, some or all of the comp's layers are visible. A press tells the panel
// (toggle, or expose with Option); the control itself changes nothing.
class _LayerCompVisibilityControl : public PF_StaticPicture {
public:
    static constexpr int kToggleMessage = 8005;
    static constexpr int kExposeMessage = 8006;

    // The images and the table are borrowed.
    _LayerCompVisibilityControl(const PF_image* blank, const PF_image* semiVisible, const PF_image* visible,
                                PF_Table* table);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    void _UpdateShape() override;

    int State() const { return fState; }
    PF_Object* Row() const { return fRow; }

private:
    PF_Object* fRow = nullptr;
    int fState = 0;
    const PF_image* fVisibleIcon;
    const PF_image* fSemiVisibleIcon;
    const PF_image* fBlankIcon;
    PF_Table* fTable;
};
