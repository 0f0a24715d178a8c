#pragma once
#include "pf_string.h"

#include <vector>

class PF_Handler;

// Drag operations as bits; kPFDragOperationAll allows every one.
enum : int {
    kPFDragOperationLink = 1,
    kPFDragOperationCopy = 2,
    kPFDragOperationMove = 4,
    kPFDragOperationDelete = 8,
    kPFDragOperationAll = 2147483647,
};

// One type on a drag's data, or one a drop target accepts.
struct PFDragItem {
    static constexpr int kText = 1;
    static constexpr int kFiles = 2;  // file names or web addresses
    static constexpr int kImage = 3;
    static constexpr int kNamed = 4;  // any other type, by its name

    int fKind = 0;
    PF_String fText;  // the type's name for kNamed, else empty
};

// The drag under the pointer, as drop targets see it.
struct PFDragItemInfo {
    PF_Handler* fSource = nullptr;  // the handler that started it in this process, else none
    int fOperations = 0;            // allowed operations
    std::vector<PFDragItem> fItems;  // one per type of its data, in the data's order

    void Clear()
    {
        fSource = nullptr;
        fOperations = 0;
        fItems.clear();
    }
};
