// TimelineWnd: the panel itself, its document, geometry, scroll bars and colours.
#include "timelinewnd.h"

#include "expandtoolbardlog.h"
#include "mainlayer.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_dialog.h"
#include "pf_notificationcenter.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_scrollbar.h"
#include "pf_tooltip.h"
#include "pf_wnd.h"
#include "timelinecanvas.h"
#include "timelinechannelshow.h"
#include "timelinetoolbardlog.h"
#include "timelinetoolbarview.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Halves go away from zero on both sides: 2.5 gives 3, and -2.5 gives -floor(3.0), which is -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5)); }

// The fallback keeps the panel's measures usable when a font has not been loaded.
int FontHeight(PF_Font* font, int fallback) { return font ? font->FontHeight() : fallback; }

struct ColorEntry {
    uint8_t r, g, b;
    std::vector<int> ids;
};

// FillChannelColors flattens this table into one slot per id, and GetChannelColor takes the first
// slot that matches, so an id listed twice would keep its earlier colour.
const ColorEntry kChannelColorTable[] = {
    {220, 128, 128, {10000}},
    {128, 220, 128, {10001}},
    {220, 220, 0, {10002, 10054, 10113, 10116}},
    {220, 220, 128, {10005, 10015}},
    {128, 220, 220, {10006}},
    {220, 0, 128, {10007, 10039, 10041, 10047}},
    {220, 0, 220, {10003, 10004, 10031, 10110, 10111}},
    {0, 128, 220, {10008, 10013}},
    {0, 220, 220, {10014}},
    {220, 220, 220, {10012, 10021}},
    {128, 0, 220, {10032, 10033, 10067}},
    {128, 0, 255, {10080}},
    {255, 192, 0, {10118}},
    {0, 255, 192, {10119}},
    {0, 192, 255, {10131}},
    {192, 0, 255, {10132}},
    {255, 255, 255, {10019, 10020, 10030, 10034, 10035, 10036, 10037, 10038, 10040, 10046, 10053, 10066, 10079,
                     10096, 10097, 10102, 10103, 10133, 10134}},
};

}  // namespace

// The order of the steps matters: the images come before the expander button and before LabelWidth
// is used, the toolbar preference before the geometry, and the scroll bars before anything that
// asks for visible frames. SetDoc comes late because it rebuilds the rows and may draw with all of
// these.
TimelineWnd::TimelineWnd(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(PF_App::gApp ? PF_App::gApp->AppString("/Windows/Timeline/Title=Timeline") : "Timeline",
                     PF_Rect(32, 450, 287, 680), true, 6, owner, "TimelineWnd")
{
    SetFollowFlags(FOLLOW_TOP | FOLLOW_RIGHT);
    fGlyphs.Build(8, 1);
    // The colours the pictures are about to be loaded in are noted first, so that FollowTheme can
    // later tell whether the theme has changed.
    fPictureText = PF_ColorOps::Text;
    fPictureHighlight = PF_ColorOps::HighlightColor;
    LoadImages();
    // Set here already, so that SetDoc below finds the same document and does not try to abandon a
    // gesture.
    fDoc = doc;
    // Without the preference the toolbar is shown in full.
    fCondensedToolbar = PF_App::gApp && PF_App::gApp->fPrefs.HasKey("CondenseTimelineToolbar") &&
                        PF_App::gApp->fPrefs.GetBool("CondenseTimelineToolbar");
    ComputeGeometry();
    // The array's size and fWaveformLen must stay equal; GrowWaveform changes both together.
    fWaveform.assign(static_cast<size_t>(fWaveformLen), -1.0f);
    fExpanderButton =
        new PF_Button(fExpanderImage, nullptr, false, TimelineCommand::kToolbarPopup, false, FOLLOW_LEFT | FOLLOW_TOP);
    fHScroll =
        new PF_ScrollBar(100, false, TimelineCommand::kFrameScrolled, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fVScroll =
        new PF_ScrollBar(100, true, TimelineCommand::kVerticalScrolled, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    AddChild(fExpanderButton);
    AddChild(fHScroll);
    AddChild(fVScroll);
    BuildMenus();
    fToolbarView = new TimeLineToolbarView(this);
    // A condensed toolbar is not made a child of the panel, which is why the destructor has to
    // look at its parent before deleting it.
    if (fCondensedToolbar) {
        fToolbarView->ArrangeViewAsDialog();
    } else {
        AddChild(fToolbarView);
        fToolbarView->ArrangeViewAsToolbar();
    }
    PlaceChildren();
    fVScrollPos = 0;
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    // The larger step is the visible span less 12 frames: with frames 0 to 40 in view it is 28. A
    // very narrow panel still gets a step of 1.
    fHScroll->SetStepSize(1, std::max(1, (last - first) - 12));
    fVScroll->SetStepSize(kRowSpacing, 3 * kRowSpacing);
    FixupScrollbars();
    FillChannelColors();
    ZavoGlobals::PlayStart = ZavoGlobals::PlayEnd = -1;
    if (PF_App::gApp)
        TimelineChannelShow::LoadOnce(PF_App::gApp->fPrefs);
    UpdatePalette(false);
    SetDoc(doc, true);
    RegisterKeyBindings();
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kPreviewCancelled);
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged);
}

TimelineWnd::~TimelineWnd()
{
    // A press held on the panel leaves the document as a release would.
    if (fMouseDown)
        AbandonGesture();
    // The keyframe panel reads the timeline's keys: it goes first.
    if (ZavoPanel* keyframes = fKeyframePanel)
        keyframes->Close();
    // A pop-up still showing in a window is dismissed before its object is destroyed below.
    for (PF_Dialog* popup : {static_cast<PF_Dialog*>(fExpandDlog.get()), static_cast<PF_Dialog*>(fToolbarDlog.get())}) {
        if (popup && popup->Window())
            popup->DismissDialog();
    }
    // The pop-up gives up the toolbar view before it is destroyed, since the panel owns that view
    // and decides its end.
    if (fToolbarDlog)
        fToolbarDlog->ReleaseToolbarView();
    fToolbarDlog.reset();
    fExpandDlog.reset();
    // A toolbar that is still a child is left to the parent view; only one held outside the panel
    // is deleted here.
    if (fToolbarView && fToolbarView->Parent() != this)
        delete fToolbarView;
    UnregisterKeyBindings();
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    if (PF_App::gApp)
        TimelineChannelShow::Save(&PF_App::gApp->fPrefs);
    ZavoGlobals::PlayStart = ZavoGlobals::PlayEnd = -1;
}

const char* TimelineWnd::ClassName() const { return "TimelineWnd"; }

// A null name skips the comparison and is left to the base class to answer.
bool TimelineWnd::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "TimelineWnd") == 0) || PF_DockingView::IsSubClassOf(name);
}

// LoadImages stores each picture at its name's index in this list, so changing the order changes
// which icon an index in fLayerTypeImages gives.
const char* const TimelineWnd::kLayerTypeImageNames[kLayerTypeImageCount] = {
    "mesh_type", "image_type", "group_type", "bone_type", "switch_type", "fbf_type",
    "particle_type", "note_type", "mesh3d_type", "audio_type", "patch_type", "text_type"};

void TimelineWnd::LoadImages()
{
    for (int i = 0; i < kLayerTypeImageCount; ++i)
        fLayerTypeImages[i] = PanelImage(kLayerTypeImageNames[i], true);
    fSequenceMoverImage = PanelImage("sequence_mover", true);
    fMuteOnImage = PanelImage("mute_channel_on", true);
    fMuteOffImage = PanelImage("mute_channel_off", true);
    fMutePartialImage = PanelImage("mute_channel_partial", true);
    fExpanderImage = PanelImage("TimelineExpanderUp", true);
    // The axis marks are loaded without recolouring, so FollowTheme leaves their pixels alone.
    fDimensionImages[0] = PanelImage("lib_zavo/dimension_x", false);
    fDimensionImages[1] = PanelImage("lib_zavo/dimension_y", false);
    fDimensionImages[2] = PanelImage("lib_zavo/dimension_z", false);
}

// The cached picture is tried first. The application's own image is returned only when that fails,
// and as it is not in fPictures, FollowTheme does not touch it.
const PF_image* TimelineWnd::PanelImage(const char* name, bool recolor)
{
    if (const PF_image* image = Picture(name, recolor))
        return image;
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

// The key holds everything that changes the pixels: "mesh_type" recoloured is kept as
// "mesh_type*", and with a red tint as "mesh_type*@255,0,0". The image sits behind a pointer in a
// map, so the address returned stays valid while other pictures are added.
const PF_image* TimelineWnd::Picture(const char* name, bool recolor, const rgb_color* tint)
{
    if (!name || !PF_App::gApp)
        return nullptr;
    std::string key = std::string(name) + (recolor ? "*" : "");
    if (recolor && tint)  // a changed colour makes an image of its own
        key += "@" + std::to_string(tint->r) + "," + std::to_string(tint->g) + "," + std::to_string(tint->b);
    // A failed load keeps its slot with no image, so later calls return null at once instead of
    // trying the resource again at every drawing.
    auto [slot, added] = fPictures.try_emplace(key);
    if (added) {
        CachedPicture& picture = slot->second;
        picture.name = name;
        picture.recolor = recolor;
        // A tint without recolouring is ignored. Otherwise its value is copied, because
        // FollowTheme needs it again long after the caller's colour may have changed.
        picture.tinted = recolor && tint;
        picture.tint = picture.tinted ? *tint : rgb_color{};
        auto image = std::make_unique<PF_BaseImage>();
        if (PF_App::gApp->LoadResourceImage(name, recolor, image.get(), picture.tinted ? tint : nullptr))
            picture.image = std::move(image);
    }
    return slot->second.image.get();
}

// New pixels are copied into the existing image objects instead of replacing them, because the
// button and the panel's fields hold plain pointers to those objects.
void TimelineWnd::FollowTheme()
{
    if (fPictureText == PF_ColorOps::Text && fPictureHighlight == PF_ColorOps::HighlightColor)
        return;
    // Noted before any reload, so a picture that fails to reload is not tried again until the next
    // change of theme.
    fPictureText = PF_ColorOps::Text;
    fPictureHighlight = PF_ColorOps::HighlightColor;
    if (!PF_App::gApp)
        return;
    for (auto& [key, picture] : fPictures) {
        PF_BaseImage reloaded;
        // Pictures that never loaded or are not recoloured are passed over, and one that cannot be
        // reloaded keeps its old pixels.
        if (!picture.image || !picture.recolor ||
            !PF_App::gApp->LoadResourceImage(picture.name.c_str(), true, &reloaded,
                                             picture.tinted ? &picture.tint : nullptr))
            continue;
        PF_BaseImage* shown = picture.image.get();
        // The copy goes into the old image's pixels, so a reload of another size is dropped.
        if (reloaded.fWidth != shown->fWidth || reloaded.fHeight != shown->fHeight)
            continue;
        PF_ImageOps::Blit(&reloaded, shown, 0, 0);
        // The high-resolution pixels are a separate image and need a copy of their own, made only
        // when both sides have one.
        if (reloaded.fHiRes && shown->fHiRes)
            PF_ImageOps::Blit(reloaded.fHiRes, shown->fHiRes, 0, 0);
    }
}

// The selection colour's current value becomes part of the cache key, so after it changes the next
// call loads a new picture instead of returning the old one.
const PF_image* TimelineWnd::RowIcon(const ZavoLayerChannel& info)
{
    return Picture(info.icon, true, info.iconInKeySelectionColour ? &ZavoGlobals::KeySelCol : nullptr);
}

// All sizes follow the fonts. With both fonts 11 high, the scroll bars are 18 thick (0.889 of 20,
// rounded), the full toolbar 22 high, the ruler 16 and a row 13.
void TimelineWnd::ComputeGeometry()
{
    const int fh = FontHeight(PF_App::gRegularFont, 11);
    const int bfh = FontHeight(PF_App::gBoldFont, fh);
    fScrollbarSize = RoundHalfAway(0.889 * RoundHalfAway(static_cast<double>(fh) / 11.0 * 20.0));
    // A height of 0 stands for the condensed toolbar; the layout code tests for it instead of
    // reading the flag.
    fToolbarHeight = fCondensedToolbar ? 0 : bfh + bfh / 2 + 6;
    fRulerHeight = fh + fh / 2;
    fRowHeight = fh + 2;
    fMarkerRowHeight = 16;
}

// Without the mute image the column shrinks to the fixed 36 pixels, and everything placed from it
// moves left together.
int TimelineWnd::LabelWidth() const { return (fMuteOnImage ? fMuteOnImage->fWidth : 0) + 36; }

// Scroll bars and the expander, from the panel's size.
void TimelineWnd::PlaceChildren()
{
    // These are the last pixel's coordinates, not sizes. In a panel 256 wide with a label column
    // of 50 and bars 18 thick, the horizontal bar covers 50 to 237 and the vertical one starts at
    // 238, so they meet without overlapping.
    const int w = PF_View::Width() - 1, h = PF_View::Height() - 1;
    const int lw = LabelWidth();
    if (fExpanderButton)
        fExpanderButton->MoveTo(5, fToolbarHeight > 0 ? fToolbarHeight + 3 : 4);
    if (fHScroll) {
        fHScroll->MoveTo(lw, h - fScrollbarSize + 1);
        // A panel squeezed below the width of the labels would give a negative length; the bar
        // keeps at least one pixel.
        fHScroll->SetShape(std::max(1, w + 1 - lw - fScrollbarSize), fScrollbarSize);
    }
    if (fVScroll) {
        fVScroll->MoveTo(w - fScrollbarSize + 1, fToolbarHeight);
        fVScroll->SetShape(fScrollbarSize, std::max(1, h - fToolbarHeight - fScrollbarSize + 1));
    }
}

// The ranges are worked out after the move, since the number of frames and rows that fit depends
// on the new size.
void TimelineWnd::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_DockingView::OnResize(oldSize, newSize);
    PlaceChildren();
    FixupScrollbars();
}

// Slots left over keep id 0 and white, and ids beyond the array's end are dropped.
void TimelineWnd::FillChannelColors()
{
    for (ChannelColor& slot : fChannelColors)
        slot = {0, PF_ColorOps::White};
    int slot = 0;
    for (const ColorEntry& entry : kChannelColorTable) {
        for (int id : entry.ids) {
            if (slot < kChannelColorSlots)
                fChannelColors[slot++] = {id, rgb_color{entry.r, entry.g, entry.b, 255}};
        }
    }
}

// Both edges are inclusive, so the width in pixels is right - left + 1. With a toolbar of 22, a
// ruler of 16 and a marker row of 16 the rows start at 21 + 16 + 1 + 16 = 54; with the toolbar
// condensed they start at 33.
PF_Rect TimelineWnd::KeyframeRect() const
{
    const int width = fFrame.right - fFrame.left, height = fFrame.bottom - fFrame.top;
    const int top = (fToolbarHeight > 0 ? fToolbarHeight - 1 : 0) + fRulerHeight + 1 + fMarkerRowHeight;
    return PF_Rect(LabelWidth(), top, width - fScrollbarSize, height - fScrollbarSize);
}

bool TimelineWnd::GrowWaveform(int64_t length)
{
    // The limit, 1000048 entries, is applied while the length is still 64 bits wide, so the cast
    // to int below cannot overflow. Once the array is that long, further requests return false.
    length = std::min<int64_t>(length, int64_t{kLastPickedFrame} + kWaveformMargin);
    if (length <= fWaveformLen)
        return false;
    fWaveform.resize(static_cast<size_t>(length), 0.0f);
    fWaveformLen = static_cast<int>(length);
    return true;
}

void TimelineWnd::VisibleFrameRange(int* first, int* last)
{
    const PF_Rect k = KeyframeRect();
    const int f = fHScroll ? fHScroll->Value() : 0;
    // The division drops a partly visible column: 188 pixels at 8 per frame make 23 frames, so
    // scrolled to 10 the range is 10 to 32.
    const int count = (k.right - k.left + 1) / fFrameWidth;
    *first = f;
    *last = f + count - 1;
    // Looking past the array's end extends it: at frame 1010 with 23 frames in view, 1033 exceeds
    // 1024 and the array grows to 1080. The scroll range depends on that length and is renewed at
    // once. A query can therefore change the panel's state.
    if (f + count > fWaveformLen && GrowWaveform(int64_t{f} + count + kWaveformMargin - 1))
        FixupScrollbars();
    fFirstVisible = *first;
    fLastVisible = *last;
}

void TimelineWnd::FixupScrollbars()
{
    if (!fHScroll || !fVScroll)
        return;
    const PF_Rect k = KeyframeRect();
    const int count = (k.right - k.left + 1) / fFrameWidth;
    // The far end lies one frame beyond the array: with 1024 entries and 23 frames in view the
    // maximum is 1002, and 1002 + 23 is 1025. Scrolling there makes VisibleFrameRange grow the
    // array, so the range keeps extending until the limit in GrowWaveform.
    fHScroll->SetRange(0, std::max(0, fWaveformLen - (count - 1)));
    fHScroll->Refresh();
    const int h = PF_View::Height() - 1;
    int maximum = 0;
    if (fMode == 3) {
        // The sequencer counts one row more than it has: ten rows of 32 make 352 pixels, and with
        // 200 visible the maximum is 152.
        const int content = (fSeqRowCount + 1) * fSeqRowHeight;
        const int visible = k.bottom - k.top + 1;
        maximum = visible < content ? content - visible : 0;
    } else if (!fRows.empty()) {
        // The other modes add the fixed strips and one spare row to the content and subtract the
        // panel's height: 300 + 22 + 16 + 16 + 13 + 18 - 231 gives 154. fContentHeight must be up
        // to date for this to be right.
        maximum = fContentHeight + fToolbarHeight + fRulerHeight + fMarkerRowHeight + fRowHeight + fScrollbarSize -
                  (h + 1);
        maximum = std::max(0, maximum);
    }
    // When everything fits, the offset goes back to 0 as well, or the rows would stay shifted with
    // no working bar to bring them back.
    if (maximum < 1) {
        fVScrollPos = 0;
        fVScroll->SetRange(0, 0);
        fVScroll->Enable(false);
        return;
    }
    fVScroll->Enable(true);
    fVScroll->SetRange(0, maximum);
    fVScroll->Refresh();
    // After the content has shrunk, the bar and fVScrollPos are both brought to the new maximum,
    // so that the two agree.
    if (maximum < fVScrollPos) {
        fVScroll->SetValue(maximum, true, true);
        fVScrollPos = maximum;
    }
}

// The colour is written in every case, even for a row out of range. The result tells something
// else: whether the row's curve is to be shown, which is false for a channel without a slot in the
// colour table.
bool TimelineWnd::GetChannelColor(int row, rgb_color* color) const
{
    PF_ColorVector b;
    b.Set(PF_ColorOps::WindowBackground);
    PF_ColorVector c;
    // The default is half of the inverted background: a component of 0.2 gives (1 - 0.2) / 2 =
    // 0.4.
    c.Set((1.0f - b.r) / 2.0f, (1.0f - b.g) / 2.0f, (1.0f - b.b) / 2.0f, b.a);
    *color = c.AsColorStruct();
    if (row < 0 || row >= RowCount())
        return false;
    const TimelineChannelData& data = *Row(row);
    const ChannelColor* match = nullptr;
    for (const ChannelColor& slot : fChannelColors) {
        if (slot.channelID == data.ChannelID()) {
            match = &slot;
            break;
        }
    }
    if (!match)
        return false;
    PF_ColorVector t;
    t.Set(match->color);
    // The channel's colour is averaged with the inverted background, which keeps it apart from the
    // panel in light and dark themes: background 0.2 and colour 0.8 give 0.8, background 1.0 and
    // the same colour give 0.4.
    c.Set(((1.0f - b.r) + t.r) / 2.0f, ((1.0f - b.g) + t.g) / 2.0f, ((1.0f - b.b) + t.b) / 2.0f, b.a);
    *color = c.AsColorStruct();
    // Split dimensions share one channel id and would look alike, so dimensions 0, 1 and 2 become
    // red, green and blue. A dimension outside these keeps the blended colour.
    if (data.fInfo.separableDimensions && data.fSplit && data.fInfo.subChannelCount > 0) {
        static constexpr rgb_color kAxis[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        if (data.fDimension >= 0 && data.fDimension < 3)
            *color = kAxis[data.fDimension];
    }
    return data.fShowCurve;
}

int TimelineWnd::PickFrame(PF_Point where)
{
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    // The first visible frame is centred one frame width into the rows area. With a label column
    // of 50 and frames 8 wide, x0 is 59: x = 75 picks the second frame after the first visible
    // one, and x = 50 the frame before it, down to frame 0.
    const int x0 = LabelWidth() + 1 + fFrameWidth;
    // In doubles: a point far outside the panel would wrap round in ints.
    const double frame = std::round((static_cast<double>(where.x) - x0) / fFrameWidth) + first;
    return static_cast<int>(std::clamp(frame, 0.0, static_cast<double>(kLastPickedFrame)));
}

void TimelineWnd::SetDoc(ZavoDoc* doc, bool resetPlayRange)
{
    // The gesture ends while fDoc still points at the document it was started on.
    if (doc != fDoc)
        AbandonGesture();
    fDoc = doc;
    fCurFrame = 0;
    fHasWaveform = false;
    if (!doc || resetPlayRange)
        ZavoGlobals::PlayStart = ZavoGlobals::PlayEnd = -1;
    if (doc) {
        Enable(true);
        fCurFrame = doc->CurrentFrame();
        UpdatePalette(false);
        // UpdatePalette above needs the real frame, but SetFrame is entered with a value that
        // differs from the one it is given. The line after it makes sure the document's frame is
        // what remains.
        fCurFrame = -123;
        SetFrame(doc->CurrentFrame(), false);
        fCurFrame = doc->CurrentFrame();
    } else {
        // The rows belong to the document that was let go, so they are dropped with it.
        fRows.clear();
        Enable(false);
    }
    // During construction the panel may have no layer yet, and then there is nothing to draw on.
    if (Layer()) {
        InitBackground();
        PF_View::Refresh();
    }
}

// A refresh while a press goes on happens once, at the release.
void TimelineWnd::Refresh(int command)
{
    if (command != AppMessage::kRefreshKeys && command != AppMessage::kRefreshPanels)
        return;
    if (fMouseDown) {
        fRefreshPending = true;
        // While the layers are all still present, the pending flag is enough. Otherwise the code
        // goes on below to a full refresh in spite of the press.
        if (!HoldsRemovedLayer())
            return;
        // A script or an undo took away a layer the rows or the gesture
        // hold: the rows are rebuilt now, and a gesture on keys or layers
        // ends, as its next step would reach what went. The others hold
        // no layer and go on.
        UpdatePalette(false);
        if (!fScrubbing && !fDraggingOnion && !fPanning && !fGraphZoomDrag)
            AbandonGesture();
    }
    // The range is kept from before the rebuild, to tell afterwards whether the first drawing used
    // an outdated one.
    const PF_Point range = fVScroll ? fVScroll->GetRange() : PF_Point(0, 0);
    UpdatePalette(command == AppMessage::kRefreshKeys);
    InitBackground();
    // The rows' height is known once they are drawn: rows shorter than the
    // panel was scrolled by bring the view back within them.
    FixupScrollbars();
    if (fVScroll && (fVScroll->GetRange().x != range.x || fVScroll->GetRange().y != range.y))
        InitBackground();
    DrawMe(false);
    RefreshPanel();
    // The keyframe panel shows the settings of the keys just rebuilt.
    if (fKeyframePanel)
        fKeyframePanel->Refresh(command);
}

// Unlike OnClose, this does not tell the document window, so a caller there must drop its own
// pointer.
void TimelineWnd::Close()
{
    Discard();
}

// The user closed the floating window: the document window forgets the
// timeline, which goes with its keyframe panel.
void TimelineWnd::OnClose()
{
    // The window is told first, while the panel still exists. An owner of another kind is simply
    // not told.
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

// The panel's menus and pop-ups would stay in the window the panel leaves:
// they close first, and so does a press held on the panel. (The window
// closes the keyframe panel itself.)
void TimelineWnd::ViewDockStateWillChange()
{
    EndHeldGesture();
    if (fToolbarView) {
        for (PF_PopupMenu* popup : {fToolbarView->InterpPopup(), fToolbarView->IntervalPopup()})
            if (popup)
                popup->Stop();
        if (PF_PopupDialog* onions = fToolbarView->OnionPopupButton(); onions && onions->IsOpen() && onions->Dialog())
            onions->Dialog()->DismissDialog();
    }
    for (PF_Menu* menu : {fKeyMenu.get(), fLabelMenu, fIntervalMenu, fChannelMenu.get()})
        if (menu && menu->IsShown())
            menu->Stop();
}

// Docking moves the timeline between windows: its hover tip leaves the old one.
void TimelineWnd::DetachedFromWindow()
{
    if (fHoverTip)
        fHoverTip->LeaveWindow();
    PF_DockingView::DetachedFromWindow();
}

// Naming the base class bypasses the panel's own HandleMessage, so the message is not taken as a
// command to the timeline itself.
void TimelineWnd::SendToWindow(int what)
{
    PF_Message message(what);
    PF_View::HandleMessage(&message);
}

// A docked panel finds the layer through its dock, a floating one through the window that owns it.
// The result is null when neither applies.
MainLayer* TimelineWnd::MainWindowLayer() const
{
    if (auto* docked = dynamic_cast<MainLayer*>(DockedLayer()))
        return docked;
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    return window ? window->fMainLayer : nullptr;
}

void TimelineWnd::InitBackground()
{
    // The pictures take on the new colours before the children are drawn with them.
    FollowTheme();
    PF_Graphics* g = BeginPanelDrawing();
    if (!g)
        return;
    TimelineCanvas canvas(g, fDrawLog);
    const int w = PF_View::Width() - 1, h = PF_View::Height() - 1;
    const int lw = LabelWidth();
    canvas.SetColor(PF_ColorOps::WindowBackground);
    canvas.FillRect(PF_Rect(0, 0, w, h));
    canvas.SetColor(PF_ColorOps::WidgetOutline);
    canvas.Line(lw - 1, 0, lw - 1, h);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(lw - 2, 0, lw - 2, h);
    // With a document the rest is left to DrawMe, after the scroll range is brought up to date.
    // Without one, the code below draws an empty ruler and marker row so that the panel keeps its
    // shape.
    if (fDoc) {
        for (PF_View* child : Children())
            child->InitBackground();
        FixupScrollbars();
        DrawMe(false);
        return;
    }
    const int top = fToolbarHeight > 0 ? fToolbarHeight : 1;
    // This must agree with KeyframeRect: with a toolbar of 22 and both strips 16 high, the ruler
    // covers 22 to 37 and the markers 38 to 53, directly above the rows at 54.
    const int rb = (fToolbarHeight > 0 ? fToolbarHeight - 1 : 0) + fRulerHeight;
    const PF_Rect ruler(lw, top, w - fScrollbarSize, rb);
    canvas.GradientFill(ruler, 0, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(ruler.left, ruler.top, ruler.right, ruler.top);
    canvas.Line(ruler.left, ruler.bottom, ruler.right, ruler.bottom);
    const PF_Rect markers(lw, rb + 1, w - fScrollbarSize, rb + fMarkerRowHeight);
    canvas.GradientFill(markers, 0, PF_ColorOps::ButtonGradient2, PF_ColorOps::ButtonGradient1);
    canvas.SetColor(PF_ColorOps::WidgetShadow);
    canvas.Line(markers.left, markers.bottom, markers.right, markers.bottom);
    for (PF_View* child : Children())
        child->InitBackground();
}

// A drawing surface's scale wins over the window's, and a panel that has neither counts as 1.
int TimelineWnd::BackingScale() const
{
    if (fSurface)
        return fSurfaceScale;
    PF_Layer* layer = PF_View::Layer();
    return layer ? std::max(1, layer->PixelScale()) : 1;
}

// The image is not owned and must outlive its use here. The old graphics object is dropped, so the
// next drawing makes a fresh one for the new image.
void TimelineWnd::SetDrawingSurface(const PF_image* image, int scale)
{
    fSurface = image;
    fSurfaceScale = std::max(1, scale);
    fSurfaceGraphics.reset();
}

// The graphics object on the panel's pixels: the window layer's, or the
// drawing surface's. Null when the panel has neither.
PF_Graphics* TimelineWnd::BeginPanelDrawing()
{
    if (!fSurface) {
        PF_Graphics* g = ViewGraphics();
        if (g)
            g->ResetState();
        return g;
    }
    if (!fSurfaceGraphics)
        fSurfaceGraphics = std::make_unique<PF_Graphics>();
    PF_Graphics* g = fSurfaceGraphics.get();
    // A result other than 0 means that the image could not be attached; the caller gets null and
    // skips its drawing.
    if (g->AttachToImage(fSurface) != 0)
        return nullptr;
    // The view settings are made again at every start, so nothing left by an earlier drawing
    // shifts or scales this one.
    g->SetViewMode(1);
    g->SetViewOffset(0.0f, 0.0f);
    g->SetViewPixelScaling(fSurfaceScale);
    g->ResetTransformMatrix();
    g->ResetState();
    g->BeginDraw();
    return g;
}

// Drawing into a surface leaves the window's pixels as they were, so there is nothing to show.
void TimelineWnd::ShowOnScreen(PF_Rect r)
{
    if (!fSurface)
        PF_View::Refresh(r);
}
