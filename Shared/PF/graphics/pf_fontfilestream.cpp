/*
 * Serves a font file's bytes to FreeType through read and close callbacks on one file descriptor.
 * PFi_OpenFontFileStream checks the file, then ties a FontFile to a new stream record. Each read
 * is cut into 64 KiB pieces, which are loaded on first use and kept in memory until the stream is
 * closed. The close callback frees both objects, so neither may be used after it.
 */
#include "pf_fontfilestream.h"

#include "pf_regularfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FontFile {
public:
    // Takes over the descriptor, and the destructor closes it. Copying is deleted because a second
    // owner would close it again.
    FontFile(int descriptor, unsigned long size) : fDescriptor(descriptor), fSize(size) {}
    ~FontFile() { ::close(fDescriptor); }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // Copies up to `count` bytes at `offset`; the bytes copied.
    unsigned long Read(unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        if (offset >= fSize)
            return 0;
        // Subtracting is safe from wrapping because offset is below fSize here. A request past the
        // end is shortened, not refused.
        count = std::min(count, fSize - offset);
        unsigned long done = 0;
        while (done < count) {
            const unsigned long at = offset + done;
            const size_t piece = at / kPiece;
            if (!Holds(piece))
                break;
            // A request may straddle pieces: 100 bytes at offset 65500 take 36 from piece 0, then
            // 64 from piece 1.
            const unsigned long end = std::min<unsigned long>((piece + 1) * kPiece, fSize);
            const unsigned long length = std::min(count - done, end - at);
            std::memcpy(buffer + done, fBytes.get() + at, length);
            done += length;
        }
        return done;
    }

private:
    static constexpr unsigned long kPiece = 64 * 1024;

    // Reads the piece the first time it is asked for. The whole file's room is
    // taken at once, but the system gives pages only to the pieces written.
    bool Holds(size_t piece)
    {
        if (fBytes && fHeld[piece])
            return true;
        if (!fBytes) {
            fBytes = std::make_unique_for_overwrite<unsigned char[]>(fSize);
            // The extra entry covers a partial last piece: 150000 bytes give 150000 / 65536 + 1 =
            // 3 pieces.
            fHeld.assign(fSize / kPiece + 1, false);
        }
        const unsigned long start = piece * kPiece;
        const unsigned long length = std::min(kPiece, fSize - start);
        unsigned long done = 0;
        while (done < length) {
            const ssize_t got = pread(fDescriptor, fBytes.get() + start + done, length - done,
                                      static_cast<off_t>(start + done));
            // End of file is tested before errno, which pread does not set in that case. An
            // interrupted read is repeated.
            if (got > 0)
                done += static_cast<unsigned long>(got);
            else if (got == 0 || errno != EINTR)
                return false;
        }
        // Marked only once complete, so a piece that failed is read again at the next request.
        fHeld[piece] = true;
        return true;
    }

    const int fDescriptor;
    const unsigned long fSize;
    std::unique_ptr<unsigned char[]> fBytes;
    std::vector<bool> fHeld;
};

unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // FreeType uses a zero count to test a position; the end itself is allowed.
    if (count == 0)
        return offset > stream->size;  // a seek: non-zero fails it
    return static_cast<FontFile*>(stream->descriptor.pointer)->Read(offset, buffer, count);
}

void CloseFontFile(FT_Stream stream)
{
    delete static_cast<FontFile*>(stream->descriptor.pointer);
    delete stream;
}

}  // namespace

FT_Stream PFi_OpenFontFileStream(const char* path)
{
    // A FIFO named like a font would hold the open, and the library with it, for ever.
    const int descriptor = PF_RegularFile::OpenDescriptorForReading(path);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || uintmax_t(status.st_size) > ULONG_MAX) {
        if (descriptor >= 0)
            ::close(descriptor);
        return nullptr;
    }
    // The braces zero the record, so its memory base stays null and FreeType goes through the read
    // callback.
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(status.st_size);
    stream->descriptor.pointer = new FontFile(descriptor, stream->size);
    stream->read = ReadFontFile;
    stream->close = CloseFontFile;
    return stream;
}
