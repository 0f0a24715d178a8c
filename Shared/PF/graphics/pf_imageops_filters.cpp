// Whole-image filters of 32-bit images: convolution, alpha erosion and
// dilation, four blurs, the median filter, tone curve, noise and turbulence.
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_imageops_p.h"
#include "pf_math.h"
#include "pf_randomnumbergenerator.h"
#include "pf_vector2.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>  // random(): noise without a generator of the caller's
#include <cstring>
#include <limits>
#include <vector>

using namespace pf_imageops_detail;

namespace {

constexpr int kChannels = 4;  // a, r, g, b: the byte order of a 32-bit pixel
constexpr int kAlpha = 0;

// A separate 32-bit destination that can take every pixel of a 32-bit source.
bool IsFilterPair(const PF_image* src, const PF_image* dst)
{
    return Is32(src) && Is32(dst) && dst->fWidth >= src->fWidth && dst->fHeight >= src->fHeight &&
           src->fPixels != dst->fPixels;
}

// --- Separable in-place filtering ---
//
// A line (a row, or a column) is copied with `pad` clamped values on each side
// into a buffer, filtered from there and written back, so writing in place never
// disturbs values still to be read. Columns are handled in blocks of adjacent
// columns so that each pass walks memory row by row.

constexpr int kColumnBlock = 16;

// Reads `count` pixels of a line starting at `first` with `step` bytes between
// pixels, for the channels [firstChannel, firstChannel + channelCount), into
// buffer positions pad .. pad + count - 1 and clamps the ends.
template <typename T>
void LoadLine(const uint8_t* first, ptrdiff_t step, int count, int firstChannel, int channelCount, int pad,
              int stride, int lane, T* buffer)
{
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channelCount; ++c)
            buffer[static_cast<size_t>(pad + i) * stride + lane * channelCount + c] =
                static_cast<T>(first[i * step + firstChannel + c]);
    for (int i = 0; i < pad; ++i)
        for (int c = 0; c < channelCount; ++c) {
            buffer[static_cast<size_t>(i) * stride + lane * channelCount + c] =
                buffer[static_cast<size_t>(pad) * stride + lane * channelCount + c];
            buffer[static_cast<size_t>(pad + count + i) * stride + lane * channelCount + c] =
                buffer[static_cast<size_t>(pad + count - 1) * stride + lane * channelCount + c];
        }
}

// What a separable pass needs to know about the image.
struct PassGeometry {
    const PF_image* img;
    int firstChannel;  // 0 for all four channels, kAlpha alone otherwise
    int channelCount;  // 4 or 1
};

// Runs `rowFilter` over every row, then `columnFilter` over every column, with
// lines padded by rowPad and columnPad values. A filter gets the padded buffer,
// the number of positions, the lanes side by side in the buffer (stride values
// per position) and an output array of count x stride values.
template <typename T, typename RowFilter, typename ColumnFilter>
void SeparablePasses(const PassGeometry& g, int rowPad, RowFilter rowFilter, int columnPad, ColumnFilter columnFilter)
{
    const PF_image* img = g.img;
    const int cc = g.channelCount;
    const size_t positions = std::max(static_cast<size_t>(img->fWidth) + 2 * static_cast<size_t>(rowPad),
                                      static_cast<size_t>(img->fHeight) + 2 * static_cast<size_t>(columnPad));
    std::vector<T> buffer(positions * kColumnBlock * cc);
    std::vector<int> out(static_cast<size_t>(std::max(img->fWidth, img->fHeight)) * kColumnBlock * cc);

    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* row = Row(img, y);
        LoadLine(row, kChannels, img->fWidth, g.firstChannel, cc, rowPad, cc, 0, buffer.data());
        rowFilter(buffer.data(), img->fWidth, cc, out.data());
        for (int x = 0; x < img->fWidth; ++x)
            for (int c = 0; c < cc; ++c)
                row[x * kChannels + g.firstChannel + c] = static_cast<uint8_t>(out[static_cast<size_t>(x) * cc + c]);
    }
    for (int x0 = 0; x0 < img->fWidth; x0 += kColumnBlock) {
        const int lanes = std::min(kColumnBlock, img->fWidth - x0);
        const int stride = lanes * cc;
        for (int lane = 0; lane < lanes; ++lane)
            LoadLine(Pixel(img, x0 + lane, 0), img->fRowBytes, img->fHeight, g.firstChannel, cc, columnPad, stride,
                     lane, buffer.data());
        columnFilter(buffer.data(), img->fHeight, stride, out.data());
        for (int y = 0; y < img->fHeight; ++y) {
            uint8_t* p = Pixel(img, x0, y);
            for (int lane = 0; lane < lanes; ++lane)
                for (int c = 0; c < cc; ++c)
                    p[lane * kChannels + g.firstChannel + c] =
                        static_cast<uint8_t>(out[static_cast<size_t>(y) * stride + lane * cc + c]);
        }
    }
}

template <typename T, typename Filter>
void SeparablePasses(const PassGeometry& g, int pad, Filter filter)
{
    SeparablePasses<T>(g, pad, filter, pad, filter);
}

// Taps more than `length` positions from the centre read the end pixel of every
// line of that length, so their weights merge into the taps at +-length: the
// kernel never outgrows the line, whatever the radius. *pad gets the new half-width.
template <typename T>
std::vector<T> FoldedForLength(const std::vector<T>& weights, int length, int* pad)
{
    const int b = static_cast<int>(weights.size() - 1) / 2;
    const int kept = std::min(b, length);
    std::vector<T> folded(static_cast<size_t>(2 * kept + 1), T{});
    for (int j = 0; j <= 2 * b; ++j)
        folded[static_cast<size_t>(std::clamp(j - b, -kept, kept) + kept)] += weights[j];
    *pad = kept;
    return folded;
}

// Weighted sums over 2b + 1 taps with integer weights, divided by their total.
void ConvolveInteger(const std::vector<int64_t>& weights, int64_t total, const int64_t* in, int count, int stride,
                     int* out)
{
    const size_t taps = weights.size();
    if (stride == 1) {
        // One channel (the alpha blurs): a plain running sum, no lane buffer.
        for (int i = 0; i < count; ++i) {
            int64_t sum = 0;
            const int64_t* v = in + i;
            for (size_t j = 0; j < taps; ++j)
                sum += weights[j] * v[j];
            out[i] = static_cast<int>(std::min<int64_t>(255, sum / total));
        }
        return;
    }
    std::vector<int64_t> acc(static_cast<size_t>(stride));
    for (int i = 0; i < count; ++i) {
        std::fill(acc.begin(), acc.end(), 0);
        for (size_t j = 0; j < taps; ++j) {
            const int64_t w = weights[j];
            const int64_t* v = in + (i + j) * static_cast<size_t>(stride);
            for (int q = 0; q < stride; ++q)
                acc[q] += w * v[q];
        }
        for (int q = 0; q < stride; ++q)
            out[static_cast<size_t>(i) * stride + q] = static_cast<int>(std::min<int64_t>(255, acc[q] / total));
    }
}

// The four channels of a pixel as one vector, so the Gaussian's float path
// filters them together.
typedef float Float4 __attribute__((vector_size(16)));

typedef uint8_t Byte4 __attribute__((vector_size(4)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load4(const uint8_t* p)
{
    Byte4 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_convertvector(bytes, Float4);
}

// Limited to 255 and truncated, as the scalar sums of the other blurs are.
inline void Store4(Float4 v, uint8_t* p)
{
    const Float4 top{255.0f, 255.0f, 255.0f, 255.0f};
    const Float4 limited = v < top ? v : top;
    const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(limited, Int4), Byte4);
    std::memcpy(p, &bytes, sizeof bytes);
}

// --- Integer-weighted blurs in exact float arithmetic ---
//
// Sums of 8-bit values with integer weights stay exact in floats while they
// stay below 2^24, and so does the quotient found below, so four sums at a
// time give the results of 64-bit integer arithmetic.

constexpr int64_t kLargestExactFloatTotal = (int64_t{1} << 24) / 256;

// sum / total rounded down, limited to 255: the float quotient, corrected by
// one where its rounding crossed an integer.
inline Int4 ExactQuotient(Float4 sum, float total, float inverse)
{
    const Float4 top{255.0f, 255.0f, 255.0f, 255.0f};
    Float4 q = __builtin_convertvector(__builtin_convertvector(sum * inverse, Int4), Float4);
    q += __builtin_convertvector(q * total > sum, Float4);           // a true lane is -1
    q -= __builtin_convertvector((q + 1.0f) * total <= sum, Float4);
    return __builtin_convertvector(q < top ? q : top, Int4);
}

inline Float4 LoadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreInt4(Int4 v, int* p)
{
    std::memcpy(p, &v, sizeof v);
}

// As ConvolveInteger, four outputs at a time: along the line when it has one
// lane, across the lanes otherwise.
void ConvolveExactFloat(const std::vector<float>& weights, float total, const float* in, int count, int stride,
                        int* out)
{
    const size_t taps = weights.size();
    const float inverse = 1.0f / total;
    const float* w = weights.data();
    // Outputs o .. o + 3 lie four consecutive values apart by `step` in the buffer.
    // Two sums take the taps in turn, so that each addition need not wait for
    // the one before; the sums are exact, so their order changes nothing.
    const auto four = [&](size_t first, size_t step, int* to) {
        Float4 even{0, 0, 0, 0}, odd{0, 0, 0, 0};
        size_t j = 0;
        for (; j + 1 < taps; j += 2) {
            even += w[j] * LoadFloat4(in + first + j * step);
            odd += w[j + 1] * LoadFloat4(in + first + (j + 1) * step);
        }
        if (j < taps)
            even += w[j] * LoadFloat4(in + first + j * step);
        StoreInt4(ExactQuotient(even + odd, total, inverse), to);
    };
    const auto one = [&](size_t first, size_t step) {
        float sum = 0.0f;
        for (size_t j = 0; j < taps; ++j)
            sum += weights[j] * in[first + j * step];
        Float4 v{sum, 0, 0, 0};
        return ExactQuotient(v, total, inverse)[0];
    };
    const size_t lanes = static_cast<size_t>(stride);
    if (lanes == 1) {
        int i = 0;
        for (; i + 4 <= count; i += 4)
            four(static_cast<size_t>(i), 1, out + i);
        for (; i < count; ++i)
            out[i] = one(static_cast<size_t>(i), 1);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const size_t first = static_cast<size_t>(i) * lanes;
        size_t q = 0;
        for (; q + 4 <= lanes; q += 4)
            four(first + q, lanes, out + first + q);
        for (; q < lanes; ++q)
            out[first + q] = one(first + q, lanes);
    }
}

// Rows with rowWeights, then columns with columnWeights (non-negative integers,
// each summing to total).
void IntegerSeparable(const PassGeometry& g, const std::vector<int64_t>& rowWeights,
                      const std::vector<int64_t>& columnWeights, int64_t total)
{
    const int rowPad = static_cast<int>(rowWeights.size() - 1) / 2;
    const int columnPad = static_cast<int>(columnWeights.size() - 1) / 2;
    if (total > kLargestExactFloatTotal) {
        SeparablePasses<int64_t>(
            g, rowPad,
            [&](const int64_t* in, int count, int stride, int* out) {
                ConvolveInteger(rowWeights, total, in, count, stride, out);
            },
            columnPad,
            [&](const int64_t* in, int count, int stride, int* out) {
                ConvolveInteger(columnWeights, total, in, count, stride, out);
            });
        return;
    }
    const std::vector<float> rows(rowWeights.begin(), rowWeights.end());
    const std::vector<float> columns(columnWeights.begin(), columnWeights.end());
    const float sum = static_cast<float>(total);
    SeparablePasses<float>(
        g, rowPad, [&](const float* in, int count, int stride, int* out) { ConvolveExactFloat(rows, sum, in, count, stride, out); },
        columnPad,
        [&](const float* in, int count, int stride, int* out) {
            ConvolveExactFloat(columns, sum, in, count, stride, out);
        });
}

// `lanes` lines side by side: position i of lane k is line[i * lanes + k]. The
// lines hold `pad` clamped values before and after their `count` pixels. Lanes
// are summed four at a time in registers.
void ConvolveLanes(const std::vector<float>& weights, const Float4* line, int count, int lanes, Float4* out)
{
    const size_t taps = weights.size();
    const float* w = weights.data();
    for (int i = 0; i < count; ++i) {
        const Float4* window = line + static_cast<size_t>(i) * lanes;
        Float4* result = out + static_cast<size_t>(i) * lanes;
        int k = 0;
        for (; k + 4 <= lanes; k += 4) {
            Float4 a0{0, 0, 0, 0}, a1{0, 0, 0, 0}, a2{0, 0, 0, 0}, a3{0, 0, 0, 0};
            const Float4* v = window + k;
            for (size_t j = 0; j < taps; ++j, v += lanes) {
                a0 += w[j] * v[0];
                a1 += w[j] * v[1];
                a2 += w[j] * v[2];
                a3 += w[j] * v[3];
            }
            result[k] = a0;
            result[k + 1] = a1;
            result[k + 2] = a2;
            result[k + 3] = a3;
        }
        for (; k < lanes; ++k) {
            Float4 a{0, 0, 0, 0};
            const Float4* v = window + k;
            for (size_t j = 0; j < taps; ++j, v += lanes)
                a += w[j] * *v;
            result[k] = a;
        }
    }
}

void PadLanes(Float4* line, int count, int lanes, int pad)
{
    for (int i = 0; i < pad; ++i)
        for (int k = 0; k < lanes; ++k) {
            line[static_cast<size_t>(i) * lanes + k] = line[static_cast<size_t>(pad) * lanes + k];
            line[static_cast<size_t>(pad + count + i) * lanes + k] = line[static_cast<size_t>(pad + count - 1) * lanes + k];
        }
}

// Filters `lanes` parallel lines of `count` pixels in place: pixel i of lane k
// is at first + k * laneStep + i * step (bytes).
void GaussianFloatLines(const std::vector<float>& weights, int pad, uint8_t* first, ptrdiff_t laneStep,
                        ptrdiff_t step, int count, int lanes, std::vector<Float4>& line, std::vector<Float4>& out)
{
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < lanes; ++k)
            line[static_cast<size_t>(pad + i) * lanes + k] = Load4(first + k * laneStep + i * step);
    PadLanes(line.data(), count, lanes, pad);
    ConvolveLanes(weights, line.data(), count, lanes, out.data());
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < lanes; ++k)
            Store4(out[static_cast<size_t>(i) * lanes + k], first + k * laneStep + i * step);
}

// The column pass walks the image row by row: a ring holds the unfiltered
// rows y - pad .. y + pad (clamped at the ends) while row y is written.
void GaussianFloatColumns(const PF_image* img, const std::vector<float>& weights, int pad)
{
    const int w = img->fWidth;
    const int h = img->fHeight;
    const int taps = 2 * pad + 1;
    std::vector<Float4> ring(static_cast<size_t>(taps) * w);
    std::vector<const Float4*> window(static_cast<size_t>(taps));
    auto load = [&](int slot, int y) {
        const uint8_t* row = Row(img, std::clamp(y, 0, h - 1));
        Float4* to = ring.data() + static_cast<size_t>(slot) * w;
        for (int x = 0; x < w; ++x)
            to[x] = Load4(row + x * kChannels);
    };
    for (int j = 0; j < taps; ++j)
        load(j, j - pad);
    int oldest = 0;  // the slot of row y - pad
    for (int y = 0; y < h; ++y) {
        for (int j = 0; j < taps; ++j)
            window[j] = ring.data() + static_cast<size_t>((oldest + j) % taps) * w;
        uint8_t* row = Row(img, y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            Float4 a0{0, 0, 0, 0}, a1{0, 0, 0, 0}, a2{0, 0, 0, 0}, a3{0, 0, 0, 0};
            for (int j = 0; j < taps; ++j) {
                const Float4* v = window[j] + x;
                a0 += weights[j] * v[0];
                a1 += weights[j] * v[1];
                a2 += weights[j] * v[2];
                a3 += weights[j] * v[3];
            }
            Store4(a0, row + x * kChannels);
            Store4(a1, row + (x + 1) * kChannels);
            Store4(a2, row + (x + 2) * kChannels);
            Store4(a3, row + (x + 3) * kChannels);
        }
        for (; x < w; ++x) {
            Float4 a{0, 0, 0, 0};
            for (int j = 0; j < taps; ++j)
                a += weights[j] * window[j][x];
            Store4(a, row + x * kChannels);
        }
        // Row y + pad + 1 is still unfiltered: only rows up to y have been written.
        load(oldest, y + pad + 1);
        oldest = (oldest + 1) % taps;
    }
}

// Rows in blocks of adjacent rows filtered together, then columns.
void GaussianFloat(const PF_image* img, const std::vector<float>& weights)
{
    int pad = 0;
    const std::vector<float> rowWeights = FoldedForLength(weights, img->fWidth, &pad);
    std::vector<Float4> line(static_cast<size_t>(img->fWidth + 2 * pad) * kColumnBlock);
    std::vector<Float4> out(static_cast<size_t>(img->fWidth) * kColumnBlock);
    for (int y0 = 0; y0 < img->fHeight; y0 += kColumnBlock)
        GaussianFloatLines(rowWeights, pad, Row(img, y0), img->fRowBytes, kChannels, img->fWidth,
                           std::min(kColumnBlock, img->fHeight - y0), line, out);
    const std::vector<float> columnWeights = FoldedForLength(weights, img->fHeight, &pad);
    GaussianFloatColumns(img, columnWeights, pad);
}

void SmoothBlur(const PF_image* img, int radius)
{
    if (!Is32(img) || radius < 1)
        return;
    const int b = radius == 1 ? 1 : (radius <= 61 ? radius / 2 : 30);
    std::vector<int64_t> weights(static_cast<size_t>(2 * b + 1));
    int64_t total = 0;
    for (int k = 0; k <= 2 * b; ++k) {
        const double t = std::min(1.0, std::abs(k - b) / static_cast<double>(b));
        weights[k] = RoundToInt((b + 1) - b * (3 * t * t - 2 * t * t * t));
        total += weights[k];
    }
    total = std::max<int64_t>(total, 1);
    IntegerSeparable({img, kAlpha, 1}, weights, weights, total);
}

// Width of the box of the quick blurs: odd for every radius below 256.
int QuickBoxWidth(int radius)
{
    const float h = static_cast<float>(std::min(std::max(radius, 1), 256)) * 0.5f;
    int m = RoundToInt(h);
    if (m % 2 == 0)
        m = h < static_cast<float>(m) ? m - 1 : m + 1;
    return std::clamp(m, 3, 128);
}

// Two box passes along a line, each the truncated mean of f values starting
// f / 2 before the position, with clamped ends. The first pass keeps its
// results in the buffer so the second reads them.
void BoxTwice(int f, int64_t* in, int count, int stride, int* out)
{
    const int pad = f;  // the buffer was padded by f on each side
    const int lead = f / 2;
    std::vector<int64_t> sums(static_cast<size_t>(stride));
    std::vector<int64_t> pass(static_cast<size_t>(count) * stride);
    for (int round = 0; round < 2; ++round) {
        std::fill(sums.begin(), sums.end(), 0);
        // Window of position 0: buffer positions pad - lead .. pad - lead + f - 1.
        for (int k = 0; k < f; ++k)
            for (int q = 0; q < stride; ++q)
                sums[q] += in[static_cast<size_t>(pad - lead + k) * stride + q];
        for (int i = 0; i < count; ++i) {
            for (int q = 0; q < stride; ++q) {
                pass[static_cast<size_t>(i) * stride + q] = sums[q] / f;
                sums[q] += in[static_cast<size_t>(pad - lead + f + i) * stride + q] -
                           in[static_cast<size_t>(pad - lead + i) * stride + q];
            }
        }
        if (round == 1)
            break;
        // The second pass reads the first one's results, clamped at the ends again.
        for (int i = 0; i < count; ++i)
            for (int q = 0; q < stride; ++q)
                in[static_cast<size_t>(pad + i) * stride + q] = pass[static_cast<size_t>(i) * stride + q];
        for (int i = 0; i < pad; ++i)
            for (int q = 0; q < stride; ++q) {
                in[static_cast<size_t>(i) * stride + q] = in[static_cast<size_t>(pad) * stride + q];
                in[static_cast<size_t>(pad + count + i) * stride + q] =
                    in[static_cast<size_t>(pad + count - 1) * stride + q];
            }
    }
    for (size_t i = 0; i < pass.size(); ++i)
        out[i] = static_cast<int>(pass[i]);
}

void QuickBlur(const PF_image* img, int radius, int firstChannel, int channelCount)
{
    if (!Is32(img))
        return;
    const int f = QuickBoxWidth(radius);
    SeparablePasses<int64_t>({img, firstChannel, channelCount}, f,
                             [&](int64_t* in, int count, int stride, int* out) { BoxTwice(f, in, count, stride, out); });
}

// The Gaussian's half-width is held here; the taps beyond a line's length are
// merged into its end taps anyway (FoldedForLength).
constexpr int kMaxGaussianHalfWidth = 1 << 15;

struct GaussianTaps {
    int halfWidth = 0;
    std::vector<float> raw;  // G_j
    float smallest = 0.0f;   // the smallest G_j above 1e-6; 0 when there is none
};

GaussianTaps Gaussian(float sigma)
{
    GaussianTaps taps;
    const double doubled = 2.0 * static_cast<double>(sigma);
    taps.halfWidth = std::max(2, static_cast<int>(std::min(doubled, static_cast<double>(kMaxGaussianHalfWidth))) + 1);
    taps.halfWidth = std::min(taps.halfWidth, kMaxGaussianHalfWidth);
    const int b = taps.halfWidth;
    const float norm = std::sqrt(2.0f * 3.14159265358979f * sigma * sigma);
    taps.raw.resize(static_cast<size_t>(2 * b + 1));
    for (int j = 0; j <= 2 * b; ++j) {
        const float d = static_cast<float>(std::abs(j - b));
        taps.raw[j] = std::exp(-(d * d) / (2.0f * sigma * sigma)) / norm;
        if (taps.raw[j] > 1e-6f && (taps.smallest == 0.0f || taps.raw[j] < taps.smallest))
            taps.smallest = taps.raw[j];
    }
    return taps;
}

void GaussianBlur(const PF_image* img, float sigma, bool floatPath, int firstChannel, int channelCount)
{
    if (!Is32(img) || !(sigma >= 1e-6f))
        return;
    const GaussianTaps taps = Gaussian(std::min(sigma, 1e30f));
    if (taps.smallest == 0.0f)
        return;
    const PassGeometry geometry{img, firstChannel, channelCount};
    if (floatPath) {
        std::vector<float> weights(taps.raw.size());
        float sum = 0.0f;
        for (size_t j = 0; j < weights.size(); ++j)
            sum += weights[j] = taps.raw[j] / taps.smallest;
        for (float& w : weights)
            w /= sum;
        GaussianFloat(img, weights);
        return;
    }
    std::vector<int64_t> weights(taps.raw.size());
    int64_t total = 0;
    for (size_t j = 0; j < weights.size(); ++j)
        total += weights[j] = RoundToInt(taps.raw[j] / taps.smallest);
    total = std::max<int64_t>(total, 1);
    int pad = 0;
    IntegerSeparable(geometry, FoldedForLength(weights, img->fWidth, &pad), FoldedForLength(weights, img->fHeight, &pad),
                     total);
}

// --- Convolution with a square kernel ---

struct Convolved {
    int value[kChannels];  // a, r, g, b, each limited to 0..255
};

bool IsUsableKernel(const PF_filterKernel* kernel)
{
    return kernel && kernel->fRadius >= 0 && kernel->fRadius <= PF_filterKernel::kMaxRadius && kernel->fTotal != 0;
}

Convolved ConvolveAt(const PF_image* src, const PF_filterKernel& k, int x, int y)
{
    const int r = k.fRadius;
    int64_t sums[kChannels] = {};
    int64_t outside = 0;
    for (int ky = 0; ky <= 2 * r; ++ky) {
        const int sy = y - r + ky;
        for (int kx = 0; kx <= 2 * r; ++kx) {
            const int sx = x - r + kx;
            const int64_t w = k.fWeights[ky][kx];
            if (sy < 0 || sy >= src->fHeight || sx < 0 || sx >= src->fWidth) {
                outside += w;
                continue;
            }
            const uint8_t* p = Pixel(src, sx, sy);
            for (int c = 0; c < kChannels; ++c)
                sums[c] += w * p[c];
        }
    }
    const bool inside = x >= r && y >= r && x + r < src->fWidth && y + r < src->fHeight;
    const int64_t divisor = inside ? k.fTotal : std::max<int64_t>(1, k.fTotal - outside);
    Convolved result;
    for (int c = 0; c < kChannels; ++c)
        result.value[c] = static_cast<int>(std::clamp<int64_t>(sums[c] / divisor, 0, 255));
    return result;
}

// A kernel's nonzero weights as steps from the output pixel's address; usable
// where every tap lies inside the source. Empty when the sums could leave 32 bits.
struct Tap {
    ptrdiff_t step;
    int32_t weight;
};

std::vector<Tap> InsideTaps(const PF_image* src, const PF_filterKernel& k)
{
    std::vector<Tap> taps;
    int64_t reach = 0;
    const int r = k.fRadius;
    for (int ky = 0; ky <= 2 * r; ++ky)
        for (int kx = 0; kx <= 2 * r; ++kx) {
            const int32_t w = k.fWeights[ky][kx];
            if (w == 0)
                continue;
            reach += std::abs(static_cast<int64_t>(w)) * 255;
            taps.push_back({static_cast<ptrdiff_t>(ky - r) * src->fRowBytes + (kx - r) * kChannels, w});
        }
    if (reach > INT32_MAX)
        taps.clear();
    return taps;
}

// ConvolveAt for a pixel whose every tap lies inside the source, the four
// channels side by side. The quotient is taken in double precision: the sums
// and the total are exact there, and a rounded quotient that lands within
// 0..255 is at most 2^-44 away from the true one, while a true quotient is at
// least 1 / |total| > 2^-31 short of the next whole number, so cutting the
// fraction gives the integer division's result.
Convolved ConvolveInside(const uint8_t* centre, const std::vector<Tap>& taps, int32_t total)
{
    using Lanes = int32_t __attribute__((vector_size(16)));
    using Reals = double __attribute__((vector_size(32)));
    Lanes sums = {};
    for (const Tap& tap : taps) {
        const uint8_t* p = centre + tap.step;
        sums += tap.weight * Lanes{p[0], p[1], p[2], p[3]};
    }
    const Reals quotients = __builtin_convertvector(sums, Reals) / static_cast<double>(total);
    Convolved result;
    for (int c = 0; c < kChannels; ++c)
        result.value[c] = static_cast<int>(std::clamp(quotients[c], 0.0, 255.0));
    return result;
}

// ConvolveInside for a run of pixels on one row, two at a time, for the small
// kernels interface filters use: every sum fits 16 bits (kShortReach) and the
// total lies in 1..kLargestShortTotal. Each quotient is cut towards zero as
// the integer division does: sums of 256 totals or more all give 255, so they
// are cut there first; then the product with the rounded-up reciprocal
// M = ceil(65536 / total), shifted down 16 bits, is the quotient or one more,
// which the remainder tells and corrects.
constexpr int32_t kShortReach = INT16_MAX;
constexpr int32_t kLargestShortTotal = INT16_MAX / 256;

using ShortLanes = int16_t __attribute__((vector_size(16)));
using WideLanes = uint32_t __attribute__((vector_size(32)));
using PairBytes = uint8_t __attribute__((vector_size(8)));

void KeepChannels(const PF_image* src, const PF_image* dst, int y, bool alphaFiltered, bool colorFiltered)
{
    const uint8_t* s = Pixel(src, 0, y);
    uint8_t* d = Pixel(dst, 0, y);
    for (int x = 0; x < src->fWidth; ++x, s += kChannels, d += kChannels) {
        if (!alphaFiltered)
            d[kAlpha] = s[kAlpha];
        if (!colorFiltered)
            std::memcpy(d + 1, s + 1, kChannels - 1);
    }
}

bool FitsShortRun(const std::vector<Tap>& taps, int32_t total)
{
    int64_t reach = 0;
    for (const Tap& tap : taps)
        reach += std::abs(static_cast<int64_t>(tap.weight)) * 255;
    return !taps.empty() && reach <= kShortReach && total >= 1 && total <= kLargestShortTotal;
}

// Returns the pixels done: an odd one at the end is left to the caller.
size_t ConvolveInsideShortRun(const uint8_t* centre, uint8_t* out, size_t pixels, const std::vector<Tap>& taps,
                              int32_t total)
{
    constexpr size_t kStep = sizeof(PairBytes);
    const auto divisor = static_cast<int16_t>(total);
    const int16_t limit = static_cast<int16_t>(256 * total);
    const uint32_t reciprocal = (65536u + static_cast<uint32_t>(total) - 1) / static_cast<uint32_t>(total);
    const size_t bytes = pixels / 2 * 2 * kChannels;
    for (size_t i = 0; i < bytes; i += kStep) {
        ShortLanes sums = {};
        for (const Tap& tap : taps) {
            PairBytes source;
            std::memcpy(&source, centre + tap.step + i, kStep);
            sums += static_cast<int16_t>(tap.weight) * __builtin_convertvector(source, ShortLanes);
        }
        sums = sums < 0 ? ShortLanes{} : sums;
        const ShortLanes dividend = sums > limit ? ShortLanes{} + limit : sums;
        ShortLanes quotient =
            __builtin_convertvector((__builtin_convertvector(dividend, WideLanes) * reciprocal) >> 16, ShortLanes);
        quotient += dividend - quotient * divisor < 0;  // a true comparison is -1
        quotient = quotient > 255 ? ShortLanes{} + 255 : quotient;
        const PairBytes result = __builtin_convertvector(quotient, PairBytes);
        std::memcpy(out + i, &result, kStep);
    }
    return pixels / 2 * 2;
}

template <typename Better>
void AlphaRankFilter(const PF_image* src, const PF_image* dst, int radius, uint8_t start, Better better)
{
    if (!Is32(src) || !Is32(dst) || src->fPixels == dst->fPixels)
        return;
    const int64_t r = std::max(radius, 0);
    for (int y = 0; y < dst->fHeight; ++y)
        for (int x = 0; x < dst->fWidth; ++x) {
            uint8_t value = start;
            const int64_t top = std::max<int64_t>(0, y - r), bottom = std::min<int64_t>(src->fHeight - 1, y + r);
            const int64_t left = std::max<int64_t>(0, x - r), right = std::min<int64_t>(src->fWidth - 1, x + r);
            for (int64_t row = top; row <= bottom; ++row)
                for (int64_t col = left; col <= right; ++col)
                    if ((col - x) * (col - x) + (row - y) * (row - y) <= r * r)
                        value = better(value, Pixel(src, static_cast<int>(col), static_cast<int>(row))[kAlpha]);
            Pixel(dst, x, y)[kAlpha] = value;
        }
}

// --- Median ---

// Per-channel histograms of r, g, b over a window of pixels. Each channel keeps
// its last median and the count of values below it: a window sliding one
// column moves the median a few bins, not a walk from the bottom.
class WindowHistogram {
public:
    void Clear()
    {
        std::memset(fBins, 0, sizeof fBins);
        std::memset(fMedian, 0, sizeof fMedian);
        std::memset(fBelow, 0, sizeof fBelow);
        fCount = 0;
    }
    void Column(const PF_image* img, int x, int top, int bottom, int sign)
    {
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* p = Pixel(img, x, y);
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = p[c + 1];
                fBins[c][v] += sign;
                if (v < fMedian[c])
                    fBelow[c] += sign;
            }
        }
        fCount += sign * (bottom - top + 1);
    }
    // The smallest value with at least count / 2 values at or below it.
    uint8_t Median(int c)
    {
        const int32_t rank = std::max<int32_t>(1, fCount / 2);
        int m = fMedian[c];
        int32_t below = fBelow[c];
        while (below >= rank && m > 0)
            below -= fBins[c][--m];
        while (m < 255 && below + fBins[c][m] < rank)
            below += fBins[c][m++];
        fMedian[c] = static_cast<uint8_t>(m);
        fBelow[c] = below;
        return static_cast<uint8_t>(m);
    }

private:
    // A window holds at most 511 x 511 pixels: 32 bits count them.
    int32_t fBins[3][256];
    uint8_t fMedian[3];
    int32_t fBelow[3];
    int32_t fCount = 0;
};

// --- Tone curve and noise ---

uint8_t ClampChannel(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

std::atomic<int> gTurbulenceSeed{0};

}  // namespace

void PF_ImageOps::FilterImage(const PF_image* src, const PF_image* dst, PF_filterKernel* kernel, bool color,
                              bool alpha)
{
    if ((!color && !alpha) || !IsUsableKernel(kernel) || !IsFilterPair(src, dst))
        return;
    // Pixels whose taps all lie inside take the short sum over the nonzero weights.
    const std::vector<Tap> taps = InsideTaps(src, *kernel);
    const int r = kernel->fRadius;
    const bool shortRuns = FitsShortRun(taps, kernel->fTotal) && src->fWidth > 2 * r;
    for (int y = 0; y < src->fHeight; ++y) {
        const bool insideRow = !taps.empty() && y >= r && y + r < src->fHeight;
        const int runEnd = insideRow && shortRuns
                               ? r + static_cast<int>(ConvolveInsideShortRun(
                                         Pixel(src, r, y), Pixel(dst, r, y),
                                         static_cast<size_t>(src->fWidth - 2 * r), taps, kernel->fTotal))
                               : r;
        for (int x = 0; x < src->fWidth; ++x) {
            if (x >= r && x < runEnd)
                continue;  // done by the run
            const bool inside = insideRow && x >= r && x + r < src->fWidth;
            const Convolved v =
                inside ? ConvolveInside(Pixel(src, x, y), taps, kernel->fTotal) : ConvolveAt(src, *kernel, x, y);
            uint8_t* d = Pixel(dst, x, y);
            for (int c = 0; c < kChannels; ++c)
                d[c] = static_cast<uint8_t>(v.value[c]);
        }
        // The channels left out keep the source's values.
        if (!alpha || !color)
            KeepChannels(src, dst, y, alpha, color);
    }
}

void PF_ImageOps::FilterAddImage(const PF_image* src, const PF_image* dst, PF_filterKernel* kernel)
{
    if (!IsUsableKernel(kernel) || !IsFilterPair(src, dst))
        return;
    // Pixels whose taps all lie inside take the sum over the nonzero weights,
    // a row's run of them at once when the sums are short.
    const std::vector<Tap> taps = InsideTaps(src, *kernel);
    const int r = kernel->fRadius;
    const bool shortRuns = FitsShortRun(taps, kernel->fTotal) && src->fWidth > 2 * r;
    std::vector<uint8_t> run(shortRuns ? static_cast<size_t>(src->fWidth - 2 * r) * kChannels : 0);
    for (int y = 0; y < src->fHeight; ++y) {
        const bool insideRow = !taps.empty() && y >= r && y + r < src->fHeight;
        const int runEnd = insideRow && shortRuns
                               ? r + static_cast<int>(ConvolveInsideShortRun(Pixel(src, r, y), run.data(),
                                                                             run.size() / kChannels, taps,
                                                                             kernel->fTotal))
                               : r;
        for (int x = 0; x < src->fWidth; ++x) {
            uint8_t* d = Pixel(dst, x, y);
            if (x >= r && x < runEnd) {
                const uint8_t* v = run.data() + static_cast<size_t>(x - r) * kChannels;
                for (int c = 1; c < kChannels; ++c)
                    d[c] = ClampChannel(v[c] + d[c]);
                continue;
            }
            const bool inside = insideRow && x >= r && x + r < src->fWidth;
            const Convolved v =
                inside ? ConvolveInside(Pixel(src, x, y), taps, kernel->fTotal) : ConvolveAt(src, *kernel, x, y);
            for (int c = 1; c < kChannels; ++c)
                d[c] = ClampChannel(v.value[c] + d[c]);
        }
    }
}

void PF_ImageOps::AlphaMinFilter(const PF_image* src, const PF_image* dst, int radius)
{
    AlphaRankFilter(src, dst, radius, 255, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

void PF_ImageOps::AlphaMaxFilter(const PF_image* src, const PF_image* dst, int radius)
{
    AlphaRankFilter(src, dst, radius, 0, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

void PF_ImageOps::AlphaBlur(const PF_image* img, int radius)
{
    SmoothBlur(img, radius);
}

void PF_ImageOps::BlurQuick(const PF_image* img, int radius)
{
    QuickBlur(img, radius, 0, kChannels);
}

void PF_ImageOps::AlphaBlurQuick(const PF_image* img, int radius)
{
    QuickBlur(img, radius, kAlpha, 1);
}

void PF_ImageOps::BlurFloat(const PF_image* img, float sigma)
{
    GaussianBlur(img, sigma, gSSEAvailable, 0, kChannels);
}

void PF_ImageOps::AlphaBlurFloat(const PF_image* img, float sigma)
{
    GaussianBlur(img, sigma, false, kAlpha, 1);
}

void PF_ImageOps::MedianFilter(const PF_image* src, const PF_image* dst, int radius)
{
    if (!IsFilterPair(src, dst))
        return;
    const int r = std::clamp(radius, 1, 255);
    WindowHistogram window;
    for (int y = 0; y < src->fHeight; ++y) {
        const int top = std::max(0, y - r);
        const int bottom = std::min(src->fHeight - 1, y + r);
        window.Clear();
        for (int x = 0; x <= std::min(src->fWidth - 1, r); ++x)
            window.Column(src, x, top, bottom, +1);
        for (int x = 0; x < src->fWidth; ++x) {
            if (x > 0) {
                if (x - r - 1 >= 0)
                    window.Column(src, x - r - 1, top, bottom, -1);
                if (x + r < src->fWidth)
                    window.Column(src, x + r, top, bottom, +1);
            }
            uint8_t* d = Pixel(dst, x, y);
            d[kAlpha] = Pixel(src, x, y)[kAlpha];
            for (int c = 0; c < 3; ++c)
                d[c + 1] = window.Median(c);
        }
    }
}

void PF_ImageOps::Brighten(const PF_image* img, float amount)
{
    if (!Is32(img))
        return;
    float x = std::fabs(amount) * 127.0f;
    x = x >= 0.0f ? std::min(255.0f, x) : 0.0f;  // NaN gives the darkest curve
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const float mapped = v <= 127 ? v / 127.0f * x : (v - 128) / 127.0f * (255.0f - x) + x;
        table[v] = RoundToByte(mapped);
    }
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int i = 0; i < img->fWidth; ++i, p += 4)
            for (int c = 1; c < kChannels; ++c)
                p[c] = table[p[c]];
    }
}

void PF_ImageOps::AddNoise(const PF_image* img, int amount, bool, PF_RandomNumberGenerator* rng)
{
    if (!Is32(img) || amount <= 0)
        return;
    for (int y = 0; y < img->fHeight; ++y) {
        uint8_t* p = Row(img, y);
        for (int i = 0; i < img->fWidth; ++i, p += 4) {
            const long drawn = rng ? static_cast<long>(rng->genrand_int32() >> 1) : random();
            const int e = static_cast<int>(drawn % amount) - amount / 2;
            for (int c = 1; c < kChannels; ++c)
                p[c] = ClampChannel(p[c] + e);
        }
    }
}

namespace {

bool RowHasAlpha(const uint8_t* row, int width)
{
    uint8_t any = 0;
    for (int x = 0; x < width; ++x)
        any |= row[4 * x + kAlpha];
    return any != 0;
}

}  // namespace

// Rows outside the box are tested whole; inside it, only the columns that could
// still widen it.
bool PF_ImageOps::VisibleBounds(const PF_image* img, PF_Rect* box)
{
    if (!Is32(img))
        return false;
    const int w = img->fWidth;
    int top = 0;
    while (top < img->fHeight && !RowHasAlpha(Row(img, top), w))
        ++top;
    if (top == img->fHeight)
        return false;
    int bottom = img->fHeight - 1;
    while (!RowHasAlpha(Row(img, bottom), w))
        --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = Row(img, y);
        for (int x = 0; x < left; ++x)
            if (row[4 * x + kAlpha] != 0) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (row[4 * x + kAlpha] != 0) {
                right = x;
                break;
            }
    }
    *box = PF_Rect(left, top, right, bottom);
    return true;
}

PF_Rect PF_ImageOps::FindNonTransparentBounds(const PF_image* img, int)
{
    constexpr int kMargin = 8;
    const int w = img ? img->fWidth : 0;
    const int h = img ? img->fHeight : 0;
    PF_Rect box;
    if (!VisibleBounds(img, &box))
        return PF_Rect(0, 0, w - 1, h - 1);
    return PF_Rect(std::max(0, box.left - kMargin), std::max(0, box.top - kMargin), std::min(w - 1, box.right + kMargin),
                   std::min(h - 1, box.bottom + kMargin));
}

bool PF_ImageOps::IsOpaque(const PF_image* img)
{
    if (!Is32(img))
        return false;
    for (int y = 0; y < img->fHeight; ++y) {
        const uint8_t* row = Row(img, y);
        uint8_t all = 255;
        for (int x = 0; x < img->fWidth; ++x)
            all &= row[4 * x + kAlpha];
        if (all != 255)
            return false;
    }
    return true;
}

void PF_ImageOps::Turbulate(const PF_image* img, float amount, float scale, float, float, float, float)
{
    if (!Is32(img))
        return;
    PF_BaseImage copy;
    if (copy.Initialize(img->fWidth, img->fHeight, 32) != PF_BaseImage::kOK)
        return;
    Blit(img, &copy, 0, 0);
    // Successive calls use successive seeds; an atomic keeps concurrent calls apart.
    const int seed = gTurbulenceSeed.fetch_add(1);
    const float height = static_cast<float>(img->fHeight);
    for (int y = 0; y < img->fHeight; ++y)
        for (int x = 0; x < img->fWidth; ++x) {
            int sx = x;
            int sy = y;
            if (amount > 1e-6f) {
                const PF_Vector2 d = PF_Math::TurbulenceVector2D(PF_Vector2(x / height, y / height), amount, scale, seed);
                sx = std::clamp(RoundToInt(x + static_cast<double>(d.x)), 0, img->fWidth - 1);
                sy = std::clamp(RoundToInt(y + static_cast<double>(d.y)), 0, img->fHeight - 1);
            }
            std::memcpy(Pixel(img, x, y), Pixel(&copy, sx, sy), 4);
        }
}
