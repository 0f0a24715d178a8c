// LayerWnd: the panel as a whole: its controls, binding a document, the
// filter state a document keeps, and docking.
#include "layerwnd.h"

#include "apptext.h"
#include "edittagspopup.h"
#include "layerpopup.h"
#include "layercompsview.h"
#include "layermediafacts.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_crossthreadmessages.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_keybinding.h"
#include "pf_keyactions.h"
#include "pf_keybindingmanager.h"
#include "pf_labellayercolor.h"
#include "pf_menu.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_numbertext.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The kinds whose labels BuildFilterControls measures to size the filter pop-up. Its loop looks up
// each label by command in the menu made from kFilterItems, so a kind added here needs an entry
// there too.
constexpr int kFilterKinds[] = {
    LayerCommand::kNameContains,         LayerCommand::kGroupNameContains, LayerCommand::kCompNameContains,
    LayerCommand::kKindContains,         LayerCommand::kLabelColorIs,      LayerCommand::kVisibilityIs,
    LayerCommand::kTimelineVisibilityIs, LayerCommand::kTagsContain,       LayerCommand::kCommentsContain};

// The type icons in the order of the faint copies.
constexpr const char* kTypeIconNames[LayerWnd::kTypeIconCount] = {
    "mesh_type",     "mesh_type_converted3d", "mesh_type_warp", "group_type", "group_type_masked", "bone_type",
    "bone_type_masked", "switch_type",        "fbf_type",       "particle_type", "note_type",     "mesh3d_type",
    "audio_type",    "patch_type",            "text_type",      "video_type",    "image_type",    "image_sequence_type",
};

// One row of a menu table. The text is passed through AppText when a menu is built, not here, so
// the tables can stay constexpr; the command is the message the item sends to the menu's target.
struct MenuEntry {
    const char* text;  // empty: a separator
    int command;
};

// BuildNewLayerMenu passes these texts straight to AppText without testing for an empty one, so
// the separator form of MenuEntry has no place in this table. The items appear in the order given.
constexpr MenuEntry kNewLayerItems[] = {
    {"/Windows/Layers/Vector=Vector", LayerCommand::kNewVectorLayer},
    {"/Windows/Layers/Image=Image", LayerCommand::kNewImageLayer},
    {"/Windows/Layers/ImageSequence=Image Sequence", LayerCommand::kNewImageSequence},
    {"/Windows/Layers/Group=Group", LayerCommand::kNewGroupLayer},
    {"/Windows/Layers/GroupWithSelection=Group With Selection", LayerCommand::kGroupWithSelection},
    {"/Windows/Layers/Bone=Bone", LayerCommand::kNewBoneLayer},
    {"/Windows/Layers/Switch=Switch", LayerCommand::kNewSwitchLayer},
    {"/Windows/Layers/FrameByFrame=Frame By Frame", LayerCommand::kNewFrameByFrameLayer},
    {"/Windows/Layers/Particle=Particle", LayerCommand::kNewParticleLayer},
    {"/Windows/Layers/Note=Note", LayerCommand::kNewNoteLayer},
    {"/Windows/Layers/Audio=Audio", LayerCommand::kNewAudioLayer},
    {"/Windows/Layers/Patch=Patch", LayerCommand::kNewPatchLayer},
    {"/Windows/Layers/Text=Text", LayerCommand::kNewTextLayer},
};

// Built through MenuOf, which does turn the empty entry into a separator. The checked item of this
// menu is the panel's record of the current filter kind: FilterKind reads it back from there, and
// no separate field holds it.
constexpr MenuEntry kFilterItems[] = {
    {"/Windows/Layers/NoFilter=No Filter", LayerCommand::kNoFilter},
    {"", 0},
    {"/Windows/Layers/LayerNameContains=Name contains...", LayerCommand::kNameContains},
    {"/Windows/Layers/GroupNameContains=Group name contains...", LayerCommand::kGroupNameContains},
    {"/Windows/Layers/CompNameContains=Comp name contains...", LayerCommand::kCompNameContains},
    {"/Windows/Layers/KindContains=Kind contains...", LayerCommand::kKindContains},
    {"/Windows/Layers/LabelColorIs=Label color is...", LayerCommand::kLabelColorIs},
    {"/Windows/Layers/VisibilityIs=Visibility is...", LayerCommand::kVisibilityIs},
    {"/Windows/Layers/TimelineVisibilityIs=Timeline visibility is...", LayerCommand::kTimelineVisibilityIs},
    {"/Windows/Layers/TagsContain=Tags contain...", LayerCommand::kTagsContain},
    {"/Windows/Layers/CommentsContain=Comments contain...", LayerCommand::kCommentsContain},
};

// One table serves both steps of RegisterKeyBindings, registering the actions and naming them, so
// the two can't drift apart. Many commands are the same as those of the buttons and the New Layer
// menu, so a key and a click send this panel the same command.
constexpr PF_KeyAction kKeyBindings[] = {
    {"/Windows/Layers/ActivatePreviousSwitchLayerChild=Activate Previous Switch Child",
     LayerCommand::kActivatePreviousSwitchChild},
    {"/Windows/Layers/ActivateNextSwitchLayerChild=Activate Next Switch Child", LayerCommand::kActivateNextSwitchChild},
    {"/Windows/Layers/NewVectorLayer=New Vector Layer", LayerCommand::kNewVectorLayer},
    {"/Windows/Layers/NewImageLayer=New Image Layer", LayerCommand::kNewImageLayer},
    {"/Windows/Layers/NewImageSequence=New Image Sequence", LayerCommand::kNewImageSequence},
    {"/Windows/Layers/NewGroupLayer=New Group Layer", LayerCommand::kNewGroupLayer},
    {"/Windows/Layers/GroupWithSelection=Group With Selection", LayerCommand::kGroupWithSelection},
    {"/Windows/Layers/NewBoneLayer=New Bone Layer", LayerCommand::kNewBoneLayer},
    {"/Windows/Layers/NewReferenceLayer=New Reference Layer", LayerCommand::kReferenceLayer},
    {"/Windows/Layers/NewSwitchLayer=New Switch Layer", LayerCommand::kNewSwitchLayer},
    {"/Windows/Layers/NewFrameByFrameLayer=New Frame By Frame Layer", LayerCommand::kNewFrameByFrameLayer},
    {"/Windows/Layers/NewParticleLayer=New Particle Layer", LayerCommand::kNewParticleLayer},
    {"/Windows/Layers/NewNoteLayer=New Note Layer", LayerCommand::kNewNoteLayer},
    {"/Windows/Layers/NewAudioLayer=New Audio Layer", LayerCommand::kNewAudioLayer},
    {"/Windows/Layers/NewPatchLayer=New Patch Layer", LayerCommand::kNewPatchLayer},
    {"/Windows/Layers/NewTextLayer=New Text Layer", LayerCommand::kNewTextLayer},
    {"/Windows/Layers/DuplicateLayer=Duplicate Layer", LayerCommand::kDuplicateLayer},
    {"/Windows/Layers/DeleteLayer=Delete Layer", LayerCommand::kDeleteLayer},
};

// The constructor subscribes to these codes one by one, while the destructor drops the observer
// with a single call that names no code. A code added here therefore needs no matching line in the
// destructor.
constexpr int kNotifications[] = {PF_MessageId::kDialogClosed, ZavoMessageId::kLayerCompsChanged,
                                  ZavoMessageId::kPreviewCancelled, AppNotice::kKeyBindingsChanged};

// The panels alive now, for the preferences they follow.
std::vector<LayerWnd*>& OpenPanels()
{
    // A static inside the function is built at its first use, so the list exists whenever a panel
    // first registers, whatever the order in which other globals are set up. The constructor adds
    // a panel as its last step and the destructor erases it.
    static std::vector<LayerWnd*> panels;
    return panels;
}

// Matching rows alone is the default: the answer is true with no application object or when the
// preference was not stored, and false only when the key exists and holds false. Callers negate
// it, because the table's switch asks the opposite question, whether to show the ancestors of
// matches.
bool SearchShowsMatchingOnly()
{
    return !PF_App::gApp || !PF_App::gApp->fPrefs.HasKey("LayerWndSearchFilterShowMatchingOnly") ||
           PF_App::gApp->fPrefs.GetBool("LayerWndSearchFilterShowMatchingOnly");
}

// Gives null when there is no application object, so code that reads pixels from the result has to
// test it first, as MakeFaintIcons does.
PF_image* Resource(const char* name, bool recolor)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count to update. The new menu has no target yet; the caller sets one and hands the menu to a
// pop-up control.
template <size_t N>
PF_Menu* MenuOf(const MenuEntry (&entries)[N], const char* title)
{
    auto* menu = new PF_Menu(title);
    // An empty text bypasses AppText and reaches AddItem as an empty label, which is how a
    // separator is asked for.
    for (const MenuEntry& entry : entries)
        menu->AddItem(*entry.text ? AppText(entry.text) : "", 0, entry.command, 0, nullptr);
    return menu;
}

// Reads a pop-up's choice from its menu's check mark. It returns -1 when the control or its menu
// doesn't exist yet, so callers can ask before the controls are built; FilterKind passes that -1
// on, and the range tests in its callers reject it.
int CheckedCommand(const PF_PopupMenu* popup)
{
    return popup && popup->Menu() ? popup->Menu()->FirstCheckedMsg() : -1;
}

}  // namespace

// The build steps depend on one another. The faint icons are copied from the loaded ones, the
// filter row is placed below fNewButton, and the table below fFilterPopup. SetDoc comes after them
// because it uses the buttons and the table. fDoc already equals doc by then, so SetDoc doesn't
// close pop-ups here.
LayerWnd::LayerWnd(PF_Wnd* window, ZavoDoc* doc)
    : PF_DockingView(AppText("/Windows/Layers/Title=Layers"), PF_Rect(600, 450, 832, 706), true,
                     FOLLOW_TOP | FOLLOW_RIGHT, window, "LayerWnd"),
      fDoc(doc),
      fMediaFacts(std::make_unique<LayerMediaFacts>([this] { PostMediaFactsChanged(); }))
{
    SetTabGroupName("kDockingTabGroupName_LayerWnd");
    LoadIcons();
    MakeFaintIcons();
    BuildNewLayerMenu();
    BuildLayerCompsMenu();
    BuildButtons();
    BuildFilterControls();
    BuildTable();
    RestoreTablePropertiesFromCurrentDoc();
    BuildColumnsMenu();
    SetDoc(doc);
    fLayerOptionsMenu = new PF_Menu("Layer Options");
    fLayerOptionsMenu->SetTarget(this);
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : kNotifications)
        center->AddObserver(this, code);
    RegisterKeyBindings();
    // Joining the list last means FollowPrefsInOpenPanels can't reach a panel whose table is not
    // built yet.
    OpenPanels().push_back(this);
}

// The media facts go first because their callback uses this object's lock and window pointer. The
// panel then leaves the lists through which others could call it, and its timers stop, before the
// settings, the comps panel and the menus are taken down.
LayerWnd::~LayerWnd()
{
    fMediaFacts.reset();  // posts no more answers
    std::erase(OpenPanels(), this);
    PF_KeyBindingManager::ForgetHandler(this);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    KillRenameTimer();
    KillWindowTimer(fWindowRefreshTimer);
    ForgetPendingDrag();
    CloseLayerSettings();
    ShowLayerComps(false);
    DiscardClosedComps();
    // These four menus are deleted by hand. The filter menus are not among them, having been
    // handed to their pop-up controls through SetMenu.
    delete fNewLayerMenu;
    delete fLayerOptionsMenu;
    delete fLayerCompsMenu;
    delete fColumnsMenu;
}

const char* LayerWnd::ClassName() const
{
    return "LayerWnd";
}

bool LayerWnd::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "LayerWnd") == 0) || PF_DockingView::IsSubClassOf(name);
}

void LayerWnd::LoadIcons()
{
    fVisibleIcon = Resource("visible_icon", false);
    // Memory is set up only when the image doesn't already have the wanted size and depth, so a
    // repeated call reuses the same pixels and just clears them again.
    if (fBlankIcon.fWidth != 16 || fBlankIcon.fHeight != 16 || fBlankIcon.fDepth != 32)
        (void)fBlankIcon.Initialize(16, 16, 32);
    PF_ImageOps::Clear(&fBlankIcon, PF_ColorOps::Clear);
    // The index ties three arrays together: slot i of kTypeIconNames, of fTypeIcons and of
    // fFaintTypeIcons stand for the same type. Reordering the names changes what the slots mean
    // for code that picks an icon by index.
    for (int i = 0; i < kTypeIconCount; ++i)
        fTypeIcons[i] = Resource(kTypeIconNames[i], true);
    fQuickSettingsIcon = Resource("quicksettings", true);
    fFollowPathIcon = Resource("follow_path", true);
    fRefBadge = Resource("layer_ref_badge", true);
    fRefBadgeExternal = Resource("layer_ref_badge_external", true);
    fRefBadgeOutdated = Resource("layer_ref_badge_outdated", true);
    fMaskPlusIcon = Resource("layer_mask_plus", true);
    fMaskMinusIcon = Resource("layer_mask_minus", true);
    fMaskMaskedIcon = Resource("layer_mask_masked", true);
    fMissingMediaBadge = Resource("missing_media_badge", true);
    fOriginalLayerBadge = Resource("original_layer_badge", true);
    fOrderingBadge = Resource("ordering_enabled_badge", true);
    fTagsIcon = Resource("layer_tags_icon", true);
    fWithTagsIcon = Resource("layer_with_tags_icon", true);
    fCommentsIcon = Resource("layer_comments_icon", true);
    fWithCommentsIcon = Resource("layer_withcomments_icon", true);
}

// Faint copies are made once, so that rows never scale alpha while drawing.
void LayerWnd::MakeFaintIcons()
{
    // A lookup table from full to faint alpha, scaling 0..255 down to 0..64 with rounding. For
    // example, 255 gives 64, 128 gives 32 (32.13 rounded), and 1 gives 0, so almost clear pixels
    // vanish.
    std::array<uint8_t, 256> faint {};
    for (int a = 0; a < 256; ++a)
        faint[a] = static_cast<uint8_t>(std::min<long>(64, std::lround(a * 64.0 / 255.0)));
    for (int i = 0; i < kTypeIconCount; ++i) {
        const PF_image* icon = fTypeIcons[i];
        PF_BaseImage& copy = fFaintTypeIcons[i];
        // An icon that is missing or has no pixels leaves its faint slot as it was, and the loop
        // goes on with the next type. The same happens below when the copy can't get its memory.
        if (!icon || !icon->fPixels)
            continue;
        if (copy.Initialize(icon->fWidth, icon->fHeight, 32) != 0 || !copy.fPixels)
            continue;
        PF_ImageOps::Blit(icon, &copy, 0, 0);
        for (int y = 0; y < copy.fHeight; ++y) {
            // Rows are found through fRowBytes rather than width times four, since a row may be
            // padded at its end. The size_t cast makes the multiplication happen in the wider
            // type.
            uint8_t* pixel = copy.fPixels + static_cast<size_t>(y) * copy.fRowBytes;
            // Pixels are four bytes wide with alpha in byte 0, so scaling that byte alone fades
            // the icon and leaves its colour bytes as they were copied.
            for (int x = 0; x < copy.fWidth; ++x, pixel += 4)
                pixel[0] = faint[pixel[0]];
        }
    }
}

void LayerWnd::BuildNewLayerMenu()
{
    fNewLayerMenu = new PF_Menu(AppText("/Windows/Layers/NewLayer=New Layer"));
    for (const MenuEntry& entry : kNewLayerItems)
        fNewLayerMenu->AddItem(AppText(entry.text), 0, entry.command, 0, nullptr);
    fNewLayerMenu->SetTarget(this);
}

void LayerWnd::BuildButtons()
{
    // The address of the member lets one loop create a button and store it in its field. The
    // fields are valid once the loop has passed them, and BuildFilterControls relies on fNewButton
    // being set.
    struct ButtonEntry {
        PF_Button** member;
        const char* image;
        const char* tip;
        int command;
    };
    const ButtonEntry buttons[] = {
        {&fNewButton, "layer_new", "/Windows/Layers/NewLayer=New Layer", LayerCommand::kNewLayerButton},
        {&fDuplicateButton, "layer_dup", "/Windows/Layers/DuplicateLayer=Duplicate Layer",
         LayerCommand::kDuplicateLayer},
        {&fReferenceButton, "layer_ref", "/Windows/Layers/ReferenceLayer=Reference Layer",
         LayerCommand::kReferenceLayer},
        {&fDeleteButton, "layer_del", "/Windows/Layers/DeleteLayer=Delete Layer", LayerCommand::kDeleteLayer},
        {&fSettingsButton, "layer_info", "/Windows/Layers/LayerSettings=Layer Settings", LayerCommand::kLayerSettings},
        {&fLayerCompsButton, "layer_comp", "/Windows/Layers/LayerComps=Layer Comps", LayerCommand::kLayerCompsMenu},
    };
    int left = 0;
    for (const ButtonEntry& entry : buttons) {
        auto* button = new PF_Button(Resource(entry.image, true), AppText(entry.tip), false, entry.command, false,
                                     FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(button);
        button->MoveTo(left, 0);
        // Frame edges are inclusive, so adding 2 leaves a gap of one pixel: a button covering 0 to
        // 23 puts the next one at 25.
        left = button->Frame().right + 2;
        *entry.member = button;
    }
    // The right-hand buttons are laid out from the edge inwards. With a panel 233 wide and buttons
    // 24 wide, right is 232, the sort button starts at 209 and ends at 232, and the hide button
    // starts at 185, touching it without a gap.
    const int right = Width() - 1;
    fSortButton =
        new PF_Button(Resource("layer_sort", true), AppText("/Windows/Layers/SortLayersByColumn=Sort layers by column"),
                      true, LayerCommand::kSortToggle, false, FOLLOW_TOP | FOLLOW_RIGHT);
    AddChild(fSortButton);
    fSortButton->MoveTo(right - fSortButton->Width() + 1, 0);
    fHideBoneLayersButton = new PF_Button(Resource("layer_hide_bone_groups", true),
                                          AppText("/Windows/Layers/HideKestrianLayers=Hide Kestrian layers"), true,
                                          LayerCommand::kHideBoneGroupLayers, false, FOLLOW_TOP | FOLLOW_RIGHT);
    AddChild(fHideBoneLayersButton);
    fHideBoneLayersButton->MoveTo(fSortButton->Frame().left - fHideBoneLayersButton->Width(), 0);
    // The hide setting is a static of the class, shared by the panels, so a new panel's button has
    // to be brought in line with it here rather than start unpressed.
    fHideBoneLayersButton->SetValue(LayerWnd::sHideBoneGroupLayers, true, true);
}

// Creates the kind pop-up and the four controls that can hold its value: the search field and the
// label, visibility and timeline pop-ups. The value controls are parked far left of the panel, out
// of sight, until ArrangeFilterControls places them at the end.
void LayerWnd::BuildFilterControls()
{
    const int top = fNewButton->Frame().bottom + 2;
    fFilterPopup = new PF_PopupMenu(70, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    PF_Menu* kinds = MenuOf(kFilterItems, "Show");
    // Finds the widest kind label and adds 20 pixels to it: labels of 90, 130 and 110 give 150.
    // Without a menu font the text counts as 0 wide, which leaves 20. The No Filter item isn't in
    // kFilterKinds and so isn't measured.
    fFilterPopupWidth = 0;
    for (int kind : kFilterKinds) {
        const PF_String label = kinds->ItemLabel(kind);
        const int width = PF_App::gMenuFont ? PF_App::gMenuFont->StringWidth(label.Buffer(), false) : 0;
        fFilterPopupWidth = std::max(fFilterPopupWidth, width + 20);
    }
    // A kind is checked from the start so that FilterKind has a valid answer before a document
    // brings its own.
    kinds->SetChecked(LayerCommand::kNameContains, true);
    fFilterPopup->SetMenu(kinds);
    kinds->SetTarget(this);
    AddChild(fFilterPopup);
    fFilterPopup->MoveTo(0, top);

    fSearchField = new PF_TextControl(120, "", LayerCommand::kFirstFilterValue, PF_TextControl::FIELD_TEXT,
                                      FOLLOW_LEFT | FOLLOW_TOP);
    fSearchField->fMessageTarget = this;
    // With constant messages the field reports while the user types, so the filter can follow the
    // text without waiting for Return.
    fSearchField->SetConstantMessages(true);
    fSearchField->SetToolTip(AppText("/Windows/Layers/SearchTextTip=Enter a , to separate terms to match. Place ~ "
                                     "or - before terms to exclude. Use the | (or) symbol to separate groups of "
                                     "terms where either group may be matched."));
    AddChild(fSearchField);
    fSearchField->MoveTo(-3000, top);

    // The label menu holds the colours, a separator and Any Color. Any Color is checked at first.
    // The colours take consecutive commands from kFirstLabelFilterColor, which is what lets the
    // search context functions turn a command into an index and back.
    auto* labels = new PF_Menu("Label");
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, LayerCommand::kFirstLabelFilterColor);
    labels->AddItem("", 0, 0, 0, nullptr);
    labels->AddItem(AppText("/Windows/Layers/AnyColor=Any Color"), 0, LayerCommand::kAnyLabelColor, 0, nullptr);
    labels->SetChecked(LayerCommand::kAnyLabelColor, true);
    const MenuEntry visibility[] = {
        {"/Windows/Layers/IsVisible=Is visible", LayerCommand::kIsVisible},
        {"/Windows/Layers/IsNotVisible=Is not visible", LayerCommand::kIsNotVisible},
        {"/Windows/Layers/IsOrIsNotVisible=Is or is not visible", LayerCommand::kIsOrIsNotVisible}};
    // The wording matches the visibility menu, but the commands have to differ: both menus send to
    // this panel, and the command is what tells the two filters apart.
    const MenuEntry timeline[] = {
        {"/Windows/Layers/IsVisible=Is visible", LayerCommand::kTimelineIsVisible},
        {"/Windows/Layers/IsNotVisible=Is not visible", LayerCommand::kTimelineIsNotVisible},
        {"/Windows/Layers/IsOrIsNotVisible=Is or is not visible", LayerCommand::kTimelineIsOrIsNotVisible}};
    PF_Menu* shown = MenuOf(visibility, "Visibility");
    shown->SetChecked(LayerCommand::kIsVisible, true);
    PF_Menu* listed = MenuOf(timeline, "TimelineVisibility");
    listed->SetChecked(LayerCommand::kTimelineIsVisible, true);
    const std::pair<PF_PopupMenu**, PF_Menu*> popups[] = {{&fLabelFilterPopup, labels},
                                                          {&fVisibilityFilterPopup, shown},
                                                          {&fTimelineVisibilityFilterPopup, listed}};
    // The checks are set on the menus above, before the menus go into their controls, so
    // CheckedCommand finds a choice as soon as a member is assigned.
    for (const auto& [member, menu] : popups) {
        auto* popup = new PF_PopupMenu(120, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
        popup->SetMenu(menu);
        menu->SetTarget(this);
        AddChild(popup);
        popup->MoveTo(-1000, top);
        *member = popup;
    }
    ArrangeFilterControls(true);
}

// Creates the table with this panel as both data source and delegate. The columns are added before
// the outline and active columns are named, because SetActiveColumn looks through the columns
// present and does nothing when it finds no match.
void LayerWnd::BuildTable()
{
    const int top = fFilterPopup->Frame().bottom + 4;
    // A panel shorter than its controls would give a zero or negative height, so at least 1 is
    // used: a height of 40 with top at 52 gives 1 instead of -12.
    fTable = new PF_Table(PF_Point(Width(), std::max(1, Height() - top)), true, true,
                          FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    AddChild(fTable);
    fTable->MoveTo(0, top);
    fTable->SetDataSource(this);
    fTable->SetDelegate(this);
    // An identifier for which MakeColumnWithID gives no column is skipped, and the rest keep their
    // order.
    for (const PF_String& id : ColumnOrder())
        if (PF_TableColumn* column = MakeColumnWithID(id))
            fTable->AddColumn(column);
    fTable->SetDisplaysColumnHeaders(true);
    fTable->SetWantsScrollBars(true, true);
    fTable->SetHidesScrollBars(false);
    fTable->SetHeaderOptions(true, LayerCommand::kColumnMenu, true);
    fTable->SetHeaderContextMessage(this, LayerCommand::kColumnMenu);
    fTable->SetExtraScrollSpace(10);
    fTable->SetAutoSizeBehavior(0, nullptr);
    fTable->SetAllowsMultipleSelection(true);
    fTable->SetAllowsEmptySelection(true);
    fTable->SetAlternateRows(true);
    fTable->SetTypeSelectEnabled(true);
    fTable->SetFullSelectionForAnchorOnly(true);
    fTable->SetOutlineColumnID("Name");
    EnableLayerSorting(false);
    const int lineHeight = PF_App::gBoldFont ? PF_App::gBoldFont->LineToLineHeight() : 14;
    // Rows are one and a half text lines high in whole pixels: a line of 14 gives 21, and a line
    // of 15 gives 22 because the half is rounded down.
    fTable->SetRowHeight(lineHeight + lineHeight / 2);
    // Layers nest deeply: the levels step in a little less than a triangle.
    fTable->SetIndentationPerLevel(fTable->IndentationPerLevel() - 4);
    fTable->SetOutlineOffset(2);
    SetActiveColumn("Name");
    fTable->SetEagerLoading(true);
    fTable->SetFilterLooksIntoCollapsedRows(true);
    fTable->SetEmptyAreaClickDeselects(false);
    fTable->SetShowsAncestorsOfMatches(!SearchShowsMatchingOnly());
}

// Walks the live list itself, not a copy, so nothing that FollowPrefs sets off may create or
// destroy a panel while the loop runs.
void LayerWnd::FollowPrefsInOpenPanels(bool columnsChanged)
{
    for (LayerWnd* panel : OpenPanels())
        panel->FollowPrefs(columnsChanged);
}

// Brings the search display, the background and, when asked, the columns in line with the
// preferences. The columns are left alone unless columnsChanged is true, so other preference
// changes don't disturb them.
void LayerWnd::FollowPrefs(bool columnsChanged)
{
    fTable->SetShowsAncestorsOfMatches(!SearchShowsMatchingOnly());
    // A search on show lists the parent layers as the switch now says.
    if (!fTable->FilterString().IsEmpty()) {
        // Setting the same text again makes the table apply the filter under the new ancestor
        // rule. The text is copied first, so the buffer passed in doesn't belong to the string the
        // table is replacing.
        const PF_String filter = fTable->FilterString();
        fTable->SetFilterString(filter.Buffer());
    }
    fTable->InitBackground();
    fTable->Refresh();
    if (!columnsChanged || !PF_App::gApp)
        return;
    // The preferences say what to hide, so the value is negated on its way to
    // ShowHideColumnWithID: NoShowLayerTagsColumn set to true asks for Tags with false. Name has
    // no entry, so this function can't hide it.
    const struct {
        const char* id;
        const char* key;
    } columns[] = {{"Label", "NoShowLayerLabelColumn"},
                   {"Kind", "NoShowLayerKindColumn"},
                   {"Visibility", "NoShowLayerVisibilityColumn"},
                   {"QuickSettings", "NoShowLayerQuickSettingsColumn"},
                   {"Tags", "NoShowLayerTagsColumn"},
                   {"Comments", "NoShowLayerCommentsColumn"},
                   {"TimelineVisibility", "NoShowTimelineVisibilityColumn"}};
    for (const auto& column : columns)
        ShowHideColumnWithID(column.id, !PF_App::gApp->fPrefs.GetBool(column.key));
}

// Name is added first and stays at the top. The others are sorted by their translated text as they
// are inserted, so their order depends on the language and not on this table.
void LayerWnd::BuildColumnsMenu()
{
    fColumnsMenu = new PF_Menu("Layers Columns");
    fColumnsMenu->AddItem(AppText("/Windows/Layers/Name=Name"), 0, LayerCommand::kNameColumn, 0, nullptr);
    const MenuEntry others[] = {
        {"/Windows/Layers/Kind=Kind", LayerCommand::kKindColumn},
        {"/Windows/Layers/Visibility=Visibility", LayerCommand::kVisibilityColumn},
        {"/Windows/Layers/Label=Label", LayerCommand::kLabelColumn},
        {"/Windows/Layers/Tags=Tags", LayerCommand::kTagsColumn},
        {"/Windows/Layers/Comments=Comments", LayerCommand::kCommentsColumn},
        {"/Windows/Layers/QuickSettings=Quick Settings", LayerCommand::kQuickSettingsColumn},
        {"/Windows/Layers/TimelineVisibility=Timeline Visibility", LayerCommand::kTimelineVisibilityColumn},
    };
    for (const MenuEntry& entry : others)
        fColumnsMenu->AddItemAlphabetically(AppText(entry.text), 0, entry.command, 0, nullptr);
    fColumnsMenu->SetEnabled(LayerCommand::kFirstColumnItem, false);
    fColumnsMenu->SetTarget(this);
}

void LayerWnd::RegisterKeyBindings()
{
    PF_RegisterKeyActions(this, kKeyBindings);
    NameKeyBindings();
}

// Separate from the registration so that the names can be set again without registering the
// actions a second time.
void LayerWnd::NameKeyBindings()
{
    constexpr PF_KeyGroup kGroups[] = {{"/Windows/Layers", "/Windows/Layers/Title=Layers"}};
    PF_NameKeyActions(kKeyBindings, kGroups, AppText);
}

// Covers the buttons that act on the document's layers or comps. The sort and hide buttons are
// left out and stay usable without a document.
void LayerWnd::EnableCommandButtons(bool enable)
{
    for (PF_Button* button :
         {fNewButton, fDuplicateButton, fDeleteButton, fSettingsButton, fReferenceButton, fLayerCompsButton})
        button->Enable(enable);
}

// The pop-ups edit the document they were opened on: they close while it is
// still there, rather than outlive it when it closes under them.
void LayerWnd::SetDoc(ZavoDoc* doc)
{
    // The test keeps the pop-ups open when the same document is bound again. For a different one
    // they must close before fDoc changes below, while the document they refer to is still the
    // panel's own.
    if (doc != fDoc)
        ClosePopups();
    fDoc = doc;
    if (doc) {
        EnableCommandButtons(true);
        // The earlier state is saved and put back, instead of switching drawing on, so a caller
        // that had already suspended drawing keeps it suspended.
        const bool suspended = fTable->DrawingSuspended();
        fTable->SetDrawingSuspended(true);
        RestoreTablePropertiesFromCurrentDoc();
        fTable->SetDrawingSuspended(suspended);
    } else {
        RefreshLayersTable();
        EnableCommandButtons(false);
    }
    // The comps panel keeps its own document pointer and is told here, also when doc is null, so
    // it doesn't go on showing the previous document.
    if (fLayerCompsView)
        fLayerCompsView->SetDoc(doc);
    UpdateLayerCompsMenus();
    SendMessage(AppMessage::kRefreshPanels);
}

void LayerWnd::SetDoc(ZavoDoc* doc, bool)
{
    SetDoc(doc);
}

// Picks the filter kind from the document's metadata and sends its command to this panel, as if it
// had been chosen in the menu. A document without the key gets the name filter. Without a document
// nothing changes.
void LayerWnd::RestoreTablePropertiesFromCurrentDoc()
{
    if (!fDoc)
        return;
    if (!fDoc->Metadata().HasKey("layerwnd_searchcontext")) {
        SendMessage(LayerCommand::kNameContains);
        return;
    }
    // Beyond an int saturates, so that it is out of every range rather than 0.
    const std::optional<int> kind = PF_NumberText::ReadTypedInt(fDoc->Metadata().FindText("layerwnd_searchcontext"));
    // Text that isn't a number, or a number outside the range from kFirstFilterKind to
    // kLabelColorIs, leaves the present kind checked and sends no command.
    if (!kind || *kind < LayerCommand::kFirstFilterKind || *kind > LayerCommand::kLabelColorIs)
        return;
    fFilterPopup->Menu()->UncheckAll();
    fFilterPopup->Menu()->SetChecked(*kind, true);
    SendMessage(*kind);
}

// Writes the current filter's value as text. For the label and visibility kinds this is the
// checked command, or with asIndex its distance from the first command of its group, which doesn't
// depend on how commands are numbered. Other kinds give the search field's text. With no filter or
// an unknown kind the value is empty.
void LayerWnd::GetSearchContextValue(PF_String& value, bool asIndex) const
{
    value = "";
    const int kind = FilterKind();
    if (kind < LayerCommand::kNameContains || kind > LayerCommand::kCommentsContain)
        return;
    const struct {
        int kind;
        PF_PopupMenu* popup;
        int base;
    } valueKinds[] = {
        {LayerCommand::kLabelColorIs, fLabelFilterPopup, LayerCommand::kFirstLabelFilterColor},
        {LayerCommand::kVisibilityIs, fVisibilityFilterPopup, LayerCommand::kIsVisible},
        {LayerCommand::kTimelineVisibilityIs, fTimelineVisibilityFilterPopup, LayerCommand::kTimelineIsVisible}};
    for (const auto& entry : valueKinds) {
        if (entry.kind != kind)
            continue;
        const int command = CheckedCommand(entry.popup);
        // value was emptied at the top, so appending the number leaves just that number in it.
        value += asIndex ? command - entry.base : command;
        return;
    }
    value = fSearchField->Value();
}

// The counterpart of GetSearchContextValue, and asIndex must be the same in both calls. The value
// is read according to the kind checked now, so the kind has to be set first; otherwise a label
// number could land in the search field as text.
void LayerWnd::SetSearchContextValue(const char* value, bool asIndex)
{
    const int kind = FilterKind();
    if (kind >= LayerCommand::kNameContains && kind <= LayerCommand::kCommentsContain) {
        const struct {
            int kind;
            PF_PopupMenu* popup;
            int base;
            int last;
        } valueKinds[] = {
            {LayerCommand::kLabelColorIs, fLabelFilterPopup, LayerCommand::kFirstLabelFilterColor, 11},
            {LayerCommand::kVisibilityIs, fVisibilityFilterPopup, LayerCommand::kIsVisible, 2},
            {LayerCommand::kTimelineVisibilityIs, fTimelineVisibilityFilterPopup, LayerCommand::kTimelineIsVisible, 2}};
        bool handled = false;
        for (const auto& entry : valueKinds) {
            if (entry.kind != kind)
                continue;
            handled = true;
            // With asIndex, text that can't be read as a number counts as 0, the first choice of
            // the group. An index of 2 for the visibility kind becomes kIsVisible + 2.
            const int number = PF_NumberText::ReadTypedInt(value).value_or(0);
            // last is the highest index allowed, not a count: 2 admits 0, 1 and 2. An index
            // outside the range returns before UpdateFilter, so both the choice and the filter in
            // force stay as they were.
            if (asIndex && (number < 0 || number > entry.last))
                return;
            ChooseFilterValue(entry.popup, asIndex ? number + entry.base : number);
        }
        if (!handled)
            fSearchField->SetValue(value ? value : "", true, true);
    }
    // Reached for kinds outside the range as well, so switching to No Filter also updates the
    // table.
    UpdateFilter(kind);
    if (!fTable->DrawingSuspended())
        fTable->Redraw();
}

// Clearing the menu first keeps one item checked, which matters because CheckedCommand reports the
// first checked item it finds. The pop-up must already have its menu; there is no null test here.
void LayerWnd::ChooseFilterValue(PF_PopupMenu* popup, int command)
{
    popup->Menu()->UncheckAll();
    popup->Menu()->SetChecked(command, true);
    popup->RedrawWidget();
}

int LayerWnd::FilterKind() const
{
    return CheckedCommand(fFilterPopup);
}

// --- ZavoLayersPanel ---

void LayerWnd::Refresh(int command)
{
    SendMessage(command);
}

// The comps panel is closed through ShowLayerComps first, so that its docked state is saved while
// it still exists. Discard comes last, and nothing here touches the panel after it.
void LayerWnd::Close()
{
    ShowLayerComps(false);
    Discard();
}

ZavoPanel* LayerWnd::LayerCompsPanel()
{
    return fLayerCompsView;
}

// What a document's view state keeps: the value of the current filter kind,
// the label or visibility choice for those kinds.
PF_String LayerWnd::FilterText() const
{
    PF_String value;
    GetSearchContextValue(value, false);
    return value;
}

void LayerWnd::SetFilterText(const char* text)
{
    SetSearchContextValue(text, false);
}

// A document bound again brings back only some kinds of its own: the view
// state gives back the kind its value belongs to.
void LayerWnd::SetFilterKind(int kind)
{
    // The upper bound is exclusive: with a count of 9, the last kind accepted is kFirstFilterKind
    // + 8. An unknown kind is ignored, and the kind already checked sends no second command.
    const bool known = kind >= LayerCommand::kFirstFilterKind &&
                       kind < LayerCommand::kFirstFilterKind + LayerCommand::kFilterKindCount;
    if (known && kind != FilterKind())
        SendMessage(kind);
}

bool LayerWnd::FilterToggle() const
{
    return fSortButton->Value();
}

void LayerWnd::SetFilterToggle(bool on)
{
    // The button gets its new value before the command goes out, so code that handles the command
    // and asks FilterToggle sees the new state.
    fSortButton->SetValue(on, true, false);
    SendMessage(LayerCommand::kSortToggle);
}

// Falls back to Name when the table has no active column, and so may change the table although it
// reads like a plain getter. If there is no Name column either, the result is an empty string.
PF_String LayerWnd::ActiveColumn()
{
    if (!fTable->ActiveColumn())
        SetActiveColumn("Name");
    return fTable->ActiveColumn() ? fTable->ActiveColumn()->fIdentifier : PF_String();
}

// Compares the columns' identifiers, not their titles, so the display language plays no part. An
// identifier that matches no column leaves the active column unchanged.
void LayerWnd::SetActiveColumn(const char* identifier)
{
    for (int i = 0; i < fTable->CountColumns(); ++i)
        if (fTable->ColumnAt(i)->fIdentifier == identifier) {
            fTable->SetActiveColumn(fTable->ColumnAt(i));
            return;
        }
}

// --- Docking and view ---

void LayerWnd::AttachedToWindow()
{
    PF_DockingView::AttachedToWindow();
    if (PF_Layer* layer = Layer(); layer && layer->Window()) {
        // The table, not the whole panel, is the drop target, and it accepts this one named type
        // of drag. DetachedFromWindow unregisters the same table.
        PFDragItem type;
        type.fKind = PFDragItem::kNamed;
        type.fText = "LayerWndDragDataType";
        layer->Window()->RegisterDropTarget(fTable, {type});
    }
    // Answers that came while detached were posted nowhere: the refresh shows them.
    fPostWindow.store(Layer() ? Layer()->Window() : nullptr);
    // The refresh follows the storing of the window on purpose: an answer that arrives during it
    // can already be posted. The other way round, one that fell between the two steps would be
    // lost.
    RefreshLayersTable();
}

// The base class is called last, since the timers and the drop target have to be released while
// Layer() still leads to the window they were registered with.
void LayerWnd::DetachedFromWindow()
{
    KillRenameTimer();
    KillWindowTimer(fWindowRefreshTimer);
    if (PF_Layer* layer = Layer(); layer && layer->Window())
        layer->Window()->UnregisterDropTarget(fTable);
    {
        // The looking thread runs on: once the window is cleared here, no
        // post of its is half-way to a window that may go next.
        const std::lock_guard<std::recursive_mutex> hold(fPostLock);
        fPostWindow.store(nullptr);
    }
    PF_DockingView::DetachedFromWindow();
}

// The callback given to fMediaFacts, run on the thread that looks for media. It touches no
// control; it posts a message addressed to this panel, and the work is done when the window
// handles it. While the panel is detached there is no window, and nothing is posted.
void LayerWnd::PostMediaFactsChanged()
{
    // Held until Post has returned, so DetachedFromWindow, which takes the same lock to clear the
    // pointer, waits for a post in progress. Releasing it after the load would let the window go
    // between the test and its use.
    const std::lock_guard<std::recursive_mutex> hold(fPostLock);
    if (PF_Wnd* window = fPostWindow.load()) {
        auto* message = new PF_Message(kMediaFactsChanged);
        message->SetPtr("handler", static_cast<PF_Handler*>(this));
        PF_CrossThreadMessages::Post(window, message, false);
    }
}

void LayerWnd::OnResize(PF_Point oldSize, PF_Point newSize)
{
    // The base class resizes first, so the filter controls are arranged for the new width.
    PF_DockingView::OnResize(oldSize, newSize);
    ArrangeFilterControls(true);
}

void LayerWnd::InitBackground()
{
    const bool suspended = fTable->DrawingSuspended();
    fTable->SetDrawingSuspended(true);
    // Restoring selections can touch many rows, so drawing is held back meanwhile and then
    // returned to whatever state the caller had set.
    RestoreTableSelections();
    fTable->SetDrawingSuspended(suspended);
    if (PF_Graphics* graphics = ViewGraphics()) {
        graphics->SetColor(PF_ColorOps::TabBackground);
        graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    // The children come after the fill, so their own backgrounds are prepared on top of the
    // panel's. They are reached even when there is no graphics and the fill is skipped.
    for (PF_View* child : Children())
        child->InitBackground();
}

// The panel's settings, comps and pop-ups close with it; when the user closed
// its floating window, the document window forgets the panel, which goes.
void LayerWnd::OnClose()
{
    CloseLayerSettings();
    ShowLayerComps(false);
    ClosePopups();
    // A panel that isn't floating stops here and lives on. For a floating one the window is told
    // first, while the pointer it is given is still valid, and Discard is the last act.
    if (!FloatingWindow())
        return;
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

// The dialog goes without applying anything.
void LayerWnd::CloseLayerSettings()
{
    // The field is cleared before the dialog is dismissed, so a call that comes back here during
    // DismissDialog finds null and does nothing. For the same reason it can be called repeatedly,
    // as the closing paths do.
    PF_Dialog* dialog = fLayerSettings;
    fLayerSettings = nullptr;
    if (dialog)
        dialog->DismissDialog();
}

void LayerWnd::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    min = PF_Point(gStyleWndW, 100);
    max = PF_Point(10000, 10000);
}

// Pop-ups belong to the panel's present place on screen, so they close before the move, here and
// in Dock.
void LayerWnd::Float()
{
    ClosePopups();
    PF_DockingView::Float();
}

void LayerWnd::Dock(PF_Layer* layer, unsigned int followFlags)
{
    ClosePopups();
    PF_DockingView::Dock(layer, followFlags);
}

void LayerWnd::ViewDockStateWillChange()
{
    CloseLayerSettings();
    // The pointers are used without a null test, so a menu added to this list has to exist before
    // the panel can be docked or floated. A menu that isn't open is left alone.
    for (PF_Menu* menu : {fLayerCompsMenu, fUpdateCompMenu, fDeleteCompMenu, fExposeCompMenu, fShowCompMenu,
                          fHideCompMenu, fNewLayerMenu})
        if (menu->IsShown())
            menu->Stop();
}

// The comps panel comes back docked beside the layers panel or floating, as
// it went.
void LayerWnd::ShowLayerComps(bool show)
{
    // Asking for the state that already holds does nothing, so callers such as the destructor and
    // Close needn't check first. Past this line, a false show means that fLayerCompsView is set.
    if (show == (fLayerCompsView != nullptr))
        return;
    if (show) {
        DiscardClosedComps();
        fLayerCompsView = new LayerCompsView(OwnerWindow(), fDoc, this);
        NoteLayerCompsClosed(false);
        const bool docked = PF_App::gApp && PF_App::gApp->fPrefs.GetBool("LayerCompsView_Docked");
        PlaceLayerComps(docked);
        return;
    }
    // Saved before CloseLayerComps, which clears the pointer this line reads. The next
    // ShowLayerComps(true) uses the value to choose between docking and floating.
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("LayerCompsView_Docked", fLayerCompsView->DockedLayer() != nullptr);
    NoteLayerCompsClosed(true);
    CloseLayerComps();
}

// Toggle Secondary Windows brings a comps panel closed here back with the
// layers panel, as it brings back every other panel closed since.
void LayerWnd::NoteLayerCompsClosed(bool closed)
{
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->fReopenLayerComps = closed;
}

// A docked comps panel that goes leaves its room to the others, as every
// docked panel the window closes does; a layer out of its window (one being
// taken down with its panels) is laid out no more.
void LayerWnd::CloseLayerComps()
{
    // The field is emptied before the view is discarded, so code that runs during Discard already
    // sees the comps panel as closed.
    LayerCompsView* view = std::exchange(fLayerCompsView, nullptr);
    if (!view)
        return;
    PF_Layer* dock = view->DockedLayer();
    const bool inWindow = dock && dock->IsAttached();
    // Discarding the view may take its dock down too, so the watch is set up beforehand and asked
    // before the pointer is used again. Gone() has to be tested before IsAttached(), which would
    // read the deleted layer.
    const PF_DeletionWatch dockWatch(dock);
    view->Discard();
    if (!inWindow || dockWatch.Gone() || !dock->IsAttached())
        return;
    dock->UndockView(nullptr);
    dock->InitBackground();
    dock->Refresh(PF_Rect(0, 0, dock->Width() - 1, dock->Height() - 1));
}

// Docking needs this panel to sit in a layer that has a window. When it doesn't, the comps panel
// floats even though docked was asked for, so it is still placed somewhere.
void LayerWnd::PlaceLayerComps(bool docked)
{
    PF_Layer* holder = Layer();
    if (docked && holder && holder->Window())
        fLayerCompsView->Dock(holder, FOLLOW_TOP | FOLLOW_RIGHT);
    else
        fLayerCompsView->Float();
}

void LayerWnd::ToggleLayerCompsDocking()
{
    // Does nothing when the comps panel is open. When it is closed, it opens in its saved place
    // and is then moved to the other: one last closed while docked ends up floating, and the
    // preference becomes false.
    ShowLayerComps(true);
    const bool docked = fLayerCompsView->DockedLayer() != nullptr;
    if (docked)
        fLayerCompsView->Float();
    else
        PlaceLayerComps(true);
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("LayerCompsView_Docked", !docked);
}
