/*
 * Fills one message, made on first use and reused after, with the item's current text and image
 * pointer.
 */
#include "imagetextinfo.h"

#include "pf_message.h"
#include "pf_staticpicture.h"

#include <cstring>

ImageTextInfo::ImageTextInfo() = default;
// Needs PF_Message complete for unique_ptr to delete it; the header only declares it.
ImageTextInfo::~ImageTextInfo() = default;

const char* ImageTextInfo::ClassName() const { return "ImageTextInfo"; }

bool ImageTextInfo::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "ImageTextInfo") == 0 || strcmp(name, "PF_Object") == 0);
}

PF_Message* ImageTextInfo::ValueMessage()
{
    if (!fValueMessage)
        fValueMessage = std::make_unique<PF_Message>();
    fValueMessage->Set(PF_StaticPicture::LabelKey.Buffer(), fText.Buffer());
    fValueMessage->SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(fImage));
    return fValueMessage.get();
}

// Pointers ValueMessage returned earlier dangle after this; its next call makes a new message.
void ImageTextInfo::ForgetValueMessage()
{
    fValueMessage.reset();
}
