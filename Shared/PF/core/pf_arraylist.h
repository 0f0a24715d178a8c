#pragma once
#include "pf_object.h"

// qsort-shaped comparison: both arguments point to slots that hold item pointers.
typedef int (*PFCompareProc)(const void* a, const void* b);
// The same with a caller's context as the third argument.
typedef int (*PFCompareWithContextProc)(const void* a, const void* b, void* context);

// An ordered, growable array of untyped pointers. It never owns its items.
// Items can be kept sorted by a comparison and then found by bisection; the
// list also serves as a stack (see Push and Top).
class PF_ArrayList : public PF_Object {
public:
    PF_ArrayList();
    PF_ArrayList(const PF_ArrayList& other);
    ~PF_ArrayList() override;  // releases the pointer array, never the items
    PF_ArrayList& operator=(const PF_ArrayList& other);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    int Count() const { return fCount; }
    int Capacity() const { return fCapacity; }
    bool IsSorted() const { return fSorted; }
    int Top() const { return fTop; }
    void* ItemAt(int i) const;  // null outside 0..Count()-1
    void Clear();

    int Add(void* item);              // appends; returns the new index
    int Add(void* item, int index);   // inserts before index when in range, else appends
    void Add(PF_ArrayList& other, bool unused);
    void AddIfUnique(void* item);     // unless the identical pointer is already listed
    void Add(void* item, PFCompareProc compare);  // appends, then sorts with compare when given
    bool AddIfUnique(void* item, PFCompareProc compare, bool sort);
    void InsertItemsAt(int index, PF_ArrayList& other);

    // Bisection between lo and hi inclusive; sorts the list first when it is not sorted.
    int Find(void* item, int lo, int hi, PFCompareProc compare);
    int Remove(void* item, PFCompareProc compare);
    void* RemoveAt(int index);
    void RemoveItems(PF_ArrayList& other, PFCompareProc compare);
    void Push(void* item);
    void Move(int from, int to);
    void Sort(PFCompareProc compare);
    void SortWithContext(PFCompareWithContextProc compare, void* context);

private:
    bool GrowTo(int newCapacity);
    bool MakeRoomForOne();
    void RemoveSlot(int index);

    int fCount;
    int fCapacity;
    void** fItems;  // owned array of fCapacity slots; the items are not owned
    bool fSorted;
    int fTop;
};
