#pragma once
#include "pf_object.h"
#include "pf_path.h"    // held by value
#include "pf_string.h"  // held by value

#include <cstdint>
#include <memory>
#include <vector>

// One entry of the content library's tree: a location, folder, file, open
// document or a media file one uses. Its kind number tells them apart.
class LibraryItem : public PF_Object {
public:
    enum Kind {
        LIBITEM_NONE = 0,
        LIBITEM_ROOT = 1,
        LIBITEM_FOLDER = 2,
        LIBITEM_DOCUMENT = 3,
        LIBITEM_LEGACY_DOCUMENT = 4,
        LIBITEM_BRELLART_DOCUMENT = 5,
        LIBITEM_DORV_DOCUMENT = 6,
        LIBITEM_GLINTREEL_DOCUMENT = 7,
        LIBITEM_COMPRESSED_DOCUMENT = 8,
        LIBITEM_STYLE = 9,
        LIBITEM_ACTION = 10,
        LIBITEM_IMAGE = 11,
        LIBITEM_VIDEO = 12,
        LIBITEM_AUDIO = 13,
        LIBITEM_OPEN_DOCUMENT = 14,
    };
    using Children = std::vector<std::unique_ptr<LibraryItem>>;

    LibraryItem() = default;
    LibraryItem(const LibraryItem&) = delete;
    ~LibraryItem() override;
    // Makes this entry a deep copy of `other`: the children are copied anew and
    // point at their new parents; this entry takes `other`'s parent, unless
    // `other` lies below it. The document identifier is not copied.
    LibraryItem& operator=(const LibraryItem& other);
    // A new entry with every field but the children and the document identifier.
    std::unique_ptr<LibraryItem> CopyWithoutChildren() const;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    // Kinds 1, 2 and 14 have children and can be expanded.
    bool IsContainer() const;
    // Null until the contents are first listed; empty when listed and empty.
    Children* ChildList() const { return fChildren.get(); }
    void SetChildList(std::unique_ptr<Children> children) { fChildren = std::move(children); }
    void AddChild(std::unique_ptr<LibraryItem> child);
    // Fills the modification and creation (birth) times and the size from the file,
    // following a link; 0 for what the file system cannot tell.
    void ReadFileFacts();

    // A file's modification time as entries keep it; 0 (no date) for one
    // before 1970 or beyond what 32 bits hold, which would show a wrapped date.
    static uint32_t ModTimeOf(int64_t seconds);
    // A file's creation time as entries keep it; 0 (not known) for one before
    // 1970 or beyond what 31 bits hold.
    static int32_t CreationTimeOf(int64_t seconds);

    // Orders two slots holding entry pointers: null first, then strcmp of the paths.
    static int LibraryItemPathCompareProc(const void* a, const void* b);

    PF_Path fPath;
    LibraryItem* fParent = nullptr;  // not owned
    PF_String fDisplayName;
    PF_String fKind;
    int32_t fType = LIBITEM_NONE;
    uint32_t fModTime = 0;       // seconds since 1970
    int32_t fCreationTime = 0;   // seconds since 1970
    int64_t fFileSize = 0;       // bytes
    bool fRefreshing = false;
    bool fReadOnly = false;
    PF_String fDocUUID;
    int64_t fCheckedTime = 0;    // seconds since 1970

private:
    void CopyFields(const LibraryItem& other);
    // Whether `ancestor` is found going up from this entry's parent.
    bool LiesBelow(const LibraryItem* ancestor) const;

    std::unique_ptr<Children> fChildren;  // owns the list and every entry in it
};
