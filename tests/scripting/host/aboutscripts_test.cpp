// The About Scripts dialog: every tool and menu script listed with its texts
// and groups, spacers left out but counted, and OK, Return and Escape closing it.
#include "aboutscripts.h"

#include "aboutscriptsview.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_font.h"
#include "pf_imageio.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "zavoconsole.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Item = AboutScriptsView::Item;

void Ignore(const char*) {}

// Lends the application's global font pointers and the console's error sink to one test at a time
// and puts the old ones back afterwards. A test writes its script files, calls Load, and then
// builds the dialog over the loaded scripts.
class AboutScriptsTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Must follow the base set-up: a Qt application on Unix adopts the user's locale, and a
        // decimal comma there would change how numbers such as 1.5 are read and written.
        std::setlocale(LC_NUMERIC, "C");
        fPrevious = ZavoConsole::SetErrorSink(Ignore);
        fRegular.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fBold.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall));
        fBoldLarge.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldLarge));
        // The globals are plain pointers, so the old values are kept here while the unique_ptr
        // members own the fonts lent out.
        fSaved[0] = PF_App::gRegularFont;
        fSaved[1] = PF_App::gBoldFont;
        fSaved[2] = PF_App::gBoldLargeFont;
        PF_App::gRegularFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        PF_App::gBoldLargeFont = fBoldLarge.get();
        for (const char* folder : {"scripts/Tool", "scripts/Menu/Draw", "user"})
            fs::create_directories(At(folder));
    }
    void TearDown() override
    {
        // The scripts go first, while the fonts and the sink they were loaded under are still in
        // place. The fonts themselves die with the fixture, after the globals have stopped
        // pointing at them.
        fScripts.reset();
        PF_App::gRegularFont = fSaved[0];
        PF_App::gBoldFont = fSaved[1];
        PF_App::gBoldLargeFont = fSaved[2];
        ZavoConsole::SetErrorSink(fPrevious);
        PF_QtApplicationTest::TearDown();
    }

    // Writes a script with a name, version and creator but no description. The extra code comes
    // last, so a function defined there replaces the standard one: an extra ToolA:Version wins
    // over the '1.5' above it.
    void WriteScript(const std::string& file, const std::string& table, const std::string& extra = "")
    {
        WriteFile(file, "ScriptName = '" + table + "'\n" + table + " = {}\n" + "function " + table +
                            ":Name() return '" + table + " name' end\n" + "function " + table +
                            ":Version() return '1.5' end\n" + "function " + table +
                            ":Creator() return 'maker of " + table + "' end\n" + extra);
    }
    // Builds a new manager from what is on disk now, so files have to be written before this call.
    // A dialog made from the previous manager must not outlive it.
    void Load()
    {
        fScripts = std::make_unique<ScriptManager>();
        fScripts->SetScriptFolders(At("scripts").c_str(), At("user").c_str());
        fScripts->ReloadScripts();
    }
    // Keeps the order of the items, so comparing the result also checks the order in which the
    // dialog lists them.
    static std::vector<std::string> Texts(const std::vector<Item>& items, Item::Kind kind)
    {
        std::vector<std::string> texts;
        for (const Item& item : items)
            if (item.kind == kind)
                texts.emplace_back(item.text.Buffer());
        return texts;
    }

    std::unique_ptr<ScriptManager> fScripts;
    std::unique_ptr<PF_Font> fRegular, fBold, fBoldLarge;
    PF_Font* fSaved[3] = {};
    ZavoConsole::ErrorSink fPrevious = nullptr;
};

TEST_F(AboutScriptsTest, ListsEveryScriptUnderItsGroup)
{
    // Tool d is missing from this list on purpose; it still has to appear, under the group
    // "Other".
    WriteFile("scripts/Tool/_tool_list.txt", "/* orvia_version 1 */\ngroup Draw\ntool a\nspacer\ntool b\n"
                                             "group Bones\ntool c\n");
    WriteScript("scripts/Tool/a.lua", "ToolA", "function ToolA:OnMouseDown() end\n");
    WriteScript("scripts/Tool/b.lua", "ToolB");
    WriteScript("scripts/Tool/c.lua", "ToolC");
    WriteFile("scripts/Tool/d.lua", "ScriptName = 'ToolD'\nToolD = {}\n");  // no texts: the record's own
    WriteScript("scripts/Menu/top.lua", "MenuTop");
    WriteScript("scripts/Menu/Draw/inner.lua", "MenuInner");
    Load();
    ASSERT_EQ(fScripts->ToolScripts().size(), 5u);  // a spacer among them
    AboutScripts dialog(*fScripts, nullptr);
    const std::vector<Item> items = dialog.List()->Items();

    EXPECT_EQ(Texts(items, Item::kBand), (std::vector<std::string> {"Tool Scripts", "Menu Scripts"}));
    EXPECT_EQ(Texts(items, Item::kName), (std::vector<std::string> {"ToolA name", "ToolB name", "ToolC name", "???",
                                                                   "MenuTop name", "MenuInner name"}));
    // The first three lines belong to the tools, the last to the Menu/Draw folder. MenuTop has no
    // group and comes before it, so it adds no line.
    EXPECT_EQ(Texts(items, Item::kGroupLine), (std::vector<std::string> {"Draw", "Bones", "Other", "Draw"}));
    const std::vector<std::string> texts = Texts(items, Item::kText);
    // Six scripts with two texts each, creator and then description.
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0], "maker of ToolA");
    EXPECT_EQ(texts[1], "???");  // no description

    const int r = fRegular->LineToLineHeight(), b = fBoldLarge->LineToLineHeight();
    // The 5 is the size of the tool list with its spacer, the 2 the menu scripts. At three lines
    // each that makes 21, plus 48 more, so 69 regular lines and two bands.
    EXPECT_EQ(dialog.List()->Height(), r * (3 * (5 + 2) + 48) + 2 * b);
    // The first tool's name follows the band and its group line; its version
    // stands one bold tab further, its creator two lines in.
    const Item& name = items[2];
    ASSERT_EQ(name.kind, Item::kName);
    EXPECT_EQ(name.rect.top, b + r);
    // The bottom edge is inclusive, hence the one added to get the height.
    EXPECT_EQ(name.rect.bottom - name.rect.top + 1, r);
    EXPECT_EQ(items[3].rect.left, fBold->StringWidth("ToolA name\t", false));
    EXPECT_EQ(items[4].rect.left, 2 * r);
    EXPECT_EQ(items[4].rect.top, b + 2 * r);
}

// Scripts outside any group come first without a line; a change to the empty
// group draws a line without a label.
TEST_F(AboutScriptsTest, TheEmptyGroupGetsALineOnlyAfterANamedOne)
{
    WriteScript("scripts/Menu/top.lua", "MenuTop");
    WriteScript("scripts/Menu/Draw/inner.lua", "MenuInner");
    Load();
    ASSERT_EQ(fScripts->MenuScripts().size(), 2u);
    AboutScripts dialog(*fScripts, nullptr);
    const std::vector<std::string> groups = Texts(dialog.List()->Items(), Item::kGroupLine);
    // The test does not rely on which menu script loads first. With MenuTop in front only "Draw"
    // starts a new group; the other way round, going from "Draw" back to no group adds the blank
    // line.
    const bool topFirst = fScripts->MenuScripts().front()->fMenuGroup.IsEmpty();
    const std::vector<std::string> expected = topFirst ? std::vector<std::string> {"Draw"}
                                                       : std::vector<std::string> {"Draw", ""};
    EXPECT_EQ(groups, expected);
}

// Icons that are a FIFO, a folder or a cut-short picture are left out, and
// texts of the wrong type or past any screen still list, in order.
TEST_F(AboutScriptsTest, HostileIconsAndTextsListWithoutThem)
{
    WriteFile("scripts/Tool/_tool_list.txt", "/* orvia_version 1 */\ngroup Odd\ntool a\ntool b\ntool c\n");
    WriteScript("scripts/Tool/a.lua", "ToolA", "function ToolA:Version() return 0/0 end\n");
    WriteScript("scripts/Tool/b.lua", "ToolB", "function ToolB:Creator() return {} end\n");
    // Makes a name of 200,000 characters, all tabs and line breaks. Only its presence is checked
    // below, not its text.
    WriteScript("scripts/Tool/c.lua", "ToolC", "function ToolC:Name() return string.rep('\\t\\n', 100000) end\n");
    // Opening a FIFO to read normally blocks until something writes to it, so an icon loader that
    // simply opened this one would hang the test.
    ASSERT_EQ(mkfifo(At("scripts/Tool/a.png").c_str(), 0600), 0);
    fs::create_directories(At("scripts/Tool/b.png"));
    // The explicit length of 16 keeps the zero bytes; without it the string would end after the
    // first 8.
    WriteFile("scripts/Tool/c.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Load();
    ASSERT_EQ(fScripts->ToolScripts().size(), 3u);
    AboutScripts dialog(*fScripts, nullptr);
    const std::vector<Item> items = dialog.List()->Items();
    EXPECT_TRUE(Texts(items, Item::kIcon).empty());
    const std::vector<std::string> names = Texts(items, Item::kName);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "ToolA name");
    EXPECT_EQ(names[1], "ToolB name");
}

// A tool's icon is painted at the start of its line and its name follows it;
// a tool without one starts at the edge, and the texts below indent from the edge.
TEST_F(AboutScriptsTest, AnIconGoesBeforeItsToolsName)
{
    WriteFile("scripts/Tool/_tool_list.txt", "/* orvia_version 1 */\ngroup Draw\ntool a\ntool b\n");
    WriteScript("scripts/Tool/a.lua", "ToolA");
    WriteScript("scripts/Tool/b.lua", "ToolB");
    // Width and height differ so that swapping them would show in the positions checked below.
    constexpr int kIconWidth = 20, kIconHeight = 10;
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(kIconWidth, kIconHeight, 32), PF_BaseImage::kOK);
    for (int i = 0; i < kIconWidth * kIconHeight; ++i) {
        uint8_t* pixel = icon.fPixels + 4 * i;  // opaque red
        // The bytes run alpha, red, green, blue, which is why the pixel reads back as 0xFFFF0000
        // at the end.
        pixel[0] = pixel[1] = 255;
        pixel[2] = pixel[3] = 0;
    }
    ASSERT_EQ(PF_ImageIo::SaveImage(At("scripts/Tool/a.png").c_str(), &icon), PF_ImageIo::kOK);
    Load();
    auto* dialog = new AboutScripts(*fScripts, nullptr);
    // This is a copy, so the pointers into it and iconItem stay valid after the dialog has closed.
    const std::vector<Item> items = dialog->List()->Items();
    std::vector<const Item*> lines;  // icon, then name, version, creator and description of each tool
    for (const Item& item : items) {
        if (item.kind == Item::kIcon || item.kind == Item::kName || item.kind == Item::kVersion ||
            item.kind == Item::kText)
            lines.push_back(&item);
    }
    // Five entries for tool a, whose icon comes first, and four for tool b, whose name is
    // therefore at index 5.
    ASSERT_EQ(lines.size(), 9u);
    const Item& iconItem = *lines[0];
    ASSERT_EQ(iconItem.kind, Item::kIcon);
    const int r = fRegular->LineToLineHeight();
    EXPECT_EQ(iconItem.rect.left, 0);
    EXPECT_EQ(iconItem.rect.top, lines[1]->rect.top);
    EXPECT_EQ(lines[1]->rect.left, kIconWidth);
    EXPECT_EQ(lines[2]->rect.left, kIconWidth + fBold->StringWidth("ToolA name\t", false));
    EXPECT_EQ(lines[3]->rect.left, 2 * r);
    EXPECT_STREQ(lines[5]->text.Buffer(), "ToolB name");
    EXPECT_EQ(lines[5]->rect.left, 0);

    // On screen the icon's pixels stand where its item says.
    uint32_t painted = 0;
    // Has to be set up before DoModal, which returns only once the dialog is closed. Without an
    // image painted stays 0 and the check below fails, but the dialog still closes.
    Answer(PF_ModalAnswer::Callback("dialog", [dialog, &painted, &iconItem](PF_ModalRun&) {
        const PF_image* image = dialog->List()->ViewImage();
        if (image) {
            const int x = iconItem.rect.left + kIconWidth / 2, y = iconItem.rect.top + kIconHeight / 2;
            const uint8_t* pixel = image->fPixels + static_cast<ptrdiff_t>(image->fRowBytes) * y + 4 * x;
            painted = (uint32_t {pixel[0]} << 24) | (uint32_t {pixel[1]} << 16) | (uint32_t {pixel[2]} << 8) | pixel[3];
        }
        PF_Message ok(PF_Dialog::kOK);
        dialog->fDefaultButton->SendMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_EQ(painted, 0xFFFF0000u);
    ProcessEvents();
}

TEST_F(AboutScriptsTest, OkReturnAndEscapeCloseIt)
{
    Load();
    // 0 presses the OK button; the other two are key codes passed to the window's key handler.
    for (int key : {0, -1, -2}) {
        SCOPED_TRACE(key);
        auto* dialog = new AboutScripts(*fScripts, nullptr);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, key](PF_ModalRun&) {
            if (key != 0) {
                dialog->DialogWindow()->OnKeyDown(key, 0, 0);
                return;
            }
            PF_Message ok(PF_Dialog::kOK);
            dialog->fDefaultButton->SendMessage(&ok);
        }));
        // Escape gives kOK as well: no way of closing tried here reports a cancel.
        EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
        ProcessEvents();
    }
}

}  // namespace
