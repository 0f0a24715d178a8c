#include "textobj.h"

#include "m_mesh.h"
#include "pf_error.h"
#include "pf_iostream.h"
#include "svgparser.h"

#include <string>

namespace {

constexpr const char* kErrorDomain = "SVGImportError";
constexpr int kErrTooLarge = -1;
constexpr int kErrShortRead = -2;
constexpr int kErrTooManyPoints = -3;
constexpr size_t kShortestDocument = 8;
constexpr int kBlockSize = 1 << 16;

bool Fail(PF_Error** error, int code, const char* reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason, kErrorDomain);
    return false;
}

}  // namespace

bool TextObj::ImportSVG(PF_IoStream& stream, int docHeight, const Progress& progress, PF_Error** error,
                        int pointLimit)
{
    fDocHeight = docHeight;
    // Sizes are taken as 64-bit and checked before anything is allocated; the
    // read itself is capped too, for streams that grow while they are read.
    const long long expected = static_cast<long long>(stream.FileSize()) - stream.FilePos();
    if (expected > kMaxSVGBytes)
        return Fail(error, kErrTooLarge, "The SVG file is too large to import.");
    std::string text;
    text.reserve(expected > 0 ? static_cast<size_t>(expected) : 0);
    char block[kBlockSize];
    for (int count; (count = stream.ReadBytes(block, kBlockSize)) > 0;) {
        if (static_cast<long long>(text.size()) + count > kMaxSVGBytes)
            return Fail(error, kErrTooLarge, "The SVG file is too large to import.");
        text.append(block, static_cast<size_t>(count));
    }
    if (static_cast<long long>(text.size()) < expected)
        return Fail(error, kErrShortRead, "The SVG file could not be read to its end.");
    if (text.size() < kShortestDocument)
        return true;
    // Strays are cleaned up, and edges sorted, once for the document rather
    // than as each point is added: a long path would otherwise take a time
    // that grows with the square of its length.
    const bool cleanup = fMesh->fCleanupEnabled;
    fMesh->fCleanupEnabled = false;
    SVGParser parser(this, progress, pointLimit);
    parser.Scan(text.data(), text.size());
    parser.AddShapesToMesh();
    fMesh->fCleanupEnabled = cleanup;
    fMesh->RepairDeferredCleanup();
    if (parser.Full())
        return Fail(error, kErrTooManyPoints, "The SVG file holds too many points to import.");
    return true;
}
