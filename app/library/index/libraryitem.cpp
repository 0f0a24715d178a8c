/*
 * Implements the tree entry: each entry owns its children through unique_ptr and points back at
 * its parent with a raw pointer, so whatever adds or copies a child must also set that pointer.
 * Both ways of copying go through one field-by-field helper, and assignment adds a recursive copy
 * of the children. File times and the size come from one statx call, with 0 standing for whatever
 * is unknown.
 */
#include "libraryitem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

LibraryItem::~LibraryItem() = default;

// Leaves out fChildren and fDocUUID. A field added to the class must be added here too, or both
// kinds of copy silently lose it. fParent is copied as well, so a copy can name a parent whose
// child list does not hold it.
void LibraryItem::CopyFields(const LibraryItem& other)
{
    fPath = other.fPath;
    fDisplayName = other.fDisplayName;
    fType = other.fType;
    fModTime = other.fModTime;
    fCreationTime = other.fCreationTime;
    fKind = other.fKind;
    fParent = other.fParent;
    fFileSize = other.fFileSize;
    fRefreshing = other.fRefreshing;
    fReadOnly = other.fReadOnly;
    fCheckedTime = other.fCheckedTime;
}

LibraryItem& LibraryItem::operator=(const LibraryItem& other)
{
    if (this == &other)
        return *this;
    // The source may lie inside this entry's own tree: it is read in full
    // before the old children, and with them perhaps the source, go.
    std::unique_ptr<Children> children;
    if (other.fChildren) {
        children = std::make_unique<Children>();
        for (const std::unique_ptr<LibraryItem>& child : *other.fChildren) {
            auto copy = std::make_unique<LibraryItem>();
            *copy = *child;
            // Must follow the assignment above, which gave the copy the parent of the source
            // child.
            copy->fParent = this;
            children->push_back(std::move(copy));
        }
    }
    // Taken from inside its own tree, the entry keeps its place: the source's
    // parent is this entry or one of the children about to go.
    LibraryItem* const parent = other.LiesBelow(this) ? fParent : other.fParent;
    CopyFields(other);
    fParent = parent;
    // Frees the old children, so `other` may be gone from here on.
    fChildren = std::move(children);
    return *this;
}

bool LibraryItem::LiesBelow(const LibraryItem* ancestor) const
{
    for (const LibraryItem* above = fParent; above; above = above->fParent) {
        if (above == ancestor)
            return true;
    }
    return false;
}

std::unique_ptr<LibraryItem> LibraryItem::CopyWithoutChildren() const
{
    auto copy = std::make_unique<LibraryItem>();
    copy->CopyFields(*this);
    return copy;
}

const char* LibraryItem::ClassName() const
{
    return "LibraryItem";
}

bool LibraryItem::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "LibraryItem") == 0 || PF_Object::IsSubClassOf(name));
}

const char* LibraryItem::Description()
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
    PF_String& description = DescriptionString();
    description = ClassName();
    description += " (";
    description += address;
    description += ") \"";
    description += fPath.Buffer();
    description += "\"";
    return description.Buffer();
}

bool LibraryItem::IsContainer() const
{
    return fType == LIBITEM_ROOT || fType == LIBITEM_FOLDER || fType == LIBITEM_OPEN_DOCUMENT;
}

void LibraryItem::AddChild(std::unique_ptr<LibraryItem> child)
{
    if (!fChildren)
        fChildren = std::make_unique<Children>();
    child->fParent = this;
    fChildren->push_back(std::move(child));
}

uint32_t LibraryItem::ModTimeOf(int64_t seconds)
{
    // 4294967295 is kept, while 4294967297 gives 0 where a bare cast would wrap it to 1.
    return seconds > 0 && seconds <= static_cast<int64_t>(UINT32_MAX) ? static_cast<uint32_t>(seconds) : 0;
}

int32_t LibraryItem::CreationTimeOf(int64_t seconds)
{
    return seconds > 0 && seconds <= static_cast<int64_t>(INT32_MAX) ? static_cast<int32_t>(seconds) : 0;
}

void LibraryItem::ReadFileFacts()
{
    struct statx facts;
    if (statx(AT_FDCWD, fPath.Buffer(), 0, STATX_MTIME | STATX_BTIME | STATX_SIZE, &facts) != 0) {
        fModTime = 0;
        fCreationTime = 0;
        fFileSize = 0;
        return;
    }
    // statx can succeed without supplying every requested field; stx_mask tells which ones hold a
    // value, and birth time is missing on some file systems.
    fModTime = (facts.stx_mask & STATX_MTIME) ? ModTimeOf(facts.stx_mtime.tv_sec) : 0;
    const int64_t born = (facts.stx_mask & STATX_BTIME) ? facts.stx_btime.tv_sec : 0;
    fCreationTime = CreationTimeOf(born);
    fFileSize = (facts.stx_mask & STATX_SIZE) ? static_cast<int64_t>(facts.stx_size) : 0;
}

int LibraryItem::LibraryItemPathCompareProc(const void* a, const void* b)
{
    // The arguments point at the array slots, as qsort passes them, hence the extra dereference.
    const LibraryItem* first = *static_cast<const LibraryItem* const*>(a);
    const LibraryItem* second = *static_cast<const LibraryItem* const*>(b);
    if (!first || !second)
        return first == second ? 0 : (first ? 1 : -1);
    const int order = std::strcmp(first->fPath.Buffer(), second->fPath.Buffer());
    return (order > 0) - (order < 0);
}
