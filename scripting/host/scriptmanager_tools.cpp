// The tool palette: tool scripts with their images, the palettes, and the
// tools' key bindings.
#include "scriptmanager.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_dirlister.h"
#include "pf_filepresence.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "scriptlock.h"
#include "toollist.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kOtherGroup = "/Tools/Group/Other=Other";
// Tool groups and actions added to a default binding tree apply on the
// platform this build runs on.
constexpr int kDefaultTreePlatform = kPFRunningKeyPlatform;

PF_String TextOfKey(const char* keyPath)
{
    return PF_App::gApp ? PF_String(PF_App::gApp->AppStringFromKey(keyPath)) : PF_String(keyPath);
}

PF_Path Inside(const PF_Path& folder, const char* name)
{
    PF_Path path(folder);
    path.Append(name);
    return path;
}

// The script file a layout line names, or empty: a name is a base name in the
// tool folders, so one holding a "/" (say "../../elsewhere/tool") would start
// a script from anywhere on the disk.
std::string ListedScriptFile(const ToolListEntry& entry)
{
    const std::string name = entry.name.Buffer();
    if ((entry.type != TOOLLIST_TOOL && entry.type != TOOLLIST_BUTTON) || name.find('/') != std::string::npos)
        return std::string();
    return name + ".lua";
}

// A palette cell is a few dozen pixels wide: a bigger picture is scaled down
// to this side, so that a damaged or stray one (thousands of pixels a side)
// costs neither gigabytes nor seconds when it is recoloured and doubled.
constexpr int kLargestIcon = 512;

// Loads an image, recoloured like the palette's own icons when asked.
bool LoadIcon(const PF_String& path, PF_BaseImage* image, bool colorize)
{
    if (PF_ImageIo::LoadImage(path.Buffer(), image, kLargestIcon, false) != PF_ImageIo::kOK)
        return false;
    if (colorize)
        PF_ImageOps::RecolorResourceImage(image, PF_ColorOps::Text, PF_ColorOps::HighlightColor);
    return true;
}

// A cursor of a picture that cannot be read would show as the arrow; without
// one the canvas shows the tools' crosshair.
bool IsReadableImage(const PF_Path& path)
{
    PF_BaseImage image;
    return PF_ImageIo::LoadImage(path.Buffer(), &image, 0, false) == PF_ImageIo::kOK;
}

// "[TOOLGROUP]" and the tool's group key up to its default text.
PF_String ToolGroupName(const ToolScript& tool)
{
    PF_String name("[TOOLGROUP]");
    name += tool.fGroupKey.IsEmpty() ? TextOfKey("/Tools/Group/Other") : tool.fGroupKey;
    const char* equals = std::strrchr(name.Buffer(), '=');
    return equals ? PF_String(std::string(name.Buffer(), equals).c_str()) : name;
}

// The binding group of the tool's palette group under `root` (the shared
// tree's root for null), made when missing; null when it cannot be made.
PF_KeyBinding* ToolGroup(const ToolScript& tool, PF_KeyBinding* root, const char* productList, int platform)
{
    const PF_String groupName = ToolGroupName(tool);
    if (PF_KeyBinding* group = PF_KeyBindingManager::BindingForGroup(groupName.Buffer(), root))
        return group;
    PF_KeyBinding* group = PF_KeyBindingManager::AddGroupBinding(groupName.Buffer(), productList, platform, root);
    if (group)
        group->fGroupName = tool.fGroupDisplayName;
    return group;
}

// A new action for the tool, without a key, appended to `group`.
void AddToolAction(PF_KeyBinding* group, const ToolScript& tool, int platformMask, const char* productList)
{
    auto* action = new PF_KeyBinding(false);
    action->fActionKey = PF_String("[TOOL]") + tool.fTableName;
    action->fActionName = tool.fLabel;
    action->SetPlatform(0, platformMask);
    action->SetIsSupportedProduct(PF_String(productList));
    group->AddChild(action);
}

}  // namespace

// A spacer has no file, and so no pictures beside it: its path would name
// pictures of the working folder.
void ScriptManager::LoadToolScriptImages(ToolScript* tool)
{
    if (!tool || tool->fSpacer)
        return;
    std::string base;
    std::string customBase;
    PictureBases(tool->fPath.Buffer(), &base, &customBase);
    const auto candidate = [&](const char* suffix) {
        const PF_Path custom((customBase + suffix).c_str());
        return PF_String(!customBase.empty() && ToolFileThere(custom) ? custom.Buffer() : (base + suffix).c_str());
    };
    tool->fIcon.Free();
    LoadIcon(candidate(".png"), &tool->fIcon, tool->fColorizeIcon);
    const PF_Path cursor(candidate("_cursor.png"));
    if (ToolFileThere(cursor)) {
        const bool readable = IsReadableImage(cursor);
        // The canvas views and their window hold the cursor by pointer. One
        // made from the same readable picture (no colour change touches it)
        // stays; one replaced lives on with the tools, so none is freed under them.
        if (!(readable && tool->fCursor && tool->fCursor->ImageName() == cursor.Buffer())) {
            if (tool->fCursor)
                fRetiredCursors.push_back(std::move(tool->fCursor));
            tool->fCursor = readable ? std::make_unique<PF_Cursor>(cursor.Buffer(), 1, 1) : nullptr;
            // The toolkit may refuse a picture our reader takes (one beyond its
            // size limit): that cursor would show as the arrow.
            if (tool->fCursor && tool->fCursor->Failed())
                tool->fCursor = nullptr;
        }
    }
    tool->fLargeIcon.Free();
    if (LoadIcon(candidate("_large.png"), &tool->fLargeIcon, tool->fColorizeIcon) || !tool->fIcon.fPixels)
        return;
    const int width = tool->fIcon.fWidth * 2;
    const int height = tool->fIcon.fHeight * 2;
    if (tool->fLargeIcon.Initialize(width, height, 32) == PF_BaseImage::kOK)
        PF_ImageOps::StretchBlit(&tool->fIcon, &tool->fLargeIcon, 0, 0, width, height, true);
}

void ScriptManager::PictureBases(const char* toolPath, std::string* base, std::string* customBase) const
{
    const char* dot = std::strrchr(toolPath, '.');
    *base = dot ? std::string(toolPath, dot) : std::string();
    customBase->clear();
    const std::string factory = fFactoryFolder.Buffer();
    if (!factory.empty() && base->compare(0, factory.size(), factory) == 0 && !fCustomResourcesFolder.IsEmpty())
        *customBase = std::string(Inside(Inside(fCustomResourcesFolder, "Support"), "Scripts").Buffer()) +
                      base->substr(factory.size());
}

void ScriptManager::AddPictureLooks(const std::string& toolPath, std::vector<std::string>& paths) const
{
    std::string base;
    std::string customBase;
    PictureBases(toolPath.c_str(), &base, &customBase);
    if (!customBase.empty()) {
        for (const char* suffix : {".png", "_cursor.png", "_large.png"})
            paths.push_back(customBase + suffix);
    }
    paths.push_back(base + "_cursor.png");
}

bool ScriptManager::ToolFileThere(const PF_Path& path) const
{
    const auto found = fToolFilesThere.find(path.Buffer());
    return found != fToolFilesThere.end() ? found->second : path.FileExists();
}

// The content folder may lie on a share that answers slowly: its scripts and
// their pictures are looked for on another thread, for a bounded while (a file
// not answered for counts as there). Only the loading itself, which needs the
// script state, stays here.
void ScriptManager::LookForToolFiles(const ToolList& layout, const std::vector<std::string>& files)
{
    std::vector<std::string> tools;
    for (const ToolListEntry& entry : layout.fEntries) {
        const std::string fileName = ListedScriptFile(entry);
        if (fileName.empty())
            continue;
        if (!fUserFolder.IsEmpty())
            tools.push_back(Inside(Inside(fUserFolder, "Tool"), fileName.c_str()).Buffer());
        if (!fFactoryFolder.IsEmpty()) {
            for (const char* folder : {"Tool", "Tool_strale"})
                tools.push_back(Inside(Inside(fFactoryFolder, folder), fileName.c_str()).Buffer());
        }
    }
    for (const std::string& file : files) {
        tools.push_back(file);
        if (!fUserFolder.IsEmpty())
            tools.push_back(Inside(Inside(fUserFolder, "Tool"), PF_Path(file.c_str()).Name().Buffer()).Buffer());
    }
    std::vector<std::string> paths = tools;
    for (const std::string& tool : tools)
        AddPictureLooks(tool, paths);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const std::vector<bool> there = PF_FilePresence::ExistingFiles(paths);
    for (size_t i = 0; i < paths.size(); ++i)
        fToolFilesThere[paths[i]] = there[i];
}

void ScriptManager::ReloadToolScripts()
{
    if (!fModulePathsAdded)
        AddModulePaths();
    ToolList factory;
    if (!fFactoryFolder.IsEmpty())
        factory.fPath = Inside(Inside(fFactoryFolder, "Tool"), "_tool_list.txt");
    const int factoryVersion = factory.Read() ? factory.fVersion : 0;
    ToolList user;
    const ToolList* layout = &factory;
    if (!fUserFolder.IsEmpty()) {
        user.fPath = Inside(Inside(fUserFolder, "Tool"), "_tool_list.txt");
        if (user.Read() && (user.fVersion >= factoryVersion || UpgradeToolList(user, factory, factoryVersion)))
            layout = &user;
    }
    if (layout->fDamaged)
        PrintError((PF_String(layout->fPath.Buffer()) + ": damaged; the tools after the damage are loaded unlisted").Buffer());
    const std::vector<std::string> files = ToolFolderFiles();
    LookForToolFiles(*layout, files);
    std::set<std::string> loaded;
    LoadListedTools(*layout, loaded);
    DefineGroupTexts();
    LoadUnlistedTools(files, loaded);
    fToolFilesThere.clear();
    FillPalettes();
}

namespace {

// Where the tools of a group line show and how key bindings know them.
struct GroupTexts {
    PF_String displayName;
    PF_String key;
};

using PaletteGroup = std::vector<std::unique_ptr<ToolScript>>;

// The key text of a group line is the text between its two double quotes
// ("/Tools/Group/Draw=Draw", shown localised), else the line's name as it is.
void NameGroup(const PF_String& name, GroupTexts& group)
{
    const char* text = name.Buffer();
    const char* first = std::strchr(text, '"');
    const char* last = std::strrchr(text, '"');
    if (first && last != first && std::count(text, text + name.Length(), '"') == 2) {
        group.key = std::string(first + 1, last).c_str();
        group.displayName = ScriptManager::LocalText(group.key.Buffer());
    } else {
        group.key = name;
        group.displayName = name;
    }
}

}  // namespace

// The layout's groups, each with its tools and spacers; groups of the same
// display text are one. A tool the user's "Tool" folder has wins, else the
// factory's "Tool" folder, else its "Tool_strale" folder.
void ScriptManager::LoadListedTools(const ToolList& layout, std::set<std::string>& loaded)
{
    std::deque<PaletteGroup> groups;  // keeps `current` valid as groups are added
    PaletteGroup* current = nullptr;
    // The texts of the last group line: a line that joins an earlier group of
    // its display text still gives its own tools its own key.
    GroupTexts line;
    const auto openOtherGroup = [&] {
        line.key = kOtherGroup;
        line.displayName = ScriptManager::LocalText(kOtherGroup);
        groups.emplace_back();
        current = &groups.back();
    };
    const auto place = [&](std::unique_ptr<ToolScript> tool) {
        if (!current)
            openOtherGroup();
        tool->fGroupDisplayName = line.displayName;
        tool->fGroupKey = line.key;
        tool->fColor = PF_ColorOps::WidgetFill;
        current->push_back(std::move(tool));
    };
    for (const ToolListEntry& entry : layout.fEntries) {
        if (entry.type == TOOLLIST_GROUP) {
            NameGroup(entry.name, line);
            const auto same = std::find_if(groups.rbegin(), groups.rend(), [&](const PaletteGroup& group) {
                return !group.empty() && group.front()->fGroupDisplayName == line.displayName;
            });
            if (same != groups.rend()) {
                current = &*same;
            } else {
                groups.emplace_back();
                current = &groups.back();
            }
        } else if (entry.type == TOOLLIST_SPACER) {
            auto spacer = std::make_unique<ToolScript>(this);
            spacer->fSpacer = true;
            place(std::move(spacer));
        } else if (const std::string fileName = ListedScriptFile(entry); !fileName.empty()) {
            // A tool listed again is the one already placed: a layout that
            // repeats a line would otherwise start a script for every repeat.
            if (loaded.count(fileName))
                continue;
            if (std::unique_ptr<ToolScript> tool = LoadLayoutTool(fileName.c_str())) {
                loaded.insert(fileName);
                place(std::move(tool));
            }
        }
    }
    for (PaletteGroup& group : groups)
        for (auto& tool : group)
            fToolScripts.push_back(std::move(tool));
}

namespace {

using Entries = std::vector<ToolListEntry>;

bool IsTool(const ToolListEntry& entry)
{
    return entry.type == TOOLLIST_TOOL || entry.type == TOOLLIST_BUTTON;
}

// Index of the first entry equal to `entry` in [from, to), or `to`.
size_t Find(const Entries& entries, const ToolListEntry& entry, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, entries.size());
    for (size_t i = from; i < to; ++i)
        if (entries[i] == entry)
            return i;
    return to;
}

size_t NextGroup(const Entries& entries, size_t from)
{
    for (size_t i = from; i < entries.size(); ++i)
        if (entries[i].type == TOOLLIST_GROUP)
            return i;
    return entries.size();
}

// Factory tools that the newer factory list no longer has. The factory tool
// files are named "zv_..."; "pf_..." names are factory ones as well.
void DropRetiredTools(Entries& user, const Entries& factory)
{
    std::erase_if(user, [&](const ToolListEntry& entry) {
        const bool factoryName = entry.name.BeginsWith("zv_") || entry.name.BeginsWith("pf_");
        return IsTool(entry) && factoryName && Find(factory, entry) == factory.size();
    });
}

// New factory groups go after the block of the last group both lists share.
void AddNewGroups(Entries& user, const Entries& factory)
{
    const ToolListEntry* anchor = nullptr;
    for (const ToolListEntry& entry : factory) {
        if (entry.type != TOOLLIST_GROUP)
            continue;
        const size_t found = Find(user, entry);
        if (found == user.size()) {
            const size_t at = anchor ? NextGroup(user, Find(user, *anchor) + 1) : 0;
            user.insert(user.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
        anchor = &entry;
    }
}

// New factory tools go next to their factory neighbours within their
// group's block, else at the block's end; nothing the user placed moves.
void AddNewTools(Entries& user, const Entries& factory)
{
    const ToolListEntry* group = nullptr;
    const ToolListEntry* previous = nullptr;
    for (size_t i = 0; i < factory.size(); ++i) {
        const ToolListEntry& entry = factory[i];
        if (entry.type == TOOLLIST_GROUP) {
            group = previous = &entry;
            continue;
        }
        if (!IsTool(entry))
            continue;
        if (Find(user, entry) == user.size()) {
            const size_t groupAt = group ? Find(user, *group) : user.size();
            const size_t p = groupAt < user.size() ? groupAt + 1 : 0;
            const size_t blockEnd = NextGroup(user, p);
            size_t at = blockEnd;
            if (p >= user.size())
                at = user.size();
            else if (previous && previous == group)
                at = p;
            else if (size_t after = previous ? Find(user, *previous, p, blockEnd) : blockEnd; after < blockEnd)
                at = after + 1;
            else if (size_t before = i + 1 < factory.size() ? Find(user, factory[i + 1], p, blockEnd) : blockEnd;
                     before < blockEnd)
                at = before;
            user.insert(user.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
        previous = &entry;
    }
}

}  // namespace

// The user's layout is older than the factory's: the reference copy of the
// factory layout is refreshed, and with automatic updates the new factory
// groups and tools are merged into the user's layout, which is written back
// and used (a damaged one is not written). False: this run uses the factory layout.
bool ScriptManager::UpgradeToolList(ToolList& user, const ToolList& factory, int factoryVersion)
{
    ToolList reference;
    reference.fPath = Inside(user.fPath.Parent(), "_reference_tool_list.txt");
    // The copy is renamed over the old reference, which a failed copy leaves in place.
    if (!reference.Read() || reference.fVersion < factoryVersion)
        PF_Path(factory.fPath).CopyFile(reference.fPath.Buffer());
    if (!ZavoGlobals::AutoUpdateToolList)
        return false;
    ToolList newer;
    newer.fPath = factory.fPath;
    // A factory layout read only up to its damage lacks the tools after it,
    // which the merge would take for retired ones.
    const bool whole = newer.Read() && !newer.fDamaged;
    if (newer.fDamaged)
        PrintError((PF_String(newer.fPath.Buffer()) + ": damaged; the user's layout is not updated").Buffer());
    if (whole && user.fVersion < newer.fVersion) {
        DropRetiredTools(user.fEntries, newer.fEntries);
        AddNewGroups(user.fEntries, newer.fEntries);
        AddNewTools(user.fEntries, newer.fEntries);
        user.fVersion = newer.fVersion;
    }
    // A damaged layout keeps its file: writing it would drop what follows the damage.
    if (user.fDamaged)
        PrintError((PF_String(user.fPath.Buffer()) + ": damaged; the merged layout serves this run only").Buffer());
    else if (!user.Write())
        PrintError((PF_String(user.fPath.Buffer()) + ": could not be written; the merged layout serves this run only").Buffer());
    return true;
}

// A group that only a layout names ("/Tools/Group/Mine=Mine") enters its
// default text in the string table, so that key bindings read from a file
// find the group's name by its key.
void ScriptManager::DefineGroupTexts()
{
    PF_App* app = PF_App::gApp;
    if (!app)
        return;
    const PF_String* previous = nullptr;
    for (const auto& tool : fToolScripts) {
        if (previous && *previous == tool->fGroupKey)
            continue;
        previous = &tool->fGroupKey;
        const char* groupKey = tool->fGroupKey.Buffer();
        const char* equals = std::strchr(groupKey, '=');
        const std::string key = equals ? std::string(groupKey, equals) : std::string(groupKey);
        if (!equals || !equals[1] || key.find('/') == std::string::npos)
            continue;
        if (std::strcmp(app->AppStringFromKey(key.c_str()), key.c_str()) == 0)
            app->DefineAppString(key.c_str(), equals + 1);
    }
}

std::unique_ptr<ToolScript> ScriptManager::LoadLayoutTool(const char* fileName)
{
    if (!fUserFolder.IsEmpty()) {
        const PF_Path user = Inside(Inside(fUserFolder, "Tool"), fileName);
        if (ToolFileThere(user))
            if (std::unique_ptr<ToolScript> tool = LoadToolScript(user.Buffer()))
                return tool;
    }
    if (fFactoryFolder.IsEmpty())
        return nullptr;
    PF_Path factory = Inside(Inside(fFactoryFolder, "Tool"), fileName);
    if (!ToolFileThere(factory))
        factory = Inside(Inside(fFactoryFolder, "Tool_strale"), fileName);
    return ToolFileThere(factory) ? LoadToolScript(factory.Buffer()) : nullptr;
}

ToolScript* ScriptManager::AddTool(const char* path, std::set<std::string>& loaded)
{
    std::unique_ptr<ToolScript> tool = LoadToolScript(path);
    if (!tool)
        return nullptr;
    loaded.insert(PF_Path(path).Name().Buffer());
    fToolScripts.push_back(std::move(tool));
    return fToolScripts.back().get();
}

// The factory's "Tool" and "Tool_strale" folders and the user's "Tool" folder.
std::vector<std::string> ScriptManager::ToolFolderFiles() const
{
    PF_DirLister lister;
    if (!fFactoryFolder.IsEmpty()) {
        lister.Add(Inside(fFactoryFolder, "Tool").Buffer());
        lister.Add(Inside(fFactoryFolder, "Tool_strale").Buffer());
    }
    if (!fUserFolder.IsEmpty())
        lister.Add(Inside(fUserFolder, "Tool").Buffer());
    std::vector<std::string> files;
    while (const char* entry = lister.GetNextFilePath()) {
        // The extension must be a lower-case "lua".
        if (PF_Path(entry).Name().EndsWith(".lua"))
            files.emplace_back(entry);
    }
    return files;
}

// Every tool file of the tool folders that is not loaded yet, in folder order;
// a user file stands in for a factory file of its name.
void ScriptManager::LoadUnlistedTools(const std::vector<std::string>& files, std::set<std::string>& loaded)
{
    PF_Path factoryTools;
    PF_Path secondTools;
    PF_Path userTools;
    if (!fFactoryFolder.IsEmpty()) {
        factoryTools = Inside(fFactoryFolder, "Tool");
        secondTools = Inside(fFactoryFolder, "Tool_strale");
    }
    if (!fUserFolder.IsEmpty())
        userTools = Inside(fUserFolder, "Tool");
    const PF_String otherGroup = ScriptManager::LocalText(kOtherGroup);
    for (const std::string& file : files) {
        PF_Path path(file.c_str());
        const PF_String name = path.Name();
        if (loaded.count(name.Buffer()))
            continue;
        const bool factorySide = (!factoryTools.IsEmpty() && path.Parent() == factoryTools) ||
                                 (!secondTools.IsEmpty() && path.Parent() == secondTools);
        if (factorySide && !userTools.IsEmpty() && ToolFileThere(Inside(userTools, name.Buffer())))
            path = Inside(userTools, name.Buffer());
        if (ToolScript* tool = AddTool(path.Buffer(), loaded)) {
            tool->fGroupDisplayName = otherGroup;
            tool->fColor = PF_ColorOps::WidgetFill;
            loaded.insert(name.Buffer());
        }
    }
}

void ScriptManager::FillPalettes()
{
    fBeginnerPalette.clear();
    fPalette.clear();
    for (const auto& tool : fToolScripts) {
        bool beginner = false;
        {
            ScriptLock lock;
            if (!tool->fSpacer && PrepareToCallObject(tool->fTableName.Buffer(), "IsBeginnerScript") == 0) {
                CompleteWatchedCall(&beginner);
                StepGarbageCollector();
            }
        }
        if (beginner)
            fBeginnerPalette.push_back(tool.get());
        fPalette.push_back(tool.get());
    }
}

void ScriptManager::UpdateToolKeyBindings()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager)
        return;
    for (const auto& tool : fToolScripts) {
        if (tool->fSpacer)
            continue;
        const PF_String action = PF_String("[TOOL]") + tool->fTableName;
        if (PF_KeyBinding* binding =
                manager->fRoot ? PF_KeyBindingManager::BindingForAction(action.Buffer(), *manager->fRoot) : nullptr) {
            binding->fActionName = tool->fLabel;
            tool->fKey = binding->fKey;
            tool->fModifiers = static_cast<int>(binding->fModifiers);
            continue;
        }
        tool->fKey = 0;
        tool->fModifiers = 0;
        if (PF_KeyBinding* group =
                ToolGroup(*tool, manager->fRoot, manager->fProductText.Buffer(), manager->fPlatformMask))
            AddToolAction(group, *tool, manager->fPlatformMask, "");
    }
}

void ScriptManager::AdjustKeyBindings(PF_KeyBinding* root, const char* productList)
{
    if (!root)
        return;
    for (const auto& tool : fToolScripts) {
        if (tool->fSpacer)
            continue;
        const PF_String action = PF_String("[TOOL]") + tool->fTableName;
        if (PF_KeyBindingManager::BindingForAction(action.Buffer(), *root))
            continue;
        if (PF_KeyBinding* group = ToolGroup(*tool, root, productList, kDefaultTreePlatform))
            AddToolAction(group, *tool, kDefaultTreePlatform, productList ? productList : "");
    }
}
