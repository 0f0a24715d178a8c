#pragma once
#include "pf_arraylist.h"

// A sorted set of untyped items, ordered and kept unique by its comparison. The set
// never owns its items. Users that need more than the operations below work on
// Items() with Compare() directly.
class PF_Set : public PF_Object {
public:
    // `compare` has the shape of the list comparisons: two slots holding item pointers.
    // With a null comparison nothing is ever found, and inserting always appends.
    explicit PF_Set(PFCompareProc compare);
    ~PF_Set() override;  // releases the list, never the items

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    PF_ArrayList& Items() { return fItems; }
    const PF_ArrayList& Items() const { return fItems; }
    PFCompareProc Compare() const { return fCompare; }
    int Count() const { return fItems.Count(); }
    void* ItemAt(int i) const { return fItems.ItemAt(i); }

    // Bisection over the whole set (the items are sorted first when they are not).
    int IndexOf(void* item);
    bool Contains(void* item) { return IndexOf(item) >= 0; }
    // Inserts unless an equal item is present; the items stay sorted. True when added.
    bool Add(void* item);
    // Removes the item equal to `item`; true when one was there.
    bool Remove(void* item);
    // Sorts again after the items' keys have changed.
    void Resort();

private:
    PF_ArrayList fItems;
    PFCompareProc fCompare;
};
