#pragma once
// The list of the folders and files a workspace template holds: an
// image-and-text list whose rows show a small folder or document icon.
#include "pf_baseimage.h"     // held by value
#include "pf_imagetextlist.h"  // the base

#include <memory>

class PF_StaticPicture;

class PreviewList : public PF_ImageTextList {
public:
    // The rows' pictures are `imageSize`; the document icon is drawn to fit it.
    PreviewList(PF_Point imageSize, int message, unsigned int followFlags);
    ~PreviewList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // A new PreviewInfo, for the list to own.
    ImageTextInfo* NewImageTextInfo() override;
    // The row's text with the icon of its kind, whatever image the row carries.
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    // One template for every cell.
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

    const PF_image* FolderIcon() const { return fFolderIcon; }
    const PF_image* DocumentIcon() const { return &fDocumentIcon; }

private:
    PF_BaseImage fTemplateImage;
    std::unique_ptr<PF_StaticPicture> fRowTemplate;
    const PF_image* fFolderIcon = nullptr;  // the application's resource image
    PF_BaseImage fDocumentIcon;
};
