#include "pf_staticpicture.h"

#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_openurl.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kGap = 4;

int WidthOf(const PF_image* image) { return image ? image->fWidth : 0; }
int HeightOf(const PF_image* image) { return image ? image->fHeight : 0; }

// A copy of `image` in `storage`, or null when it has no pixels.
const PF_image* CopyInto(PF_BaseImage& storage, const PF_image* image)
{
    if (!image || image == &storage)
        return image;
    storage = *image;
    return storage.fPixels ? &storage : nullptr;
}

}  // namespace

PF_String PF_StaticPicture::ImageKey = "PF_StaticPictureImageKey";
PF_String PF_StaticPicture::AltImageKey = "PF_StaticPictureAltImageKey";
PF_String PF_StaticPicture::LabelKey = "PF_StaticPictureLabelKey";
PF_String PF_StaticPicture::URLKey = "PF_StaticPictureURLKey";
PF_String PF_StaticPicture::BadgesKey = "PF_StaticPictureBadgesKey";

PF_StaticPicture::PF_StaticPicture(const PF_image* image, const char* toolTip, unsigned int followFlags,
                                   PF_TextControlConfig* config, int)
    : PF_BaseWidget(followFlags, true), fImage(image)
{
    if (toolTip && *toolTip)
        SetToolTip(toolTip);
    if (config) {
        fField = new PF_TextControl(*config, FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(fField);
        fField->SetFollowFlags(followFlags);
        ObserveField();
    }
    SetToolTipDelay(0);  // a picture explains itself at once
    _UpdateShape();
    fPreviousImage = fImage;
    fPreviousAltImage = fAltImage;
    fPreviousURL = fURL;
}

PF_StaticPicture::PF_StaticPicture(const PF_StaticPicture& source)
    : PF_BaseWidget(source.FollowFlags(), source.KeepsBackImage()),
      fURL(source.fURL),
      fShowAlt(source.fShowAlt),
      fCopyImages(source.fCopyImages),
      fResizeToFit(source.fResizeToFit),
      fLabelPosition(source.fLabelPosition)
{
    PF_BaseWidget::operator=(source);
    fImage = source.fImage == &source.fOwnImage ? CopyInto(fOwnImage, source.fImage) : source.fImage;
    fAltImage =
        source.fAltImage == &source.fOwnAltImage ? CopyInto(fOwnAltImage, source.fAltImage) : source.fAltImage;
    if (source.fField) {
        fField = static_cast<PF_TextControl*>(source.fField->Clone());
        AddChild(fField);
        ObserveField();
    }
    if (fCopyImages)
        KeepCopies();
    fPreviousImage = fImage;
    fPreviousAltImage = fAltImage;
    fPreviousURL = fURL;
}

PF_StaticPicture::~PF_StaticPicture()
{
    if (fField)
        fField->RemoveKeyValueObserver(_TextControlKVONotificationProc, WidgetValueKey.Buffer(), this);
}

void PF_StaticPicture::ObserveField()
{
    fField->AddKeyValueObserver(_TextControlKVONotificationProc, PFKeyValueObservingOptionPrior,
                                WidgetValueKey.Buffer(), this);
}

void PF_StaticPicture::_TextControlKVONotificationProc(PF_Object* object, const char* key, void* context,
                                                       PF_Message* change)
{
    auto* picture = static_cast<PF_StaticPicture*>(context);
    if (change && change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeDestruction) {
        object->RemoveKeyValueObserver(_TextControlKVONotificationProc, key, context);
        picture->fField = nullptr;
        return;
    }
    if (change && change->GetBool(PFKeyValueChangeNotificationIsPriorKey))
        picture->WillChangeValueForKey(key);
    else
        picture->DidChangeValueForKey(key);
}

const char* PF_StaticPicture::ClassName() const { return "PF_StaticPicture"; }

bool PF_StaticPicture::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_StaticPicture") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

PF_BaseWidget* PF_StaticPicture::Clone() { return new PF_StaticPicture(*this); }

const PF_image* PF_StaticPicture::ShownImage() const
{
    return fShowAlt && fAltImage ? fAltImage : fImage;
}

// --- Value ---

bool PF_StaticPicture::SupportsKVOForKey(const char* key) { return IsValueKey(key); }

PF_Message* PF_StaticPicture::MakeValue(const PF_image* image, const PF_image* alt, const char* label,
                                        const PF_String& url) const
{
    auto* value = new PF_Message;
    value->SetPtr(ImageKey.Buffer(), const_cast<PF_image*>(image));
    value->SetPtr(AltImageKey.Buffer(), const_cast<PF_image*>(alt));
    if (label)
        value->Set(LabelKey.Buffer(), label);
    value->Set(URLKey.Buffer(), url.Buffer());
    if (!fBadges.empty()) {
        auto* badges = new PF_Message;
        for (size_t i = 0; i < fBadges.size(); ++i)
            badges->SetPtr(std::to_string(i).c_str(), fBadges[i].get());
        value->Set(BadgesKey.Buffer(), badges);
    }
    return value;
}

PF_Message* PF_StaticPicture::ValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    return MakeValue(fImage, fAltImage, fField ? fField->Value() : nullptr, fURL);
}

PF_Message* PF_StaticPicture::PreviousValueForKey(const char* key)
{
    if (!IsValueKey(key))
        return nullptr;
    PF_String previousLabel;
    if (fField) {
        std::unique_ptr<PF_Message> old(fField->PreviousValueForKey(key));
        previousLabel = old ? old->GetString(key) : PF_String();
    }
    return MakeValue(fPreviousImage, fPreviousAltImage, fField ? previousLabel.Buffer() : nullptr, fPreviousURL);
}

// With the copy flag the picture keeps its own pixels, whatever becomes of the given images.
void PF_StaticPicture::KeepCopies()
{
    fImage = CopyInto(fOwnImage, fImage);
    fAltImage = CopyInto(fOwnAltImage, fAltImage);
    if (!fImage)
        fOwnImage.Free();
    if (!fAltImage)
        fOwnAltImage.Free();
}

void PF_StaticPicture::SetValue(PF_Message* value, bool redraw, bool notify)
{
    if (!value)
        return;
    fPreviousImage = fImage;
    fPreviousAltImage = fAltImage;
    fPreviousURL = fURL;
    const bool announced = WillChangeValue(notify);
    if (value->HasKey(ImageKey.Buffer()))
        fImage = static_cast<const PF_image*>(value->GetPtr(ImageKey.Buffer()));
    if (value->HasKey(AltImageKey.Buffer()))
        fAltImage = static_cast<const PF_image*>(value->GetPtr(AltImageKey.Buffer()));
    // Taken before the label, so that a picture deleted meanwhile frees them too.
    TakeBadgesFrom(value->GetMessage(BadgesKey.Buffer()));
    if (fField) {
        // An observer of the label may delete the picture (its row going).
        const PF_DeletionWatch self(this);
        fField->SetValue(value->GetString(LabelKey.Buffer()).Buffer(), redraw, notify);
        if (self.Gone())
            return;
    }
    if (value->HasKey(URLKey.Buffer()))
        fURL = value->GetString(URLKey.Buffer());
    if (fResizeToFit)
        _UpdateShape();
    if (fCopyImages)
        KeepCopies();
    if (redraw)
        RedrawWidget();
    DidChangeValue(announced);
}

// The badge records are handed over with the value. A record the picture holds
// already (its own value given back) or one listed twice is kept once, so that
// none is freed while still listed or freed twice.
void PF_StaticPicture::TakeBadgesFrom(const PF_Message* badges)
{
    std::vector<std::unique_ptr<PF_PictureBadge>> taken;
    const auto isTaken = [&taken](const PF_PictureBadge* badge) {
        return std::any_of(taken.begin(), taken.end(), [badge](const auto& held) { return held.get() == badge; });
    };
    for (int i = 0; badges && i < badges->CountKeys(); ++i) {
        auto* badge = static_cast<PF_PictureBadge*>(badges->GetPtr(badges->GetKeyName(i)));
        if (!badge || isTaken(badge))
            continue;
        const auto held = std::find_if(fBadges.begin(), fBadges.end(),
                                       [badge](const auto& own) { return own.get() == badge; });
        if (held != fBadges.end())
            taken.push_back(std::move(*held));
        else
            taken.emplace_back(badge);
    }
    fBadges = std::move(taken);
}

void PF_StaticPicture::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (value && value->IsSubClassOf("PF_Message"))
        SetValue(static_cast<PF_Message*>(value), redraw, notify);
}

void PF_StaticPicture::OnEnable(bool enabled)
{
    if (fField)
        fField->Enable(enabled);
}

void PF_StaticPicture::SetIsTableSelItem(bool selected)
{
    PF_BaseWidget::SetIsTableSelItem(selected);
    if (fField)
        fField->SetIsTableSelItem(selected);
}

void PF_StaticPicture::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (!fURL.IsEmpty())
        PF_OpenURL(fURL.Buffer());
    PF_BaseWidget::OnMouseUp(where, button, modifiers, details);
}

// --- Layout ---

PF_Rect PF_StaticPicture::GetPictRect(const PF_image* image) const
{
    if (!image)
        return PF_Rect(0, 0, -1, -1);
    const int W = Width(), H = Height(), w = image->fWidth, h = image->fHeight;
    const int centredLeft = w < W ? (W - w) / 2 : 0, centredTop = h < H ? (H - h) / 2 : 0;
    int left = centredLeft, top = centredTop;
    if (fField) {
        const PF_Rect& t = static_cast<const PF_View*>(fField)->Frame();
        switch (fLabelPosition) {
        case kLabelLeft:
            left = t.right + kGap;
            break;
        case kLabelBelow:
            top = 0;
            break;
        case kLabelAbove:
            top = t.bottom + kGap;
            break;
        default:
            left = 0;
            break;
        }
        if (fLabelPosition == kLabelRight || fLabelPosition == kLabelLeft)
            top = centredTop;
        else
            left = centredLeft;
    }
    return PF_Rect(left, top, left + w, top + h);
}

void PF_StaticPicture::_PositionTextControl()
{
    if (!fField)
        return;
    const PF_image* image = ShownImage();
    const int w = WidthOf(image), h = HeightOf(image);
    const int tw = fField->Width(), th = fField->Height();
    int x = 0, y = 0;
    if (image) {
        switch (fLabelPosition) {
        case kLabelLeft:
            y = th < h ? (Height() - th) / 2 : 0;
            break;
        case kLabelBelow:
            y = h + kGap;
            x = tw < w ? (w - tw) / 2 : 0;
            break;
        case kLabelAbove:
            x = tw < w ? (w - tw) / 2 : 0;
            break;
        default:
            x = w + kGap;
            y = th < h ? (Height() - th) / 2 : 0;
            break;
        }
    }
    fField->MoveTo(x, y);
    // A label beside the picture takes the width the picture leaves it, so a
    // picture stretched to a table cell shows the whole of a longer text.
    if (image && (fLabelPosition == kLabelRight || fLabelPosition == kLabelLeft) && Width() - w - kGap > tw)
        fField->SetShapeEventless(Width() - w - kGap, th);
    fField->OnFrameChange();
}

void PF_StaticPicture::_UpdateShape()
{
    const PF_image* image = ShownImage();
    if (!fField) {
        SetShape(image ? image->fWidth : 1, image ? image->fHeight : 1);
        return;
    }
    const PF_Point t = fField->PreferredSize();
    const int w = WidthOf(image), h = HeightOf(image);
    if (!image)
        SetShapeEventless(t.x + kGap, t.y);
    else if (fLabelPosition == kLabelRight || fLabelPosition == kLabelLeft)
        SetShapeEventless(t.x + w + 2 * kGap, std::max(t.y, h));
    else
        SetShapeEventless(std::max(t.x + kGap, w), h + t.y + kGap);
    _PositionTextControl();
}

void PF_StaticPicture::SetShape(int width, int height)
{
    PF_View::SetShape(width, height);
    _PositionTextControl();
}

void PF_StaticPicture::SetShapeEventless(int width, int height)
{
    PF_View::SetShapeEventless(width, height);
    _PositionTextControl();
}

void PF_StaticPicture::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_BaseWidget::OnResize(oldSize, newSize);
    _PositionTextControl();
}

void PF_StaticPicture::DoLayout()
{
    if (fField)
        fField->DoLayout();
    _PositionTextControl();
}

void PF_StaticPicture::DoReLayout()
{
    if (fField)
        fField->DoReLayout();
    _PositionTextControl();
}

// --- Drawing ---

// No background or frame: what lies behind is the back image.
void PF_StaticPicture::RedrawMe(PF_Graphics* g)
{
    const PF_image* image = ShownImage();
    if (!image)
        return;
    const PF_Rect at = GetPictRect(image);
    g->BlitAlpha(image, static_cast<float>(at.left), static_cast<float>(at.top), false);
    for (const auto& badge : fBadges) {
        if (badge->fImage && badge->fVisible)
            g->BlitAlpha(badge->fImage, static_cast<float>(at.left + badge->fOffset.x),
                         static_cast<float>(at.top + badge->fOffset.y), false);
    }
}
