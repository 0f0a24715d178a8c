/*
 * Shows one of two pictures for a table row's media entry and turns a click into an acknowledge
 * message. TakeObjectValueFrom receives the entry, lets ShowsChange pick the picture and keeps the
 * entry in fAsset, which OnMouseDown then names in its message.
 */
#include "assetmodifiedcontrol.h"

#include "librarycontentview.h"
#include "libraryitem.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"

#include <cstdint>
#include <cstring>

AssetModifiedControl::AssetModifiedControl(const PF_image* modified, const PF_image* unchanged,
                                           PF_Table* openDocsTable)
    : PF_StaticPicture(unchanged, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr),
      fModifiedImage(modified),
      fUnchangedImage(unchanged),
      fOpenDocsTable(openDocsTable)
{
}

// The pictures are shared by pointer, so they must outlive the copies. fAsset is not copied: a
// clone has no entry until it takes a value.
AssetModifiedControl::AssetModifiedControl(const AssetModifiedControl& source)
    : PF_StaticPicture(source),
      fModifiedImage(source.fModifiedImage),
      fUnchangedImage(source.fUnchangedImage),
      fOpenDocsTable(source.fOpenDocsTable)
{
}

const char* AssetModifiedControl::ClassName() const
{
    return "AssetModifiedControl";
}

bool AssetModifiedControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "AssetModifiedControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* AssetModifiedControl::Clone()
{
    return new AssetModifiedControl(*this);
}

// The message names the row's entry: the click acknowledges that media file,
// or with Option every media file of its document.
void AssetModifiedControl::OnMouseDown(PF_Point, int, unsigned int modifiers, PF_Message*)
{
    PF_Message message((modifiers & PF_ModifierKeys::kOption) ? LibraryContentView::kAcknowledgeAll
                                                              : LibraryContentView::kAcknowledge);
    message.SetPtr(kAssetKey, fAsset);
    SendMessage(&message);
}

// The parent's fCheckedTime is the time its document was opened. Opened at 100 and changed at 150,
// the entry shows the pencil; acknowledged at 150 it stops; a change at 200 shows it again.
bool AssetModifiedControl::ShowsChange(const LibraryItem* asset)
{
    if (!asset || !asset->fParent || asset->fType == LibraryItem::LIBITEM_OPEN_DOCUMENT)
        return false;
    const int64_t modified = asset->fModTime;
    if (asset->fParent->fCheckedTime >= modified)
        return false;  // not changed since the document was opened
    return asset->fCheckedTime == 0 || asset->fCheckedTime < modified;
}

void AssetModifiedControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    auto* message = dynamic_cast<PF_Message*>(value);
    // A value that is no message leaves both the picture and fAsset as they were.
    if (!message)
        return;
    auto* asset = static_cast<LibraryItem*>(message->GetPtr(kAssetKey));
    PF_Message shown;
    shown.SetPtr(PF_StaticPicture::ImageKey.Buffer(),
                 const_cast<PF_image*>(ShowsChange(asset) ? fModifiedImage : fUnchangedImage));
    SetValue(&shown, redraw, notify);
    fAsset = asset;
}
