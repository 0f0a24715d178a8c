#pragma once
#include "pf_staticpicture.h"

class LibraryItem;
class PF_Table;

// The asset-changes cell of the open-documents table: a pencil while a media
// file of an open document changed on disk after the document was opened and
// the change was not acknowledged; a click acknowledges
// (LibraryContentView::kAcknowledge, or kAcknowledgeAll with Option held).
class AssetModifiedControl : public PF_StaticPicture {
public:
    static constexpr const char* kAssetKey = "asset";

    AssetModifiedControl(const PF_image* modified, const PF_image* unchanged, PF_Table* openDocsTable);
    AssetModifiedControl(const AssetModifiedControl& source);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;

    // Whether a media entry shows the pencil.
    static bool ShowsChange(const LibraryItem* asset);
    const LibraryItem* Asset() const { return fAsset; }

private:
    const PF_image* fModifiedImage;
    const PF_image* fUnchangedImage;
    PF_Table* fOpenDocsTable;       // not owned
    LibraryItem* fAsset = nullptr;  // the entry of the value last taken; not owned
};
