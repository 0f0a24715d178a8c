/*
 * Keeps a payload's items as a chain whose first link is embedded in the record and whose others
 * are allocated. The type code alone decides how data is deleted, so it must match what AddData
 * was given and stay unchanged until the release.
 */
#include "pf_dragdata.h"

#include "pf_baseimage.h"

PF_DragData::PF_DragData(int type, const char* typeName) : fType(type), fTypeName(typeName) {}

PF_DragData::~PF_DragData()
{
    ReleaseData();
}

void PF_DragData::ReleaseData()
{
    FreeData(fFirst);
    fFirst.fSize = 0;
    // The first item is emptied but not deleted, being a member; the next link is read before its
    // item goes.
    PFDataDescriptor* item = fFirst.fNext;
    fFirst.fNext = nullptr;
    while (item) {
        PFDataDescriptor* next = item->fNext;
        FreeData(*item);
        delete item;
        item = next;
    }
}

void PF_DragData::AddData(void* data, int64_t size)
{
    PFDataDescriptor* last = &fFirst;
    while (last->fNext)
        last = last->fNext;
    // Only an empty record reuses its item: two calls with data give the embedded item and one
    // allocated item.
    if (last->fData) {
        last->fNext = new PFDataDescriptor;
        last = last->fNext;
    }
    last->fData = data;
    last->fSize = size;
}

int PF_DragData::ItemCount() const
{
    int count = 0;
    for (const PFDataDescriptor* item = &fFirst; item; item = item->fNext) {
        if (item->fData)
            ++count;
    }
    return count;
}

void PF_DragData::FreeData(PFDataDescriptor& item) const
{
    switch (fType) {
    case kText:
    case kFileNames:
        delete static_cast<PF_String*>(item.fData);
        break;
    case kImage:
        delete static_cast<PF_BaseImage*>(item.fData);
        break;
    case kNamedData:
        delete[] static_cast<uint8_t*>(item.fData);
        break;
    default:
        break;
    }
    item.fData = nullptr;
}
