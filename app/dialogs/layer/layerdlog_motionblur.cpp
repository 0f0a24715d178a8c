// LayerDlog: the Motion Blur tab, nine channels written together.
#include "layerdlog.h"

#include "apptext.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"
#include "zavolayer.h"

#include <cmath>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

}  // namespace

// Creates the controls and leaves them without layer values; Update_MotionBlurTab with save false
// fills them. The pointers kept in fMotionBlur stay in use afterwards, and c.on being set is what
// the other two methods take as the sign that the tab was built.
void LayerDlog::BuildMotionBlurTab()
{
    PF_LayoutView* page = NewPage(kMotionBlurTab);
    auto& c = fMotionBlur;
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    c.on = AddCheckBox(column, "/Dialogs/LayerSettings/MotionBlurTab/MotionBlurOn=Motion blur on", kMotionBlurOn);
    // This box shares the kMotionBlurOn command with the one before it, as the state of either
    // decides which fields EnableMotionBlur leaves enabled.
    c.subframes = AddCheckBox(
        column, "/Dialogs/LayerSettings/MotionBlurTab/SubFrameMotionBlur=Sub-frame motion blur", kMotionBlurOn);
    column->Pop();
    const unsigned int whole = PF_TextControl::FIELD_UINT;
    c.frames = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/FrameCount=Frame count", whole,
                              {nullptr, true, 1, 1024, "1"});
    // The one real-number field of the tab. It is typed in percent but stored as a fraction, so 50
    // in the field is 0.5 in the channel.
    c.percentage = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/FramePercentage=Frame percentage",
                                  PF_TextControl::FIELD_UFLOAT, {nullptr, false, 1, 100, "1"});
    c.extended = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/ExtendedFrames=Extended frames", whole,
                                {nullptr, true, 0, 1024});
    c.skip = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/FrameSkip=Frame skip", whole,
                            {nullptr, true, 1, 1024, "1"});
    c.startOpacity = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/StartOpacity=Start opacity (%)",
                                    whole, {nullptr, true, 0, 100});
    c.endOpacity = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/EndOpacity=End opacity (%)", whole,
                                  {nullptr, true, 0, 100});
    c.radius = AddNumberField(column, "/Dialogs/LayerSettings/MotionBlurTab/BlurRadius=Blur radius", whole,
                              {nullptr, true, 0, 256});
    LineUpFields({c.frames, c.percentage, c.extended, c.skip, c.startOpacity, c.endOpacity, c.radius});
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/MotionBlurTab/MotionBlur=Motion Blur (animated)"), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    AddCopyAllBox(page);
}

// Loading copies the channels at the layer's current frame into the controls and into
// fMotionBlurShown. Saving compares the controls with that snapshot, not with the other layer, and
// writes all nine channels or none. The other layer matters here just for the DrawsEffects test.
void LayerDlog::Update_MotionBlurTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fMotionBlur;
    if (!c.on || !layer)
        return;
    // The blur radius is stored as a fraction of this height: at a height of 1000, a stored 0.01
    // shows as 10, and saving divides 10 by 1000 again. Both directions must use the same height.
    const float height = FrameHeight();
    auto& shown = fMotionBlurShown;
    if (!save) {
        const int f = layer->CurFrame();
        shown.on = layer->fMotionBlur.GetValue(f);
        shown.subframes = layer->fMotionBlurSubframes.GetValue(f);
        // The order is frames, skip, start opacity, end opacity, radius, extended frames. The
        // SetValue calls below, the array built on saving and the channel writes index by it, so a
        // new entry has to go into all four places. Holding the rounded whole numbers lets the
        // later comparison be exact.
        shown.ints = {Nearest(layer->fMotionBlurFrames.GetValue(f)), Nearest(layer->fMotionBlurSkip.GetValue(f)),
                      Nearest(layer->fMotionBlurAlphaStart.GetValue(f) * 100.0f),
                      Nearest(layer->fMotionBlurAlphaEnd.GetValue(f) * 100.0f),
                      Nearest(layer->fMotionBlurRadius.GetValue(f) * height),
                      Nearest(layer->fMotionBlurExtendedFrames.GetValue(f))};
        shown.percentage = layer->fMotionBlurFramePercentage.GetValue(f);
        c.on->SetValue(shown.on, false, false);
        c.subframes->SetValue(shown.subframes, false, false);
        c.frames->SetValue(shown.ints[0], false, false);
        c.skip->SetValue(shown.ints[1], false, false);
        c.startOpacity->SetValue(shown.ints[2], false, false);
        c.endOpacity->SetValue(shown.ints[3], false, false);
        c.radius->SetValue(shown.ints[4], false, false);
        c.extended->SetValue(shown.ints[5], false, false);
        c.percentage->SetValue(shown.percentage * 100.0f, false, false);
        // The field may show it rounded (50.0004 as "50"): remembered as read
        // back, so that an untouched box is not written.
        shown.percentage = RealOf(c.percentage) / 100.0f;
        // Has to follow the loading of the two check boxes, because it reads their state from the
        // controls.
        EnableMotionBlur();
        return;
    }
    // Nothing is written unless both the layer and the one it is compared with pass.
    if (!DrawsEffects(layer) || !DrawsEffects(other))
        return;
    const std::array<int, 6> ints = {IntOf(c.frames),   IntOf(c.skip),   IntOf(c.startOpacity),
                                     IntOf(c.endOpacity), IntOf(c.radius), IntOf(c.extended)};
    const float percentage = RealOf(c.percentage) / 100.0f;
    // One changed control, or the copy-all box, is enough to write everything. The percentage is
    // compared as a fraction: going from 50 to 50.001 percent is a difference of 0.00001, above
    // the tolerance, and counts as an edit.
    if (!CopyAll(fCopyAll[kMotionBlurTab]) && c.on->Value() == shown.on && c.subframes->Value() == shown.subframes &&
        ints == shown.ints && std::fabs(percentage - shown.percentage) < 0.000001f)
        return;
    // Asked for once, so that all nine values land on the same key frame.
    const int k = KeyFrame(layer);
    layer->fMotionBlur.SetValue(k, c.on->Value());
    layer->fMotionBlurSubframes.SetValue(k, c.subframes->Value());
    layer->fMotionBlurFrames.SetValue(k, static_cast<float>(ints[0]));
    layer->fMotionBlurSkip.SetValue(k, static_cast<float>(ints[1]));
    // Opacities go back from percent to a fraction: 35 in the field becomes 0.35.
    layer->fMotionBlurAlphaStart.SetValue(k, static_cast<float>(ints[2]) / 100.0f);
    layer->fMotionBlurAlphaEnd.SetValue(k, static_cast<float>(ints[3]) / 100.0f);
    layer->fMotionBlurRadius.SetValue(k, static_cast<float>(ints[4]) / height);
    layer->fMotionBlurFramePercentage.SetValue(k, percentage);
    layer->fMotionBlurExtendedFrames.SetValue(k, static_cast<float>(ints[5]));
}

// Takes the state from the check boxes rather than from the layer, so it also fits a click that
// has not been saved. Saving does not look at which fields are enabled: the number in a disabled
// field is written with the rest.
void LayerDlog::EnableMotionBlur()
{
    auto& c = fMotionBlur;
    if (!c.on)
        return;
    const bool on = c.on->Value();
    const bool sub = c.subframes->Value();
    c.subframes->Enable(on);
    c.frames->Enable(on);
    // The two modes use different fields. With sub-frame blur on, percentage and extended frames
    // are open; with it off, skip, both opacities and radius are. The frame count serves both, and
    // with motion blur off everything but the first check box is disabled.
    c.percentage->Enable(on && sub);
    c.extended->Enable(on && sub);
    for (PF_TextControl* field : {c.skip, c.startOpacity, c.endOpacity, c.radius})
        field->Enable(on && !sub);
}
