// PrefsDlog: the Timeline and Tools tabs.
#include "prefsdlog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"


namespace {

// Builds two tabs of the preferences dialog, loads their controls from the settings and stores
// them again. Most rows come from two tables of labels and setting pointers, and a box is matched
// to its setting by position alone, so the tables' order is the link between building, filling and
// storing. The number fields and two boxes with inverted settings stand outside the tables and are
// handled one by one.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

// Only for settings whose true value means a checked box; the two inverted ones are left out of
// the tables.
struct Switch {
    const char* fLabel;
    bool* fSetting;
};

const Switch kTimelineSwitches[] = {
    {"/Dialogs/Preferences/ConsolidateChannels=Consolidate timeline channels", &ZavoGlobals::UseMasterAnimChannel},
    {"/Dialogs/Preferences/HighlightFrame0=Highlight frame 0", &ZavoGlobals::MarkZero},
    {"/Dialogs/Preferences/SMPTE=Use SMPTE timecode", &ZavoGlobals::UseSMPTE},
    {"/Dialogs/Preferences/AnglesInDegrees=Show angles in degrees in timeline", &ZavoGlobals::UseDegreesInTimeline},
};

// The frame 0 row fits despite the word "Disable" in its setting: checking "only on frame 0" and
// disabling the tools on other frames are the same thing, so no negation is needed.
const Switch kToolSwitches[] = {
    {"/Dialogs/Preferences/StatusAtTopOfWindow=Status bar at top of window", &ZavoGlobals::TopStatusBar},
    {"/Dialogs/Preferences/BoxZoom=Zoom with drag box", &ZavoGlobals::ZoomBox},
    {"/Dialogs/Preferences/EnableDrawingToolsOnlyOnFrame0=Enable drawing tools only on frame 0",
     &ZavoGlobals::DisableDrawingToolsNonZero},
    {"/Dialogs/Preferences/ClassicPointEditingKeyboardShortcuts=Classic point editing keyboard shortcuts",
     &ZavoGlobals::ClassicPointEditingKeys},
};

// Adds a caption and a field for whole numbers side by side, and returns the field so that the
// caller can fill and read it later. Pop closes the row; without it the next control would land
// beside the field instead of below.
PF_TextControl* AddNumberRow(PF_LayoutView* tab, const char* label)
{
    tab->PushH(ALIGN_LEFT, 8);
    tab->AddChild(new PF_StaticText(AppText(label), TEXT_LEFT, kFollow));
    auto* field = new PF_TextControl(50, "100", 0, PF_TextControl::FIELD_UINT, kFollow);
    tab->AddChild(field);
    tab->Pop();
    return field;
}

}  // namespace

// Appends to fTimelineBoxes, so it is meant to run once per dialog: a second run would add boxes
// that the index loops never reach.
void PrefsDlog::BuildTimelineTab()
{
    PF_LayoutView* tab = NewTabColumn();
    for (const Switch& s : kTimelineSwitches) {
        fTimelineBoxes.push_back(new PF_CheckBox(AppText(s.fLabel), 0, kFollow));
        tab->AddChild(fTimelineBoxes.back());
    }
    fFrameInterval = AddNumberRow(tab, "/Dialogs/Preferences/FrameIntervalDisplay=Frame interval display:");
    fMaxLayers = AddNumberRow(tab, "/Dialogs/Preferences/MaxSelectedLayers=Max selected layers:");
}

void PrefsDlog::BuildToolsTab()
{
    PF_LayoutView* tab = NewTabColumn();
    for (const Switch& s : kToolSwitches) {
        fToolBoxes.push_back(new PF_CheckBox(AppText(s.fLabel), 0, kFollow));
        tab->AddChild(fToolBoxes.back());
    }
    // These two boxes are kept in members of their own, because their settings say "disable" where
    // the labels say "allow" and "enable".
    fCustomCursors =
        new PF_CheckBox(AppText("/Dialogs/Preferences/AllowCustomCursors=Allow custom tool cursors"), 0, kFollow);
    fAudioFeedback = new PF_CheckBox(AppText("/Dialogs/Preferences/EnableAudio=Enable audio feedback"), 0, kFollow);
    tab->AddChild(fCustomCursors);
    tab->AddChild(fAudioFeedback);
}

// Needs both tabs built, since it indexes the box vectors by the tables' sizes.
void PrefsDlog::FillTimelineAndTools()
{
    for (size_t i = 0; i < std::size(kTimelineSwitches); ++i)
        fTimelineBoxes[i]->SetValue(*kTimelineSwitches[i].fSetting, true, false);
    fFrameInterval->SetValue(ZavoGlobals::TimelineFrameInterval, true, false);
    fMaxLayers->SetValue(ZavoGlobals::MaxTimelineLayers, true, false);
    for (size_t i = 0; i < std::size(kToolSwitches); ++i)
        fToolBoxes[i]->SetValue(*kToolSwitches[i].fSetting, true, false);
    // Negated here and again in StoreTimelineAndTools. The two places have to stay in step, or
    // each OK would flip the setting.
    fCustomCursors->SetValue(!PF_App::gDisableCursors, true, false);
    fAudioFeedback->SetValue(!ZavoGlobals::DisableAudioFeedback, true, false);
}

// Mirror of FillTimelineAndTools: it takes the values from the controls at the same indices and
// writes them straight to the settings.
void PrefsDlog::StoreTimelineAndTools()
{
    for (size_t i = 0; i < std::size(kTimelineSwitches); ++i)
        *kTimelineSwitches[i].fSetting = fTimelineBoxes[i]->Value();
    // The field delivers text, which FieldInt turns into a number. The call passes the limits
    // -1000000 and 1000000, and 0 as its last argument.
    ZavoGlobals::TimelineFrameInterval = FieldInt(fFrameInterval->Value(), -1000000, 1000000, 0);
    // Here the lower limit and the last argument are both 2, so the two numbers should be changed
    // together.
    ZavoGlobals::MaxTimelineLayers = FieldInt(fMaxLayers->Value(), 2, 1000000, 2);
    for (size_t i = 0; i < std::size(kToolSwitches); ++i)
        *kToolSwitches[i].fSetting = fToolBoxes[i]->Value();
    PF_App::gDisableCursors = !fCustomCursors->Value();
    ZavoGlobals::DisableAudioFeedback = !fAudioFeedback->Value();
}
