#pragma once
// The effect dialogs on the GUI harness: a document 320 x 240 whose current
// layer is a vector layer with three squares (two selected), the effect
// editors registered, and a way to drive the dialog that an Edit opens.
#include "m_shapestyle.h"
#include "pf_qtapplication_fixture.h"
#include "zavodoc.h"

#include <functional>
#include <string>

class M_Shape;
class MeshLayer;
class PF_TextControl;
class StyleDlog;

class EffectDlogTest : public PF_QtApplicationTest {
protected:
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 240;

    void SetUp() override;
    void TearDown() override;

    MeshLayer* Layer() const;  // the document's current layer, found afresh
    M_Shape* Shape(int i) const;
    // The whole document in its legacy text (the current version), its creation date pinned.
    std::string DocumentText();
    static std::string EffectText(M_ShapeStyle* effect);

    // Edits `effect` (through M_ShapeStyle::Edit) and runs `inside` in the
    // dialog's modal loop with the running dialog; `inside` must end the run.
    void EditInside(M_ShapeStyle* effect, const std::function<void(StyleDlog*)>& inside, float lineWidth = 0.0f,
                    rgb_color colour = rgb_color{0, 0, 255, 255});

    // The dialog's own messages: a control change, OK and Cancel.
    static void Changed(StyleDlog* dialog);
    static void PressOK(StyleDlog* dialog);
    static void PressCancel(StyleDlog* dialog);
    // Types into a field as a person does: the text, then the field's message.
    static void Type(StyleDlog* dialog, PF_TextControl* field, const char* text);

    ZavoDoc fDoc;
};
