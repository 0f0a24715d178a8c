// TimelineWnd: the key and channel context menus and the panel's shortcuts.
#include "timelinewnd.h"

#include "pf_app.h"
#include "pf_keybinding.h"
#include "pf_keyactions.h"
#include "pf_keybindingmanager.h"
#include "pf_labellayercolor.h"
#include "pf_menu.h"
#include "timelinetext.h"
#include "zavocommands.h"

#include <cstring>
#include <string>

namespace {

// The user's text for a string key, or the default after its "=".
struct MenuEntry {
    const char* text;  // null: a separator
    int command;
};

// The order here is the order in the menu. BuildMenus appends the interval and label submenus and
// the selection command after these entries, so an item meant to come last does not belong in this
// table.
constexpr MenuEntry kKeyMenuHead[] = {
    {"/Menus/Keyframe/AddKeyframe=Add Keyframe", TimelineCommand::kAddKeyframe},
    {nullptr, 0},
    {"/Menus/Keyframe/Cut=Cut", MainCommand::kEditCut},
    {"/Menus/Keyframe/Copy=Copy", MainCommand::kEditCopy},
    {"/Menus/Keyframe/Paste=Paste", MainCommand::kEditPaste},
    {nullptr, 0},
    {"/Menus/Keyframe/Smooth=Smooth", TimelineCommand::kSmooth},
    {"/Menus/Keyframe/Linear=Linear", TimelineCommand::kLinear},
    {"/Menus/Keyframe/EaseInOut=Ease In/Out", TimelineCommand::kEaseInOut},
    {"/Menus/Keyframe/EaseIn=Ease In", TimelineCommand::kEaseIn},
    {"/Menus/Keyframe/EaseOut=Ease Out", TimelineCommand::kEaseOut},
    {"/Menus/Keyframe/Bezier=Bezier", TimelineCommand::kBezier},
    {"/Menus/Keyframe/Step=Step", TimelineCommand::kStep},
    {"/Menus/Keyframe/Noisy=Noisy...", TimelineCommand::kNoisy},
    {"/Menus/Keyframe/Cycle=Cycle...", TimelineCommand::kCycle},
    {"/Menus/Keyframe/Bounce=Bounce...", TimelineCommand::kBounce},
    {"/Menus/Keyframe/Elastic=Elastic...", TimelineCommand::kElastic},
    {nullptr, 0},
    {"/Menus/Keyframe/Stagger=Stagger", TimelineCommand::kStagger},
    {"/Menus/Keyframe/Hold=Hold...", TimelineCommand::kHold},
};

// Read by both RegisterKeyBindings and NameKeyBindings, so an action added here is bound and named
// together. The interpolation entries carry the same commands as the key menu, which lets one
// command handler serve both. Bounce, Elastic, Stagger and Hold are in the menu but have no entry
// here.
constexpr PF_KeyAction kKeyBindings[] = {
    {"/Windows/Timeline/Menus/Interpolation/SetSmooth=Set Interpolation: Smooth", TimelineCommand::kSmooth},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseInOut=Set Interpolation: Ease In/Out", TimelineCommand::kEaseInOut},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseIn=Set Interpolation: Ease In", TimelineCommand::kEaseIn},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseOut=Set Interpolation: Ease Out", TimelineCommand::kEaseOut},
    {"/Windows/Timeline/Menus/Interpolation/SetStep=Set Interpolation: Step", TimelineCommand::kStep},
    {"/Windows/Timeline/Menus/Interpolation/SetNoisy=Set Interpolation: Noisy", TimelineCommand::kNoisy},
    {"/Windows/Timeline/Menus/Interpolation/SetLinear=Set Interpolation: Linear", TimelineCommand::kLinear},
    {"/Windows/Timeline/Menus/Interpolation/SetBezier=Set Interpolation: Bezier", TimelineCommand::kBezier},
    {"/Windows/Timeline/Menus/Interpolation/SetCycle=Set Interpolation: Cycle", TimelineCommand::kCycle},
    {"/Windows/Timeline/PreviousSelectedKey=Previous Selected Key", AppMessage::kPreviousSelectedKeyframe},
    {"/Windows/Timeline/NextSelectedKey=Next Selected Key", AppMessage::kNextSelectedKeyframe},
    {"/Windows/Timeline/ZoomIn=Zoom In", TimelineCommand::kGraphZoomIn},
    {"/Windows/Timeline/ZoomOut=Zoom Out", TimelineCommand::kGraphZoomOut},
    {"/Windows/Timeline/PanUp=Pan Up", TimelineCommand::kGraphPanUp},
    {"/Windows/Timeline/PanDown=Pan Down", TimelineCommand::kGraphPanDown},
    {"/Windows/Timeline/AutoZoom=Auto Zoom", TimelineCommand::kGraphAutoZoom},
};

}  // namespace

// The submenus are created first because the key menu takes them as pointers. The panel holds the
// two top menus through unique_ptr and keeps plain pointers to the submenus, so a rebuild has to
// set all four members together: assigning fKeyMenu destroys the menu it held before.
void TimelineWnd::BuildMenus()
{
    auto* labels = new PF_Menu(TimelineText("/Menus/Keyframe/Label=Label").c_str());
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, TimelineCommand::kFirstLabel);
    auto* intervals = new PF_Menu(TimelineText("/Menus/Keyframe/Interval=Interval").c_str());
    // The interval is encoded in the command: the item "4" sends kIntervalBase + 4. The six
    // numbers after kIntervalBase must therefore stay free of other commands.
    for (int i = 1; i <= 6; ++i)
        intervals->AddItem(std::to_string(i).c_str(), 0, TimelineCommand::kIntervalBase + i, 0, nullptr);
    intervals->AddItem(TimelineText("/Menus/Interval/Custom=Custom...").c_str(), 0, TimelineCommand::kCustomInterval, 0, nullptr);
    fKeyMenu = std::make_unique<PF_Menu>(TimelineText("/Menus/Keyframe/Keyframes=Keyframes").c_str());
    // A separator goes in as an empty text with command 0, the same form the single separator
    // further down uses.
    for (const MenuEntry& entry : kKeyMenuHead)
        fKeyMenu->AddItem(entry.text ? TimelineText(entry.text).c_str() : "", 0, entry.command, 0, nullptr);
    fKeyMenu->AddSubMenu(TimelineText("/Menus/Keyframe/Interval=Interval").c_str(), intervals);
    fKeyMenu->AddSubMenu(TimelineText("/Menus/Keyframe/Label=Label").c_str(), labels);
    fKeyMenu->AddItem("", 0, 0, 0, nullptr);
    fKeyMenu->AddItem(TimelineText("/Menus/Keyframe/SelectKeysToRight=Select Keys To Right").c_str(), 0, TimelineCommand::kSelectKeysToRight, 0, nullptr);
    fIntervalMenu = intervals;
    fLabelMenu = labels;
    // Only the title is set at this point; the channel menu starts without items.
    fChannelMenu = std::make_unique<PF_Menu>(TimelineText("/Menus/Channel/Channel=Channel").c_str());
    // The target is set on the submenus as well as on the two top menus, so that a choice made in
    // any of the four is directed at this panel.
    for (PF_Menu* menu : {fKeyMenu.get(), fIntervalMenu, fLabelMenu, fChannelMenu.get()})
        menu->SetTarget(this);
}

// Actions missing from the shortcut tree are skipped.
void TimelineWnd::RegisterKeyBindings()
{
    // Registers this panel as the handler, which UnregisterKeyBindings has to undo with the same
    // pointer before the panel goes away. The names are set afterwards from the same table.
    PF_RegisterKeyActions(this, kKeyBindings);
    NameKeyBindings();
}

// No handler is passed here, so this can run again, for instance when the texts change, without
// registering the actions a second time.
void TimelineWnd::NameKeyBindings()
{
    constexpr PF_KeyGroup kGroups[] = {{"/Windows/Timeline", "/Windows/Timeline/Title=Timeline"}};
    PF_NameKeyActions(kKeyBindings, kGroups, [](const char* text) { return TimelineText(text); });
}

void TimelineWnd::UnregisterKeyBindings()
{
    // Removal goes by handler and not by action, so it needs no table and stays correct when
    // kKeyBindings changes.
    PF_KeyBindingManager::ForgetHandler(this);
}
