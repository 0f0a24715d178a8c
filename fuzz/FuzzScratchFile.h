#pragma once
// The input of one fuzz run as a file, for readers that take paths. mkstemps
// makes it with a fresh name in the temporary folder, mode 0600, so that runs
// in parallel never share a file and nobody else can swap it for a link. The
// file goes with the object.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzScratchFile {
public:
    // `suffix` is kept at the end of the name (readers choose by extension).
    FuzzScratchFile(const std::string& suffix, const uint8_t* data, size_t size)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/zavo-fuzz-XXXXXX" + suffix;
        const int descriptor = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        if (descriptor < 0)
            return;
        fPath = pattern;
        fWritten = WriteAll(descriptor, data, size);
        fWritten = close(descriptor) == 0 && fWritten;
    }
    ~FuzzScratchFile()
    {
        if (!fPath.empty())
            unlink(fPath.c_str());
    }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    bool IsWritten() const { return fWritten; }
    const char* Path() const { return fPath.c_str(); }

private:
    static bool WriteAll(int descriptor, const uint8_t* data, size_t size)
    {
        while (size > 0) {
            const ssize_t count = write(descriptor, data, size);
            if (count <= 0)
                return false;
            data += count;
            size -= static_cast<size_t>(count);
        }
        return true;
    }

    std::string fPath;
    bool fWritten = false;
};
