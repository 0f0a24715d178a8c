#include "pf_smartalertpicture.h"

#include "pf_graphics.h"
#include "pf_image.h"

#include <algorithm>
#include <cstring>

SmartAlertPicture::SmartAlertPicture(const PF_image* image)
    : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true), fImage(image)
{
    const bool drawable = image && image->fPixels;
    SetShape(drawable ? std::max(image->fWidth, 1) : 1, drawable ? std::max(image->fHeight, 1) : 1);
}

SmartAlertPicture::~SmartAlertPicture() = default;

const char* SmartAlertPicture::ClassName() const { return "SmartAlertPicture"; }

bool SmartAlertPicture::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "SmartAlertPicture") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* SmartAlertPicture::Clone()
{
    auto* clone = new SmartAlertPicture(fImage);
    static_cast<PF_BaseWidget&>(*clone) = *this;
    return clone;
}

void SmartAlertPicture::RedrawMe(PF_Graphics* graphics)
{
    if (graphics && fImage && fImage->fPixels)
        graphics->BlitAlpha(fImage, 0, 0, false);
}
