#include "zavoworkspacedialog.h"

#include "prefsdialogtest.h"

#include "pf_checkbox.h"
#include "pf_documentformat.h"
#include "previewinfo.h"
#include "previewlist.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "pf_tabledatasource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

class ZavoWorkspaceDialogTest : public PrefsDialogTest {
protected:
    void SetUp() override
    {
        PrefsDialogTest::SetUp();
        PF_App::gInputDeviceWnd = &fInputWindow;  // the notifier's messages travel through it
        fTemplates = At("content/Workspace Templates");
    }
    void TearDown() override
    {
        ProcessEvents();
        PF_App::gInputDeviceWnd = nullptr;
        PrefsDialogTest::TearDown();
    }
    void MakeTemplate(const std::string& name, std::initializer_list<const char*> entries)
    {
        std::filesystem::create_directories(fTemplates + "/" + name);
        for (const char* entry : entries) {
            if (std::string(entry).back() == '/')
                std::filesystem::create_directories(fTemplates + "/" + name + "/" + entry);
            else
                std::ofstream(fTemplates + "/" + name + "/" + entry) << "x";
        }
    }
    static std::vector<std::string> PreviewRows(ZavoWorkspaceDialog& dialog)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog.Preview()->CountItems(); ++i)
            rows.push_back(dialog.Preview()->GetItem(i));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void Send(ZavoWorkspaceDialog& dialog, int what)
    {
        PF_Message message(what);
        dialog.HandleMessage(&message);
    }

    PF_Wnd fInputWindow;
    std::string fTemplates;
};

TEST_F(ZavoWorkspaceDialogTest, AMissingTemplatesFolderIsMadeAndShowsTheEmptyView)
{
    ASSERT_FALSE(std::filesystem::exists(fTemplates));
    WorkspaceChoice choice;
    ZavoWorkspaceDialog dialog(nullptr, &choice);
    EXPECT_TRUE(std::filesystem::is_directory(fTemplates));
    EXPECT_TRUE(dialog.ShowsEmptyView());
    EXPECT_TRUE(dialog.Templates().empty());
}

TEST_F(ZavoWorkspaceDialogTest, OnlyVisibleSubFoldersAreTemplates)
{
    std::filesystem::create_directories(fTemplates);
    std::ofstream(fTemplates + "/notes.txt") << "x";
    MakeTemplate(".hidden", {});
    {
        ZavoWorkspaceDialog dialog(nullptr, nullptr);
        EXPECT_TRUE(dialog.ShowsEmptyView()) << "files and hidden folders are no templates";
    }
    MakeTemplate("Short", {"Scenes/", "Audio/", ".git/", "readme.txt"});
    MakeTemplate("Feature", {"Assets/"});
    ZavoWorkspaceDialog dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.ShowsTemplates());
    ASSERT_EQ(dialog.Templates().size(), 2u);
    ASSERT_EQ(dialog.WorkspacePopup()->Menu()->CountItems(), 2);
    EXPECT_EQ(dialog.Selection(), 0);
    EXPECT_TRUE(dialog.WorkspacePopup()->Menu()->ItemAt(0)->fChecked);
    const int shortIndex = dialog.Templates()[0].Name() == "Short" ? 0 : 1;
    Send(dialog, ZavoWorkspaceDialog::kFirstTemplate + shortIndex);
    EXPECT_EQ(dialog.Selection(), shortIndex);
    EXPECT_TRUE(dialog.WorkspacePopup()->Menu()->ItemAt(shortIndex)->fChecked);
    EXPECT_FALSE(dialog.WorkspacePopup()->Menu()->ItemAt(1 - shortIndex)->fChecked);
    EXPECT_FALSE(dialog.ProjectBox()->Value()) << "the box starts unchecked";
    EXPECT_EQ(PreviewRows(dialog), (std::vector<std::string>{"Audio", "Scenes", "readme.txt"}));

    const std::string project = std::string("Short") + PF_DocumentFormat::FileExtensionForType(1, true).Buffer();
    dialog.ProjectBox()->SetValue(true, false, false);
    Send(dialog, ZavoWorkspaceDialog::kProjectSwitch);
    EXPECT_EQ(PreviewRows(dialog), (std::vector<std::string>{"Audio", "Scenes", project, "readme.txt"}));
    for (int i = 0; i < dialog.Preview()->CountItems(); ++i) {
        const std::string row = dialog.Preview()->GetItem(i);
        auto* info = static_cast<PreviewInfo*>(dialog.Preview()->ItemAtRow(i));
        EXPECT_EQ(info->fIsFile, row == "readme.txt" || row == project) << row << ": files show the document icon";
    }
    dialog.ProjectBox()->SetValue(false, false, false);
    Send(dialog, ZavoWorkspaceDialog::kProjectSwitch);
    EXPECT_EQ(dialog.Preview()->CountItems(), 3);
}

namespace {

// Stands between the preview's table and its list and counts how often the
// table asks for the list's rows.
class RowCountingSource : public PF_TableDataSource {
public:
    explicit RowCountingSource(PF_TableDataSource& list) : fList(list) {}
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override
    {
        fAsked += item == nullptr;
        return fList.NumChildrenOfItem(table, item);
    }
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override
    {
        return fList.ChildOfItem(table, index, item);
    }
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override
    {
        return fList.ObjectValueForColumnItem(table, column, item);
    }
    int fAsked = 0;

private:
    PF_TableDataSource& fList;
};

}  // namespace

// The window must not wait on a template with many entries: its rows are
// made in one go, not merged into the table one at a time.
TEST_F(ZavoWorkspaceDialogTest, ATemplateWithManyEntriesFillsThePreviewInOneGo)
{
    MakeTemplate("Crowded", {"Scenes/"});
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(fTemplates + "/Crowded/shot" + std::to_string(i) + ".zavo") << "x";
    ZavoWorkspaceDialog dialog(nullptr, nullptr);
    PreviewList* preview = dialog.Preview();
    ASSERT_EQ(preview->CountItems(), kFiles + 1);
    RowCountingSource counter(*preview);
    preview->Table()->SetDataSource(&counter);
    dialog.ProjectBox()->SetValue(true, false, false);
    Send(dialog, ZavoWorkspaceDialog::kProjectSwitch);
    EXPECT_LE(counter.fAsked, 4) << "the table is rebuilt for every row";
    EXPECT_EQ(preview->CountItems(), kFiles + 2);
    EXPECT_EQ(preview->Table()->CountRows(), kFiles + 2);
    preview->Table()->SetDataSource(preview);
}

TEST_F(ZavoWorkspaceDialogTest, OKFillsTheChoiceAndCancelLeavesItAlone)
{
    MakeTemplate("Short", {"Scenes/"});
    for (int end : {PF_Dialog::kCancel, PF_Dialog::kOK}) {
        SCOPED_TRACE(end);
        WorkspaceChoice choice;
        choice.templatePath = "/untouched";
        auto* dialog = new ZavoWorkspaceDialog(nullptr, &choice);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, end](PF_ModalRun&) {
            dialog->ProjectBox()->SetValue(false, false, false);
            PF_Message message(end);
            dialog->HandleMessage(&message);
        }));
        EXPECT_EQ(dialog->DoModal(), end);
        EXPECT_EQ(std::string(choice.templatePath.Buffer()),
                  end == PF_Dialog::kOK ? fTemplates + "/Short" : std::string("/untouched"));
        EXPECT_EQ(choice.createProject, end != PF_Dialog::kOK);
    }
}

TEST_F(ZavoWorkspaceDialogTest, ANewTemplateFolderAppearsWhileTheDialogIsOpen)
{
    std::filesystem::create_directories(fTemplates);
    // An old folder time, so that the new entry moves it on within the same second.
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, fTemplates.c_str(), old, 0), 0);
    ZavoWorkspaceDialog dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.ShowsEmptyView());
    MakeTemplate("Fresh", {"Scenes/"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!dialog.ShowsTemplates() && std::chrono::steady_clock::now() < deadline) {
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(dialog.ShowsTemplates());
    EXPECT_EQ(dialog.Templates()[0].Name(), "Fresh");
    EXPECT_EQ(PreviewRows(dialog), (std::vector<std::string>{"Scenes"}));
}

TEST_F(ZavoWorkspaceDialogTest, TheTemplateMenuFollowsEveryReloadAndKeepsTheChoice)
{
    MakeTemplate("B", {"Scenes/"});
    ZavoWorkspaceDialog dialog(nullptr, nullptr);
    ASSERT_EQ(dialog.WorkspacePopup()->Menu()->CountItems(), 1);
    dialog.ProjectBox()->SetValue(true, false, false);
    MakeTemplate("A", {"Audio/"});
    MakeTemplate("C", {});
    Send(dialog, ZavoWorkspaceDialog::kTemplatesChanged);
    ASSERT_EQ(dialog.Templates().size(), 3u);
    PF_Menu* menu = dialog.WorkspacePopup()->Menu();
    ASSERT_EQ(menu->CountItems(), 3);
    const int b = dialog.Selection();
    EXPECT_EQ(dialog.Templates()[static_cast<size_t>(b)].Name(), "B") << "the chosen template stays chosen";
    EXPECT_STREQ(menu->ItemAt(b)->fText.Buffer(), "B");
    EXPECT_TRUE(menu->ItemAt(b)->fChecked);
    EXPECT_EQ(PreviewRows(dialog).front(), "B.zavo");

    std::filesystem::remove_all(fTemplates + "/B");
    Send(dialog, ZavoWorkspaceDialog::kTemplatesChanged);
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_EQ(dialog.Selection(), 0) << "a removed choice falls back to the first template";
    EXPECT_TRUE(menu->ItemAt(0)->fChecked);
    EXPECT_STREQ(menu->ItemAt(0)->fText.Buffer(), dialog.Templates()[0].Name().Buffer());
}

TEST_F(ZavoWorkspaceDialogTest, WithoutAContentFolderThereAreNoTemplates)
{
    fApp->fContent.clear();
    ZavoWorkspaceDialog dialog(nullptr, nullptr);
    EXPECT_TRUE(dialog.workspacesFolder().IsEmpty());
    EXPECT_TRUE(dialog.ShowsEmptyView());
}
