#pragma once
#include "pf_rect.h"
#include "pf_string.h"  // the type name, held by value

#include <cstdint>

class PF_Handler;
struct PF_image;

// One item of a drag or clipboard payload. The data's kind follows the payload's
// type code (see PF_DragData); the payload frees it.
struct PFDataDescriptor {
    void* fData = nullptr;
    int64_t fSize = 0;
    PFDataDescriptor* fNext = nullptr;  // owned
};

// The payload of a drag or of a clipboard read: a type code, a type name and a
// chain of items. Whoever receives it owns it, and deleting it frees every
// item's data according to the type code:
//   1 text, 2 file name: a PF_String*;  3 image: a PF_BaseImage*;
//   4 named data: a byte buffer made with new uint8_t[].
class PF_DragData {
public:
    static constexpr int kText = 1;
    static constexpr int kFileNames = 2;
    static constexpr int kImage = 3;
    static constexpr int kNamedData = 4;

    PF_DragData() = default;
    PF_DragData(int type, const char* typeName);
    ~PF_DragData();
    PF_DragData(const PF_DragData&) = delete;
    PF_DragData& operator=(const PF_DragData&) = delete;

    // Takes ownership of `data`. It fills the first item while that one is empty,
    // else a new item appended at the end of the chain.
    void AddData(void* data, int64_t size);
    // The number of items that hold data.
    int ItemCount() const;
    // Frees every item's data and the chained items: a record kept for the
    // next drag starts empty again. The type and the drag fields stay.
    void ReleaseData();

    int fType = 0;
    PF_String fTypeName;       // for named data: the MIME type; empty otherwise
    PFDataDescriptor fFirst;   // the first item is part of the record

    // For a drag out of a view: the operations it allows (drag-operation
    // bits, all by default), the picture under the pointer (not owned; none:
    // the toolkit's own) and where it lies in window coordinates, whether a
    // drag of several files shows their count, and who made the payload.
    int fAllowedOperations = 2147483647;
    PF_image* fDragImage = nullptr;
    PF_Rect fDragImageFrame;
    bool fBadge = false;
    PF_Handler* fOwner = nullptr;

private:
    void FreeData(PFDataDescriptor& item) const;
};
