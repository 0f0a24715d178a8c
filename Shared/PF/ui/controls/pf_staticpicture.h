#pragma once
#include "pf_baseimage.h"
#include "pf_basewidget.h"
#include "pf_picturebadge.h"
#include "pf_string.h"

#include <memory>
#include <vector>

class PF_TextControl;
struct PF_TextControlConfig;

// An image shown at its pixel size, optionally with a label (a text field
// beside, above or below it), badges drawn over it, an alternate image and an
// address a click opens. Images are borrowed unless the copy flag is set,
// which copies every new image into the picture's own storage. The value is a
// message with the keys below; table columns hand a whole row's look to it
// that way. Main thread only.
class PF_StaticPicture : public PF_BaseWidget {
public:
    enum LabelPosition : int { kLabelRight = 0, kLabelLeft = 1, kLabelBelow = 2, kLabelAbove = 3 };

    // `image` is borrowed; with a configuration the picture gets a label.
    // `unused` has no effect.
    PF_StaticPicture(const PF_image* image, const char* toolTip, unsigned int followFlags,
                     PF_TextControlConfig* config, int unused = 0);
    PF_StaticPicture(const PF_StaticPicture& source);  // no badges
    ~PF_StaticPicture() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    PF_BaseWidget* Clone() override;
    void SetShape(int width, int height) override;
    void SetShapeEventless(int width, int height) override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void DoLayout() override;
    void DoReLayout() override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnEnable(bool enabled) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void SetIsTableSelItem(bool selected) override;
    void RedrawMe(PF_Graphics* graphics) override;
    // Fits the picture to its image and label.
    virtual void _UpdateShape();

    // Absent keys leave image, alternate image and address as they are; the
    // label and the badges are always replaced.
    void SetValue(PF_Message* value, bool redraw, bool notify);
    // Where an image goes in the picture; empty for no image.
    PF_Rect GetPictRect(const PF_image* image) const;

    const PF_image* Image() const { return fImage; }
    const PF_image* AltImage() const { return fAltImage; }
    const PF_image* ShownImage() const;
    const PF_String& URL() const { return fURL; }
    PF_TextControl* TextField() const { return fField; }
    const std::vector<std::unique_ptr<PF_PictureBadge>>& Badges() const { return fBadges; }
    void SetCopiesImages(bool copies) { fCopyImages = copies; }
    void SetShowsAltImage(bool shows) { fShowAlt = shows; }
    void SetResizesToFit(bool resizes) { fResizeToFit = resizes; }
    void SetLabelPosition(int position) { fLabelPosition = position; }

    static PF_String ImageKey;     // "PF_StaticPictureImageKey"
    static PF_String AltImageKey;  // "PF_StaticPictureAltImageKey"
    static PF_String LabelKey;     // "PF_StaticPictureLabelKey"
    static PF_String URLKey;       // "PF_StaticPictureURLKey"
    static PF_String BadgesKey;    // "PF_StaticPictureBadgesKey"

private:
    void TakeBadgesFrom(const PF_Message* badges);
    void ObserveField();
    void _PositionTextControl();
    void KeepCopies();
    PF_Message* MakeValue(const PF_image* image, const PF_image* alt, const char* label, const PF_String& url) const;
    static void _TextControlKVONotificationProc(PF_Object* object, const char* key, void* context,
                                                PF_Message* change);

    const PF_image* fImage = nullptr;  // borrowed, or fOwnImage
    PF_BaseImage fOwnImage;
    PF_String fURL;
    const PF_image* fAltImage = nullptr;  // borrowed, or fOwnAltImage
    PF_BaseImage fOwnAltImage;
    bool fShowAlt = false;
    bool fCopyImages = false;
    const PF_image* fPreviousImage = nullptr;
    const PF_image* fPreviousAltImage = nullptr;
    PF_String fPreviousURL;
    bool fResizeToFit = false;
    PF_TextControl* fField = nullptr;  // a child, owned by the view tree
    int fLabelPosition = kLabelRight;
    std::vector<std::unique_ptr<PF_PictureBadge>> fBadges;  // owned
};
