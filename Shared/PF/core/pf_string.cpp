/*
 * Manages text as a counted, zero-terminated byte buffer owned by the object. Assignments reserve
 * room with Alloc, which may drop the old text, while appends and insertions use Realloc, which
 * keeps it. A null fText goes with a length of 0, so loops bounded by fLength index fText without
 * a check; code that needs a pointer even for an empty string takes Buffer(). Edits that shorten
 * the text work in place and put the zero back at fLength. When an assignment, append or insertion
 * cannot get its memory, the text stays as it was.
 */
#include "pf_string.h"

#include "pf_numbertext.h"
#include "pf_stringlist.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace {

constexpr int kEmptyCapacity = 32;
constexpr int kMaxLength = INT_MAX - 1;  // the buffer also holds the terminating zero
// Results of up to 1023 bytes are formatted in one pass without a temporary heap buffer.
constexpr size_t kFormatStackSize = 1024;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only A to Z change, whatever the locale. Bytes of 128 and above pass through, so UTF-8 sequences
// survive a change of case.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

// An empty string reserves its capacity without holding a buffer: the buffer
// is made, at that capacity, by the first write. Most strings of a drawing's
// channels stay empty, and then cost nothing but the object.
PF_String::PF_String() : fLength(0), fCapacity(kEmptyCapacity), fText(nullptr)
{
}

PF_String::PF_String(const char* text) : fLength(0), fCapacity(0), fText(nullptr)
{
    const size_t length = text ? std::strlen(text) : 0;
    // An empty text and a null one both give an empty string but reserve differently: 1 byte here,
    // kEmptyCapacity bytes for null.
    if (text && length == 0) {
        fCapacity = 1;  // exact growth: room for the terminating zero alone
        return;
    }
    if (!text || length > static_cast<size_t>(kMaxLength) || !Alloc(static_cast<int>(length))) {
        fCapacity = kEmptyCapacity;
        return;
    }
    std::memcpy(fText, text, length + 1);
    fLength = static_cast<int>(length);
}

// The copy is sized to the source's length, not its capacity: a 5-byte text in a 32-byte buffer is
// copied into 6 bytes. If the allocation fails, the copy is empty.
PF_String::PF_String(const PF_String& other) : PF_Object(other), fLength(0), fCapacity(other.fLength + 1), fText(nullptr)
{
    if (other.fLength == 0 || !Alloc(other.fLength))
        return;
    std::memcpy(fText, other.Buffer(), static_cast<size_t>(other.fLength) + 1);
    fLength = other.fLength;
}

PF_String::~PF_String()
{
    Free();
}

// When the buffer is kept, the old text and fLength are kept too, so a caller must write its
// bytes, the zero and fLength itself. On a new string Alloc(5) makes the reserved 32 bytes; a
// later Alloc(40) replaces them with 41.
bool PF_String::Alloc(int n)
{
    if (n < 0 || n > kMaxLength)
        return false;
    if (fText && n < fCapacity)
        return true;
    const int capacity = n < fCapacity ? fCapacity : n + 1;  // a reserved buffer is made at its size
    // The new block is obtained before the old one is freed, so a refusal leaves the text intact.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!text)
        return false;
    std::free(fText);
    fText = text;
    fText[0] = 0;
    fCapacity = capacity;
    fLength = 0;
    return true;
}

// Makes room for n bytes plus the zero but leaves fLength alone; the caller raises it after
// writing. On a new string the first append makes 32 bytes, enough for 31 characters; the 32nd
// makes the buffer 33 bytes.
bool PF_String::Realloc(int n)
{
    if (n < 0 || n > kMaxLength)
        return false;
    if (fText && n < fCapacity)
        return true;
    const int capacity = !fText && n < fCapacity ? fCapacity : n + 1;
    // Growth stays exact, so a text built by small appends grows on every one
    // of them: realloc lets the allocator extend the block where it lies
    // instead of copying the whole text each time.
    char* text = static_cast<char*>(std::realloc(fText, static_cast<size_t>(capacity)));
    // A failed realloc leaves the old block valid, and fText still points to it.
    if (!text)
        return false;
    // A first block holds arbitrary bytes; the zero makes it a valid empty text, which InsertBytes
    // relies on when it moves the terminator.
    if (!fText)
        text[0] = 0;
    fText = text;
    fCapacity = capacity;
    return true;
}

// With the capacity at 0 as well, nothing stays reserved: the next write allocates exactly what it
// needs.
void PF_String::Free()
{
    std::free(fText);
    fText = nullptr;
    fLength = 0;
    fCapacity = 0;
}

// The common end of the byte assignments. A null source or n of 0 empties the string but keeps its
// buffer; a length above kMaxLength changes nothing.
void PF_String::AssignBytes(const char* source, size_t n)
{
    if (!source || n == 0) {
        if (fText)
            fText[0] = 0;
        else if (fCapacity == 0)
            fCapacity = kEmptyCapacity;  // after Free: reserved again, made on the next write
        fLength = 0;
        return;
    }
    if (n > static_cast<size_t>(kMaxLength))
        return;
    // A source inside our own buffer is shorter than the buffer, so Alloc keeps it.
    const bool insideOwnBuffer = fText && source >= fText && source < fText + fCapacity;
    if (!insideOwnBuffer && !Alloc(static_cast<int>(n)))
        return;
    // The regions overlap when the source lies in this buffer, which memcpy does not allow.
    std::memmove(fText, source, n);
    fText[n] = 0;
    fLength = static_cast<int>(n);
}

PF_String& PF_String::operator=(const PF_String& other)
{
    // The stored length is passed, so zero bytes inside the text are copied too.
    if (this != &other)
        AssignBytes(other.Buffer(), static_cast<size_t>(other.fLength));
    return *this;
}

void PF_String::Swap(PF_String& other) noexcept
{
    std::swap(fLength, other.fLength);
    std::swap(fCapacity, other.fCapacity);
    std::swap(fText, other.fText);
}

PF_String& PF_String::operator=(const char* text)
{
    Set(text);
    return *this;
}

void PF_String::Set(const char* text)
{
    // Assigning the string's own buffer changes nothing, even if the text holds a zero byte at
    // which strlen would stop. A null text goes on, because it has to empty the string.
    if (text == fText && text)
        return;
    AssignBytes(text, text ? std::strlen(text) : 0);
}

void PF_String::Set(const char* source, int n)
{
    // A negative n must be caught here: cast to size_t it would become a huge length.
    if (!source || n <= 0) {
        AssignBytes(nullptr, 0);
        return;
    }
    AssignBytes(source, static_cast<size_t>(n));
}

PF_String& PF_String::operator=(char c)
{
    AssignBytes(&c, 1);
    // AssignBytes has stored the zero as a text of length 1; assigning a zero character is meant
    // to give an empty string.
    if (c == 0)
        fLength = 0;
    return *this;
}

PF_String& PF_String::operator=(const unsigned short* units)
{
    if (!units) {
        AssignBytes(nullptr, 0);
        return *this;
    }
    size_t n = 0;
    while (units[n] != 0 && n < static_cast<size_t>(kMaxLength))
        ++n;
    if (!Alloc(static_cast<int>(n)))
        return *this;
    // The high byte is dropped: 0x0041 becomes "A", and so does 0x0141.
    for (size_t i = 0; i < n; ++i)
        fText[i] = static_cast<char>(units[i] & 0xFF);
    fText[n] = 0;
    fLength = static_cast<int>(n);
    return *this;
}

// Integers need at most 20 characters and a float in "%f" at most 47, so both fit in the buffer;
// only large doubles are cut.
void PF_String::AssignFormatted(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    PF_NumberText::FormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    Set(buffer);
}

PF_String& PF_String::operator=(int value)
{
    AssignFormatted("%i", value);
    return *this;
}

PF_String& PF_String::operator=(unsigned int value)
{
    AssignFormatted("%u", value);
    return *this;
}

PF_String& PF_String::operator=(long long value)
{
    AssignFormatted("%lld", value);
    return *this;
}

PF_String& PF_String::operator=(unsigned long long value)
{
    AssignFormatted("%llu", value);
    return *this;
}

PF_String& PF_String::operator=(float value)
{
    AssignFormatted("%f", static_cast<double>(value));
    return *this;
}

PF_String& PF_String::operator=(double value)
{
    AssignFormatted("%f", value);
    return *this;
}

// Writes the signed decimal form that AsPtr turns back into a pointer.
void PF_String::SetFromPtr(void* pointer)
{
    AssignFormatted("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(pointer)));
}

PF_String PF_String::StringWithFormat(const char* format, ...)
{
    PF_String result;
    char stackBuffer[kFormatStackSize];
    va_list args;
    va_start(args, format);
    va_list retry;
    // The first pass uses up args, so a second pass over the same arguments needs its own copy,
    // and every way out must end that copy.
    va_copy(retry, args);
    const int needed = PF_NumberText::FormatV(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(retry);
        return result;
    }
    // The comparison is strict because needed leaves out the zero: 1023 bytes fit in the stack
    // buffer, 1024 do not.
    if (static_cast<size_t>(needed) < sizeof stackBuffer) {
        va_end(retry);
        result.AssignBytes(stackBuffer, static_cast<size_t>(needed));
        return result;
    }
    // If this memory is refused, the result is the empty string and nothing is thrown here.
    std::unique_ptr<char[]> heapBuffer(new (std::nothrow) char[static_cast<size_t>(needed) + 1]);
    if (heapBuffer) {
        PF_NumberText::FormatV(heapBuffer.get(), static_cast<size_t>(needed) + 1, format, retry);
        result.AssignBytes(heapBuffer.get(), static_cast<size_t>(needed));
    }
    va_end(retry);
    return result;
}

// The hexadecimal form is padded to 16 digits and has no "0x": address 0x1f gives
// "000000000000001f".
PF_String PF_String::PtrToString(void* pointer, bool hex)
{
    const long long address = static_cast<long long>(reinterpret_cast<intptr_t>(pointer));
    if (hex)
        return StringWithFormat("%0*llx", 16, static_cast<unsigned long long>(address));
    return StringWithFormat("%lld", address);
}

const char* PF_String::PlatformLineEnding()
{
    return "\n";
}

// The arguments point to slots, hence the double indirection. A null pointer compared with a
// string sorts before it.
int PF_String::CompareStrings(const void* a, const void* b)
{
    const PF_String* first = a ? *static_cast<const PF_String* const*>(a) : nullptr;
    const PF_String* second = b ? *static_cast<const PF_String* const*>(b) : nullptr;
    if (first && second)
        return std::strcmp(first->Buffer(), second->Buffer());
    return first ? 1 : -1;
}

const char* PF_String::ClassName() const
{
    return "PF_String";
}

bool PF_String::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_String") == 0 || PF_Object::IsSubClassOf(name));
}

const char* PF_String::Description()
{
    // The text is kept in the object's description string, so the returned pointer holds only
    // until that string is next changed or destroyed.
    PF_String& description = DescriptionString();
    description = StringWithFormat("%s (%p) \"%s\"", ClassName(), static_cast<void*>(this), Buffer());
    return description.Buffer();
}

// An index outside the text, the terminator's included, reads as 0.
char PF_String::GetAt(int i) const
{
    return (i >= 0 && i < fLength) ? fText[i] : 0;
}

// Can only overwrite existing bytes. Writing a zero does not shorten the text, since fLength
// stays.
void PF_String::SetAt(int i, char c)
{
    if (i >= 0 && i < fLength)
        fText[i] = c;
}

void PF_String::Print() const
{
    std::printf("%s\n", Buffer());
}

// Takes exactly n bytes, zero bytes included. If the result would pass kMaxLength or memory is
// refused, nothing is appended.
void PF_String::Append(const char* source, size_t n)
{
    if (!source || n == 0)
        return;
    // Subtracting from the limit avoids the overflow that adding n to fLength could cause.
    if (n > static_cast<size_t>(kMaxLength - fLength))
        return;
    const int newLength = fLength + static_cast<int>(n);
    // Appending a piece of ourselves: find it again after the buffer moves.
    const bool insideOwnBuffer = fText && source >= fText && source < fText + fCapacity;
    // The offset is taken before Realloc, which may free the block that source points into.
    // Appending "abc" to itself gives offset 0, grows the buffer to hold 6 bytes, and copies the
    // first three behind themselves.
    const ptrdiff_t offset = insideOwnBuffer ? source - fText : 0;
    if (!Realloc(newLength))
        return;
    if (insideOwnBuffer)
        source = fText + offset;
    std::memmove(fText + fLength, source, n);
    fLength = newLength;
    fText[fLength] = 0;
}

void PF_String::Add(const char* source, int n)
{
    if (n > 0)
        Append(source, static_cast<size_t>(n));
}

PF_String& PF_String::operator+=(const char* text)
{
    if (text)
        Append(text, std::strlen(text));
    return *this;
}

PF_String& PF_String::operator+=(const PF_String& other)
{
    Append(other.Buffer(), static_cast<size_t>(other.fLength));
    return *this;
}

PF_String& PF_String::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

PF_String& PF_String::operator+=(int value)
{
    char buffer[16];
    // The longest int, "-2147483648", has 11 characters and fits with its zero.
    const int n = PF_NumberText::Format(buffer, sizeof buffer, "%i", value);
    Append(buffer, static_cast<size_t>(n));
    return *this;
}

PF_String& PF_String::operator+=(float value)
{
    *this += StringWithFormat("%f", static_cast<double>(value));
    return *this;
}

// Compares bytes up to the first zero byte; null counts as the empty text.
int PF_String::Compare(const char* text) const
{
    return std::strcmp(Buffer(), OrEmpty(text));
}

// Searches the counted bytes only, so looking for a zero character does not find the terminator.
int PF_String::Find(char c) const
{
    for (int i = 0; i < fLength; ++i)
        if (fText[i] == c)
            return i;
    return -1;
}

int PF_String::ReverseFind(char c) const
{
    for (int i = fLength - 1; i >= 0; --i)
        if (fText[i] == c)
            return i;
    return -1;
}

// An empty text is found at 0, even in an empty string; that is why the comparison reads Buffer()
// and not the possibly null fText.
int PF_String::Find(const char* text) const
{
    if (!text)
        return -1;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(fLength))
        return -1;
    for (size_t i = 0; i + n <= static_cast<size_t>(fLength); ++i)
        if (std::memcmp(Buffer() + i, text, n) == 0)
            return static_cast<int>(i);
    return -1;
}

int PF_String::ReverseFind(const char* text) const
{
    if (!text)
        return -1;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(fLength))
        return -1;
    // Starts at the last place where the text still fits. An empty text is therefore found at
    // fLength.
    for (int i = fLength - static_cast<int>(n); i >= 0; --i)
        if (std::memcmp(Buffer() + i, text, n) == 0)
            return i;
    return -1;
}

int PF_String::Count(char c) const
{
    int count = 0;
    for (int i = 0; i < fLength; ++i)
        if (fText[i] == c)
            ++count;
    return count;
}

bool PF_String::Contains(const char* text) const
{
    return Find(text) >= 0;
}

// Find gives the first match, so 0 means a prefix. The empty text begins every string; null begins
// none.
bool PF_String::BeginsWith(const char* text) const
{
    return Find(text) == 0;
}

bool PF_String::EndsWith(const char* text) const
{
    const int last = ReverseFind(text);
    // The last match must touch the end: in "a.b.c" the text ".c" is found at 3, and 3 + 2 is the
    // length 5. For null, last is -1 and strlen is not reached.
    return last >= 0 && last + static_cast<int>(std::strlen(text)) == fLength;
}

// Out-of-range bounds are clamped and crossed ones give an empty string. For "abcdef", Slice(2,
// -1) gives "cdef".
PF_String PF_String::Slice(int first, int last) const
{
    if (last < 0 || last > fLength)
        last = fLength;
    if (first < 0)
        first = 0;
    PF_String result;
    if (first < last)
        result.AssignBytes(fText + first, static_cast<size_t>(last - first));
    return result;
}

PF_String PF_String::Left(int n) const
{
    // Slice reads a negative end as the whole length, so a negative n has to stop here.
    if (n <= 0)
        return PF_String();
    return Slice(0, n < fLength ? n : fLength);
}

PF_String PF_String::Right(int n) const
{
    if (n <= 0)
        return PF_String();
    return n < fLength ? Slice(fLength - n, fLength) : *this;
}

// Cuts before the first c and gives an empty string when there is none; LeftToLast returns the
// whole text in that case.
PF_String PF_String::LeftTo(char c) const
{
    const int i = Find(c);
    return i > 0 ? Slice(0, i) : PF_String();
}

PF_String PF_String::LeftToLast(char c) const
{
    const int i = ReverseFind(c);
    return i >= 0 ? Slice(0, i) : *this;
}

// Cuts at the last c, RightAfterFirst at the first: for "a/b/c" and '/' they give "c" and "b/c".
// Without a c both are empty.
PF_String PF_String::RightAfter(char c) const
{
    const int i = ReverseFind(c);
    return i >= 0 ? Slice(i + 1, fLength) : PF_String();
}

PF_String PF_String::RightAfterFirst(char c) const
{
    const int i = Find(c);
    return i >= 0 ? Slice(i + 1, fLength) : PF_String();
}

// Fields count from 0. In "a,,c" field 2 is found by moving start from 0 to 2 to 3, which gives
// "c". An empty field, such as field 1, and a missing one, such as field 3, both give an empty
// string.
PF_String PF_String::Substring(int n, char separator) const
{
    if (n < 0)
        return PF_String();
    int start = 0;
    for (int field = 0; field < n; ++field) {
        int i = start;
        while (i < fLength && fText[i] != separator)
            ++i;
        if (i >= fLength)
            return PF_String();
        start = i + 1;
    }
    int end = start;
    while (end < fLength && fText[end] != separator)
        ++end;
    return Slice(start, end);
}

// Callers pass n of at least 1 and a non-null source. An index outside the text is moved to the
// nearer end.
void PF_String::InsertBytes(int i, const char* source, int n)
{
    if (n > kMaxLength - fLength)
        return;
    if (i < 0)
        i = 0;
    if (i > fLength)
        i = fLength;
    // The inserted text may come from our own buffer: copy it out first.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(n)]);
    if (!copy)
        return;
    std::memcpy(copy.get(), source, static_cast<size_t>(n));
    if (!Realloc(fLength + n))
        return;
    // The extra byte carries the terminator along. Inserting "XY" at 1 in "abcd" moves "bcd" and
    // its zero from 1 to 3, then fills the gap: "aXYbcd".
    std::memmove(fText + i + n, fText + i, static_cast<size_t>(fLength - i) + 1);
    std::memcpy(fText + i, copy.get(), static_cast<size_t>(n));
    fLength += n;
}

void PF_String::InsertAt(int i, char c)
{
    InsertBytes(i, &c, 1);
}

void PF_String::InsertStrAt(int i, const char* text)
{
    if (!text || !*text)
        return;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxLength))
        return;
    InsertBytes(i, text, static_cast<int>(n));
}

// A negative start becomes 0 without shortening n, so RemoveAt(-2, 3) removes the first three
// bytes. The capacity does not shrink.
void PF_String::RemoveAt(int first, int n)
{
    if (fLength == 0 || n <= 0)
        return;
    if (first < 0)
        first = 0;
    if (first > fLength)
        first = fLength;
    // Written as a subtraction so that a very large n cannot overflow first + n.
    if (n > fLength - first)
        n = fLength - first;
    std::memmove(fText + first, fText + first + n, static_cast<size_t>(fLength - first - n) + 1);
    fLength -= n;
}

// An n beyond the length empties the text; a negative n does nothing.
void PF_String::TruncateFromEnd(int n)
{
    if (n < 0 || !fText)
        return;
    fLength = n >= fLength ? 0 : fLength - n;
    fText[fLength] = 0;
}

void PF_String::ReplaceChar(char a, char b)
{
    for (int i = 0; i < fLength; ++i)
        if (fText[i] == a)
            fText[i] = b;
}

void PF_String::ReplaceString(const char* find, const char* replacement)
{
    // An empty search text would match everywhere without moving i, and the loop would not end.
    if (!find || !replacement || !*find)
        return;
    const size_t findLength = std::strlen(find);
    const size_t replacementLength = std::strlen(replacement);
    // Building the result apart lets find and replacement point into this string. Replacements are
    // not searched again: "aa" replaced by "a" turns "aaa" into "aa".
    PF_String result;
    size_t i = 0;
    const size_t length = static_cast<size_t>(fLength);
    while (i < length) {
        if (length - i >= findLength && std::memcmp(fText + i, find, findLength) == 0) {
            result.Append(replacement, replacementLength);
            i += findLength;
        } else {
            result.Append(fText + i, 1);
            ++i;
        }
    }
    AssignBytes(result.Buffer(), static_cast<size_t>(result.fLength));
}

// Removes every c, not just those at the ends: "-a-b-" without '-' is "ab". Since kept never
// passes i, only bytes already read are overwritten.
void PF_String::Trim(char c)
{
    int kept = 0;
    for (int i = 0; i < fLength; ++i)
        if (fText[i] != c)
            fText[kept++] = fText[i];
    fLength = kept;
    if (fText)
        fText[fLength] = 0;
}

void PF_String::TrimLeft()
{
    int leading = 0;
    while (leading < fLength && IsWhiteSpace(fText[leading]))
        ++leading;
    RemoveAt(0, leading);
}

void PF_String::TrimRight()
{
    int end = fLength;
    while (end > 0 && IsWhiteSpace(fText[end - 1]))
        --end;
    TruncateFromEnd(fLength - end);
}

// Removes white space between words as well; TrimLeft and TrimRight handle the ends alone.
void PF_String::TrimAllWhitespace()
{
    int kept = 0;
    for (int i = 0; i < fLength; ++i)
        if (!IsWhiteSpace(fText[i]))
            fText[kept++] = fText[i];
    fLength = kept;
    if (fText)
        fText[fLength] = 0;
}

void PF_String::ToLower()
{
    for (int i = 0; i < fLength; ++i)
        fText[i] = LowerAscii(fText[i]);
}

void PF_String::ToUpper()
{
    for (int i = 0; i < fLength; ++i)
        fText[i] = UpperAscii(fText[i]);
}

void PF_String::ReverseCase()
{
    for (int i = 0; i < fLength; ++i) {
        const char c = fText[i];
        fText[i] = (c >= 'A' && c <= 'Z') ? LowerAscii(c) : UpperAscii(c);
    }
}

int PF_String::AsInt() const
{
    return PF_NumberText::ParseInt(Buffer(), nullptr);
}

float PF_String::AsFloat() const
{
    return PF_NumberText::ParseFloat(Buffer(), nullptr);
}

// The whole text must match: " true" and "1" are false.
bool PF_String::AsBool() const
{
    PF_String lower(*this);
    lower.ToLower();
    return lower == "true";
}

// Accepts digits only, so "-5" and the empty text are refused. The value's range is not checked.
bool PF_String::IsInt() const
{
    if (fLength == 0)
        return false;
    for (int i = 0; i < fLength; ++i)
        if (fText[i] < '0' || fText[i] > '9')
            return false;
    return true;
}

bool PF_String::IsReal() const
{
    const char* end = nullptr;
    PF_NumberText::ParseDouble(Buffer(), &end);
    // The parse must move off the start and stop exactly at the length, which refuses trailing
    // bytes.
    return end != Buffer() && end == Buffer() + fLength;
}

bool PF_String::IsBool() const
{
    PF_String lower(*this);
    lower.ToLower();
    return lower == "true" || lower == "false";
}

void* PF_String::AsPtr() const
{
    if (!fText)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<intptr_t>(PF_NumberText::ParseLongLong(fText, nullptr)));
}

PF_String operator+(const PF_String& a, const PF_String& b)
{
    PF_String result(a);
    result += b;
    return result;
}

PF_String operator+(const PF_String& a, const char* b)
{
    PF_String result(a);
    result += b;
    return result;
}

PF_String operator+(const char* a, const PF_String& b)
{
    PF_String result(a);
    result += b;
    return result;
}

PF_String operator+(const PF_String& a, char b)
{
    PF_String result(a);
    result += b;
    return result;
}

PF_String operator+(char a, const PF_String& b)
{
    PF_String result;
    result += a;
    result += b;
    return result;
}

namespace {

// Null equals the empty text, and bytes after a zero byte do not count, so the operators below can
// call two strings of different lengths equal.
int CompareTexts(const char* a, const char* b)
{
    return std::strcmp(OrEmpty(a), OrEmpty(b));
}

} // namespace

bool operator==(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) == 0; }
bool operator!=(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) != 0; }
bool operator<(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) < 0; }
bool operator<=(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) <= 0; }
bool operator>(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) > 0; }
bool operator>=(const PF_String& a, const PF_String& b) { return CompareTexts(a.Buffer(), b.Buffer()) >= 0; }
// The overloads with a char pointer keep mixed comparisons on the text; PF_String also converts to
// const char*, which would otherwise bring in the built-in comparison of addresses.
bool operator==(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) == 0; }
bool operator!=(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) != 0; }
bool operator<(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) < 0; }
bool operator<=(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) <= 0; }
bool operator>(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) > 0; }
bool operator>=(const PF_String& a, const char* b) { return CompareTexts(a.Buffer(), b) >= 0; }
bool operator==(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) == 0; }
bool operator!=(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) != 0; }
bool operator<(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) < 0; }
bool operator<=(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) <= 0; }
bool operator>(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) > 0; }
bool operator>=(const char* a, const PF_String& b) { return CompareTexts(a, b.Buffer()) >= 0; }

std::unique_ptr<PF_StringList> PF_String::ComponentsSeparatedByString(const char* separator) const
{
    auto list = std::make_unique<PF_StringList>();
    const std::string_view text(Buffer(), static_cast<size_t>(fLength));
    const std::string_view cut(OrEmpty(separator));
    // An empty separator is found at every position, so start would never advance and the loop
    // below would not end.
    if (cut.empty() || text.size() < cut.size()) {
        list->AddBytes(text.data(), text.size());
        return list;
    }
    size_t start = 0;
    // The search resumes behind each separator, so matches do not overlap: "aaa" cut by "aa" gives
    // "" and "a".
    for (size_t at = text.find(cut); at != std::string_view::npos; at = text.find(cut, start)) {
        list->AddBytes(text.data() + start, at - start);
        start = at + cut.size();
    }
    // The rest is added even when empty, so "a," cut by "," gives "a" and "".
    list->AddBytes(text.data() + start, text.size() - start);
    return list;
}

std::unique_ptr<PF_String> PF_String::JoinComponentsWithString(const PF_StringList& list, const char* separator)
{
    const size_t separatorLength = std::strlen(OrEmpty(separator));
    // Summed in 64 bits so that the total can be checked before it is narrowed to int. "a", "" and
    // "b" joined by "," need 1 + 1 + 2 = 4 bytes.
    uint64_t total = 0;
    for (int i = 0; i < list.Count(); ++i)
        total += std::strlen(list[i]) + (i > 0 ? separatorLength : 0);
    if (total > static_cast<uint64_t>(kMaxLength))
        return nullptr;
    auto joined = std::make_unique<PF_String>();
    // Reserving the full size once keeps the appends below from reallocating. A refusal of memory
    // here also returns null.
    if (!joined->Realloc(static_cast<int>(total)))
        return nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            joined->Append(separator, separatorLength);
        *joined += list[i];
    }
    return joined;
}
