// zavo-thumbnailer: the desktop's thumbnailer for Zavo documents. It loads the
// preview plug-in as the file browser's host would and writes
//   zavo-thumbnailer -s SIZE INPUT OUTPUT     a PNG whose longer side is at most SIZE
//   zavo-thumbnailer --preview INPUT OUTPUT   the JPEG the document stores
// INPUT is a path or a file:// address. Exit status 0 when a file was written,
// 1 when the document has no usable thumbnail (or the text of --help or
// --version could not be written), 2 for a wrong command line.
#include "ql_host.h"
#include "ql_thumbnailimage.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWritten = 0;
constexpr int kNoThumbnail = 1;
constexpr int kUsage = 2;
constexpr int kMaxSize = 4096;
// Desktops run the thumbnailer on every file they show, whoever made the file:
// no file may tie it up. A real thumbnail takes a fraction of a second and a few
// dozen megabytes; past these limits the system ends the process.
constexpr rlim_t kCpuSeconds = 10;
constexpr rlim_t kAddressSpaceBytes = rlim_t(1) << 30;

struct Request {
    bool preview = false;
    int size = 0;
    std::string input;
    std::string output;
};

// What --help prints, and the manual page is made from.
constexpr const char* kHelp =
    "Usage: zavo-thumbnailer -s SIZE INPUT OUTPUT\n"
    "  or:  zavo-thumbnailer --preview INPUT OUTPUT\n"
    "Draw the thumbnail of a Zavo document for the desktop's file browsers, which\n"
    "run it through the thumbnailer entry zavo.thumbnailer.\n"
    "\n"
    "INPUT is a document's path or file:// address; the document's stored preview\n"
    "is read through the preview plug-in installed with Zavo.\n"
    "\n"
    "Options:\n"
    "  -s SIZE                 write OUTPUT as a PNG picture whose longer side is at\n"
    "                          most SIZE pixels (1 to 4096)\n"
    "  -p, --preview           write OUTPUT as the JPEG picture the document stores\n"
    "  -h, --help              print this text and end\n"
    "  --version               print the version and end\n"
    "\n"
    "Exit status:\n"
    "  0 when OUTPUT was written, 1 when the document has no usable thumbnail or\n"
    "  standard output cannot take the text of --help or --version, 2 for a\n"
    "  wrong command line.\n"
    "\n"
    "Examples:\n"
    "  $ zavo-thumbnailer -s 256 walk.zavo walk.png\n"
    "  $ zavo-thumbnailer --preview file:///home/ana/walk.zavoproj walk.jpg\n";

int Usage()
{
    std::fprintf(stderr, "usage: zavo-thumbnailer -s SIZE INPUT OUTPUT\n"
                         "       zavo-thumbnailer --preview INPUT OUTPUT\n");
    return kUsage;
}

// The text of --help or --version, alone, on standard output; a full disk or a
// closed pipe there fails it. Nothing for any other command line.
std::optional<int> Explained(int argc, char** argv)
{
    if (argc != 2)
        return std::nullopt;
    const std::string word = argv[1];
    std::string text;
    if (word == "-h" || word == "--help")
        text = kHelp;
    else if (word == "--version")
        text = std::string("zavo-thumbnailer ") + ZAVO_VERSION_STRING + "\n";
    else
        return std::nullopt;
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return kWritten;
    std::fprintf(stderr, "zavo-thumbnailer: the standard output could not be written: %s\n",
                 std::strerror(errno ? errno : EIO));
    return kNoThumbnail;
}

bool ParseSize(const char* text, int& size)
{
    const char* end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, size);
    return failure == std::errc() && stop == end && size > 0 && size <= kMaxSize;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A local path from a path or a file:// address (%XX escapes decoded); empty for
// other addresses and for escapes that decode to a zero byte.
std::string LocalPath(const std::string& input)
{
    static const std::string kScheme = "file://";
    if (input.compare(0, kScheme.size(), kScheme) != 0)
        return input.find("://") == std::string::npos ? input : std::string();
    std::string encoded = input.substr(kScheme.size());
    if (encoded.compare(0, 9, "localhost") == 0)
        encoded.erase(0, 9);
    if (encoded.empty() || encoded[0] != '/')
        return {};
    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        const int high = i + 2 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? HexDigit(encoded[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

void Limit(int resource, rlim_t wanted)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0)
        return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) {
        limit.rlim_cur = wanted;
        setrlimit(resource, &limit);
    }
}

void LimitResources()
{
    Limit(RLIMIT_CPU, kCpuSeconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The address and thread sanitizers reserve terabytes of address space for their shadow.
    Limit(RLIMIT_AS, kAddressSpaceBytes);
#endif
    // Past a file-size limit the write fails with EFBIG and is reported, instead
    // of the process ending without a word and leaving its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool ParseArguments(int argc, char** argv, Request& request)
{
    if (argc != 4 && argc != 5)
        return false;
    const std::string mode = argv[1];
    if (argc == 4 && (mode == "--preview" || mode == "-p")) {
        request.preview = true;
        request.input = argv[2];
        request.output = argv[3];
        return true;
    }
    if (argc == 5 && mode == "-s" && ParseSize(argv[2], request.size)) {
        request.input = argv[3];
        request.output = argv[4];
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    LimitResources();
    if (const std::optional<int> status = Explained(argc, argv))
        return *status;
    Request request;
    if (!ParseArguments(argc, argv, request))
        return Usage();
    const std::string document = LocalPath(request.input);
    if (document.empty()) {
        std::fprintf(stderr, "zavo-thumbnailer: %s is not a local file\n", request.input.c_str());
        return kNoThumbnail;
    }
    QLHost host;
    std::string error;
    if (!host.Load(QLHost::DefaultPluginPath(), error)) {
        std::fprintf(stderr, "zavo-thumbnailer: %s\n", error.c_str());
        return kNoThumbnail;
    }
    std::vector<unsigned char> image;
    const bool found = request.preview ? host.Preview(document, image) : host.Thumbnail(document, image);
    if (!found) {
        std::fprintf(stderr, "zavo-thumbnailer: %s has no thumbnail\n", document.c_str());
        return kNoThumbnail;
    }
    if (request.preview && !QLIsReadableJPEG(image)) {
        std::fprintf(stderr, "zavo-thumbnailer: the thumbnail of %s is not a readable JPEG image\n", document.c_str());
        return kNoThumbnail;
    }
    const bool written = request.preview ? QLWriteFileAtomically(request.output, image.data(), image.size(), error)
                                         : QLWriteThumbnailPNG(image, request.size, request.output, error);
    if (!written) {
        std::fprintf(stderr, "zavo-thumbnailer: %s\n", error.c_str());
        return kNoThumbnail;
    }
    return kWritten;
}
