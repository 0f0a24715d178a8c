// The document window on the offscreen platform: its main layer and menu
// bar, the routing of command identifiers, new documents and their titles,
// the current document and the View menu's entries, view state, autosave
// names, closing and quitting. Panels of later parts are recording stand-ins.
#include "zavowndtest.h"

#include "aboutlayer.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "m_mesh.h"
#include "m_point.h"
#include "ctrlview.h"
#include "statusbar.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_menu.h"
#include "pf_contentview_qt.h"
#include "pf_font.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "pf_dockingview.h"
#include "pf_luaconsole.h"
#include "pf_progresswnd.h"
#include "pf_tabview.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavoview.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

std::string Shortcut(const PF_MenuItem& item)
{
    if (!item.fKey)
        return "";
    std::string text = "Ctrl+";
    if (item.fModifiers & 1)
        text += "Shift+";
    if (item.fModifiers & 4)
        text += "Alt+";
    return text + static_cast<char>(item.fKey);  // the shipped menus keep to ASCII
}

// One line per item: command, text, key-binding path and shortcut; a
// separator is "-", a submenu ">" and its title, its items indented.
void PrintMenu(const PF_Menu& menu, const std::string& indent, std::ostringstream& out)
{
    for (int i = 0; i < menu.CountItems(); ++i) {
        const PF_MenuItem& item = *menu.ItemAt(i);
        if (item.fSubmenu) {
            out << indent << ">\t" << item.fText.Buffer() << "\n";
            PrintMenu(*item.fSubmenu, indent + "  ", out);
        } else if (item.fText.IsEmpty()) {
            out << indent << "-\n";
        } else {
            out << indent << item.fCommand << "\t" << item.fText.Buffer() << "\t" << item.fBindingPath.Buffer()
                << "\t" << Shortcut(item) << "\n";
        }
    }
}

std::string PrintMenuBar(const PF_MenuBar& bar)
{
    std::ostringstream out;
    for (int i = 0; i < bar.CountMenus(); ++i) {
        out << "MENU\t" << bar.MenuAt(i)->Title().Buffer() << "\n";
        PrintMenu(*bar.MenuAt(i), "", out);
    }
    return out.str();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives `key` the value `stored` in a saved document's text, as a user's
// editor would, or takes the key out where `stored` is null; the value may be
// a number, a word or an object.
void EditSavedValue(std::string& text, const std::string& key, const char* stored)
{
    const size_t at = text.find("\"" + key + "\"");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t from = text.find(':', at) + 1;
    const size_t to = text[text.find_first_not_of(' ', from)] == '{' ? text.find('}', from) + 1
                                                                       : text.find_first_of(",}\n", from);
    if (stored)
        text.replace(from, to - from, stored);
    else
        text.erase(at, to + 1 - at);
}

// The expected menus up to (not including) the section `until`, or from it on.
std::string ExpectedMenus(const std::string& from, const std::string& until)
{
    const std::string all = ReadFile(std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/app/mainlayer_menubar.txt");
    const size_t start = from.empty() ? 0 : all.find(from);
    const size_t end = until.empty() ? std::string::npos : all.find(until, start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// How many pixels of two pictures differ; all of them when the sizes do.
long long DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return static_cast<long long>(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    long long count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

// The small interface fonts, as start-up sets them, for one scope.
class SmallFonts {
public:
    explicit SmallFonts(PF_Font* font)
    {
        PF_App::gRegularSmallFont = PF_App::gBoldSmallFont = PF_App::gItalicSmallFont = font;
    }
    ~SmallFonts()
    {
        PF_App::gRegularSmallFont = fSaved[0];
        PF_App::gBoldSmallFont = fSaved[1];
        PF_App::gItalicSmallFont = fSaved[2];
    }
    SmallFonts(const SmallFonts&) = delete;
    SmallFonts& operator=(const SmallFonts&) = delete;

private:
    PF_Font* fSaved[3] = {PF_App::gRegularSmallFont, PF_App::gBoldSmallFont, PF_App::gItalicSmallFont};
};

}  // namespace

// --- Menu bar ---

TEST_F(ZavoWndTest, MenuBarHoldsEveryItemWithItsCommandTextPathAndShortcut)
{
    OpenWindow();
    EXPECT_EQ(PrintMenuBar(*Layer()->fMenuBar), ExpectedMenus("", "MENU\tDebug"));
    EXPECT_EQ(Layer()->fMenuBar->FindItem(3321), nullptr);
}

// A strings file that gives a menu or an item an empty text leaves it its own:
// an empty item would be a separator, its command and shortcut gone.
TEST_F(ZavoWndTest, AnEmptyTranslationLeavesMenusAndItemsTheirOwnTexts)
{
    fApp->DefineAppString("/Menus/File/File", "");
    fApp->DefineAppString("/Menus/File/Save", "");
    fApp->DefineAppString("/Menus/Edit/Undo", "Annuler");
    OpenWindow();
    EXPECT_STREQ(Layer()->fMenuBar->MenuAt(0)->Title().Buffer(), "File");
    const PF_MenuItem* save = Layer()->fMenuBar->FindItem(MainCommand::kFileSave);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(save->fText.Buffer(), "Save");
    EXPECT_EQ(save->fKey, 'S');
    EXPECT_STREQ(Layer()->fMenuBar->FindItem(MainCommand::kEditUndo)->fText.Buffer(), "Annuler");
}

// The items made outside the menu tables keep their own texts too: Open
// Recent's Clear Menu, the Scripts menu's own items, Edit Keyboard Shortcuts
// and the View menu's entry of a document without a name.
TEST_F(ZavoWndTest, AnEmptyTranslationLeavesTheMadeItemsTheirOwnTexts)
{
    const struct {
        const char* key;
        int command;
        const char* text;
    } kItems[] = {
        {"/Menus/File/ClearMenu", MainCommand::kFileClearMenu, "Clear Menu"},
        {"/Menus/Scripts/InstallScript", MainCommand::kScriptsInstallScript, "Install Script..."},
        {"/Menus/Application/EditKeyBindings", MainCommand::kEditKeyBindings, "Edit Keyboard Shortcuts..."},
        {"/Menus/Window/Untitled", MainLayer::kFirstDocumentEntry, "(Untitled)"},
    };
    for (const auto& item : kItems)
        fApp->DefineAppString(item.key, "");
    OpenWindow();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetName("");
    Layer()->RenameDocumentEntry(Window()->CurrentDocument());
    ProcessEvents();
    const std::function<QAction*(QMenu*, int)> find = [&find](QMenu* menu, int command) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (QAction* inside = action->menu() ? find(action->menu(), command) : nullptr)
                return inside;
            if (action->property("pfCommand").isValid() && action->property("pfCommand").toInt() == command)
                return action;
        }
        return nullptr;
    };
    for (const auto& item : kItems) {
        SCOPED_TRACE(item.key);
        QAction* found = nullptr;
        for (QAction* menu : NativeBar()->actions())
            found = found ? found : find(menu->menu(), item.command);
        EXPECT_EQ(found ? found->text().toStdString() : "no item", item.text);
    }
}

// Window > Lua Console shows the console, empty, before any script printed.
TEST_F(ZavoWndTest, TheWindowMenuShowsTheLuaConsole)
{
    OpenWindow();
    ASSERT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
    Send(MainCommand::kLuaConsole);
    PF_LuaConsole* console = PF_LuaConsole::gConsole.load();
    ASSERT_NE(console, nullptr);
    Send(MainCommand::kLuaConsole);
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), console);
    console->CloseWhenIdle();
    EXPECT_EQ(PF_LuaConsole::gConsole.load(), nullptr);
}

TEST_F(ZavoWndTest, DeveloperMenusFollowTheMarkerFilesReadOnce)
{
    const struct {
        std::vector<const char*> markers;
        std::vector<std::string> titles;  // after Help
    } kCases[] = {
        {{}, {}},
        {{"EnableDebugMode.txt"}, {"Debug"}},
        {{"EnableDebugMenu.txt", "EnableTestMode.txt"}, {"Debug", "Test"}},
        {{"EnableTestMenu.txt"}, {"Test"}},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.titles.size());
        std::filesystem::remove_all(MarkerFolder());
        std::filesystem::create_directories(MarkerFolder());
        for (const char* marker : entry.markers)
            std::ofstream(MarkerFolder() + "/" + marker) << "";
        MainLayer::ForgetModesForTesting();
        MainLayer layer(PF_Rect(0, 0, 799, 599));
        std::vector<std::string> extra;
        for (int i = 9; i < layer.fMenuBar->CountMenus(); ++i)
            extra.emplace_back(layer.fMenuBar->MenuAt(i)->Title().Buffer());
        EXPECT_EQ(extra, entry.titles);
        if (!extra.empty() && extra[0] == "Debug") {
            std::ostringstream out;
            out << "MENU\tDebug\n";
            PrintMenu(*layer.fMenuBar->MenuAt(9), "", out);
            EXPECT_EQ(out.str(), ExpectedMenus("MENU\tDebug", "MENU\tTest"));
        }
        // Made later in the same run, a marker changes nothing.
        std::ofstream(MarkerFolder() + "/EnableTestMenu.txt") << "";
        MainLayer again(PF_Rect(0, 0, 799, 599));
        EXPECT_EQ(again.fMenuBar->CountMenus(), layer.fMenuBar->CountMenus());
    }
    std::filesystem::remove_all(MarkerFolder());
    MainLayer::ForgetModesForTesting();
}

// The native bar has no application menu: About is in Help, Preferences and
// the shortcut editor end Edit, Quit ends File; shortcuts read "Ctrl+".
TEST_F(ZavoWndTest, NativeMenuBarMirrorsTheMenusWithoutAnApplicationMenu)
{
    OpenWindow();
    ProcessEvents();
    QMenuBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Draw", "Bone", "Animation", "Scripts", "View", "Window", "Help"}));
    const struct {
        int menu;
        int command;
        const char* text;  // with the shortcut after a tab
    } kItems[] = {
        {0, MainCommand::kFileNew, "New\tCtrl+N"},
        {0, MainCommand::kFileSaveAs, "Save As...\tCtrl+Shift+S"},
        {0, PF_MessageId::kQuit, "Quit\tCtrl+Q"},
        {1, PF_MessageId::kPreferences, "Preferences...\tCtrl+,"},
        {1, MainCommand::kEditKeyBindings, "Edit Keyboard Shortcuts..."},
        {6, MainCommand::kViewStereo, "Stereo\tCtrl+Shift+2"},
        {7, MainCommand::kWindowToggleSecondaryWindows, "Toggle Secondary Windows\tCtrl+Alt+1"},
        {8, PF_MessageId::kAbout, "About Zavo..."},
    };
    for (const auto& entry : kItems) {
        SCOPED_TRACE(entry.command);
        QAction* found = FindNative(bar->actions().at(entry.menu)->menu(), entry.command);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(entry.text));
    }
    const QList<QAction*> edit = bar->actions().at(1)->menu()->actions();
    EXPECT_EQ(edit.at(edit.size() - 2)->property("pfCommand").toInt(), PF_MessageId::kPreferences);
    EXPECT_EQ(edit.last()->property("pfCommand").toInt(), MainCommand::kEditKeyBindings);
    EXPECT_EQ(bar->actions().at(0)->menu()->actions().last()->property("pfCommand").toInt(), PF_MessageId::kQuit);
}

// Every item of the menus has its native twin in the same place: the same
// command, text and shortcut, separators and submenus alike.
TEST_F(ZavoWndTest, EveryMenuItemHasItsNativeTwinInItsPlace)
{
    OpenWindow();
    ProcessEvents();
    QMenuBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    const auto shown = [](const PF_MenuItem& item) {
        QString text = QString::fromUtf8(item.fText.Buffer()).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (!item.fKey)
            return text;
        text += QStringLiteral("\tCtrl+");
        if (item.fModifiers & 4)
            text += QStringLiteral("Alt+");
        if (item.fModifiers & 1)
            text += QStringLiteral("Shift+");
        return text + QChar(item.fKey).toUpper();
    };
    std::function<void(const PF_Menu&, QMenu*, const std::string&)> compare = [&](const PF_Menu& menu, QMenu* native,
                                                                                     const std::string& where) {
        const QList<QAction*> actions = native->actions();
        ASSERT_GE(actions.size(), menu.CountItems()) << where;
        for (int i = 0; i < menu.CountItems(); ++i) {
            const PF_MenuItem& item = *menu.ItemAt(i);
            const std::string here = where + " > " + item.fText.Buffer() + " #" + std::to_string(i);
            QAction* action = actions.at(i);
            if (item.fSubmenu) {
                ASSERT_NE(action->menu(), nullptr) << here;
                EXPECT_EQ(action->text(), QString::fromUtf8(item.fText.Buffer())) << here;
                compare(*item.fSubmenu, action->menu(), here);
            } else if (item.fText.IsEmpty()) {
                EXPECT_TRUE(action->isSeparator()) << here;
            } else {
                EXPECT_EQ(action->property("pfCommand").toInt(), item.fCommand) << here;
                EXPECT_EQ(action->text(), shown(item)) << here;
            }
        }
    };
    const PF_MenuBar& menus = *Layer()->fMenuBar;
    ASSERT_EQ(bar->actions().size(), menus.CountMenus());
    for (int i = 0; i < menus.CountMenus(); ++i) {
        EXPECT_EQ(bar->actions().at(i)->text(), QString::fromUtf8(menus.MenuAt(i)->Title().Buffer()));
        compare(*menus.MenuAt(i), bar->actions().at(i)->menu(), menus.MenuAt(i)->Title().Buffer());
    }
}

// Choosing an item is announced around its command, which reaches the
// window through the main layer.
TEST_F(ZavoWndTest, ChoosingANativeItemRunsItsCommandBetweenTwoNotices)
{
    OpenWindow();
    ProcessEvents();
    NoticeLog notices;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&notices, PF_MessageId::kMenuCommand);
    FindNative(NativeBar()->actions().at(0)->menu(), MainCommand::kFileNew)->trigger();
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&notices, nullptr);
    EXPECT_EQ(notices.fCompleted, (std::vector<bool>{false, true}));
    EXPECT_EQ(Window()->DocumentCount(), 1);
}

// --- Dispatch ---

TEST_F(ZavoWndTest, IdentifiersReachTheirHandlers)
{
    OpenWindow();
    RecordingTimeline timeline;
    Window()->fTimelineWnd = &timeline;
    std::vector<std::unique_ptr<ToolScript>> tools;
    for (int i = 0; i < 12; ++i) {
        tools.push_back(std::make_unique<ToolScript>(nullptr));
        tools.back()->fTableName = ("Tool" + std::to_string(i + 1)).c_str();
    }
    tools[2]->fButton = true;  // a one-click tool
    for (auto& tool : tools)
        Window()->fTools.push_back(tool.get());
    Window()->fRecentFiles.Add("/nowhere/one.zavo");
    Window()->fRecentFiles.Add("/nowhere/two.zavo");
    Window()->fRecentFiles.Add("/nowhere/three.zavo");
    const struct {
        int what;
        const char* expected;  // who saw it
    } kCases[] = {
        {10000, "timeline 10000"},
        {10134, "timeline 10134"},
        {9999, "app 9999"},
        {10135, "app 10135"},
        {21411, "tool Tool12"},
        {21402, "layer 21402"},
        {21412, ""},
        {21599, ""},
        {-30000, "layer -30000"},
        {-40000, "layer -40000"},
        {-29999, "app -29999"},
        {-40001, "app -40001"},
        {3177, "open /nowhere/three.zavo"},
        {3178, ""},
        {3199, ""},
        {PF_MessageId::kDroppedMessage, ""},
        {MainCommand::kAnimationSpareA, ""},
        {MainCommand::kFileSpare, ""},
        {ZavoMessageId::kCurrentFrameChanged, ""},
        {-1013, "app -1013"},
        {PF_MessageId::kRadioSiblingOff, "app -1015"},
        {PF_MessageId::kDialogClosed, "app -100993"},
        {AppMessage::kCurrentFrameChanged, "layer 1004"},
        {MainCommand::kPlayStop, "layer 1103"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        gLog.clear();
        PF_Message message(entry.what);
        Window()->HandleMessage(&message);
        EXPECT_EQ(Joined(gLog), entry.expected);
    }
    EXPECT_EQ(Window()->fLastTool, tools[11].get());
    // Without a timeline the add-key identifiers stop at the window.
    Window()->fTimelineWnd = nullptr;
    gLog.clear();
    PF_Message key(10000);
    Window()->HandleMessage(&key);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ZavoWndTest, AOneClickToolLeavesTheLastToolAsItWas)
{
    OpenWindow();
    ToolScript ordinary(nullptr), button(nullptr);
    button.fButton = true;
    Window()->fTools = {&ordinary, &button};
    PF_Message first(21400), second(21401);
    Window()->HandleMessage(&first);
    Window()->HandleMessage(&second);
    EXPECT_EQ(Window()->fLastTool, &ordinary);
    EXPECT_EQ(Layer()->fCurTool, &ordinary);
}

// --- New documents and titles ---

TEST_F(ZavoWndTest, NewDocumentsAreNamedInTurnAndTitleTheWindow)
{
    OpenWindow();
    EXPECT_EQ(Title(), "Zavo");
    const char* kTitles[] = {"Untitled.zavo - Zavo", "Untitled 2.zavo - Zavo", "Untitled 3.zavo - Zavo"};
    for (const char* title : kTitles) {
        Send(MainCommand::kFileNew);
        EXPECT_EQ(Title(), title);
    }
    Send(MainCommand::kFileCloseAll);
    EXPECT_EQ(Window()->DocumentCount(), 0);
    EXPECT_EQ(Title(), "Zavo");
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Title(), "Untitled.zavo - Zavo");
}

TEST_F(ZavoWndTest, UntitledNamesCountOnlyNamesThatBeginWithTheBase)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetName("My Untitled.zavo");
    Send(MainCommand::kFileNew);
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), "Untitled.zavo");
    Send(MainCommand::kFileNew);
    EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), "Untitled 2.zavo");
}

// A damaged strings file names new documents neither ".zavo", " 2.zavo",
// hidden, into a folder nor longer than a file name; a sound translation is taken.
TEST_F(ZavoWndTest, AnUntitledBaseNoFileCouldBearGivesWayToTheEnglishOne)
{
    const std::string kOverlongBase(300, 'x');
    const std::string kLongestBase(200, 'x');
    const std::string kLongestBaseFirst = kLongestBase + ".zavo";
    const std::string kLongestBaseSecond = kLongestBase + " 2.zavo";
    const struct {
        const char* translated;
        const char* first;
        const char* second;
    } kCases[] = {
        {"", "Untitled.zavo", "Untitled 2.zavo"},
        {"Sans/titre", "Untitled.zavo", "Untitled 2.zavo"},
        {".Sans titre", "Untitled.zavo", "Untitled 2.zavo"},
        {kOverlongBase.c_str(), "Untitled.zavo", "Untitled 2.zavo"},
        {kLongestBase.c_str(), kLongestBaseFirst.c_str(), kLongestBaseSecond.c_str()},
        {"Sans titre", "Sans titre.zavo", "Sans titre 2.zavo"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.translated);
        PF_App::gApp->DefineAppString("/Windows/Main/Untitled", entry.translated);
        OpenWindow();
        Send(MainCommand::kFileNew);
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), entry.first);
        Send(MainCommand::kFileNew);
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), entry.second);
        CloseWindow();
    }
}

TEST_F(ZavoWndTest, TheSixtyFifthNewDocumentIsRefusedWithAnAlert)
{
    OpenWindow();
    for (int i = 0; i < ZavoWnd::kMaxDocuments; ++i)
        Send(MainCommand::kFileNew);
    ASSERT_EQ(Window()->DocumentCount(), 64);
    ZavoDoc* current = Window()->CurrentDocument();
    Answer(PF_ModalAnswer::Button("alert", 0));
    Send(MainCommand::kFileNew);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Window()->DocumentCount(), 64);
    EXPECT_EQ(Window()->CurrentDocument(), current);
}

TEST_F(ZavoWndTest, ANewDocumentTakesTheProjectDefaultsAndOneVectorLayer)
{
    ZavoGlobals::ProjWidth = 1280;
    ZavoGlobals::ProjHeight = 720;
    ZavoGlobals::ProjPixelation = 5000;
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Width(), 1280);
    EXPECT_EQ(doc->fPixelation, 1024);
    ASSERT_EQ(doc->CountLayers(), 1);
    auto* layer = dynamic_cast<MeshLayer*>(doc->Layer(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->Name()), "Layer 1");
    EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / 720.0f);
    EXPECT_FLOAT_EQ(layer->fNoiseScale, 48.0f / 720.0f);
    EXPECT_EQ(doc->SelLayer(), layer);
    EXPECT_EQ(Layer()->fDoc, doc);
    ASSERT_NE(Layer()->fViews[0], nullptr);
    EXPECT_EQ(Layer()->fViews[0]->fDoc, doc);
}

// A script may set the project frame to what no document may have: the new
// document takes the fresh frame instead, so that it can be saved and opened again.
TEST_F(ZavoWndTest, ANewDocumentNeverTakesAProjectFrameNoDocumentMayHave)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        int width, height;
        float fps;
        int heldWidth, heldHeight;
        float heldFps;
    } kCases[] = {{0, 480, 12.0f, 1280, 480, 12.0f},
                  {640, -5, 12.0f, 640, 720, 12.0f},
                  {640, 480, nan, 640, 480, 24.0f},
                  {INT_MAX, INT_MAX, inf, 1280, 720, 24.0f},
                  {32768, 1, 1.0e6f, 32768, 1, 1.0e6f}};
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.width);
        ZavoGlobals::ProjWidth = entry.width;
        ZavoGlobals::ProjHeight = entry.height;
        ZavoGlobals::ProjFPS = entry.fps;
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Width(), entry.heldWidth);
        EXPECT_EQ(doc->Height(), entry.heldHeight);
        EXPECT_EQ(doc->Fps(), entry.heldFps);
        auto* layer = dynamic_cast<MeshLayer*>(doc->Layer(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / static_cast<float>(entry.heldHeight));
    }
}

// A preference file holding one hand-written entry, loaded as start-up loads it.
class ZavoWndStoredPreferenceTest : public ZavoWndTest {
protected:
    void LoadStoredPreference(const char* key, const char* stored)
    {
        std::ofstream(At("user.settings"), std::ios::binary)
            << "\"" << key << "\"\t\"" << stored << "\"\n\"PF_Message_end\"\t\"TRUE\"\n";
        PF_Message prefs;
        ASSERT_TRUE(prefs.Load(At("user.settings").c_str()));
        ZavoGlobals::AssignFreshValues();
        ZavoGlobals::LoadGlobals(&prefs);
        ZavoGlobals::ShowPlayContolsAndViewSettings = true;
        ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
    }
};

// A frame written by hand into the preferences that no document may have
// gives new documents the factory frame instead: saved, they could not be
// opened again.
TEST_F(ZavoWndStoredPreferenceTest, ANewDocumentFromAStoredFrameNoDocumentMayHaveTakesTheFactoryFrame)
{
    const struct {
        const char* key;
        const char* stored;
        int width, height;
        float fps;
    } kCases[] = {
        {"ProjWidth", "0", 1280, 720, 24.0f},        {"ProjWidth", "-1280", 1280, 720, 24.0f},
        {"ProjWidth", "40000", 1280, 720, 24.0f},    {"ProjHeight", "99999999999", 1280, 720, 24.0f},
        {"ProjHeight", "wide", 1280, 720, 24.0f},    {"ProjFPS", "0", 1280, 720, 24.0f},
        {"ProjFPS", "1e9", 1280, 720, 24.0f},        {"ProjFPS", "nan", 1280, 720, 24.0f},
        {"ProjWidth", "640", 640, 720, 24.0f},       {"ProjFPS", "12.5", 1280, 720, 12.5f},
    };
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::string(entry.key) + " " + entry.stored);
        LoadStoredPreference(entry.key, entry.stored);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Width(), entry.width);
        EXPECT_EQ(doc->Height(), entry.height);
        EXPECT_FLOAT_EQ(doc->Fps(), entry.fps);
    }
}

// A stored document format that names no main document type gives the
// factory format, as a missing one does; 0 keeps naming without an extension.
TEST_F(ZavoWndStoredPreferenceTest, ANewDocumentFromAStoredFormatNoDocumentHasIsNamedInTheFactoryFormat)
{
    const struct {
        const char* stored;
        const char* name;
    } kCases[] = {{"999", "Untitled.zavo"},     {"-3", "Untitled.zavo"},    {"4", "Untitled.zavo"},
                  {"1000", "Untitled.zavo"},    {"3", "Untitled.zavoproj"}, {"21", "Untitled.orva"},
                  {"12", "Untitled.orviaproj"}, {"0", "Untitled"}};
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        LoadStoredPreference("ZavoDocumentFileFormat", entry.stored);
        Send(MainCommand::kFileNew);
        EXPECT_EQ(std::string(Window()->CurrentDocument()->Name().Buffer()), entry.name);
        Window()->CurrentDocument()->SetName("Named.zavo");  // the next one is Untitled again
    }
}

// Keys added to a new document's layer at frame 12, after its key at 0.
TEST_F(ZavoWndStoredPreferenceTest, ANewKeyFromAStoredInterpolationNoModeHasIsSmooth)
{
    const struct {
        const char* stored;
        int mode;
    } kCases[] = {{"12", INTERP_SMOOTH}, {"50", INTERP_SMOOTH}, {"2147483647", INTERP_SMOOTH},
                  {"99999999999", INTERP_SMOOTH}, {"0", INTERP_LINEAR}, {"3", INTERP_STEP},
                  {"11", INTERP_ELASTIC}, {"-1", INTERP_SMOOTH}, {"smooth", INTERP_SMOOTH}};
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        LoadStoredPreference("DefaultInterp", entry.stored);
        Send(MainCommand::kFileNew);
        ZavoLayer* layer = Window()->CurrentDocument()->Layer(0);
        ASSERT_NE(layer, nullptr);
        layer->fTranslation.SetValue(0, PF_Vector3(0, 0, 0));
        layer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
        EXPECT_EQ(layer->fTranslation.GetKeyInterpMode(12), entry.mode);
    }
}

// --- Document entries ---

TEST_F(ZavoWndTest, DocumentEntriesFollowTheOpenDocuments)
{
    OpenWindow();
    const int fixed = Layer()->fViewMenu->CountItems();
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Entries(), "21300 Untitled.zavo");
    EXPECT_EQ(Layer()->fViewMenu->CountItems(), fixed + 2);
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->OnFileActivate(1, false);
    Send(MainCommand::kFileClose);  // closes the second
    EXPECT_EQ(Entries(), "21300 Untitled.zavo, 21301 Untitled 3.zavo");
    EXPECT_EQ(NativeEntries(), "21300 Untitled.zavo, 21301 Untitled 3.zavo");
    Send(MainCommand::kFileCloseAll);
    EXPECT_EQ(Layer()->fViewMenu->CountItems(), fixed);
    EXPECT_EQ(NativeEntries(), "");
}

TEST_F(ZavoWndTest, EntriesStandInTabOrder)
{
    OpenWindow();
    RecordingTabs tabs;
    Window()->fDocumentTabWnd = &tabs;
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    tabs.fInsertAt = 0;  // the third tab comes first: the tabs read C, A, B
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Entries(), "21302 Untitled 3.zavo, 21300 Untitled.zavo, 21301 Untitled 2.zavo");
}

TEST_F(ZavoWndTest, ADocumentWithoutANameIsListedAsUntitled)
{
    MainLayer layer(PF_Rect(0, 0, 799, 599));
    ZavoDoc doc;
    doc.SetName("");
    layer.HandleDocumentAdded(&doc, 1);
    const PF_MenuItem* entry = layer.fViewMenu->ItemAt(layer.fViewMenu->CountItems() - 1);
    EXPECT_EQ(std::string(entry->fText.Buffer()), "(Untitled)");
    EXPECT_EQ(entry->fCommand, 21300);
    EXPECT_TRUE(entry->fBindingPath.IsEmpty());
}

TEST_F(ZavoWndTest, TheFortyNinthDocumentHasNoEntryAndClosingItKeepsTheOthers)
{
    OpenWindow();
    for (int i = 0; i < 49; ++i)
        Send(MainCommand::kFileNew);
    const int count = Layer()->fViewMenu->CountItems();
    const std::string before = Entries();
    EXPECT_EQ(std::count(before.begin(), before.end(), ','), 47);
    Send(MainCommand::kFileClose);  // the 49th is current
    EXPECT_EQ(Layer()->fViewMenu->CountItems(), count);
    EXPECT_EQ(Entries(), before);
    EXPECT_NE(Layer()->fViewMenu->FindItem(MainCommand::kViewShowDocumentTabs), nullptr);
}

// With more documents open than have entries, the document that moves up into
// the last place with an entry gets one: the first 48 are all listed, in the
// tabs' order, and the entries still end the menu after their separator.
TEST_F(ZavoWndTest, ClosingOneOfFiftyDocumentsListsTheOneThatMovesIntoTheLastEntry)
{
    const struct {
        const char* what;
        bool tabs;
    } kCases[] = {{"without tabs", false}, {"with tabs", true}};
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.what);
        RecordingTabs tabs;
        if (entry.tabs)
            Window()->fDocumentTabWnd = &tabs;
        for (int i = 0; i < 50; ++i) {
            tabs.fInsertAt = i == 48 ? 0 : -1;  // the 49th tab comes first
            Send(MainCommand::kFileNew);
            Window()->CurrentDocument()->SetName(("d" + std::to_string(i)).c_str());
            Layer()->RenameDocumentEntry(Window()->CurrentDocument());
        }
        const int count = Layer()->fViewMenu->CountItems();
        Window()->OnFileActivate(0, false);
        Send(MainCommand::kFileClose);
        EXPECT_EQ(Layer()->fViewMenu->CountItems(), count);
        std::vector<std::string> expected;
        for (int i = 1; i <= 48; ++i)
            expected.push_back(std::to_string(21300 + i - 1) + " d" + std::to_string(i));
        if (entry.tabs)
            std::rotate(expected.begin(), expected.end() - 1, expected.end());
        EXPECT_EQ(Entries(), Joined(expected));
        const PF_Menu& view = *Layer()->fViewMenu;
        EXPECT_EQ(view.ItemAt(view.CountItems() - 49)->fCommand, 0) << "the separator before the entries";
        Send(MainCommand::kFileCloseAll);
        Window()->fDocumentTabWnd = nullptr;
    }
}

// --- Canvas view ---

TEST_F(ZavoWndTest, ResetViewFitsTheFrameAndItsBoxes)
{
    ZavoDoc doc;
    doc.SetShape(1280, 720);
    ZavoView view(PF_Rect(0, 0, 799, 599), &doc, 15, false);
    view.ResetView(2);
    EXPECT_NEAR(view.Zoom(), 0.675f, 1e-5f);
    EXPECT_FLOAT_EQ(view.Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(view.Pan().y, 0.0f);
    // A vector layer of one point (as a file may hold it), and one whose
    // points repeat that place, has a box without extent: the point is
    // centred at the first zoom.
    auto* layer = new MeshLayer();
    layer->SetDoc(&doc);
    doc.Root()->AddLayer(layer, true);
    doc.SetSelLayer(layer, false, true);
    PF_Vector2 position(0.25f, -0.5f);
    auto* lone = new M_Point(0);
    lone->fAnimPos.SetValue(0, position);
    lone->fPos = position;
    layer->Mesh()->TakePoint(lone);
    for (const bool repeated : {false, true}) {
        if (repeated)
            layer->Mesh()->AddPoint(position, -1, 0);
        for (int i = 0; i < layer->Mesh()->CountPoints(); ++i)
            layer->Mesh()->Point(i)->fSelected = false;
        view.ResetView(2);
        view.ResetView(0);
        EXPECT_FLOAT_EQ(view.Zoom(), 0.9f) << repeated;
        EXPECT_NEAR(view.Pan().x, -0.25f, 1e-6f) << repeated;
        EXPECT_NEAR(view.Pan().y, 0.5f, 1e-6f) << repeated;
    }
    // One selected point fits as the whole layer does.
    layer->Mesh()->Point(0)->fSelected = true;
    view.SetViewTransform(3.0f, PF_Vector2(1, 1), 0.5f);
    view.ResetView(1);
    EXPECT_FLOAT_EQ(view.Zoom(), 0.9f);
    EXPECT_NEAR(view.Pan().x, -0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(view.Rotation(), 0.0f);
    // Points a hair apart fit at the canvas's closest zoom, not beyond it.
    PF_Vector2 beside = position + PF_Vector2(1e-6f, 1e-6f);
    layer->Mesh()->AddPoint(beside, -1, 0);
    view.ResetView(0);
    EXPECT_FLOAT_EQ(view.Zoom(), 10000.0f);
}

// Zoom To Layer on a layer with nothing to bound centres its origin at the
// first zoom; one whose transform a damaged file made endless shows the frame.
TEST_F(ZavoWndTest, ResetViewOnALayerWithoutABoxStaysInReach)
{
    ZavoDoc doc;
    doc.SetShape(1280, 720);
    ZavoView view(PF_Rect(0, 0, 799, 599), &doc, 15, false);
    auto* group = new GroupLayer();
    group->SetDoc(&doc);
    doc.Root()->AddLayer(group, true);
    doc.SetSelLayer(group, false, true);
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const struct {
        PF_Vector3 origin;
        float zoom;
        PF_Vector2 pan;
    } kCases[] = {
        {PF_Vector3(0.5f, -0.25f, 0.0f), 0.9f, PF_Vector2(-0.5f, 0.25f)},
        {PF_Vector3(nan, 0.0f, 0.0f), 0.675f, PF_Vector2(0.0f, 0.0f)},
        {PF_Vector3(inf, -inf, 0.0f), 0.675f, PF_Vector2(0.0f, 0.0f)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.origin.x);
        group->fTranslation.SetValue(0, c.origin);
        view.SetViewTransform(3.0f, PF_Vector2(1, 1), 0.5f);
        view.ResetView(0);
        EXPECT_NEAR(view.Zoom(), c.zoom, 1e-5f);
        EXPECT_NEAR(view.Pan().x, c.pan.x, 1e-6f);
        EXPECT_NEAR(view.Pan().y, c.pan.y, 1e-6f);
    }
    // Points without a place are left out of a vector layer's box: with none
    // left the frame shows.
    auto* layer = new MeshLayer();
    layer->SetDoc(&doc);
    doc.Root()->AddLayer(layer, true);
    doc.SetSelLayer(layer, false, true);
    PF_Vector2 placeless[] = {{nan, 0.0f}, {0.0f, nan}}, placed[] = {{0.5f, 0.25f}, {-0.5f, -0.25f}};
    for (PF_Vector2& point : placeless)
        layer->Mesh()->AddPoint(point, -1, 0);
    view.ResetView(0);
    EXPECT_NEAR(view.Zoom(), 0.675f, 1e-5f);
    EXPECT_NEAR(view.Pan().x, 0.0f, 1e-6f);
    for (PF_Vector2& point : placed)
        layer->Mesh()->AddPoint(point, -1, 0);
    view.ResetView(0);
    EXPECT_NEAR(view.Zoom(), 0.9f * std::min((800.0f / 600.0f) / 0.5f, 1.0f / 0.25f), 1e-5f);
    EXPECT_NEAR(view.Pan().x, 0.0f, 1e-6f);
    EXPECT_NEAR(view.Pan().y, 0.0f, 1e-6f);
}

TEST_F(ZavoWndTest, AFifthViewEmptiesTheSlotsAndTakesTheFirst)
{
    ZavoDoc doc;
    std::vector<std::unique_ptr<ZavoView>> views;
    for (int i = 0; i < 5; ++i) {
        views.push_back(std::make_unique<ZavoView>(PF_Rect(0, 0, 99, 99), &doc, 15, false));
        views.back()->ResetView(2);
        EXPECT_EQ(doc.fCurViewport, i % 4);
    }
    EXPECT_EQ(doc.fViewportViews[0], views[4].get());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(doc.fViewportViews[static_cast<size_t>(i)], nullptr);
    views[4]->ResetView(2);
    EXPECT_EQ(doc.fCurViewport, 0);
}

// A document whose views go while it stays open keeps no pointer to them.
TEST_F(ZavoWndTest, ADocumentLeftBehindPointsAtNoneOfItsGoneViews)
{
    const struct {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"a new document", [this] { Send(MainCommand::kFileNew); }},
        {"another tab", [this] { Window()->OnFileActivate(1, false); }},
        {"one view", [this] { SendToLayer(MainCommand::kSingleView); }},
    };
    OpenWindow();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Send(MainCommand::kFileNew);
        Send(MainCommand::kFileNew);
        Window()->OnFileActivate(0, false);
        ZavoDoc* first = Window()->CurrentDocument();
        SendToLayer(MainCommand::kFourWayView);
        for (ZavoView* view : Layer()->fViews)
            view->ResetView(2);
        ASSERT_EQ(first->fCurView, Layer()->fViews[3]);
        ASSERT_EQ(first->fViewportViews[0], Layer()->fViews[0]);
        entry.leave();
        const auto& live = Layer()->fViews;
        const auto goneOrLive = [&live](const ZavoView* held) {
            return !held || std::find(live.begin(), live.end(), held) != live.end();
        };
        EXPECT_TRUE(goneOrLive(first->fCurView));
        EXPECT_TRUE(std::all_of(first->fViewportViews.begin(), first->fViewportViews.end(), goneOrLive));
        Send(MainCommand::kFileCloseAll);
    }
}

// The point under the pixel on the layer's plane, found as a ray through the
// scene meeting that plane, solved here without the view's own steps.
TEST_F(ZavoWndTest, Point2VecAgreesWithARayPlaneIntersection)
{
    ZavoDoc doc;
    doc.SetShape(800, 600);
    ZavoView view(PF_Rect(0, 0, 399, 299), &doc, 15, false);
    view.SetViewTransform(0.8f, PF_Vector2(0.1f, -0.2f), 0.3f);
    const struct {
        float rx, ry, tx, ty, tz, s;
    } kPlanes[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {0.4f, 0.0f, 0.2f, -0.1f, 0.3f, 1.5f},
        {0.3f, -0.6f, -0.3f, 0.2f, -0.4f, 0.7f},
    };
    const PF_Point kPoints[] = {{0, 0}, {200, 150}, {399, 10}, {57, 281}};
    for (const auto& plane : kPlanes) {
        PF_Matrix m;
        m.Identity();
        m.Translate(plane.tx, plane.ty, plane.tz);
        m.Rotate(0, plane.rx);
        m.Rotate(1, plane.ry);
        m.Scale(plane.s, plane.s, plane.s);
        for (PF_Point pt : kPoints) {
            SCOPED_TRACE(pt.x * 1000 + pt.y);
            const PF_Vector2 got = view.Point2Vec(pt, &m);
            const PF_Vector2 want = RayPlane(view, pt, m);
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
        }
    }
}

TEST_F(ZavoWndTest, TracingImageNeedsAnExistingFile)
{
    ZavoDoc doc;
    ZavoView view(PF_Rect(0, 0, 99, 99), &doc, 15, false);
    std::filesystem::create_directories(At("folder.png"));
    std::ofstream(At("picture.png")) << "x";
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    const struct {
        std::string path;
        bool enabled;
    } kCases[] = {{"", false},           {At("missing.png"), false}, {At("folder.png"), false},
                  {At("pipe.png"), false}, {"/dev/zero", false},       {At("picture.png"), true}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.path);
        view.SetTracingImage(entry.path.c_str());
        EXPECT_TRUE(view.IsTracingOn());
        EXPECT_EQ(view.IsTracingEnabled(), entry.enabled);
    }
    doc.SetStereoSeparation(0.0f);
    view.TurnStereoOn(true);
    EXPECT_FALSE(view.IsStereoOn());
}

// --- View state ---

TEST_F(ZavoWndTest, AFourWayLayoutIsSavedWithTheDocumentAndReopensTheSame)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kFourWayView);
    ASSERT_EQ(Layer()->Layout(), 4);
    const PF_Rect bounds = Layer()->ViewportBounds();
    Layer()->ResizeViewPorts(PF_Point(bounds.left + 300, bounds.top + 100), 3);
    for (int i = 0; i < 4; ++i)
        Layer()->fViews[static_cast<size_t>(i)]->SetViewTransform(0.5f + static_cast<float>(i), PF_Vector2(0.1f * i, 0),
                                                                 0.0f);
    const float left = static_cast<float>(Layer()->fViews[0]->Width()) /
                       static_cast<float>(Layer()->fViews[0]->Width() + Layer()->fViews[1]->Width());
    const float top = static_cast<float>(Layer()->fViews[0]->Height()) /
                      static_cast<float>(Layer()->fViews[0]->Height() + Layer()->fViews[3]->Height());
    Window()->SaveDocumentViewState(false);
    const std::string path = At("four.zavoproj");
    ASSERT_TRUE(SaveCurrentDocument(path));
    const std::string text = ReadFile(path);
    for (const char* key : {"\"DocState_zoom0\"", "\"DocState_zoom1\"", "\"DocState_zoom2\"", "\"DocState_zoom3\"",
                            "\"DocState_viewPortLeftWidthPct\"", "\"DocState_viewPortTopWidthPct\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    Send(MainCommand::kFileCloseAll);
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    Window()->OpenFile(path.c_str(), false);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(Layer()->Layout(), 4);
    EXPECT_NEAR(static_cast<float>(Layer()->fViews[0]->Width()) /
                    static_cast<float>(Layer()->fViews[0]->Width() + Layer()->fViews[1]->Width()),
                left, 0.01f);
    EXPECT_NEAR(static_cast<float>(Layer()->fViews[0]->Height()) /
                    static_cast<float>(Layer()->fViews[0]->Height() + Layer()->fViews[3]->Height()),
                top, 0.01f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Layer()->fViews[static_cast<size_t>(i)]->Zoom(), 0.5f + static_cast<float>(i));
}

// Going back to a document puts the dividers where they were, however often:
// near an edge they crept towards it by a pixel or two at every return.
TEST_F(ZavoWndTest, DividersStayPutAcrossReturnsToADocument)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->OnFileActivate(0, false);
    SendToLayer(MainCommand::kFourWayView);
    ASSERT_EQ(Layer()->Layout(), 4);
    const PF_Rect bounds = Layer()->ViewportBounds();
    Layer()->ResizeViewPorts(PF_Point(bounds.left + 100, bounds.bottom - 90), 3);
    const auto frames = [this] {
        std::vector<PF_Rect> all;
        for (const ZavoView* view : Layer()->fViews)
            all.push_back(view->Frame());
        return all;
    };
    const std::vector<PF_Rect> before = frames();
    for (int i = 0; i < 5; ++i) {
        Window()->OnFileActivate(1, false);
        Window()->OnFileActivate(0, false);
    }
    ASSERT_EQ(Layer()->Layout(), 4);
    const std::vector<PF_Rect> after = frames();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].left, before[i].left);
        EXPECT_EQ(after[i].right, before[i].right);
        EXPECT_EQ(after[i].top, before[i].top);
        EXPECT_EQ(after[i].bottom, before[i].bottom);
    }
}

// A view state edited by hand reopens with what the views can show: the split
// held to the viewport bounds, a zoom no view can take left at the fresh one.
TEST_F(ZavoWndTest, AViewStateEditedByHandReopensWithinWhatTheViewsCanShow)
{
    constexpr float kFresh = -1.0f;  // the zoom the reopened view starts with, not the stored one
    const struct {
        const char* key;
        const char* stored;
        bool leftWider;
        float zoom;
    } kCases[] = {
        {"DocState_viewPortLeftWidthPct", "1e39", true, 2.0f}, {"DocState_viewPortLeftWidthPct", "3e38", true, 2.0f},
        {"DocState_viewPortLeftWidthPct", "-3e38", false, 2.0f}, {"DocState_zoom0", "0", false, kFresh},
        {"DocState_zoom0", "-2", false, kFresh}, {"DocState_zoom0", "3e38", false, kFresh},
        {"DocState_zoom0", "1e39", false, kFresh}, {"DocState_zoom0", "2.5", false, 2.5f},
    };
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::string(entry.key) + " " + entry.stored);
        Send(MainCommand::kFileNew);
        SendToLayer(MainCommand::kSideBySideView);
        const PF_Rect bounds = Layer()->ViewportBounds();
        Layer()->ResizeViewPorts(PF_Point(bounds.left + (bounds.right - bounds.left) / 3, bounds.top), 3);
        Layer()->fViews[0]->SetViewTransform(2.0f, PF_Vector2(0, 0), 0.0f);
        Window()->SaveDocumentViewState(false);
        const std::string path = At("edited.zavoproj");
        ASSERT_TRUE(SaveCurrentDocument(path));
        std::string text = ReadFile(path);
        ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, entry.key, entry.stored));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Send(MainCommand::kFileCloseAll);
        Window()->OpenFile(path.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        ASSERT_EQ(Layer()->Layout(), 2);
        EXPECT_EQ(Layer()->fViews[0]->Width() > Layer()->fViews[1]->Width(), entry.leftWider);
        EXPECT_GT(Layer()->fViews[0]->Width(), 0);
        EXPECT_GT(Layer()->fViews[1]->Width(), 0);
        const float zoom = Layer()->fViews[0]->Zoom();
        if (entry.zoom == kFresh) {
            EXPECT_GE(zoom, 0.01f);
            EXPECT_LE(zoom, 10000.0f);
            EXPECT_NE(zoom, std::strtof(entry.stored, nullptr));
        } else {
            EXPECT_FLOAT_EQ(zoom, entry.zoom);
        }
        Send(MainCommand::kFileCloseAll);
    }
}

// A grid style edited by hand to one the grid settings do not offer reopens
// as the square grid, which the grid draws and snaps to.
TEST_F(ZavoWndTest, AGridStyleEditedByHandReopensAsOneTheGridSettingsOffer)
{
    const struct {
        const char* stored;
        int style;
    } kCases[] = {{"2", 2}, {"3", 0}, {"-1", 0}, {"2147483647", 0}};
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        Send(MainCommand::kFileNew);
        Window()->SaveDocumentViewState(false);
        const std::string path = At("grid.zavoproj");
        ASSERT_TRUE(SaveCurrentDocument(path));
        std::string text = ReadFile(path);
        ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, "DocState_gridStyle", entry.stored));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Send(MainCommand::kFileCloseAll);
        ZavoGlobals::GridStyle = 1;
        Window()->OpenFile(path.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(ZavoGlobals::GridStyle, entry.style);
        Send(MainCommand::kFileCloseAll);
    }
    ZavoGlobals::GridStyle = 0;
}

// A grid spacing edited by hand to one the grid settings do not offer reopens
// as the spacing new documents get, which the grid draws and snaps to.
TEST_F(ZavoWndTest, AGridSizeEditedByHandReopensAsOneTheGridSettingsOffer)
{
    const struct {
        const char* stored;
        int size;
    } kCases[] = {{"7", 7}, {"1024", 1024}, {"0", 20}, {"-5", 20}, {"1025", 20}, {"-2147483648", 20}};
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        Send(MainCommand::kFileNew);
        Window()->SaveDocumentViewState(false);
        const std::string path = At("spacing.zavoproj");
        ASSERT_TRUE(SaveCurrentDocument(path));
        std::string text = ReadFile(path);
        ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, "DocState_gridSize", entry.stored));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Send(MainCommand::kFileCloseAll);
        ZavoGlobals::GridSize = 50;
        Window()->OpenFile(path.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(ZavoGlobals::GridSize, entry.size);
        Send(MainCommand::kFileCloseAll);
    }
    ZavoGlobals::GridSize = 20;
}

// A play range edited by hand, or left out of the file, reopens as marks the
// timeline's ruler could have set: none before frame 1, no end before the start.
TEST_F(ZavoWndTest, APlayRangeEditedByHandReopensAsMarksTheRulerSets)
{
    constexpr const char* kGone = nullptr;  // the key is taken out of the file
    const struct {
        const char* start;
        const char* end;
        int playStart, playEnd;
    } kCases[] = {
        {"5", "9", 5, 9},
        {kGone, kGone, -1, -1},
        {"0", "0", -1, -1},
        {"9", "5", 9, -1},
        {"-2147483648", "2147483647", -1, 2147483647},
        {"2147483647", "3", 2147483647, -1},
    };
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::string(entry.start ? entry.start : "gone") + " " + (entry.end ? entry.end : "gone"));
        Send(MainCommand::kFileNew);
        ZavoGlobals::PlayStart = 5;
        ZavoGlobals::PlayEnd = 9;
        Window()->SaveDocumentViewState(false);
        const std::string path = At("range.zavoproj");
        ASSERT_TRUE(SaveCurrentDocument(path));
        std::string text = ReadFile(path);
        ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, "DocState_playStart", entry.start));
        ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, "DocState_playEnd", entry.end));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Send(MainCommand::kFileCloseAll);
        ZavoGlobals::PlayStart = ZavoGlobals::PlayEnd = 2;
        Window()->OpenFile(path.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(ZavoGlobals::PlayStart, entry.playStart);
        EXPECT_EQ(ZavoGlobals::PlayEnd, entry.playEnd);
        Send(MainCommand::kFileCloseAll);
    }
    ZavoGlobals::PlayStart = ZavoGlobals::PlayEnd = -1;
}

// Turns, pans and orbits edited by hand to numbers no view can show (an endless
// angle or distance) reopen as the fresh view; an orbit within reach is held
// to what the view's own navigation reaches.
TEST_F(ZavoWndTest, AViewStateTurnedOrOrbitedOutOfReachReopensShowingTheCanvas)
{
    constexpr float kNotOrbiting = -1.0f;
    const struct {
        std::vector<std::pair<const char*, const char*>> edits;
        float rotation, panX, radius, pitch;
    } kCases[] = {
        {{{"DocState_rotation0", "1e39"}}, 0.0f, 0.0f, kNotOrbiting, 0.0f},
        {{{"DocState_rotation0", "0.5"}}, 0.5f, 0.0f, kNotOrbiting, 0.0f},
        {{{"DocState_viewOffset0", "{\"x\":1e39,\"y\":0}"}}, 0.0f, 0.0f, kNotOrbiting, 0.0f},
        {{{"DocState_enableOutsideView0", "true"}, {"DocState_outsideViewRadius0", "1e39"}}, 0.0f, 0.0f, kNotOrbiting,
         0.0f},
        {{{"DocState_enableOutsideView0", "true"}, {"DocState_outsideViewYaw0", "-1e39"}}, 0.0f, 0.0f, kNotOrbiting,
         0.0f},
        {{{"DocState_enableOutsideView0", "true"}, {"DocState_outsideViewRadius0", "0"}}, 0.0f, 0.0f, 0.01f, 0.0f},
        {{{"DocState_enableOutsideView0", "true"}, {"DocState_outsideViewRadius0", "9"},
          {"DocState_outsideViewPitch0", "3"}},
         0.0f, 0.0f, 9.0f, 1.5607964f},
    };
    PF_App::gApp->fPrefs.Set("SaveViewportState", true);
    OpenWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::string(entry.edits.back().first) + " " + entry.edits.back().second);
        Send(MainCommand::kFileNew);
        Window()->SaveDocumentViewState(false);
        const std::string path = At("edited.zavoproj");
        ASSERT_TRUE(SaveCurrentDocument(path));
        std::string text = ReadFile(path);
        for (const auto& [key, stored] : entry.edits)
            ASSERT_NO_FATAL_FAILURE(EditSavedValue(text, key, stored));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Send(MainCommand::kFileCloseAll);
        Window()->OpenFile(path.c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 1);
        ZavoView& view = *Layer()->fViews[0];
        EXPECT_FLOAT_EQ(view.Rotation(), entry.rotation);
        EXPECT_FLOAT_EQ(view.Pan().x, entry.panX);
        const ZavoDoc& doc = *Window()->CurrentDocument();
        const auto slot = static_cast<size_t>(doc.fCurViewport);
        ASSERT_LT(slot, doc.fOutsideViewEnabled.size());
        EXPECT_EQ(doc.fOutsideViewEnabled[slot], entry.radius != kNotOrbiting);
        if (entry.radius != kNotOrbiting) {
            EXPECT_FLOAT_EQ(doc.fOutsideViewRadius[slot], entry.radius);
            EXPECT_FLOAT_EQ(doc.fOutsideViewPitch[slot], entry.pitch);
        }
        Send(MainCommand::kFileCloseAll);
    }
}

TEST_F(ZavoWndTest, WithoutSavedViewportsAFreshDocumentKeepsOneViewport)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kOverUnderView);
    const std::string path = At("two.zavoproj");
    Window()->SaveDocumentViewState(false);
    ASSERT_TRUE(SaveCurrentDocument(path));
    Send(MainCommand::kFileCloseAll);
    PF_App::gApp->fPrefs.Set("SaveViewportState", false);
    Window()->OpenFile(path.c_str(), false);
    EXPECT_EQ(Layer()->Layout(), 1);
    // Switching back to a document with a valid record restores it.
    Send(MainCommand::kFileNew);
    Window()->OnFileActivate(0, false);
    EXPECT_EQ(Layer()->Layout(), 1);
    SendToLayer(MainCommand::kOverUnderView);
    Window()->OnFileActivate(1, false);
    Window()->OnFileActivate(0, false);
    EXPECT_EQ(Layer()->Layout(), 3);
}

// --- Autosave names ---

TEST_F(ZavoWndTest, AutosaveNamesStayInTheAutosaveFolder)
{
    OpenWindow();
    Window()->SetAutosaveFolder(PF_Path(At("autosave").c_str()));
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    const struct {
        const char* name;
        const char* uuid;
        int format;
        const char* expected;  // the file name; "*" stands for a fresh identifier
    } kCases[] = {
        {"a.b.zavo", "ABC-123", 1, "Autosave_a.b_ABC-123.zavo"},
        {"plain", "0f", 3, "Autosave_plain_0f.zavoproj"},
        {"x.zavo", "12", 2, "Autosave_x_12.zavo"},
        {"x.zavo", "12", 10, "Autosave_x_12.zavo"},
        {"../../x.zavo", "12", 1, "Autosave_....x_12.zavo"},
        {"x.zavo", "../../x", 1, "Autosave_x_*.zavo"},
        {"x.zavo", "", 1, "Autosave_x_*.zavo"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name + std::string(" ") + entry.uuid);
        ZavoGlobals::ZavoDocumentFileFormat = entry.format;
        doc->SetName(entry.name);
        doc->fDocUUID = entry.uuid;
        Window()->UpdateAutosavePath();
        const std::filesystem::path path(Window()->AutosavePath().Buffer());
        EXPECT_EQ(path.parent_path().parent_path().string(), At("autosave"));  // in the window's own folder
        const std::string name = path.filename().string();
        const std::string expected = entry.expected;
        const size_t star = expected.find('*');
        if (star == std::string::npos) {
            EXPECT_EQ(name, expected);
        } else {
            EXPECT_EQ(name.substr(0, star), expected.substr(0, star));
            EXPECT_EQ(name.size() - star - 36, expected.size() - star - 1) << name;
        }
    }
    ZavoGlobals::ZavoDocumentFileFormat = 1;
    // Two documents of one name differ by their identifiers.
    doc->SetName("same.zavo");
    Window()->UpdateAutosavePath();
    const std::string first = Window()->AutosavePath().Buffer();
    Send(MainCommand::kFileNew);
    Window()->CurrentDocument()->SetName("same.zavo");
    Window()->UpdateAutosavePath();
    EXPECT_NE(std::string(Window()->AutosavePath().Buffer()), first);
}

// --- Closing and quitting ---

TEST_F(ZavoWndTest, QuittingAsksEachModifiedDocumentInTurnAndStopsAtCancel)
{
    OpenWindow();
    for (int i = 0; i < 3; ++i) {
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetDirty();
    }
    Answer(PF_ModalAnswer::Button("alert", 1));  // the first: don't save
    Answer(PF_ModalAnswer::Button("alert", 2));  // the second: cancel
    EXPECT_FALSE(Window()->CloseOK());
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(Window()->DocumentCount(), 2);
    for (int i = 0; i < 2; ++i)
        Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_TRUE(Window()->CloseOK());
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// A revert cannot be undone, so its question has no default: Return and
// Escape keep the changes, and only the Revert button's letter reverts.
TEST_F(ZavoWndTest, OnlyTheRevertButtonItselfRevertsFromTheKeyboard)
{
    OpenWindow();
    ZavoGlobals::ConfirmRevertDocument = true;
    const struct {
        int key;
        const char* text;
        bool reverts;
    } cases[] = {{Qt::Key_Return, "\r", false}, {Qt::Key_Escape, "\x1b", false}, {Qt::Key_R, "r", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Send(MainCommand::kFileNew);
        Window()->CurrentDocument()->SetName("changed.zavo");
        Window()->CurrentDocument()->SetDirty();
        Answer(PF_ModalAnswer::Callback("alert", [&c](PF_ModalRun& run) {
            Key(static_cast<QWidget*>(run.fPanel), c.key, Qt::NoModifier, QString::fromLatin1(c.text));
            run.fDismiss();  // ends a run the key left open
        }));
        Send(MainCommand::kFileRevert);
        EXPECT_EQ(Window()->CurrentDocument()->Name() != PF_String("changed.zavo"), c.reverts);
        Window()->CurrentDocument()->fDirty = false;
    }
}

TEST_F(ZavoWndTest, QuittingAsksBothExportWindows)
{
    OpenWindow();
    RecordingPanel exporter, batch;
    batch.fMayClose = false;
    Window()->fExporterWnd = &exporter;
    Window()->fBatchExportWnd = &batch;
    EXPECT_FALSE(Window()->CloseOK());
    EXPECT_EQ(batch.fCloseQuestions, 1);
    EXPECT_FALSE(exporter.fClosed);
    batch.fMayClose = true;
    EXPECT_TRUE(Window()->CloseOK());
    EXPECT_TRUE(exporter.fClosed);
    EXPECT_TRUE(batch.fClosed);
}

TEST_F(ZavoWndTest, HandedOverFilesOpenOnlyAfterTheMarker)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    const std::string a = At("a.zavoproj"), b = At("b.zavoproj");
    ASSERT_TRUE(SaveCurrentDocument(a));
    ASSERT_TRUE(SaveCurrentDocument(b));
    Send(MainCommand::kFileCloseAll);
    const std::string paths = "\t" + a + "\t" + b;
    Window()->OnCopyData(paths.data(), static_cast<int>(paths.size()));
    EXPECT_EQ(Window()->DocumentCount(), 0);
    const std::string data = ZavoWnd::kOpenFilesMarker + paths;
    Window()->OnCopyData(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(Window()->DocumentCount(), 2);
    Window()->OnCopyData(ZavoWnd::kOpenFilesMarker, 10);
    EXPECT_EQ(Window()->DocumentCount(), 2);
}

TEST_F(ZavoWndTest, SizeLimitsWithoutAMainLayer)
{
    TestWnd window(PF_Rect(0, 0, 99, 99));
    PF_Point min, max;
    window.GetMinMaxSize(&min, &max);
    EXPECT_EQ(min.x, 300);
    EXPECT_EQ(min.y, 200);
    EXPECT_EQ(max.x, 8192);
    EXPECT_EQ(max.y, 8192);
}

TEST_F(ZavoWndTest, AStoredShapeLargerThanTheScreenIsClipped)
{
    PF_App::gApp->fPrefs.Set("ZavoWnd_shape", "4000 3000");
    OpenWindow();
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect content = Window()->ContentBounds();
    EXPECT_LE(content.right - content.left, screen.visibleFrame.right - screen.visibleFrame.left);
    EXPECT_LE(content.bottom - content.top, screen.visibleFrame.bottom - screen.visibleFrame.top);
}

// Only a clipped direction moves to the usable area's edge; the other keeps
// its stored size and place.
TEST_F(ZavoWndTest, AClippedWindowMovesToTheScreensEdgeInTheClippedDirectionsOnly)
{
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    const PF_Rect area = screen.visibleFrame;  // right and bottom lie one past the last pixel
    const int usableWidth = area.right - area.left, usableHeight = area.bottom - area.top;
    const PF_Point stored(area.left + 20, area.top + 30);
    const struct {
        int width, height;
        bool clipsWidth, clipsHeight;
    } kCases[] = {{4000, usableHeight / 2, true, false}, {usableWidth / 2, 3000, false, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        PF_App::gApp->fPrefs.Set("ZavoWnd_shape", (std::to_string(c.width) + " " + std::to_string(c.height)).c_str());
        PF_App::gApp->fPrefs.Set("ZavoWnd_location",
                                 (std::to_string(stored.x) + " " + std::to_string(stored.y)).c_str());
        OpenWindow();
        const PF_Rect content = Window()->ContentBounds();
        EXPECT_EQ(content.right - content.left + 1, c.clipsWidth ? usableWidth : c.width);
        EXPECT_EQ(content.bottom - content.top + 1, c.clipsHeight ? usableHeight : c.height);
        const PF_Point location = Window()->GetLocation();
        EXPECT_EQ(location.x, c.clipsWidth ? area.left : stored.x);
        EXPECT_EQ(location.y, c.clipsHeight ? area.top : stored.y);
        CloseWindow();
    }
}

// The start-up splash: the bare picture, without the About box's version line
// and credits, shown before the window is built, until its three seconds have
// passed or at once on a click or a key. The splash stops ticking as it ends;
// one that did not end by the input runs out its time instead.
TEST_F(ZavoWndTest, TheStartupSplashShowsUntilItsTimeOrAClickOrAKey)
{
    const std::string picture = "Images/splash/zad/splash.EN.png";
    std::filesystem::create_directories(std::filesystem::path(At("resources/" + picture)).parent_path());
    std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/" + picture, At("resources/" + picture));
    std::filesystem::create_directories(At("resources/Text"));
    std::ofstream(At("resources/Text/thisapp_credits.txt")) << ".Zavo\nmade by us\nand friends\n";
    const QImage expected = QImage(QString::fromStdString(At("resources/" + picture))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    ASSERT_TRUE(PF_Font::InitFreeType());
    const std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    ASSERT_TRUE(font) << "the DejaVu fonts are needed";
    const SmallFonts fonts(font.get());
    const struct {
        const char* ending;
        std::function<void(QWidget*)> end;
    } kCases[] = {
        {"time", [this](QWidget*) { Advance(0.2), Advance(0.05); }},
        {"click", [](QWidget* splash) { Click(splash, QPoint(20, 20)); }},
        {"key", [](QWidget* splash) { Key(splash, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ending);
        PF_ModalAnswers::LetSplashShow(true);
        bool openBeforeTheWindow = false, stopped = false;
        QImage shown;
        QPointer<QWidget> splash;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            splash = static_cast<QWidget*>(run.fPanel);
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            const auto* layer = window ? dynamic_cast<AboutLayer*>(window->LayerAt(0)) : nullptr;
            if (!layer) {
                ADD_FAILURE() << "no splash";
                return run.fEnd(0);
            }
            // Tick by tick to 2.9 seconds: credits would have scrolled well in.
            for (int tick = 0; tick < 72; ++tick)
                Advance(0.04);
            Advance(0.02);
            openBeforeTheWindow = splash->isVisible() && !Layer();
            shown = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
            c.end(splash);
            const int ticks = layer->fScrollOffset;
            Advance(0.5);
            stopped = layer->fScrollOffset == ticks;
            run.fEnd(0);  // the loop is still ours: ending it again only keeps a broken splash from holding the test
        }));
        OpenWindow();
        EXPECT_TRUE(openBeforeTheWindow);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(DifferingPixels(shown, expected), 0);
        EXPECT_NE(Layer(), nullptr);
        ProcessEvents();
        EXPECT_TRUE(!splash || !splash->isVisible());
        delete fWindow;
        fWindow = nullptr;
    }
}

// The window may go full screen; it opens full screen again when it was full
// screen as it closed, and in a window when it was in one.
TEST_F(ZavoWndTest, AWindowClosedFullScreenOpensFullScreen)
{
    const struct {
        bool launchFullScreen;
        bool toggled;  // the user switches full screen before the end
        bool storedAfter;
    } kCases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.launchFullScreen);
        ZavoGlobals::LaunchInFullScreenMode = c.launchFullScreen;
        OpenWindow();
        ProcessEvents();
        EXPECT_EQ(Window()->FullScreenBehaviour(), PF_Wnd::kFullScreenPrimary);
        EXPECT_EQ(Window()->IsFullScreen(), c.launchFullScreen);
        if (c.toggled)
            Window()->ToggleFullScreen();
        ProcessEvents();
        Window()->OnClose();
        EXPECT_EQ(ZavoGlobals::LaunchInFullScreenMode, c.storedAfter);
        delete fWindow;
        fWindow = nullptr;
    }
}

// --- Main layer ---

TEST_F(ZavoWndTest, TheStatusBarSitsAtTheTopOrTheBottom)
{
    for (bool top : {true, false}) {
        SCOPED_TRACE(top);
        ZavoGlobals::TopStatusBar = top;
        MainLayer layer(PF_Rect(0, 0, 799, 599));
        const PF_Rect status = layer.fStatusBar->Frame();
        const PF_Rect bottom = layer.fBottomBar->Frame();
        if (top) {
            EXPECT_EQ(status.top, layer.fTopBar->Frame().bottom + 1);
            EXPECT_EQ(bottom.bottom, 598);
        } else {
            EXPECT_EQ(status.bottom, 599);
            EXPECT_EQ(bottom.bottom, status.top - 1);
        }
    }
    ZavoGlobals::TopStatusBar = false;
    ZavoGlobals::ShowPlayContolsAndViewSettings = false;
    MainLayer hidden(PF_Rect(0, 0, 799, 599));
    EXPECT_EQ(hidden.fBottomBar->Parent(), nullptr);
    const PF_View* bar = hidden.fBottomBar;
    EXPECT_EQ(std::find(hidden.Views().begin(), hidden.Views().end(), bar), hidden.Views().end());
    ZavoGlobals::ShowPlayContolsAndViewSettings = true;
}

// Scripts may set the setting behind View > Show Play & View Controls at any
// time: the bar is still shown once, laid out as shown, and deleted once.
TEST_F(ZavoWndTest, TheBottomBarIsShownOnceWhateverAScriptMadeOfItsSetting)
{
    OpenWindow();
    const auto listed = [this] {
        return std::count(Layer()->Views().begin(), Layer()->Views().end(), Layer()->fBottomBar);
    };
    ZavoGlobals::ShowPlayContolsAndViewSettings = false;  // ZAVO.ZavoGlobals in a script
    SendToLayer(MainCommand::kViewShowPlayViewControls);
    EXPECT_EQ(listed(), 1);
    ZavoGlobals::ShowPlayContolsAndViewSettings = true;
    SendToLayer(MainCommand::kViewShowPlayViewControls);
    EXPECT_EQ(listed(), 0);
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Layer()->fViews[0]->Frame().bottom, Layer()->fBottomBar->Frame().bottom) << "no gap for a hidden bar";
    SendToLayer(MainCommand::kViewShowPlayViewControls);
    ZavoGlobals::ShowPlayContolsAndViewSettings = false;
    Window()->OnClose();
    delete fWindow;  // the bar, still a child, goes with the layer and no second time
    fWindow = nullptr;
    ZavoGlobals::ShowPlayContolsAndViewSettings = true;
}

// A script may move the status bar's setting either way: the next layout
// puts the bar where the setting says and the bottom bar beside it.
TEST_F(ZavoWndTest, TheLayoutPutsTheStatusBarWhereItsSettingSaysNow)
{
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top);
        ZavoGlobals::TopStatusBar = !top;
        OpenWindow();
        ZavoGlobals::TopStatusBar = top;  // ZAVO.ZavoGlobals in a script
        Layer()->DockView(nullptr);
        const PF_Rect status = Layer()->fStatusBar->Frame();
        const PF_Rect bottom = Layer()->fBottomBar->Frame();
        if (top) {
            EXPECT_EQ(status.top, Layer()->fTopBar->Frame().bottom + 1);
            EXPECT_EQ(bottom.bottom, Layer()->Height() - 2);
        } else {
            EXPECT_EQ(status.bottom, Layer()->Height() - 1);
            EXPECT_EQ(bottom.bottom, status.top - 1);
        }
        Window()->OnClose();
        delete fWindow;
        fWindow = nullptr;
    }
    ZavoGlobals::TopStatusBar = false;
}

TEST_F(ZavoWndTest, DockingGroupsBringPanelsToTheFront)
{
    MainLayer layer(PF_Rect(0, 0, 799, 599));
    const char* kGroup = "kDockingTabGroupName_LayerWnd";
    auto* first = new NamedPanel("LayerWnd", kGroup);
    auto* second = new NamedPanel("ActionWnd", kGroup);
    PF_TabView* group = layer.DockingGroup(kGroup);
    ASSERT_NE(group, nullptr);
    group->InsertTab("Layers", first, group->TabCount(), nullptr);
    // A lone tab is not switched to, even when it matches.
    layer.ActivateDockingGroupTab(kGroup, PF_String("LayerWnd"));
    group->InsertTab("Actions", second, group->TabCount(), nullptr);
    group->ActivateTab(1);
    EXPECT_EQ(layer.ActiveViewForDockingGroup(kGroup), second);
    layer.ActivateDockingGroupTab(kGroup, PF_String("LayerWnd"));
    EXPECT_EQ(layer.ActiveViewForDockingGroup(kGroup), first);
    layer.ActivateDockingGroupTab(second);
    EXPECT_EQ(layer.ActiveViewForDockingGroup(kGroup), second);
    layer.ActivateDockingGroupTab(nullptr);
    EXPECT_EQ(layer.ActiveViewForDockingGroup(kGroup), second);
    EXPECT_EQ(layer.ActiveViewForDockingGroup("kDockingTabGroupName_Other"), nullptr);
    EXPECT_EQ(layer.DockingGroup("kDockingTabGroupName_ToolWnd"), layer.fToolGroupTabs);
}

// --- Internal messages ---

TEST_F(ZavoWndTest, DroppedFilesComeFromPathOrAnUnbrokenNumberedList)
{
    OpenWindow();
    const struct {
        std::vector<std::pair<const char*, const char*>> values;
        const char* expected;
    } kCases[] = {
        {{{"path", "/a"}}, "drop /a"},
        {{{"paths1", "/a"}, {"paths2", "/b"}}, "drop /a /b"},
        {{{"paths1", "/a"}, {"paths3", "/c"}}, "drop /a"},
        {{{"paths2", "/b"}}, ""},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.expected);
        gLog.clear();
        PF_Message message(MainCommand::kFilesDropped);
        for (const auto& [key, value] : entry.values)
            message.Set(key, value);
        Window()->HandleMessage(&message);
        EXPECT_EQ(Joined(gLog), entry.expected);
    }
}

// An identifier from a file that climbs out of the autosave folder neither
// names the autosave file nor makes closing delete a file outside.
TEST_F(ZavoWndTest, ClosingNeverDeletesAFileOutsideTheAutosaveFolder)
{
    OpenWindow();
    Window()->SetAutosaveFolder(PF_Path(At("autosave").c_str()));
    Send(MainCommand::kFileNew);
    std::filesystem::create_directories(std::string(Window()->AutosavePath().Parent().Buffer()) + "/Autosave_x_..");
    std::ofstream(At("autosave/victim.zavo")) << "keep";
    ZavoDoc* doc = Window()->CurrentDocument();
    doc->SetName("x.zavo");
    doc->fDocUUID = "../../victim";
    Window()->UpdateAutosavePath();
    std::ofstream(Window()->AutosavePath().Buffer()) << "autosaved";
    const std::string autosave = Window()->AutosavePath().Buffer();
    const std::filesystem::path side = std::filesystem::path(autosave).replace_extension(".xmp");
    std::ofstream(side) << "side";
    Send(MainCommand::kFileClose);
    EXPECT_TRUE(std::filesystem::exists(At("autosave/victim.zavo")));
    EXPECT_FALSE(std::filesystem::exists(autosave));
    EXPECT_FALSE(std::filesystem::exists(side));
}

TEST_F(ZavoWndTest, RedrawAndFocusMessagesReachTheViewports)
{
    OpenWindow();
    PF_Message focus(AppMessage::kFocusViewport);
    Window()->HandleMessage(&focus);  // no viewport: nothing happens
    Send(MainCommand::kFileNew);
    SendToLayer(MainCommand::kSideBySideView);
    ASSERT_NE(Layer()->fViews[1], nullptr);
    gLog.clear();
    Send(MainCommand::kRedrawBackground);
    EXPECT_EQ(Joined(gLog), "");
    Layer()->fCurView = Layer()->fViews[1];
    Send(AppMessage::kFocusViewport);
    EXPECT_EQ(Layer()->FocusView(), Layer()->fViews[1]);
    EXPECT_TRUE(Layer()->fViews[1]->HasFocus());
}

TEST_F(ZavoWndTest, ActivatingAnIndexOutsideTheListOnlySavesTheViewState)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    ZavoDoc* current = Window()->CurrentDocument();
    EXPECT_FALSE(Window()->DocumentState(1)->fValid);
    Window()->OnFileActivate(-1, false);
    EXPECT_EQ(Window()->CurrentDocument(), current);
    EXPECT_TRUE(Window()->DocumentState(1)->fValid);
    EXPECT_TRUE(current->fHasViewState);
    // The current one again: saved, restored and rebound.
    SendToLayer(MainCommand::kOverUnderView);
    Window()->OnFileActivate(1, false);
    EXPECT_EQ(Layer()->Layout(), 3);
    EXPECT_EQ(Window()->CurrentDocument(), current);
}

// Every panel shows the current document: bound when one comes, rebound when
// another becomes current, emptied when the last goes; 1006 refreshes them.
TEST_F(ZavoWndTest, PanelsFollowTheCurrentDocument)
{
    OpenWindow();
    RecordingLayers layers("layers"), style("style");
    Window()->fLayerWnd = &layers;
    Window()->fStyleWnd = &style;
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    gLog.clear();
    Window()->OnFileActivate(0, false);
    // Playback stops, the panels are bound, the main layer shows the document
    // (its controls refresh the style panel, the panels refresh and then the
    // controls again, then the frame, which refreshes the layers panel) and
    // the restored view state refreshes again.
    EXPECT_EQ(Joined(gLog), "layer 1103, layers doc Untitled.zavo bound, style doc Untitled.zavo bound, "
                            "style refresh 1006, layers refresh 1006, style refresh 1006, style refresh 1006, "
                            "layer 1004, layers refresh 1006, layers refresh 1006, style refresh 1006, "
                            "style refresh 1006");
    gLog.clear();
    Send(MainCommand::kFileCloseAll);
    EXPECT_NE(Joined(gLog).find("layers doc none, style doc none"), std::string::npos) << Joined(gLog);
    EXPECT_EQ(Window()->CurrentDocument(), nullptr);
    Window()->fLayerWnd = nullptr;
    Window()->fStyleWnd = nullptr;
}

// The library acts on the current document (its media, adding to it): it
// follows each switch and is emptied when the last document goes.
TEST_F(ZavoWndTest, TheLibraryFollowsTheCurrentDocument)
{
    struct RecordingLibrary : ZavoLibraryPanel {
        void SetDoc(ZavoDoc* doc, bool) override { fDoc = doc; }
        void Refresh(int) override {}
        void Close() override {}
        void DocumentAdded(ZavoDoc*, double) override {}
        void DocumentRemoved(ZavoDoc*) override {}
        ZavoDoc* fDoc = nullptr;
    } library;
    OpenWindow();
    Window()->fLibraryView = &library;
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->OnFileActivate(0, false);
    EXPECT_NE(Window()->CurrentDocument(), nullptr);
    EXPECT_EQ(library.fDoc, Window()->CurrentDocument());
    Window()->OnFileActivate(1, false);
    EXPECT_EQ(library.fDoc, Window()->CurrentDocument());
    Send(MainCommand::kFileCloseAll);
    EXPECT_EQ(library.fDoc, nullptr);
    Window()->fLibraryView = nullptr;
}

// The layers panel's filter and column come back with their document; a
// table without an active column is given "Name".
TEST_F(ZavoWndTest, TheLayersPanelFilterTravelsWithItsDocument)
{
    OpenWindow();
    RecordingLayers layers("layers");
    Window()->fLayerWnd = &layers;
    Send(MainCommand::kFileNew);
    layers.fFilter = "arm";
    layers.fToggle = true;
    Send(MainCommand::kFileNew);
    EXPECT_EQ(std::string(Window()->DocumentState(0)->fLayerColumnID.Buffer()), "Name");
    layers.fFilter = "";
    layers.fToggle = false;
    layers.fColumn = "Kind";
    Window()->OnFileActivate(0, false);
    EXPECT_EQ(std::string(layers.fFilter.Buffer()), "arm");
    EXPECT_TRUE(layers.fToggle);
    EXPECT_EQ(std::string(layers.fColumn.Buffer()), "Name");
    Window()->OnFileActivate(1, false);
    EXPECT_EQ(std::string(layers.fColumn.Buffer()), "Kind");
    Window()->fLayerWnd = nullptr;
}

// Without OpenGL the canvas draws in software: the document frame in its
// background colour on the grey surround.
TEST_F(ZavoWndTest, WithoutOpenGLTheCanvasShowsTheFrameInSoftware)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    ProcessEvents();
    const PF_Rect frame = Layer()->fViews[0]->Frame();
    const rgb_color back = Window()->CurrentDocument()->BackCol();
    auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
    // A quarter in from the top left: inside the frame, away from the layer's origin mark.
    const int x = frame.left + (frame.right - frame.left) / 4, y = frame.top + (frame.bottom - frame.top) / 4;
    EXPECT_EQ(PixelAt(content, x, y), (PF_TestPixel{255, back.r, back.g, back.b}));
    // The camera frame's outline crosses that column above it.
    bool outlined = false;
    for (int row = frame.top; row < y; ++row)
        outlined = outlined || PixelAt(content, x, row) == (PF_TestPixel{255, 152, 152, 203});
    EXPECT_TRUE(outlined);
}

// While the FBX export's progress window is up the window may not close; the
// export's end closes it.
TEST_F(ZavoWndTest, TheEndOfAnFbxExportClosesItsProgressWindow)
{
    OpenWindow();
    auto* progress = new PF_ProgressWnd("Exporting", Window(), false, 0, nullptr, nullptr);
    progress->Show();
    Window()->fFbxProgressWnd = progress;
    EXPECT_FALSE(Window()->CloseOK());
    Send(MainCommand::kFBXExportEnded);
    EXPECT_EQ(Window()->fFbxProgressWnd, nullptr);
    ProcessEvents();
    EXPECT_TRUE(Window()->CloseOK());
}

// Coming back to the window with nothing changed on disk refreshes only the
// layers panel; without a document nothing is refreshed.
TEST_F(ZavoWndTest, ActivationRefreshesTheLayersPanel)
{
    OpenWindow();
    RecordingLayers layers("layers");
    Window()->fLayerWnd = &layers;
    Window()->OnActivateWindow();
    EXPECT_EQ(Joined(gLog), "");
    Send(MainCommand::kFileNew);
    gLog.clear();
    Window()->OnActivateWindow();
    EXPECT_EQ(Joined(gLog), "layers refresh 1014");
    Window()->fLayerWnd = nullptr;
}

// Switching waits for an autosave that is being written to end.
TEST_F(ZavoWndTest, SwitchingWaitsForARunningAutosave)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    ZavoDocController* controller = ZavoDocController::sharedController();
    controller->fAutosaveDocument.store(Window()->DocumentAt(0));
    std::atomic<bool> cleared{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cleared.store(true);
        controller->fAutosaveDocument.store(nullptr);
    });
    Window()->OnFileActivate(0, false);
    EXPECT_TRUE(cleared.load());
    worker.join();
    EXPECT_EQ(Window()->CurrentIndex(), 0);
}

// A renamed document's entry follows its new name.
TEST_F(ZavoWndTest, ADocumentsEntryFollowsItsNewName)
{
    OpenWindow();
    Send(MainCommand::kFileNew);
    Send(MainCommand::kFileNew);
    Window()->DocumentAt(0)->SetName("Walk.zavo");
    gLog.clear();
    Window()->UpdateDocumentTitle(Window()->DocumentAt(0));
    EXPECT_EQ(Entries(), "21300 Walk.zavo, 21301 Untitled 2.zavo");
    EXPECT_EQ(NativeEntries(), "21300 Walk.zavo, 21301 Untitled 2.zavo");
    EXPECT_TRUE(gLog.empty());  // the notice ends at the main layer
}
