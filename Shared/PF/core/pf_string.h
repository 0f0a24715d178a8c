#pragma once
#include "pf_object.h"

#include <cstddef>
#include <memory>

class PF_StringList;  // split results

// Where TruncateVisibleCharsToLength makes its cut.
enum PFTextTruncation {
    PFTextTruncationNone = 0,    // nothing is cut
    PFTextTruncationStart = 1,   // after the first character
    PFTextTruncationMiddle = 2,  // around the middle
    PFTextTruncationEnd = 3,     // at the end
};

// The text type of the system: a run of bytes (UTF-8 by convention) always
// followed by a zero byte. Lengths, indices and counts are byte counts. Growth is
// exact: the buffer holds the needed length plus one byte, never more.
class PF_String : public PF_Object {
public:
    PF_String();
    PF_String(const char* text);  // null gives the empty string
    PF_String(const PF_String& other);
    ~PF_String() override;

    PF_String& operator=(const PF_String& other);
    PF_String& operator=(const char* text);  // null empties the string, keeping its buffer
    PF_String& operator=(char c);
    PF_String& operator=(const unsigned short* units);  // low 8 bits of each unit up to the first 0
    PF_String& operator=(int value);                 // "%i"
    PF_String& operator=(unsigned int value);        // "%u"
    PF_String& operator=(long long value);           // "%lld"
    PF_String& operator=(unsigned long long value);  // "%llu"
    PF_String& operator=(float value);               // "%f"
    PF_String& operator=(double value);              // "%f", cut to 63 characters
    void Set(const char* text);
    // Exactly n bytes (zero bytes included); null or negative n empties the string.
    void Set(const char* source, int n);
    void SetFromPtr(void* pointer);  // "%lld" of the address
    // Exchanges texts (buffers and capacities) with `other`, copying no bytes;
    // the object parts (description, observers) stay where they are.
    void Swap(PF_String& other) noexcept;

    // printf-style formatting; numbers always in the C locale.
    static PF_String StringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static PF_String PtrToString(void* pointer, bool hex);
    static const char* PlatformLineEnding();
    // qsort comparison of two slots holding PF_String pointers.
    static int CompareStrings(const void* a, const void* b);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    int Length() const { return fLength; }
    int Capacity() const { return fCapacity; }  // bytes allocated, terminating zero included
    bool IsEmpty() const { return fLength == 0; }
    const char* Buffer() const { return fText ? fText : ""; }
    operator const char*() const { return Buffer(); }
    char GetAt(int i) const;
    void SetAt(int i, char c);
    void Print() const;

    PF_String& operator+=(const char* text);
    PF_String& operator+=(const PF_String& other);
    PF_String& operator+=(char c);
    PF_String& operator+=(int value);    // "%i"
    PF_String& operator+=(float value);  // "%f"
    // Append exactly n bytes; a null source or n of 0 appends nothing.
    void Append(const char* source, size_t n);
    void Add(const char* source, int n);

    int Compare(const char* text) const;

    int Find(char c) const;
    int ReverseFind(char c) const;
    int Find(const char* text) const;
    int ReverseFind(const char* text) const;
    int Count(char c) const;
    bool Contains(const char* text) const;
    bool BeginsWith(const char* text) const;
    bool EndsWith(const char* text) const;

    PF_String Left(int n) const;
    PF_String Right(int n) const;
    PF_String LeftTo(char c) const;
    PF_String LeftToLast(char c) const;
    PF_String RightAfter(char c) const;
    PF_String RightAfterFirst(char c) const;
    // Bytes from `first` up to, not including, `last`; last = -1 means the length.
    PF_String Slice(int first, int last) const;
    // Field n of a text whose fields are separated by `separator`.
    PF_String Substring(int n, char separator) const;
    // The pieces between the occurrences of `separator`, empty pieces included; the
    // whole string as one piece when the separator is null or empty. Never empty.
    std::unique_ptr<PF_StringList> ComponentsSeparatedByString(const char* separator) const;
    // The strings of `list` in order with `separator` (none when null) between
    // neighbours; null when the result would exceed the longest string.
    static std::unique_ptr<PF_String> JoinComponentsWithString(const PF_StringList& list, const char* separator);

    void InsertAt(int i, char c);
    void InsertStrAt(int i, const char* text);
    void RemoveAt(int first, int n);
    void TruncateFromEnd(int n);
    void ReplaceChar(char a, char b);
    void ReplaceString(const char* find, const char* replacement);
    void Trim(char c);
    void TrimLeft();
    void TrimRight();
    void TrimAllWhitespace();
    void ToLower();
    void ToUpper();
    void ReverseCase();

    int AsInt() const;      // "%d"; saturates instead of overflowing
    float AsFloat() const;  // "%f"
    bool AsBool() const;    // the text is "true", any case
    bool IsInt() const;
    bool IsReal() const;
    bool IsBool() const;
    void* AsPtr() const;

    // Reserve for overwrite: keeps the buffer when n < capacity, else replaces it by
    // n + 1 bytes and loses the text. False (and no change) when n cannot be held.
    bool Alloc(int n);
    // Grow keeping the text. False (and no change) when n cannot be held.
    bool Realloc(int n);
    void Free();

    // ---- Encodings, escapes, whole-file text and UTF-8 characters ----------
    // (implemented in pf_string_encodings.cpp)

    // Each escape returns a new string and leaves this one as it is.
    PF_String URLEncode() const;
    PF_String URLDecode() const;
    PF_String EscapeXML() const;
    PF_String EscapeJSON() const;
    PF_String UnescapeJSON() const;
    // Standard Base64 (RFC 4648) in one line; empty for null data or length <= 0.
    static PF_String Base64EncodedStringFromData(const void* data, int length);
    // Decodes Base64 text, skipping white space and "=". On success *outData gets
    // a malloc block the caller releases with free, and *outLength its length; on
    // failure they get null and 0. Does nothing when either out-parameter is null.
    static void DataFromBase64EncodedString(const PF_String& text, void** outData, int* outLength);

    // Reads the whole file. False, with the string unchanged, when the file cannot
    // be opened; false with an empty string when it is empty, cannot be read whole
    // or is too large for a string (2 GiB or more).
    bool ReadFromFile(const char* path);
    // Writes the text through a temporary file in the target's folder that then
    // replaces the target, so a failure leaves an existing file as it was. False
    // for a null path, for an existing file when overwrite is false, for an empty
    // text (the file is then made empty) and for every failed write.
    [[nodiscard]] bool WriteToFile(const char* path, bool overwrite) const;

    // UTF-8 stepping by first byte only; the following bytes are not examined.
    static int AdvanceOneUTF8Character(const unsigned char* text, int pos);
    // The nearest index before `end` that can start a character, 0 when none.
    static int BackupOneUTF8Character(const unsigned char* text, int end);
    int VisibleCharLength() const;
    // Shortens the text in place to at most maxChars characters, an ellipsis
    // (U+2026) counted, never splitting a character.
    void TruncateVisibleCharsToLength(int maxChars, bool addEllipsis, PFTextTruncation mode);
    void TruncateVisibleChars(int maxChars, bool addEllipsis, bool middle);

    // Containment after canonical decomposition, so precomposed and decomposed
    // accents match; optionally ignoring case.
    bool Contains_Unicode(const char* text, bool caseInsensitive) const;
    // In place: the ten characters < > : " / \ | ? * ^ become "_" (or are dropped).
    void SanitizeFileName(bool remove = false);
    // In place: an identifier of ASCII letters, digits and "_", never starting with a digit.
    void SanitizeVariableName(bool remove);
    void MakeASCIISafe();  // bytes of 128 and above become "?"
    // True: CR LF and lone CR become LF. False: a LF without CR becomes CR LF.
    void ConvertLineEndings(bool toLineFeed);

private:
    void AssignBytes(const char* source, size_t n);
    void AssignFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void InsertBytes(int i, const char* source, int n);

    int fLength;
    int fCapacity;
    char* fText;  // owned, fCapacity bytes
};

PF_String operator+(const PF_String& a, const PF_String& b);
PF_String operator+(const PF_String& a, const char* b);
PF_String operator+(const char* a, const PF_String& b);
PF_String operator+(const PF_String& a, char b);
PF_String operator+(char a, const PF_String& b);

bool operator==(const PF_String& a, const PF_String& b);
bool operator!=(const PF_String& a, const PF_String& b);
bool operator<(const PF_String& a, const PF_String& b);
bool operator<=(const PF_String& a, const PF_String& b);
bool operator>(const PF_String& a, const PF_String& b);
bool operator>=(const PF_String& a, const PF_String& b);
bool operator==(const PF_String& a, const char* b);
bool operator!=(const PF_String& a, const char* b);
bool operator<(const PF_String& a, const char* b);
bool operator<=(const PF_String& a, const char* b);
bool operator>(const PF_String& a, const char* b);
bool operator>=(const PF_String& a, const char* b);
bool operator==(const char* a, const PF_String& b);
bool operator!=(const char* a, const PF_String& b);
bool operator<(const char* a, const PF_String& b);
bool operator<=(const char* a, const PF_String& b);
bool operator>(const char* a, const PF_String& b);
bool operator>=(const char* a, const PF_String& b);
