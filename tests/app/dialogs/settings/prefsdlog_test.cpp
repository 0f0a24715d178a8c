/*
 * Drives the preferences dialog through its own controls and messages, then checks what reached
 * the globals, the preference keys, the files on disk and the live interface colours. A test
 * either makes a dialog and calls UpdateData itself, with false to fill the controls and true to
 * store them, or runs it modally with a callback that edits it and then presses OK or Cancel. The
 * fixture swaps the dialog's static hooks for processor count and installed tools and puts the
 * theme colours back afterwards, since both outlive a test. Globals, keys, layout files and
 * installed tools have to be in place before the dialog is made, because it shows what it finds
 * then.
 */
#include "prefsdlog.h"

#include "prefsdialogtest.h"

#include "filesizelimit.h"
#include "managedcontentgate.h"
#include "pf_app.h"
#include "pf_appmode.h"
#include "pf_baseimage.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_scrollbar.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_message.h"
#include "pf_radiobutton.h"
#include "pf_slider.h"
#include "pf_staticpicture.h"
#include "pf_tabview.h"
#include "pf_wnd.h"
#include "toollist.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include <sys/stat.h>

namespace {

// Reads in binary, so line ends come back byte for byte. A file that cannot be opened gives an
// empty string too, so comparing two readings proves something only once the first is known to
// hold text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Alpha counts as well: {0, 255, 0, 64} and {0, 255, 0, 255} are different colours here, which the
// transparency checks rely on.
bool SameColor(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Shared setup for the dialog's tests. The hooks and colours it touches are static, so whatever
// SetUp replaces TearDown has to put back, or the next test in the same process would start from
// this one's values.
class PrefsDlogTest : public PrefsDialogTest {
protected:
    void SetUp() override
    {
        PrefsDialogTest::SetUp();
        fSavedProcessorCount = PrefsDlog::sProcessorCount;
        fSavedInstalledTools = PrefsDlog::sInstalledTools;
        // A fixed count of 8 makes the upper limit for render threads the same on any machine:
        // "9999" is then stored as 8.
        PrefsDlog::sProcessorCount = [] { return 8; };
        // The hook captures the fixture and copies fTools when it is called, so tools installed
        // later in a test still count for dialogs made after that. The captured pointer is also
        // why TearDown must replace the hook before the fixture is destroyed.
        PrefsDlog::sInstalledTools = [this] { return fTools; };
        fSavedTheme = CaptureTheme();
    }
    // Undoes SetUp in reverse: the colours and hooks first, the base fixture last.
    void TearDown() override
    {
        RestoreTheme(fSavedTheme);
        PrefsDlog::sProcessorCount = fSavedProcessorCount;
        PrefsDlog::sInstalledTools = fSavedInstalledTools;
        PrefsDialogTest::TearDown();
    }

    // For tests that need no modal run. The dialog belongs to the caller, and UpdateData(false)
    // fills its controls from the current globals and keys, so a value changed after this call
    // does not show in them unless the dialog updates itself.
    std::unique_ptr<PrefsDlog> MakeDialog()
    {
        auto dialog = std::make_unique<PrefsDlog>(nullptr);
        dialog->UpdateData(false);
        return dialog;
    }
    // Delivers a bare message straight to the dialog and returns when it has been handled. Tests
    // set a control's value first and then send the matching command, so the handler finds the new
    // value in the control; the message itself carries nothing but its number.
    static void Send(PrefsDlog& dialog, int what)
    {
        PF_Message message(what);
        dialog.HandleMessage(&message);
    }
    // Runs a dialog modally; `edit` works inside the run, which then ends with `end`.
    void RunDialog(const std::function<void(PrefsDlog&)>& edit, int end)
    {
        auto* dialog = new PrefsDlog(nullptr);
        // The answer is registered before DoModal, which does not return until the run has ended.
        // The edit function and the ending code are captured by value, so the callback holds its
        // own copies. An ASSERT that fails inside the edit leaves only that function, and the
        // ending message is still sent.
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, edit, end](PF_ModalRun&) {
            edit(*dialog);
            PF_Message message(end);
            dialog->HandleMessage(&message);
        }));
        // The run must end with the very code that was sent; a dialog that turned the press down
        // or ended some other way shows up here.
        EXPECT_EQ(dialog->DoModal(), end);
    }

    // A copy of the colour values at one moment. fColors has no names of its own: entry i belongs
    // to entry i of ThemeTargets, while the two highlights and the lightness are kept as separate
    // members.
    struct Theme {
        std::vector<rgb_color> fColors;
        rgb_color fDark, fLight;
        float fLightness;
    };
    // One list serves both capture and restore, so their order cannot drift apart. A colour added
    // here is saved, put back and compared after Cancel without further changes; a colour left out
    // is not restored by this fixture.
    static std::vector<rgb_color*> ThemeTargets()
    {
        return {&PF_ColorOps::WindowBackground, &PF_ColorOps::Text, &PF_ColorOps::WidgetFill, &PF_ColorOps::TabGradient1,
                &ZavoGlobals::BackCol, &ZavoGlobals::FillCol, &ZavoGlobals::SelCol};
    }
    static Theme CaptureTheme()
    {
        Theme theme;
        for (rgb_color* color : ThemeTargets())
            theme.fColors.push_back(*color);
        theme.fDark = PF_ColorOps::DarkHighlight;
        theme.fLight = PF_ColorOps::LightHighlight;
        theme.fLightness = ZavoGlobals::UILightness;
        return theme;
    }
    // Expects a theme made by CaptureTheme, since it indexes fColors by the number of targets. It
    // assigns the static values directly and does not call SetUILightness, so the lightness is put
    // back without changing the colours just restored.
    static void RestoreTheme(const Theme& theme)
    {
        const std::vector<rgb_color*> targets = ThemeTargets();
        for (size_t i = 0; i < targets.size(); ++i)
            *targets[i] = theme.fColors[i];
        PF_ColorOps::DarkHighlight = theme.fDark;
        PF_ColorOps::LightHighlight = theme.fLight;
        ZavoGlobals::UILightness = theme.fLightness;
    }

    // A factory tool layout and the scripts folder of the user.
    void MakeToolFolders(const std::string& factoryText)
    {
        // Only content/Scripts is made on the user's side, without its Tool folder or a layout
        // file, so a dialog made next meets a first use. Tests that want a user layout of their
        // own create the Tool folder and write the file themselves.
        std::filesystem::create_directories(At("resources/Support/Scripts/Tool"));
        // The stream is a temporary, closed at the end of the statement, so the whole text is on
        // disk before any dialog reads it.
        std::ofstream(At("resources/Support/Scripts/Tool/_tool_list.txt")) << factoryText;
        std::filesystem::create_directories(At("content/Scripts"));
        ZavoGlobals::AutoUpdateToolList = true;
    }
    // Adds to the list that the sInstalledTools hook returns, and so must run before the dialog is
    // made. The script's file name without its extension is what layouts refer to: "pen" becomes
    // /tools/pen.lua and matches the line "tool pen".
    void InstallTool(const char* name, const char* group)
    {
        PrefsInstalledTool tool;
        tool.fPath = PF_Path((std::string("/tools/") + name + ".lua").c_str());
        tool.fLabel = name;
        tool.fGroup = group;
        fTools.push_back(tool);
    }
    // Flattens the layout being edited into strings such as "1 Draw" for a group, "2 spacer" for a
    // spacer and "3 pen" for a tool, so one comparison checks kind, name and order. The dialog
    // must have a user list: UserToolList is null when the layout could not be read.
    static std::vector<std::string> Entries(const PrefsDlog& dialog)
    {
        std::vector<std::string> entries;
        for (const ToolListEntry& entry : dialog.UserToolList()->fEntries)
            entries.push_back(std::to_string(entry.type) + " " + entry.name.Buffer());
        return entries;
    }

    std::vector<PrefsInstalledTool> fTools;
    Theme fSavedTheme;
    std::function<int()> fSavedProcessorCount;
    std::function<std::vector<PrefsInstalledTool>()> fSavedInstalledTools;
};

// Each row types into two unrelated fields, so the two columns are separate cases sharing a
// dialog. Threads end up between 1 and the processor count of 8, the cache between -1000000 and
// 1000000.
TEST_F(PrefsDlogTest, RenderLimitsAreKeptWithinTheirRanges)
{
    // Text is read as a number from its start: blanks around it and one sign are accepted, and
    // "12abc" gives 12. Without leading digits the value falls back, to 1 for threads and 0 for
    // the cache, so "+-3" and "abc" store 1 thread and "0x10" stores the 0 before the x. Numbers
    // too long for an int stop at the limit instead of wrapping: -99999999999 becomes -1000000.
    const struct {
        const char* threads;
        int storedThreads;
        const char* cache;
        int storedCache;
    } kCases[] = {
        {"0", 1, "5000000", 1000000}, {"-3", 1, "", 0}, {"abc", 1, "250", 250},
        {"9999", 8, "x", 0},          {"6", 6, "-7", -7},
        {" 6 ", 6, " 250 ", 250},     {"+6", 6, "+-7", 0},        {"+-3", 1, "12abc", 12},
        {"1e400", 1, "0x10", 0},      {"inf", 1, "nan", 0},       {"+", 1, "-", 0},
        {"-99999999999", 1, "-99999999999", -1000000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.threads);
        // A new dialog for each row fills its fields from what the previous row stored, so each
        // typed value differs from a freshly loaded field and not from an older edit.
        auto dialog = MakeDialog();
        dialog->RenderThreadsField()->SetValue(c.threads, false, false);
        dialog->RenderCacheField()->SetValue(c.cache, false, false);
        dialog->UpdateData(true);
        EXPECT_EQ(ZavoGlobals::MaxRenderThreads, c.storedThreads);
        EXPECT_EQ(ZavoGlobals::MaxRenderCacheFiles, c.storedCache);
    }
}

// The two fields fall back to different values: an unreadable interval becomes 0 and an unreadable
// layer count becomes 2. Two is also the least number of layers, so "0" and "1" are raised to it,
// and 1000000 is the most, so "3000000" is lowered to that. "1,5" stops at the comma and gives 1.
TEST_F(PrefsDlogTest, TimelineNumbersFallBackWhenTheyDoNotParse)
{
    const struct {
        const char* interval;
        int storedInterval;
        const char* layers;
        int storedLayers;
    } kCases[] = {{"abc", 0, "0", 2}, {"12", 12, "1", 2}, {"", 0, "", 2}, {"7", 7, "3000000", 1000000},
                  {"+-5", 0, "+-5", 2}, {" +7 ", 7, "12abc", 12}, {"1,5", 1, "99999999999", 1000000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.interval);
        auto dialog = MakeDialog();
        dialog->FrameIntervalField()->SetValue(c.interval, false, false);
        dialog->MaxLayersField()->SetValue(c.layers, false, false);
        // The box and the global have opposite senses: clearing the box for custom cursors sets
        // gDisableCursors.
        dialog->CustomCursorsBox()->SetValue(false, false, false);
        dialog->UpdateData(true);
        EXPECT_EQ(ZavoGlobals::TimelineFrameInterval, c.storedInterval);
        EXPECT_EQ(ZavoGlobals::MaxTimelineLayers, c.storedLayers);
        EXPECT_TRUE(PF_App::gDisableCursors);
    }
    // This flag is process-wide and not among the values the fixture saves, so the test clears it
    // itself.
    PF_App::gDisableCursors = false;
}

TEST_F(PrefsDlogTest, OptionOrControlTabStepsThroughTheTabsAndWraps)
{
    auto dialog = MakeDialog();
    PF_TabView* tabs = dialog->TabView();
    ASSERT_EQ(tabs->TabCount(), 8);
    // The modifier values 4 and 2 each step forwards, and adding 1 to either steps backwards. The
    // ends join: from tab 7 a forward step reaches 0, and from 0 a backward step reaches 7.
    const struct {
        int from;
        unsigned int modifiers;
        int to;
    } kCases[] = {{7, 4, 0}, {0, 5, 7}, {3, 4, 4}, {7, 2, 0}, {0, 3, 7}, {2, 3, 1}};
    for (const auto& c : kCases) {
        // Packs the row into one number for the failure message: starting tab 7 with modifiers 4
        // reads as 74. Modifiers stay below 10, so the rows cannot be confused.
        SCOPED_TRACE(c.from * 10 + static_cast<int>(c.modifiers));
        tabs->ActivateTab(c.from);
        dialog->OnKeyDown(-3, c.modifiers, 0);
        EXPECT_EQ(tabs->ActiveTab(), c.to);
    }
}

// Changes the same state by several routes in one run, because Cancel has to return to the values
// from before the dialog opened, not to those from before the last command.
TEST_F(PrefsDlogTest, CancelRestoresEveryLiveColourTheLightnessAndTheStrokeWidth)
{
    ZavoGlobals::UILightness = 0.3f;
    PF_ColorOps::SetUILightness(0.3f);
    ZavoGlobals::LineWidth = 0.01f;
    // Taken after the starting lightness has been applied and before the dialog exists, so it is
    // exactly the state that Cancel must bring back.
    const Theme before = CaptureTheme();
    const float lineWidth = ZavoGlobals::LineWidth;
    RunDialog(
        [](PrefsDlog& dialog) {
            // A swatch, then a theme, the brightness across 0.5, and Reset.
            dialog.Swatches()[0].fSwatch->SetValue(rgb_color{1, 2, 3, 255}, false, false);
            Send(dialog, PrefsDlog::kSwatchChanged);
            EXPECT_EQ(ZavoGlobals::FillCol.r, 1) << "applied live";
            // The default is followed by a move to 700, so the brightness changes twice in this
            // run, and the second change starts from a value the user did not have when the dialog
            // opened.
            Send(dialog, PrefsDlog::kBrightnessDefault);
            // The slider counts in thousandths: 700 means a lightness of 0.7. That is above the
            // middle, so the highlight swatch now edits the light highlight, and the colour set
            // two steps later goes there. Sending the highlight before the brightness would have
            // changed a different target.
            dialog.BrightnessSlider()->SetValue(700, false, false);
            Send(dialog, PrefsDlog::kBrightness);
            EXPECT_EQ(dialog.HighlightEntry()->fTarget, &PF_ColorOps::LightHighlight);
            dialog.HighlightSwatch()->SetValue(rgb_color{9, 9, 9, 255}, false, false);
            Send(dialog, PrefsDlog::kHighlightSwatch);
            Send(dialog, PrefsDlog::kResetEditorColors);
            // Makes sure that Reset really changed the stroke width; otherwise the check after
            // Cancel would hold without anything having been restored.
            EXPECT_NE(ZavoGlobals::LineWidth, 0.01f);
        },
        PF_Dialog::kCancel);
    const Theme after = CaptureTheme();
    for (size_t i = 0; i < before.fColors.size(); ++i)
        EXPECT_TRUE(SameColor(after.fColors[i], before.fColors[i])) << i;
    EXPECT_TRUE(SameColor(after.fDark, before.fDark));
    EXPECT_TRUE(SameColor(after.fLight, before.fLight));
    EXPECT_FLOAT_EQ(after.fLightness, 0.3f);
    EXPECT_FLOAT_EQ(ZavoGlobals::LineWidth, lineWidth);
}

// The live colour controls put back only what they change: what was typed on
// the other tabs waits for OK or Cancel.
TEST_F(PrefsDlogTest, ColourControlsKeepWhatWasTypedOnTheOtherTabs)
{
    // Stroke width is typed in pixels and stored as a fraction of the project height. With a
    // height of 1000 the default of 0.004 shows as 4 pixels, which makes both values easy to check
    // further down.
    ZavoGlobals::ProjHeight = 1000;
    ZavoGlobals::FillCol = {10, 20, 30, 255};
    auto dialog = MakeDialog();
    dialog->StrokeWidthField()->SetValue("50", false, false);
    dialog->FrameIntervalField()->SetValue("7", false, false);
    dialog->ColumnBoxes()[5]->SetValue(true, false, false);
    dialog->BrightnessSlider()->SetValue(700, false, false);
    // Neither of these two commands concerns the fields typed into above. A handler that refilled
    // the whole dialog from the globals would wipe out "50", "7" and the checked box.
    Send(*dialog, PrefsDlog::kBrightness);
    Send(*dialog, PrefsDlog::kHighlightsDefault);
    EXPECT_STREQ(dialog->StrokeWidthField()->Value(), "50");
    EXPECT_STREQ(dialog->FrameIntervalField()->Value(), "7");
    EXPECT_TRUE(dialog->ColumnBoxes()[5]->Value());

    // Reset puts back the default stroke width it resets, and only that field.
    Send(*dialog, PrefsDlog::kResetEditorColors);
    EXPECT_FLOAT_EQ(dialog->StrokeWidthField()->FloatValue(), 4.0f);
    EXPECT_TRUE(SameColor(ZavoGlobals::FillCol, {255, 255, 255, 255}));
    // The swatch is looked up by the address of the colour it edits, so the check does not depend
    // on the order of the swatches on the page.
    auto fill = std::find_if(dialog->Swatches().begin(), dialog->Swatches().end(),
                             [](const PrefsSwatchEntry& e) { return e.fTarget == &ZavoGlobals::FillCol; });
    ASSERT_NE(fill, dialog->Swatches().end());
    // Reset has to update the swatch as well as the global, or a later swatch command would read
    // the old colour from the control and bring it back.
    EXPECT_TRUE(SameColor(fill->fSwatch->Value(), {255, 255, 255, 255}));
    // Stores what is left in the controls: the interval of 7 typed before Reset, the column box
    // checked before it, and the width that Reset put in its field, 4 / 1000 = 0.004.
    dialog->UpdateData(true);
    EXPECT_EQ(ZavoGlobals::TimelineFrameInterval, 7);
    // The key says that a column is hidden, so a checked box goes with false.
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowLayerTagsColumn"));
    EXPECT_FLOAT_EQ(ZavoGlobals::LineWidth, 0.004f);
}

// A swatch that edits no transparency must not take away the transparency a
// colour came with, its own or another swatch's.
TEST_F(PrefsDlogTest, ChangingOneSwatchKeepsEveryColoursTransparency)
{
    ZavoGlobals::FillCol = {10, 20, 30, 128};
    ZavoGlobals::SelCol = {255, 0, 0, 64};
    ZavoGlobals::OutputMaskCol = {0, 0, 0, 100};
    auto dialog = MakeDialog();
    auto selection = std::find_if(dialog->Swatches().begin(), dialog->Swatches().end(),
                                  [](const PrefsSwatchEntry& e) { return e.fTarget == &ZavoGlobals::SelCol; });
    ASSERT_NE(selection, dialog->Swatches().end());
    // The swatch delivers an opaque colour, alpha 255, while the stored selection colour has alpha
    // 64. The expected result joins the two: red, green and blue from the swatch and alpha from
    // the old value, {0, 255, 0, 64}.
    selection->fSwatch->SetValue(rgb_color{0, 255, 0, 255}, false, false);
    // The command does not say which swatch changed, so colours that nobody touched are checked
    // too: they must not pick up alpha 255 from their own swatches.
    Send(*dialog, PrefsDlog::kSwatchChanged);
    EXPECT_TRUE(SameColor(ZavoGlobals::SelCol, {0, 255, 0, 64}));
    EXPECT_TRUE(SameColor(ZavoGlobals::FillCol, {10, 20, 30, 128}));
    EXPECT_TRUE(SameColor(ZavoGlobals::OutputMaskCol, {0, 0, 0, 100}));  // its swatch edits transparency
}

TEST_F(PrefsDlogTest, OKWithoutChangesStillWritesTheUserPreferenceFile)
{
    const std::string file = fApp->UserPrefsFile().Buffer();
    // Removing the file first makes its existence after OK proof of a write in this run.
    std::filesystem::remove(file);
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(ReadText(file).find("ProjWidth"), std::string::npos) << "the globals go with the keys";
}

TEST_F(PrefsDlogTest, PreferencesThatCannotBeSavedAreReportedAndTheFileKept)
{
    const std::string file = fApp->UserPrefsFile().Buffer();
    // An OK without the limit writes a complete file, which gives the failing save an earlier text
    // to preserve.
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    const std::string before = ReadText(file);
    // Changes a value that goes into the file, so the text to be saved differs from the one on
    // disk and an unchanged file afterwards really means that the old text was kept.
    ZavoGlobals::ProjWidth = 1234;
    std::optional<FileSizeLimit> full;
    RunDialog(
        [&](PrefsDlog&) {
            // The answer is queued and the limit imposed inside the run, just before OK is
            // delivered. The dialog is therefore built without the limit, and the saving that OK
            // starts is what meets it.
            AnswerAlert(0);
            full.emplace(16);
        },
        PF_Dialog::kOK);
    // Lifts the limit at once, so nothing the test does later is held to 16 bytes.
    full.reset();
    // No scripted answer left over means the alert was really put up and answered; the next check
    // makes sure it came just once.
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find("The preferences could not be saved."), std::string::npos) << fAlerts[0];
    EXPECT_NE(fAlerts[0].find(file), std::string::npos) << fAlerts[0];
    EXPECT_EQ(ReadText(file), before);
}

// The user file is written first, then the application's: the alert names the
// first that could not be written, and neither loses its previous text.
TEST_F(PrefsDlogTest, TheAlertNamesThePreferenceFileThatCouldNotBeSaved)
{
    const std::string user = fApp->UserPrefsFile().Buffer();
    const std::string app = fApp->AppPrefsFile().Buffer();
    // The size gap between the two files is what makes the first case possible: a limit of 32 KB
    // lets the user file through and stops the application's file, which now holds more than 64
    // KB.
    fApp->fAppPrefs.Set("Note", std::string(64 * 1024, 'x').c_str());  // far larger than the user file
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    ASSERT_LT(ReadText(user).size(), 32u * 1024) << "the limit below lets the user file through";
    ASSERT_FALSE(ReadText(app).empty()) << "both files have a previous text to keep";
    // At 32 KB the user file is written and the application's fails, so the alert names the
    // latter. At 16 bytes the user file already fails and is the one named. The members refer to
    // the two strings above, which outlive the table.
    const struct {
        rlim_t limit;
        const std::string& named;
    } cases[] = {{32 * 1024, app}, {16, user}};
    for (const auto& c : cases) {
        fAlerts.clear();
        const std::string userBefore = ReadText(user), appBefore = ReadText(app);
        // Both files get something new to save, the width as a global and as an application key,
        // so a file that stays the same was kept and not merely rewritten with equal text.
        ZavoGlobals::ProjWidth += 1;
        fApp->fAppPrefs.Set("Width", ZavoGlobals::ProjWidth);
        std::optional<FileSizeLimit> full;
        RunDialog(
            [&](PrefsDlog&) {
                AnswerAlert(0);
                full.emplace(c.limit);
            },
            PF_Dialog::kOK);
        full.reset();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << c.limit;
        ASSERT_EQ(fAlerts.size(), 1u) << c.limit;
        EXPECT_NE(fAlerts[0].find(c.named), std::string::npos) << fAlerts[0];
        EXPECT_EQ(ReadText(app), appBefore) << c.limit;
        // The user file is compared only where its own write failed. Under the 32 KB limit it is
        // saved with the new width and so is expected to differ.
        if (c.named == user) {
            EXPECT_EQ(ReadText(user), userBefore);
        }
    }
}

// An exporter run beside the editor keeps its own copy of both preference
// files. What one saves outlives the other's later save: the exporter's save
// keeps what OK saved, and the next OK keeps what the exporter saved.
TEST_F(PrefsDlogTest, EachSaveKeepsWhatAnotherProcessSavedMeanwhile)
{
    ZavoGlobals::MaxRenderThreads = 2;
    fApp->fAppPrefs.Set("EditableFilesDir", At("content").c_str());
    // Puts a first version of both files on disk, with 2 threads, for the second application
    // object to load.
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    PrefsTestApp exporter;  // the other process's application object
    // Makes the fixture's application the current one again after the second has been constructed,
    // so the dialogs below keep working on fApp.
    PF_App::gApp = fApp.get();
    // The exporter's copy is taken here, while the file still says 2 threads. It is out of date as
    // soon as the next OK stores 5, which is what gives its save something to lose.
    exporter.LoadPrefs();
    exporter.LoadAppPrefs();
    PF_Message user, app;

    RunDialog([](PrefsDlog& dialog) { dialog.RenderThreadsField()->SetValue("5", false, false); }, PF_Dialog::kOK);
    auto* switches = new PF_Message();
    switches->Set("halfSize", true);
    exporter.fPrefs.Set("ExportAnimationRenderOptions", switches);
    exporter.fAppPrefs.Set("BatchExportDir", "/exports");
    ASSERT_TRUE(exporter.SaveUserPrefs());
    ASSERT_TRUE(exporter.SaveAppPrefs());
    ASSERT_TRUE(user.Load(fApp->UserPrefsFile()));
    // The exporter has written the file in between from a copy loaded at 2 threads. Finding 5
    // shows that its save carried over the newer value on disk for a setting it had not changed
    // itself.
    EXPECT_EQ(user.GetInt("MaxRenderThreads"), 5);

    // The opposite direction: fApp was never told of the exporter's new keys, and an OK with no
    // edits must still leave them in both files.
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    ASSERT_TRUE(user.Load(fApp->UserPrefsFile()));
    ASSERT_TRUE(app.Load(fApp->AppPrefsFile()));
    EXPECT_EQ(user.GetInt("MaxRenderThreads"), 5);
    ASSERT_NE(user.GetMessage("ExportAnimationRenderOptions"), nullptr);
    EXPECT_TRUE(user.GetMessage("ExportAnimationRenderOptions")->GetBool("halfSize"));
    EXPECT_STREQ(app.GetString("BatchExportDir"), "/exports");
    EXPECT_STREQ(app.GetString("EditableFilesDir"), At("content").c_str());
}

// Preferences come from other machines too: OK keeps every setting whose
// field nobody typed in, even one this machine's range or the field's
// rounding would change; a retyped field is stored as typed, within range.
TEST_F(PrefsDlogTest, OKLeavesTheSettingsOfUntouchedFieldsAsTheyWere)
{
    // Replaces the fixture's count of 8 with 2, so the stored 4 threads lie outside this machine's
    // range. TearDown puts the real hook back whichever of the two is in place.
    PrefsDlog::sProcessorCount = [] { return 2; };
    ZavoGlobals::ProjHeight = 240;
    const float lineWidth = 1.0f / 180.0f;  // shown as 1.3333 pixels
    ZavoGlobals::MaxRenderThreads = 4;
    ZavoGlobals::LineWidth = lineWidth;
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    EXPECT_EQ(ZavoGlobals::MaxRenderThreads, 4);
    // Compared exactly on purpose. 240 / 180 shows as 1.3333, and 1.3333 / 240 is not quite 1 /
    // 180, so storing the field's text would change the value slightly; a tolerant comparison
    // could miss that.
    EXPECT_EQ(ZavoGlobals::LineWidth, lineWidth);

    RunDialog(
        [](PrefsDlog& dialog) {
            dialog.RenderThreadsField()->SetValue("3", false, false);
            dialog.StrokeWidthField()->SetValue("2.4", false, false);
        },
        PF_Dialog::kOK);
    // Typed values do go through the limits: 3 threads become 2, the processor count. The width
    // typed as 2.4 pixels is stored as 2.4 / 240 = 0.01.
    EXPECT_EQ(ZavoGlobals::MaxRenderThreads, 2);
    EXPECT_FLOAT_EQ(ZavoGlobals::LineWidth, 0.01f);
}

TEST_F(PrefsDlogTest, DocumentKeysReadAsTheyWereAlwaysWritten)
{
    // The stored text counts as checked only when the number at its start is 1. Leading blanks, a
    // plus sign, a leading zero and trailing words do not matter, but "true" has no number and is
    // unchecked. 4294967297 is 2 to the power of 32 plus 1, so cutting it to 32 bits would give 1;
    // it must still read as unchecked.
    const struct {
        const char* stored;
        bool checked;
    } kCases[] = {{"1", true},         {"0", false},  {"TRUE", false},         {"true", false}, {nullptr, false},
                  {"+1", true},        {"\n 1", true}, {"1 and more", true},   {"01", true},    {"-1", false},
                  {"4294967297", false}, {"+", false},  {"", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // Clears the previous row's value, so the missing-key row really finds no key.
        fApp->fPrefs.Remove("OpenNewGathers");
        if (c.stored)
            fApp->fPrefs.Set("OpenNewGathers", c.stored);
        auto dialog = MakeDialog();
        EXPECT_EQ(dialog->OpenNewGathersBox()->Value(), c.checked);
    }
    ZavoGlobals::DocumentThumbnailSize = 300;
    auto dialog = MakeDialog();
    // Filling the dialog already replaces the thumbnail size of 300 with 512; no OK is needed for
    // it.
    EXPECT_EQ(ZavoGlobals::DocumentThumbnailSize, 512) << "corrected at once";
    EXPECT_EQ(dialog->ThumbnailMenu()->FirstCheckedLabel(), "512x512 max");
    // Blanks around each tag and the line end are dropped when the field is stored, so this
    // becomes "a,b,c". The check box is written as the text "1", the form that the table above
    // reads back as checked.
    dialog->GeneralTagsField()->SetValue("  a, b,c \n", false, false);
    dialog->OpenNewGathersBox()->SetValue(true, false, false);
    dialog->UpdateData(true);
    EXPECT_EQ(fApp->fPrefs.GetString("AppGeneralTags"), "a,b,c");
    EXPECT_EQ(fApp->fPrefs.GetString("OpenNewGathers"), "1");
}

TEST_F(PrefsDlogTest, LayerColumnsAreWrittenOnlyOnceOneChanged)
{
    std::vector<bool> panelCalls;
    // Records each call and its argument. The vector is a local captured by reference, so the hook
    // has to be cleared before the test ends.
    PrefsDlog::sLayersPanelFollowsPrefs = [&panelCalls](bool columnsChanged) { panelCalls.push_back(columnsChanged); };
    {
        auto dialog = MakeDialog();
        const std::vector<PF_CheckBox*>& columns = dialog->ColumnBoxes();
        // With no keys stored, boxes 0, 2, 3 and 4 start checked, while box 1 and those from 5 on
        // start clear.
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i]->Value(), i < 5 && i != 1) << "label, tags and comments start hidden";
        // Storing without a change writes no column key, so a column that was never set keeps
        // following its default. The layers panel is told all the same, with false.
        dialog->UpdateData(true);
        EXPECT_FALSE(fApp->fPrefs.HasKey("NoShowLayerLabelColumn"));
        // One changed box is enough for the whole set of column keys to be written. That is why
        // keys for columns nobody touched, such as the visibility column, are expected below.
        columns[5]->SetValue(true, false, false);
        dialog->NameTooltipsBox()->SetValue(false, false, false);
        Send(*dialog, PrefsDlog::kNameTooltips);
        EXPECT_FALSE(dialog->ShowTagsRadio()->IsEnabled());
        dialog->StrokeWidthField()->SetValue("50", false, false);
        // The height is set after the width was typed and before it is stored. The conversion uses
        // the height at the moment of storing: 50 / 1000 = 0.05.
        ZavoGlobals::ProjHeight = 1000;
        dialog->UpdateData(true);
    }
    EXPECT_TRUE(fApp->fPrefs.HasKey("NoShowTimelineVisibilityColumn"));
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowLayerLabelColumn")) << "still hidden";
    EXPECT_FALSE(fApp->fPrefs.GetBool("NoShowLayerTagsColumn"));
    EXPECT_TRUE(fApp->fPrefs.GetBool("NoShowLayerCommentsColumn"));
    EXPECT_EQ(fApp->fPrefs.GetString("LayerNameColumnToolTipDisplay"), "None");
    EXPECT_FLOAT_EQ(ZavoGlobals::LineWidth, 0.05f);
    // One call for each UpdateData(true): false for the one without column changes, then true.
    EXPECT_EQ(panelCalls, (std::vector<bool>{false, true}));
    PrefsDlog::sLayersPanelFollowsPrefs = nullptr;
}

// The Name column's tooltip choice shows as stored and OK stores it back.
TEST_F(PrefsDlogTest, TheNameColumnTooltipChoiceShowsAsStored)
{
    // The stored word must match exactly, so "comments" in small letters counts as None and is
    // written back as "None". A missing key means Tags, and OK then writes that out.
    const struct {
        const char* stored;
        bool enabled;
        bool comments;
        const char* written;
    } kCases[] = {{nullptr, true, false, "Tags"},
                  {"Tags", true, false, "Tags"},
                  {"Comments", true, true, "Comments"},
                  {"None", false, false, "None"},
                  {"comments", false, false, "None"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        fApp->fPrefs.Remove("LayerNameColumnToolTipDisplay");
        if (c.stored)
            fApp->fPrefs.Set("LayerNameColumnToolTipDisplay", c.stored);
        auto dialog = MakeDialog();
        EXPECT_EQ(dialog->NameTooltipsBox()->Value(), c.enabled);
        // The tags choice is also the selected one when tooltips are off. The two radio buttons
        // are then disabled, but one of them is still chosen.
        EXPECT_EQ(dialog->ShowTagsRadio()->Value(), !c.comments);
        EXPECT_EQ(dialog->ShowCommentsRadio()->Value(), c.comments);
        EXPECT_EQ(dialog->ShowTagsRadio()->IsEnabled(), c.enabled);
        EXPECT_EQ(dialog->ShowCommentsRadio()->IsEnabled(), c.enabled);
        dialog->UpdateData(true);
        EXPECT_EQ(fApp->fPrefs.GetString("LayerNameColumnToolTipDisplay"), c.written);
    }
}

// Without the key the layers panel autosizes its Name column; OK keeps it so.
TEST_F(PrefsDlogTest, OKKeepsTheNameColumnAutosizingWhenNoKeyIsStored)
{
    fApp->fPrefs.Remove("NameColumnAutosizes");
    RunDialog([](PrefsDlog&) {}, PF_Dialog::kOK);
    // The default is written out as an explicit true, so a reader that takes a missing key for
    // false would show up here.
    EXPECT_TRUE(fApp->fPrefs.GetBool("NameColumnAutosizes"));
}

TEST_F(PrefsDlogTest, StartupFileAndLanguage)
{
    ZavoGlobals::StartupFile = "/home/me/start.zavo";
    fApp->fPrefs.Set("UseSysLocale", false);
    // No string table for this code exists, so the menu falls back to English. The key is already
    // rewritten to "EN" when the dialog is filled, before anything is stored by OK.
    fApp->fPrefs.Set("Locale", "XX");
    auto dialog = MakeDialog();
    // A startup path is shown as the "other file" choice. Storing without touching the menu must
    // leave the path as it was.
    EXPECT_EQ(dialog->StartupMenu()->FirstCheckedMsg(), PrefsDlog::kStartupOther);
    EXPECT_EQ(dialog->LanguageMenu()->FirstCheckedLabel(), "English");
    EXPECT_EQ(fApp->fPrefs.GetString("Locale"), "EN") << "a table no longer installed";
    dialog->UpdateData(true);
    EXPECT_STREQ(ZavoGlobals::StartupFile.Buffer(), "/home/me/start.zavo");
}

// A file that names no group leaves the folder to the members of "admin".
TEST_F(PrefsDlogTest, AManagedContentFolderWithoutAGroupBelongsToTheAdminGroup)
{
    std::filesystem::create_directories(At("xdg/zavo"));
    // The folder for the system-wide configuration is found through this variable, which belongs
    // to the whole process. Each test that sets it also unsets it at the end, so later dialogs do
    // not find themselves managed.
    setenv("XDG_CONFIG_DIRS", At("xdg").c_str(), 1);
    std::ofstream(At("xdg/zavo/managed-content.conf")) << "folder=/srv/zavo\n";
    // The mode is set explicitly because the mode of a new file depends on the umask, and a file
    // that others can write is ignored by the gate.
    std::filesystem::permissions(At("xdg/zavo/managed-content.conf"), std::filesystem::perms(0644));
    const ManagedContentGate gate = ManagedContentGate::Read();
    EXPECT_TRUE(gate.IsManaged());
    EXPECT_STREQ(gate.Group().Buffer(), "admin");
    unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(PrefsDlogTest, AManagedContentFileWithCRLFLineEndsNamesTheSameFolderAndGroup)
{
    std::filesystem::create_directories(At("xdg/zavo"));
    setenv("XDG_CONFIG_DIRS", At("xdg").c_str(), 1);
    // The carriage return must not become part of a name: "staff" with one attached would be a
    // different group. The last row has an empty group, which counts as none given and yields
    // "admin", and a final line that ends in a carriage return alone.
    const struct {
        const char* text;
        const char* group;
    } kCases[] = {
        {"folder=/srv/zavo\r\ngroup=staff\r\n", "staff"},
        {"folder=/srv/zavo\r\n", "admin"},
        {"group=\r\nfolder=/srv/zavo\r", "admin"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::ofstream(At("xdg/zavo/managed-content.conf"), std::ios::trunc) << c.text;
        std::filesystem::permissions(At("xdg/zavo/managed-content.conf"), std::filesystem::perms(0644));
        const ManagedContentGate gate = ManagedContentGate::Read();
        EXPECT_STREQ(gate.Folder().Buffer(), "/srv/zavo");
        EXPECT_STREQ(gate.Group().Buffer(), c.group);
    }
    unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(PrefsDlogTest, AManagedContentFolderNeedsAMemberOfItsGroup)
{
    std::filesystem::create_directories(At("xdg/zavo"));
    setenv("XDG_CONFIG_DIRS", At("xdg").c_str(), 1);
    // The process number in the name makes it all but certain that no such group exists, so the
    // user cannot be a member of it.
    std::ofstream(At("xdg/zavo/managed-content.conf")) << "folder=/srv/zavo\ngroup=no-such-group-" << getpid() << "\n";
    std::filesystem::permissions(At("xdg/zavo/managed-content.conf"), std::filesystem::perms(0644));
    {
        const ManagedContentGate gate = ManagedContentGate::Read();
        EXPECT_TRUE(gate.IsManaged());
        EXPECT_FALSE(gate.UserMayChange());
        // The dialog follows the gate: a user who may not change the folder gets a disabled
        // button.
        auto dialog = MakeDialog();
        EXPECT_FALSE(dialog->ContentFolderButton()->IsEnabled());
    }
    // A file others may write is not trusted.
    std::filesystem::permissions(At("xdg/zavo/managed-content.conf"), std::filesystem::perms(0666));
    // The file is read again on each call, so the new mode counts at once and the folder is no
    // longer treated as managed. With the file removed altogether, a new dialog has its button
    // enabled.
    EXPECT_FALSE(ManagedContentGate::Read().IsManaged());
    std::filesystem::remove(At("xdg/zavo/managed-content.conf"));
    auto dialog = MakeDialog();
    EXPECT_TRUE(dialog->ContentFolderButton()->IsEnabled());
    unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(PrefsDlogTest, FirstUseWritesTheFactoryLayoutAndPlacesUnlistedToolsUnderOther)
{
    // The layout and the installed tools differ both ways: brush is listed but not installed, and
    // stray is installed but not listed.
    const std::string factory = "/* orvia_version 3 */\ngroup Draw\ntool pen\ntool brush\ngroup Edit\ntool move\n";
    MakeToolFolders(factory);
    InstallTool("pen", "Draw");
    InstallTool("move", "Edit");
    InstallTool("stray", "Other");
    auto dialog = MakeDialog();
    const std::string user = At("content/Scripts/Tool/_tool_list.txt");
    ASSERT_TRUE(std::filesystem::exists(user));
    ToolList written;
    written.fPath = PF_Path(user.c_str());
    ASSERT_TRUE(written.Read());
    ToolList original;
    original.fPath = PF_Path(At("resources/Support/Scripts/Tool/_tool_list.txt").c_str());
    ASSERT_TRUE(original.Read());
    // The copy on disk keeps the line for brush. Missing tools are left out only of the list being
    // shown, so a tool that is installed again later still has its place in the file.
    EXPECT_EQ(written.fEntries, original.fEntries);
    // The missing brush is dropped from the view's list; the stray tool goes under Other.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "1 Edit", "3 move", "1 Other", "3 stray"}));
    // Rows count from 0 and headers count as rows: Draw, pen, Edit and move fill 0 to 3, which
    // puts the Other header at 4.
    EXPECT_EQ(dialog->OtherToolsGroupIndex(), 4);
}

// A layout longer than the list's 380 pixels scrolls down to its last tools.
TEST_F(PrefsDlogTest, AToolLayoutTallerThanTheListScrollsToItsEnd)
{
    std::string layout = "group Draw\n";
    // Forty tools and their header make 41 rows. All of them are installed, since a tool that is
    // not installed would be left out and the list would be shorter.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "tool" + std::to_string(i);
        layout += "tool " + name + "\n";
        InstallTool(name.c_str(), "Draw");
    }
    MakeToolFolders(layout);
    auto dialog = MakeDialog();
    PF_ListView* list = dialog->ToolListView();
    ASSERT_NE(list->fVScrollBar, nullptr);
    // Many more turns than the list needs, so the final position shows that scrolling stops at the
    // end of the range and does not run past it.
    for (int turn = 0; turn < 200; ++turn)
        list->OnMouseWheel(-1.0f, PF_Point(20, 20), 0, nullptr);
    EXPECT_GT(list->fScrollY, 0);
    EXPECT_EQ(list->fScrollY, list->fVScrollBar->GetRange().y);
}

TEST_F(PrefsDlogTest, TheToolLayoutEditorKeepsGroupsAboveOther)
{
    MakeToolFolders("group Draw\ntool pen\ngroup Edit\ntool move\n");
    InstallTool("pen", "Draw");
    InstallTool("move", "Edit");
    InstallTool("stray", "Other");
    auto dialog = MakeDialog();
    PF_ListView* list = dialog->ToolListView();
    // The rows are 0 Draw, 1 pen, 2 Edit, 3 move, 4 Other and 5 stray. Draw and Edit come with the
    // factory layout, so neither can be renamed or removed.
    const struct {
        int row;
        bool moveUp, moveDown, rename, remove;
    } kCases[] = {
        {0, false, true, false, false},  // a default group: down below Edit, not up, kept
        {1, false, true, false, false},  // a tool in row 1 cannot go above the first header
        {2, true, false, false, false},  // Edit: the next group is Other, so it stays
        {4, false, false, false, false}, // Other itself
        {5, true, false, false, false},  // its tool may move up, out of it
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row);
        list->SelectOnlyEntry(c.row);
        // Selecting a row from code is followed by the selection command, and the buttons are read
        // after the dialog has handled it.
        Send(*dialog, PrefsDlog::kToolSelection);
        EXPECT_EQ(dialog->ToolButton(PrefsDlog::kToolMoveUp)->IsEnabled(), c.moveUp);
        EXPECT_EQ(dialog->ToolButton(PrefsDlog::kToolMoveDown)->IsEnabled(), c.moveDown);
        EXPECT_EQ(dialog->ToolButton(PrefsDlog::kToolRename)->IsEnabled(), c.rename);
        EXPECT_EQ(dialog->ToolButton(PrefsDlog::kToolRemove)->IsEnabled(), c.remove);
    }

    // A new group under the first one.
    list->SelectOnlyEntry(0);
    dialog->GroupNameField()->SetValue("Paint", false, false);
    Send(*dialog, PrefsDlog::kToolAddGroup);
    // The new header goes in directly below the selected one, so pen now stands under Paint and
    // Draw has no tools left. The new row becomes the selection, which the rename below relies on.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "1 Paint", "3 pen", "1 Edit", "3 move", "1 Other",
                                                          "3 stray"}));
    ASSERT_EQ(list->Selection(), std::vector<int>{1});
    EXPECT_TRUE(dialog->ToolButton(PrefsDlog::kToolRename)->IsEnabled());
    // Renaming it to its own name does nothing and raises no alert; another
    // group's name is refused with the alert.
    Send(*dialog, PrefsDlog::kToolRename);
    EXPECT_TRUE(fAlerts.empty());
    dialog->GroupNameField()->SetValue("Edit", false, false);
    AnswerAlert(0);
    Send(*dialog, PrefsDlog::kToolRename);
    ASSERT_EQ(fAlerts.size(), 1u);
    // The text is compared over its first 40 characters, which is exactly the length of the
    // expected piece.
    EXPECT_EQ(fAlerts[0].substr(0, 40), "A group with the name Edit already exist");
    EXPECT_EQ(Entries(*dialog)[1], "1 Paint");

    // Draw's block moves below Paint's.
    list->SelectOnlyEntry(0);
    // Draw's block is just its header by now, and Paint's is Paint with pen. The two change places
    // as units, so Draw lands in row 2 and the selection goes with it.
    Send(*dialog, PrefsDlog::kToolMoveDown);
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Paint", "3 pen", "1 Draw", "1 Edit", "3 move", "1 Other",
                                                          "3 stray"}));
    EXPECT_EQ(list->Selection(), std::vector<int>{2});
}

// A default group named by a quoted key path is known by its text: a new
// group of that name is refused, and the group's tools stay in it.
// A group is known by the text it shows, whether its name or the name typed
// is a quoted key path.
TEST_F(PrefsDlogTest, AGroupNamedByAKeyPathIsKnownByItsText)
{
    // A quoted name such as "/Tools/Group/Draw=Draw" shows the text after its equals sign.
    // Comparing that text makes the plain and the quoted spelling of Draw the same group. "Other"
    // is refused although this layout shows no Other row.
    const struct {
        const char* typed;
        const char* shown;
    } kCases[] = {
        {"Draw", "Draw"},
        {"\"/Tools/Group/Draw=Draw\"", "Draw"},
        {"\"/Tools/Group/Other=Other\"", "Other"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        MakeToolFolders("group \"/Tools/Group/Draw=Draw\"\ntool pen\n");
        InstallTool("pen", "Draw");
        auto dialog = MakeDialog();
        // The layout keeps the quoted spelling as its entry; only the comparison of names uses the
        // shown text.
        ASSERT_EQ(Entries(*dialog), (std::vector<std::string>{"1 \"/Tools/Group/Draw=Draw\"", "3 pen"}));
        dialog->ToolListView()->SelectOnlyEntry(0);
        dialog->GroupNameField()->SetValue(c.typed, false, false);
        fAlerts.clear();
        AnswerAlert(0);
        Send(*dialog, PrefsDlog::kToolAddGroup);
        ASSERT_EQ(fAlerts.size(), 1u);
        // A match at position 0 means that the alert begins with this text. The message gives the
        // shown name, not the key path that was typed.
        EXPECT_EQ(fAlerts[0].rfind(std::string("A group with the name ") + c.shown + " already exist", 0), 0u)
            << fAlerts[0];
        EXPECT_EQ(Entries(*dialog).size(), 2u);
        fTools.clear();
    }

    // Renamed to a key path of the text it shows, a group keeps its name.
    MakeToolFolders("group Draw\ntool pen\n");
    std::filesystem::create_directories(At("content/Scripts/Tool"));
    // Mine is in the user's layout but not in the factory one. It is therefore no default group
    // and may be renamed, which this check needs.
    std::ofstream(At("content/Scripts/Tool/_tool_list.txt")) << "group Draw\ntool pen\ngroup Mine\n";
    InstallTool("pen", "Draw");
    auto dialog = MakeDialog();
    dialog->ToolListView()->SelectOnlyEntry(2);
    dialog->GroupNameField()->SetValue("\"/Tools/Group/Mine=Mine\"", false, false);
    fAlerts.clear();
    Send(*dialog, PrefsDlog::kToolRename);
    EXPECT_TRUE(fAlerts.empty());
    // The entry stays "Mine" and is not replaced by the key path, since both show the same text.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "1 Mine"}));
}

// With the first group's tools all gone, the Other group follows it directly:
// its header still cannot move up above the groups.
TEST_F(PrefsDlogTest, TheOtherGroupRightBelowTheFirstGroupStaysThere)
{
    // The only tool Draw lists is not installed and drops out, which leaves an empty Draw in row 0
    // and Other in row 1. A rule that merely kept row 0 and tools from moving up would miss this
    // header.
    MakeToolFolders("group Draw\ntool gone\n");
    InstallTool("stray", "Other");
    auto dialog = MakeDialog();
    ASSERT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "1 Other", "3 stray"}));
    dialog->ToolListView()->SelectOnlyEntry(1);
    Send(*dialog, PrefsDlog::kToolSelection);
    EXPECT_FALSE(dialog->ToolButton(PrefsDlog::kToolMoveUp)->IsEnabled());
    EXPECT_FALSE(dialog->ToolButton(PrefsDlog::kToolMoveDown)->IsEnabled());
}

TEST_F(PrefsDlogTest, TheContentFolderIsHandedOverOnlyWhenChosenAndWritable)
{
    std::filesystem::create_directories(At("chosen/Zavo"));
    std::ofstream(At("a-file")) << "x";
    // A named pipe exists and can be written like a folder, so only a check for what kind of entry
    // it is can refuse it.
    ASSERT_EQ(mkfifo(At("a-fifo").c_str(), 0600), 0);
    // An accepted choice shows as a folder that ends in the application's name. The name is added
    // once, after trailing slashes and dot parts are resolved: both chosen and chosen/Zavo/. give
    // chosen/Zavo. A refused choice leaves the earlier folder showing.
    const struct {
        std::string chosen;
        std::string shown;  // empty: the choice is refused with the alert
    } kCases[] = {
        {At("chosen"), At("chosen/Zavo")},
        {At("chosen/Zavo"), At("chosen/Zavo")},  // already named after the application
        {At("chosen/Zavo/"), At("chosen/Zavo")},
        {At("chosen//"), At("chosen/Zavo")},
        {At("chosen/Zavo/."), At("chosen/Zavo")},
        {At("chosen/Zavo/../Zavo"), At("chosen/Zavo")},
        {At("a-file/inside"), ""},
        {At("a-file"), ""},  // writable, but no folder to hold the content
        {At("a-fifo"), ""},
        {At("not-made-yet"), ""},  // a name, no folder there
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.chosen);
        fApp->fContentFolderRequests.clear();
        fAlerts.clear();
        ZavoGlobals::EditableFilesDir = "/previous/Zavo";
        auto dialog = MakeDialog();
        dialog->UpdateData(true);
        EXPECT_TRUE(fApp->fContentFolderRequests.empty()) << "nothing chosen, nothing sent";
        if (c.shown.empty())
            AnswerAlert(0);
        // The same command with a path attached stands for the answer of the folder panel, so no
        // panel has to be opened.
        PF_Message reply(PrefsDlog::kContentFolder);
        reply.Set("path", c.chosen.c_str());
        dialog->HandleMessage(&reply);
        EXPECT_EQ(std::string(dialog->ContentFolderText()->Value().Buffer()),
                  c.shown.empty() ? std::string("/previous/Zavo") : c.shown);
        EXPECT_EQ(fAlerts.size(), c.shown.empty() ? 1u : 0u);
        dialog->UpdateData(true);
        // What is handed over is the parent, not the folder shown: for each accepted row the
        // application is asked for chosen, while the dialog shows chosen/Zavo. It happens when the
        // dialog is stored, and only if a choice was accepted.
        EXPECT_EQ(fApp->fContentFolderRequests,
                  c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{At("chosen")});
    }
}

// Making the content folder serves the event loop, and the dialog's buttons
// stay within reach meanwhile.
TEST_F(PrefsDlogTest, OKAndCancelPressedWhileOKHandsOverTheContentFolderAreRefused)
{
    std::filesystem::create_directories(At("chosen"));
    ZavoGlobals::EditableFilesDir = "/previous/Zavo";
    for (const int pressed : {PF_Dialog::kCancel, PF_Dialog::kOK}) {
        SCOPED_TRACE(pressed);
        fApp->fContentFolderRequests.clear();
        auto* dialog = new PrefsDlog(nullptr);
        // Runs while the application is making the folder, that is, inside the dialog's own
        // handling of OK. The button press therefore reaches the dialog a second time before the
        // first has returned.
        fApp->fDuringHandOver = [dialog, pressed] {
            PF_Message press(pressed);
            dialog->HandleMessage(&press);
        };
        Answer(PF_ModalAnswer::Callback("dialog", [this, dialog](PF_ModalRun&) {
            dialog->Swatches()[0].fSwatch->SetValue(rgb_color{1, 2, 3, 255}, false, false);
            Send(*dialog, PrefsDlog::kSwatchChanged);
            PF_Message chosen(PrefsDlog::kContentFolder);
            chosen.Set("path", At("chosen").c_str());
            dialog->HandleMessage(&chosen);
            Send(*dialog, PF_Dialog::kOK);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        // The hook holds a pointer to this dialog, whose run is over, so it is cleared before the
        // next round sets its own.
        fApp->fDuringHandOver = nullptr;
        // If the nested Cancel had been carried out, it would have put the old fill colour back. A
        // nested OK that was carried out would show in the next check as a second request.
        EXPECT_EQ(ZavoGlobals::FillCol.r, 1) << "the edited colour stays";
        EXPECT_EQ(fApp->fContentFolderRequests, std::vector<std::string>{At("chosen")});
    }
}

TEST_F(PrefsDlogTest, TheLibraryFollowsOnlyAChangedFactoryContentSwitch)
{
    std::vector<bool> calls;
    PrefsDlog::sLibraryFactoryContentChanged = [&calls](bool show) { calls.push_back(show); };
    auto dialog = MakeDialog();
    dialog->UpdateData(true);
    EXPECT_TRUE(calls.empty());
    // Without a change neither the library hook is called nor the key created, so the setting
    // keeps following its default.
    EXPECT_FALSE(fApp->fPrefs.HasKey("LibraryShowsFactoryContent"));
    PF_CheckBox* factory = nullptr;
    // The box is found by its label among the views of the first tab. The class is checked before
    // the cast, because the page holds other kinds of view as well.
    for (PF_View* view : dialog->TabView()->ContentView(0)->Children())
        if (view->IsSubClassOf("PF_CheckBox") &&
            static_cast<PF_CheckBox*>(view)->Label() == "Include factory content in the Library")
            factory = static_cast<PF_CheckBox*>(view);
    ASSERT_NE(factory, nullptr);
    factory->SetValue(false, false, false);
    dialog->UpdateData(true);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_FALSE(fApp->fPrefs.GetBool("LibraryShowsFactoryContent"));
    PrefsDlog::sLibraryFactoryContentChanged = nullptr;
}

TEST_F(PrefsDlogTest, TheLanguagesAreTheInstalledStringTablesAfterEnglish)
{
    std::filesystem::create_directories(At("resources/Strings"));
    // Twenty tables are more than the menu takes: it stops at 16 languages, English included. The
    // EN table must not add a second English entry.
    for (int i = 0; i < 20; ++i)
        std::ofstream(At("resources/Strings/Strings.L" + std::to_string(i) + ".txt")) << "x";
    std::ofstream(At("resources/Strings/Strings.EN.txt")) << "x";
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->LocaleCount(), 16);
    EXPECT_EQ(dialog->LocaleCode(0), "EN");
    for (int i = 1; i < dialog->LocaleCount(); ++i)
        EXPECT_NE(dialog->LocaleCode(i), "EN");
    dialog->LanguageMenu()->UncheckAll();
    // A language's command is kFirstLanguage plus its place in the list, so this checks entry 3.
    // Everything else is unchecked first, as the dialog stores the one checked item.
    dialog->LanguageMenu()->SetChecked(PrefsDlog::kFirstLanguage + 3, true);
    dialog->UpdateData(true);
    EXPECT_EQ(fApp->fPrefs.GetString("Locale"), dialog->LocaleCode(3));
    // Choosing a particular language also switches off following the system's.
    EXPECT_FALSE(fApp->fPrefs.GetBool("UseSysLocale"));
}

TEST_F(PrefsDlogTest, ALanguageWithTwoStringTablesIsListedOnce)
{
    std::filesystem::create_directories(At("resources/Strings"));
    // Both FR files share one language code and give one entry, and EN.old adds nothing to the
    // English entry that is listed anyway. That makes two languages.
    for (const char* name : {"Strings.FR.txt", "Strings.FR.bak", "Strings.EN.old"})
        std::ofstream(At(std::string("resources/Strings/") + name)) << "x";
    auto dialog = MakeDialog();
    ASSERT_EQ(dialog->LocaleCount(), 2);
    EXPECT_EQ(dialog->LocaleCode(1), "FR");
}

TEST_F(PrefsDlogTest, FilesBesideTheStringTablesNameNoLanguage)
{
    std::filesystem::create_directories(At("resources/Strings"));
    // Only Strings.ES.txt has the shape of a table: the word Strings, a code and an ending.
    // Strings.txt has no code, and the glossary has a code but the wrong first word.
    for (const char* name : {"README.txt", "Strings.txt", "Glossary.DE.csv", "Strings.ES.txt"})
        std::ofstream(At(std::string("resources/Strings/") + name)) << "x";
    auto dialog = MakeDialog();
    ASSERT_EQ(dialog->LocaleCount(), 2);
    EXPECT_EQ(dialog->LocaleCode(1), "ES");
}

// Every language the menu offers is one the program shows after the restart:
// a table kept only as a copy, or a folder named like a table, offers none.
TEST_F(PrefsDlogTest, EveryListedLanguageIsATableTheProgramLoads)
{
    std::filesystem::create_directories(At("resources/Strings/Strings.JA.txt"));
    // The text after the equals sign is what AppString gives when no loaded table has the key. A
    // result other than "Preferences" therefore proves that a table was read.
    const char* kTitle = "/Dialogs/Preferences/Title=Preferences";
    for (const char* name : {"Strings.DE.txt", "Strings.FR.bak", "Strings.ES.txt.orig", "Strings.RU.txt~"})
        std::ofstream(At(std::string("resources/Strings/") + name)) << "/Dialogs/Preferences/Title=" << name << "\n";
    auto dialog = MakeDialog();
    ASSERT_GT(dialog->LocaleCount(), 1);
    for (int i = 1; i < dialog->LocaleCount(); ++i) {
        SCOPED_TRACE(dialog->LocaleCode(i).Buffer());
        dialog->LanguageMenu()->UncheckAll();
        dialog->LanguageMenu()->SetChecked(PrefsDlog::kFirstLanguage + i, true);
        dialog->UpdateData(true);
        // Loads the strings again under the language just stored, as a restart would, so each
        // offered entry is tried and not only counted.
        fApp->LoadAppStrings();
        EXPECT_STRNE(fApp->AppString(kTitle), "Preferences");
    }
    EXPECT_EQ(dialog->LocaleCount(), 2);
}

// The program also loads a table kept among the user's custom resources: its
// language is offered, and opening the dialog keeps it rather than taking it
// for one no longer installed.
TEST_F(PrefsDlogTest, ALanguageOfTheCustomResourcesIsOfferedAndKept)
{
    const char* kTitle = "/Dialogs/Preferences/Title=Preferences";
    std::filesystem::create_directories(At("resources/Strings"));
    std::filesystem::create_directories(At("content/Custom App Resources/Strings"));
    const std::string custom = At("content/Custom App Resources/Strings/");
    std::ofstream(At("resources/Strings/Strings.FR.txt")) << "/Dialogs/Preferences/Title=Options\n";
    std::ofstream(custom + "Strings.FR.txt") << "/Dialogs/Preferences/Title=Mes options\n";
    std::ofstream(custom + "Strings.NL.txt") << "/Dialogs/Preferences/Title=Voorkeuren\n";
    fApp->fPrefs.Set("UseSysLocale", false);
    fApp->fPrefs.Set("Locale", "NL");
    RunDialog(
        [](PrefsDlog& dialog) {
            // The three are English, FR and NL. FR lies in both folders and is listed once; NL
            // exists only among the user's resources.
            ASSERT_EQ(dialog.LocaleCount(), 3) << "FR once, though both folders hold it";
            EXPECT_EQ(dialog.LocaleCode(1), "FR");
            EXPECT_EQ(dialog.LocaleCode(2), "NL");
            EXPECT_EQ(dialog.LanguageMenu()->FirstCheckedLabel(), "NL");
        },
        PF_Dialog::kOK);
    EXPECT_EQ(fApp->fPrefs.GetString("Locale"), "NL");
    // An OK with no edits keeps the chosen language and the switch; the reload that follows then
    // takes its text from the custom folder.
    EXPECT_FALSE(fApp->fPrefs.GetBool("UseSysLocale"));
    fApp->LoadAppStrings();
    EXPECT_STREQ(fApp->AppString(kTitle), "Voorkeuren");
}

TEST_F(PrefsDlogTest, ChoosingAStartupFileOrAPasteFolderCanBeCancelled)
{
    auto dialog = MakeDialog();
    // The first request has no path, so the dialog opens a file panel. Turning the panel down
    // leaves the menu on the empty startup document.
    AnswerNextPanel("open", [](QFileDialog* panel) { panel->reject(); });
    PF_Message other(PrefsDlog::kStartupOther);
    dialog->HandleMessage(&other);
    EXPECT_EQ(dialog->StartupMenu()->FirstCheckedMsg(), PrefsDlog::kStartupEmpty);
    PF_Message chosen(PrefsDlog::kStartupOther);
    // With a path attached, the same command is the panel's answer, and it moves the menu to the
    // chosen file.
    chosen.Set("path", "/home/me/scene.zavo");
    dialog->HandleMessage(&chosen);
    EXPECT_EQ(dialog->StartupMenu()->FirstCheckedMsg(), PrefsDlog::kStartupOther);

    dialog->PasteLocationMenu()->UncheckAll();
    dialog->PasteLocationMenu()->SetChecked(PrefsDlog::kPasteProjectFolder, true);
    // Sending this choice lets the dialog note it as the current one. The cancelled folder panel
    // below falls back to it, not to the default.
    Send(*dialog, PrefsDlog::kPasteProjectFolder);
    // The menu is moved to the new item before the command is sent, so the dialog has to undo a
    // check mark that already shows when the panel is turned down.
    dialog->PasteLocationMenu()->UncheckAll();
    dialog->PasteLocationMenu()->SetChecked(PrefsDlog::kPasteSelectedFolder, true);
    AnswerNextPanel("folder", [](QFileDialog* panel) { panel->reject(); });
    Send(*dialog, PrefsDlog::kPasteSelectedFolder);
    EXPECT_EQ(dialog->PasteLocationMenu()->FirstCheckedMsg(), PrefsDlog::kPasteProjectFolder);
    dialog->UpdateData(true);
    EXPECT_STREQ(ZavoGlobals::StartupFile.Buffer(), "/home/me/scene.zavo");
    EXPECT_EQ(fApp->fPrefs.GetString("ImagePasteSaveLocation"), "ProjectFolder");
    EXPECT_EQ(fApp->fPrefs.GetString("PastedImagesFolderPath"), "");
}

// The tabs' icons are drawn in grey: they take the theme's colours, as the
// tools' do, so that on the dark theme the program starts with they stand out
// from the strip as in a light one instead of looking disabled. The six grey
// icons, with the Appearance tab active.
// How far the tab icons stand out from the tab strip, tab by tab.
static std::vector<float> TabIconContrasts(PrefsDlog& dialog)
{
    // Takes bytes 1 to 3 of a pixel as its colours and skips byte 0. The weights add up to 1, so
    // brightness runs from 0 to 255.
    const auto luma = [](const uint8_t* p) { return 0.3f * p[1] + 0.59f * p[2] + 0.11f * p[3]; };
    dialog.TabView()->ActivateTab(PrefsDlog::kAppearance);
    const PF_image& image = dialog.Image();
    const PF_Rect strip = dialog.TabView()->LayerFrame();
    std::vector<float> contrasts;
    int left = strip.left;
    for (int tab = 0; tab < 6; ++tab) {
        const int width = dialog.TabView()->TabWidth(tab);
        // One pixel near the tab's upper left corner serves as its background, so each tab is
        // measured against its own strip colour.
        const float background = luma(image.PixelAddress(left + 1, strip.top + 2));
        float contrast = 0;
        // Scans rows 4 to 39 of the strip and keeps 2 pixels clear of the tab's sides, so that the
        // borders are not taken for icon. The largest difference found is the tab's contrast,
        // whether the icon is lighter or darker than the strip.
        for (int y = strip.top + 4; y < strip.top + 40; ++y)
            for (int x = left + 2; x < left + width - 2; ++x)
                contrast = std::max(contrast, std::abs(luma(image.PixelAddress(x, y)) - background));
        contrasts.push_back(contrast);
        // Tabs lie side by side from the strip's left edge, so adding up the widths gives the
        // start of the next one.
        left += width;
    }
    return contrasts;
}

TEST_F(PrefsDlogTest, TheTabIconsStandOutFromTheStripInDarkAndLightThemes)
{
    // One value on each side of the middle at 0.5. Each has to reach a contrast above 80 out of
    // 255.
    for (float lightness : {0.088f, 0.75f}) {
        SCOPED_TRACE("lightness " + std::to_string(lightness));
        ZavoGlobals::UILightness = lightness;
        PF_ColorOps::SetUILightness(lightness);
        fApp->RecolorResourceImages();  // as a change of theme does
        RunDialog(
            [&](PrefsDlog& dialog) {
                const std::vector<float> contrasts = TabIconContrasts(dialog);
                for (size_t tab = 0; tab < contrasts.size(); ++tab)
                    EXPECT_GT(contrasts[tab], 80.0f) << "tab " << tab;
            },
            PF_Dialog::kCancel);
    }
}

// Brightness "Default" makes the interface dark; a slider moved back to the
// light side from there recolours the icons for it again.
TEST_F(PrefsDlogTest, TheIconsFollowTheSliderBackToTheLightSideAfterDefault)
{
    // The starting theme is light, and the icons are coloured for it before the dialog opens. The
    // default then crosses to the dark side and 750 crosses back, so icons left as the default
    // made them would be too faint on the light strip.
    ZavoGlobals::UILightness = 0.75f;
    PF_ColorOps::SetUILightness(0.75f);
    fApp->RecolorResourceImages();
    RunDialog(
        [&](PrefsDlog& dialog) {
            Send(dialog, PrefsDlog::kBrightnessDefault);
            dialog.BrightnessSlider()->SetValue(750, false, false);
            Send(dialog, PrefsDlog::kBrightness);
            const std::vector<float> contrasts = TabIconContrasts(dialog);
            for (size_t tab = 0; tab < contrasts.size(); ++tab)
                EXPECT_GT(contrasts[tab], 80.0f) << "tab " << tab;
        },
        PF_Dialog::kCancel);
}

TEST_F(PrefsDlogTest, TheDialogOpensOnTheTabItIsAskedFor)
{
    auto* dialog = new PrefsDlog(nullptr);
    int shown = -1;
    // Reads the active tab during the run, when the dialog is up, and ends the run directly
    // through its fEnd function without pressing a button.
    Answer(PF_ModalAnswer::Callback("dialog", [dialog, &shown](PF_ModalRun& run) {
        shown = dialog->TabView()->ActiveTab();
        run.fEnd(PF_Dialog::kCancel);
    }));
    // The tab is asked for after construction and before the run starts; opening the dialog must
    // not go back to its first tab.
    dialog->TabView()->ActivateTab(PrefsDlog::kToolLayout);
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_EQ(shown, 5);
}

TEST_F(PrefsDlogTest, ToolLayoutEditsReachTheFileOnlyThroughOK)
{
    MakeToolFolders("group Draw\ntool pen\n");
    InstallTool("pen", "Draw");
    const std::string user = At("content/Scripts/Tool/_tool_list.txt");
    // Row 1 is pen, so the spacer goes in below it and the layout has three rows.
    const auto addSpacer = [](PrefsDlog& dialog) {
        dialog.ToolListView()->SelectOnlyEntry(1);
        Send(dialog, PrefsDlog::kToolAddSpacer);
    };
    RunDialog(addSpacer, PF_Dialog::kCancel);
    // Opening the dialog has already written the factory layout to the user's file, so after
    // Cancel the file exists but holds no spacer.
    const std::string factoryCopy = ReadText(user);
    EXPECT_EQ(factoryCopy.find("spacer"), std::string::npos);

    // Restore Factory Defaults answered with Cancel changes nothing.
    RunDialog(
        [this, &addSpacer](PrefsDlog& dialog) {
            addSpacer(dialog);
            // The second answer is the alert's Cancel. The edit made just before has to survive
            // it, which gives three rows and a spacer in the file after OK.
            AnswerAlert(1);
            Send(dialog, PrefsDlog::kToolRestore);
            EXPECT_EQ(Entries(dialog).size(), 3u);
        },
        PF_Dialog::kOK);
    EXPECT_NE(ReadText(user).find("spacer"), std::string::npos);

    // Unchecking automatic updates after an edit stores the switch, not the edit.
    RunDialog(
        [&addSpacer](PrefsDlog& dialog) {
            // The file already has a spacer from the run before, and this adds another to the
            // list. Switching automatic updates off puts the layout out of reach for editing, and
            // OK stores the switch without the second spacer.
            addSpacer(dialog);
            dialog.AutoUpdateToolsBox()->SetValue(false, false, false);
            Send(dialog, PrefsDlog::kToolAutoUpdate);
            EXPECT_FALSE(dialog.ToolButton(PrefsDlog::kToolAddSpacer)->IsEnabled());
        },
        PF_Dialog::kOK);
    EXPECT_FALSE(ZavoGlobals::AutoUpdateToolList);
    const std::string text = ReadText(user);
    // Searching from the front and from the back meets the same place when the word occurs once; a
    // stored second spacer would separate the two.
    EXPECT_EQ(text.find("spacer"), text.rfind("spacer")) << "one spacer, from the earlier OK";
}

// A user layout that is a folder or a FIFO is not read (nor waited for): the
// editor stays off with its explanation, and the computer beeps.
TEST_F(PrefsDlogTest, AUserLayoutThatIsNoFileLeavesTheEditorOff)
{
    const std::string user = At("content/Scripts/Tool/_tool_list.txt");
    const std::function<void()> kMakers[] = {
        [&] { std::filesystem::create_directories(user); },
        [&] { ASSERT_EQ(mkfifo(user.c_str(), 0600), 0); },
    };
    for (const auto& make : kMakers) {
        MakeToolFolders("group Draw\ntool pen\n");
        std::filesystem::create_directories(At("content/Scripts/Tool"));
        make();
        InstallTool("pen", "Draw");
        // The count from before the dialog is the base, so the check asks for exactly one more
        // beep in each round.
        const int beeps = BeepCount();
        auto dialog = MakeDialog();
        EXPECT_EQ(dialog->UserToolList(), nullptr);
        EXPECT_FALSE(dialog->ToolButton(PrefsDlog::kToolAddSpacer)->IsEnabled());
        EXPECT_FALSE(dialog->ToolButton(PrefsDlog::kToolRestore)->IsEnabled());
        EXPECT_EQ(std::string(dialog->ToolExplanation()->Value()).rfind("To enable this feature", 0), 0u);
        EXPECT_EQ(BeepCount(), beeps + 1);
        // Clears the name for the next round, which has to create a different kind of entry there.
        std::filesystem::remove_all(user);
        fTools.clear();
    }
}

// A layout that names a tool again shows it once, where the palette places it.
TEST_F(PrefsDlogTest, AToolListedAgainShowsOnceInItsFirstPlace)
{
    std::string layout = "group Draw\ntool pen\nspacer\ngroup Edit\n";
    // The repeats name pen both as a tool and as a button, 1500 lines in all, and add up to five
    // rows. Pen stays under Draw, where it is named first, and does not appear under Edit.
    for (int i = 0; i < 500; ++i)
        layout += "tool pen\nbutton pen\ntool move\n";
    MakeToolFolders(layout);
    InstallTool("pen", "Draw");
    InstallTool("move", "Edit");
    auto dialog = MakeDialog();
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "2 spacer", "1 Edit", "3 move"}));

    // A script that has become a button is still the one its tool line
    // places, ungrouped above the first group: it is not listed again.
    fTools.clear();
    // The first dialog left a copy of its layout in the user's folder. Without removing it, the
    // new factory text below would not be the one shown.
    std::filesystem::remove(At("content/Scripts/Tool/_tool_list.txt"));
    MakeToolFolders("tool knob\ngroup Draw\ntool pen\n");
    InstallTool("knob", "Other");
    // Applies to the tool installed last, so it has to come right after knob is added. The layout
    // still says "tool knob", and the two must be matched although the kinds differ.
    fTools.back().fButton = true;
    InstallTool("pen", "Draw");
    dialog = MakeDialog();
    // The line above the first header decides the place. The installed group "Other" would matter
    // only if no line named the tool.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"3 knob", "1 Draw", "3 pen"}));
}

// The tools no group places stay ungrouped after an edit elsewhere: the file
// ends above the Other group, so they do not join the group above it.
TEST_F(PrefsDlogTest, UngroupedToolsStayUnderOtherAfterOK)
{
    MakeToolFolders("group Draw\ntool pen\n");
    InstallTool("pen", "Draw");
    InstallTool("stray", "Other");
    RunDialog(
        [](PrefsDlog& dialog) {
            // A spacer is added so that OK has a change to write; it stands at the end of Draw,
            // right above Other.
            dialog.ToolListView()->SelectOnlyEntry(1);
            Send(dialog, PrefsDlog::kToolAddSpacer);
        },
        PF_Dialog::kOK);
    ToolList written;
    written.fPath = PF_Path(At("content/Scripts/Tool/_tool_list.txt").c_str());
    ASSERT_TRUE(written.Read());
    // Neither the Other header nor stray is in the file. If stray were written without its header,
    // it would count as a tool of Draw the next time.
    EXPECT_EQ(written.fEntries, (std::vector<ToolListEntry>{
                                    {TOOLLIST_GROUP, "Draw"}, {TOOLLIST_TOOL, "pen"}, {TOOLLIST_SPACER, "spacer"}}));
    auto dialog = MakeDialog();
    // Opening again rebuilds the Other group from the installed tools that the file does not name,
    // so stray is back where it was.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "2 spacer", "1 Other", "3 stray"}));
}

// A layout may name a group "Other" above others: only that group's rows are
// left out of the file, whether or not the Other group at the end holds tools
// too, and the groups below it are kept.
TEST_F(PrefsDlogTest, GroupsBelowAnOtherGroupOfTheLayoutAreKept)
{
    for (const bool looseTool : {false, true}) {
        SCOPED_TRACE(looseTool ? "a tool no group places" : "every tool placed");
        fTools.clear();
        MakeToolFolders("group Draw\ntool pen\n");
        std::filesystem::create_directories(At("content/Scripts/Tool"));
        // Here the Other group stands in the middle of the file. Cutting the file at the first
        // header of that name would lose Edit and move.
        std::ofstream(At("content/Scripts/Tool/_tool_list.txt"))
            << "group Draw\ntool pen\ngroup Other\ntool stray\ngroup Edit\ntool move\n";
        InstallTool("pen", "Draw");
        InstallTool("stray", "Other");
        InstallTool("move", "Edit");
        // The extra tool is in no group of the layout, so this round also has tools for the Other
        // group at the end. The file expected after OK is the same in both rounds.
        if (looseTool)
            InstallTool("loose", "Other");
        RunDialog(
            [](PrefsDlog& dialog) {
                dialog.ToolListView()->SelectOnlyEntry(1);
                Send(dialog, PrefsDlog::kToolAddSpacer);
            },
            PF_Dialog::kOK);
        ToolList written;
        written.fPath = PF_Path(At("content/Scripts/Tool/_tool_list.txt").c_str());
        ASSERT_TRUE(written.Read());
        EXPECT_EQ(written.fEntries, (std::vector<ToolListEntry>{{TOOLLIST_GROUP, "Draw"},
                                                                {TOOLLIST_TOOL, "pen"},
                                                                {TOOLLIST_SPACER, "spacer"},
                                                                {TOOLLIST_GROUP, "Edit"},
                                                                {TOOLLIST_TOOL, "move"}}));
    }
}

// With every tool in a group there is no Other row, but its name stays taken:
// a group of that name would be the Other group, and the file would end there.
TEST_F(PrefsDlogTest, NoGroupTakesTheOtherGroupsName)
{
    MakeToolFolders("group Draw\ntool pen\ngroup Edit\ntool move\n");
    InstallTool("pen", "Draw");
    InstallTool("move", "Edit");
    const std::vector<std::string> layout{"1 Draw", "1 Mine", "3 pen", "1 Edit", "3 move"};
    for (const int edit : {PrefsDlog::kToolAddGroup, PrefsDlog::kToolRename}) {
        SCOPED_TRACE(edit);
        fAlerts.clear();
        // Nothing is stored in either round, so the second dialog starts from the same two groups
        // as the first.
        auto dialog = MakeDialog();
        dialog->ToolListView()->SelectOnlyEntry(0);
        dialog->GroupNameField()->SetValue("Mine", false, false);
        // Creates Mine and selects it. That gives the rename round a row it may rename, since Draw
        // as a default group would have the button disabled.
        Send(*dialog, PrefsDlog::kToolAddGroup);
        ASSERT_EQ(Entries(*dialog), layout);
        dialog->GroupNameField()->SetValue("Other", false, false);
        AnswerAlert(0);
        Send(*dialog, edit);
        ASSERT_EQ(fAlerts.size(), 1u);
        EXPECT_EQ(fAlerts[0].rfind("A group with the name Other already exists.", 0), 0u);
        EXPECT_EQ(Entries(*dialog), layout);
        // -1 stands for a layout without an Other row: the refusal rests on the name alone, with
        // no such header in the list.
        EXPECT_EQ(dialog->OtherToolsGroupIndex(), -1);
    }
}

// The tools can be reloaded while the preferences are up (a floating panel's
// dialog asks for it): the rows keep showing icons of their own.
TEST_F(PrefsDlogTest, ToolRowsKeepTheirIconsWhenTheToolsGo)
{
    MakeToolFolders("group Draw\ntool pen\n");
    InstallTool("pen", "Draw");
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(4, 4, 32), PF_BaseImage::kOK);
    // Marks two bytes of the first pixel, so the picture in the row can be recognised by its
    // content.
    icon.fPixels[0] = 255;
    icon.fPixels[1] = 200;
    fTools.back().fIcon = &icon;
    auto dialog = MakeDialog();
    // Frees the pixels behind the installed tool once the rows exist. A row that only pointed to
    // them would have nothing left to draw, so each needs a copy of its own.
    icon.Free();
    const PF_StaticPicture* picture = nullptr;
    // Row 1 is pen. Its picture is found by class among the row's views, and its pixels are
    // checked for null before one is read.
    for (PF_View* view : dialog->ToolListView()->ShownEntries()[1]->Children())
        if (view->IsSubClassOf("PF_StaticPicture"))
            picture = static_cast<const PF_StaticPicture*>(view);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->Image()->fPixels, nullptr);
    EXPECT_EQ(picture->Image()->fPixels[1], 200);
}

// A group named with blanks is the same group when the preferences open again.
TEST_F(PrefsDlogTest, AGroupNamedWithBlanksKeepsItsNameInTheFile)
{
    MakeToolFolders("group Draw\ntool pen\n");
    InstallTool("pen", "Draw");
    RunDialog(
        [](PrefsDlog& dialog) {
            dialog.ToolListView()->SelectOnlyEntry(0);
            dialog.GroupNameField()->SetValue("My Tools", false, false);
            Send(dialog, PrefsDlog::kToolAddGroup);
        },
        PF_Dialog::kOK);
    auto dialog = MakeDialog();
    // The name comes back in one piece from the file; reading only up to the first blank would
    // leave a group called "My".
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "1 My Tools", "3 pen"}));
}

// Once the tabs are laid out, the general tags field keeps its four lines and
// the tool buttons their fixed gaps, however tall the list beside them is.
TEST_F(PrefsDlogTest, LaidOutTabsKeepTheirFieldSizesAndButtonGaps)
{
    auto dialog = MakeDialog();
    // Each tab's page is laid out as showing it does.
    for (PF_View* page : {static_cast<PF_View*>(dialog->GeneralTagsField()),
                          static_cast<PF_View*>(dialog->ToolListView()),
                          static_cast<PF_View*>(dialog->NameTooltipsBox())}) {
        while (page->Parent())
            page = page->Parent();
        page->DoLayout();
    }
    EXPECT_EQ(dialog->GeneralTagsField()->Height(), 4 * PF_BaseWidget::RegularFontHeight() + 8);
    const auto gap = [&](const PF_View* above, const PF_View* below) {
        // A frame's bottom still belongs to the view, hence the extra 1: a view that ends at 29
        // above one that starts at 38 leaves 8 free pixels.
        return below->Frame().top - above->Frame().bottom - 1;
    };
    const auto button = [&](int message) { return dialog->ToolButton(message); };
    // The column's own spacing of 8 lies on both sides of each padding.
    EXPECT_EQ(gap(button(PrefsDlog::kToolAddSpacer), button(PrefsDlog::kToolRemove)), 8 + 8 + 8);
    EXPECT_EQ(gap(button(PrefsDlog::kToolRemove), button(PrefsDlog::kToolMoveUp)), 8 + 108 + 8);
    EXPECT_EQ(gap(button(PrefsDlog::kToolMoveUp), button(PrefsDlog::kToolMoveDown)), 8);
    EXPECT_EQ(gap(button(PrefsDlog::kToolMoveDown), dialog->ToolExplanation()), 8 + 8 + 8);
    // The name tooltips' two choices stand 8 pixels in from their box, side by side.
    const PF_Rect box = dialog->NameTooltipsBox()->LayerFrame();
    const PF_Rect tags = dialog->ShowTagsRadio()->LayerFrame();
    EXPECT_EQ(tags.left - box.left, 8);
    EXPECT_EQ(dialog->ShowCommentsRadio()->LayerFrame().top, tags.top);
}

// A laptop screen of 1280 by 800 keeps some 40 points for the desktop's bars:
// the dialog, its OK button included, fits in what is left, in the interface
// fonts of either size.
TEST_F(PrefsDlogTest, TheDialogFitsAScreenOf1280By760)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    // The application's fonts are plain pointers in static members. The fonts made below live for
    // one round of the loop, so each round sets the pointers anew and the saved ones go back in
    // after the last.
    PF_Font* const saved[] = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gItalicFont, PF_App::gMenuFont};
    for (const int points : {10, 13}) {
        SCOPED_TRACE(points);
        const std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", points, PF_Font::kStylePlain, false));
        const std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", points + 2, PF_Font::kStyleBold, false));
        const std::unique_ptr<PF_Font> italic(PF_Font::GetNativeFont("DejaVu Sans", points, PF_Font::kStyleItalic, false));
        ASSERT_TRUE(regular && bold && italic) << "the DejaVu fonts are needed";
        PF_App::gRegularFont = PF_App::gMenuFont = regular.get();
        PF_App::gBoldFont = bold.get();
        PF_App::gItalicFont = italic.get();
        QSize size;
        // The size is read during the run, while the dialog has its window on the screen.
        RunDialog([&](PrefsDlog& dialog) { size = static_cast<QWidget*>(dialog.DialogWindow()->fSystemWindow)->size(); },
                  PrefsDlog::kCancel);
        EXPECT_LE(size.width(), 1280);
        // 800 less the 40 for the bars leaves 760 points of height.
        EXPECT_LE(size.height(), 760);
    }
    PF_App::gRegularFont = saved[0];
    PF_App::gBoldFont = saved[1];
    PF_App::gItalicFont = saved[2];
    PF_App::gMenuFont = saved[3];
}

// A user layout that stops at damage is shown but not written over: OK after
// an edit keeps the groups after the damage; restoring the factory list,
// asked for, replaces it.
TEST_F(PrefsDlogTest, ADamagedUserLayoutKeepsItsFileUntilRestored)
{
    MakeToolFolders("group Draw\ntool pen\n");
    InstallTool("pen", "Draw");
    InstallTool("brush", "Paint");
    std::filesystem::create_directories(At("content/Scripts/Tool"));
    const std::string user = At("content/Scripts/Tool/_tool_list.txt");
    // The colour line has an x where a number belongs, so reading stops there and the Paint group
    // below it is not reached. Brush is installed under Paint, which gives the lost part a real
    // tool.
    const std::string damaged = "group Draw\ntool pen\ncolor 1 2 x 4\ngroup Paint\ntool brush\n";
    std::ofstream(user) << damaged;
    RunDialog(
        [](PrefsDlog& dialog) {
            EXPECT_FALSE(dialog.ToolButton(PrefsDlog::kToolAddSpacer)->IsEnabled());
            EXPECT_TRUE(dialog.ToolButton(PrefsDlog::kToolRestore)->IsEnabled());
            EXPECT_NE(std::string(dialog.ToolExplanation()->Value()).find("damaged"), std::string::npos);
            dialog.ToolListView()->SelectOnlyEntry(1);
            // The command is sent although its button is disabled, so the handler has to refuse
            // the edit by itself.
            Send(dialog, PrefsDlog::kToolAddSpacer);
            // Turning automatic updates off and on again must not make the damaged layout editable
            // or have it written; the file is compared byte for byte after OK.
            dialog.AutoUpdateToolsBox()->SetValue(false, false, false);
            Send(dialog, PrefsDlog::kToolAutoUpdate);
            dialog.AutoUpdateToolsBox()->SetValue(true, false, false);
            Send(dialog, PrefsDlog::kToolAutoUpdate);
        },
        PF_Dialog::kOK);
    EXPECT_EQ(ReadText(user), damaged);

    RunDialog(
        [this](PrefsDlog& dialog) {
            // The first answer confirms the restore. The list is usable again straight away, but
            // the file is replaced only by the OK that follows.
            AnswerAlert(0);
            Send(dialog, PrefsDlog::kToolRestore);
            EXPECT_TRUE(dialog.ToolListView()->IsEnabled());
        },
        PF_Dialog::kOK);
    ToolList written;
    written.fPath = PF_Path(user.c_str());
    ASSERT_TRUE(written.Read());
    EXPECT_FALSE(written.fDamaged);
    // The factory layout takes the place of the whole file, so the Paint group that was kept until
    // now is gone, as the user asked.
    EXPECT_EQ(written.fEntries, (std::vector<ToolListEntry>{{TOOLLIST_GROUP, "Draw"}, {TOOLLIST_TOOL, "pen"}}));
}

// The Tool Layout explanation is at least two lines high and shows each of
// its texts whole, in the interface fonts of either size.
TEST_F(PrefsDlogTest, TheToolLayoutExplanationsShowWhole)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    PF_Font* const saved = PF_App::gRegularFont;
    // Rows count from 0 in the layout Draw, pen, Edit, move, Other, stray: 4 selects the Other
    // header and 0 the default group Draw. With -1 nothing is selected, and the explanation is the
    // one a dialog shows on opening.
    const struct {
        const char* what;
        bool scriptsFolder;
        int row;  // selected, or -1
        bool damaged;
    } kCases[] = {
        {"the Other group", true, 4, false},
        {"a default group", true, 0, false},
        {"no content folder", false, -1, false},
        {"a damaged layout", true, -1, true},
    };
    for (const int points : {10, 13}) {
        const std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", points, PF_Font::kStylePlain, false));
        ASSERT_TRUE(regular) << "the DejaVu fonts are needed";
        PF_App::gRegularFont = regular.get();
        const int lineHeight = regular->LineToLineHeight();
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << points << " points, " << c.what);
            // Removes what the previous case left behind, its copied layout included, so each case
            // starts from the factory text or, with no scripts folder, from nothing.
            std::filesystem::remove_all(At("content/Scripts"));
            fTools.clear();
            MakeToolFolders("group Draw\ntool pen\ngroup Edit\ntool move\n");
            if (c.damaged)
                std::ofstream(At("content/Scripts/Tool/_tool_list.txt")) << "group Draw\ntool pen\ncolor 1 x\n";
            if (!c.scriptsFolder)
                std::filesystem::remove_all(At("content/Scripts"));
            InstallTool("pen", "Draw");
            InstallTool("move", "Edit");
            InstallTool("stray", "Other");
            auto dialog = MakeDialog();
            if (c.row >= 0) {
                dialog->ToolListView()->SelectOnlyEntry(c.row);
                Send(*dialog, PrefsDlog::kToolSelection);
            }
            PF_View* page = dialog->ToolListView();
            while (page->Parent())
                page = page->Parent();
            page->DoLayout();  // as showing the tab does
            const PF_DynamicText* explanation = dialog->ToolExplanation();
            ASSERT_NE(std::string(explanation->Value()), "");
            // Wraps the text in the same font and at the label's real width, which is known only
            // after the layout. Lines times line height must then fit the label: three lines of 16
            // need at least 48.
            const size_t lines =
                PF_DynamicText::WrapText(regular.get(), explanation->Value(), explanation->Width(), false).size();
            EXPECT_LE(static_cast<int>(lines) * lineHeight, explanation->Height()) << explanation->Value();
            EXPECT_GE(explanation->Height(), 2 * lineHeight);
        }
    }
    PF_App::gRegularFont = saved;
}

// In the debug mode the Appearance page also offers the colour themes, as
// commands under their menu's title that leave the lightness and highlights
// alone, and the switch that keeps the icons uncoloured.
TEST_F(PrefsDlogTest, TheDebugModeOffersThemesAndTheIconSwitch)
{
    const std::string marker = std::string(fApp->AppPrefsDir().Buffer()) + "/EnableDebugMode.txt";
    // The empty file switches the debug mode on just by being there. Answers given earlier are
    // kept, so they have to be forgotten before the new state is seen.
    std::ofstream(marker) << "";
    PF_AppMode::ForgetAnswers();
    PF_ColorOps::ColorizeIcons = true;
    ZavoGlobals::UILightness = 0.3f;
    PF_ColorOps::SetUILightness(0.3f);
    const rgb_color dark = PF_ColorOps::DarkHighlight;
    RunDialog(
        [&](PrefsDlog& dialog) {
            dialog.TabView()->ActivateTab(PrefsDlog::kAppearance);
            PF_PopupMenu* themes = dialog.ThemePopup();
            ASSERT_NE(themes, nullptr);
            EXPECT_STREQ(themes->ShownLabel().Buffer(), "Color Theme");
            const PF_Menu* menu = themes->Menu();
            const char* const kNames[] = {"Light Gray", "Dark Gray", "Blue Gray", "Light Green", "Dorv"};
            ASSERT_EQ(menu->CountItems(), 5);
            // The commands follow the menu's order from kFirstTheme on, so theme i has the command
            // kFirstTheme + i. A theme put in between would shift the commands of those after it.
            for (int i = 0; i < 5; ++i) {
                EXPECT_STREQ(menu->ItemAt(i)->fText.Buffer(), kNames[i]);
                EXPECT_EQ(menu->ItemAt(i)->fCommand, PrefsDlog::kFirstTheme + i);
            }
            PF_Message darkGray(PrefsDlog::kFirstTheme + 1);
            themes->HandleMessage(&darkGray);  // as its menu hands the pop-up the choice
            EXPECT_TRUE(SameColor(PF_ColorOps::WindowBackground, {37, 37, 37, 255}));
            EXPECT_TRUE(SameColor(PF_ColorOps::ThumbGradient1, {70, 70, 70, 255}));
            // Applying a theme has to refresh the swatches as well as the colours; the window
            // swatch is found by the colour it edits.
            auto window = std::find_if(dialog.Swatches().begin(), dialog.Swatches().end(), [](const PrefsSwatchEntry& e) {
                return e.fTarget == &PF_ColorOps::WindowBackground;
            });
            ASSERT_NE(window, dialog.Swatches().end());
            EXPECT_TRUE(SameColor(window->fSwatch->Value(), {37, 37, 37, 255}));
            // The slider still shows 0.3 as 300: a theme sets colours and leaves brightness and
            // highlights as they were.
            EXPECT_EQ(dialog.BrightnessSlider()->Value(), 300);
            EXPECT_FLOAT_EQ(ZavoGlobals::UILightness, 0.3f);
            EXPECT_TRUE(SameColor(PF_ColorOps::DarkHighlight, dark));
            // The pop-up serves as a menu of commands, so after a choice it shows its title again
            // and not the theme picked.
            EXPECT_STREQ(themes->ShownLabel().Buffer(), "Color Theme");
            ASSERT_NE(dialog.DontColorizeIconsBox(), nullptr);
            // The box says the opposite of the global: with ColorizeIcons true it is clear, and
            // checking it has to store false.
            EXPECT_FALSE(dialog.DontColorizeIconsBox()->Value());
            dialog.DontColorizeIconsBox()->SetValue(true, false, false);
        },
        PF_Dialog::kOK);
    EXPECT_FALSE(PF_ColorOps::ColorizeIcons);
    // The second dialog shows the stored switch, and cancelling it must leave the switch alone.
    RunDialog([](PrefsDlog& dialog) { EXPECT_TRUE(dialog.DontColorizeIconsBox()->Value()); }, PF_Dialog::kCancel);
    EXPECT_FALSE(PF_ColorOps::ColorizeIcons);
    // The file goes first and the answers are forgotten after it; the other way round, a question
    // asked in between would find the debug mode still on.
    std::filesystem::remove(marker);
    PF_AppMode::ForgetAnswers();
    PF_ColorOps::ColorizeIcons = true;
}

// The icons take the interface's colours when the Brightness slider crosses
// the middle, once, and keep them while it moves within one side.
TEST_F(PrefsDlogTest, TheIconsAreRecolouredOnlyWhenTheSliderCrossesTheMiddle)
{
    ZavoGlobals::UILightness = 0.3f;
    PF_ColorOps::SetUILightness(0.3f);
    RunDialog(
        [&](PrefsDlog& dialog) {
            // The pointer is fetched once and read after each move. It therefore sees a
            // recolouring only if that happens in the image's own pixels.
            const PF_image* icon = fApp->ResourceImage("General_Pref", true, nullptr);
            ASSERT_TRUE(icon && icon->fPixels);
            // Copies the full rows, padding included, so the images before and after a move can be
            // compared as a whole.
            const auto pixels = [icon] {
                return std::vector<uint8_t>(icon->fPixels, icon->fPixels + icon->fRowBytes * icon->fHeight);
            };
            // The moves start from 300. Going to 400 stays on the dark side, 700 crosses the
            // middle, 900 stays on the light side and 200 crosses back, so recolouring is expected
            // on the second and fourth move only.
            const struct {
                int slider;
                bool recoloured;
            } kMoves[] = {{400, false}, {700, true}, {900, false}, {200, true}};
            for (const auto& move : kMoves) {
                SCOPED_TRACE(move.slider);
                const std::vector<uint8_t> before = pixels();
                dialog.BrightnessSlider()->SetValue(move.slider, false, false);
                Send(dialog, PrefsDlog::kBrightness);
                EXPECT_EQ(pixels() != before, move.recoloured);
                EXPECT_EQ(dialog.HighlightEntry()->fTarget,
                          move.slider >= 500 ? &PF_ColorOps::LightHighlight : &PF_ColorOps::DarkHighlight);
            }
        },
        PF_Dialog::kCancel);
}

// With every tool in a group there is no Other row: every row takes a new
// group or spacer, and removing a spacer in the last row selects the row above.
TEST_F(PrefsDlogTest, WithoutAnOtherRowEveryRowTakesGroupsAndSpacers)
{
    MakeToolFolders("group Draw\ntool pen\ngroup Edit\ntool move\n");
    InstallTool("pen", "Draw");
    InstallTool("move", "Edit");
    auto dialog = MakeDialog();
    PF_ListView* list = dialog->ToolListView();
    ASSERT_EQ(dialog->OtherToolsGroupIndex(), -1);
    // Goes through every row, headers and tools alike. The loop leaves the last row, 3, selected,
    // and the spacer added next goes below it into row 4.
    for (int row = 0; row < list->CountEntries(); ++row) {
        SCOPED_TRACE(row);
        list->SelectOnlyEntry(row);
        Send(*dialog, PrefsDlog::kToolSelection);
        EXPECT_TRUE(dialog->ToolButton(PrefsDlog::kToolAddGroup)->IsEnabled());
        EXPECT_TRUE(dialog->ToolButton(PrefsDlog::kToolAddSpacer)->IsEnabled());
    }
    Send(*dialog, PrefsDlog::kToolAddSpacer);
    ASSERT_EQ(Entries(*dialog).back(), "2 spacer");
    ASSERT_EQ(list->Selection(), std::vector<int>{4});
    EXPECT_TRUE(dialog->ToolButton(PrefsDlog::kToolRemove)->IsEnabled());
    Send(*dialog, PrefsDlog::kToolRemove);
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "1 Edit", "3 move"}));
    // The removed row was the last, so no row takes its place and the selection moves up to 3.
    EXPECT_EQ(list->Selection(), std::vector<int>{3});
}

// Move Up and Move Down carry a tool across the header above or below it, into
// the next group, and a group with its whole block; Remove of a header gives
// its tools to the group above.
TEST_F(PrefsDlogTest, MovesCarryToolsAcrossHeadersAndGroupsWithTheirBlocks)
{
    // Rows at the start are 0 Draw, 1 pen, 2 ink, 3 Edit, 4 move, 5 Other and 6 stray. A tool next
    // to a header changes groups by trading places with it: move goes up from 4 to 3 and thereby
    // joins Draw. A header takes its tools along: Edit and move pass above Draw, pen and ink
    // together.
    const struct {
        const char* label;
        int row;
        int edit;
        std::vector<std::string> entries;
        int selected;
    } kCases[] = {
        {"a tool up within its group", 2, PrefsDlog::kToolMoveUp,
         {"1 Draw", "3 ink", "3 pen", "1 Edit", "3 move", "1 Other", "3 stray"}, 1},
        {"a tool up into the group above", 4, PrefsDlog::kToolMoveUp,
         {"1 Draw", "3 pen", "3 ink", "3 move", "1 Edit", "1 Other", "3 stray"}, 3},
        {"an ungrouped tool up, out of Other", 6, PrefsDlog::kToolMoveUp,
         {"1 Draw", "3 pen", "3 ink", "1 Edit", "3 move", "3 stray", "1 Other"}, 5},
        {"a tool down into the group below", 2, PrefsDlog::kToolMoveDown,
         {"1 Draw", "3 pen", "1 Edit", "3 ink", "3 move", "1 Other", "3 stray"}, 3},
        {"a group up with its block", 3, PrefsDlog::kToolMoveUp,
         {"1 Edit", "3 move", "1 Draw", "3 pen", "3 ink", "1 Other", "3 stray"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        fTools.clear();
        MakeToolFolders("group Draw\ntool pen\ntool ink\ngroup Edit\ntool move\n");
        // The dialog of the previous case left its copy of the layout in the user's folder;
        // without it each case starts from the factory text.
        std::filesystem::remove(At("content/Scripts/Tool/_tool_list.txt"));
        InstallTool("pen", "Draw");
        InstallTool("ink", "Draw");
        InstallTool("move", "Edit");
        InstallTool("stray", "Other");
        auto dialog = MakeDialog();
        PF_ListView* list = dialog->ToolListView();
        list->SelectOnlyEntry(c.row);
        Send(*dialog, PrefsDlog::kToolSelection);
        ASSERT_TRUE(dialog->ToolButton(c.edit)->IsEnabled());
        Send(*dialog, c.edit);
        EXPECT_EQ(Entries(*dialog), c.entries);
        EXPECT_EQ(list->Selection(), std::vector<int>{c.selected});
        // The view must have as many rows as the list behind it, so that row numbers mean the same
        // in both.
        EXPECT_EQ(list->CountEntries(), static_cast<int>(c.entries.size()));
    }

    // Uses the tools and layout of the last case. Its move was never stored, so the rows are in
    // their starting order again.
    auto dialog = MakeDialog();
    PF_ListView* list = dialog->ToolListView();
    // The tool right above Other stays out of it.
    list->SelectOnlyEntry(4);
    Send(*dialog, PrefsDlog::kToolSelection);
    EXPECT_FALSE(dialog->ToolButton(PrefsDlog::kToolMoveDown)->IsEnabled());
    // A new header takes over the rows below it, and gives them back when removed.
    list->SelectOnlyEntry(0);
    dialog->GroupNameField()->SetValue("Mine", false, false);
    // Mine goes in below Draw and takes pen and ink. Removing it deletes only the header, and the
    // two fall back to Draw.
    Send(*dialog, PrefsDlog::kToolAddGroup);
    ASSERT_EQ(list->Selection(), std::vector<int>{1});
    Send(*dialog, PrefsDlog::kToolSelection);
    ASSERT_TRUE(dialog->ToolButton(PrefsDlog::kToolRemove)->IsEnabled());
    Send(*dialog, PrefsDlog::kToolRemove);
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"1 Draw", "3 pen", "3 ink", "1 Edit", "3 move", "1 Other",
                                                          "3 stray"}));
    // The row that moves up into the gap, pen, is selected now; here, unlike with a removed last
    // row, there is one to take the place.
    EXPECT_EQ(list->Selection(), std::vector<int>{1});
}
