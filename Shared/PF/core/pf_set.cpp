/*
 * Keeps a list sorted and unique by handing the stored comparison to the list for searching,
 * inserting and sorting; removal looks up the index first.
 */
#include "pf_set.h"

#include <cstring>

PF_Set::PF_Set(PFCompareProc compare) : fCompare(compare) {}

PF_Set::~PF_Set() = default;

const char* PF_Set::ClassName() const
{
    return "PF_Set";
}

bool PF_Set::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Set") == 0 || PF_Object::IsSubClassOf(name));
}

int PF_Set::IndexOf(void* item)
{
    return fItems.Find(item, 0, fItems.Count() - 1, fCompare);
}

bool PF_Set::Add(void* item)
{
    return fItems.AddIfUnique(item, fCompare, true);
}

bool PF_Set::Remove(void* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return false;
    fItems.RemoveAt(index);
    return true;
}

void PF_Set::Resort()
{
    // Without a comparison there is no order to restore.
    if (fCompare)
        fItems.Sort(fCompare);
}
