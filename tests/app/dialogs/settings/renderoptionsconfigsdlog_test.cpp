#include "renderoptionsconfigsdlog.h"

#include "prefsdialogtest.h"

#include "exportpresetmenu.h"
#include "filesizelimit.h"
#include "pf_checkbox.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_nativetextfield_qt.h"
#include "pf_path.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "renderoptionsprefs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <sys/stat.h>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

class RenderOptionsConfigsDlogTest : public PrefsDialogTest {
protected:
    void SetUp() override
    {
        PrefsDialogTest::SetUp();
        fFolder = At("content/Render Options");
    }

    // A configuration file with the factory defaults, changed by `members`.
    void AddConfig(const char* name, const std::string& members = "")
    {
        std::filesystem::create_directories(fFolder);
        std::ofstream(fFolder + "/" + name + ".json", std::ios::binary) << "{" << members << "}";
    }
    std::unique_ptr<RenderOptionsConfigsDlog> MakeDialog(bool exporterDefault = true)
    {
        auto dialog = std::make_unique<RenderOptionsConfigsDlog>(nullptr, exporterDefault);
        dialog->UpdateData(false);
        return dialog;
    }
    std::string SettingsPath() const { return std::string(fApp->PrefsDir().Buffer()) + "/renderoptions.settings"; }
    PF_Message Settings() const
    {
        PF_Message settings;
        RenderOptionsPrefs(fApp->PrefsDir().Buffer()).Read(settings);
        return settings;
    }
    void StoreDefaultName(const char* name)
    {
        PF_Message settings;
        settings.Set(RenderOptionsPrefs::kDefaultConfigKey, name);
        RenderOptionsPrefs(fApp->PrefsDir().Buffer()).Write(settings);
    }
    std::vector<std::string> MenuTexts(RenderOptionsConfigsDlog& dialog) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog.ConfigMenu()->CountItems(); ++i) {
            const PF_MenuItem* item = dialog.ConfigMenu()->ItemAt(i);
            texts.push_back(std::string(item->fChecked ? "*" : "") + item->fText.Buffer());
        }
        return texts;
    }
    static void Send(RenderOptionsConfigsDlog& dialog, int what)
    {
        PF_Message message(what);
        dialog.HandleMessage(&message);
    }

    std::string fFolder;
};

TEST_F(RenderOptionsConfigsDlogTest, WithoutFilesTheFactoryDefaultsShowDisabledAndOKWritesNothing)
{
    auto* dialog = new RenderOptionsConfigsDlog(nullptr, true);
    EXPECT_STREQ(dialog->NameField()->Value(), "Factory Defaults");
    EXPECT_EQ(dialog->Selection(), -1);
    EXPECT_FALSE(dialog->DeleteButton()->IsEnabled());
    EXPECT_FALSE(dialog->NameField()->IsEnabled());
    EXPECT_FALSE(dialog->PresetBox()->IsEnabled());
    EXPECT_FALSE(dialog->AllLayerCompsBox()->IsEnabled());
    for (PF_CheckBox* box : dialog->SwitchBoxes())
        EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(MenuTexts(*dialog), (std::vector<std::string>{"*Factory Defaults", "", "Make New Configuration"}));
    Answer(PF_ModalAnswer::Callback("dialog", [dialog](PF_ModalRun&) {
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_FALSE(std::filesystem::exists(fFolder));
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(RenderOptionsConfigsDlogTest, TheStoredDefaultIsSelectedWhenItStillExists)
{
    AddConfig("Beta");
    AddConfig("alpha");
    AddConfig("Zed");
    const struct {
        const char* stored;
        int selection;
        const char* name;
    } kCases[] = {{"Zed", 1, "Zed"}, {"alpha", 2, "alpha"}, {"Deleted", -1, "Factory Defaults"}, {"", -1, "Factory Defaults"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        StoreDefaultName(c.stored);
        auto dialog = MakeDialog(false);
        EXPECT_EQ(dialog->Selection(), c.selection);
        EXPECT_STREQ(dialog->NameField()->Value(), c.name);
        EXPECT_EQ(dialog->DeleteButton()->IsEnabled(), c.selection >= 0);
        EXPECT_EQ(dialog->ConfigMenu()->ItemAt(c.selection >= 0 ? c.selection + 2 : 0)->fChecked, true);
    }
}

// A pipe in the settings file's place would wait for a writer for ever, and
// neither it nor a folder is replaced by the settings.
TEST_F(RenderOptionsConfigsDlogTest, ASettingsFileThatIsAPipeOrAFolderNeitherHangsNorStopsTheChoice)
{
    AddConfig("Mine");
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        std::filesystem::remove_all(SettingsPath());
        ASSERT_EQ(pipe ? mkfifo(SettingsPath().c_str(), 0600) : mkdir(SettingsPath().c_str(), 0700), 0);
        auto dialog = MakeDialog(true);
        EXPECT_EQ(dialog->Selection(), -1);
        dialog->ChooseConfigItem(2);
        EXPECT_EQ(dialog->Selection(), 0);
        EXPECT_STREQ(dialog->NameField()->Value(), "Mine");
        // Left as it is: the choice is not saved, and nothing is said of it.
        EXPECT_EQ(pipe ? std::filesystem::is_fifo(SettingsPath()) : std::filesystem::is_directory(SettingsPath()), true);
    }
}

TEST_F(RenderOptionsConfigsDlogTest, ChoosingFactoryDefaultsStoresTheChoiceOnlyForTheExporter)
{
    AddConfig("Mine");
    for (bool exporter : {true, false}) {
        SCOPED_TRACE(exporter);
        StoreDefaultName("Mine");
        auto dialog = MakeDialog(exporter);
        ASSERT_EQ(dialog->Selection(), 0);
        dialog->ChooseConfigItem(0);
        EXPECT_EQ(dialog->Selection(), -1);
        EXPECT_FALSE(dialog->NameField()->IsEnabled());
        const PF_Message settings = Settings();
        EXPECT_EQ(settings.GetString(RenderOptionsPrefs::kDefaultConfigKey), exporter ? "" : "Mine");
        EXPECT_TRUE(settings.HasKey(RenderOptionsPrefs::kLastUpdateKey));
        dialog->ChooseConfigItem(2);
        EXPECT_EQ(dialog->Selection(), 0);
        EXPECT_TRUE(dialog->NameField()->IsEnabled());
        EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), "Mine");
    }
}

TEST_F(RenderOptionsConfigsDlogTest, NewConfigurationsAreCleanedWrittenAtOnceAndSelected)
{
    std::filesystem::create_directories(fFolder);
    auto dialog = MakeDialog();
    // An empty entry asks again at once; blanks only are refused; a slash and a
    // leading dot become underscores.
    AnswerTextEntry("");
    AnswerTextEntry("   ");
    AnswerAlert(0);
    AnswerTextEntry(" a/b ");
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0], "The configuration name must be a valid file name. | Please enter a different name.");
    ASSERT_TRUE(std::filesystem::exists(fFolder + "/a_b.json"));
    EXPECT_EQ(dialog->Selection(), 0);
    EXPECT_STREQ(dialog->NameField()->Value(), "a_b");
    EXPECT_TRUE(dialog->NameField()->IsEnabled());
    EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), "a_b");

    AnswerTextEntry(".hidden");
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/_hidden.json"));
    EXPECT_EQ(MenuTexts(*dialog),
              (std::vector<std::string>{"Factory Defaults", "", "*_hidden", "a_b", "", "Make New Configuration"}));

    AnswerTextEntry("a_b");
    AnswerAlert(0);
    AnswerAlertWithLayer([](SmartAlertLayer* layer) { layer->Press(1); });  // Cancel the next name
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    ASSERT_EQ(fAlerts.size(), 2u);
    EXPECT_EQ(fAlerts[1], "There is already a configuration named a_b. | Please enter a different name.");
    EXPECT_EQ(dialog->ConfigCount(), 2);
    EXPECT_EQ(dialog->Selection(), 0);
    EXPECT_TRUE(dialog->ConfigMenu()->ItemAt(2)->fChecked);
}

TEST_F(RenderOptionsConfigsDlogTest, WithoutAContentFolderNewConfigurationsAreRefused)
{
    fApp->fContent.clear();
    auto dialog = MakeDialog();
    AnswerAlert(0);
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find("requires that you specify a custom content folder"), std::string::npos);
    EXPECT_EQ(dialog->Selection(), -1);
    EXPECT_TRUE(dialog->ConfigMenu()->ItemAt(0)->fChecked);
}

// The configurations' folder gone since the dialog opened is made again; the
// whole content folder gone refuses the new one and leaves the selection as it was.
TEST_F(RenderOptionsConfigsDlogTest, AVanishedFolderIsMadeAgainAndAVanishedContentFolderChangesNothing)
{
    AddConfig("A");
    StoreDefaultName("A");
    auto dialog = MakeDialog();
    std::filesystem::remove_all(fFolder);
    AnswerTextEntry("B");
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/B.json"));
    EXPECT_EQ(dialog->Selection(), 1);

    std::filesystem::remove_all(At("content"));
    AnswerAlert(0);
    Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find("requires that you specify a custom content folder"), std::string::npos);
    EXPECT_EQ(dialog->Selection(), 1);
    EXPECT_EQ(MenuTexts(*dialog),
              (std::vector<std::string>{"Factory Defaults", "", "A", "*B", "", "Make New Configuration"}));
    EXPECT_STREQ(dialog->NameField()->Value(), "B");
    EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), "B");
}

TEST_F(RenderOptionsConfigsDlogTest, DeletingSelectsTheNextButOneThenTheLast)
{
    for (const char* name : {"A", "B", "C", "D"})
        AddConfig(name);
    StoreDefaultName("A");
    auto dialog = MakeDialog();
    const struct {
        const char* deleted;
        const char* selected;  // null: the factory defaults
    } kSteps[] = {{"A", "C"}, {"C", "D"}, {"D", "B"}, {"B", nullptr}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.deleted);
        ASSERT_EQ(dialog->WorkingCopy().Name(), step.deleted);
        AnswerAlert(0);
        Send(*dialog, RenderOptionsConfigsDlog::kDeleteConfig);
        EXPECT_FALSE(std::filesystem::exists(fFolder + "/" + step.deleted + ".json"));
        EXPECT_EQ(dialog->WorkingCopy().Name(), step.selected ? step.selected : "");
        EXPECT_STREQ(dialog->NameField()->Value(), step.selected ? step.selected : "Factory Defaults");
        EXPECT_EQ(dialog->NameField()->IsEnabled(), step.selected != nullptr);
        EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), step.selected ? step.selected : "");
    }
    EXPECT_NE(fAlerts.back().find("Are you sure you want to delete the configuration named 'B'?"), std::string::npos);
    const int beeps = BeepCount();
    Send(*dialog, RenderOptionsConfigsDlog::kDeleteConfig);
    EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(RenderOptionsConfigsDlogTest, CancelledDeletionKeepsTheFile)
{
    AddConfig("Keep");
    StoreDefaultName("Keep");
    auto dialog = MakeDialog();
    AnswerAlert(1);
    Send(*dialog, RenderOptionsConfigsDlog::kDeleteConfig);
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/Keep.json"));
    EXPECT_EQ(dialog->Selection(), 0);
}

// A file the system will not remove is explained, and the configuration
// stays listed, selected and on disk.
TEST_F(RenderOptionsConfigsDlogTest, AFileThatCannotBeDeletedStaysSelected)
{
    AddConfig("Alpha");
    AddConfig("Keep");
    StoreDefaultName("Keep");
    auto dialog = MakeDialog();
    const PF_Path::UnlinkCall previous = PF_Path::SetUnlinkCall([](const char*) {
        errno = EACCES;
        return -1;
    });
    AnswerAlert(0);  // Continue
    AnswerAlert(0);
    Send(*dialog, RenderOptionsConfigsDlog::kDeleteConfig);
    PF_Path::SetUnlinkCall(previous);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(fAlerts.size(), 2u);
    EXPECT_EQ(fAlerts[1], "An system error prevented deleting the selected configuration file!");
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/Keep.json"));
    EXPECT_EQ(dialog->ConfigCount(), 2);
    EXPECT_EQ(dialog->Selection(), 1);
    EXPECT_STREQ(dialog->NameField()->Value(), "Keep");
    EXPECT_EQ(MenuTexts(*dialog),
              (std::vector<std::string>{"Factory Defaults", "", "Alpha", "*Keep", "", "Make New Configuration"}));
}

TEST_F(RenderOptionsConfigsDlogTest, EveryChangeIsOnDiskAtOnce)
{
    AddConfig("Mine", "\"exportLayerCompIndex\": 2, \"exportLayerCompName\": \"Walk\", \"exportLayerCompID\": \"X\"");
    StoreDefaultName("Mine");
    auto dialog = MakeDialog();
    const std::string file = fFolder + "/Mine.json";

    dialog->SwitchBoxes()[1]->SetValue(true, false, false);  // half size
    dialog->AllLayerCompsBox()->SetValue(true, false, false);
    Send(*dialog, RenderOptionsConfigsDlog::kSwitchChanged);
    std::string text = ReadText(file);
    EXPECT_NE(text.find("\"halfSize\": true,"), std::string::npos);
    EXPECT_NE(text.find("\"exportAllLayerComps\": true\r"), std::string::npos);
    EXPECT_EQ(dialog->ConfigAt(0)->exportLayerCompIndex, RenderOptionsConfig::kAllLayerComps);
    EXPECT_EQ(dialog->ConfigAt(0)->exportLayerCompName, "");
    EXPECT_EQ(dialog->ConfigAt(0)->exportLayerCompID, "");

    // A preset choice stores the format at once.
    PF_Menu* presets = dialog->PresetMenu();
    int gif = 0;
    for (int i = 0; i < presets->CountItems(); ++i)
        if (presets->ItemAt(i)->fText == "Animated GIF")
            gif = presets->ItemAt(i)->fCommand;
    ASSERT_GE(gif, RenderOptionsConfigsDlog::kFirstOtherPreset);
    presets->UncheckAll();
    presets->SetChecked(gif, true);
    Send(*dialog, gif);
    EXPECT_NE(ReadText(file).find("\"outputFormatName\": \"Movie|Animated GIF\","), std::string::npos);

    // Unchecking "Preset:" and touching any switch stores an empty format.
    dialog->PresetBox()->SetValue(false, false, false);
    Send(*dialog, RenderOptionsConfigsDlog::kPresetSwitch);
    EXPECT_FALSE(dialog->PresetPopup()->IsEnabled());
    Send(*dialog, RenderOptionsConfigsDlog::kSwitchChanged);
    EXPECT_NE(ReadText(file).find("\"outputFormatName\": \"\","), std::string::npos);
}

TEST_F(RenderOptionsConfigsDlogTest, AChangeThatCannotBeWrittenIsReportedAndTheFileKept)
{
    AddConfig("Mine");
    StoreDefaultName("Mine");
    auto dialog = MakeDialog();
    const std::string file = fFolder + "/Mine.json";
    const std::string before = ReadText(file);
    dialog->SwitchBoxes()[1]->SetValue(true, false, false);
    AnswerAlert(0);
    {
        FileSizeLimit full(16);
        Send(*dialog, RenderOptionsConfigsDlog::kSwitchChanged);
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find("A file system error prevented saving the configuration file!"), std::string::npos)
        << fAlerts[0];
    EXPECT_NE(fAlerts[0].find(file), std::string::npos) << fAlerts[0];
    EXPECT_EQ(ReadText(file), before);
}

// A new configuration that cannot be written names its file, as a change does.
TEST_F(RenderOptionsConfigsDlogTest, ANewConfigurationThatCannotBeWrittenNamesItsFile)
{
    std::filesystem::create_directories(fFolder);
    auto dialog = MakeDialog();
    AnswerTextEntry("Full");
    AnswerAlert(0);
    {
        FileSizeLimit full(16);
        Send(*dialog, RenderOptionsConfigsDlog::kMakeNewConfig);
    }
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find("prevented saving the new configuation file!"), std::string::npos) << fAlerts[0];
    EXPECT_NE(fAlerts[0].find(fFolder + "/Full.json"), std::string::npos) << fAlerts[0];
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/Full.json"));
}

TEST_F(RenderOptionsConfigsDlogTest, AConfigurationWithoutAFormatShowsThePreferredOne)
{
    AddConfig("Plain", "\"outputFormatName\": \"\"");
    StoreDefaultName("Plain");
    ZavoGlobals::PreferredExportFormat = "Image|PNG";
    auto dialog = MakeDialog();
    EXPECT_FALSE(dialog->PresetBox()->Value());
    EXPECT_FALSE(dialog->PresetPopup()->IsEnabled());
    EXPECT_STREQ(dialog->PresetMenu()->FirstCheckedLabel().Buffer(), "PNG");
}

TEST_F(RenderOptionsConfigsDlogTest, RenamingMovesTheFileOrExplainsWhyNot)
{
    AddConfig("Mine");
    AddConfig("Other");
    StoreDefaultName("Mine");
    auto dialog = MakeDialog();
    // The current name with a trailing blank cleans to the same file name.
    dialog->NameField()->SetValue("Mine ", false, false);
    AnswerAlert(0);
    EXPECT_FALSE(dialog->ValidateData());
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0], "An error prevented renaming the configuration file on disk | An item with that name already "
                          "exists.");
    EXPECT_STREQ(dialog->NameField()->Value(), "Mine ");

    dialog->NameField()->SetValue("  ", false, false);
    AnswerAlert(0);
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_STREQ(dialog->NameField()->Value(), "Mine");

    dialog->NameField()->SetValue("Zeta", false, false);
    EXPECT_TRUE(dialog->ValidateData());
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/Mine.json"));
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/Zeta.json"));
    EXPECT_EQ(dialog->Selection(), 1);
    EXPECT_EQ(MenuTexts(*dialog), (std::vector<std::string>{"Factory Defaults", "", "Other", "*Zeta", "",
                                                            "Make New Configuration"}));
    EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), "Zeta");

    std::filesystem::remove(fFolder + "/Zeta.json");
    dialog->NameField()->SetValue("Gone", false, false);
    AnswerAlert(0);
    EXPECT_FALSE(dialog->ValidateData());
    EXPECT_NE(fAlerts.back().find("The file may be missing"), std::string::npos);
}

// Opened from the export settings, the dialog leaves the exporters' default
// alone, but a rename of that default takes the stored name along: else the
// exporters would fall back to the factory defaults.
TEST_F(RenderOptionsConfigsDlogTest, ARenamedDefaultStaysTheDefaultWhereverItIsRenamed)
{
    AddConfig("Mine");
    AddConfig("Other");
    StoreDefaultName("Mine");
    auto dialog = MakeDialog(false);
    ASSERT_EQ(dialog->WorkingCopy().Name(), "Mine");
    const struct {
        int position;  // in the configuration menu
        const char* chosen;
        const char* renamed;
        const char* storedDefault;
    } kSteps[] = {{2, "Mine", "Zeta", "Zeta"}, {2, "Other", "Alpha", "Zeta"}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.chosen);
        dialog->ChooseConfigItem(step.position);
        ASSERT_EQ(dialog->WorkingCopy().Name(), step.chosen);
        dialog->NameField()->SetValue(step.renamed, false, false);
        EXPECT_TRUE(dialog->ValidateData());
        EXPECT_TRUE(std::filesystem::exists(fFolder + "/" + step.renamed + ".json"));
        EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), step.storedDefault);
    }
}

// Through the shown dialog's own input: a configuration picked in the pop-up is
// the one selected, and a name typed but not committed is renamed by the next
// check box click, which is itself stored.
TEST_F(RenderOptionsConfigsDlogTest, PickingTypingAndClickingInTheShownDialog)
{
    AddConfig("Alpha");
    AddConfig("Beta");
    auto* dialog = new RenderOptionsConfigsDlog(nullptr, true);  // the modal run deletes it
    const auto content = [](PF_Wnd* shown) { return static_cast<QWidget*>(shown->fSystemWindow); };
    const auto centre = [](const PF_Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        QWidget* window = content(dialog->DialogWindow());
        PF_Menu* menu = dialog->ConfigMenu();
        Advance(0.6);
        Click(window, centre(dialog->ConfigPopup()->LayerFrame()));
        if (!menu->IsShown()) {
            ADD_FAILURE() << "the pop-up did not open";
            run.fCancel();
            return;
        }
        Advance(0.6);  // past the release of the opening press
        const QPoint at = centre(menu->ItemRect(3));  // "Beta"
        Move(content(menu->Window()), at);
        PF_QtApplicationTest::Press(content(menu->Window()), at);
        Release(content(menu->Window()), at);
        for (int tick = 0; tick < 5; ++tick)
            Advance(0.06);
        EXPECT_EQ(dialog->Selection(), 1);
        EXPECT_STREQ(dialog->NameField()->Value(), "Beta");
        EXPECT_TRUE(dialog->SwitchBoxes()[1]->IsEnabled());

        // The new name typed into the field, which keeps the keyboard.
        Advance(0.6);
        Click(window, centre(dialog->NameField()->LayerFrame()));
        Advance(0.6);
        if (!dialog->NameField()->NativeField()) {
            ADD_FAILURE() << "the Name field took no keyboard";
            run.fCancel();
            return;
        }
        auto* editor = static_cast<QWidget*>(dialog->NameField()->NativeField()->Widget());
        Key(editor, Qt::Key_A, Qt::ControlModifier);
        for (const char c : std::string("Gamma"))
            Key(editor, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
        EXPECT_STREQ(dialog->NameField()->Value(), "Gamma");
        Advance(0.6);
        PF_CheckBox* halfSize = dialog->SwitchBoxes()[1];
        Click(window, centre(halfSize->LayerFrame()));
        Advance(0.06);
        EXPECT_TRUE(halfSize->Value());
        EXPECT_FALSE(std::filesystem::exists(fFolder + "/Beta.json"));
        EXPECT_NE(ReadText(fFolder + "/Gamma.json").find("\"halfSize\": true,"), std::string::npos);
        run.fCancel();
    }));
    dialog->DoModal();
    EXPECT_EQ(Settings().GetString(RenderOptionsPrefs::kDefaultConfigKey), "Gamma");
}
