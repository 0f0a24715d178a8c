#pragma once
#include "pf_staticpicture.h"

class PF_Table;
class ZavoLayer;

// The quick-settings icon of the layers table, shown in the current layer's
// row only; a click on it sends the panel LayerCommand::kQuickSettingsForLayer
// with "mouse" and "layer".
class QuickSettingsControl : public PF_StaticPicture {
public:
    // The images and the table are borrowed.
    QuickSettingsControl(const PF_image* icon, const PF_image* blank, PF_Table* table);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;

    ZavoLayer* Layer() const { return fLayer; }

private:
    const PF_image* fIcon;
    const PF_image* fBlankImage;
    PF_Table* fTable;
    ZavoLayer* fLayer = nullptr;
    bool fPressed = false;
};
