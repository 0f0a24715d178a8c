/*
 * Opens an effect's dialog on a small document and drives it by handing it messages directly,
 * without real clicks. SetUp registers the dialogs and builds the document; TearDown undoes the
 * registration and resets the StyleDlog flags, which are shared by the whole process. EditInside
 * queues a callback and then calls the effect's Edit, and the callback passes the running dialog
 * to the test's function, where the message helpers are meant to be used.
 */
#include "effectdlogfixture.h"

#include "effectdialogs.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "meshlayertestsupport.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_textcontrol.h"
#include "savedtextdates.h"
#include "shapestyleeditors.h"
#include "styledlog.h"

#include <gtest/gtest.h>

void EffectDlogTest::SetUp()
{
    PF_QtApplicationTest::SetUp();
    EffectDialogs::Register();
    StyleDlog::fPreviewMsg = false;
    StyleDlog::fAllowUndo = false;
    fDoc.fWidth = kFrameWidth;
    fDoc.fHeight = kFrameHeight;
    auto* layer = new MeshLayer();
    fDoc.AddLayer(layer);
    for (int i = 0; i < 3; ++i)
        AddTestSquare(layer->fMesh);
    // Two of the three squares are selected, so a test can tell selected shapes from the one left
    // alone.
    layer->fMesh.Shape(0)->fSelected = true;
    layer->fMesh.Shape(1)->fSelected = true;
    fDoc.SetSelLayer(layer, false, false);
}

void EffectDlogTest::TearDown()
{
    for (int id = 0; id < kShapeStyleCount; ++id)
        ShapeStyleEditors::Register(id, nullptr);
    StyleDlog::fPreviewMsg = false;
    StyleDlog::fAllowUndo = false;
    PF_QtApplicationTest::TearDown();
}

MeshLayer* EffectDlogTest::Layer() const
{
    return static_cast<MeshLayer*>(fDoc.SelLayer());
}

M_Shape* EffectDlogTest::Shape(int i) const
{
    return Layer()->fMesh.Shape(i);
}

std::string EffectDlogTest::DocumentText()
{
    PF_MemStream stream;
    stream.OpenWrite(4096);
    fDoc.SaveToStream(&stream, "", false, nullptr, PF_IoStream::kCurrentLegacyVersion);
    // Dates are pinned so that texts saved at different moments can be compared.
    return WithDatesPinned(std::string(stream.Data(), static_cast<size_t>(stream.FileSize())));
}

std::string EffectDlogTest::EffectText(M_ShapeStyle* effect)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    EXPECT_TRUE(effect->Save(&stream, nullptr, nullptr));
    return std::to_string(effect->StyleID()) + ":" + std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

void EffectDlogTest::EditInside(M_ShapeStyle* effect, const std::function<void(StyleDlog*)>& inside, float lineWidth,
                                rgb_color colour)
{
    bool ran = false;
    // Queued before Edit is called, because the answer must be waiting when the dialog starts to
    // run.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        ran = true;
        StyleDlog* dialog = StyleDlog::Running();
        ASSERT_NE(dialog, nullptr);
        inside(dialog);
    }));
    effect->Edit(colour, rgb_color{255, 255, 255, 255}, lineWidth, nullptr, &fDoc);
    // Without this, a dialog that never opened would skip the test's checks and still pass.
    EXPECT_TRUE(ran);
}

void EffectDlogTest::Changed(StyleDlog* dialog)
{
    PF_Message changed(StyleDlog::kControlChanged);
    dialog->HandleMessage(&changed);
}

void EffectDlogTest::PressOK(StyleDlog* dialog)
{
    PF_Message ok(PF_Dialog::kOK);
    dialog->HandleMessage(&ok);
}

void EffectDlogTest::PressCancel(StyleDlog* dialog)
{
    PF_Message cancel(PF_Dialog::kCancel);
    dialog->HandleMessage(&cancel);
}

void EffectDlogTest::Type(StyleDlog* dialog, PF_TextControl* field, const char* text)
{
    field->SetValue(text, true, false);
    Changed(dialog);
}
