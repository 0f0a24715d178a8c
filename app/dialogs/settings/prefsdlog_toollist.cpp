// PrefsDlog: the Tool Layout tab, the editor of the user's tool palette
// layout ("_tool_list.txt"). Edits stay in memory until OK.
#include "prefsdlog.h"

#include "apptext.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_layoutview.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_pathlist.h"
#include "pf_smartalert.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "toollist.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavoglobals.h"

#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

// Lets the user edit the tool palette's layout as a flat list of groups, tools, buttons and
// spacers, where a group owns the rows after its header up to the next header. InitToolListView
// loads the user's list, UpdateToolListView reconciles it with the installed tools, and button
// messages arrive in HandleToolListMessage, which passes them to the edit methods. These change
// the entries and end in SelectToolRow, which rebuilds the rows, marks the list as changed and
// refreshes the buttons. Row numbers and entry indices are the same thing throughout, so entries
// and rows must not get out of step. StoreToolLayout writes the list and has the palette reloaded.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// Its translated text serves both as the header shown and as the name that marks the group of
// unplaced tools.
constexpr const char* kOtherGroupKey = "/Tools/Group/Other=Other";
constexpr const char* kListFileName = "_tool_list.txt";

// The buttons in the order fToolButtons keeps them.
struct ToolButtonEntry {
    int fMessage;
    const char* fLabel;
};
// ToolButton looks buttons up by message here, while the rest of the code uses ButtonIndex, so
// both have to list the buttons in the same order.
constexpr ToolButtonEntry kToolButtons[] = {
    {PrefsDlog::kToolAddGroup, "/Dialogs/Preferences/ToolPrefs/Add Group=Add Group"},
    {PrefsDlog::kToolRename, "/Dialogs/Preferences/ToolPrefs/Rename=Rename"},
    {PrefsDlog::kToolAddSpacer, "/Dialogs/Preferences/ToolPrefs/AddSpace=Add Spacer"},
    {PrefsDlog::kToolRemove, "/Dialogs/Preferences/ToolPrefs/Remove=Remove"},
    {PrefsDlog::kToolMoveUp, "/Dialogs/Preferences/ToolPrefs/MoveUp=Move Up"},
    {PrefsDlog::kToolMoveDown, "/Dialogs/Preferences/ToolPrefs/MoveDown=Move Down"},
    {PrefsDlog::kToolRestore, "/Dialogs/Preferences/ToolPrefs/RestoreDefaults=Restore Factory Defaults"},
};
// Indices into kToolButtons and fToolButtons. kRestore has to stay last, because the loops in
// UpdateControls_ToolsTab run up to it.
enum ButtonIndex { kAddGroup, kRename, kAddSpacer, kRemove, kMoveUp, kMoveDown, kRestore };

// A null or empty path counts as no folder and is caught before stat sees it. A path to a plain
// file gives false as well.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsGroup(const ToolListEntry& entry) { return entry.type == TOOLLIST_GROUP; }
bool IsToolOrButton(const ToolListEntry& entry) { return entry.type == TOOLLIST_TOOL || entry.type == TOOLLIST_BUTTON; }

PF_String Formatted(const char* request, const char* value)
{
    PF_String text(AppText(request));
    text.ReplaceString("%s", value);
    return text;
}

// Gives an empty list when the application object is absent, of another class or without a script
// manager. The icon is passed as a pointer into the script, which is why KeepToolIcons makes
// copies later.
std::vector<PrefsInstalledTool> ToolsOfTheApplication()
{
    std::vector<PrefsInstalledTool> tools;
    auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp);
    if (!zavo || !zavo->fScriptManager)
        return tools;
    for (const auto& script : zavo->fScriptManager->ToolScripts()) {
        PrefsInstalledTool tool;
        tool.fPath = script->fPath;
        tool.fLabel = script->fLabel;
        tool.fIcon = &script->fIcon;
        tool.fButton = script->fButton;
        // A group key is translated first, so that the name can be compared with the text from
        // GroupDisplayName.
        tool.fGroup = script->fGroupKey.IsEmpty() ? script->fGroupDisplayName : PF_String(AppText(script->fGroupKey));
        tool.fGroupMarker = script->fSpacer;
        tools.push_back(tool);
    }
    return tools;
}

// The Other group is not stored: its tools are the ones no group places, and
// the palette puts them there again on every load. Written without the header
// they would join the group above. Only the rows of groups of that name are
// left out, so groups that a layout names below one are kept.
ToolList ListWithoutOtherGroups(const ToolList& list)
{
    const PF_String other = AppText(kOtherGroupKey);
    // Copies the whole list and then empties the entries, so that the path and the other fields
    // come along for Write.
    ToolList kept = list;
    kept.fEntries.clear();
    bool inOther = false;
    // The flag is set anew at each header. From "Draw, pen, Other, ink, Fill, bucket" the rows
    // Other and ink are dropped, and Draw, pen, Fill and bucket are kept.
    for (const ToolListEntry& entry : list.fEntries) {
        if (IsGroup(entry))
            inOther = entry.name == other;
        if (!inOther)
            kept.fEntries.push_back(entry);
    }
    return kept;
}

// The explanations the tab shows, each of one or two sentences.
constexpr const char* kToEnableAutoUpdate =
    "/Dialogs/Preferences/ToolPrefs/ToEnableSelectAutoUpdate=To enable this feature allow automatic updating of your "
    "tools list.";
constexpr const char* kNeedsContentFolder =
    "/Dialogs/Preferences/ToolPrefs/YouMustSelectContentFolderForScripts=You must also have a designated Content "
    "Folder for your tool scripts.";
constexpr const char* kOtherGroupExplained =
    "/Dialogs/Preferences/ToolPrefs/OtherGroupIsDefaultGroup=The 'Other' group is for tools not yet added to any "
    "specific group.";
constexpr const char* kDefaultGroupExplained =
    "/Dialogs/Preferences/ToolPrefs/TheSelectedGroupIsADefaultGroup=The selected group is a Default group.";
constexpr const char* kGroupIsKept =
    "/Dialogs/Preferences/ToolPrefs/DefaultGroupsCannotBeRemovedOrRenamed=This group cannot be removed or renamed.";
constexpr const char* kDamagedLayout =
    "/Dialogs/Preferences/ToolPrefs/DamagedToolList=Your tools list file is damaged and is kept as it is. Restore the "
    "factory tool list to edit it.";

// Joins two translated sentences with a space; a null second one is left out.
PF_String Sentences(const char* first, const char* second)
{
    PF_String text(AppText(first));
    if (second) {
        text += " ";
        text += AppText(second);
    }
    return text;
}

// Two lines of the interface font, or as many as the longest explanation
// takes at `width` (the large font or a longer translation wraps more).
int ExplanationHeight(int width)
{
    const PF_Font* font = PF_App::gRegularFont;
    if (!font)
        return 2 * PF_BaseWidget::RegularFontHeight() + 4;
    // These have to cover the texts that UpdateControls_ToolsTab can show, since the height is set
    // once while the tab is built.
    const PF_String texts[] = {Sentences(kToEnableAutoUpdate, kNeedsContentFolder),
                               Sentences(kOtherGroupExplained, kGroupIsKept),
                               Sentences(kDefaultGroupExplained, kGroupIsKept), Sentences(kDamagedLayout, nullptr)};
    size_t lines = 2;
    for (const PF_String& text : texts)
        for (const bool hiRes : {false, true})
            lines = std::max(lines, PF_DynamicText::WrapText(font, text.Buffer(), width, hiRes).size());
    return static_cast<int>(lines) * font->LineToLineHeight();
}

}  // namespace

// A replaceable source of the installed tools. If it is empty, UpdateToolListView works with no
// tools at all, and the tool and button entries drop out of the list.
std::function<std::vector<PrefsInstalledTool>()> PrefsDlog::sInstalledTools = ToolsOfTheApplication;

// Gives null for a message that belongs to none of the buttons. The buttons must have been built,
// since the vector is indexed without a check.
PF_Button* PrefsDlog::ToolButton(int message) const
{
    for (size_t i = 0; i < std::size(kToolButtons); ++i)
        if (kToolButtons[i].fMessage == message)
            return fToolButtons[i];
    return nullptr;
}

// --- Construction ---

void PrefsDlog::BuildToolLayoutTab()
{
    // Created even when no factory file is found, so that the code comparing with it or copying
    // from it has an object to work on; it is then just empty.
    fFactoryToolList = std::make_unique<ToolList>();
    if (PF_App::gApp) {
        // The caller owns the list of folders returned, and the unique_ptr frees it. The first
        // folder in it is the one used.
        std::unique_ptr<PF_PathList> factory(PF_App::gApp->FactorySupportDirs("Scripts", nullptr));
        if (factory && factory->Count() > 0) {
            PF_Path path((*factory)[0]);
            fFactoryToolList->fPath = path.Append("Tool").Append(kListFileName);
            (void)fFactoryToolList->Read();
        }
        fScriptsFolderExists = IsFolder(PF_App::gApp->UserSupportFilesFolder("Scripts").Buffer());
    }
    fToolEditingUnavailable = !fScriptsFolderExists;

    PF_LayoutView* tab = NewTabColumn();
    tab->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/ToolPrefs/InstalledTools=Installed Tools"), TEXT_LEFT,
                                    kFollow));
    tab->PushH(ALIGN_LEFT, 8);
    fToolListView = new PF_ListView(kToolSelection, 260, 380, kFollow, PF_ScrollingView::kVerticalBar);
    tab->AddChild(fToolListView);
    tab->PushV(ALIGN_LEFT, 8);
    int width = 0;
    for (const ToolButtonEntry& entry : kToolButtons) {
        fToolButtons.push_back(new PF_Button(AppText(entry.fLabel), entry.fMessage, 0, false, kFollow));
        // Rename and Restore keep their natural width. Restore's long label stands below the list
        // and would otherwise stretch the whole button column.
        if (&entry != &kToolButtons[kRename] && &entry != &kToolButtons[kRestore])
            width = std::max(width, fToolButtons.back()->Width());
    }
    for (int i : {kAddGroup, kMoveUp, kMoveDown, kAddSpacer, kRemove})
        fToolButtons[static_cast<size_t>(i)]->SetShape(width + 1, fToolButtons[static_cast<size_t>(i)]->Height());
    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(fToolButtons[kAddGroup]);
    tab->AddChild(fToolButtons[kRename]);
    fGroupName = new PF_TextControl(200, "", 0, PF_TextControl::FIELD_TEXT, kFollow);
    tab->AddChild(fGroupName);
    tab->Pop();
    // The explanation at the column's foot is as wide as this row.
    const int columnWidth =
        fToolButtons[kAddGroup]->Width() + 8 + fToolButtons[kRename]->Width() + 8 + fGroupName->Width();
    // Fixed gaps: the column is shorter than the list beside it, and a
    // flexible space would take up the difference.
    tab->AddChild(fToolButtons[kAddSpacer]);
    tab->AddPadding(8);
    tab->AddChild(fToolButtons[kRemove]);
    tab->AddPadding(108);
    tab->AddChild(fToolButtons[kMoveUp]);
    tab->AddChild(fToolButtons[kMoveDown]);
    tab->AddPadding(8);
    fToolExplanation = new PF_DynamicText("", columnWidth, TEXT_LEFT, kFollow, true);
    // The size is forced to that of the longest explanation, so the layout does not depend on
    // which text is showing.
    fToolExplanation->SetShapeForced(columnWidth, ExplanationHeight(columnWidth));
    tab->AddChild(fToolExplanation);
    tab->Pop();
    tab->Pop();
    tab->AddChild(fToolButtons[kRestore]);
    fAutoUpdateTools = new PF_CheckBox(AppText("/Dialogs/Preferences/ToolPrefs/AutoUpdateToolsList=Automatically update "
                                               "tools list when defaults change"),
                                       kToolAutoUpdate, kFollow);
    // Without a scripts folder there is no place for the user's list, so the feature cannot be
    // switched on.
    fAutoUpdateTools->Enable(fScriptsFolderExists);
    tab->AddChild(fAutoUpdateTools);
}

// --- The list and its rows ---

PF_Path PrefsDlog::UserToolListPath() const
{
    PF_Path folder = PF_App::gApp ? PF_App::gApp->UserSupportFilesFolder("Scripts") : PF_Path();
    if (folder.IsEmpty())
        return folder;
    folder.Append("Tool");
    if (!IsFolder(folder.Buffer()))
        (void)folder.CreateDir(false, false);
    return folder.Append(kListFileName);
}

// Loads the list from disk, so edits held in memory are dropped. Runs when the tab is filled and
// whenever the auto-update box is toggled.
void PrefsDlog::InitToolListView()
{
    while (fToolListView->CountEntries() > 0)
        fToolListView->RemoveEntry(0, false);
    fUserToolList.reset();
    fToolListDamaged = false;
    // An unchecked box yields an empty path: no list is loaded and editing ends up disabled,
    // without the beep that marks a failed read.
    const PF_Path path = fAutoUpdateTools->Value() ? UserToolListPath() : PF_Path();
    if (!path.IsEmpty()) {
        // First use: the user's layout starts as the factory's.
        if (!path.FileExists())
            (void)fFactoryToolList->Write(path.Buffer());
        if (path.FileExists()) {
            // The list is read into a local object first and becomes fUserToolList only if the
            // read succeeds, so a failure leaves the member null.
            auto list = std::make_unique<ToolList>();
            list->fPath = path;
            if (list->Read()) {
                // A file can be read and still be marked damaged. Its rows are shown then, but
                // only restoring the factory list is allowed and StoreToolLayout does not write
                // it.
                fToolListDamaged = list->fDamaged;
                fUserToolList = std::move(list);
                fToolEditingUnavailable = false;
                UpdateToolListView(false);
            }
        }
        if (!fUserToolList) {
            syslog(LOG_USER | LOG_NOTICE, "Cannot read user _tool_list.txt file.");
            PF_Beep();
        }
    }
    // Set after the load attempt, so one test covers an unchecked box, a missing folder and an
    // unreadable file.
    if (!fUserToolList)
        fToolEditingUnavailable = true;
    fToolListView->UpdateLayout();
    fToolListView->ScrollItemIntoView(0, true);
    UpdateControls_ToolsTab();
}

// Reconciles the list with the installed tools, then shows one row per entry.
void PrefsDlog::UpdateToolListView(bool scrollToTop)
{
    // The old rows have to go before KeepToolIcons clears the images that their pictures were made
    // from.
    while (fToolListView->CountEntries() > 0)
        fToolListView->RemoveEntry(0, false);
    if (!fUserToolList)
        return;
    fInstalledTools = sInstalledTools ? sInstalledTools() : std::vector<PrefsInstalledTool>();
    KeepToolIcons();
    // Finds a tool by the base name of its path, which is what the list stores. The pointer refers
    // into fInstalledTools and holds as long as that vector is not refilled.
    auto installed = [&](const PF_String& baseName) -> const PrefsInstalledTool* {
        for (const PrefsInstalledTool& tool : fInstalledTools)
            if (!tool.fGroupMarker && tool.fPath.BaseName() == baseName)
                return &tool;
        return nullptr;
    };
    std::vector<ToolListEntry>& entries = fUserToolList->fEntries;
    // The palette places a tool once, where the list first names it.
    std::set<std::string> listed;
    // Groups and spacers always stay. A tool or button goes if it is not installed, has no label
    // or was named further up. The name is recorded last, so an entry dropped for the first two
    // reasons does not count as placed.
    std::erase_if(entries, [&](const ToolListEntry& entry) {
        if (!IsToolOrButton(entry))
            return false;
        const PrefsInstalledTool* tool = installed(entry.name);
        return !tool || tool->fLabel.IsEmpty() || !listed.insert(entry.name.Buffer()).second;
    });
    const PF_String other = AppText(kOtherGroupKey);
    bool otherAdded = false;
    // Gathers the tools not yet placed under an Other header at the end. With the list "Draw, pen"
    // and an installed ink whose group is not listed, the result is "Draw, pen, Other, ink".
    for (const PrefsInstalledTool& tool : fInstalledTools) {
        // A tool whose own group is in the list is not gathered here. Tools that name Other as
        // their group are exempt from that test: once the header has been added the group exists,
        // and the second such tool would be skipped.
        if (tool.fGroupMarker || (tool.fGroup != other && ToolGroupNameExists(tool.fGroup)))
            continue;
        // Listed as either kind, the tool is placed: a script that has become
        // a button is still the one its tool line names.
        const ToolListEntry entry{tool.fButton ? TOOLLIST_BUTTON : TOOLLIST_TOOL, tool.fPath.BaseName()};
        if (!listed.insert(entry.name.Buffer()).second)
            continue;
        // The header is added with the first unplaced tool, so a layout that places everything
        // gets no empty Other group.
        if (!otherAdded) {
            entries.push_back({TOOLLIST_GROUP, other});
            otherAdded = true;
        }
        entries.push_back(entry);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        RebuildToolRow(static_cast<int>(i));
    if (scrollToTop) {
        fToolListView->UpdateLayout();
        fToolListView->ScrollItemIntoView(0, true);
    }
}

// The rows before are gone, and with them the last pictures of the icons.
void PrefsDlog::KeepToolIcons()
{
    fToolIcons.clear();
    for (PrefsInstalledTool& tool : fInstalledTools) {
        if (!tool.fIcon || !tool.fIcon->fPixels)
            continue;
        auto copy = std::make_unique<PF_BaseImage>();
        *copy = *tool.fIcon;
        tool.fIcon = copy->fPixels ? copy.get() : nullptr;
        fToolIcons.push_back(std::move(copy));
    }
}

// Appends the row that shows entry `index`.
void PrefsDlog::RebuildToolRow(int index)
{
    const ToolListEntry& entry = fUserToolList->fEntries[static_cast<size_t>(index)];
    auto* row = new PF_ListEntry(fToolListView, 0, 8, PF_Point(8, 1));
    // Scales with the interface font: a height of 11 gives 20, and 0.889 of that rounds to 18.
    const int iconSize = static_cast<int>(std::lround(0.889 * std::lround(PF_BaseWidget::RegularFontHeight() / 11.0 * 20)));
    // Room for a group's text, never under 40. A list 260 wide with an icon size of 18 leaves 226.
    const int textWidth = std::max(40, fToolListView->Width() - iconSize - 16);
    if (IsToolOrButton(entry)) {
        const PrefsInstalledTool* tool = nullptr;
        for (const PrefsInstalledTool& candidate : fInstalledTools)
            if (!candidate.fGroupMarker && candidate.fPath.BaseName() == entry.name)
                tool = &candidate;
        const PF_String label = tool ? tool->fLabel : PF_String("?");
        if (tool && tool->fIcon && tool->fIcon->fPixels) {
            row->AddChild(new PF_StaticPicture(tool->fIcon, nullptr, kFollow, nullptr));
            row->AddChild(new PF_StaticText(label.Buffer(), TEXT_LEFT, kFollow));
        } else {
            row->AddChild(new PF_StaticText(Formatted("/Dialogs/Preferences/ToolPrefs/ToolX=TOOL: %s", label.Buffer()).Buffer(),
                                            TEXT_LEFT, kFollow));
        }
    } else if (IsGroup(entry)) {
        PF_String name = GroupDisplayName(entry.name);
        // Compares the stored name, not the shown one, in the same way as OtherToolsGroupIndex and
        // ListWithoutOtherGroups do.
        if (entry.name == AppText(kOtherGroupKey)) {
            name += " ";
            name += AppText("/Dialogs/Preferences/ToolPrefs/UngroupedTools=(ungrouped tools)");
        }
        row->AddChild(new PF_DynamicText(Formatted("/Dialogs/Preferences/ToolPrefs/GroupX=GROUP: %s", name.Buffer()).Buffer(),
                                         textWidth, TEXT_LEFT, kFollow, false, PF_App::gRegularLargeFont));
    } else if (entry.type == TOOLLIST_SPACER) {
        row->AddChild(new PF_StaticText(AppText("/Dialogs/Preferences/ToolPrefs/Spacer=(SPACER)"), TEXT_LEFT, kFollow));
    }
    fToolListView->AddEntry(row);
}

// After an edit: every row again, and `index` selected and in view.
void PrefsDlog::SelectToolRow(int index)
{
    while (fToolListView->CountEntries() > 0)
        fToolListView->RemoveEntry(0, false);
    for (size_t i = 0; i < fUserToolList->fEntries.size(); ++i)
        RebuildToolRow(static_cast<int>(i));
    // The new rows need their positions before one can be scrolled into view.
    fToolListView->UpdateLayout();
    if (index >= 0 && index < fToolListView->CountEntries()) {
        fToolListView->SelectOnlyEntry(index);
        fToolListView->ScrollItemIntoView(index, false);
    }
    fToolListChanged = true;
    UpdateControls_ToolsTab();
}

// A stored name may hold a text key between two quotation marks. Exactly two marks are required;
// the part between them goes through AppText and anything outside is dropped. A name with one
// mark, or with three, is shown unchanged.
PF_String PrefsDlog::GroupDisplayName(const PF_String& name) const
{
    const PF_String other = AppText(kOtherGroupKey);
    if (name == other)
        return other;
    const int first = name.Find('"');
    const int last = name.ReverseFind('"');
    if (name.Count('"') == 2 && last > first)
        return PF_String(AppText(name.Slice(first + 1, last).Buffer()));
    return name;
}

// Compares stored names with the factory list, not shown ones. A user's group that merely reads
// the same on screen is therefore not a default group.
bool PrefsDlog::IsDefaultGroup(const PF_String& name) const
{
    for (const ToolListEntry& entry : fFactoryToolList->fEntries)
        if (IsGroup(entry) && entry.name == name)
            return true;
    return false;
}

// Searches from the end, because UpdateToolListView appends its Other header after the existing
// entries. Gives -1 when there is no such group.
int PrefsDlog::OtherToolsGroupIndex() const
{
    if (!fUserToolList || !fToolListView)
        return -1;
    const PF_String other = AppText(kOtherGroupKey);
    const std::vector<ToolListEntry>& entries = fUserToolList->fEntries;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i)
        if (IsGroup(entries[static_cast<size_t>(i)]) && entries[static_cast<size_t>(i)].name == other)
            return i;
    return -1;
}

// Compares the names as shown, so a group stored as a quoted key is found by its translated text.
bool PrefsDlog::ToolGroupNameExists(const PF_String& name) const
{
    if (!fUserToolList)
        return false;
    for (const ToolListEntry& entry : fUserToolList->fEntries)
        if (IsGroup(entry) && GroupDisplayName(entry.name) == name)
            return true;
    return false;
}

// Takes the first selected row, or -1 if nothing is selected.
int PrefsDlog::SelectedToolRow() const
{
    const std::vector<int>& selection = fToolListView->Selection();
    return selection.empty() ? -1 : selection.front();
}

// --- Enabling ---

void PrefsDlog::UpdateControls_ToolsTab()
{
    auto enable = [&](int button, bool on) { fToolButtons[static_cast<size_t>(button)]->Enable(on); };
    if (fToolEditingUnavailable || !fUserToolList) {
        fToolListView->Enable(false);
        for (int i = kAddGroup; i <= kRestore; ++i)
            enable(i, false);
        fGroupName->Enable(false);
        fToolExplanation->SetValue(
            Sentences(kToEnableAutoUpdate, fScriptsFolderExists ? nullptr : kNeedsContentFolder).Buffer(), true, false);
        return;
    }
    // The loop stops before kRestore, the one way out of a damaged list.
    if (fToolListDamaged) {
        fToolListView->Enable(false);
        for (int i = kAddGroup; i < kRestore; ++i)
            enable(i, false);
        enable(kRestore, true);
        fGroupName->Enable(false);
        fToolExplanation->SetValue(AppText(kDamagedLayout), true, false);
        return;
    }
    const std::vector<ToolListEntry>& entries = fUserToolList->fEntries;
    const int s = SelectedToolRow();
    const int otherIndex = OtherToolsGroupIndex();
    // Without an Other group the limit is one past the row count, so that the last row still
    // passes the tests against o - 1: with 5 rows o is 6, and row 4 is below 5.
    const int o = otherIndex >= 0 ? otherIndex : fToolListView->CountEntries() + 1;
    const bool selected = s >= 0 && s < static_cast<int>(entries.size());
    const ToolListEntry* e = selected ? &entries[static_cast<size_t>(s)] : nullptr;
    const bool group = e && IsGroup(*e);
    const bool defaultGroup = group && IsDefaultGroup(e->name);
    int nextGroup = -1;
    // Looks for the next header below the selected row; -1 means that the selected block is the
    // last one.
    for (int i = s + 1; selected && i < static_cast<int>(entries.size()) && nextGroup < 0; ++i)
        if (IsGroup(entries[static_cast<size_t>(i)]))
            nextGroup = i;

    fToolListView->Enable(true);
    enable(kRestore, true);
    // New rows go in right after the selected one, so a selection above the Other header keeps
    // them above it too.
    enable(kAddGroup, selected && s < o);
    enable(kAddSpacer, selected && s < o);
    enable(kRename, selected && s < o && group && !defaultGroup);
    fGroupName->Enable(fToolButtons[kAddGroup]->IsEnabled() || fToolButtons[kRename]->IsEnabled());
    // Tools cannot be removed, only moved. Row 0 stays as well, which keeps the rows below it
    // under the first header.
    enable(kRemove, selected && s > 0 && s != o && (!IsToolOrButton(*e) && (!group || !defaultGroup)));
    // The Other group stays last, also when it follows the first group directly.
    enable(kMoveUp, selected && s != otherIndex &&
                        ((s == 1 && group) || (s >= 2 && s < o - 1) || (s >= 2 && IsToolOrButton(*e))));
    // A group never moves below the Other group: the file ends at its header,
    // so a group there would be lost at the next save.
    enable(kMoveDown, selected && ((group && s != otherIndex && nextGroup >= 0 && nextGroup != otherIndex) ||
                                   (!group && s < o - 1)));

    PF_String text;
    if (selected && s == otherIndex)
        text = Sentences(kOtherGroupExplained, kGroupIsKept);
    else if (defaultGroup)
        text = Sentences(kDefaultGroupExplained, kGroupIsKept);
    fToolExplanation->SetValue(text.Buffer(), true, false);
}

// --- Edits ---

bool PrefsDlog::AcceptGroupName(const PF_String& name)
{
    if (name.IsEmpty()) {
        PF_Beep();
        SetFocus(fGroupName);
        return false;
    }
    // A quoted key path typed is shown as its text, so that text is the name
    // that must be free. The Other group's name is taken even while no tool
    // is ungrouped: a group of that name would be taken for the Other group
    // and not stored.
    const PF_String shown = GroupDisplayName(name);
    if (ToolGroupNameExists(name) || ToolGroupNameExists(shown) || shown == AppText(kOtherGroupKey)) {
        (void)PF_SmartAlert::QuickAlert(
            OwnerOfDialog(),
            Formatted("/Dialogs/Preferences/ToolPrefs/GroupExists=A group with the name %s already exists.",
                      shown.Buffer())
                .Buffer(),
            PF_ALERT_WARNING, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// The new header splits the group it lands in. With "Draw, pen, ink" and pen selected, the result
// is "Draw, pen, New, ink", and ink now belongs to New.
void PrefsDlog::AddToolGroup(int selected)
{
    const PF_String name(fGroupName->Value());
    if (!AcceptGroupName(name))
        return;
    auto& entries = fUserToolList->fEntries;
    entries.insert(entries.begin() + selected + 1, ToolListEntry{TOOLLIST_GROUP, name});
    SetFocus(nullptr);
    SelectToolRow(selected + 1);
}

void PrefsDlog::RenameToolGroup(int selected)
{
    ToolListEntry& entry = fUserToolList->fEntries[static_cast<size_t>(selected)];
    const PF_String name(fGroupName->Value());
    // An unchanged name ends here, or AcceptGroupName would reject it as taken by the very group
    // being renamed. An empty name goes on, to get the beep.
    if (!name.IsEmpty() && GroupDisplayName(name) == GroupDisplayName(entry.name))
        return;
    if (!AcceptGroupName(name))
        return;
    entry.name = name;
    SelectToolRow(selected);
}

// Removing a header leaves its rows in place, and they join the group above.
void PrefsDlog::RemoveToolRow(int selected)
{
    auto& entries = fUserToolList->fEntries;
    entries.erase(entries.begin() + selected);
    // The selection stays at the same index, now the following row, or steps back by one if the
    // last row was removed.
    SelectToolRow(selected < static_cast<int>(entries.size()) ? selected : selected - 1);
}

// A group moves with its block: its header and the rows up to the next header.
void PrefsDlog::MoveToolGroupBlock(int selected, bool up)
{
    auto& entries = fUserToolList->fEntries;
    const int count = static_cast<int>(entries.size());
    // Index just past the block that begins at `start`: the next header or the end of the list.
    auto blockEnd = [&](int start) {
        int end = start + 1;
        while (end < count && !IsGroup(entries[static_cast<size_t>(end)]))
            ++end;
        return end;
    };
    // Swaps the block with the one above. In "A, a1, B, b1, b2, C" with B selected, the range 0 to
    // 5 is rotated around 2, which gives "B, b1, b2, A, a1, C" with the selection at 0.
    if (up) {
        int previous = selected - 1;
        while (previous >= 0 && !IsGroup(entries[static_cast<size_t>(previous)]))
            --previous;
        // Rows that stand before the first header form no block, so there is nothing to change
        // places with.
        if (previous < 0)
            return;
        std::rotate(entries.begin() + previous, entries.begin() + selected, entries.begin() + blockEnd(selected));
        SelectToolRow(previous);
        return;
    }
    const int next = blockEnd(selected);
    if (next >= count)
        return;
    const int nextEnd = blockEnd(next);
    std::rotate(entries.begin() + selected, entries.begin() + next, entries.begin() + nextEnd);
    // The header moves down by the length of the block it passed. In the same list, A trades
    // places with the 3 rows of B and goes from 0 to 3.
    SelectToolRow(selected + (nextEnd - next));
}

// `a` is the row being moved and `b` its target, so the selection follows to `b`. A target beyond
// either end changes nothing and does not mark the list as changed.
void PrefsDlog::SwapToolRows(int a, int b)
{
    auto& entries = fUserToolList->fEntries;
    if (a < 0 || b < 0 || a >= static_cast<int>(entries.size()) || b >= static_cast<int>(entries.size()))
        return;
    std::swap(entries[static_cast<size_t>(a)], entries[static_cast<size_t>(b)]);
    SelectToolRow(b);
}

void PrefsDlog::RestoreFactoryToolList()
{
    if (!fUserToolList) {
        PF_Beep();
        return;
    }
    const int answer = PF_SmartAlert::QuickAlert(
        OwnerOfDialog(), AppText("/Dialogs/Preferences/ToolPrefs/ReallyRestoreDefaults=Really, restore factory tool list?"),
        PF_ALERT_QUESTION, "", AppText("/Strings/Yes=Yes"), AppText("/Strings/Cancel=Cancel"));
    // Only answer 0 goes on; any other leaves the list as it was.
    if (answer != 0)
        return;
    // Replaces just the entries, so the list keeps the path of the user's file. That file stays as
    // it is until StoreToolLayout runs.
    fUserToolList->fEntries = fFactoryToolList->fEntries;
    // Cleared before the controls are updated, since the flag would keep editing disabled and
    // would also stop the list from being written.
    fToolListDamaged = false;
    UpdateToolListView(true);
    fToolListChanged = true;
    UpdateControls_ToolsTab();
}

// True means the message belongs to this tab, even if nothing was done for lack of a selection;
// false leaves it to the caller.
bool PrefsDlog::HandleToolListMessage(int what)
{
    const int s = fUserToolList ? SelectedToolRow() : -1;
    const bool selected = s >= 0 && s < static_cast<int>(fUserToolList ? fUserToolList->fEntries.size() : 0);
    switch (what) {
    case kToolSelection: UpdateControls_ToolsTab(); return true;
    case kToolAddGroup:
        if (selected)
            AddToolGroup(s);
        return true;
    case kToolRename:
        if (selected && IsGroup(fUserToolList->fEntries[static_cast<size_t>(s)]))
            RenameToolGroup(s);
        return true;
    case kToolAddSpacer:
        if (selected) {
            fUserToolList->fEntries.insert(fUserToolList->fEntries.begin() + s + 1, ToolListEntry{TOOLLIST_SPACER, "spacer"});
            SelectToolRow(s + 1);
        }
        return true;
    case kToolRemove:
        // Refuses row 0 here too, which also means that the row RemoveToolRow selects afterwards
        // is never negative.
        if (selected && s > 0)
            RemoveToolRow(s);
        return true;
    case kToolMoveUp:
        if (selected && s >= 1) {
            if (IsGroup(fUserToolList->fEntries[static_cast<size_t>(s)]))
                MoveToolGroupBlock(s, true);
            else
                SwapToolRows(s, s - 1);
        }
        return true;
    case kToolMoveDown:
        if (selected) {
            if (IsGroup(fUserToolList->fEntries[static_cast<size_t>(s)]))
                MoveToolGroupBlock(s, false);
            else
                SwapToolRows(s, s + 1);
        }
        return true;
    case kToolRestore: RestoreFactoryToolList(); return true;
    case kToolAutoUpdate:
        InitToolListView();
        // Set even when the box was just unchecked. Nothing is written then, because editing is
        // unavailable, but StoreToolLayout still has the palette reloaded.
        fToolListChanged = true;
        return true;
    default: return false;
    }
}

// --- Filling and storing ---

void PrefsDlog::FillToolLayout()
{
    fAutoUpdateTools->SetValue(ZavoGlobals::AutoUpdateToolList && fScriptsFolderExists, true, false);
    if (!ZavoGlobals::AutoUpdateToolList)
        fToolEditingUnavailable = true;
    InitToolListView();
}

void PrefsDlog::StoreToolLayout()
{
    // Writes only a list that is editable, undamaged and changed. The Other rows are left out of a
    // copy, so the list in the dialog keeps them.
    if (!fToolEditingUnavailable && !fToolListDamaged && fUserToolList && fToolListChanged)
        (void)ListWithoutOtherGroups(*fUserToolList).Write();
    ZavoGlobals::AutoUpdateToolList = fAutoUpdateTools->Value();
    if (!fToolListChanged)
        return;
    // Reset so that storing again without a new edit neither writes nor reloads.
    fToolListChanged = false;
    auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp);
    if (!zavo || !zavo->fMainWnd)
        return;
    // Comes after the file and the setting are written, so that the reload finds the new state.
    // Layers of other kinds in the main window are skipped by the cast.
    for (int i = 0; i < zavo->fMainWnd->LayerCount(); ++i)
        if (auto* main = dynamic_cast<MainLayer*>(zavo->fMainWnd->LayerAt(i)))
            main->ReloadToolsAndBrushes();
}
