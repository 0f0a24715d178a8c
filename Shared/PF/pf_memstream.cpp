/*
 * Implements a byte stream over memory in two modes that share one pointer, position and size.
 * OpenWrite allocates a buffer that WriteBytes grows and Close deletes; OpenRead borrows the
 * caller's bytes, and fReadOnly then keeps WriteBytes from changing them and Close from freeing
 * them. A null fData means closed, and reads and writes then return 0 or false. Both open calls
 * close the previous block first, while fReadOnly still describes it.
 */
#include "pf_memstream.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int kDefaultCapacity = 2048;

} // namespace

PF_MemStream::PF_MemStream() : fData(nullptr), fOffset(0), fSize(0), fCapacity(0), fMark(0) {}

PF_MemStream::~PF_MemStream()
{
    Close();
}

const char* PF_MemStream::ClassName() const
{
    return "PF_MemStream";
}

bool PF_MemStream::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_MemStream") == 0 || PF_IoStream::IsSubClassOf(name));
}

void PF_MemStream::OpenWrite(int capacity)
{
    Close();
    fIndent = 0;
    fReadOnly = false;
    fSize = 0;
    fCapacity = capacity < 1 ? kDefaultCapacity : capacity;
    fData = new char[static_cast<size_t>(fCapacity)];
    fOffset = 0;
    fMark = 0;
}

void PF_MemStream::OpenRead(const void* bytes, int length)
{
    Close();
    fError = "";
    fReadOnly = true;
    // Never written through: a read-only stream refuses every write.
    fData = static_cast<char*>(const_cast<void*>(bytes));
    fCapacity = fSize = length < 0 ? 0 : length;
    fOffset = 0;
    fMark = 0;
}

bool PF_MemStream::IsOpen() const
{
    return fData != nullptr;
}

void PF_MemStream::Close()
{
    if (!fReadOnly)
        delete[] fData;
    fData = nullptr;
}

void PF_MemStream::Rewind()
{
    fOffset = 0;
}

int PF_MemStream::FileSize()
{
    return fData ? fSize : 0;
}

int PF_MemStream::FilePos()
{
    return fData ? fOffset : 0;
}

void PF_MemStream::SetFilePos(int position)
{
    if (!fData)
        return;
    // In a stream of 10 bytes, position 10 becomes 9; in an empty one it becomes -1 here and 0
    // below.
    if (position >= fSize)
        position = fSize - 1;
    fOffset = position < 0 ? 0 : position;
}

bool PF_MemStream::AtEOF()
{
    return fOffset >= fSize;
}

int PF_MemStream::ReadBytes(void* dest, int count)
{
    if (!fData || count <= 0 || fOffset >= fSize)
        return 0;
    const int n = count < fSize - fOffset ? count : fSize - fOffset;
    std::memcpy(dest, fData + fOffset, static_cast<size_t>(n));
    fOffset += n;
    return n;
}

bool PF_MemStream::ReadChar(char* out)
{
    if (!fData || fOffset >= fSize)
        return false;
    *out = fData[fOffset++];
    return true;
}

int PF_MemStream::WriteBytes(const void* bytes, int count)
{
    if (fReadOnly || !fData || count <= 0)
        return 0;
    // Two spare bytes always follow the data; refuse what 32-bit sizes cannot hold.
    if (count > INT_MAX - 2 - fOffset)
        return 0;
    int capacity = fCapacity;
    // With 2048 bytes, offset 2040 and count 10, only 2048 - 2040 - 2 = 6 fit, so the capacity
    // doubles to 4096. The check above guarantees that INT_MAX is large enough, which ends the
    // loop.
    while (capacity - fOffset - 2 < count)
        capacity = capacity > INT_MAX / 2 ? INT_MAX : capacity * 2;
    if (capacity != fCapacity) {
        // The old buffer is kept until the new one exists, so a failed allocation leaves the
        // stream as it was.
        char* data = new (std::nothrow) char[static_cast<size_t>(capacity)];
        if (!data)
            return 0;
        std::memcpy(data, fData, static_cast<size_t>(fSize));
        delete[] fData;
        fData = data;
        fCapacity = capacity;
    }
    std::memcpy(fData + fOffset, bytes, static_cast<size_t>(count));
    fOffset += count;
    // Overwriting earlier bytes after a Rewind leaves the size alone.
    if (fOffset > fSize)
        fSize = fOffset;
    return count;
}
