/*
 * Shows each row as text beside a small folder or document icon. The constructor prepares one
 * drawing template and both icons. For each cell the list then hands out that shared template and
 * a value message carrying the icon that fits the row, so what differs between rows travels in the
 * message, never in the template.
 */
#include "previewlist.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_staticpicture.h"
#include "pf_textcontrolconfig.h"
#include "previewinfo.h"

#include <cstring>

PreviewList::PreviewList(PF_Point imageSize, int message, unsigned int followFlags)
    : PF_ImageTextList(imageSize, message, followFlags)
{
    if (fTemplateImage.Initialize(imageSize.x, imageSize.y, 32) == PF_BaseImage::kOK)
        PF_ImageOps::Clear(&fTemplateImage, PF_ColorOps::Clear);
    PF_TextControlConfig config;
    config.fText = "";
    config.fFont = PF_App::gRegularFont;
    config.fTextColor = PF_ColorOps::Text;
    config.fDisabledTextColor = PF_ColorOps::DisabledText;
    fRowTemplate = std::make_unique<PF_StaticPicture>(fTemplateImage.fPixels ? &fTemplateImage : nullptr, nullptr,
                                                      FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, &config);
    if (PF_App::gApp) {
        fFolderIcon = PF_App::gApp->ResourceImage("folderImageSmall", false, nullptr);
        if (fDocumentIcon.Initialize(imageSize.x, imageSize.y, 32) == PF_BaseImage::kOK) {
            PF_ImageOps::Clear(&fDocumentIcon, PF_ColorOps::Black);
            // Without this resource the icon stays the plain fill.
            if (const PF_image* document = PF_App::gApp->ResourceImage("DocumentIcon", false, nullptr))
                PF_ImageOps::StretchBlit(document, &fDocumentIcon, 0, 0, imageSize.x, imageSize.y, true);
        }
    }
}

// Defined here, where PF_StaticPicture is a complete type, because the unique_ptr must be able to
// delete it.
PreviewList::~PreviewList() = default;

const char* PreviewList::ClassName() const { return "PreviewList"; }

bool PreviewList::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PreviewList") == 0) || PF_ImageTextList::IsSubClassOf(name);
}

ImageTextInfo* PreviewList::NewImageTextInfo()
{
    return new PreviewInfo;
}

PF_Object* PreviewList::ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item)
{
    if (!item)
        return nullptr;
    auto* info = static_cast<ImageTextInfo*>(item);
    PF_Message* value = info->ValueMessage();
    const auto* entry = dynamic_cast<PreviewInfo*>(info);
    // A row that is not a PreviewInfo gets the folder icon, which is null when the application or
    // its resource is absent.
    const PF_image* icon = entry && entry->fIsFile ? static_cast<const PF_image*>(&fDocumentIcon) : fFolderIcon;
    value->SetPtr(PF_StaticPicture::ImageKey.Buffer(), const_cast<PF_image*>(icon));
    return value;
}

PF_BaseWidget* PreviewList::ViewTemplateForColumnItem(PF_Table*, PF_TableColumn*, PF_Object*)
{
    // The list keeps ownership; callers only borrow the template.
    return fRowTemplate.get();
}
