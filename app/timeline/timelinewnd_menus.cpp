// TimelineWnd: the key and channel context menus and the panel's shortcuts.
#include "timelinewnd.h"

#include "pf_app.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_labellayercolor.h"
#include "pf_menu.h"
#include "timelinecommands.h"
#include "timelinetext.h"

#include <cstring>
#include <string>

namespace {

// The user's text for a string key, or the default after its "=".
struct MenuEntry {
    const char* text;  // null: a separator
    int command;
};

constexpr MenuEntry kKeyMenuHead[] = {
    {"/Menus/Keyframe/AddKeyframe=Add Keyframe", 7028},
    {nullptr, 0},
    {"/Menus/Keyframe/Cut=Cut", 3252},
    {"/Menus/Keyframe/Copy=Copy", 3253},
    {"/Menus/Keyframe/Paste=Paste", 3254},
    {nullptr, 0},
    {"/Menus/Keyframe/Smooth=Smooth", 7032},
    {"/Menus/Keyframe/Linear=Linear", 7034},
    {"/Menus/Keyframe/EaseInOut=Ease In/Out", 7033},
    {"/Menus/Keyframe/EaseIn=Ease In", 7038},
    {"/Menus/Keyframe/EaseOut=Ease Out", 7039},
    {"/Menus/Keyframe/Bezier=Bezier", 7040},
    {"/Menus/Keyframe/Step=Step", 7035},
    {"/Menus/Keyframe/Noisy=Noisy...", 7036},
    {"/Menus/Keyframe/Cycle=Cycle...", 7037},
    {"/Menus/Keyframe/Bounce=Bounce...", 7041},
    {"/Menus/Keyframe/Elastic=Elastic...", 7042},
    {nullptr, 0},
    {"/Menus/Keyframe/Stagger=Stagger", 7029},
    {"/Menus/Keyframe/Hold=Hold...", 7030},
};

constexpr struct {
    const char* action;
    int what;
} kKeyBindings[] = {
    {"/Windows/Timeline/Menus/Interpolation/SetSmooth", 7032},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseInOut", 7033},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseIn", 7038},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseOut", 7039},
    {"/Windows/Timeline/Menus/Interpolation/SetStep", 7035},
    {"/Windows/Timeline/Menus/Interpolation/SetNoisy", 7036},
    {"/Windows/Timeline/Menus/Interpolation/SetLinear", 7034},
    {"/Windows/Timeline/Menus/Interpolation/SetBezier", 7040},
    {"/Windows/Timeline/Menus/Interpolation/SetCycle", 7037},
    {"/Windows/Timeline/PreviousSelectedKey", 1109},
    {"/Windows/Timeline/NextSelectedKey", 1110},
    {"/Windows/Timeline/ZoomIn", 7112},
    {"/Windows/Timeline/ZoomOut", 7113},
    {"/Windows/Timeline/PanUp", 7110},
    {"/Windows/Timeline/PanDown", 7111},
    {"/Windows/Timeline/AutoZoom", 7114},
};

}  // namespace

void TimelineWnd::BuildMenus()
{
    auto* labels = new PF_Menu(TimelineText("/Menus/Keyframe/Label=Label").c_str());
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, TimelineCommand::kFirstLabel);
    auto* intervals = new PF_Menu(TimelineText("/Menus/Keyframe/Interval=Interval").c_str());
    for (int i = 1; i <= 6; ++i)
        intervals->AddItem(std::to_string(i).c_str(), 0, TimelineCommand::kIntervalBase + i, 0, nullptr);
    intervals->AddItem(TimelineText("/Menus/Interval/Custom=Custom...").c_str(), 0, TimelineCommand::kCustomInterval, 0, nullptr);
    fKeyMenu = std::make_unique<PF_Menu>(TimelineText("/Menus/Keyframe/Keyframes=Keyframes").c_str());
    for (const MenuEntry& entry : kKeyMenuHead)
        fKeyMenu->AddItem(entry.text ? TimelineText(entry.text).c_str() : "", 0, entry.command, 0, nullptr);
    fKeyMenu->AddSubMenu(TimelineText("/Menus/Keyframe/Interval=Interval").c_str(), intervals);
    fKeyMenu->AddSubMenu(TimelineText("/Menus/Keyframe/Label=Label").c_str(), labels);
    fKeyMenu->AddItem("", 0, 0, 0, nullptr);
    fKeyMenu->AddItem(TimelineText("/Menus/Keyframe/SelectKeysToRight=Select Keys To Right").c_str(), 0, TimelineCommand::kSelectKeysToRight, 0, nullptr);
    fIntervalMenu = intervals;
    fLabelMenu = labels;
    fChannelMenu = std::make_unique<PF_Menu>(TimelineText("/Menus/Channel/Channel=Channel").c_str());
    for (PF_Menu* menu : {fKeyMenu.get(), fIntervalMenu, fLabelMenu, fChannelMenu.get()})
        menu->SetTarget(this);
}

// Actions missing from the shortcut tree are skipped.
void TimelineWnd::RegisterKeyBindings()
{
    PF_KeyBindingManager* manager = PF_KeyBindingManager::sSharedMgr;
    if (!manager || !manager->fRoot)
        return;
    manager->fBatchRegistration = true;
    for (const auto& binding : kKeyBindings)
        manager->RegisterHandler(binding.action, this, binding.what);
    manager->fBatchRegistration = false;
    manager->UpdateKeyLists();
}

void TimelineWnd::UnregisterKeyBindings()
{
    PF_KeyBindingManager::ForgetHandler(this);
}
