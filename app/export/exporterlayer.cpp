/*
 * Builds the exporter window's content from top to bottom and keeps its controls in step with the
 * queue. The constructor lays out the optional menu bar, then the buttons, then the table, each
 * placed by the frame of the one above. Afterwards the window changes fState or the table and
 * calls the update methods, which read both afresh and enable, relabel or redraw. Commands tie it
 * together: buttons and menu items carry the same ids, and the window that receives them does the
 * work.
 */
#include "exporterlayer.h"
#include "exportapp.h"

#include "exporterwnd.h"
#include "exportqueueitem.h"
#include "exportqueuetable.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "pf_path.h"
#include "pf_table.h"
#include "zavocommands.h"
#include "zavoexportsettingsdatabase.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One tool bar entry; the texts are keys with their English fallback, passed through ExportText
// when the button is made.
struct ToolButton {
    const char* fImage;
    const char* fText;  // shown only where the program ships no picture
    const char* fToolTip;
    int fCommand;
    int fGap;  // to the previous button
};

// The order here is the order on screen and the index into fButtons, which has eight slots: a
// further entry needs a larger array.
constexpr ToolButton kToolBar[] = {
    {"add_queue", "/Windows/Exporter/AddFiles=Add Files...", "/Windows/Exporter/AddFiles=Add Files...", 5550, 0},
    {"remove_queue", "/Windows/Exporter/Remove=Remove", "/Windows/Exporter/Remove=Remove", 5551, 4},
    {"duplicate_queue", "/Windows/Exporter/Duplicate=Duplicate",
     "/Windows/Exporter/DuplicateSelectedItemInList=Duplicate Selected Item In The List", 5552, 32},
    {"split_by_layer_comp_queue", "/Windows/Exporter/SplitByLayerComp=Split Comps",
     "/Windows/Exporter/SplitSelectedItemByLayerComp=Split Selected Item By Layer Comp", 5553, 4},
    {"save_profile_queue", "/Windows/Exporter/SaveExportProfile=Save Profile...",
     "/Windows/Exporter/SaveExportProfile=Save Profile...", 5531, 4},
    {"settings_queue", "/Windows/Exporter/Settings=Settings", "/Windows/Exporter/Settings=Settings", 5554, 4},
    {"play_queue", "/Windows/Exporter/Start=Start", "/Windows/Exporter/Start=Start", 5555, 32},
    {"stop_queue", "/Windows/Exporter/Stop=Stop", "/Windows/Exporter/Stop=Stop", 5556, 4},
};

constexpr int kMargin = 8;

}  // namespace

ExporterLayer::ExporterLayer(PF_Point size, bool ownMenus, const char* columnOrder) : PF_Layer(15)
{
    SetLocation(0, 0);
    SetShape(size.x, size.y);
    if (ownMenus)
        AddMenus();
    AddToolBar();
    // Frames include their last pixel, so bottom + 1 is the first free row. In a layer 800 by 600
    // with top at 50, the table becomes 784 by 542 and leaves 8 pixels free on each side and
    // below.
    const int top = fButtons[0]->Frame().bottom + 1 + kMargin;
    fTable = new ExportQueueTable(PF_Point(size.x - 2 * kMargin, size.y - top - kMargin),
                                  FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fTable->BuildColumns(columnOrder);
    AddChild(fTable);
    fTable->MoveTo(kMargin, top);
    // Must come last: it uses the buttons without a null test and asks the table for its rows.
    UpdateActionButtonState();
}

void ExporterLayer::AddToolBar()
{
    int x = kMargin;
    for (size_t i = 0; i < std::size(kToolBar); ++i) {
        const ToolButton& entry = kToolBar[i];
        auto* button = PF_Button::WithShippedImage(entry.fImage, ExportText(entry.fToolTip), ExportText(entry.fText),
                                                   entry.fCommand, FOLLOW_LEFT | FOLLOW_TOP);
        // The gap goes in before the button and x then moves past its right edge. A first button
        // 24 pixels wide at 8 covers 8 to 31, x becomes 32, and a gap of 4 puts the next one at
        // 36.
        x += entry.fGap;
        AddChild(button);
        button->MoveTo(x, (fMenuBar ? fMenuBar->Frame().bottom + 1 : 0) + kMargin);
        x = button->Frame().right + 1;
        fButtons[i] = button;
    }
}

// Modifier flags 2 give the command key, 6 the command and Option keys.
void ExporterLayer::AddMenus()
{
    fMenuBar = new PF_MenuBar();
    auto* file = new PF_Menu(ExportText("/Menus/File/File=File"));
    file->AddItem(ExportText("/Menus/Exporter/File/AddBatchFiles=Add..."), 'O', 5550, 2,
                  "/Menus/Exporter/File/AddBatchFiles");
    file->AddItem("", 0, 0, 0, nullptr);
    file->AddItem(ExportText("/Menus/Exporter/File/OpenExportProfile=Open Profile..."), 'O', ExporterWnd::kOpenProfile,
                  6, "/Menus/Exporter/File/OpenExportProfile");
    fRecentMenu = new PF_Menu("");
    // Ten fixed slots are made once and only refilled later. FillRecentProfileSlots looks them up
    // by the literal ids 5510 to 5519, so kFirstRecentProfile has to agree with those.
    for (int i = 0; i < 10; ++i)
        fRecentMenu->AddItem("-", 0, ExporterWnd::kFirstRecentProfile + i, 0, nullptr)->fTextFollows = true;
    fRecentMenu->AddItem("", 0, 0, 0, nullptr);
    fRecentMenu->AddItem(ExportText("/Menus/Exporter/File/ClearMenu=Clear Menu"), 0, ExporterWnd::kClearRecentProfiles,
                         0, nullptr);
    file->AddSubMenu(ExportText("/Menus/Exporter/File/OpenRecentExportProfile=Open Recent Profile"), fRecentMenu);
    file->AddItem("", 0, 0, 0, nullptr);
    file->AddItem(ExportText("/Menus/Exporter/File/SaveExportProfile=Save Profile..."), 'S', 5531, 6,
                  "/Menus/File/SaveExportProfile");
    file->AddItem("", 0, 0, 0, nullptr);
    file->AddItem(ExportText("/Menus/File/Close=Close"), 'W', PF_MessageId::kQuit, 0, "/Menus/File/Close");
    fMenuBar->AddMenu(file);
    auto* actions = new PF_Menu(ExportText("/Menus/Actions/Actions=Actions"));
    actions->AddItem(ExportText("/Menus/Exporter/Actions/StartPause=Start / Pause"), 'G', 5555, 2, nullptr);
    actions->AddItem(ExportText("/Menus/Exporter/Actions/Stop=Stop"), '.', 5556, 2, nullptr);
    actions->AddItem("", 0, 0, 0, nullptr);
    actions->AddItem(ExportText("/Menus/Exporter/File/AddBatchFiles=Add..."), 'O', 5550, 2,
                     "/Menus/Exporter/File/AddBatchFiles");
    actions->AddItem(ExportText("/Menus/Exporter/Actions/Remove=Remove"), 0, 5551, 0, nullptr);
    actions->AddItem(ExportText("/Menus/Exporter/Actions/Duplicate=Duplicate"), 'D', 5552, 2, nullptr);
    actions->AddItem(ExportText("/Menus/Exporter/Actions/Settings=Settings"), 'E', 5554, 2, nullptr);
    actions->AddItem("", 0, 0, 0, nullptr);
    actions->AddItem(ExportText("/Menus/Exporter/Actions/ShowDocumentInFinder=Show in File Manager"), 'R', 5559, 2, nullptr);
    fMenuBar->AddMenu(actions);
    AddChild(fMenuBar);
    AddMenuBar(fMenuBar);
}

int ExporterLayer::MinimumWindowWidth()
{
    if (fMinimumWindowWidth == 0) {
        // The buttons, their gaps and the margins on both sides.
        int buttons = 0;
        for (const PF_Button* button : fButtons)
            buttons += button->Frame().right - button->Frame().left;
        // The 119 is fixed and does not follow kToolBar: a changed gap, margin or number of
        // buttons needs it adjusted by hand. Button extents adding up to 400 give a minimum of
        // 519.
        fMinimumWindowWidth = buttons + 119;
    }
    return fMinimumWindowWidth;
}

// Finds the button through the shared index of kToolBar and fButtons; null for a command without a
// button. UpdateActionButtonState uses the result unchecked, so the ids it names must stay in the
// table.
PF_Button* ExporterLayer::Button(int command) const
{
    for (size_t i = 0; i < std::size(kToolBar); ++i)
        if (kToolBar[i].fCommand == command)
            return fButtons[i];
    return nullptr;
}

// Remove, Duplicate and Settings act on the selected items; Split needs
// layer comps in every one of them.
void ExporterLayer::UpdateActionButtonState()
{
    const bool rows = fTable && fTable->CountItems() > 0;
    const std::vector<ExportQueueItem*> selected = fTable ? fTable->SelectedItems() : std::vector<ExportQueueItem*>();
    const bool current = !selected.empty();
    // all_of is true for an empty range, so without the test of current Split would be enabled
    // with nothing selected. One selected item without comps is enough to disable it.
    const bool split = current && std::all_of(selected.begin(), selected.end(), [](const ExportQueueItem* item) {
                           return item->fLayerCompNames.Count() > 0;
                       });
    const int state = fState.load();
    for (int command : {5551, 5552, 5554})
        Button(command)->Enable(current);
    Button(5553)->Enable(split);
    Button(5555)->Enable(rows);
    Button(5556)->Enable(state != kIdle);
    Button(5531)->Enable(rows);
}

void ExporterLayer::UpdateMenus()
{
    // Without menus of its own the layer has no menu bar, and there is nothing to update.
    if (!fMenuBar)
        return;
    const int state = fState.load();
    const bool rows = fTable && fTable->CountItems() > 0;
    const bool selected = fTable && !fTable->SelectedItems().empty();
    // Every menu is told of every command, so an item can move between menus without a change
    // here.
    for (int i = 0; i < fMenuBar->CountMenus(); ++i) {
        PF_Menu* menu = fMenuBar->MenuAt(i);
        menu->SetEnabled(5555, rows);
        menu->SetEnabled(5556, state == kRendering);
        for (int command : {5551, 5552, 5554, 5559})
            menu->SetEnabled(command, selected);
    }
}

void ExporterLayer::InitBackground()
{
    if (PF_Graphics* g = LayerGraphics())
        g->Clear(PF_ColorOps::WindowBackground);
    PF_Layer::InitBackground();
}

void ExporterLayer::UpdatePlayPauseButton()
{
    PF_Button* play = Button(5555);
    if (!play)
        return;
    // Read once, so that the text and the picture chosen below belong to the same state.
    const int state = fState.load();
    const char* text = state == kRendering ? ExportText("/Windows/Exporter/Pause=Pause")
                       : state == kPaused  ? ExportText("/Windows/Exporter/Continue=Continue")
                                           : ExportText("/Windows/Exporter/Start=Start");
    // A button without a picture shows the state as its label. One with a picture has just two,
    // pause and play, so Start and Continue look alike and only the tool tip tells them apart; if
    // the picture is not found, the present one stays.
    if (!play->Image())
        play->SetLabel(text, false);
    else if (const PF_image* image = PF_Button::ShippedImage(state == kRendering ? "pause_queue" : "play_queue"))
        play->SetImage(image, 0, 0, false);
    play->SetToolTip(text);
    play->RedrawWidget();
}

void ExporterLayer::UpdateRecentProfilesMenu()
{
    // The window sets fDatabase only after constructing the layer; until then this does nothing.
    if (!fRecentMenu || !fDatabase)
        return;
    FillRecentProfileSlots();
    RebuildMainMenu();
}

void ExporterLayer::OpenedMenu()
{
    // Refills the slots without RebuildMainMenu, unlike UpdateRecentProfilesMenu.
    if (fRecentMenu && fDatabase)
        FillRecentProfileSlots();
}

// Slot i always stands for entry i of fExportProfiles, because the window opens a profile by that
// index. A file that is gone therefore keeps its slot as a disabled "-" instead of letting later
// ones move up: three profiles with the second missing show the first, "-", the third, then seven
// more "-".
void ExporterLayer::FillRecentProfileSlots()
{
    bool any = false;
    for (int i = 0; i < 10; ++i) {
        PF_MenuItem* slot = fRecentMenu->FindItem(5510 + i);
        if (!slot)
            continue;
        const char* path = i < fDatabase->fExportProfiles.Count() ? fDatabase->fExportProfiles[i] : "";
        struct stat info;
        // The test for an empty path covers slots past the end of the list. A folder that has
        // taken the profile's name counts as gone.
        const bool exists = *path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
        slot->fText = exists ? PF_Path(path).Name() : PF_String("-");
        slot->fEnabled = exists;
        any |= exists;
    }
    // Follows the files found, not the length of the list: when every listed profile is gone, 5530
    // is disabled just as for an empty list.
    fRecentMenu->SetEnabled(5530, any);
}
