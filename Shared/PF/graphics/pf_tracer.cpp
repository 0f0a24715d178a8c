#include "pf_tracer.h"

#include <potracelib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWordBits = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);
// Curve pieces are sampled this finely to measure areas.
constexpr int kAreaSamples = 16;

potrace_bitmap_t* NewBitmap(int width, int height)
{
    auto* bitmap = static_cast<potrace_bitmap_t*>(std::calloc(1, sizeof(potrace_bitmap_t)));
    if (!bitmap)
        return nullptr;
    bitmap->w = width;
    bitmap->h = height;
    bitmap->dy = (width + kWordBits - 1) / kWordBits;
    const size_t words = static_cast<size_t>(bitmap->dy) * static_cast<size_t>(height);
    bitmap->map = static_cast<potrace_word*>(std::calloc(words ? words : 1, sizeof(potrace_word)));
    if (!bitmap->map) {
        std::free(bitmap);
        return nullptr;
    }
    return bitmap;
}

bool IsDark(const uint8_t* pixel)
{
    return pixel[0] + pixel[1] + pixel[2] < 3 * 128;
}

// The end point of a curve's last piece: where its outline starts.
potrace_dpoint_t StartOf(const potrace_curve_t& curve)
{
    return curve.c[curve.n - 1][2];
}

// Twice the signed area under the polygon through the curve's samples.
double TwiceSignedArea(const potrace_curve_t& curve)
{
    double sum = 0;
    potrace_dpoint_t at = StartOf(curve);
    const auto lineTo = [&](potrace_dpoint_t to) {
        sum += at.x * to.y - to.x * at.y;
        at = to;
    };
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t* c = curve.c[i];
        if (curve.tag[i] == POTRACE_CORNER) {
            lineTo(c[1]);
            lineTo(c[2]);
            continue;
        }
        const potrace_dpoint_t p0 = at;
        for (int k = 1; k <= kAreaSamples; ++k) {
            const double t = static_cast<double>(k) / kAreaSamples, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            lineTo({a * p0.x + b * c[0].x + d * c[1].x + e * c[2].x, a * p0.y + b * c[0].y + d * c[1].y + e * c[2].y});
        }
    }
    return sum;
}

// Positions are written on a grid of binary fractions of a pixel, finer than
// the eye sees: the pieces' offsets then add up exactly, also in a reader's
// single precision, so that an outline ends on the point it began at and
// closes there without a tiny extra piece.
constexpr double kGrid = 256.0;

double OnGrid(double v)
{
    return std::round(v * kGrid) / kGrid;
}

// Numbers as PostScript reads them: a point, whatever the process locale,
// and every digit of a grid position.
void WriteNumbers(FILE* file, std::initializer_list<double> values, const char* operation)
{
    char text[64];
    for (double value : values) {
        const auto written = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 8);
        std::fwrite(text, 1, static_cast<size_t>(written.ptr - text), file);
        std::fputc(' ', file);
    }
    std::fprintf(file, "%s\n", operation);
}

void WriteOutline(FILE* file, const potrace_curve_t& curve)
{
    const auto grid = [](potrace_dpoint_t p) { return potrace_dpoint_t{OnGrid(p.x), OnGrid(p.y)}; };
    potrace_dpoint_t at = grid(StartOf(curve));
    WriteNumbers(file, {at.x, at.y}, "moveto");
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t c0 = grid(curve.c[i][0]), c1 = grid(curve.c[i][1]), c2 = grid(curve.c[i][2]);
        if (curve.tag[i] == POTRACE_CORNER) {
            WriteNumbers(file, {c1.x - at.x, c1.y - at.y}, "rlineto");
            WriteNumbers(file, {c2.x - c1.x, c2.y - c1.y}, "rlineto");
        } else {
            WriteNumbers(file, {c0.x - at.x, c0.y - at.y, c1.x - at.x, c1.y - at.y, c2.x - at.x, c2.y - at.y},
                         "rcurveto");
        }
        at = c2;
    }
    std::fprintf(file, "closepath\n");
}

}  // namespace

PF_Tracer::PF_Tracer(const PF_TraceBitmap& bitmap)
{
    if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels || bitmap.planes < 3)
        return;
    fBitmap = NewBitmap(bitmap.width, bitmap.height);
    if (!fBitmap)
        return;
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.planes);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * rowBytes;
        potrace_word* line = fBitmap->map + static_cast<ptrdiff_t>(y) * fBitmap->dy;
        for (int x = 0; x < bitmap.width; ++x)
            if (IsDark(row + static_cast<size_t>(x) * static_cast<size_t>(bitmap.planes)))
                line[x / kWordBits] |= potrace_word(1) << (kWordBits - 1 - x % kWordBits);
    }
}

PF_Tracer::~PF_Tracer()
{
    if (fState)
        potrace_state_free(fState);
    if (fBitmap) {
        std::free(fBitmap->map);
        std::free(fBitmap);
    }
}

bool PF_Tracer::FitSplines(const PF_TraceFitting& fitting)
{
    if (fState) {
        potrace_state_free(fState);
        fState = nullptr;
    }
    if (!fBitmap)
        return true;
    potrace_param_t* param = potrace_param_default();
    if (!param)
        return false;
    // A corner threshold of 60 degrees is the tracer's default sharpness;
    // 180 degrees would make every turn a corner.
    param->alphamax = std::clamp(1.0 * (180.0 - fitting.cornerThreshold) / 120.0, 0.0, 1.3334);
    param->opttolerance = std::max(0.0, 0.5 * static_cast<double>(fitting.errorThreshold));
    param->opticurve = fitting.lineThreshold > 0 ? 1 : 0;
    param->turdsize = std::max(0, fitting.speckArea);
    potrace_state_t* state = potrace_trace(param, fBitmap);
    potrace_param_free(param);
    if (!state || state->status != POTRACE_STATUS_OK) {
        if (state)
            potrace_state_free(state);
        return false;
    }
    fState = state;
    return true;
}

int PF_Tracer::CountOutlines() const
{
    int n = 0;
    for (const potrace_path_t* path = fState ? fState->plist : nullptr; path; path = path->next)
        ++n;
    return n;
}

double PF_Tracer::FittedArea() const
{
    double area = 0;
    for (const potrace_path_t* path = fState ? fState->plist : nullptr; path; path = path->next)
        if (path->curve.n > 0)
            area += (path->sign == '+' ? 0.5 : -0.5) * std::fabs(TwiceSignedArea(path->curve));
    return area;
}

int PF_Tracer::WriteEPS(const char* path, const char* name, int llx, int lly, int urx, int ury) const
{
    // Only a plain file is replaced: a pipe with no reader would hold the
    // writer forever, and a link would send the outlines somewhere else.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno ? errno : EIO;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return EINVAL;
    }
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        return EIO;
    }
    std::fprintf(file, "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: Zavo\n%%%%Title: %s\n", name ? name : "");
    std::fprintf(file, "%%%%BoundingBox: %d %d %d %d\n%%%%EndComments\n0 setgray\n", llx, lly, urx, ury);
    // Each dark area is written with its holes and filled once; the holes'
    // own dark islands follow as areas of their own.
    for (const potrace_path_t* path = fState ? fState->plist : nullptr; path; path = path->next) {
        if (path->sign != '+' || path->curve.n == 0)
            continue;
        WriteOutline(file, path->curve);
        for (const potrace_path_t* hole = path->childlist; hole; hole = hole->sibling)
            if (hole->curve.n > 0)
                WriteOutline(file, hole->curve);
        std::fprintf(file, "fill\n");
    }
    std::fprintf(file, "showpage\n%%%%EOF\n");
    const bool failed = std::ferror(file) != 0;
    const int closed = std::fclose(file);
    return failed || closed != 0 ? (errno ? errno : EIO) : 0;
}
