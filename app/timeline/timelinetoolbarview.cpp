/*
 * Creates the timeline's option controls once and arranges them as a strip or as a column,
 * attaching just the ones a layout or view mode needs. User input arrives in HandleMessage, which
 * changes the global settings, the document or the panel's own fields and then has the panel
 * redraw; ids without a case go on to the panel. UpdateState works the other way and copies the
 * document, the selected layer and the panel's graph values into the controls. Both arrange
 * methods end by calling it, and one of them has to run before the view has a usable layout, as
 * the constructor places nothing.
 */
#include "timelinetoolbarview.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "keyframedlog.h"
#include "onionpopup.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_layer.h"
#include "pf_scrollbar.h"
#include "pf_font.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_statictext.h"
#include "pf_tabbar.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "timelinetext.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// These two ids share the switch in HandleMessage with the TimelineCommand ids, so they must
// differ from every one handled there.
constexpr int kModeTabs = 7001;
constexpr int kRelative = 7013;

// Interpolation items from TimelineCommand::kFirstDefaultInterp in menu order, with the mode each sets.
constexpr struct {
    const char* text;
    int mode;
} kInterpItems[] = {
    {"/Menus/Interpolation/Smooth=Smooth", INTERP_SMOOTH},   {"/Menus/Interpolation/Linear=Linear", INTERP_LINEAR},
    {"/Menus/Interpolation/EaseInOut=Ease In/Out", INTERP_EASE}, {"/Menus/Interpolation/EaseIn=Ease In", INTERP_EASE_IN},
    {"/Menus/Interpolation/EaseOut=Ease Out", INTERP_EASE_OUT}, {"/Menus/Interpolation/Bezier=Bezier", INTERP_BEZIER},
    {"/Menus/Interpolation/Step=Step", INTERP_STEP},         {"/Menus/Interpolation/Noisy=Noisy", INTERP_NOISY},
    {"/Menus/Interpolation/Bounce=Bounce", INTERP_BOUNCE},   {"/Menus/Interpolation/Elastic=Elastic", INTERP_ELASTIC},
};

// The toolbar's parse of a number field: C locale, 0 when there is none.
float ParseField(const char* text)
{
    // The clamp limits both signs to a million, so a typed 5000000 becomes 1000000 before any
    // caller sees it.
    return std::clamp(PF_NumberText::ReadTypedFloat(text).value_or(0.0f), -1000000.0f, 1000000.0f);
}

// Scales a height of 20 pixels at font height 11 to the current font and rounds halves away from
// zero: a font height of 13 gives 23.6 and so 24. Without a regular font the result is 20.
int ControlHeight()
{
    const int fh = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    const double c = static_cast<double>(fh) / 11.0 * 20.0;
    return static_cast<int>(c < 0 ? -std::floor(0.5 - c) : std::floor(c + 0.5));
}

int Right(const PF_View* view) { return view->Frame().right; }

// Relative keyframing marks its box in the selection colour, a tenth of the
// way towards the control fill, so that it reads as a mode of the selection.
rgb_color RelativeMarkColor()
{
    const rgb_color sel = ZavoGlobals::SelCol, fill = PF_ColorOps::WidgetFill;
    // Works in floating point and rounds at the end: 200 mixed with 100 gives 190. A weighted mean
    // lies between its two inputs, so the cast back to a byte cannot wrap.
    auto mix = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(0.9 * a + 0.1 * b)); };
    return rgb_color{mix(sel.r, fill.r), mix(sel.g, fill.g), mix(sel.b, fill.b), sel.a};
}

}  // namespace

// The lower bound also takes in zero, negative numbers and text that does not parse: "abc" reads
// as 0 and returns 0.001. A caller therefore never gets a scale of zero to divide by.
float TimeLineToolbarView::GraphScaleFromText(const char* text)
{
    return std::clamp(ParseField(text), 0.001f, 10000.0f);
}

// Creates all controls but makes children of only those that both layouts show. The rest wait for
// an arrange method, or for SwitchMode in the case of the audio row and the graph controls.
TimeLineToolbarView::TimeLineToolbarView(TimelineWnd* timeline)
    : PF_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT), fTimeline(timeline)
{
    fTitleText = new PF_StaticText(TimelineText("/Windows/Timeline/TimelineOptions=Timeline Options").c_str(), TEXT_LEFT,
                                   kFollow, PF_App::gBoldFont);
    fModeTabs = new PF_TabBar(kModeTabs, kFollow, 0, 0, false);
    fModeTabs->AddTab(TimelineText("/Windows/Timeline/Channels=Channels").c_str(), 0);
    fModeTabs->AddTab(TimelineText("/Windows/Timeline/Sequencer=Sequencer").c_str(), 1);
    fModeTabs->AddTab(TimelineText("/Windows/Timeline/MotionGraph=Motion Graph").c_str(), 2);
    fModeTabs->DoLayout();  // as wide as its tabs, every one shown
    fViewLabel = new PF_StaticText(TimelineText("/Windows/Timeline/TimelineView=View:").c_str(), TEXT_LEFT, kFollow);
    fModePopup = new PF_PopupMenu(100, true, kFollow, nullptr);
    fInterpLabel =
        new PF_StaticText(TimelineText("/Windows/Timeline/TimelineInterpolation=Interpolation:").c_str(), TEXT_LEFT, kFollow);
    fInterpPopup = new PF_PopupMenu(100, true, kFollow, nullptr);
    fIntervalLabel = new PF_StaticText(TimelineText("/Windows/Timeline/TimelineInterval=Interval:").c_str(), TEXT_LEFT, kFollow);
    fIntervalPopup = new PF_PopupMenu(40, true, kFollow, nullptr);
    // Has to follow the creation of the three pop-up menus, since it hands each of them its menu
    // and then reads two of them back to set the check marks.
    BuildMenus();
    fOnionButton = new PF_Button(timeline->Picture("onion", true),
                                 TimelineText("/Windows/Timeline/EnableOnionSkins=Enable Onion Skins").c_str(), true,
                                 TimelineCommand::kEnableOnionSkins, false, kFollow);
    fOnionPopup = new PF_PopupDialog(TimelineText("/Windows/Timeline/OnionSkins=Onion Skins").c_str(), false, 0, 0, kFollow);
    fOnions = new OnionPopup(timeline);
    // The pop-up takes over the onion panel here, which is why the destructor does not delete
    // fOnions.
    fOnionPopup->SetDialog(fOnions);
    fRelativeCheck = new PF_CheckBox(
        TimelineText("/Windows/Timeline/RelativeKeyframing=Relative keyframing").c_str(), kRelative, kFollow,
        TimelineText("/Windows/Timeline/AppliesToMultipleSelectedPointAndLayerKeyframes=Applies To Multiple Selected Point "
             "And Layer Keyframes")
            .c_str());
    fAddMarkerButton = new PF_Button(timeline->Picture("add_marker", true),
                                     TimelineText("/Windows/Timeline/AddMarker=Add Marker").c_str(), false,
                                     TimelineCommand::kAddMarker, false, kFollow);
    fAutoFreezeCheck = new PF_CheckBox(
        TimelineText("/Windows/Timeline/AutoFreezeKeys=Auto-freeze keys").c_str(), TimelineCommand::kAutoFreezeKeys,
        kFollow,
        TimelineText(
            "/Windows/Timeline/AutoFreezeDescription=When editing bone or point keyframes, automatically apply the "
            "freeze operation to other bones or points.")
            .c_str());
    fAudioRow = new PF_LayoutView(0, 4, PF_Point(0, 0), kFollow);
    fRestartAudioButton = new PF_ShortButton(TimelineText("/Windows/Timeline/RestartAudio=Restart Audio").c_str(),
                                             MainCommand::kAnimationRestartAudioTrack, 0, kFollow);
    fAudioLevelButton = new PF_ShortButton(TimelineText("/Windows/Timeline/AudioLevel=Audio Level").c_str(),
                                           MainCommand::kAnimationAudioLevel, 0, kFollow);
    fTrackVideoButton =
        new PF_ShortButton(TimelineText("/Windows/Timeline/TrackLayerToVideo=Track Layer To Video...").c_str(),
                           MainCommand::kAnimationTrackLayerToVideo, 0, kFollow);
    // The casts give the braced list a single element type; without them the loop would not
    // compile, as the list would mix pointer types.
    for (PF_View* button : {static_cast<PF_View*>(fRestartAudioButton), static_cast<PF_View*>(fAudioLevelButton),
                            static_cast<PF_View*>(fTrackVideoButton)})
        fAudioRow->AddChild(button);
    fAudioRow->DoLayout();  // the buttons side by side, the row around them
    fGraphControls = new PF_LayoutView(0, 4, PF_Point(0, 0), kFollow);
    fGraphControls->AddChild(new PF_StaticText(TimelineText("/Windows/Timeline/Scale=Scale").c_str(), TEXT_LEFT, kFollow));
    fScaleField = new PF_TextControl(60, "000.00", TimelineCommand::kScaleField, PF_TextControl::FIELD_UFLOAT, kFollow);
    fScaleField->SetWheelInc(0.1f);
    fGraphControls->AddChild(fScaleField);
    fGraphControls->AddChild(new PF_StaticText(TimelineText("/Windows/Timeline/Center=Center").c_str(), TEXT_LEFT, kFollow));
    fCenterField =
        new PF_TextControl(60, "000.00", TimelineCommand::kCenterField, PF_TextControl::FIELD_FLOAT, kFollow);
    fCenterField->SetWheelInc(0.1f);
    fGraphControls->AddChild(fCenterField);
    fAutoZoomButton = new PF_ShortButton(TimelineText("/Windows/Timeline/AutoZoom=Auto Zoom").c_str(),
                                         TimelineCommand::kAutoZoom, 0, kFollow);
    fGraphControls->AddChild(fAutoZoomButton);
    fGraphControls->DoLayout();
    fZoomInButton =
        new PF_Button(timeline->Picture("zoom_in", true), TimelineText("/Windows/Timeline/ZoomIn=Zoom In").c_str(),
                      false, TimelineCommand::kZoomIn, false, FOLLOW_TOP | FOLLOW_RIGHT);
    fZoomOutButton =
        new PF_Button(timeline->Picture("zoom_out", true), TimelineText("/Windows/Timeline/ZoomOut=Zoom Out").c_str(),
                      false, TimelineCommand::kZoomOut, false, FOLLOW_TOP | FOLLOW_RIGHT);
    fShowToolbarCheck = new PF_CheckBox(
        TimelineText("/Windows/Timeline/ShowTimelineOptionsToolbar=Show timeline options toolbar").c_str(),
        TimelineCommand::kShowOptionsToolbar, kFollow);
    // These nine stay children for the life of the view and are absent from the destructor's list.
    // A new control belongs in exactly one of the two lists: here if both layouts show it, there
    // if it can be detached.
    for (PF_View* view : {static_cast<PF_View*>(fInterpPopup), static_cast<PF_View*>(fIntervalPopup),
                          static_cast<PF_View*>(fOnionButton), static_cast<PF_View*>(fOnionPopup),
                          static_cast<PF_View*>(fRelativeCheck), static_cast<PF_View*>(fAddMarkerButton),
                          static_cast<PF_View*>(fAutoFreezeCheck), static_cast<PF_View*>(fZoomInButton),
                          static_cast<PF_View*>(fZoomOutButton)})
        AddChild(view);
    fRelativeCheck->fUsesCustomMarkColor = true;
    fRelativeCheck->fCustomMarkColor = RelativeMarkColor();
    fRelativeCheck->SetValue(ZavoGlobals::EditMultipleKeys, false, false);
    fAutoFreezeCheck->SetValue(ZavoGlobals::AutoFreezeKeys, false, false);
}

TimeLineToolbarView::~TimeLineToolbarView()
{
    // Controls of the other layout are not children: they go here.
    for (PF_View* view : {static_cast<PF_View*>(fModeTabs), static_cast<PF_View*>(fModePopup),
                          static_cast<PF_View*>(fShowToolbarCheck), static_cast<PF_View*>(fTitleText),
                          static_cast<PF_View*>(fViewLabel), static_cast<PF_View*>(fInterpLabel),
                          static_cast<PF_View*>(fIntervalLabel), static_cast<PF_View*>(fAudioRow),
                          static_cast<PF_View*>(fGraphControls)}) {
        // An attached view leaves the child list before it is deleted, so that no pointer to freed
        // memory stays behind for the base class destructor.
        if (view->Parent() == this)
            RemoveChild(view);
        delete view;
    }
}

// Fills the three pop-ups. The command ids carry the choice itself, as a base id plus an index or
// a number, so handlers can recover the value by subtraction.
void TimeLineToolbarView::BuildMenus()
{
    auto* modes = new PF_Menu("Mode");
    // The ids of the three modes must be consecutive and in the order of the tabs: HandleMessage
    // subtracts kChannelsMode to get the tab index, and SwitchMode adds it to find the menu item.
    modes->AddItem(TimelineText("/Windows/Timeline/Channels=Channels").c_str(), 0, TimelineCommand::kChannelsMode, 0, nullptr);
    modes->AddItem(TimelineText("/Windows/Timeline/Sequencer=Sequencer").c_str(), 0, TimelineCommand::kSequencerMode, 0, nullptr);
    modes->AddItem(TimelineText("/Windows/Timeline/MotionGraph=Motion Graph").c_str(), 0, TimelineCommand::kMotionGraphMode, 0, nullptr);
    modes->SetChecked(TimelineCommand::kChannelsMode, true);
    fModePopup->SetMenu(modes);
    auto* interps = new PF_Menu("Interpolation");
    // A heading within the menu. It is disabled further down, so its id of -1000 is not one the
    // user can choose.
    interps->AddItem(TimelineText("/Menus/Interpolation/DefaultInterpolation=Default Interpolation").c_str(), 0, -1000, 0,
                     nullptr);
    // The id of an item is its position in kInterpItems, so the table's order must match the order
    // of the commands. The count of 10 is repeated below and in CheckDefaultInterpolation; a
    // longer table needs all three loops changed.
    for (int i = 0; i < 10; ++i)
        interps->AddItem(TimelineText(kInterpItems[i].text).c_str(), 0, TimelineCommand::kFirstDefaultInterp + i, 0, nullptr);
    interps->AddItem("", 0, 0, 0, nullptr);
    interps->AddItem(TimelineText("/Menus/Interpolation/CopyPreviousKey=Copy Previous Key").c_str(), 0, TimelineCommand::kCopyPreviousKey, 0, nullptr);
    for (int i = 0; i < 10; ++i)
        interps->SetEnabled(TimelineCommand::kFirstDefaultInterp + i, true);
    interps->SetEnabled(TimelineCommand::kCopyPreviousKey, true);
    interps->SetEnabled(-1000, false);
    fInterpPopup->SetMenu(interps);
    auto* intervals = new PF_Menu("Interval");
    intervals->AddItem(TimelineText("/Menus/Interval/Interval=Interval").c_str(), 0, -1000, 0, nullptr);
    // The number is part of the id: interval 4 is kDefaultIntervalBase + 4, the sum
    // CheckDefaultInterpolation uses to find the item again.
    for (int i = 1; i <= 6; ++i) {
        intervals->AddItem(std::to_string(i).c_str(), 0, TimelineCommand::kDefaultIntervalBase + i, 0, nullptr);
        intervals->SetEnabled(TimelineCommand::kDefaultIntervalBase + i, true);
    }
    intervals->SetEnabled(-1000, false);
    fIntervalPopup->SetMenu(intervals);
    // Comes last because it reads both menus back from their pop-ups.
    CheckDefaultInterpolation();
}

// Sets the check marks from the global defaults. It clears each menu first and then checks one
// item, so it can be called at any time and a change made elsewhere shows up at the next
// UpdateState.
void TimeLineToolbarView::CheckDefaultInterpolation()
{
    PF_Menu* interps = fInterpPopup->Menu();
    interps->UncheckAll();
    // The first item is the fallback for a default that is neither -1 nor in the table.
    int item = TimelineCommand::kFirstDefaultInterp;
    if (ZavoGlobals::DefaultInterp == -1)
        item = TimelineCommand::kCopyPreviousKey;
    for (int i = 0; i < 10; ++i) {
        if (kInterpItems[i].mode == ZavoGlobals::DefaultInterp)
            item = TimelineCommand::kFirstDefaultInterp + i;
    }
    interps->SetChecked(item, true);
    PF_Menu* intervals = fIntervalPopup->Menu();
    intervals->UncheckAll();
    intervals->SetChecked(TimelineCommand::kDefaultIntervalBase + ZavoGlobals::DefaultInterval, true);
    // An interval goes with a real interpolation mode only; when the default is -1, to copy the
    // previous key, the pop-up is disabled.
    fIntervalPopup->Enable(ZavoGlobals::DefaultInterp >= 0);
}

// Does nothing for a view that is already a child, so the arrange methods and SwitchMode can run
// repeatedly without adding a control twice.
void TimeLineToolbarView::Attach(PF_View* view)
{
    if (view->Parent() != this)
        AddChild(view);
}

// The counterpart of Attach: the control leaves the child list but stays alive, and it keeps its
// value until it is attached again.
void TimeLineToolbarView::Detach(PF_View* view)
{
    if (view->Parent() == this)
        RemoveChild(view);
}

// Lays the controls out in one row to the right of the panel's label column. It reads the panel's
// width, label width and toolbar height, so it must run again when one of them changes.
void TimeLineToolbarView::ArrangeViewAsToolbar()
{
    const int lw = fTimeline->LabelWidth();
    const int t = fTimeline->fToolbarHeight;
    MoveTo(lw, 0);
    // At least one pixel each way, even when the panel is narrower than its label column or the
    // toolbar height is 0.
    SetShape(std::max(1, fTimeline->PF_View::Width() - lw), std::max(1, t));
    for (PF_View* view : {static_cast<PF_View*>(fTitleText), static_cast<PF_View*>(fViewLabel),
                          static_cast<PF_View*>(fModePopup), static_cast<PF_View*>(fShowToolbarCheck),
                          static_cast<PF_View*>(fInterpLabel), static_cast<PF_View*>(fIntervalLabel)})
        Detach(view);
    Attach(fModeTabs);
    // Puts the tabs on the bottom edge of the strip: with a height of 30 and tabs 24 high they
    // start at 6. Tabs taller than the strip start at 0 rather than above it.
    fModeTabs->MoveTo(16, std::max(0, t - fModeTabs->Height()));
    const int c = ControlHeight();
    int x = Right(fModeTabs) + 32;
    // The two picture buttons, marked in the table below, are centred by this button's own height;
    // the other controls are centred by the common control height.
    const int markerY = t / 2 - fAddMarkerButton->Height() / 2;
    const struct {
        PF_View* view;
        int gap;
        bool marker;
    } row[] = {{fInterpPopup, 4, false},     {fIntervalPopup, 4, false},   {fOnionButton, 4, true},
               {fOnionPopup, 8, false},      {fRelativeCheck, 4, false},   {fAddMarkerButton, 8, true},
               {fAutoFreezeCheck, 32, false}};
    for (const auto& item : row) {
        item.view->MoveTo(x, item.marker ? markerY : t / 2 - c / 2);
        // The gap is the space after an item, not before it: a control ending at 200 with a gap of
        // 4 puts the next one at 204.
        x = Right(item.view) + item.gap;
    }
    // The audio row and the graph controls get the same place because SwitchMode attaches at most
    // one of them. Both are moved even while detached, so that they are in position when a mode
    // brings them in.
    fAudioRow->MoveTo(x, t / 2 - c / 2);
    fGraphControls->MoveTo(x, t / 2 - c / 2);
    const int r = Width() - 1;
    // Placed from the right edge inwards, and the zoom-out button from this one. In a view 800
    // wide with buttons 24 wide, zoom-in starts at 799 - 24 - 2 = 773 and zoom-out at 773 - 24 - 2
    // = 747.
    fZoomInButton->MoveTo(r - fZoomInButton->Width() - 2, t / 2 - fZoomInButton->Height() / 2);
    fZoomOutButton->MoveTo(fZoomInButton->Frame().left - fZoomOutButton->Width() - 2,
                           t / 2 - fZoomOutButton->Height() / 2);
    UpdateState();
    InitBackground();
}

// Lays the same controls out as a column, with labels and a mode menu in place of the tabs. The
// view moves to the origin because it now sits in the pop-up and not beside the label column.
void TimeLineToolbarView::ArrangeViewAsDialog()
{
    Detach(fModeTabs);
    for (PF_View* view : {static_cast<PF_View*>(fTitleText), static_cast<PF_View*>(fShowToolbarCheck),
                          static_cast<PF_View*>(fViewLabel), static_cast<PF_View*>(fModePopup),
                          static_cast<PF_View*>(fInterpLabel), static_cast<PF_View*>(fIntervalLabel)})
        Attach(view);
    MoveTo(0, 0);
    // The column stands for the condensed state, so the box starts unticked. Ticking it sends an
    // id this view has no case for, which reaches the panel through the default branch of
    // HandleMessage.
    fShowToolbarCheck->SetValue(false, false, false);
    // The rows from top to bottom; a null second entry means that the control has the row to
    // itself.
    const PF_View* rows[][2] = {
        {fTitleText, nullptr},     {fShowToolbarCheck, nullptr},  {fViewLabel, fModePopup},
        {fInterpLabel, fInterpPopup}, {fIntervalLabel, fIntervalPopup}, {fOnionButton, fOnionPopup},
        {fRelativeCheck, nullptr}, {fAddMarkerButton, nullptr},   {fAutoFreezeCheck, nullptr},
    };
    int y = 16;
    for (const auto& pair : rows) {
        auto* first = const_cast<PF_View*>(pair[0]);
        auto* second = const_cast<PF_View*>(pair[1]);
        first->MoveTo(16, y);
        int bottom = first->Frame().bottom;
        if (second) {
            // A label's control starts 8 pixels after the label; the onion
            // pop-up sits 4 pixels right of the button's right edge.
            const int x = first == fOnionButton ? Right(first) + 4 : first->Frame().left + first->Width() + 8;
            second->MoveTo(x, y);
            bottom = std::max(bottom, second->Frame().bottom);
        }
        // The taller of the two controls sets the height of the row: one from 16 to a bottom of 40
        // puts the next row at 49.
        y = bottom + 9;
    }
    fAudioRow->MoveTo(16, y);
    fGraphControls->MoveTo(16, y);
    // Leaves room for the taller of the two, and the width below for the wider, so a change of
    // mode does not alter the size of the column.
    y = std::max(fAudioRow->Frame().bottom, fGraphControls->Frame().bottom) + 9;
    const int width = std::max(fAudioRow->Width(), fGraphControls->Width()) + 32;
    // Shaped before the zoom buttons go in: they follow the right edge, so a
    // later change of width would carry them out of the column. Forced, as
    // the pop-up that shows the column sizes it to its preferred size, which
    // would else stay the strip's it was first given.
    SetShapeForced(std::max(width, Right(fShowToolbarCheck) + 17), y + fZoomInButton->Height() + 16);
    fZoomInButton->MoveTo(16, y);
    fZoomOutButton->MoveTo(16 + fZoomOutButton->Width() + 8, y);
    UpdateState();
    InitBackground();
}

// Copies outside state into the controls. It copes with a missing document or selection: the
// layer's buttons and the onion controls are then switched off, while the menus and graph fields
// are still filled.
void TimeLineToolbarView::UpdateState()
{
    ZavoDoc* doc = fTimeline->fDoc;
    ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
    const bool audio = layer && layer->LayerType() == LT_AUDIO;
    // The cast needs image layers to be a kind of AudioLayer. An image layer with an extractor
    // enables the level button, but not the restart button, which is for audio layers alone.
    const bool movieSound = layer && layer->LayerType() == LT_IMAGE && static_cast<AudioLayer*>(layer)->Extractor();
    fRestartAudioButton->Enable(audio);
    fAudioLevelButton->Enable(audio || movieSound);
    CheckDefaultInterpolation();
    const bool onions = doc && doc->fOnionsEnabled;
    fOnionButton->SetValue(onions, true, false);
    fOnionPopup->Enable(onions);
    bool tracking = false;
    if (layer) {
        // A layer without a parent sits at the top level, so the document's root is searched
        // instead. The document cannot be null here, since the layer came from it.
        GroupLayer* group = layer->Parent() ? layer->Parent() : doc->Root();
        // Looks for a movie with tracking points among the layers of the same group, not in nested
        // groups, and stops at the first one found. The selected layer itself does not count.
        for (int i = 0; group && i < group->CountLayers() && !tracking; ++i) {
            ZavoLayer* other = group->Layer(i);
            tracking = other != layer && other->LayerType() == LT_IMAGE &&
                       static_cast<ImageLayer*>(other)->IsMovieLayer() &&
                       static_cast<ImageLayer*>(other)->CountTrackingPoints() > 0;
        }
    }
    fTrackVideoButton->Enable(tracking);
    fScaleField->SetValue(fTimeline->fGraphScale, true, false);
    // The field shows the centre with its sign turned round: a stored -2.5 appears as 2.5.
    // ApplyCenter negates it again, so the two must be changed together.
    fCenterField->SetValue(-fTimeline->fGraphCenter, true, false);
}

// Receives the messages of the controls and of the menus. Only the ids listed here end in this
// view.
void TimeLineToolbarView::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case kModeTabs:
        SwitchMode(fModeTabs->ActiveTab());
        return;
    case TimelineCommand::kChannelsMode:
    case TimelineCommand::kSequencerMode:
    case TimelineCommand::kMotionGraphMode: {
        PF_Menu* modes = fModePopup->Menu();
        modes->UncheckAll();
        modes->SetChecked(what, true);
        // Turns the command into a tab index from 0 to 2, so the menu and the tabs share one path
        // from here on.
        SwitchMode(what - TimelineCommand::kChannelsMode);
        return;
    }
    case TimelineCommand::kEnableOnionSkins:
        ToggleOnionSkins();
        return;
    case TimelineCommand::kScaleField:
        ApplyScale();
        return;
    case TimelineCommand::kCenterField:
        ApplyCenter();
        return;
    case kRelative:
        ZavoGlobals::EditMultipleKeys = fRelativeCheck->Value();
        fTimeline->HandleCommand(AppMessage::kRefreshPanels);
        return;
    case TimelineCommand::kAutoFreezeKeys:
        // Flips the setting instead of reading the box, and then brings the box into line if it
        // differs. The command thus also works when it was not the box that sent it.
        ZavoGlobals::AutoFreezeKeys = !ZavoGlobals::AutoFreezeKeys;
        if (fAutoFreezeCheck->Value() != ZavoGlobals::AutoFreezeKeys)
            fAutoFreezeCheck->SetValue(ZavoGlobals::AutoFreezeKeys, true, false);
        return;
    case TimelineCommand::kHold:
    case TimelineCommand::kNoisy:
    case TimelineCommand::kCycle:
    case TimelineCommand::kBounce:
    case TimelineCommand::kElastic:
    case TimelineCommand::kCustomInterval:
        KeyframePanelCommand(what);
        return;
    default:
        // Passed on unchanged, which is how the zoom, marker, interval and default interpolation
        // commands reach the panel.
        fTimeline->HandleMessage(message);
    }
}

// The one place where this view changes the panel's mode. It brings the menu, the tabs, the
// attached controls and the panel into step, whichever of them started the change.
void TimeLineToolbarView::SwitchMode(int index)
{
    // Also guards the table of modes below, which has three entries.
    if (index < 0 || index > 2)
        return;
    const PF_Point rangeBefore = fTimeline->fVScroll ? fTimeline->fVScroll->GetRange() : PF_Point(0, 0);
    // Both go first, so at most one is attached afterwards, and in channels mode neither.
    Detach(fAudioRow);
    Detach(fGraphControls);
    fModePopup->Menu()->UncheckAll();
    fModePopup->Menu()->SetChecked(TimelineCommand::kChannelsMode + index, true);
    // The tab is already the active one when the tab bar sent the change; only a choice from the
    // menu has to move it.
    if (fModeTabs->ActiveTab() != index)
        fModeTabs->ActivateTab(index);
    // The panel numbers its modes in another order than the tabs: the sequencer, tab 1, is mode 3,
    // and the motion graph, tab 2, is mode 2.
    static constexpr int kModes[] = {1, 3, 2};
    fTimeline->fMode = kModes[index];
    if (index == 1)
        Attach(fAudioRow);
    if (index == 2) {
        fScaleField->SetValue(fTimeline->fGraphScale, true, true);
        fCenterField->SetValue(-fTimeline->fGraphCenter, true, true);
        Attach(fGraphControls);
    }
    InitBackground();
    // The layer is null while the view is in no window, and there is then nothing to repaint.
    if (PF_Layer* layer = Layer()) {
        layer->InitBackground();
        layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
    fTimeline->UpdatePalette(false);
    fTimeline->InitBackground();
    fTimeline->FixupScrollbars();
    // Rows of another mode may change the scroll range: the panel's
    // background is drawn again around the new scroll bar.
    const PF_Point rangeAfter = fTimeline->fVScroll ? fTimeline->fVScroll->GetRange() : PF_Point(0, 0);
    if (rangeAfter.x != rangeBefore.x || rangeAfter.y != rangeBefore.y)
        fTimeline->InitBackground();
    // The qualified name runs PF_View's own Refresh, whatever the panel's class may define under
    // that name.
    fTimeline->PF_View::Refresh();
}

// Turns onion skins on or off for the document. The button and the pop-up follow the document's
// flag, not the other way round.
void TimeLineToolbarView::ToggleOnionSkins()
{
    ZavoDoc* doc = fTimeline->fDoc;
    if (!doc) {
        // With no document to hold the flag, the button goes back to off.
        fOnionButton->SetValue(false, true, false);
        return;
    }
    doc->fOnionsEnabled = !doc->fOnionsEnabled;
    fOnionButton->SetValue(doc->fOnionsEnabled, true, false);
    // True while no onion frame has been chosen. Only then does switching on fill in a first
    // frame; frames the user has set are left alone.
    const bool unused = std::all_of(doc->fOnionFrames.begin(), doc->fOnionFrames.end(),
                                    [](int f) { return f == ZavoDoc::kOnionUnset; });
    if (doc->fOnionsEnabled && unused) {
        ZavoLayer* layer = doc->SelLayer();
        const bool frameByFrame = layer && layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer();
        // Steps back one frame, or a whole interval on a frame-by-frame layer: from frame 10 with
        // an interval of 2 this gives 8, elsewhere 9. The 64-bit arithmetic and the clamp below
        // keep a frame near INT_MIN from overflowing.
        const int64_t back = int64_t{doc->CurrentFrame()} - (frameByFrame ? ZavoGlobals::FBFInterval : 1);
        doc->fOnionFrames[0] = static_cast<int>(std::max<int64_t>(back, INT_MIN));
    }
    fOnionPopup->Enable(doc->fOnionsEnabled);
    fTimeline->HandleCommand(AppMessage::kRedrawViews);
    fTimeline->HandleCommand(AppMessage::kRefreshPanels);
}

void TimeLineToolbarView::ApplyScale()
{
    const float typed = ParseField(fScaleField->Value());
    fTimeline->fGraphScale = std::clamp(typed, 0.001f, 10000.0f);
    // The text is rewritten only when the limits changed the number: 0 becomes 0.001 in the field,
    // while an accepted value stays as it was typed.
    if (fTimeline->fGraphScale != typed)
        fScaleField->SetValue(fTimeline->fGraphScale, true, false);
    fTimeline->DrawMe(false);
    fTimeline->PF_View::Refresh();
}

void TimeLineToolbarView::ApplyCenter()
{
    // Typing 3 stores -3, the reverse of what UpdateState and SwitchMode do when they fill the
    // field.
    fTimeline->fGraphCenter = -ParseField(fCenterField->Value());
    fTimeline->DrawMe(false);
    fTimeline->PF_View::Refresh();
}

// Commands that open the keyframe panel beside the timeline. An
// interpolation with settings is set with the selection's own values and the
// keyboard goes to its first setting; Hold... and Custom... go to the hold or
// the interval field. Only Custom... needs no selected key.
void TimeLineToolbarView::KeyframePanelCommand(int what)
{
    if (what != TimelineCommand::kCustomInterval && fTimeline->CountSelectedKeys() == 0)
        return;
    if (what == TimelineCommand::kCustomInterval || what == TimelineCommand::kHold) {
        const auto field = what == TimelineCommand::kHold ? KeyframeDlog::Field::kHold : KeyframeDlog::Field::kInterval;
        if (KeyframeDlog* panel = OpenKeyframePanel())
            panel->FocusOn(field);
        return;
    }
    float a = 0.0f, b = 0.0f;
    int mode = INTERP_NOISY;
    if (what == TimelineCommand::kNoisy) {
        fTimeline->SelectedKeysNoiseValues(a, b);
        // The panel's value is inverted for SetInterp: 0.25 becomes 4. The floor of 0.0001 avoids
        // a division by zero and caps the result at 10000.
        b = 1.0f / std::max(0.0001f, b);
    } else if (what == TimelineCommand::kBounce) {
        mode = INTERP_BOUNCE;
        fTimeline->SelectedKeysBounceValues(a, b);
    } else if (what == TimelineCommand::kElastic) {
        mode = INTERP_ELASTIC;
        fTimeline->SelectedKeysElasticValues(a, b);
    } else {
        mode = INTERP_CYCLE;
        // Cycle values are whole numbers, so they are read into integers of their own and
        // converted to the two floats SetInterp takes.
        int back = -1, target = 2;
        fTimeline->SelectedKeysCycleValues(back, target);
        a = static_cast<float>(back);
        b = static_cast<float>(target);
    }
    // Opened before the check of the type, so that keys which already have this interpolation
    // still bring up the panel, though their values are not set again.
    KeyframeDlog* panel = OpenKeyframePanel();
    if (fTimeline->SelectedKeysInterpType() == mode)
        return;
    fTimeline->SetInterp(mode, a, b);
    // The interpolation has been set by now; without a panel only the display and the keyboard
    // focus are skipped.
    if (!panel)
        return;
    panel->UpdateDisplay();  // fills the fields of the new interpolation
    // The focus moves only if the panel really shows the new mode, as its first setting would
    // otherwise belong to another interpolation.
    if (panel->DisplayedMode() == mode)
        panel->FocusOn(KeyframeDlog::Field::kFirstModeSetting);
}

KeyframeDlog* TimeLineToolbarView::OpenKeyframePanel()
{
    fTimeline->HandleCommand(TimelineCommand::kShowKeyframePanel);
    // Read straight after the command, so the panel must exist by the time HandleCommand returns.
    // The cast gives null both for an empty field and for a panel of another class, and callers
    // check for it.
    return dynamic_cast<KeyframeDlog*>(fTimeline->fKeyframePanel);
}
