// The font list of the text options: a font installed as several files, in
// one folder or in several, is listed once under its name; the chosen font
// shows in the list.
#include "textoptionsview.h"

#include "pf_font.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_textlist.h"
#include "textdlog.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavowndlifecycletest.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The trailing slash is needed: file names are appended straight to this string, and one test
// hands it over as a folder of its own.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Fills two folders with five files that hold two faces: DejaVuSans.ttf three times and
// DejaVuSans-Bold.ttf twice, partly under other file names. A list that went by file name or by
// folder would show more than two rows.
class TextOptionsFontsTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        ASSERT_TRUE(PF_Font::InitFreeType());
        std::filesystem::create_directories(At("fonts/system"));
        std::filesystem::create_directories(At("fonts/user"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("fonts/system/DejaVuSans.ttf"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans-Bold.ttf", At("fonts/system/DejaVuSans-Bold.ttf"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("fonts/system/DejaVuSans-copy.ttf"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("fonts/user/DejaVuSans.ttf"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans-Bold.ttf", At("fonts/user/bold.ttf"));
        PF_StringList folders;
        folders.Add(At("fonts/system").c_str());
        folders.Add(At("fonts/user").c_str());
        PF_Font::SetFontFolders(&folders);
        // The tables are built after the folders are set, so that they are read from the test's
        // copies, and before a test makes a view.
        Rebuild();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
    }
    void TearDown() override
    {
        fDoc.reset();
        PF_Font::SetFontFolders(nullptr);
        PF_Font::ShutdownFreeType();
        Rebuild();  // as the suite's other tests find it: no fonts without FreeType
        ZavoWndLifeTest::TearDown();
    }
    static void Rebuild()
    {
        // BuildFontTables takes the flag by pointer, hence the local variable.
        int force = 1;
        PF_Font::BuildFontTables(&force);
    }
    static std::vector<std::string> Listed(const TextOptionsView& view)
    {
        std::vector<std::string> names;
        const PF_TextList* list = view.FontList();
        for (int row = 0; row < list->CountItems(); ++row)
            names.emplace_back(list->GetItem(row));
        return names;
    }
    std::unique_ptr<ZavoDoc> fDoc;
};

}  // namespace

TEST_F(TextOptionsFontsTest, AFontInSeveralFilesIsListedOnce)
{
    // Three regular files and two bold ones stand as five entries in the font table, so the
    // merging under one name is seen in the view's list and not in the table.
    ASSERT_EQ(PF_Font::gNumFonts, 5);
    for (const bool layerMode : {false, true}) {
        SCOPED_TRACE(layerMode);
        TextOptionsView view(fDoc.get(), nullptr, layerMode, false);
        // Vectors are compared, so the order of the rows counts as well as their names.
        EXPECT_EQ(Listed(view), (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Sans Book"}));
    }
}

TEST_F(TextOptionsFontsTest, TheChosenFontIsScrolledIntoViewWhenTheDialogOpens)
{
    PF_StringList folders;
    folders.Add(kDejaVu.c_str());
    PF_Font::SetFontFolders(&folders);
    Rebuild();
    OpenWindow();
    Send(MainCommand::kFileNew);
    const InsertTextParams saved = ZavoGlobals::InsertText;
    std::vector<std::string> names;
    {
        // This view serves to read the names and is gone before the record is changed: a view's
        // end puts back the record it found, which would undo the FontName set below.
        TextOptionsView view(fDoc.get(), nullptr, false, false);
        names = Listed(view);
    }
    // The greatest name stands in the last row of a sorted list, the row farthest from the top,
    // which shows without scrolling. The pointer stays valid because names lives to the end of the
    // test.
    ZavoGlobals::InsertText.FontName = std::max_element(names.begin(), names.end())->c_str();  // the last row
    auto* dialog = new TextDlog(Window()->CurrentDocument(), Window(), false, false);
    PF_Rect shown, rows;
    bool scrolls = false;
    // The answer is queued before DoModal, which runs it; the measures are taken while the dialog
    // is up and checked after it has ended.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        const PF_TextList* list = dialog->Options()->FontList();
        scrolls = list->Table()->VerticalScrollBar() != nullptr;
        shown = list->Table()->RectForRow(list->SelItem());
        rows = list->Table()->RowsArea();
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->Options()->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    ZavoGlobals::InsertText = saved;
    ASSERT_TRUE(scrolls) << "more fonts than the list shows at once";
    // A row's rectangle ends where the next row begins.
    EXPECT_GE(shown.top, rows.top);
    // A row reaching from 100 to 120 has its last pixel line at 119, and that line is compared
    // with the bottom of the rows area.
    EXPECT_LE(shown.bottom - 1, rows.bottom);
}

// A search that shows no font at all leaves the chosen font chosen, rather
// than the text falling back to another font.
TEST_F(TextOptionsFontsTest, AFontHiddenByTheSearchStaysChosen)
{
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.FontName = "DejaVu Sans Bold";
    {
        TextOptionsView view(fDoc.get(), nullptr, false, false);
        view.UpdateData(false);
        // The three searches run in one view, one after the other: a search that finds the font,
        // one that finds nothing, and the list after that. UpdateData(true) writes the record
        // after each, so a choice lost on the way would show.
        for (const char* search : {"Bold", "nothing at all", ""}) {
            SCOPED_TRACE(search);
            view.FontSearch()->SetValue(search, false, false);
            PF_Message typed(TextOptionsView::kFontSearch);
            view.HandleMessage(&typed);
            view.UpdateData(true);
            EXPECT_STREQ(ZavoGlobals::InsertText.FontName.Buffer(), "DejaVu Sans Bold");
        }
    }
    ZavoGlobals::InsertText = saved;
}
