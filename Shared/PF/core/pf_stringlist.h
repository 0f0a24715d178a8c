#pragma once
#include "pf_object.h"

#include <cstddef>

class PF_String;

// The ordered list of texts of the system (dropped file names, arguments, menu item
// texts, split results). Strings are stored by value in insertion order unless
// sorted; the list remembers whether it is in ascending strcmp order and then
// searches by bisection. Slots keep their string buffers across Clear and removals,
// so refilling a list reuses memory.
class PF_StringList : public PF_Object {
public:
    PF_StringList();  // empty, 4 slots
    // Same capacity, count and sorted flag as `other`.
    PF_StringList(const PF_StringList& other);
    PF_StringList& operator=(const PF_StringList& other);
    ~PF_StringList() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // The class name and address, then one line `[ "text" ]` per string, rebuilt on every call.
    const char* Description() override;

    int Count() const { return fCount; }
    int Capacity() const { return fCapacity; }
    bool IsSorted() const { return fSorted; }
    // The text of string i, valid until the list changes; the empty text outside the list.
    const char* operator[](int i) const;

    void Clear();
    // Appends a copy (null adds the empty string); the new index, or -1 when the list
    // cannot grow.
    int Add(const char* text);
    // Inserts before `index` when 0 <= index < Count(), else appends; the new index or -1.
    int Add(const char* text, int index);
    // Appends unless an equal string is listed; true when added.
    bool AddIfUnique(const char* text);
    // Appends exactly n bytes (zero bytes included) as one string; the new index or -1.
    int AddBytes(const char* bytes, size_t n);
    // Appends copies of all strings of `other` (which may be this list), in order.
    void Add(const PF_StringList& other);
    // Outside the list nothing happens.
    void ReplaceAt(int index, const char* text);
    void RemoveAt(int index);
    // Removes the part of first .. first + n - 1 that lies inside the list.
    void RemoveRange(int first, int n);

    // Bisection when the list is marked sorted, else a scan from the start; -1 when absent.
    int IndexOf(const char* text) const;
    bool Contains(const char* text) const { return IndexOf(text) >= 0; }
    // Bisection between lo and hi inclusive; only meaningful on a sorted list.
    int Find(const char* text, int lo, int hi) const;

    void Sort();
    void SortAndRemoveDuplicates();
    // Sets the capacity to n slots, keeping the strings. False, and no change, when n
    // is smaller than the count or the slots cannot be allocated.
    bool ExpandList(int n);

private:
    bool MakeRoomForOne();
    PF_String& Slot(int i);
    void RotateSlot(int from, int to);

    int fCount;
    int fCapacity;
    bool fSorted;
    // Owned array of fCapacity owned strings. Slots at and after fCount hold leftover
    // texts (or null, until first used) and are not part of the list. Moving a string
    // moves its object, so every buffer travels with its text.
    PF_String** fItems;
};
