#pragma once
#include "pf_staticpicture.h"

class PF_Table;
class ZavoLayer;

// The eye of the layers table's Visibility column, over a swatch of the
// layer's label colour. A press tells the panel (LayerCommand::kVisibilityClick,
// or kVisibilitySoloClick with Option); the control itself changes nothing.
class VisibilityControl : public PF_StaticPicture {
public:
    // The images and the table are borrowed.
    VisibilityControl(const PF_image* blank, const PF_image* visibleImage, PF_Table* table);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;
    void _UpdateShape() override;

    ZavoLayer* Layer() const { return fLayer; }

private:
    const PF_image* fVisibleImage;
    const PF_image* fHiddenImage;
    PF_Table* fTable;
    ZavoLayer* fLayer = nullptr;
};
