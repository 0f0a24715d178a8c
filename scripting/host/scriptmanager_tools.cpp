// The tool palette: tool scripts with their images, the palettes, and the
// tools' key bindings.
#include "scriptmanager.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_dirlister.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "scriptlock.h"

#include <cstring>
#include <set>
#include <string>

namespace {

constexpr const char* kOtherGroup = "/Tools/Group/Other=Other";
// Tool groups and actions added to a default binding tree apply on the
// platform this build runs on.
constexpr int kDefaultTreePlatform = kPFRunningKeyPlatform;

PF_String LocalText(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = std::strchr(request, '=');
    return equals ? equals + 1 : request;
}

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

// Loads an image, recoloured like the palette's own icons when asked.
bool LoadIcon(const PF_String& path, PF_BaseImage* image, bool colorize)
{
    if (PF_ImageIo::LoadImage(path.Buffer(), image, 0, false) != PF_ImageIo::kOK)
        return false;
    if (colorize)
        PF_ImageOps::RecolorResourceImage(image, PF_ColorOps::Text, PF_ColorOps::HighlightColor);
    return true;
}

// "[TOOLGROUP]" and the tool's group key up to its default text.
PF_String ToolGroupName(const ToolScript& tool)
{
    PF_String name("[TOOLGROUP]");
    name += tool.fGroupKey.IsEmpty() ? TextOfKey("/Tools/Group/Other") : tool.fGroupKey;
    const char* equals = std::strrchr(name.Buffer(), '=');
    return equals ? PF_String(std::string(name.Buffer(), equals).c_str()) : name;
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

void ScriptManager::LoadToolScriptImages(ToolScript* tool)
{
    if (!tool)
        return;
    const char* path = tool->fPath.Buffer();
    const char* dot = std::strrchr(path, '.');
    const std::string base = dot ? std::string(path, dot) : std::string();
    std::string customBase;
    const std::string factory = fFactoryFolder.Buffer();
    if (!factory.empty() && base.compare(0, factory.size(), factory) == 0 && !fCustomResourcesFolder.IsEmpty())
        customBase = std::string(Inside(Inside(fCustomResourcesFolder, "Support"), "Scripts").Buffer()) +
                     base.substr(factory.size());
    const auto candidate = [&](const char* suffix) {
        const PF_Path custom((customBase + suffix).c_str());
        return PF_String(!customBase.empty() && custom.FileExists() ? custom.Buffer() : (base + suffix).c_str());
    };
    tool->fIcon.Free();
    LoadIcon(candidate(".png"), &tool->fIcon, tool->fColorizeIcon);
    const PF_Path cursor(candidate("_cursor.png"));
    if (cursor.FileExists())
        tool->fCursor = std::make_unique<PF_Cursor>(cursor.Buffer(), 1, 1);
    tool->fLargeIcon.Free();
    if (LoadIcon(candidate("_large.png"), &tool->fLargeIcon, tool->fColorizeIcon) || !tool->fIcon.fPixels)
        return;
    const int width = tool->fIcon.fWidth * 2;
    const int height = tool->fIcon.fHeight * 2;
    if (tool->fLargeIcon.Initialize(width, height, 32) == PF_BaseImage::kOK)
        PF_ImageOps::StretchBlit(&tool->fIcon, &tool->fLargeIcon, 0, 0, width, height, true);
}

void ScriptManager::ReloadToolScripts()
{
    if (!fModulePathsAdded)
        AddModulePaths();
    std::set<std::string> loaded;
    LoadUnlistedTools(loaded);
    FillPalettes();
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

// Every tool file of the factory's "Tool" and "Tool_strale" folders and the
// user's "Tool" folder that is not loaded yet, in folder order; a user file
// stands in for a factory file of its name.
void ScriptManager::LoadUnlistedTools(std::set<std::string>& loaded)
{
    PF_Path factoryTools;
    PF_Path secondTools;
    PF_Path userTools;
    PF_DirLister lister;
    if (!fFactoryFolder.IsEmpty()) {
        factoryTools = Inside(fFactoryFolder, "Tool");
        secondTools = Inside(fFactoryFolder, "Tool_strale");
        lister.Add(factoryTools.Buffer());
        lister.Add(secondTools.Buffer());
    }
    if (!fUserFolder.IsEmpty()) {
        userTools = Inside(fUserFolder, "Tool");
        lister.Add(userTools.Buffer());
    }
    const PF_String otherGroup = LocalText(kOtherGroup);
    while (const char* entry = lister.GetNextFilePath()) {
        PF_Path path(entry);
        const PF_String name = path.Name();
        // The extension must be a lower-case "lua".
        if (!name.EndsWith(".lua") || loaded.count(name.Buffer()))
            continue;
        const bool factorySide = (!factoryTools.IsEmpty() && path.Parent() == factoryTools) ||
                                 (!secondTools.IsEmpty() && path.Parent() == secondTools);
        if (factorySide && !userTools.IsEmpty() && Inside(userTools, name.Buffer()).FileExists())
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
                CompleteCall(&beginner);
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
        const PF_String groupName = ToolGroupName(*tool);
        PF_KeyBinding* group = PF_KeyBindingManager::BindingForGroup(groupName.Buffer(), nullptr);
        if (!group) {
            group = PF_KeyBindingManager::AddGroupBinding(groupName.Buffer(), manager->fProductText.Buffer(),
                                                          manager->fPlatformMask, manager->fRoot);
            if (!group)
                continue;
            group->fGroupName = tool->fGroupDisplayName;
        }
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
        const PF_String groupName = ToolGroupName(*tool);
        PF_KeyBinding* group = PF_KeyBindingManager::BindingForGroup(groupName.Buffer(), root);
        if (!group) {
            group = PF_KeyBindingManager::AddGroupBinding(groupName.Buffer(), productList, kDefaultTreePlatform, root);
            if (!group)
                continue;
            group->fGroupName = tool->fGroupDisplayName;
        }
        AddToolAction(group, *tool, kDefaultTreePlatform, productList ? productList : "");
    }
}
