// The audio level: the range of the field and the key at the layer's own frame.
#include "audioleveldlog.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the audio level dialog as a user would and checks how its text is read, which levels it
// accepts and which layer and frame get the key. The modal tests queue a callback, then call
// DoModal, and the callback fills the field and sends OK while the dialog is up. A level passes
// from the field text through ReadLevel and the range check to a key in the layer's fAudioLevel,
// where the tests read it back.
class AudioLevelDlogTest : public PF_QtApplicationTest {
protected:
    // Runs the dialog with the field set to `text`, pressing OK.
    int RunWith(ZavoDoc& doc, const char* text)
    {
        auto* dialog = new AudioLevelDlog(nullptr, &doc);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, text](PF_ModalRun&) {
            dialog->LevelField()->SetValue(text, false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
            // A refused OK leaves the dialog modal, so Cancel is sent to end it. DoModal then
            // returns kCancel, which is how callers tell a refusal from an accepted level.
            if (dialog->IsModal()) {
                PF_Message cancel(PF_Dialog::kCancel);
                dialog->HandleMessage(&cancel);
            }
        }));
        return dialog->DoModal();
    }
};

}  // namespace

// Reading stops at the first character that does not fit: "7,5" gives 7 and "0x10" gives 0, both
// parsed. Overflow and infinity are held to 1000000 either way, while text without a number, and
// "nan", give 0 unparsed.
TEST(AudioLevelField, NumbersAreReadInTheCLocaleAndHeldToTheirRange)
{
    const struct {
        const char* text;
        bool parsed;
        float value;
    } kCases[] = {{"2.5", true, 2.5f}, {" 1", true, 1}, {"abc", false, 0}, {"", false, 0},
                  {"-1", true, -1}, {"1e9", true, 1000000}, {"7,5", true, 7},
                  {" 7 ", true, 7}, {"+", false, 0}, {"-", false, 0}, {"+-5", false, 0},
                  {"1e400", true, 1000000}, {"-1e400", true, -1000000}, {"1e-400", true, 0},
                  {"inf", true, 1000000}, {"nan", false, 0}, {"0x10", true, 0}, {"12abc", true, 12}};
    for (const auto& c : kCases) {
        bool parsed = false;
        EXPECT_FLOAT_EQ(AudioLevelDlog::ReadLevel(c.text, &parsed), c.value) << c.text;
        EXPECT_EQ(parsed, c.parsed) << c.text;
    }
}

TEST_F(AudioLevelDlogTest, TheKeyGoesAtTheLayersFrameAndOutOfRangeLevelsAreRefused)
{
    ZavoDoc doc;
    auto* layer = new AudioLayer();
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    layer->SetTimingOffset(5);
    doc.SetCurFrame(10, false, kMuteHonoured);
    // The document's frame 10 plus the layer's offset 5 gives the layer's own frame 15, where the
    // key must land.
    ASSERT_EQ(layer->CurFrame(), 15);
    const struct {
        const char* text;
        int answer;
        float key;  // at frame 15 afterwards
    } kCases[] = {
        {"-1", PF_Dialog::kCancel, 1.0f},
        {"5000", PF_Dialog::kCancel, 1.0f},
        {"2.5", PF_Dialog::kOK, 2.5f},
        {"0.5", PF_Dialog::kOK, 0.5f},
        {"abc", PF_Dialog::kOK, 0.0f},
    };
    // The rows share one layer, so their order matters: the refused ones come first and still find
    // the initial 1.0, then each accepted level replaces the key before it. "abc" is accepted as
    // 0.
    for (const auto& c : kCases) {
        EXPECT_EQ(RunWith(doc, c.text), c.answer) << c.text;
        EXPECT_FLOAT_EQ(layer->fAudioLevel.GetValue(15), c.key) << c.text;
    }
    EXPECT_EQ(layer->fAudioLevel.CountKeys(), 2);  // frame 0 and the one at 15, replaced
    EXPECT_TRUE(layer->fAudioLevel.HasKey(15));
}

// The dialog's range is narrower than ReadLevel's: 5000 reads as a number, but ValidateData
// refuses it and leaves 1000 in the field.
TEST_F(AudioLevelDlogTest, RefusedLevelsAreCorrectedInTheField)
{
    ZavoDoc doc;
    auto* layer = new AudioLayer();
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    AudioLevelDlog dialog(nullptr, &doc);
    const struct {
        const char* text;
        bool accepted;
        float shown;
    } kCases[] = {{"-1", false, 0}, {"5000", false, 1000}, {"3", true, 3}, {"x", true, 0}};
    for (const auto& c : kCases) {
        dialog.LevelField()->SetValue(c.text, false, false);
        EXPECT_EQ(dialog.ValidateData(), c.accepted) << c.text;
        EXPECT_FLOAT_EQ(AudioLevelDlog::ReadLevel(dialog.LevelField()->Value()), c.shown) << c.text;
    }
}

TEST_F(AudioLevelDlogTest, TheLevelOpensSelectedSoTheFirstKeyTypedReplacesIt)
{
    ZavoDoc doc;
    auto* layer = new AudioLayer();
    doc.AddLayer(layer);
    doc.SetSelLayer(layer, false, false);
    auto* dialog = new AudioLevelDlog(nullptr, &doc);
    std::string typed;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // The key goes to the panel, not to the field, so the field must already have the focus
        // and its whole text selected for exactly "2" to result.
        Key(static_cast<QWidget*>(run.fPanel), Qt::Key_2, Qt::NoModifier, "2");
        typed = dialog->LevelField()->Value();
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_EQ(typed, "2");
    EXPECT_FLOAT_EQ(layer->fAudioLevel.GetValue(0), 2.0f);
}

// The panels stay usable while the dialog runs: the level goes to the layer
// the dialog opened on, and to none once that layer was deleted.
TEST_F(AudioLevelDlogTest, TheLevelGoesToTheLayerOpenedOnOnly)
{
    ZavoDoc doc;
    auto* other = new AudioLayer();
    doc.AddLayer(other);
    auto* group = new GroupLayer();
    doc.AddLayer(group);
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "opened-on layer deleted" : "another layer made current");
        auto* opened = new AudioLayer();
        group->AddLayer(opened, true);
        doc.SetSelLayer(opened, false, false);
        auto* dialog = new AudioLevelDlog(nullptr, &doc);
        Answer(PF_ModalAnswer::Callback("dialog", [&, dialog](PF_ModalRun&) {
            // Moving the selection before OK exposes a dialog that looks up the current layer
            // late: the 3 would land on this one.
            doc.SetSelLayer(other, false, false);
            if (deleted) {
                ASSERT_TRUE(group->RemoveLayer(opened, true));
                delete opened;
                // Captured by reference, so the null tells the checks after DoModal that the layer
                // is gone.
                opened = nullptr;
            }
            dialog->LevelField()->SetValue("3", false, false);
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        EXPECT_FLOAT_EQ(other->fAudioLevel.GetValue(0), 1.0f);
        if (opened) {
            EXPECT_FLOAT_EQ(opened->fAudioLevel.GetValue(0), 3.0f);
        }
    }
}
