#pragma once
#include "pf_image.h"
#include "pf_object.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <memory>

class PF_Message;

// One item of an image-text list: a text, an optional image beside it and an
// optional row background. Lists that keep richer items derive from it.
class ImageTextInfo : public PF_Object {
public:
    ImageTextInfo();
    ~ImageTextInfo() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // The text and the image as a picture control's value; owned by the item,
    // renewed at every call.
    virtual PF_Message* ValueMessage();
    void ForgetValueMessage();

    PF_String fText;
    const PF_image* fImage = nullptr;  // not owned
    rgb_color fBackgroundColor {0, 0, 0, 0};  // all zero: none

private:
    std::unique_ptr<PF_Message> fValueMessage;
};
