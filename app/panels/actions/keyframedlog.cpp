// KeyframeDlog: construction, layout and the display of the timeline's
// selected keys.
#include "keyframedlog.h"

#include "animchannel.h"
#include "apptext.h"
#include "fieldnumbers.h"
#include "interpsetting.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dockingwnd.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_labellayercolor.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_radiobutton.h"
#include "pf_scrollingview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "saturatedframe.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <cmath>
#include <string>

namespace {

// Anchors a control to the top left, so the controls keep their place when the panel is resized;
// the scroller built in BuildLayout follows all four sides instead.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kAway = 10000;  // where the hidden mode areas wait, outside the area

// One interpolation mode as the menu offers it: its label request, the command a choice sends, and
// the INTERP_ value the timeline reports for keys of that mode.
struct ModeItem {
    const char* text;
    int command;
    int mode;
};

// BuildFirstRows makes the menu from this table and UpdateDisplay looks the current mode up in it
// again, so a new mode needs a single entry here to be both offered and ticked. One with
// parameters also needs a case in AreaOfMode and in ShowModeParameters.
constexpr ModeItem kModeItems[] = {
    {"/Menus/Interpolation/Smooth=Smooth", KeyframeCommand::kModeSmooth, INTERP_SMOOTH},
    {"/Menus/Interpolation/Linear=Linear", KeyframeCommand::kModeLinear, INTERP_LINEAR},
    {"/Menus/Interpolation/EaseInOut=Ease In/Out", KeyframeCommand::kModeEaseInOut, INTERP_EASE},
    {"/Menus/Interpolation/EaseIn=Ease In", KeyframeCommand::kModeEaseIn, INTERP_EASE_IN},
    {"/Menus/Interpolation/EaseOut=Ease Out", KeyframeCommand::kModeEaseOut, INTERP_EASE_OUT},
    {"/Menus/Interpolation/Bezier=Bezier", KeyframeCommand::kModeBezier, INTERP_BEZIER},
    {"/Menus/Interpolation/Step=Step", KeyframeCommand::kModeStep, INTERP_STEP},
    {"/Menus/Interpolation/Noisy=Noisy", KeyframeCommand::kModeNoisy, INTERP_NOISY},
    {"/Menus/Interpolation/Cycle=Cycle", KeyframeCommand::kModeCycle, INTERP_CYCLE},
    {"/Menus/Interpolation/Bounce=Bounce", KeyframeCommand::kModeBounce, INTERP_BOUNCE},
    {"/Menus/Interpolation/Elastic=Elastic", KeyframeCommand::kModeElastic, INTERP_ELASTIC},
};

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// The area that shows a mode's parameters: 1 noisy, 2 cycle, 3 bounce,
// 4 elastic, 0 the empty one for every other mode.
int AreaOfMode(int mode)
{
    // The results are indexes into fControls.areas, so they must keep to the order in which
    // BuildModeAreas fills that array. The mixed mode, -1, falls to the default and gets the empty
    // area.
    switch (mode) {
    case INTERP_NOISY:
        return 1;
    case INTERP_CYCLE:
        return 2;
    case INTERP_BOUNCE:
        return 3;
    case INTERP_ELASTIC:
        return 4;
    default:
        return 0;
    }
}

PF_StaticText* Label(const char* request) { return new PF_StaticText(AppText(request), TEXT_LEFT, kFollow); }

// Makes a field that starts blank, as its value comes later from UpdateDisplay. A wheelStep of 0
// leaves the field's own wheel increment untouched, which the frame and interval fields use.
PF_TextControl* NumberField(const char* sizing, int message, unsigned int type, float wheelStep, int width = 0)
{
    auto* field = new PF_TextControl(width, sizing, message, type, kFollow);
    field->SetValue("", false, false);
    if (wheelStep > 0)
        field->SetWheelInc(wheelStep);
    return field;
}

// The field shows its whole text selected; a number field leaves the keyboard
// where it is, so that the canvas keeps its keys while a key is chosen.
void FocusField(PF_TextControl* field)
{
    // A field that is not in a window yet has no layer; the focus step is then skipped, while the
    // select-all below is still sent.
    if (PF_Layer* layer = field->Layer(); layer && field->AcceptsFocus())
        layer->SetFocus(field);
    // Selecting is done by handing the field the Command+A key press directly, so it does not
    // depend on the field having the keyboard.
    field->OnKeyDown('a', PF_Modifier::Command, 'a');
}

// A command asked for the field: it takes the keyboard, number field or not.
void TakeFocusSelected(PF_TextControl* field)
{
    field->TakeFocus();
    field->OnKeyDown('a', PF_Modifier::Command, 'a');
}

// Loads an arrow picture on first use and keeps it for the life of the program, so panels built
// later share it. The caller gets a borrowed pointer and must not delete it; null means the
// picture could not be loaded.
const PF_image* ResourceImage(const char* name)
{
    static PF_BaseImage* cache[2] = {};
    // There are two slots, and any name other than "prev_key" lands in the second. A third picture
    // would need a slot of its own, or it would be answered with whatever was loaded there first.
    const int slot = std::string(name) == "prev_key" ? 0 : 1;
    // A failed load leaves the slot empty, so the next call tries again; the same goes for a call
    // made before the application object exists.
    if (!cache[slot] && PF_App::gApp) {
        auto* image = new PF_BaseImage;
        if (PF_App::gApp->LoadResourceImage(name, false, image, nullptr))
            cache[slot] = image;
        else
            delete image;
    }
    return cache[slot];
}

// Makes a picture button with a tool tip or, when the picture cannot be loaded, a text button that
// sends the same message, so stepping between keys works either way.
PF_Button* StepButton(const char* image, const char* tip, const char* fallback, int message)
{
    if (const PF_image* picture = ResourceImage(image))
        return new PF_Button(picture, AppText(tip), false, message, false, kFollow);
    return new PF_Button(fallback, message, 0, false, kFollow);
}

// The window the timeline shows in; for a floating timeline the window it
// floats over, as its own window goes when it docks while this panel stays.
PF_Wnd* DocumentWindowOf(TimelineWnd* timeline)
{
    // A missing timeline, or one not placed in a window, gives null here. The cast below accepts
    // null too, so the function then returns null.
    PF_Wnd* window = timeline && timeline->Layer() ? timeline->Layer()->Window() : nullptr;
    if (auto* floating = dynamic_cast<PF_DockingWnd*>(window); floating && floating->ParentWnd())
        return floating->ParentWnd();
    return window;
}

}  // namespace

// The parent window is worked out twice because the base class needs it before the members exist.
// The position rectangle is a starting value: BuildLayout ends by setting the size from the
// finished layout.
KeyframeDlog::KeyframeDlog(TimelineWnd* timeline, ZavoDoc* doc)
    : PF_DockingView(AppText("/Dialogs/Keyframe/Title=Keyframe"), PF_Rect(32, 32, 260, 298), false, 6,
                     DocumentWindowOf(timeline), "KeyframeWindow"),
      fTimeline(timeline),
      fDoc(doc),
      fParentWindow(DocumentWindowOf(timeline))
{
    // UpdateDisplay writes to the controls, so they have to be built first. The observers come
    // last, so that no notice finds the panel half built.
    BuildLayout();
    UpdateDisplay();
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    for (int code : {AppNotice::kCommandsRefreshed, AppNotice::kKeySelectionChanged, AppNotice::kDocumentChanged})
        center->AddObserver(this, code);
}

KeyframeDlog::~KeyframeDlog()
{
    // The centre was given this object's address in the constructor; a registration left behind
    // would send a later notice to a deleted panel.
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
}

// Stacks the rows in one column and puts the column in a scroller that sets the panel's size.
// BuildModeAreas has to run before paramArea is added, since it creates that view, and DoLayout
// has to run before the column's width and height are read.
void KeyframeDlog::BuildLayout()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    BuildFirstRows(column);
    BuildModeAreas();
    column->AddChild(fControls.paramArea);
    BuildLastRows(column);
    column->DoLayout();

    // Sizes scale with the interface font, with a height of 11 as the unit. At 11 the bar width is
    // 20 * 0.889 = 17.78, rounded to 18; at 22 it is 40 * 0.889 = 35.56, rounded to 36.
    const int fontHeight = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    const int barWidth = RoundHalfAway(RoundHalfAway(fontHeight / 11.0 * 20.0) * 0.889);
    const int corner = RoundHalfAway(fontHeight / 11.0 * (4 * PF_BaseWidget::gWidgetRoundness + 2));
    // Large rounded corners need more room under the last row. A corner of 6 keeps the plain 8,
    // while a corner of 8 gives 8 * 3 / 4 + 4 = 10; the division is in integers, so 7 gives 9.
    const int below = corner >= 7 ? corner * 3 / 4 + 4 : 8;
    auto* scroller = new PF_ScrollingView(column->Width() + barWidth, column->Height() + below,
                                          FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM,
                                          PF_ScrollingView::kVerticalBar);
    scroller->fDrawsFrame = false;
    scroller->fHidesDisabledScrollBars = true;
    // The column is both named as the scrolled view and added to the clip view. The scroll bars
    // are updated after that, once there is content to measure.
    scroller->fScrolledView = column;
    scroller->fClipView->AddChild(column);
    AddChild(scroller);
    scroller->UpdateScrollbars();
    SetShape(scroller->Width(), scroller->Height());
}

// Builds the row with the frame number and the step buttons, then the interpolation row. Each
// PushH opens a row that its Pop must close, or the next controls would land inside it.
PF_View* KeyframeDlog::BuildFirstRows(PF_LayoutView* column)
{
    column->PushH(ALIGN_LEFT, 4);
    column->AddChild(Label("/Dialogs/Keyframe/Keyframe=Keyframe:"));
    fControls.frameText = new PF_DynamicText("", 80, TEXT_LEFT, kFollow);
    column->AddChild(fControls.frameText);
    fControls.previous =
        StepButton("prev_key", "/Dialogs/Keyframe/PreviousKeyframe=Select previous keyframe", "<", KeyframeCommand::kPreviousKeyframe);
    fControls.next = StepButton("next_key", "/Dialogs/Keyframe/NextKeyframe=Select next keyframe", ">", KeyframeCommand::kNextKeyframe);
    column->AddChild(fControls.previous);
    column->AddChild(fControls.next);
    column->Pop();

    column->PushH(ALIGN_LEFT, 4);
    column->AddChild(Label("/Dialogs/Keyframe/Interpolation=Interpolation:"));
    auto* menu = new PF_Menu("Interpolation");
    // The "-" entry stands for selected keys of differing modes. It is disabled because it is a
    // state to show, not one to choose; UpdateDisplay ticks it when the mode is -1.
    menu->AddItem("-", 0, kMixedItem, 0, nullptr);
    menu->SetEnabled(kMixedItem, false);
    for (const ModeItem& item : kModeItems)
        menu->AddItem(AppText(item.text), 0, item.command, 0, nullptr);
    fControls.interpPopup = new PF_PopupMenu(100, true, kFollow, nullptr);
    fControls.interpPopup->SetMenu(menu);
    // The panel is the menu's target, so a chosen mode comes to it as a command.
    menu->SetTarget(this);
    fControls.interpMenu = menu;
    column->AddChild(fControls.interpPopup);
    column->Pop();
    return column;
}

// Builds one parameter area per AreaOfMode result and stacks them all in paramArea. Switching
// modes then just moves areas about, and no control is created or destroyed while the panel is
// open.
void KeyframeDlog::BuildModeAreas()
{
    // Lays out two labels beside their two fields: an outer row holding two columns. The three
    // pushes are matched by three pops, which leaves the area ready for further children below,
    // such as the elastic area's Backwards box.
    auto twoColumns = [](PF_LayoutView* area, const char* top, const char* bottom, PF_View* topField,
                         PF_View* bottomField) {
        area->PushH(ALIGN_LEFT, 8);
        area->PushV(ALIGN_LEFT, 8);
        area->AddChild(top[0] == '/' ? static_cast<PF_View*>(Label(top)) : nullptr);
        area->AddChild(bottom[0] == '/' ? static_cast<PF_View*>(Label(bottom)) : nullptr);
        area->Pop();
        area->PushV(ALIGN_LEFT, 8);
        area->AddChild(topField);
        area->AddChild(bottomField);
        area->Pop();
        area->Pop();
    };
    for (PF_LayoutView*& area : fControls.areas)
        area = new PF_LayoutView(1, 8, PF_Point(0, 0), kFollow);

    // Modes without parameters get a small blank view, so that area 0 has something to lay out
    // like the others.
    auto* blank = new PF_View(kFollow);
    blank->SetShape(5, 5);
    fControls.areas[0]->AddChild(blank);

    fControls.noisyAmplitude = NumberField("000.0000", KeyframeCommand::kNoisyAmplitude, PF_TextControl::FIELD_UFLOAT, 0.1f);
    fControls.noisyScale = NumberField("000.0000", KeyframeCommand::kNoisyScale, PF_TextControl::FIELD_UFLOAT, 0.1f);
    twoColumns(fControls.areas[1], "/Dialogs/Keyframe/NoisyInterpolation/Amplitude=Amplitude",
               "/Dialogs/Keyframe/NoisyInterpolation/Scale=Scale", fControls.noisyAmplitude, fControls.noisyScale);

    fControls.cycleAbsolute = new PF_RadioButton(AppText("/Dialogs/Keyframe/CycleInterpolation/Absolute=Absolute"),
                                                 KeyframeCommand::kCycleAbsolute, kFollow);
    fControls.cycleRelative = new PF_RadioButton(AppText("/Dialogs/Keyframe/CycleInterpolation/Relative=Relative"),
                                                 KeyframeCommand::kCycleRelative, kFollow);
    fControls.cycleAbsolute->SetToolTip(AppText("/Dialogs/Keyframe/CycleBackToThisExactFrame=Cycle back to this exact frame"));
    fControls.cycleRelative->SetToolTip(AppText("/Dialogs/Keyframe/CycleBackThisManyFrames=Cycle back this many frames"));
    fControls.cycleAbsoluteField = NumberField("0000", KeyframeCommand::kCycleAbsoluteFrame, PF_TextControl::FIELD_UINT, 0);
    fControls.cycleRelativeField = NumberField("0000", KeyframeCommand::kCycleRelativeFrames, PF_TextControl::FIELD_UINT, 0);
    PF_LayoutView* cycle = fControls.areas[2];
    cycle->PushH(ALIGN_LEFT, 8);
    cycle->PushV(ALIGN_LEFT, 8);
    cycle->AddChild(fControls.cycleAbsolute);
    cycle->AddChild(fControls.cycleRelative);
    cycle->Pop();
    cycle->PushV(ALIGN_LEFT, 8);
    cycle->AddChild(fControls.cycleAbsoluteField);
    cycle->AddChild(fControls.cycleRelativeField);
    cycle->Pop();
    cycle->Pop();
    // The row has been popped by now, so the check box goes below both columns and applies to
    // absolute and relative cycles alike.
    fControls.additive =
        new PF_CheckBox(AppText("/Dialogs/Keyframe/CycleInterpolation/AdditiveCycle=Additive cycle"), KeyframeCommand::kAdditiveCycle, kFollow);
    cycle->AddChild(fControls.additive);

    fControls.bounceCount = NumberField("000.0000", KeyframeCommand::kBounceCount, PF_TextControl::FIELD_UINT, 1);
    fControls.bounceScale = NumberField("000.0000", KeyframeCommand::kBounceScale, PF_TextControl::FIELD_UFLOAT, 0.1f);
    twoColumns(fControls.areas[3], "/Dialogs/Keyframe/BounceInterpolation/BounceCount=Bounce count",
               "/Dialogs/Keyframe/BounceInterpolation/Scale=Scale", fControls.bounceCount, fControls.bounceScale);

    fControls.elasticCount = NumberField("000.0000", KeyframeCommand::kElasticCount, PF_TextControl::FIELD_UINT, 1);
    fControls.elasticScale = NumberField("000.0000", KeyframeCommand::kElasticScale, PF_TextControl::FIELD_UFLOAT, 0.1f);
    twoColumns(fControls.areas[4], "/Dialogs/Keyframe/BounceCount=Bounce count",
               "/Dialogs/Keyframe/BounceInterpolation/Scale=Scale", fControls.elasticCount, fControls.elasticScale);
    fControls.backwards = new PF_CheckBox(AppText("/Dialogs/Keyframe/Backwards=Backwards"), KeyframeCommand::kBackwards, kFollow);
    fControls.areas[4]->AddChild(fControls.backwards);

    // The shared view takes the largest width and the largest height separately: areas of 120 by
    // 80 and 140 by 50 give 140 by 80. Any area fits, and the rows below do not move when the mode
    // changes.
    int width = 0, height = 0;
    for (PF_LayoutView* area : fControls.areas) {
        area->DoLayout();
        width = std::max(width, area->Width());
        height = std::max(height, area->Height());
    }
    fControls.paramArea = new PF_View(kFollow);
    fControls.paramArea->SetShape(width, height);
    for (PF_LayoutView* area : fControls.areas) {
        fControls.paramArea->AddChild(area);
        area->MoveTo(kAway, kAway);
    }
    // Area 0 is shown until UpdateDisplay picks one. An area counts as shown by standing at 0, 0,
    // which is what ShownArea looks for.
    fControls.areas[0]->MoveTo(0, 0);
}

// Builds the hold, interval, stagger and label rows that apply to keys of any mode. They go below
// paramArea, so this runs after it has been added to the column.
void KeyframeDlog::BuildLastRows(PF_LayoutView* column)
{
    column->PushH(ALIGN_LEFT, 4);
    column->AddChild(Label("/Dialogs/Keyframe/HoldDuration=Hold duration"));
    fControls.hold = NumberField("0000", KeyframeCommand::kHold, PF_TextControl::FIELD_UINT, 0, 48);
    column->AddChild(fControls.hold);
    column->AddChild(Label("/Dialogs/Keyframe/Frames=(frames)"));
    column->Pop();

    column->PushH(ALIGN_LEFT, 4);
    column->AddChild(Label("/Dialogs/Keyframe/Interval=Interval"));
    auto* intervals = new PF_Menu("Interval");
    // The commands run from kIntervalBase + 1 to + 6 for the plain intervals, with + 7 for Custom.
    // ShowInterval computes the item to tick from the same numbering, so both must change
    // together.
    for (int i = 1; i <= 6; ++i)
        intervals->AddItem(std::to_string(i).c_str(), 0, kIntervalBase + i, 0, nullptr);
    intervals->AddItem(AppText("/Menus/Interval/Custom=Custom..."), 0, kIntervalBase + 7, 0, nullptr);
    fControls.intervalPopup = new PF_PopupMenu(80, true, kFollow, nullptr);
    fControls.intervalPopup->SetMenu(intervals);
    intervals->SetTarget(this);
    fControls.intervalMenu = intervals;
    column->AddChild(fControls.intervalPopup);
    fControls.interval = NumberField("0000", KeyframeCommand::kInterval, PF_TextControl::FIELD_UINT, 0);
    column->AddChild(fControls.interval);
    column->Pop();

    column->PushH(ALIGN_LEFT, 4);
    fControls.stagger = new PF_CheckBox(AppText("/Dialogs/Keyframe/Stagger=Stagger"), KeyframeCommand::kStagger, kFollow);
    column->AddChild(fControls.stagger);
    column->AddChild(Label("/Dialogs/Keyframe/Label=Label"));
    auto* labels = new PF_Menu("Label");
    PF_LabelLayerColor::AddLabelColorsToMenu(labels, kLabelBase);
    fControls.labelPopup = new PF_PopupMenu(90, true, kFollow, nullptr);
    fControls.labelPopup->SetMenu(labels);
    labels->SetTarget(this);
    fControls.labelMenu = labels;
    column->AddChild(fControls.labelPopup);
    column->Pop();
}

void KeyframeDlog::GetMinMaxSize(PF_Point& min, PF_Point& max)
{
    // The minimum matches the constructor's rectangle: 260 - 32 = 228 across and 298 - 32 = 266
    // down. Content that needs more height is reached with the scroller's vertical bar.
    min = PF_Point(228, 266);
    max = PF_Point(8192, 8192);
}

// InitBackground and FocusField skip work while there is no graphics or no layer, so the display
// is brought up to date again once the panel is in a window. The base class goes first to finish
// attaching.
void KeyframeDlog::AttachedToWindow()
{
    PF_DockingView::AttachedToWindow();
    UpdateDisplay();
}

void KeyframeDlog::InitBackground()
{
    if (PF_Graphics* g = ViewGraphics()) {
        g->SetColor(PF_ColorOps::WindowBackground);
        g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    PF_DockingView::InitBackground();
}

// The user closed the floating window: the timeline forgets the panel, which
// goes, so that the next request builds a new one.
void KeyframeDlog::OnClose() { Close(); }

// The document may be null: UpdateDisplay then shows the empty area and disables the common
// controls. The timeline pointer is left as it is.
void KeyframeDlog::SetDoc(ZavoDoc* doc, bool)
{
    fDoc = doc;
    UpdateDisplay();
}

void KeyframeDlog::Refresh(int) { UpdateDisplay(); }

void KeyframeDlog::Close()
{
    // The timeline's pointer is cleared only while it still names this panel, so closing an old
    // panel cannot drop a newer one.
    if (fTimeline && fTimeline->fKeyframePanel == this)
        fTimeline->fKeyframePanel = nullptr;
    // With the pointer gone, a refresh that still arrives takes the early return in UpdateDisplay
    // and does not touch the timeline. Discard comes last because the panel must not be used after
    // it.
    fTimeline = nullptr;
    Discard();
}

// Finds the visible area by its position, not by a stored index, so it agrees with whatever
// ShowAreaForMode or BuildModeAreas last did; -1 when no area stands at the origin.
int KeyframeDlog::ShownArea() const
{
    for (int i = 0; i < 5; ++i) {
        if (fControls.areas[i]->Frame().left == 0 && fControls.areas[i]->Frame().top == 0)
            return i;
    }
    return -1;
}

// Places all five areas on each call, so exactly one ends up at the origin whatever was shown
// before. Without a document that is the empty one.
void KeyframeDlog::ShowAreaForMode(int mode)
{
    const int shown = fDoc ? AreaOfMode(mode) : 0;
    for (int i = 0; i < 5; ++i) {
        if (i == shown)
            fControls.areas[i]->MoveTo(0, 0);
        else
            fControls.areas[i]->MoveTo(kAway, kAway);
    }
}

// Switches the controls that are there for every mode. One added to the common rows belongs in
// this list too, or it would stay usable with no key selected.
void KeyframeDlog::EnableControls(bool enable)
{
    for (PF_View* view : std::initializer_list<PF_View*>{fControls.interpPopup, fControls.intervalPopup,
                                                         fControls.interval, fControls.labelPopup, fControls.stagger,
                                                         fControls.hold, fControls.next, fControls.previous})
        view->Enable(enable);
}

// Takes the first selected key in row order, which need not be the earliest: with frame 40
// selected in the first row and 12 in the second, the result is 40. A negative frame is reported
// as no selection, so callers must use the frame only when this returns true.
bool KeyframeDlog::FirstSelectedFrame(int* frame) const
{
    if (!fTimeline)
        return false;
    for (int r = 0; r < fTimeline->RowCount(); ++r) {
        AnimVal& keys = fTimeline->Row(r)->fKeys;
        for (int i = 0; i < keys.CountKeys(); ++i) {
            if (keys.IsKeySelectedByID(i)) {
                *frame = keys.GetKeyWhen(i);
                return *frame >= 0;
            }
        }
    }
    return false;
}

// A script or an undo may take a layer out of the document before the
// timeline's refresh rebuilds its rows; the rows go first, as reading or
// writing their keys would reach the layer that went.
void KeyframeDlog::RebuildRowsOfRemovedLayers()
{
    ZavoDoc* doc = fTimeline ? fTimeline->fDoc : nullptr;
    if (!doc)
        return;
    // Starting from null also skips rows without an owner at the top. The owner is only compared
    // and passed to IsLayerValid, not followed, since it may point to a layer that no longer
    // exists.
    const ZavoLayer* checked = nullptr;  // rows of one layer come together
    for (int r = 0; r < fTimeline->RowCount(); ++r) {
        const ZavoLayer* owner = fTimeline->Row(r)->fOwner;
        if (owner == checked)
            continue;
        checked = owner;
        if (owner && !doc->IsLayerValid(owner)) {
            // One stale row is enough to rebuild them all. The function returns straight after,
            // because the row count and rows the loop was walking have been replaced.
            fTimeline->UpdatePalette(false);
            fTimeline->DrawMe(false);
            fTimeline->PF_View::Refresh();
            return;
        }
    }
}

// For any field other than hold and interval, the mode last shown decides: its first parameter
// field, or for a cycle the one beside the chosen radio button. A mode without parameters, such as
// linear, has no target and the keyboard stays where it is.
void KeyframeDlog::FocusOn(Field field)
{
    PF_TextControl* target = nullptr;
    if (field == Field::kHold)
        target = fControls.hold;
    else if (field == Field::kInterval)
        target = fControls.interval;
    else if (fDisplayedMode == INTERP_NOISY)
        target = fControls.noisyAmplitude;
    else if (fDisplayedMode == INTERP_BOUNCE)
        target = fControls.bounceCount;
    else if (fDisplayedMode == INTERP_ELASTIC)
        target = fControls.elasticCount;
    else if (fDisplayedMode == INTERP_CYCLE)
        target = fControls.cycleRelative->Value() ? fControls.cycleRelativeField : fControls.cycleAbsoluteField;
    if (target)
        TakeFocusSelected(target);
}

// Brings the whole panel in line with the timeline's selection. Rows of removed layers are dropped
// first, as everything after reads the rows' keys; the mode is read next, as it decides the area
// shown and the parameters filled in. Without a document, a timeline or a selected key it stops
// with the common controls disabled.
void KeyframeDlog::UpdateDisplay()
{
    RebuildRowsOfRemovedLayers();
    if (fDoc && fTimeline)
        fDisplayedMode = fTimeline->SelectedKeysInterpType();
    ShowAreaForMode(fDoc && fTimeline ? fDisplayedMode : -1);
    InitBackground();
    // The class's own Refresh(int) hides the view's version, so the base has to be named; it also
    // avoids calling UpdateDisplay again from here.
    PF_View::Refresh();
    if (!fDoc || !fTimeline) {
        EnableControls(false);
        return;
    }
    int first = 0;
    if (!FirstSelectedFrame(&first)) {
        fControls.frameText->SetValue("-");
        EnableControls(false);
        return;
    }
    EnableControls(true);
    // The plus sign tells that more keys are selected than the one named: frame 12 alone shows
    // "12", with a second key "12+".
    std::string frameText = std::to_string(first);
    if (fTimeline->CountSelectedKeys() >= 2)
        frameText += "+";
    fControls.frameText->SetValue(frameText.c_str());

    // Ticks from the previous selection stay in the menu until cleared, so this comes before any
    // new one is set.
    fControls.interpMenu->UncheckAll();
    if (fDisplayedMode == -1)
        fControls.interpMenu->SetChecked(kMixedItem, true);
    for (const ModeItem& item : kModeItems) {
        if (item.mode == fDisplayedMode)
            fControls.interpMenu->SetChecked(item.command, true);
    }
    ShowModeParameters();
    fControls.interpPopup->RedrawWidget();
    fControls.stagger->SetValue(fTimeline->SelectedKeysStaggerValues(), true, false);
    ShowHold();
    ShowInterval();
    ShowLabel();
    ValidateData();
}

// Fills the fields of the area on show from the selected keys. Modes without parameters have
// nothing to fill, and the fields of hidden areas keep their old contents until their mode is
// shown.
void KeyframeDlog::ShowModeParameters()
{
    float a = 0, b = 0;
    switch (fDisplayedMode) {
    case INTERP_NOISY:
        fTimeline->SelectedKeysNoiseValues(a, b);
        fControls.noisyAmplitude->SetValue(a, true, false);
        fControls.noisyScale->SetValue(b, true, false);
        return;
    case INTERP_CYCLE:
        ShowCycle();
        return;
    case INTERP_BOUNCE:
        fTimeline->SelectedKeysBounceValues(a, b);
        fControls.bounceCount->SetValue(a, true, false);
        fControls.bounceScale->SetValue(b, true, false);
        return;
    case INTERP_ELASTIC: {
        fTimeline->SelectedKeysElasticValues(a, b);
        // The direction is packed into the count, with 10000 added for backwards: 10003 shows as a
        // count of 3 with the box ticked, 3 as the same count without it. The offset must come off
        // before the count is shown.
        const bool backwards = a > 10000;
        if (backwards)
            a -= 10000;
        fControls.backwards->SetValue(backwards, true, false);
        fControls.elasticCount->SetValue(a, true, false);
        fControls.elasticScale->SetValue(b, true, false);
        return;
    }
    default:
        return;
    }
}

// A cycle goes back by relative frames while its absolute frame is below 1;
// the other field always shows what adds up to the first selected key's frame.
void KeyframeDlog::ShowCycle()
{
    int relative = 0, absolute = 0;
    fTimeline->SelectedKeysCycleValues(relative, absolute);
    fControls.additive->SetValue(false, true, false);
    if (absolute < 1) {
        fControls.cycleRelative->SetValue(true, true, false);
        fControls.cycleAbsolute->SetValue(false, true, false);
        FieldNumbers::ShowInt(fControls.cycleRelativeField, relative);
        // The value that is not in use carries the additive flag as a very low number. Relative 12
        // with absolute -1000000 is a relative cycle of 12 frames with the box ticked; the branch
        // below tests the relative value in the same way.
        fControls.additive->SetValue(absolute < -900000, true, false);
        FocusField(fControls.cycleRelativeField);
        MatchCycleFields(false);
    } else {
        fControls.cycleAbsolute->SetValue(true, true, false);
        fControls.cycleRelative->SetValue(false, true, false);
        FieldNumbers::ShowInt(fControls.cycleAbsoluteField, absolute);
        fControls.additive->SetValue(relative < -900000, true, false);
        FocusField(fControls.cycleAbsoluteField);
        MatchCycleFields(true);
    }
}

// The channel frame is the row frame plus the row's time offset, except on
// the document's own rows.
void KeyframeDlog::VisitSelectedChannelKeys(TimelineChannelData* row,
                                            const std::function<void(AnimChannel*, int)>& visit) const
{
    AnimVal& keys = row->fKeys;
    const bool documentRow = row->ChannelID() >= 10130 && row->ChannelID() <= 10134;
    const int offset = documentRow ? 0 : row->fTimeOffset;
    // Selection is kept per row, while the values lie in its sub-channels, so each selected key is
    // visited once per existing channel: two keys in a row of three channels make six visits. A
    // sub-channel without a channel is passed over.
    for (int sub = 0; sub < row->fInfo.subChannelCount; ++sub) {
        AnimChannel* channel = row->Channel(sub, fDoc, true);
        if (!channel)
            continue;
        for (int i = 0; i < keys.CountKeys(); ++i) {
            // A key at row frame 10 with an offset of 5 is visited at 15, on a document row at 10.
            // The sum is made in long long so that a large frame plus its offset cannot overflow
            // before it is brought back to int.
            if (keys.IsKeySelectedByID(i))
                visit(channel, Saturated(static_cast<long long>(keys.GetKeyWhen(i)) + offset));
        }
    }
}

// The mean of the holds above 0 over every selected key in every channel.
void KeyframeDlog::ShowHold()
{
    double sum = 0;
    int count = 0;
    for (int r = 0; r < fTimeline->RowCount(); ++r) {
        VisitSelectedChannelKeys(fTimeline->Row(r), [&](AnimChannel* channel, int frame) {
            InterpSetting s;
            channel->GetKeyInterp(frame, s);
            if (s.hold > 0) {
                sum += s.hold;
                ++count;
            }
        });
    }
    // Keys without a hold do not pull the mean down: holds of 0, 4 and 7 give 11 / 2 = 5.5, shown
    // as 6. With no hold at all the field shows 0 and the division is not reached.
    FieldNumbers::ShowInt(fControls.hold, count > 0 ? RoundHalfAway(sum / count) : 0);
}

void KeyframeDlog::ShowInterval()
{
    fControls.intervalMenu->UncheckAll();
    const int interval = fTimeline->SelectedKeysIntervalValues();
    FieldNumbers::ShowInt(fControls.interval, interval);
    // Intervals above 6 tick Custom and those below 1 tick the first item: 4 ticks 4, 12 ticks
    // item 7, 0 ticks 1. The field beside the menu is given the number itself, unclamped.
    fControls.intervalMenu->SetChecked(kIntervalBase + std::clamp(interval, 1, 7), true);
    fControls.intervalPopup->RedrawWidget();
}

void KeyframeDlog::ShowLabel()
{
    fControls.labelMenu->UncheckAll();
    fControls.labelMenu->SetChecked(fTimeline->SelectedKeysLabel() + 13884, true);
    // The tick was changed in the menu, so the popup is redrawn to show the new choice.
    fControls.labelPopup->RedrawWidget();
}
