#pragma once
#include "pf_staticpicture.h"

class PF_Table;

// A comp's rule for child layers in the layer comps table: none, the children
// of its switch layers, or those of its group layers. A press released inside
// asks the panel for the menu that changes the rule.
class _IncludeChildLayersControl : public PF_StaticPicture {
public:
    static constexpr int kChildrenMenuMessage = 8022;

    // The images and the table are borrowed.
    _IncludeChildLayersControl(const PF_image* none, const PF_image* switchChildren, const PF_image* groupChildren,
                               PF_Table* table);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void _UpdateShape() override;

    int Value() const { return fValue; }

private:
    PF_Object* fRow = nullptr;
    int fValue = 0;
    const PF_image* fSwitchTypeIcon;
    const PF_image* fGroupTypeIcon;
    const PF_image* fNoneIcon;
    PF_Table* fTable;
    bool fPressed = false;
};
