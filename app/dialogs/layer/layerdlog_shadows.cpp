// LayerDlog: the Shadows tab (layer shadow, layer shading, 3D shadow). Each
// box is written as a whole once any of its values changed from what the
// fields showed (clamped values included: an untouched box is not written).
#include "layerdlog.h"

#include "apptext.h"
#include "pf_anglewidget.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Builds the boxes for layer shadow, layer shading and 3D shadow, fills them from the layer's
// channels at its current frame and, on save, sets the channels of each changed box at one key
// frame. The fill keeps what it showed in fShadowShown, fShadingShown and fPerspectiveShown, and
// the save compares the controls with these records, so it relies on an earlier fill. Offsets,
// blurs and expansions are stored as fractions of the frame height and shown in pixels.
// EnableShadows then greys out what the switches and blurs make irrelevant.
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kBlur = "/Dialogs/LayerSettings/ShadowTab/Blur=Blur";
constexpr const char* kOffset = "/Dialogs/LayerSettings/ShadowTab/Offset=Offset";

// Whole degrees are the unit for detecting a turned dial: 0.5 radians is 28.65 degrees and gives
// 29. A turn that stays within the same whole degree does not count as a change.
int Degrees(float radians)
{
    return LayerDlog::Nearest(radians * 180.0f / std::numbers::pi_v<float>);
}

PF_Box* Boxed(const char* title, PF_LayoutView* content)
{
    auto* box = new PF_Box(AppText(title), kFollow);
    box->AddChild(content);
    return box;
}

}  // namespace

PF_LayoutView* LayerDlog::ShadowTab()
{
    PF_LayoutView* page = NewPage(kShadowTab);
    // The shadow and shading boxes stand side by side in this row; the Pop after them ends it, so
    // the copy-all box and the 3D shadow box follow outside it.
    page->PushH(ALIGN_TOP, 8);

    auto* shadow = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    fShadow.on = AddCheckBox(shadow, "/Dialogs/LayerSettings/ShadowTab/ShadowOn=Shadow on", kShadowOn);
    fShadow.offset = AddNumberField(shadow, kOffset, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 1024});
    // Blur is given the same id as the box's on switch, since both decide which controls are
    // enabled.
    fShadow.blur = AddNumberField(shadow, kBlur, PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 256}, kShadowOn);
    fShadow.threshold =
        AddCheckBox(shadow, "/Dialogs/LayerSettings/ShadowTab/ShadowThreshold=Shadow threshold");
    fShadow.expansion = AddNumberField(shadow, "/Dialogs/LayerSettings/ShadowTab/Expansion=Expansion",
                                       PF_TextControl::FIELD_UINT, {nullptr, true, 0, 30});
    // The extra slot differs by box: here it is a plain flag of the layer, in the shading box it
    // is the sign of the offset.
    fShadow.extra = AddCheckBox(shadow, "/Dialogs/LayerSettings/ShadowTab/ClipShadowToGroup=Clip shadow to group");
    fShadow.color = AddSwatch(shadow, "/Dialogs/LayerSettings/ShadowTab/ShadowColor=Shadow color", true);
    fShadow.direction = AddDial(shadow, "/Dialogs/LayerSettings/ShadowTab/ShadowDirection=Shadow direction");
    page->AddChild(Boxed("/Dialogs/LayerSettings/ShadowTab/LayerShadow=Layer Shadow (animated)", shadow));

    auto* shading = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    fShading.on = AddCheckBox(shading, "/Dialogs/LayerSettings/ShadowTab/ShadingOn=Shading on", kShadingOn);
    fShading.offset = AddNumberField(shading, kOffset, PF_TextControl::FIELD_UINT, {nullptr, true, 0, 1024});
    fShading.blur =
        AddNumberField(shading, kBlur, PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 256}, kShadingOn);
    fShading.threshold =
        AddCheckBox(shading, "/Dialogs/LayerSettings/ShadowTab/ShadingThreshold=Shading threshold");
    fShading.expansion = AddNumberField(shading, "/Dialogs/LayerSettings/ShadowTab/Contraction=Contraction",
                                        PF_TextControl::FIELD_UINT, {nullptr, true, 0, 30});
    fShading.extra = AddCheckBox(shading, "/Dialogs/LayerSettings/ShadowTab/Inverted=Inverted");
    fShading.color = AddSwatch(shading, "/Dialogs/LayerSettings/ShadowTab/ShadingColor=Shading color", true);
    fShading.direction = AddDial(shading, "/Dialogs/LayerSettings/ShadowTab/ShadingDirection=Shading direction");
    page->AddChild(Boxed("/Dialogs/LayerSettings/ShadowTab/LayerShading=Layer Shading (animated)", shading));
    page->Pop();

    AddCopyAllBox(page);

    auto* perspective = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    // This box has no offset, expansion, extra or direction control, and the other two have no
    // scale or shear; EnableShadows skips the slots that are null.
    fPerspective.on = AddCheckBox(
        perspective, "/Dialogs/LayerSettings/ShadowTab/PerspectiveShadowOn=Perspective shadow on", kPerspectiveOn);
    fPerspective.blur = AddNumberField(perspective, kBlur, PF_TextControl::FIELD_UFLOAT, {nullptr, false, 0, 256},
                                       kPerspectiveOn);
    fPerspective.threshold =
        AddCheckBox(perspective, "/Dialogs/LayerSettings/ShadowTab/ShadowThreshold=Shadow threshold");
    fPerspective.scale = AddNumberField(perspective, "/Dialogs/LayerSettings/ShadowTab/Scale=Scale",
                                        PF_TextControl::FIELD_FLOAT, {nullptr, false, -100, 100});
    fPerspective.shear = AddNumberField(perspective, "/Dialogs/LayerSettings/ShadowTab/Shear=Shear",
                                        PF_TextControl::FIELD_FLOAT, {nullptr, false, -10, 10});
    fPerspective.color = AddSwatch(perspective, "/Dialogs/LayerSettings/ShadowTab/Color=Color");
    page->AddChild(Boxed("/Dialogs/LayerSettings/ShadowTab/3DShadow=3D Shadow (animated)", perspective));
    // Each box's labels stand in a column of their own beside lined-up fields.
    LineUpFields({fShadow.offset, fShadow.blur, fShadow.expansion});
    LineUpFields({fShading.offset, fShading.blur, fShading.expansion});
    LineUpFields({fPerspective.blur, fPerspective.scale, fPerspective.shear});
    // The threshold boxes follow the blur while it is typed, not only once it is committed.
    for (PF_TextControl* blur : {fShadow.blur, fShading.blur, fPerspective.blur})
        blur->SetConstantMessages(true);
    return page;
}

void LayerDlog::Update_ShadowTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    if (!fShadow.on || !layer)
        return;
    // Converts both ways between stored fractions and pixels: at a height of 1080 a stored 0.05
    // shows as 54, and 54 / 1080 is written back.
    const float height = FrameHeight();
    if (!save) {
        const int f = layer->CurFrame();
        EffectShown& s = fShadowShown;
        s.on = layer->fLayerShadow.GetValue(f);
        s.offset = Nearest(layer->fShadowOffset.GetValue(f) * height);
        // Clamped to the field's range before it is recorded, so record and field agree: 0.3 at
        // height 1080 is 324 and both hold 256. Recording 324 would make an untouched box look
        // edited.
        s.blur = std::clamp(layer->fShadowBlur.GetValue(f) * height, 0.0f, 256.0f);
        s.expansion = std::clamp(Nearest(layer->fShadowExpansion.GetValue(f) * height), 0, 30);
        s.color = ColorBytes(layer->fShadowColor.GetValue(f));
        s.threshold = layer->fShadowThreshold.GetValue(f);
        fShadow.on->SetValue(s.on, false, false);
        fShadow.direction->SetValue(layer->fShadowAngle.GetValue(f), false, false);
        // Taken from the dial after it was set, not from the channel, so that an adjustment made
        // by the dial is not mistaken for a turn by the user.
        s.degrees = Degrees(fShadow.direction->Value());
        fShadow.offset->SetValue(s.offset, false, false);
        fShadow.blur->SetValue(s.blur, false, false);
        fShadow.expansion->SetValue(s.expansion, false, false);
        fShadow.color->SetValue(s.color, false, false);
        fShadow.threshold->SetValue(s.threshold, false, false);
        fShadow.extra->SetValue(layer->fShadowClipToGroup, false, false);

        EffectShown& d = fShadingShown;
        const float offset = layer->fShadingOffset.GetValue(f);
        d.on = layer->fLayerShading.GetValue(f);
        // The sign of the stored offset carries the Inverted box. At height 1080 an offset of
        // -0.02 is -21.6 pixels and shows as 22 with Inverted ticked; the small margin keeps
        // rounding noise around zero from ticking it.
        d.extra = offset < -0.000001f;
        d.offset = Nearest(std::fabs(offset) * height);
        d.blur = std::clamp(layer->fShadingBlur.GetValue(f) * height, 0.0f, 256.0f);
        d.expansion = std::clamp(Nearest(layer->fShadingContraction.GetValue(f) * height), 0, 30);
        d.color = ColorBytes(layer->fShadingColor.GetValue(f));
        d.threshold = layer->fShadingThreshold.GetValue(f);
        fShading.on->SetValue(d.on, false, false);
        fShading.extra->SetValue(d.extra, false, false);
        fShading.direction->SetValue(layer->fShadingAngle.GetValue(f), false, false);
        d.degrees = Degrees(fShading.direction->Value());
        fShading.offset->SetValue(d.offset, false, false);
        fShading.blur->SetValue(d.blur, false, false);
        fShading.expansion->SetValue(d.expansion, false, false);
        fShading.color->SetValue(d.color, false, false);
        fShading.threshold->SetValue(d.threshold, false, false);

        EffectShown& p = fPerspectiveShown;
        p.on = layer->fPerspectiveShadow.GetValue(f);
        p.blur = std::clamp(layer->fPerspectiveBlur.GetValue(f) * height, 0.0f, 256.0f);
        // Scale and shear are plain factors, so they are neither multiplied by the height here nor
        // divided by it on save.
        p.scale = layer->fPerspectiveScale.GetValue(f);
        p.shear = layer->fPerspectiveShear.GetValue(f);
        p.color = ColorBytes(layer->fPerspectiveColor.GetValue(f));
        p.threshold = layer->fPerspectiveThreshold.GetValue(f);
        fPerspective.on->SetValue(p.on, false, false);
        fPerspective.blur->SetValue(p.blur, false, false);
        fPerspective.scale->SetValue(p.scale, false, false);
        fPerspective.shear->SetValue(p.shear, false, false);
        fPerspective.color->SetValue(p.color, false, false);
        fPerspective.threshold->SetValue(p.threshold, false, false);
        // Comes after all three boxes are filled, because it reads their switches and blur fields.
        EnableShadows();
        return;
    }

    // Both the layer written and the reference must pass, otherwise nothing on this tab is saved,
    // the clip flag included.
    if (!DrawsEffects(layer) || !DrawsEffects(other))
        return;
    const bool copyAll = CopyAll(fCopyAll[kShadowTab]);
    // One key frame serves all three boxes; it comes from KeyFrame, while the fill reads at
    // CurFrame().
    const int k = KeyFrame(layer);

    const EffectShown& s = fShadowShown;
    const float shadowBlur = RealOf(fShadow.blur);
    // Compares with what was shown, not with this layer, so the answer is the same for each
    // selected layer and an untouched box leaves their differing values alone. Rounded pixel
    // fields compare as whole numbers, blur within 0.001 because it may hold a fraction.
    if (copyAll || fShadow.on->Value() != s.on || Degrees(fShadow.direction->Value()) != s.degrees ||
        Nearest(RealOf(fShadow.offset)) != s.offset || std::fabs(shadowBlur - s.blur) >= 0.001f ||
        Nearest(RealOf(fShadow.expansion)) != s.expansion || !SameBytes(fShadow.color->Value(), s.color) ||
        fShadow.threshold->Value() != s.threshold) {
        // One change sets every channel of the box from the controls, rounding included: with an
        // offset of 21.6 pixels shown as 22, changing only the color also stores 22 / 1080.
        layer->fLayerShadow.SetValue(k, fShadow.on->Value());
        layer->fShadowAngle.SetValue(k, InTurn(fShadow.direction->Value()));
        layer->fShadowOffset.SetValue(k, RealOf(fShadow.offset) / height);
        layer->fShadowBlur.SetValue(k, shadowBlur / height);
        layer->fShadowExpansion.SetValue(k, RealOf(fShadow.expansion) / height);
        layer->fShadowColor.SetValue(k, fShadow.color->Value());
        layer->fShadowThreshold.SetValue(k, fShadow.threshold->Value());
    }
    // A plain flag like the General ones: the other selected layers keep their
    // own unless the user changed it or copies all.
    if (copyAll || fShadow.extra->Value() != other->fShadowClipToGroup)
        layer->fShadowClipToGroup = fShadow.extra->Value();

    const EffectShown& d = fShadingShown;
    const float shadingBlur = RealOf(fShading.blur);
    if (copyAll || fShading.on->Value() != d.on || fShading.extra->Value() != d.extra ||
        Degrees(fShading.direction->Value()) != d.degrees || Nearest(RealOf(fShading.offset)) != d.offset ||
        std::fabs(shadingBlur - d.blur) >= 0.001f || Nearest(RealOf(fShading.expansion)) != d.expansion ||
        !SameBytes(fShading.color->Value(), d.color) || fShading.threshold->Value() != d.threshold) {
        // Puts the Inverted box back into the sign that the fill took it from: 22 pixels with the
        // box ticked is stored as -22 / 1080.
        const float sign = fShading.extra->Value() ? -1.0f : 1.0f;
        layer->fLayerShading.SetValue(k, fShading.on->Value());
        layer->fShadingAngle.SetValue(k, InTurn(fShading.direction->Value()));
        layer->fShadingOffset.SetValue(k, sign * RealOf(fShading.offset) / height);
        layer->fShadingBlur.SetValue(k, shadingBlur / height);
        layer->fShadingContraction.SetValue(k, RealOf(fShading.expansion) / height);
        layer->fShadingColor.SetValue(k, fShading.color->Value());
        layer->fShadingThreshold.SetValue(k, fShading.threshold->Value());
    }

    const EffectShown& p = fPerspectiveShown;
    const float perspectiveBlur = RealOf(fPerspective.blur);
    // Scale and shear were recorded unclamped and unrounded, so each has to read back within 0.001
    // of the channel's value for the box to count as untouched.
    if (copyAll || fPerspective.on->Value() != p.on || std::fabs(perspectiveBlur - p.blur) >= 0.001f ||
        std::fabs(RealOf(fPerspective.scale) - p.scale) >= 0.001f ||
        std::fabs(RealOf(fPerspective.shear) - p.shear) >= 0.001f ||
        !SameBytes(fPerspective.color->Value(), p.color) || fPerspective.threshold->Value() != p.threshold) {
        layer->fPerspectiveShadow.SetValue(k, fPerspective.on->Value());
        layer->fPerspectiveBlur.SetValue(k, perspectiveBlur / height);
        layer->fPerspectiveScale.SetValue(k, RealOf(fPerspective.scale));
        layer->fPerspectiveShear.SetValue(k, RealOf(fPerspective.shear));
        layer->fPerspectiveColor.SetValue(k, fPerspective.color->Value());
        layer->fPerspectiveThreshold.SetValue(k, fPerspective.threshold->Value());
    }
}

void LayerDlog::EnableShadows()
{
    // The first control stands for the whole tab: ShadowTab creates all three boxes in one go, so
    // they exist together or not at all.
    if (!fShadow.on)
        return;
    // Applies one rule to a box whatever controls it has: everything but the switch itself follows
    // the switch.
    auto follow = [](EffectControls& c) {
        const bool on = c.on->Value();
        for (PF_View* view : {static_cast<PF_View*>(c.offset), static_cast<PF_View*>(c.blur),
                              static_cast<PF_View*>(c.expansion), static_cast<PF_View*>(c.extra),
                              static_cast<PF_View*>(c.color), static_cast<PF_View*>(c.direction),
                              static_cast<PF_View*>(c.scale), static_cast<PF_View*>(c.shear)})
            if (view)
                view->Enable(on);
        // The threshold also needs some blur: with the box on and a blur of 0 it stays disabled,
        // and typing 2 into the blur field makes it available.
        c.threshold->Enable(on && RealOf(c.blur) > 0.000001f);
    };
    follow(fShadow);
    follow(fShading);
    follow(fPerspective);
}
