#pragma once
#include "pf_basewidget.h"

class PF_Table;
class ZavoLayer;

// The swatch of the layers table's Label column: a click sends the panel its
// message with the release point ("mouse", window coordinates) and the layer.
class LabelControl : public PF_BaseWidget {
public:
    LabelControl(PF_Table* table, int message);  // the table is borrowed

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    ZavoLayer* Layer() const { return fLayer; }

private:
    PF_Table* fTable;
    int fMessage;
    ZavoLayer* fLayer = nullptr;
    bool fPressed = false;
};
