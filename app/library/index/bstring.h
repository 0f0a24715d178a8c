#pragma once
#include <cstddef>
#include <cstdint>

// A text with a reference-counted, copy-on-write heap buffer, the string type of
// the index engine. A buffer is shared only between strings of the thread that
// made it: the counts are plain integers, so a string copied from another thread
// gets a buffer of its own. The characters always end with a zero byte.
class BString {
public:
    BString();
    BString(const char* text);  // null or "" gives the empty string
    BString(const char* chars, size_t length);
    BString(const BString& other);
    BString(BString&& other) noexcept;
    ~BString();
    BString& operator=(const BString& other);
    BString& operator=(BString&& other) noexcept;
    BString& operator=(const char* text);

    const char* String() const { return fText; }
    size_t Length() const;
    size_t Capacity() const;
    bool IsEmpty() const { return fText[0] == 0; }
    // The buffer's reference count (-1 for the shared empty buffer); for tests.
    int32_t UseCount() const;
    bool SharesBufferWith(const BString& other) const { return fText == other.fText; }

    // Appends `n` bytes; n = 0 leaves the string, shared or not, as it is.
    void ConcatSelf(size_t n, const char* chars);
    BString& operator+=(const char* text);
    BString& operator+=(const BString& text);
    // Replaces every occurrence, scanning left to right; a replacement is never
    // scanned again. Without an occurrence the string keeps its buffer.
    void Replace(const char* pattern, const char* replacement);
    // Removes trailing ASCII white space.
    void Trim();
    // printf-style; formats into 1024 bytes first and doubles until the text fits.
    static BString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // A copy with a private buffer owned by the calling thread: what a string
    // must become before it is handed to another thread.
    BString DeepCopy() const;

    // A buffer made for `n` characters has room for (n rounded down to 16) + 19.
    static constexpr size_t CapacityFor(size_t n) { return (n & ~size_t(15)) + 19; }

    bool operator==(const BString& other) const;
    bool operator==(const char* text) const;

    // The block in front of the characters: count, length, capacity, owner.
    struct Header;

private:
    Header* Head() const;
    // Makes the buffer private with room for `n` characters; the contents are
    // unspecified afterwards unless the buffer was already private.
    void AllocBeforeWrite(size_t n);
    // A buffer shared with other strings stays theirs: this string takes a
    // private one with room for `n` characters holding its first `keep`.
    void CopyBeforeWrite(size_t n, size_t keep);
    void SetLength(size_t n);
    void Release();
    void ShareOrCopy(const BString& other);

    char* fText;
};
