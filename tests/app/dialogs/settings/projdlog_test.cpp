/*
 * Drives the project settings dialog over a real document in two ways: a dialog is filled and
 * called directly, or a callback edits it inside a modal run that then gets its closing command.
 * The results are read from the fields, the document and the saved defaults in ZavoGlobals. An
 * alert has to be given its answer before the step that raises it, and the alerts shown collect in
 * fAlerts. Depth of field edits reach the document during the run and Cancel takes them back,
 * while style and background edits reach a separate preview document until OK.
 */
#include "projdlog.h"

#include "layerpreview.h"

#include "prefsdialogtest.h"

#include "pf_checkbox.h"
#include "pf_layer.h"
#include "pf_colorswatch.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The document window: counts the redraws the dialog asks of it.
class OwnerWindow : public PF_Wnd {
public:
    OwnerWindow() : PF_Wnd("owner", PF_Rect(0, 0, 199, 99), false, 0, nullptr) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == AppMessage::kRedrawViews)
            ++fRedraws;
        else
            PF_Wnd::HandleMessage(message);
    }
    int fRedraws = 0;
};

}  // namespace

// The shared fixture. Later expectations count on these starting values: 1280 x 720, frames 1 to
// 240 and 24 frames per second. A blur of 12 pixels, for instance, is stored as 12 / 720.
class ProjDlogTest : public PrefsDialogTest {
protected:
    void SetUp() override
    {
        PrefsDialogTest::SetUp();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(1280, 720);
        fDoc->SetStartFrame(1);
        fDoc->SetEndFrame(240);
        fDoc->SetFps(24.0f);
    }

    // A dialog filled from the document as its modal run fills it.
    std::unique_ptr<ProjDlog> MakeDialog()
    {
        // The owner is null here, so tests that count redraws go through RunDialog, which passes
        // fOwner.
        auto dialog = std::make_unique<ProjDlog>(fDoc.get(), nullptr);
        dialog->UpdateData(false);
        return dialog;
    }
    // Runs a dialog modally; `edit` works inside the run, which then ends with `end`.
    int RunDialog(const std::function<void(ProjDlog&)>& edit, int end)
    {
        // The answer is queued before DoModal, because that call returns only once the dialog has
        // ended. The callback runs inside it, so an `edit` that captures the test's locals by
        // reference still finds them alive.
        auto* dialog = new ProjDlog(fDoc.get(), &fOwner);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, edit, end](PF_ModalRun&) {
            edit(*dialog);
            PF_Message message(end);
            dialog->HandleMessage(&message);
        }));
        return dialog->DoModal();
    }
    static void Send(ProjDlog& dialog, int what)
    {
        PF_Message message(what);
        dialog.HandleMessage(&message);
    }
    // Types into a field and commits it, as leaving the field does.
    static void Type(ProjDlog& dialog, PF_TextControl* field, const char* text, int message)
    {
        // This helper sends the field's command itself. With a message of 0 only the text changes
        // and the dialog is sent nothing, as when the user is still typing.
        field->SetValue(text, false, false);
        if (message)
            Send(dialog, message);
    }
    static std::string CheckedPreset(ProjDlog& dialog) { return dialog.PresetMenu()->FirstCheckedLabel().Buffer(); }

    std::unique_ptr<ZavoDoc> fDoc;
    OwnerWindow fOwner;
};

TEST_F(ProjDlogTest, TheFieldsAreKeptWithinTheirRangesWithOneAlert)
{
    // Each row gives the typed text and the text left after validation. Sides stay within 8 to
    // 9000 and the frame rate within 1 to 120, and an empty width or rate counts as too small.
    // Pixelation 1 becomes 0, not 2. An end of 0 passes although the start is 1, whereas the next
    // test shows an end of 20 raised to a start of 30.
    const struct {
        const char* label;
        PF_TextControl* (ProjDlog::*field)() const;
        const char* typed;
        const char* kept;
    } kCases[] = {
        {"width 5", &ProjDlog::WidthField, "5", "8"},
        {"empty width", &ProjDlog::WidthField, "", "8"},
        {"width 10000", &ProjDlog::WidthField, "10000", "9000"},
        {"height 4", &ProjDlog::HeightField, "4", "8"},
        {"fps 0.5", &ProjDlog::FpsField, "0.5", "1"},
        {"fps 240", &ProjDlog::FpsField, "240", "120"},
        {"empty fps", &ProjDlog::FpsField, "", "1"},
        {"end before start", &ProjDlog::EndField, "0", "0"},
        {"pixelation 1", &ProjDlog::PixelationField, "1", "0"},
        {"pixelation 2000", &ProjDlog::PixelationField, "2000", "1024"},
        {"noise 300", &ProjDlog::NoiseField, "300", "128"},
        {"blur 300", &ProjDlog::MaxBlurField, "300", "256"},
        // Beyond what a field reads: still the range's end, and with the alert.
        {"start 5000000", &ProjDlog::StartField, "5000000", "1000000"},
        {"end at the int limit", &ProjDlog::EndField, "2147483647", "1000000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        auto dialog = MakeDialog();
        // Only a corrected field raises the alert. For "0" kept as "0" no answer is queued and
        // ValidateData returns true; for "5" kept as "8" the answer must be waiting before the
        // call.
        const bool changes = std::string(c.typed) != c.kept;
        if (changes)
            AnswerAlert(0);
        ((*dialog).*c.field)()->SetValue(c.typed, false, false);
        EXPECT_EQ(dialog->ValidateData(), !changes);
        EXPECT_STREQ(((*dialog).*c.field)()->Value(), c.kept);
    }
    ASSERT_FALSE(fAlerts.empty());
    EXPECT_EQ(fAlerts[0], "Some settings you entered were outside the valid range. | These settings have been modified "
                          "to fit within the accepted range.");
}

TEST_F(ProjDlogTest, EmptyOptionalFieldsAndARealFrameRatePass)
{
    auto dialog = MakeDialog();
    // These four may be left empty, unlike the width and the frame rate, which are raised to their
    // minimum.
    for (PF_TextControl* field : {dialog->StartField(), dialog->EndField(), dialog->NoiseField(),
                                  dialog->PixelationField()})
        field->SetValue("", false, false);
    dialog->FpsField()->SetValue("29.97", false, false);
    EXPECT_TRUE(dialog->ValidateData());
    EXPECT_STREQ(dialog->FpsField()->Value(), "29.97");

    dialog->StartField()->SetValue("30", false, false);
    // Each frame number is valid by itself; only the pair is wrong. The end is moved up to the
    // start, and the start is left alone.
    dialog->EndField()->SetValue("20", false, false);
    AnswerAlert(0);
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_STREQ(dialog->EndField()->Value(), "30");
}

TEST_F(ProjDlogTest, PresetsFollowTheDimensionsAndConstrainedEditsFollowTheRatio)
{
    fDoc->SetShape(640, 480);
    auto dialog = MakeDialog();
    // Two presets share 640x480, and matching by numbers alone finds the VGA one. The check is
    // cleared before another item is checked, since CheckedPreset reports only the first checked
    // item.
    EXPECT_EQ(CheckedPreset(*dialog), "VGA (640x480)");
    // Choosing the YouTube item sets the same numbers; the next edit re-matches.
    dialog->PresetMenu()->UncheckAll();
    dialog->PresetMenu()->SetChecked(4314, true);
    Send(*dialog, 4314);
    EXPECT_EQ(CheckedPreset(*dialog), "YouTube (640x480)");
    Send(*dialog, ProjDlog::kWidthEdited);
    EXPECT_EQ(CheckedPreset(*dialog), "VGA (640x480)");

    Send(*dialog, 4308);  // 1080p: 16:9
    EXPECT_STREQ(dialog->WidthField()->Value(), "1920");
    Type(*dialog, dialog->WidthField(), "1000", ProjDlog::kWidthEdited);
    EXPECT_STREQ(dialog->HeightField()->Value(), "563");  // 562.5 rounded away from zero
    EXPECT_EQ(CheckedPreset(*dialog), "Custom");

    dialog->ConstrainBox()->SetValue(false, false, false);
    // With the constraint off, the height is set silently and the width's command then takes the
    // ratio from both fields: 800 / 600 is 4:3. Once constrained again, a height of 300 gives a
    // width of 300 x 4 / 3 = 400.
    dialog->HeightField()->SetValue("600", false, false);
    Type(*dialog, dialog->WidthField(), "800", ProjDlog::kWidthEdited);
    EXPECT_FLOAT_EQ(dialog->AspectRatio(), 4.0f / 3.0f);
    dialog->ConstrainBox()->SetValue(true, false, false);
    Type(*dialog, dialog->HeightField(), "300", ProjDlog::kHeightEdited);
    EXPECT_STREQ(dialog->WidthField()->Value(), "400");

    // A ratio of a million to one: the width that follows stays at the end
    // of what a field reads instead of wrapping past the int range.
    dialog->ConstrainBox()->SetValue(false, false, false);
    dialog->HeightField()->SetValue("1", false, false);
    Type(*dialog, dialog->WidthField(), "1000000", ProjDlog::kWidthEdited);
    dialog->ConstrainBox()->SetValue(true, false, false);
    // The exact width would be 1000000 x 1000000, or 10^12, which does not fit a 32-bit int.
    Type(*dialog, dialog->HeightField(), "1000000", ProjDlog::kHeightEdited);
    EXPECT_STREQ(dialog->WidthField()->Value(), "1000000");
}

// A render style the menus do not offer checks no item; OK and Save As
// Defaults keep it rather than store a meaningless index.
TEST_F(ProjDlogTest, AStyleTheMenusDoNotOfferIsKept)
{
    fDoc->GlobalRenderStyle()->fFillStyle = 9;
    fDoc->GlobalRenderStyle()->fLayerStyle = -2;
    // A marker value: the fill style 9 leaves its menu without a checked item, so saving the
    // defaults must leave this 3 as it is. The line style is one the menu offers, so it reads 0 in
    // both places.
    ZavoGlobals::ProjRenderStyleFill = 3;
    RunDialog([](ProjDlog& dialog) { Send(dialog, ProjDlog::kSaveDefaults); }, PF_Dialog::kOK);
    EXPECT_EQ(ZavoGlobals::ProjRenderStyleFill, 3);
    EXPECT_EQ(ZavoGlobals::ProjRenderStyleLine, 0);
    EXPECT_EQ(fDoc->GlobalRenderStyle()->fFillStyle, 9);
    EXPECT_EQ(fDoc->GlobalRenderStyle()->fLineStyle, 0);
    EXPECT_EQ(fDoc->GlobalRenderStyle()->fLayerStyle, -2);
}

TEST_F(ProjDlogTest, CancelRestoresTheLiveDepthOfField)
{
    fDoc->fDepthOfField = false;
    fDoc->fFocusDistance = 3.0f;
    const float blur = fDoc->fFocusBlur;
    const int result = RunDialog(
        [this](ProjDlog& dialog) {
            dialog.DepthOfFieldBox()->SetValue(true, false, false);
            // Counted just before the command, so the check asks for exactly one redraw from the
            // switch, whatever was drawn earlier.
            const int redraws = fOwner.fRedraws;
            Send(dialog, ProjDlog::kDepthOfFieldSwitch);
            EXPECT_EQ(fOwner.fRedraws, redraws + 1) << "the canvas follows at once";
            EXPECT_TRUE(dialog.FocusDistanceField()->IsEnabled());
            Type(dialog, dialog.FocusDistanceField(), "9", ProjDlog::kDepthOfFieldEdited);
            EXPECT_TRUE(fDoc->fDepthOfField) << "applied live";
            EXPECT_FLOAT_EQ(fDoc->fFocusDistance, 9.0f);
            // An emptied height while typing keeps the blur finite.
            Type(dialog, dialog.HeightField(), "", 0);
            // The blur is stored as a fraction of the height, so an empty or zero height could
            // become a division by zero. The depth of field command is sent before any validation
            // has corrected the field.
            Send(dialog, ProjDlog::kDepthOfFieldEdited);
            EXPECT_TRUE(std::isfinite(fDoc->fFocusBlur));
            Type(dialog, dialog.HeightField(), "0", 0);
            Send(dialog, ProjDlog::kDepthOfFieldEdited);
            EXPECT_TRUE(std::isfinite(fDoc->fFocusBlur));
            // Typed but never committed: Cancel must leave the document's width at 1280.
            Type(dialog, dialog.WidthField(), "333", 0);
        },
        PF_Dialog::kCancel);
    EXPECT_EQ(result, PF_Dialog::kCancel);
    EXPECT_GT(fOwner.fRedraws, 0);
    EXPECT_FALSE(fDoc->fDepthOfField);
    EXPECT_FLOAT_EQ(fDoc->fFocusDistance, 3.0f);
    // The whole depth of field comes back, including the blur, although only the switch, the
    // distance and the sides were edited.
    EXPECT_FLOAT_EQ(fDoc->fFocusBlur, blur);
    EXPECT_EQ(fDoc->Width(), 1280);
}

// The canvas shows the depth of field of the fields OK corrected, as it shows
// typed ones, while the dialog stays open with the alert.
TEST_F(ProjDlogTest, TheLiveDepthOfFieldTakesTheCorrectedFields)
{
    // The expected blur is the corrected radius over the corrected height. A radius of 500 is cut
    // to 256, giving 256 / 720; a height of 20000 is cut to 9000, giving 12 / 9000. The
    // uncorrected numbers would give 500 / 720 and 12 / 20000.
    const struct {
        const char* label;
        PF_TextControl* (ProjDlog::*field)() const;
        const char* typed;
        float blur;
    } kCases[] = {
        {"max blur 500", &ProjDlog::MaxBlurField, "500", 256.0f / 720.0f},
        {"height 20000", &ProjDlog::HeightField, "20000", 12.0f / 9000.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Set again for each case, so that the second does not depend on what the first run left
        // behind.
        fDoc->fDepthOfField = true;
        fDoc->fFocusBlur = 12.0f / 720.0f;
        float shownBlur = 0;
        const size_t alerts = fAlerts.size();
        RunDialog(
            [&](ProjDlog& dialog) {
                Type(dialog, (dialog.*c.field)(), c.typed, ProjDlog::kDepthOfFieldEdited);
                AnswerAlert(0);
                // This OK corrects the field and leaves the dialog open. The blur must be read
                // right after it, because the Cancel that RunDialog sends next puts the old one
                // back.
                Send(dialog, PF_Dialog::kOK);
                shownBlur = fDoc->fFocusBlur;
            },
            PF_Dialog::kCancel);
        // fAlerts keeps growing over the cases, so the count is compared with the one taken before
        // this run.
        EXPECT_EQ(fAlerts.size(), alerts + 1) << "OK corrected and kept the dialog open";
        EXPECT_NEAR(shownBlur, c.blur, 1e-6f);
    }
}

// With free proportions a side OK corrected gives the ratio, as a typed one
// does: a constrained edit afterwards keeps the proportions of the pair shown.
TEST_F(ProjDlogTest, FreeProportionsFollowASideOKCorrected)
{
    // The other side keeps the document's value, and the ratio comes from the corrected pair.
    // Width 10000 becomes 9000 beside 720, a ratio of 12.5, so a height of 360 gives 4500; the
    // typed 10000 would give 5000. Height 3 becomes 8 beside 1280, a ratio of 160, so a width of
    // 1600 gives 10.
    const struct {
        const char* label;
        PF_TextControl* (ProjDlog::*typed)() const;
        int typedMessage;
        const char* text;
        PF_TextControl* (ProjDlog::*then)() const;
        int thenMessage;
        const char* thenText;
        const char* follows;
    } kCases[] = {
        {"width 10000", &ProjDlog::WidthField, ProjDlog::kWidthEdited, "10000", &ProjDlog::HeightField,
         ProjDlog::kHeightEdited, "360", "4500"},
        {"height 3", &ProjDlog::HeightField, ProjDlog::kHeightEdited, "3", &ProjDlog::WidthField,
         ProjDlog::kWidthEdited, "1600", "10"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        std::string followed;
        RunDialog(
            [&](ProjDlog& dialog) {
                // The constraint must be off for the first edit, or the other side would follow
                // it, and on again for the second, which is the one that shows the ratio in use.
                dialog.ConstrainBox()->SetValue(false, false, false);
                Type(dialog, (dialog.*c.typed)(), c.text, c.typedMessage);
                AnswerAlert(0);
                Send(dialog, PF_Dialog::kOK);
                dialog.ConstrainBox()->SetValue(true, false, false);
                Type(dialog, (dialog.*c.then)(), c.thenText, c.thenMessage);
                followed = (dialog.*c.typed)()->Value();
            },
            PF_Dialog::kCancel);
        EXPECT_EQ(followed, c.follows);
    }
}

TEST_F(ProjDlogTest, OKWritesEverythingAsOneUndoStep)
{
    fDoc->fFocusBlur = 12.0f / 720.0f;
    fDoc->SetStereoSeparation(0.05f);
    fDoc->fStereoMode = 1;
    bool widthSelected = false;
    const int result = RunDialog(
        [&](ProjDlog& dialog) {
            // The dialog opens on the width, its text selected for typing over.
            PF_TextControl* width = dialog.WidthField();
            // Selected in full means the anchor is at 0 and the caret behind the last character.
            // It is noted here and checked after the run.
            widthSelected = width->HasFocus() && width->Anchor() == 0 &&
                            width->Caret() == static_cast<int>(std::strlen(width->Value()));
            EXPECT_STREQ(dialog.EyeSeparationField()->Value(), "0.05");
            Send(dialog, 4381);
            EXPECT_STREQ(dialog.EyeSeparationField()->Value(), "0.02");
            dialog.StereoMenu()->UncheckAll();
            dialog.StereoMenu()->SetChecked(ProjDlog::kStereoNone, true);
            Send(dialog, ProjDlog::kStereoNone);
            EXPECT_FALSE(dialog.EyeSeparationField()->IsEnabled());
            dialog.ConstrainBox()->SetValue(false, false, false);
            // With the proportions free the width stays 1280; constrained to 16:9, a height of
            // 1080 would have made it 1920.
            Type(dialog, dialog.HeightField(), "1080", ProjDlog::kHeightEdited);
            // The rate and the pixelation are sent no command of their own: OK reads the fields
            // itself.
            Type(dialog, dialog.FpsField(), "30", 0);
            Type(dialog, dialog.PixelationField(), "4", 0);
            dialog.BackgroundSwatch()->SetValue(rgb_color{10, 20, 30, 255}, false, false);
            dialog.FillStyleMenu()->UncheckAll();
            // Style n sits at kFirstStyle + n in the menu, so this item is stored as fill style 4.
            dialog.FillStyleMenu()->SetChecked(ProjDlog::kFirstStyle + 4, true);
        },
        PF_Dialog::kOK);
    EXPECT_EQ(result, PF_Dialog::kOK);
    EXPECT_TRUE(widthSelected);
    EXPECT_EQ(fDoc->Height(), 1080);
    EXPECT_FLOAT_EQ(fDoc->Fps(), 30.0f);
    EXPECT_EQ(fDoc->fPixelation, 4);
    EXPECT_EQ(fDoc->BackCol().r, 10);
    EXPECT_EQ(fDoc->GlobalRenderStyle()->fFillStyle, 4);
    // The stored fraction has to change from 12 / 720 to 12 / 1080 for the radius in pixels to
    // stay the same at the new height.
    EXPECT_FLOAT_EQ(fDoc->fFocusBlur * 1080.0f, 12.0f) << "the blur radius stays 12 pixels";
    EXPECT_EQ(fDoc->fStereoMode, 0);
    // Choosing no stereo stores a separation of -1, not the 0.02 the field held before.
    EXPECT_FLOAT_EQ(fDoc->StereoSeparation(), -1.0f);
    EXPECT_TRUE(fDoc->fDirty);
    ASSERT_TRUE(fDoc->IsUndoable());
    // A single Undo brings back both the height and the frame rate, which shows that OK recorded
    // them together.
    fDoc->Undo();
    EXPECT_EQ(fDoc->Width(), 1280);
    EXPECT_EQ(fDoc->Height(), 720);
    EXPECT_FLOAT_EQ(fDoc->Fps(), 24.0f);
}

TEST_F(ProjDlogTest, StereoWithoutASeparationShowsNone)
{
    // The document has a stereo mode but a separation of 0. The dialog then shows none, with the
    // separation field empty and disabled, instead of showing mode 2.
    fDoc->fStereoMode = 2;
    fDoc->SetStereoSeparation(0.0f);
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->StereoMenu()->FirstCheckedMsg(), ProjDlog::kStereoNone);
    EXPECT_FALSE(dialog->EyeSeparationField()->IsEnabled());
    EXPECT_STREQ(dialog->EyeSeparationField()->Value(), "");
}

TEST_F(ProjDlogTest, DefaultsAreSavedCorrectedAndRestoredWhateverTheEnd)
{
    auto dialog = MakeDialog();
    dialog->HeightField()->SetValue("4", false, false);
    dialog->MaxBlurField()->SetValue("16", false, false);
    AnswerAlert(0);
    Send(*dialog, ProjDlog::kSaveDefaults);
    EXPECT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(ZavoGlobals::ProjHeight, 8);
    // The height is corrected from 4 to 8 before the blur is worked out, so 16 pixels give 16 / 8
    // = 2. Dividing by the typed height would give 4.
    EXPECT_FLOAT_EQ(ZavoGlobals::ProjDofBlur, 2.0f);
    EXPECT_EQ(ZavoGlobals::ProjWidth, 1280);

    // Restoring writes the defaults at once, so Cancel does not bring back the saved height of 8.
    // The open document keeps its own size.
    const int result = RunDialog([](ProjDlog& d) { Send(d, ProjDlog::kRestoreDefaults); }, PF_Dialog::kCancel);
    EXPECT_EQ(result, PF_Dialog::kCancel);
    EXPECT_EQ(ZavoGlobals::ProjHeight, 720);
    EXPECT_FLOAT_EQ(ZavoGlobals::ProjDofBlur, 12.0f / 720.0f);
    EXPECT_EQ(ZavoGlobals::ProjBackCol.r, 234);
    EXPECT_EQ(fDoc->Width(), 1280);
    EXPECT_EQ(fDoc->Height(), 720);
}

// The style preview: the shipped document, or the user's own copy among the
// custom resources, shows the edited document's background and render style;
// the style menus and the swatch reach only the preview's document.
class ProjDlogStylePreviewTest : public ProjDlogTest {
protected:
    static constexpr const char* kRelative = "ZavoFiles/StylePreview.zavo";

    // Puts the real preview document below the given resource folder. copy_file throws when the
    // file is already there, so a folder can be shipped to only once in a test.
    void Ship(const std::string& folder)
    {
        std::filesystem::create_directories(folder + "/ZavoFiles");
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/" + kRelative, folder + "/" + kRelative);
    }
    // Holds every render step until released or cancelled, as a heavy
    // document does.
    void HoldRenders()
    {
        // The wait ends on either flag. Without the check of `cancelled`, a dialog closed during a
        // held render would leave this loop spinning, since the closing test never sets fReleased.
        LayerPreview::sBetweenRenderSteps = [this](const std::atomic<bool>& cancelled) {
            while (!fReleased && !cancelled)
                std::this_thread::yield();
        };
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it has to be cleared before the fixture
        // is destroyed, or a later render would call into a dead object.
        LayerPreview::sBetweenRenderSteps = nullptr;
        ProjDlogTest::TearDown();
    }
    // One tick of each of the dialog window's timers, as its main loop gives.
    static void TickTimers(ProjDlog& dialog)
    {
        PF_Wnd* window = dialog.StylePreview()->Layer()->Window();
        // Works on a copy, because a tick may start or stop timers and so change the window's list
        // during the loop.
        const std::vector<PF_WndTimer> timers = window->Timers();
        for (const PF_WndTimer& timer : timers)
            window->TimerTick(timer.fID);
    }
    // The main loop cannot run while the test's callback holds it, so the timers are ticked by
    // hand until the preview reports that it is done.
    static void FinishRender(ProjDlog& dialog)
    {
        while (dialog.StylePreview()->Rendering()) {
            TickTimers(dialog);
            std::this_thread::yield();
        }
    }
    // Atomic because the test sets it while a render may be reading it in the hook.
    std::atomic<bool> fReleased{false};
};

TEST_F(ProjDlogStylePreviewTest, TheDialogAnswersWhileThePreviewRendersAndShowsTheLatestDocument)
{
    Ship(At("resources"));
    HoldRenders();
    const int result = RunDialog(
        [this](ProjDlog& dialog) {
            LayerPreview* preview = dialog.StylePreview();
            // A failed ASSERT leaves only this callback; RunDialog still sends the closing
            // command, so the modal run ends.
            ASSERT_TRUE(preview->Rendering());
            TickTimers(dialog);
            dialog.BackgroundSwatch()->SetValue(rgb_color{200, 0, 0, 255}, true, false);
            // The colour changes while the first render is still held with the old background. The
            // picture read after the release must show the new red, so the outcome of the earlier
            // render must not be what stays on screen.
            Send(dialog, ProjDlog::kBackgroundChanged);
            EXPECT_TRUE(preview->Rendering());
            fReleased = true;
            FinishRender(dialog);
            const PF_Rect frame = preview->LayerFrame();
            // Stored as a, r, g, b bytes.
            const uint8_t* corner = preview->Layer()->Image().PixelAddress(frame.left + 1, frame.top + 1);
            // One pixel inside the frame's top left corner, where the background is expected to
            // show. Index 0 is alpha, so 1 is red and 2 is green.
            EXPECT_EQ(corner[1], 200);
            EXPECT_EQ(corner[2], 0);
        },
        PF_Dialog::kOK);
    EXPECT_EQ(result, PF_Dialog::kOK);
}

TEST_F(ProjDlogStylePreviewTest, ClosingTheDialogWhileThePreviewRendersStopsTheRender)
{
    Ship(At("resources"));
    HoldRenders();
    bool rendering = false;
    // fReleased stays false throughout this test, so only cancelling can end the held render. If
    // closing did not cancel it, the test would hang rather than fail.
    const int result = RunDialog(
        [&rendering](ProjDlog& dialog) { rendering = dialog.StylePreview()->Rendering(); }, PF_Dialog::kCancel);
    EXPECT_TRUE(rendering);
    EXPECT_EQ(result, PF_Dialog::kCancel);
}

TEST_F(ProjDlogStylePreviewTest, TheShippedDocumentTakesTheStyleAndBackgroundButTheDocumentKeepsItsOwn)
{
    Ship(At("resources"));
    fDoc->GlobalRenderStyle()->fFillStyle = 4;
    fDoc->GlobalRenderStyle()->fLineStyle = 3;
    fDoc->SetBackCol(rgb_color{10, 20, 30, 255});
    auto dialog = MakeDialog();
    ZavoDoc* preview = dialog->StylePreviewDocument();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(dialog->StylePreview()->fDoc, preview);
    EXPECT_EQ(dialog->StylePreview()->fLayer, preview->Layer(0));
    EXPECT_TRUE(dialog->StylePreview()->fRenderWholeDoc);
    EXPECT_EQ(dialog->StylePreview()->Width(), 150);
    // No command has been sent yet: filling the dialog is enough to carry the document's style and
    // background over to the preview.
    EXPECT_EQ(preview->GlobalRenderStyle()->fFillStyle, 4);
    EXPECT_EQ(preview->GlobalRenderStyle()->fLineStyle, 3);
    EXPECT_EQ(preview->BackCol().b, 30);

    dialog->BackgroundSwatch()->SetValue(rgb_color{200, 0, 0, 255}, true, false);
    // The swatch and the menu are changed by hand, so each command has to be sent for the preview
    // to follow.
    Send(*dialog, ProjDlog::kBackgroundChanged);
    dialog->FillStyleMenu()->UncheckAll();
    dialog->FillStyleMenu()->SetChecked(ProjDlog::kFirstStyle + 1, true);
    Send(*dialog, ProjDlog::kFirstStyle + 1);
    EXPECT_EQ(preview->BackCol().r, 200);
    EXPECT_EQ(preview->GlobalRenderStyle()->fFillStyle, 1);
    EXPECT_EQ(fDoc->BackCol().r, 10);
    EXPECT_EQ(fDoc->GlobalRenderStyle()->fFillStyle, 4);
}

TEST_F(ProjDlogStylePreviewTest, RestoredDefaultsShowInThePreview)
{
    Ship(At("resources"));
    fDoc->GlobalRenderStyle()->fFillStyle = 4;
    fDoc->GlobalRenderStyle()->fLayerStyle = 2;
    fDoc->SetBackCol(rgb_color{10, 20, 30, 255});
    auto dialog = MakeDialog();
    ZavoDoc* preview = dialog->StylePreviewDocument();
    ASSERT_NE(preview, nullptr);
    Send(*dialog, ProjDlog::kRestoreDefaults);
    // The values differ from those the document was given above, 10 for red, 4 for the fill and 2
    // for the layer, so the preview cannot pass by keeping what it opened with.
    EXPECT_EQ(preview->BackCol().r, 234);
    EXPECT_EQ(preview->GlobalRenderStyle()->fFillStyle, 0);
    EXPECT_EQ(preview->GlobalRenderStyle()->fLayerStyle, 0);
    EXPECT_EQ(fDoc->BackCol().r, 10);
}

TEST_F(ProjDlogStylePreviewTest, TheUsersOwnCopyComesFirstAndAMissingOrBrokenFileShowsNothing)
{
    // Nothing has been shipped yet: the path still names the resources folder when no file is
    // there, and it is the document that comes back null.
    EXPECT_EQ(std::string(ProjDlog::StylePreviewPath().Buffer()), At("resources") + "/" + kRelative);
    EXPECT_EQ(MakeDialog()->StylePreviewDocument(), nullptr);

    std::filesystem::create_directories(At("resources/ZavoFiles"));
    // This file exists and can be opened but holds no document, so loading it must give null just
    // as a missing file does.
    std::FILE* broken = std::fopen((At("resources") + "/" + kRelative).c_str(), "wb");
    ASSERT_NE(broken, nullptr);
    std::fputs("PK\x03\x04 not a document", broken);
    std::fclose(broken);
    EXPECT_EQ(MakeDialog()->StylePreviewDocument(), nullptr);

    Ship(At("content/Custom App Resources"));
    EXPECT_EQ(std::string(ProjDlog::StylePreviewPath().Buffer()),
              At("content/Custom App Resources") + "/" + kRelative);
    // The broken file is still in the resources folder, so a document can only come from the
    // user's copy being picked first.
    EXPECT_NE(MakeDialog()->StylePreviewDocument(), nullptr);
}

// "Sort by true distance" is offered only with depth sorting; OK stores the
// sorting, antialiasing, grain and randomness switches.
TEST_F(ProjDlogTest, TheSortingAndFinishSwitchesReachTheDocumentOnOK)
{
    // Each value is the opposite of, or differs from, what the first run sets, so the checks after
    // it pass only if OK wrote every one.
    fDoc->fDepthSort = false;
    fDoc->fDistanceSort = false;
    fDoc->fAntialiasing = true;
    fDoc->SetNoiseGrain(0);
    fDoc->GlobalRenderStyle()->fMinimizeRandomness = false;
    RunDialog(
        [](ProjDlog& dialog) {
            EXPECT_FALSE(dialog.DistanceSortBox()->IsEnabled());
            dialog.DepthSortBox()->SetValue(true, false, false);
            // The distance box is enabled by the handling of this command, so setting the depth
            // box alone is not enough here.
            Send(dialog, ProjDlog::kDepthSortSwitch);
            EXPECT_TRUE(dialog.DistanceSortBox()->IsEnabled());
            dialog.DistanceSortBox()->SetValue(true, false, false);
            dialog.AntialiasingBox()->SetValue(false, false, false);
            dialog.MinimizeBox()->SetValue(true, false, false);
            Type(dialog, dialog.NoiseField(), "5", 0);
        },
        PF_Dialog::kOK);
    EXPECT_TRUE(fDoc->fDepthSort);
    EXPECT_TRUE(fDoc->fDistanceSort);
    EXPECT_FALSE(fDoc->fAntialiasing);
    EXPECT_EQ(fDoc->NoiseGrain(), 5);
    EXPECT_TRUE(fDoc->GlobalRenderStyle()->fMinimizeRandomness);

    RunDialog(
        [](ProjDlog& dialog) {
            // The second dialog opens on what the first OK stored, so the distance box starts
            // enabled. Switching depth sorting off disables it again, but Cancel keeps that out of
            // the document.
            EXPECT_TRUE(dialog.DistanceSortBox()->IsEnabled());
            dialog.DepthSortBox()->SetValue(false, false, false);
            Send(dialog, ProjDlog::kDepthSortSwitch);
            EXPECT_FALSE(dialog.DistanceSortBox()->IsEnabled());
        },
        PF_Dialog::kCancel);
    EXPECT_TRUE(fDoc->fDepthSort) << "Cancel keeps what the last OK stored";
}
