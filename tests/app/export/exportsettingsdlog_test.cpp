/*
 * Drives the export settings dialog and its destination menu with messages, control values and
 * scripted modal answers, then checks the options, menus and settings database that result. Data
 * goes from the caller's options into the controls with UpdateData(false), comes back into
 * WorkingOptions() with UpdateData(true), and reaches the caller's options on an accepted OK.
 * Tests of controls alone build a dialog without showing it; tests that need a window, focus or
 * the closing path call DoModal. An answer must be queued before the call that opens the panel,
 * alert or dialog it is for. The processor count and the folder check are static hooks shared by
 * all dialogs, so the fixture puts them back after each test.
 */
#include "exporttestsupport.h"

#include "exportdestinationmenu.h"
#include "exportsettingsdlog.h"
#include "clitestsupport.h"
#include "filesizelimit.h"
#include "layercomp.h"
#include "messagerecordingwnd.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_nativetextfield_qt.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_tempfile.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "renderoptionsconfig.h"
#include "zavoexportsettingsdatabase.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

// Chooses the format group and preset whose names these are.
void ChoosePreset(ExportSettingsDlog& dialog, int group, const char* presetName)
{
    // A group's command is its offset from kFirstFormatGroup, so group 1 sends kFirstFormatGroup +
    // 1.
    PF_Message groupMessage(ExportSettingsDlog::kFirstFormatGroup + group);
    // The message goes straight to the dialog without a click in the menu, so the check mark is
    // moved here by hand.
    dialog.FormatMenu()->UncheckAll();
    dialog.FormatMenu()->SetChecked(groupMessage.fWhat, true);
    dialog.HandleMessage(&groupMessage);
    // The presets are looked up after the group message, because the list belongs to the group
    // just chosen.
    PF_Menu* presets = dialog.PresetMenu();
    for (int i = 0; i < presets->CountItems(); ++i) {
        if (presets->ItemAt(i)->fText == presetName) {
            presets->UncheckAll();
            presets->ItemAt(i)->fChecked = true;
            PF_Message presetMessage(presets->ItemAt(i)->fCommand);
            dialog.HandleMessage(&presetMessage);
            return;
        }
    }
    // This failure does not stop the calling test, which goes on with the previous preset, so the
    // expectations after it may fail as well.
    ADD_FAILURE() << "no preset " << presetName;
}

// The menu's texts, each followed by a bar.
std::string MenuTexts(PF_Menu* menu)
{
    // An entry without text, as a separator is, leaves two bars in a row: "Factory Defaults||Edit
    // Configurations...|" has one between its two texts.
    std::string texts;
    for (int i = 0; i < menu->CountItems(); ++i)
        texts += std::string(menu->ItemAt(i)->fText.Buffer()) + "|";
    return texts;
}

// The format menu's ids, counted from its first.
constexpr int kGIFGroup = 104;
// Zero is both the offset of the group's command and the entry's index in the format menu; the
// test of unknown formats compares it with FirstChecked().
constexpr int kImageGroup = 0;
constexpr int kMovieGroup = 1;

}  // namespace

// Gives each test one 48-frame document in the scratch folder, options set to MP4 and an empty
// settings database. Dialogs receive plain pointers to all three, so a dialog must be gone before
// the fixture is.
class ExportSettingsDlogTest : public ExportWindowTest {
protected:
    // The base class is set up first and torn down last, so everything done here happens while its
    // folder and application are there.
    void SetUp() override
    {
        ExportWindowTest::SetUp();
        // The recent folders' delete buttons show the program's own icon.
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        // The format is set after the initialisation, so that it stands whatever the
        // initialisation put there.
        ZavoRenderMgr::InitRenderOptions(&fOptions);
        fOptions.outputFormat = ZavoExportFormat::FromString("Preset|MP4 (MPEG4-AAC)");
        // The 48 frames are what the tests of Entire Animation expect as the last frame.
        fDoc = MakeDocument(1280, 720, 48);
        // The expected outputs derive from this path: walk.zavo with the MP4 format gives walk.mp4
        // in the same folder.
        fDoc->SetPath(At("walk.zavo").c_str());
        fDoc->SetName("walk.zavo");
    }
    void TearDown() override
    {
        // The hooks are static and would carry a test's replacement into the next one. They go
        // back to fixed answers, four processors and a writable folder, which do not depend on the
        // machine.
        ExportSettingsDlog::sProcessorCount = [] { return 4; };
        ExportSettingsDlog::sFolderIsWritable = [](const char*) { return true; };
        ExportWindowTest::TearDown();
    }

    // A dialog for the documents, its controls loaded as DoModal loads them.
    std::unique_ptr<ExportSettingsDlog> MakeDialog(std::vector<ZavoDoc*> docs = {})
    {
        // Called without documents, it uses the fixture's own one.
        if (docs.empty())
            docs.push_back(fDoc.get());
        auto dialog = std::make_unique<ExportSettingsDlog>(nullptr, docs, &fOptions, &fDatabase, false);
        // Fills the controls from the options. Without it the tests would look at controls that do
        // not show fOptions yet.
        dialog->UpdateData(false);
        return dialog;
    }

    // Shows a new dialog for the document and runs `steps` while it is up.
    void RunShown(const std::function<void(ExportSettingsDlog*)>& steps)
    {
        // The tests that call DoModal do not touch the dialog once it has returned; what they need
        // later they copy into locals or read from fOptions and fDatabase.
        auto* dialog = new ExportSettingsDlog(nullptr, {fDoc.get()}, &fOptions, &fDatabase, false);
        // Queued before DoModal, which runs the callback while the dialog is up. A failed ASSERT
        // inside `steps` returns from `steps` alone, so fEnd below still closes the dialog.
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            steps(dialog);
            run.fEnd(PF_Dialog::kCancel);
        }));
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    }
    // Opens the shown dialog's configuration menu and releases the pointer
    // over the entry at `index`, as a person chooses it.
    void ChooseConfiguration(ExportSettingsDlog* dialog, int index)
    {
        // The index counts separators too: 0 is the prompt, 1 the factory defaults, 2 a separator,
        // and saved configurations start at 3.
        PF_Menu* menu = dialog->ConfigurationMenu();
        menu->Go(dialog->DialogWindow(), PF_Point(20, 20), 0);
        // A failure leaves this helper only; the calling steps go on.
        ASSERT_TRUE(menu->IsShown());
        ChooseShownMenuItem(menu, index);
    }

    // The caller's copy. The dialog works on WorkingOptions() and writes here when an OK is
    // accepted.
    ZavoRenderOptions fOptions;
    // A test that saves the database first points fPath at a file in the scratch folder.
    ZavoExportSettingsDatabase fDatabase{nullptr};
    std::unique_ptr<ZavoDoc> fDoc;
};

// FrameFromText is static, so it is tested without a dialog, a document or the fixture.
TEST(ExportSettingsDlogFrames, FrameFieldsReadALeadingNumberWithinAMillion)
{
    // Leading spaces and a single sign are taken, and reading stops at the first character that is
    // no digit: "1e400" gives 1, "0x10" gives 0 and "+-5" gives 0. Values are held between
    // -1000000 and 1000000, also when they do not fit an int, as -99999999999 does not.
    const struct {
        const char* text;
        int frame;
    } kCases[] = {{"12", 12}, {"-5", -5}, {"abc", 0}, {"", 0}, {"5000000", 1000000}, {"-99999999999", -1000000},
                  {"7x", 7},  {" 7 ", 7}, {"+7", 7},  {"+", 0},     {"-", 0},      {"+-5", 0},
                  {"1e400", 1}, {"0x10", 0}, {"inf", 0}, {"nan", 0},  {"1,5", 1}};
    for (const auto& c : kCases)
        EXPECT_EQ(ExportSettingsDlog::FrameFromText(c.text), c.frame) << c.text;
}

// With one document the entire animation is a button that fills in the frames, not a check box,
// and the output has a name of its own.
TEST_F(ExportSettingsDlogTest, OneDocumentHasANameFieldAndTheEntireAnimationButton)
{
    std::filesystem::create_directories(At("walk.zavo").c_str());  // a folder: no project file
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->EntireAnimationBox(), nullptr);
    ASSERT_NE(dialog->NameField(), nullptr);
    EXPECT_STREQ(dialog->NameField()->Value(), "walk.mp4");
    EXPECT_STREQ(dialog->ProjectLabel()->ToolTip().Buffer(), "walk.zavo");
    // The button's message is sent directly. It writes 1 and 48 into the frame fields and leaves
    // the exportEntireAnimation flag off, as the check after UpdateData(true) shows.
    PF_Message entire(ExportSettingsDlog::kEntireAnimation);
    dialog->HandleMessage(&entire);
    EXPECT_STREQ(dialog->StartField()->Value(), "1");
    EXPECT_STREQ(dialog->EndField()->Value(), "48");
    dialog->UpdateData(true);
    EXPECT_FALSE(dialog->WorkingOptions().exportEntireAnimation);
    // The same entry reads "Same folder as project file" when there are several documents.
    EXPECT_STREQ(dialog->DestinationMenu()->ItemAt(0)->fText.Buffer(), "Desktop");
}

// With several documents a check box replaces the button. It starts on and locks the frame fields,
// and no single output name can be typed.
TEST_F(ExportSettingsDlogTest, SeveralDocumentsShareOneFolderAndExportWhole)
{
    auto other = MakeDocument(640, 360, 10);
    other->SetPath(At("run.zavo").c_str());
    auto dialog = MakeDialog({fDoc.get(), other.get()});
    ASSERT_NE(dialog->EntireAnimationBox(), nullptr);
    EXPECT_TRUE(dialog->EntireAnimationBox()->Value());
    EXPECT_FALSE(dialog->StartField()->IsEnabled());
    EXPECT_EQ(dialog->NameField(), nullptr);
    EXPECT_STREQ(dialog->ProjectLabel()->Value(), "(Multiple Projects)");
    EXPECT_STREQ(dialog->ProjectLabel()->ToolTip().Buffer(), "(Multiple Projects)");
    EXPECT_STREQ(dialog->DestinationMenu()->ItemAt(0)->fText.Buffer(), "Same folder as project file");
    dialog->UpdateData(true);
    EXPECT_TRUE(dialog->WorkingOptions().exportEntireAnimation);
    // Here savePath is a folder, with no file name at its end, unlike the path for a single
    // document.
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), fDoc->Path().Parent().Buffer());
}

// ValidateData puts a corrected value into the field and still returns false, so the user sees the
// change before a second OK takes it.
TEST_F(ExportSettingsDlogTest, ValidationCorrectsTheFramesAndRefusesOK)
{
    auto dialog = MakeDialog();
    dialog->StartField()->SetValue("-5", false, false);
    // A start below zero becomes 0, so -5 is refused once and shown as 0.
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_STREQ(dialog->StartField()->Value(), "0");
    dialog->StartField()->SetValue("10", false, false);
    dialog->EndField()->SetValue("4", false, false);
    // An end before the start is raised to the start: with 10 and 4 the end becomes 10, and the
    // next call finds nothing to correct.
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_STREQ(dialog->EndField()->Value(), "10");
    EXPECT_TRUE(dialog->ValidateData());
}

// One side over the limit is enough for the alert, and half size is taken into account.
TEST_F(ExportSettingsDlogTest, AnimatedGIFsLargerThan1920By1080AskToBeReduced)
{
    // 1920 by 1080 itself passes; 1921 is one pixel too wide and 1081 one too high. 3000 by 2000
    // passes because half size makes it 1500 by 1000.
    const struct {
        int w, h;
        bool half;
        bool alerts;
    } kCases[] = {{1920, 1080, false, false}, {1921, 1080, false, true}, {3000, 2000, true, false},
                  {1000, 1081, false, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The size is changed before the dialog is built, and each case gets a new dialog, so no
        // choice carries over.
        fDoc->fWidth = c.w;
        fDoc->fHeight = c.h;
        auto dialog = MakeDialog();
        ChoosePreset(*dialog, kGIFGroup, "Animated GIF");
        dialog->HalfSizeBox()->SetValue(c.half, false, false);
        if (c.alerts) {
            Answer(PF_ModalAnswer::Button("alert", 1));  // Cancel keeps the dialog open
            EXPECT_FALSE(dialog->ValidateData());
            // Button 0 accepts the large size, so the same settings now pass. Cases without an
            // alert queue no answer.
            Answer(PF_ModalAnswer::Button("alert", 0));
        }
        EXPECT_TRUE(dialog->ValidateData());
        // An answer left over would mean that an expected alert did not come up.
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}

// Choosing a preset replaces the extension in the name field and keeps the rest: walk.mp4 becomes
// walk.png, then walk.gif.
TEST_F(ExportSettingsDlogTest, TheFormatDecidesTheExtensionAndTheGIFButton)
{
    auto dialog = MakeDialog();
    // The options start with MP4, so the GIF button is off until the GIF preset is chosen.
    EXPECT_FALSE(dialog->GIFOptionsButton()->IsEnabled());
    ChoosePreset(*dialog, kImageGroup, "PNG");
    EXPECT_STREQ(dialog->NameField()->Value(), "walk.png");
    ChoosePreset(*dialog, kGIFGroup, "Animated GIF");
    EXPECT_TRUE(dialog->GIFOptionsButton()->IsEnabled());
    EXPECT_STREQ(dialog->NameField()->Value(), "walk.gif");
    ChoosePreset(*dialog, kMovieGroup, "MOV (MPEG4-AAC)");
    dialog->UpdateData(true);
    EXPECT_STREQ(ZavoExportFormat::ToString(dialog->WorkingOptions().outputFormat).Buffer(),
                 "Preset|MOV (MPEG4-AAC)");
    // The chosen format is also kept in a global, which outlives this dialog.
    EXPECT_STREQ(ZavoGlobals::PreferredExportFormat.Buffer(), "Preset|MOV (MPEG4-AAC)");
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("walk.mov"));
}

// With one processor the box is cleared as well as disabled, so a setting saved as true does not
// get through to the working options.
TEST_F(ExportSettingsDlogTest, OneProcessorClearsAndDisablesMultithreading)
{
    // The hook is replaced before the dialog is built, so that it is in place when the controls
    // are loaded.
    ExportSettingsDlog::sProcessorCount = [] { return 1; };
    fOptions.enableMultithreading = true;
    auto dialog = MakeDialog();
    EXPECT_FALSE(dialog->MultithreadingBox()->Value());
    EXPECT_FALSE(dialog->MultithreadingBox()->IsEnabled());
    dialog->UpdateData(true);
    EXPECT_FALSE(dialog->WorkingOptions().enableMultithreading);
}

// The document has no layer comps, so index 3 points at nothing; -1 stands for exporting without a
// comp.
TEST_F(ExportSettingsDlogTest, WithoutLayerCompsTheCompChoiceIsOffAndOKAlwaysClearsTheOddSettings)
{
    // Three values that must not survive: a comp the document lacks, layer-by-layer export and
    // plug-in options.
    fOptions.exportLayerCompIndex = 3;
    fOptions.exportLayersIndividually = true;
    fOptions.mediaPluginOptions = "crf=20";
    auto dialog = MakeDialog();
    EXPECT_FALSE(dialog->LayerCompBox()->IsEnabled());
    // The box is disabled but is cleared here explicitly, so that UpdateData(true) gives -1 for
    // the comp.
    dialog->LayerCompBox()->SetValue(false, false, false);
    dialog->UpdateData(true);
    EXPECT_EQ(dialog->WorkingOptions().exportLayerCompIndex, -1);
    EXPECT_FALSE(dialog->WorkingOptions().exportLayersIndividually);
    EXPECT_TRUE(dialog->WorkingOptions().mediaPluginOptions.IsEmpty());
}

// A document without a path has no project folder, so the output goes to the desktop. The file
// name comes from the document's name, walk.zavo.
TEST_F(ExportSettingsDlogTest, AnUnsavedDocumentExportsToTheDesktop)
{
    // The desktop folder is created first, because an output folder that is not there is replaced
    // by the temporary one.
    std::filesystem::create_directories(At("home/Desktop"));
    fDoc->SetPath("");
    auto dialog = MakeDialog();
    dialog->UpdateData(true);
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("home/Desktop/walk.mp4"));
}

// The desktop is the folder `xdg-user-dir DESKTOP` names, which the user's
// list of folders may put anywhere (under a translated name, say); where it
// is not there, the output goes to the temporary folder.
TEST_F(ExportSettingsDlogTest, AnUnsavedDocumentExportsToTheDesktopTheUserFoldersName)
{
    // An empty path makes the document unsaved, which is what sends the output to the desktop.
    fDoc->SetPath("");
    // Neither home/Desktop nor home/Gone is created, so the lists that lead to them must end in
    // the temporary folder.
    for (const char* folder : {"config", "home/Schreibtisch", "elsewhere"})
        std::filesystem::create_directories(At(folder));
    // In order: a translated name under home; an absolute path after another entry; no desktop
    // entry, where the tool falls back to home/Desktop; a folder that does not exist; and home
    // itself, which exists and is used as it is.
    const std::string kLists[] = {
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/Schreibtisch\"\nXDG_DESKTOP_DIR=\"" + At("elsewhere") + "\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/Schreibtisch\"\n",  // no desktop listed, and no home/Desktop
        "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n",
        "XDG_DESKTOP_DIR=\"$HOME\"\n",
    };
    for (const std::string& list : kLists) {
        SCOPED_TRACE(list);
        WriteFile("config/user-dirs.dirs", list);
        // The expected folder is asked of the tool itself, so the test follows the tool's reading
        // of the list and does not repeat it.
        std::string desktop = media_test::RunProgram({"xdg-user-dir", "DESKTOP"});
        ASSERT_FALSE(desktop.empty()) << "xdg-user-dir (xdg-user-dirs) is needed";
        // The assertion above must come first, since pop_back on an empty string is undefined.
        desktop.pop_back();  // its line's end
        const std::string folder =
            std::filesystem::is_directory(desktop) ? desktop : std::string(PF_TempFolder().Buffer());
        // A new dialog is built for each list, so that it works with the desktop as the list now
        // names it.
        auto dialog = MakeDialog();
        dialog->UpdateData(true);
        EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), folder + "/walk.mp4");
    }
}

// The start frame is selected for typing over when the dialog opens, and
// again after Entire Animation has put the first frame into it.
TEST_F(ExportSettingsDlogTest, TheStartFrameIsSelectedOnOpeningAndAfterEntireAnimation)
{
    // A start frame other than 1 makes the two selections differ: "3" on opening and "1" after
    // Entire Animation.
    fOptions.startFrame = 3;
    fOptions.endFrame = 9;
    auto* dialog = new ExportSettingsDlog(nullptr, {fDoc.get()}, &fOptions, &fDatabase, false);
    // Returns a text in place of a selection when the field is not focused or its widget is no
    // line edit, so a failed comparison shows which of these happened.
    const auto selected = [dialog]() -> std::string {
        PF_TextControl* start = dialog->StartField();
        if (dialog->FocusView() != start || !start->NativeField())
            return "(not focused)";
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QWidget*>(start->NativeField()->Widget()));
        return editor ? editor->selectedText().toStdString() : "(no editor)";
    };
    // The selections are kept outside the callback and compared after DoModal has returned.
    std::string onOpening, afterEntire;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        onOpening = selected();
        PF_Message entire(ExportSettingsDlog::kEntireAnimation);
        dialog->HandleMessage(&entire);
        afterEntire = selected();
        // The dialog is closed by its own Cancel message, so the handling of that message runs
        // too.
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_EQ(onOpening, "3");
    EXPECT_EQ(afterEntire, "1");
}

// The first OK is refused and the second accepted within one modal run, so the test sees the
// caller's options both untouched and written.
TEST_F(ExportSettingsDlogTest, OKInTheModalRunWritesTheCallersOptionsAndARefusedOKDoesNot)
{
    fOptions.startFrame = 3;
    fOptions.endFrame = 9;
    auto* dialog = new ExportSettingsDlog(nullptr, {fDoc.get()}, &fOptions, &fDatabase, false);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // The end is still 9. The first OK raises it to 12 and keeps the dialog open, while
        // fOptions still holds the old start of 3.
        dialog->StartField()->SetValue("12", false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);  // end 9 before start 12: refused
        EXPECT_STREQ(dialog->EndField()->Value(), "12");
        EXPECT_EQ(fOptions.startFrame, 3);
        dialog->HalfSizeBox()->SetValue(true, false, false);
        // The frames are now 12 to 12, so this OK passes and ends the modal run, and DoModal
        // returns kOK.
        dialog->HandleMessage(&ok);
        (void)run;
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_EQ(fOptions.startFrame, 12);
    EXPECT_EQ(fOptions.endFrame, 12);
    EXPECT_TRUE(fOptions.halfSize);
    // The accepted options are stored in the application's preferences as well. This check is an
    // ASSERT because the next line uses the pointer.
    ASSERT_NE(fApp->fPrefs.GetMessage("ExportAnimationRenderOptions"), nullptr);
    EXPECT_TRUE(fApp->fPrefs.GetMessage("ExportAnimationRenderOptions")->GetBool("halfSize"));
}

// Goes through the ways a folder choice can end. Only an accepted folder may change the
// destination or enter the recent folders.
TEST_F(ExportSettingsDlogTest, ChoosingFolders)
{
    std::filesystem::create_directories(At("out"));
    auto dialog = MakeDialog();
    // Cancelled: the previous destination stays.
    Answer(PF_ModalAnswer::Cancel("folder"));
    PF_Message choose(ExportDestinationMenu::kChooseFolderItem);
    dialog->HandleMessage(&choose);
    // Nothing pending shows that the folder panel really opened and took the answer.
    ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    // A folder that cannot be written: the alert, whose Cancel keeps the destination.
    ExportSettingsDlog::sFolderIsWritable = [](const char*) { return false; };
    // Two answers are queued in the order they are used: the panel gives the folder, then the
    // alert about it is cancelled.
    Answer(PF_ModalAnswer::Path("folder", At("out").c_str()));
    Answer(PF_ModalAnswer::Button("alert", 1));
    dialog->HandleMessage(&choose);
    EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // Its OK opens the panel again, and cancelling that keeps the destination too.
    Answer(PF_ModalAnswer::Path("folder", At("out").c_str()));
    // Three modal windows follow from one message: the panel, the alert answered with OK, and the
    // panel again.
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Cancel("folder"));
    dialog->HandleMessage(&choose);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    // The refused folder was offered twice and must not be listed.
    EXPECT_EQ(fDatabase.fExportFolders.Count(), 0);
    // A writable one becomes the destination and the first recent folder.
    ExportSettingsDlog::sFolderIsWritable = [](const char*) { return true; };
    // This message carries the path itself, so no panel opens and no answer is queued.
    PF_Message chosen(ExportSettingsDlog::kFolderChosen);
    chosen.Set("path", At("out").c_str());
    dialog->HandleMessage(&chosen);
    // The output path is already up to date here, before UpdateData(true), which must then give
    // the same path again.
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("out/walk.mp4"));
    ASSERT_EQ(fDatabase.fExportFolders.Count(), 1);
    EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem);
    dialog->UpdateData(true);
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("out/walk.mp4"));
}

// A folder whose name has a dot is the destination itself, never taken for a
// file in its parent: a cancelled choice or the removal of another recent
// folder keeps it.
TEST_F(ExportSettingsDlogTest, AFolderNamedWithADotStaysTheDestination)
{
    // The text after the dot looks like an extension. SetLastPath does read "/movies/clip.mp4" as
    // a file in /movies, so a folder such as renders.v2 could be mistaken in the same way.
    std::filesystem::create_directories(At("renders.v2"));
    // A second recent folder is needed, so that there is one to remove that is not the
    // destination.
    fDatabase.fExportFolders.Add("/f0");
    ExportSettingsDlog::sFolderIsWritable = [](const char*) { return true; };
    RunShown([&](ExportSettingsDlog* dialog) {
        ExportDestinationMenu* menu = dialog->DestinationMenu();
        PF_Message chosen(ExportSettingsDlog::kFolderChosen);
        chosen.Set("path", At("renders.v2").c_str());
        dialog->HandleMessage(&chosen);
        Answer(PF_ModalAnswer::Cancel("folder"));
        PF_Message choose(ExportDestinationMenu::kChooseFolderItem);
        dialog->HandleMessage(&choose);
        ASSERT_EQ(PF_ModalAnswers::Pending(), 0u);
        ASSERT_EQ(fDatabase.fExportFolders.Count(), 2);
        EXPECT_EQ(std::string(fDatabase.fExportFolders[0]), At("renders.v2"));
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem);
        // The chosen folder has moved to the front, so /f0 is now recent folder 1.
        PF_Message other(ExportDestinationMenu::kFirstDeleteOption + 1);
        dialog->HandleMessage(&other);
        EXPECT_EQ(std::string(menu->fDestinationPath.Buffer()), At("renders.v2"));
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem);
        // Removing a folder that is not the destination opens the menu again, so it is closed
        // before the test goes on.
        menu->Stop();
        dialog->UpdateData(true);
        EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("renders.v2/walk.mp4"));
    });
}

// The typed name is one file of the chosen folder, whatever path it spells.
TEST_F(ExportSettingsDlogTest, ATypedNameStaysInTheChosenFolder)
{
    // Both the moment a folder is chosen and the later UpdateData(true) build the output path, and
    // both must keep the name inside the folder.
    std::filesystem::create_directories(At("out"));
    // Each slash becomes an underscore and a known extension gives way to the format's:
    // "../../etc/walk.png" turns into ".._.._etc_walk.mp4". Quotes and tabs stay, and a name
    // without an extension gets one.
    const struct {
        const char* typed;
        const char* output;  // in the chosen folder
    } kCases[] = {
        {"../escaped.mp4", ".._escaped.mp4"},
        {"../../etc/walk.png", ".._.._etc_walk.mp4"},
        {"/tmp/walk.mov", "_tmp_walk.mp4"},
        {"take \"2\"\tnew", "take \"2\"\tnew.mp4"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        auto dialog = MakeDialog();
        // The name is typed before the folder is chosen, so the choice has to take the typed name
        // along.
        dialog->NameField()->SetValue(c.typed, false, false);
        PF_Message chosen(ExportSettingsDlog::kFolderChosen);
        chosen.Set("path", At("out").c_str());
        dialog->HandleMessage(&chosen);
        EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("out/") + c.output);
        dialog->UpdateData(true);
        EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("out/") + c.output);
    }
}

// The list holds /f0 to /f21. Choosing /f5 moves it to the front, followed by the other folders in
// their old order, and the cut to twenty drops /f20 and /f21, so /f19 is last.
TEST_F(ExportSettingsDlogTest, AChosenFolderLeadsTheRecentFoldersCutToTwenty)
{
    for (int i = 0; i < 22; ++i)
        fDatabase.fExportFolders.Add(("/f" + std::to_string(i)).c_str());
    ExportSettingsDlog::sFolderIsWritable = [](const char*) { return true; };
    auto dialog = MakeDialog();
    // Cleared after the preparation, so that a set flag can come only from the choice.
    fDatabase.fDirty = false;
    PF_Message chosen(ExportSettingsDlog::kFolderChosen);
    chosen.Set("path", "/f5");
    dialog->HandleMessage(&chosen);
    ASSERT_EQ(fDatabase.fExportFolders.Count(), 20);
    EXPECT_STREQ(fDatabase.fExportFolders[0], "/f5");
    EXPECT_STREQ(fDatabase.fExportFolders[19], "/f19");
    EXPECT_TRUE(fDatabase.fDirty);
    EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem);
}

// Removing another recent folder keeps the destination and opens the menu
// again; removing the destination itself, or a button the shrunken list no
// longer has, falls back to the project's folder with the menu closed.
TEST_F(ExportSettingsDlogTest, RemovingARecentFolderReopensTheMenuUnlessItWasTheDestination)
{
    for (const char* folder : {"/f0", "/f1", "/f2"})
        fDatabase.fExportFolders.Add(folder);
    RunShown([&](ExportSettingsDlog* dialog) {
        ExportDestinationMenu* menu = dialog->DestinationMenu();
        // /f1 is recent folder 1, between one folder that stays and one that is removed.
        menu->SetDestinationPath("/f1");
        // Offset 2 is the delete button of /f2. It lies behind the destination, so /f1 keeps its
        // place at 1.
        PF_Message other(ExportDestinationMenu::kFirstDeleteOption + 2);
        dialog->HandleMessage(&other);
        EXPECT_EQ(fDatabase.fExportFolders.Count(), 2);
        EXPECT_STREQ(menu->fDestinationPath.Buffer(), "/f1");
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem + 1);
        EXPECT_TRUE(menu->IsShown());
        menu->Stop();
        // The list has two folders left, so offset 19 names none; the list and the destination
        // path stay as they were.
        PF_Message gone(ExportDestinationMenu::kFirstDeleteOption + 19);
        dialog->HandleMessage(&gone);
        EXPECT_EQ(fDatabase.fExportFolders.Count(), 2);
        EXPECT_STREQ(menu->fDestinationPath.Buffer(), "/f1");
        menu->Stop();
        // Offset 1 is now the destination's own button. Removing it empties the path, marks the
        // first entry and leaves the menu closed.
        PF_Message destination(ExportDestinationMenu::kFirstDeleteOption + 1);
        dialog->HandleMessage(&destination);
        ASSERT_EQ(fDatabase.fExportFolders.Count(), 1);
        EXPECT_STREQ(fDatabase.fExportFolders[0], "/f0");
        EXPECT_TRUE(menu->fDestinationPath.IsEmpty());
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
        EXPECT_FALSE(menu->IsShown());
    });
}

// The delete button in a recent folder's row, clicked as a person clicks it:
// another folder than the destination goes at once and the menu opens again;
// the destination's own row blinks first and leaves the menu closed on the
// first entry.
TEST_F(ExportSettingsDlogTest, ARecentFoldersDeleteButtonRemovesItFromTheOpenMenu)
{
    // Real pointer events are used here, where the test above sends the delete messages directly,
    // so the menu's click handling and blink timing are covered too.
    for (const char* folder : {"/f0", "/f1", "/f2"})
        fDatabase.fExportFolders.Add(folder);
    RunShown([&](ExportSettingsDlog* dialog) {
        ExportDestinationMenu* menu = dialog->DestinationMenu();
        menu->SetDestinationPath("/f1");
        // Clicks the delete button of the recent folder and lets one blink step pass.
        const auto clickDelete = [&](int recent) {
            menu->Go(dialog->DialogWindow(), PF_Point(20, 20), 0);
            ASSERT_TRUE(menu->IsShown());
            Advance(0.6);
            // The button is found by its command, since its index depends on how the rows are laid
            // out. If it is missing, -1 stops the helper at the assertion before ItemAt is called.
            int button = -1;
            for (int i = 0; i < menu->CountItems(); ++i)
                if (menu->ItemAt(i)->fCommand == ExportDestinationMenu::kFirstDeleteOption + recent)
                    button = i;
            ASSERT_GE(button, 0);
            // The delete button must be an icon within the folder's row, not an entry of its own.
            ASSERT_TRUE(menu->ItemAt(button)->fIconSubItem);
            auto* popup = static_cast<QWidget*>(menu->Window()->fSystemWindow);
            const PF_Rect rect = menu->ItemRect(button);
            const QPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            // The pointer is moved onto the button before the press, as with a real mouse.
            Move(popup, at);
            Press(popup, at);
            Release(popup, at);
            Advance(0.06);
        };
        clickDelete(2);
        // One step of 0.06 seconds is enough for a folder that is not the destination.
        EXPECT_EQ(fDatabase.fExportFolders.Count(), 2) << "gone without a blink";
        EXPECT_TRUE(menu->IsShown()) << "open again";
        EXPECT_STREQ(menu->fDestinationPath.Buffer(), "/f1");
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem + 1);
        // The menu has opened again by itself and is closed, because clickDelete opens it anew.
        menu->Stop();
        clickDelete(1);
        // After the same single step the destination's folder is still listed, which tells the
        // blinking case from the immediate one.
        EXPECT_EQ(fDatabase.fExportFolders.Count(), 2) << "still blinking";
        // Six more steps, 0.36 seconds in all, take the blink to its end; only then is the folder
        // removed.
        for (int tick = 0; tick < 6; ++tick)
            Advance(0.06);
        ASSERT_EQ(fDatabase.fExportFolders.Count(), 1);
        EXPECT_STREQ(fDatabase.fExportFolders[0], "/f0");
        EXPECT_FALSE(menu->IsShown());
        EXPECT_TRUE(menu->fDestinationPath.IsEmpty());
        EXPECT_EQ(menu->FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    });
}

// The defaults keep settings such as half size, while the output path and frames belong to one
// export and are stored as empty and 0.
TEST_F(ExportSettingsDlogTest, SaveAsDefaultsKeepsNoFileAndNoFrames)
{
    // The path is set before the message, so that the settings file is written in the scratch
    // folder.
    fDatabase.fPath = PF_Path(At("zavo.exporter.settings").c_str());
    auto dialog = MakeDialog();
    dialog->HalfSizeBox()->SetValue(true, false, false);
    PF_Message save(ExportSettingsDlog::kSaveAsDefaults);
    dialog->HandleMessage(&save);
    EXPECT_TRUE(fDatabase.fDefaultOptions.halfSize);
    EXPECT_TRUE(fDatabase.fDefaultOptions.savePath.IsEmpty());
    EXPECT_EQ(fDatabase.fDefaultOptions.startFrame, 0);
    EXPECT_EQ(fDatabase.fDefaultOptions.endFrame, 0);
    EXPECT_TRUE(std::filesystem::exists(At("zavo.exporter.settings")));
}

// Saving the defaults takes in the recent folders as the settings file holds
// them now (a folder gone from the disk leaves the list); the destination
// shown stays the one the export goes to.
TEST_F(ExportSettingsDlogTest, SavingTheDefaultsKeepsTheDestinationWhenTheRecentFoldersChange)
{
    // The folders are really created, since one that is gone from the disk leaves the list on
    // saving.
    for (const char* folder : {"a", "b"})
        std::filesystem::create_directories(At(folder));
    fDatabase.fPath = PF_Path(At("zavo.exporter.settings").c_str());
    fDatabase.fExportFolders.Add(At("a").c_str());
    fDatabase.fExportFolders.Add(At("b").c_str());
    fDatabase.fDirty = true;
    ASSERT_TRUE(fDatabase.Save());
    auto dialog = MakeDialog();
    ExportDestinationMenu* menu = dialog->DestinationMenu();
    menu->SetDestinationPath(At("b").c_str());
    // Removed after the dialog has loaded the list. Saving drops it, so folder b moves from place
    // 1 to place 0, and a mark kept by number would point wrong.
    std::filesystem::remove(At("a"));
    PF_Message save(ExportSettingsDlog::kSaveAsDefaults);
    dialog->HandleMessage(&save);
    // The marked command is turned back into a folder, so the check is about which folder is
    // marked and not about its place.
    const PF_String marked = menu->RecentFolder(menu->FirstCheckedMsg() - ExportDestinationMenu::kFirstRecentItem);
    EXPECT_EQ(std::string(marked.Buffer()), At("b"));
    dialog->UpdateData(true);
    EXPECT_EQ(std::string(dialog->WorkingOptions().savePath.Buffer()), At("b/walk.mp4"));
}

// On a full disk Save As Defaults says the file could not be saved, keeps the
// previous file whole and keeps the defaults for this process.
TEST_F(ExportSettingsDlogTest, DefaultsThatCannotBeSavedAreReportedAndTheOldFileStays)
{
    // A complete file is written first, so that there is an old one which the failed save could
    // damage.
    const std::string file = At("zavo.exporter.settings");
    fDatabase.fPath = PF_Path(file.c_str());
    fDatabase.fDirty = true;
    ASSERT_TRUE(fDatabase.Save());
    const std::uintmax_t before = std::filesystem::file_size(file);
    std::string texts;
    RunShown([&](ExportSettingsDlog* dialog) {
        dialog->HalfSizeBox()->SetValue(true, false, false);
        // The recorder collects the alert's texts, each followed by a bar, for the comparison
        // after the dialog has closed.
        Answer(RecordAlertTexts(&texts));
        // The limit lasts until the end of these steps, so it covers the save and nothing after
        // the dialog has closed.
        const FileSizeLimit limit(64);
        PF_Message save(ExportSettingsDlog::kSaveAsDefaults);
        dialog->HandleMessage(&save);
    });
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert";
    EXPECT_EQ(texts, "Error saving file!|Make sure the disk is not full or try saving somewhere else.|");
    // An unchanged size shows that the old file was neither cut nor replaced.
    EXPECT_EQ(std::filesystem::file_size(file), before);
    EXPECT_TRUE(fDatabase.fDefaultOptions.halfSize);
    // The database stays marked as changed, because the new defaults are not in the file yet.
    EXPECT_TRUE(fDatabase.fDirty);
}

// However many layer comps the document has, choosing one stays in the
// dialog: the 3001st comp's command is the document window's first channel key.
TEST_F(ExportSettingsDlogTest, ChoosingAnyLayerCompReachesNoOtherWindow)
{
    // 3010 comps take the list past index 3000, the 3001st comp, whose command would collide with
    // a key of the document window.
    for (int i = 0; i < 3010; ++i) {
        auto* comp = new LayerComp;
        comp->SetName(("C" + std::to_string(i)).c_str());
        fDoc->AddLayerComp(comp);
    }
    fOptions.exportLayerCompIndex = 0;
    // Stands in as the dialog's owner and records the messages that reach it. It is declared
    // before the dialog, which holds a pointer to it.
    MessageRecordingWnd owner;
    auto* dialog = new ExportSettingsDlog(&owner, {fDoc.get()}, &fOptions, &fDatabase, false);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // A choice is sent to the menu's target, as the menu itself would do. A null target is
        // reported and then skipped in the loop.
        PF_Handler* popup = dialog->CompsMenu()->Target();
        EXPECT_NE(popup, nullptr);
        // Messages from opening the dialog are dropped, so only those caused by the choices count.
        owner.fSeen.clear();
        // The last choice is the one OK must store, hence the 3000 expected after the run.
        for (int comp : {63, 64, 3000}) {
            if (const PF_MenuItem* item = popup ? dialog->CompsMenu()->ItemAt(comp) : nullptr) {
                PF_Message chosen(item->fCommand);
                popup->HandleMessage(&chosen);
            }
        }
        EXPECT_EQ(owner.fSeen, std::vector<int>{});
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
        (void)run;
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_EQ(fOptions.exportLayerCompIndex, 3000);
}

// Applying the factory defaults resets half size but leaves the comp choice alone, unlike a saved
// configuration, which clears it.
TEST_F(ExportSettingsDlogTest, TheConfigurationMenuOffersTheFactoryDefaults)
{
    fOptions.halfSize = true;
    fOptions.exportLayerCompIndex = 0;
    RunShown([&](ExportSettingsDlog* dialog) {
        EXPECT_EQ(MenuTexts(dialog->ConfigurationMenu()),
                  "Choose a configuration to apply|Factory Defaults||Edit Configurations...|");
        ChooseConfiguration(dialog, 1);
        EXPECT_FALSE(dialog->HalfSizeBox()->Value());
        // The menu is a list of actions: after one is applied, the mark is back on the prompt at
        // index 0.
        EXPECT_EQ(dialog->ConfigurationMenu()->FirstChecked(), 0);
        EXPECT_EQ(dialog->WorkingOptions().exportLayerCompIndex, 0) << "the factory defaults keep the comp choice";
    });
}

TEST_F(ExportSettingsDlogTest, SavedConfigurationsAreListedInByteOrderAndApplyByTheirPlace)
{
    // The old application is destroyed before the new one is built. Assigning the result of
    // make_unique alone would build the second while the first still exists.
    fApp.reset();
    fApp = std::make_unique<ConfigsApp>(At("configs"));
    std::filesystem::create_directories(At("configs"));
    // Written in an order other than the one expected. By bytes, capitals come before small
    // letters, so the menu lists A, a, b.
    for (const char* name : {"b", "A", "a"}) {
        RenderOptionsConfig config;
        config.path = PF_Path(At(std::string("configs/") + name + ".json").c_str());
        // Only "a" differs from the plain settings, so applying the wrong file would show at once,
        // above all "A" in its place.
        config.halfSize = std::string(name) == "a";
        config.exportEntireAnimation = std::string(name) == "a";
        config.outputFormatName = std::string(name) == "a" ? "Image|JPEG" : "";
        ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    }
    fOptions.exportLayerCompIndex = 0;
    // Frame 5 is replaced by 1 and 48 when "a" is applied, because that configuration exports the
    // entire animation.
    fOptions.startFrame = fOptions.endFrame = 5;
    RunShown([&](ExportSettingsDlog* dialog) {
        EXPECT_EQ(MenuTexts(dialog->ConfigurationMenu()),
                  "Choose a configuration to apply|Factory Defaults||A|a|b||Edit Configurations...|");
        // Index 4 is made up of the prompt, the factory defaults, a separator and "A" before it.
        ChooseConfiguration(dialog, 4);  // "a"
        EXPECT_TRUE(dialog->HalfSizeBox()->Value());
        EXPECT_EQ(dialog->WorkingOptions().exportLayerCompIndex, -1) << "a configuration clears the comp choice";
        // fName is the part after the bar in "Image|JPEG".
        EXPECT_EQ(std::string(dialog->WorkingOptions().outputFormat.fName.Buffer()), "JPEG");
        EXPECT_EQ(std::string(dialog->PresetMenu()->FirstCheckedLabel().Buffer()), "JPEG");
        EXPECT_EQ(std::string(dialog->StartField()->Value()), "1");
        EXPECT_EQ(std::string(dialog->EndField()->Value()), "48");
        EXPECT_EQ(dialog->ConfigurationMenu()->FirstChecked(), 0);
        // A configuration without a format leaves the format as it is.
        ChooseConfiguration(dialog, 3);  // "A"
        // "A" holds half size as false, so it turns off what "a" turned on, while its empty format
        // name leaves JPEG in place.
        EXPECT_FALSE(dialog->HalfSizeBox()->Value());
        EXPECT_EQ(std::string(dialog->PresetMenu()->FirstCheckedLabel().Buffer()), "JPEG");
    });
}

// A configuration changes only what it holds: the format, frames and name
// chosen in the dialog since it opened stay as the user left them.
TEST_F(ExportSettingsDlogTest, ApplyingAConfigurationKeepsWhatTheUserChoseThatItDoesNotHold)
{
    // As in the test above, the old application goes before the new one is built.
    fApp.reset();
    fApp = std::make_unique<ConfigsApp>(At("configs"));
    std::filesystem::create_directories(At("configs"));
    RenderOptionsConfig config;
    config.path = PF_Path(At("configs/fast.json").c_str());
    config.halfSize = true;
    // An empty name means that the configuration holds no format.
    config.outputFormatName = "";
    ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    RunShown([&](ExportSettingsDlog* dialog) {
        // These choices are made after opening and differ from fOptions, so going back to the
        // caller's options would be noticed.
        ChoosePreset(*dialog, kImageGroup, "JPEG");
        dialog->StartField()->SetValue("5", false, false);
        dialog->EndField()->SetValue("9", false, false);
        dialog->NameField()->SetValue("take2.jpg", false, false);
        ChooseConfiguration(dialog, 3);  // "fast"
        EXPECT_TRUE(dialog->HalfSizeBox()->Value());
        EXPECT_STREQ(dialog->PresetMenu()->FirstCheckedLabel().Buffer(), "JPEG");
        EXPECT_STREQ(dialog->StartField()->Value(), "5");
        EXPECT_STREQ(dialog->EndField()->Value(), "9");
        EXPECT_STREQ(dialog->NameField()->Value(), "take2.jpg");
        // The working options must agree with the menu, not just keep its label.
        EXPECT_STREQ(ZavoExportFormat::ToString(dialog->WorkingOptions().outputFormat).Buffer(), "Image|JPEG");
    });
}

// Only configuration files that hold an object are listed: a pipe, a folder,
// a cut or a list is passed over without waiting. A format no preset names
// becomes PNG in the menus and the options alike.
TEST_F(ExportSettingsDlogTest, UnreadableConfigurationsAreLeftOutAndAnUnknownFormatBecomesPNG)
{
    fApp.reset();
    fApp = std::make_unique<ConfigsApp>(At("configs"));
    // Creates the configuration folder too, together with a folder whose name ends like a
    // configuration's.
    std::filesystem::create_directories(At("configs/folder.json"));
    // Opening a pipe for reading normally waits for a writer. None comes here, so a plain open
    // would hang the test.
    ASSERT_EQ(mkfifo(At("configs/pipe.json").c_str(), 0600), 0);
    // Cut off in the middle of a value, so it is not valid JSON; the next file is valid JSON but
    // holds a list.
    Touch(At("configs/cut.json"), "{\"halfSize\": tr");
    Touch(At("configs/list.json"), "[1, 2]");
    // This one is an object, so it is listed even though its values have the wrong types.
    Touch(At("configs/types.json"), "{\"halfSize\": [1], \"outputFormatName\": {\"a\": 1}}");
    RenderOptionsConfig config;
    config.path = PF_Path(At("configs/odd.json").c_str());
    config.outputFormatName = "Movie|Nonsense";
    ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    RunShown([&](ExportSettingsDlog* dialog) {
        EXPECT_EQ(MenuTexts(dialog->ConfigurationMenu()),
                  "Choose a configuration to apply|Factory Defaults||odd|types||Edit Configurations...|");
        ChooseConfiguration(dialog, 3);  // "odd"
        // The fallback must reach the options as well as both menus, or the export would differ
        // from what the dialog shows.
        EXPECT_STREQ(ZavoExportFormat::ToString(dialog->WorkingOptions().outputFormat).Buffer(), "Image|PNG");
        EXPECT_STREQ(dialog->PresetMenu()->FirstCheckedLabel().Buffer(), "PNG");
        EXPECT_EQ(dialog->FormatMenu()->FirstChecked(), kImageGroup);
    });
}

// --- The destination menu ---

TEST(ExportDestinationMenu, RecentFoldersComeFirstAndStopAtTwenty)
{
    // The menu needs no dialog. It keeps its recent folders in the database it is given, so the
    // list is checked there.
    ZavoExportSettingsDatabase database(nullptr);
    ExportDestinationMenu menu("Destination", &database, true);
    ASSERT_EQ(menu.CountItems(), 3);
    EXPECT_STREQ(menu.ItemAt(0)->fText.Buffer(), "Same folder as project file");
    EXPECT_EQ(menu.ItemAt(0)->fCommand, ExportDestinationMenu::kSameFolderItem);
    // Each new path goes to the front. After /f0 to /f20 the first is /f20, and /f0 has dropped
    // off the end.
    for (int i = 0; i < 21; ++i)
        menu.SetDestinationPath(("/f" + std::to_string(i)).c_str());
    ASSERT_EQ(database.fExportFolders.Count(), 20);
    EXPECT_STREQ(database.fExportFolders[0], "/f20");
    EXPECT_STREQ(database.fExportFolders[19], "/f1");
    EXPECT_TRUE(database.fDirty);
    database.fDirty = false;
    menu.SetDestinationPath("/f5");  // among the twenty: keeps its place
    // With /f20 at place 0, /f5 is at 20 - 5 = 15. Choosing a listed folder does not reorder the
    // list, so nothing has to be saved.
    EXPECT_STREQ(database.fExportFolders[15], "/f5");
    EXPECT_FALSE(database.fDirty);
    EXPECT_EQ(menu.FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem + 15);
    EXPECT_STREQ(menu.fDestinationPath.Buffer(), "/f5");
    // SetLastPath takes a path with an extension as a file and keeps its parent, and one without
    // as the folder itself. It changes neither the list nor the mark, which stays at 15.
    menu.SetLastPath("/movies/clip.mp4");
    EXPECT_STREQ(menu.fDestinationPath.Buffer(), "/movies");
    menu.SetLastPath("/movies/folder");
    EXPECT_STREQ(menu.fDestinationPath.Buffer(), "/movies/folder");
    EXPECT_EQ(menu.FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem + 15);
    menu.SetDestinationPath("");
    EXPECT_EQ(menu.FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    EXPECT_TRUE(menu.fDestinationPath.IsEmpty());
    // A list read longer than twenty: a folder past them, named by the
    // list's own text, moves to the front and the list is cut back.
    database.fExportFolders.Add("/f21");
    // Added to the list directly, past the menu's limit, which makes 22 folders with this one at
    // index 21.
    database.fExportFolders.Add("/a folder named at length/f22");
    database.fDirty = false;
    // The argument is text owned by the list that the call rearranges and cuts, so the menu must
    // not rely on it after changing the list.
    menu.SetDestinationPath(database.fExportFolders[21]);
    ASSERT_EQ(database.fExportFolders.Count(), 20);
    EXPECT_STREQ(database.fExportFolders[0], "/a folder named at length/f22");
    // The new first folder is followed by /f20 to /f2, nineteen in all; /f1 and /f21 are cut.
    EXPECT_STREQ(database.fExportFolders[19], "/f2");
    EXPECT_TRUE(database.fDirty);
    EXPECT_EQ(menu.FirstCheckedMsg(), ExportDestinationMenu::kFirstRecentItem);
    EXPECT_STREQ(menu.fDestinationPath.Buffer(), "/a folder named at length/f22");
}

// The timer message that a click leaves on the delete button decides whether the row blinks before
// the folder is removed.
TEST(ExportDestinationMenu, DeletingTheDestinationBlinksAndAnotherFolderClosesAtOnce)
{
    ZavoExportSettingsDatabase database(nullptr);
    ExportDestinationMenu menu("Destination", &database, false);
    EXPECT_STREQ(menu.ItemAt(0)->fText.Buffer(), "Desktop");
    menu.SetDestinationPath("/a");
    menu.SetDestinationPath("/b");  // recent: /b, /a
    // Imitates a click on a recent folder's delete button and returns the timer message set on the
    // menu's entry with that command, or 0 if there is no such entry.
    const auto codeFor = [&](int recent) {
        PF_MenuItem item;
        item.fCommand = ExportDestinationMenu::kFirstDeleteOption + recent;
        menu.OnClickPreAction(0, item);
        for (int i = 1; i < menu.CountItems(); ++i)
            if (menu.ItemAt(i)->fCommand == item.fCommand)
                return menu.ItemAt(i)->fTimerMessage;
        return 0;
    };
    EXPECT_EQ(codeFor(0), PF_Menu::kBlinkMessage);    // /b is the destination
    EXPECT_EQ(codeFor(1), PF_Menu::kSendNowMessage);  // /a is not
    // Without a database there is nowhere to keep recent folders, so a path is not taken and the
    // first entry stays marked.
    ExportDestinationMenu none("Destination", nullptr, true);
    none.SetDestinationPath("/c");
    EXPECT_EQ(none.FirstCheckedMsg(), ExportDestinationMenu::kSameFolderItem);
    EXPECT_TRUE(none.fDestinationPath.IsEmpty());
}

TEST_F(ExportSettingsDlogTest, OKAndCancelLieInsideTheShownDialog)
{
    auto* dialog = new ExportSettingsDlog(nullptr, {fDoc.get()}, &fOptions, &fDatabase, false);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // The frames are read during the modal run, while the dialog is on screen.
        for (PF_Button* button : {dialog->fDefaultButton, dialog->fCancelButton}) {
            const PF_Rect frame = button->LayerFrame();
            EXPECT_GE(frame.left, 0);
            EXPECT_LT(frame.right, dialog->Width());
            EXPECT_LT(frame.bottom, dialog->Height());
        }
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
}

// The configuration pop-up stands inset in a column of its own, lined up with
// the controls inside the group boxes above it, not with the button row.
TEST_F(ExportSettingsDlogTest, TheConfigurationPopupIsInsetLikeTheGroupsControls)
{
    auto* dialog = new ExportSettingsDlog(nullptr, {fDoc.get()}, &fOptions, &fDatabase, false);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        // Relies on Save As Defaults being the first child in the row that holds Cancel.
        const PF_View* saveAsDefaults = dialog->fCancelButton->Parent()->Children().front();
        const PF_View* popup = dialog->ConfigurationMenu()->OwningPopup();
        ASSERT_NE(popup, nullptr);
        // The pop-up stands 8 further right than the button row, and the gap below it must come to
        // 13.
        EXPECT_EQ(popup->LayerFrame().left, saveAsDefaults->LayerFrame().left + 8);
        EXPECT_EQ(saveAsDefaults->LayerFrame().top - popup->LayerFrame().bottom, 8 + 4 + 1);
        run.fEnd(PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
}

// Comps a script or a damaged file named oddly show under their own names,
// an unnamed one as "(Untitled)", and OK keeps whichever is chosen.
TEST_F(ExportSettingsDlogTest, ACompOfAnyNameCanBeChosen)
{
    // Names of dashes could be read as menu separators. Each must stay an ordinary entry, or the
    // menu's indices would no longer match the document's comps.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"", "(Untitled)"}, {"-", "-"}, {"---", "---"}, {"B", "B"}};
    for (const auto& c : cases) {
        auto* comp = new LayerComp;
        comp->SetName(c.name);
        fDoc->AddLayerComp(comp);
    }
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].shown);
        // The same four comps serve every pass; the caller's index changes and a new dialog reads
        // it.
        fOptions.exportLayerCompIndex = i;
        auto dialog = MakeDialog();
        EXPECT_STREQ(dialog->CompsMenu()->ItemAt(i)->fText.Buffer(), cases[i].shown);
        EXPECT_EQ(dialog->CompsMenu()->FirstChecked(), i);
        dialog->UpdateData(true);
        EXPECT_EQ(dialog->WorkingOptions().exportLayerCompIndex, i);
    }
}

// Options read from a damaged profile or settings file still open a dialog
// that shows a layer comp and a preset, and whose OK gives sound options.
TEST_F(ExportSettingsDlogTest, DamagedOptionsOpenAndOKGivesSoundOnes)
{
    // Two comps make 0 and 1 the valid indices.
    for (const char* name : {"A", "B"}) {
        auto* comp = new LayerComp;
        comp->SetName(name);
        fDoc->AddLayerComp(comp);
    }
    // An index past the end falls back to the first comp, and a negative one means no comp and is
    // stored as -1, so INT_MIN and -7 end alike.
    const struct {
        int comp;
        int storedComp;
    } kComps[] = {{1, 1}, {2, 0}, {20000, 0}, {INT_MAX, 0}, {-7, -1}, {INT_MIN, -1}};
    for (const auto& c : kComps) {
        SCOPED_TRACE(c.comp);
        fOptions.exportLayerCompIndex = c.comp;
        auto dialog = MakeDialog();
        EXPECT_EQ(dialog->LayerCompBox()->Value(), c.comp >= 0);
        // A comp is marked in the menu even when the box is off, so turning the box on has
        // something to use.
        EXPECT_GE(dialog->CompsMenu()->FirstChecked(), 0);
        dialog->UpdateData(true);
        EXPECT_EQ(dialog->WorkingOptions().exportLayerCompIndex, c.storedComp);
    }
    // No entry names a usable format except the last, and the result is PNG throughout. INT_MAX as
    // start is held to 1000000, and INT_MIN as end becomes 0 and is then raised to the start.
    // Paths that give no existing folder fall back to the project's.
    const struct {
        const char* format;
        int start, end;
        // A string and not a plain pointer, because At() may return a temporary that would be gone
        // when the case is used.
        std::string savePath;
        const char* output;  // in the fixture's folder
        int startFrame, endFrame;
    } kCases[] = {
        {"Movie|No Such Movie", INT_MIN, INT_MAX, "/", "walk.png", 0, 1000000},
        {"", INT_MAX, INT_MIN, "", "walk.png", 1000000, 1000000},
        {"|||", -1, -1, At("out") + "/", "out/walk.png", 0, 0},
        {"Image|", 0, 0, ".", "walk.png", 0, 0},
        {"Image|PNG", 0, 0, At("gone/walk.png"), "walk.png", 0, 0},
    };
    // Only "out" is created. "gone" stays missing, so the last case has to fall back.
    std::filesystem::create_directories(At("out"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        fOptions.outputFormat = ZavoExportFormat::FromString(c.format);
        fOptions.startFrame = c.start;
        fOptions.endFrame = c.end;
        fOptions.savePath = PF_Path(c.savePath.c_str());
        auto dialog = MakeDialog();
        (void)dialog->ValidateData();  // corrects the frames shown
        // The first call may refuse while it corrects the frames; the second must find them in
        // order.
        EXPECT_TRUE(dialog->ValidateData());
        dialog->UpdateData(true);
        const ZavoRenderOptions& o = dialog->WorkingOptions();
        EXPECT_STREQ(ZavoExportFormat::ToString(o.outputFormat).Buffer(), "Image|PNG");
        EXPECT_EQ(std::string(o.savePath.Buffer()), At(c.output));
        EXPECT_EQ(o.startFrame, c.startFrame);
        EXPECT_EQ(o.endFrame, c.endFrame);
    }
    // None of the damaged paths may have entered the recent folders on the way.
    for (int i = 0; i < fDatabase.fExportFolders.Count(); ++i)
        EXPECT_TRUE(std::filesystem::is_directory(fDatabase.fExportFolders[i])) << "a recent folder that is none";
}
