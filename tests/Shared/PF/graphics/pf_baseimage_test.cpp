/*
 * Pins down how an owning image allocates, frees and copies its pixel buffer, using images small
 * enough to work out by hand. The helpers paint each pixel with its own position, so a copy taken
 * from the wrong place or with the wrong row step shows up as a wrong colour. Plain PF_image
 * records act as views or hand-made sources over memory they do not own, while PF_BaseImage
 * releases its buffer. Refused sizes, empty sources and Free all end in the same state, which one
 * shared helper checks.
 */
#include "pf_baseimage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// Leaves out the padding at the end of each row. An image without rows passes, so the callers make
// sure of a successful Initialize first.
bool AllBytesZero(const PF_image& image)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int i = 0; i < image.fWidth * image.fBytesPerPixel; ++i)
            if (image.fPixels[y * image.fRowBytes + i] != 0)
                return false;
    return true;
}

// The depth is not checked, because Free leaves it in place.
void ExpectNoPixels(const PF_BaseImage& image)
{
    EXPECT_EQ(image.fPixels, nullptr);
    EXPECT_EQ(image.fWidth, 0);
    EXPECT_EQ(image.fHeight, 0);
    EXPECT_EQ(image.fRowBytes, 0);
}

// Fills a 32-bit image so that pixel (x, y) reads (x, y, x + y, 255).
void PaintCoordinates(PF_BaseImage& image)
{
    // A failing ASSERT returns from this helper alone and the calling test runs on. The casts wrap
    // at 256, far above the coordinates used here.
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            ASSERT_TRUE(image.WriteColor(x, y, {uint8_t(x), uint8_t(y), uint8_t(x + y), 255}));
}

// The colour is zeroed first, so a failed read still gives a defined value to compare.
rgb_color ColourAt(const PF_image& image, int x, int y)
{
    rgb_color colour{};
    EXPECT_TRUE(image.ReadColor(x, y, &colour));
    return colour;
}

// Counts deletions in an int that belongs to the test. That int has to outlive the attachment, so
// the tests declare it before the image.
struct CountedAttachment : PF_ImageAttachment {
    explicit CountedAttachment(int* deletions) : fDeletions(deletions) {}
    ~CountedAttachment() override { ++*fDeletions; }
    int* fDeletions;
};

// Records which of its virtual operations the assignments reached.
class TracingImage : public PF_BaseImage {
public:
    using PF_BaseImage::operator=;
    // Counts the call and then leaves the work to the base class, so the image behaves as usual.
    int Initialize(int width, int height, int depth) override
    {
        ++fInitializeCalls;
        return PF_BaseImage::Initialize(width, height, depth);
    }
    void Free() override
    {
        ++fFreeCalls;
        PF_BaseImage::Free();
    }
    int fInitializeCalls = 0;
    int fFreeCalls = 0;
};

}  // namespace

TEST(PFBaseImage, StartsWithoutPixels)
{
    const PF_BaseImage image;
    ExpectNoPixels(image);
    EXPECT_EQ(image.fDepth, 0);
    EXPECT_EQ(image.fAttachment, nullptr);
}

TEST(PFBaseImage, PadsRowsToFourBytesAndZeroesTheBuffer)
{
    // Row bytes are the width times the bytes per pixel, rounded up to a multiple of 4: 5 pixels
    // at 8 bits take 5 bytes and get 8, and 3 pixels at 16 bits take 6 and get 8. A depth of 15 is
    // stored in 2 bytes.
    const struct {
        int width, height, depth;
        int bytesPerPixel, rowBytes;
    } cases[] = {
        {3, 2, 24, 3, 12},  // 9 rounded up
        {1, 1, 8, 1, 4},     {5, 3, 8, 1, 8},    {4, 1, 8, 1, 4},   {3, 1, 16, 2, 8},
        {2, 1, 15, 2, 4},    {1, 7, 32, 4, 4},   {7, 1, 32, 4, 28}, {1, 1, 24, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.depth);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(c.width, c.height, c.depth), PF_BaseImage::kOK);
        ASSERT_NE(image.fPixels, nullptr);
        EXPECT_EQ(image.fWidth, c.width);
        EXPECT_EQ(image.fHeight, c.height);
        EXPECT_EQ(image.fDepth, c.depth);
        EXPECT_EQ(image.fBytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(image.fRowBytes, c.rowBytes);
        // An aligned start together with padded rows puts the start of every row on a four-byte
        // boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.fPixels) % 4, 0u);
        // The whole buffer, padding included, starts as zero bytes.
        for (int i = 0; i < c.rowBytes * c.height; ++i)
            ASSERT_EQ(image.fPixels[i], 0) << "byte " << i;
    }
}

TEST(PFBaseImage, RefusesBadSizesAndDepths)
{
    const struct {
        int width, height, depth;
    } cases[] = {{0, 5, 32}, {5, 0, 32}, {-1, 5, 32}, {5, -7, 8}, {INT_MIN, 1, 8},
                 {5, 5, 12}, {5, 5, 0},  {5, 5, 1},   {5, 5, -32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.depth);
        PF_BaseImage image;
        // Beginning with a valid image shows that a refused call also drops the pixels already
        // held, so a caller cannot fall back on the former picture.
        ASSERT_EQ(image.Initialize(2, 2, 32), PF_BaseImage::kOK);
        EXPECT_EQ(image.Initialize(c.width, c.height, c.depth), PF_BaseImage::kErrBadSize);
        ExpectNoPixels(image);
    }
}

// Sizes whose buffer would pass 2^31 - 1 bytes are refused before any allocation,
// including those whose byte count overflows 32 and even 64-bit products.
TEST(PFBaseImage, RefusesBuffersAboveTheSizeLimit)
{
    // At 16384 x 32768 a row takes 65536 bytes and the buffer 2147483648, one byte more than
    // allowed. A width of INT_MAX at 8 bits is 2147483647 bytes and passes the limit only when
    // padded to a multiple of 4.
    const struct {
        int width, height, depth;
    } cases[] = {
        {65536, 65536, 32},        // 2^34 bytes: wraps to 0 in 32 bits
        {46341, 46341, 8},         // rows padded to 46344 bytes: 2147627... bytes
        {16384, 32768, 32},        // exactly 2^31
        {INT_MAX, INT_MAX, 32},    // the row alone needs 2^33 bytes
        {INT_MAX, 1, 8},           // padding pushes the row past the limit
        {1, INT_MAX, 24},          // 4-byte rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.depth);
        PF_BaseImage image;
        // A positive size with a known depth that is merely too large reports lack of memory, not
        // a bad size.
        EXPECT_EQ(image.Initialize(c.width, c.height, c.depth), PF_BaseImage::kErrNoMemory);
        ExpectNoPixels(image);
    }
}

TEST(PFBaseImage, InitializingWithTheSameGeometryKeepsThePixels)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 2, 32), PF_BaseImage::kOK);
    ASSERT_TRUE(image.WriteColor(2, 1, {9, 8, 7, 6}));
    const uint8_t* pixels = image.fPixels;

    // Repeating the same width, height and depth neither reallocates nor clears, so Initialize
    // cannot be relied on to blank an image.
    ASSERT_EQ(image.Initialize(3, 2, 32), PF_BaseImage::kOK);
    EXPECT_EQ(image.fPixels, pixels);
    EXPECT_EQ(ColourAt(image, 2, 1), (rgb_color{9, 8, 7, 6}));

    // Three pixels take 12 bytes a row at 32 bits and 9 padded to 12 at 24 bits, so the first step
    // leaves the buffer size at 24 bytes and only the depth tells the two apart. The white pixel
    // written after each check gives the next one something to clear.
    for (const int depth : {24, 16}) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(image.Initialize(3, 2, depth), PF_BaseImage::kOK);
        EXPECT_TRUE(AllBytesZero(image));
        ASSERT_TRUE(image.WriteColor(2, 1, {255, 255, 255, 255}));
    }
    // Still six pixels at 16 bits, but in another shape, which is enough to need a cleared buffer.
    ASSERT_EQ(image.Initialize(2, 3, 16), PF_BaseImage::kOK);
    EXPECT_TRUE(AllBytesZero(image));
}

TEST(PFBaseImage, FreeReleasesPixelsAndAttachmentButKeepsTheDepth)
{
    int deletions = 0;
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(4, 4, 16), PF_BaseImage::kOK);
    // A local record, so Free may only forget the pointer to it. The attachment, in contrast, is
    // owned and has to be deleted.
    PF_image hiRes;
    image.fHiRes = &hiRes;
    image.fAttachment = std::make_unique<CountedAttachment>(&deletions);

    image.Free();
    ExpectNoPixels(image);
    EXPECT_EQ(image.fHiRes, nullptr);
    EXPECT_EQ(image.fAttachment, nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(image.fDepth, 16);
    EXPECT_EQ(image.fBytesPerPixel, 2);

    // A second Free finds nothing left to release and must not delete the attachment again.
    image.Free();
    EXPECT_EQ(deletions, 1);
}

TEST(PFBaseImage, DestroyingAnImageDeletesItsAttachment)
{
    int deletions = 0;
    {
        PF_BaseImage image;
        image.fAttachment = std::make_unique<CountedAttachment>(&deletions);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(PFBaseImage, AssignmentCopiesPixelsIntoABufferOfItsOwn)
{
    PF_BaseImage source;
    ASSERT_EQ(source.Initialize(5, 4, 32), PF_BaseImage::kOK);
    PaintCoordinates(source);

    PF_BaseImage copy;
    copy = source;
    ASSERT_NE(copy.fPixels, nullptr);
    EXPECT_NE(copy.fPixels, source.fPixels);
    EXPECT_EQ(copy.fWidth, 5);
    EXPECT_EQ(copy.fHeight, 4);
    EXPECT_EQ(copy.fDepth, 32);
    EXPECT_EQ(ColourAt(copy, 4, 3), (rgb_color{4, 3, 7, 255}));
    // Changing the source afterwards shows that the two share no memory: the copy keeps (4, 3, 4 +
    // 3, 255).
    ASSERT_TRUE(source.WriteColor(4, 3, {0, 0, 0, 0}));
    EXPECT_EQ(ColourAt(copy, 4, 3), (rgb_color{4, 3, 7, 255}));
}

TEST(PFBaseImage, CopyOfAViewIsCompact)
{
    PF_BaseImage source;
    ASSERT_EQ(source.Initialize(10, 6, 24), PF_BaseImage::kOK);  // rows of 32 bytes
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_TRUE(source.WriteColor(x, y, {uint8_t(x), uint8_t(y), 99, 255}));
    // Copies just the plain record out of the image, so the view shares the buffer and keeps its
    // row step of 32 without owning anything.
    PF_image view = source;
    // Pixel (3, 2) lies 2 * 32 + 3 * 3 = 73 bytes into the parent's buffer.
    view.fPixels = source.PixelAddress(3, 2);
    view.fWidth = 3;
    view.fHeight = 4;

    PF_BaseImage copy;
    copy = view;
    ASSERT_NE(copy.fPixels, nullptr);
    EXPECT_EQ(copy.fRowBytes, 12);  // 9 rounded up, not the parent's 32
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ColourAt(copy, x, y), (rgb_color{uint8_t(x + 3), uint8_t(y + 2), 99, 255}));
}

TEST(PFBaseImage, AssigningToItselfChangesNothing)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 3, 32), PF_BaseImage::kOK);
    PaintCoordinates(image);
    const uint8_t* pixels = image.fPixels;
    PF_BaseImage& alias = image;
    // These are two different assignment operators, one taking an image and one taking a plain
    // record. Each has to notice that source and target are the same, since freeing the target
    // first would lose the pixels.
    image = alias;
    image = static_cast<const PF_image&>(image);
    EXPECT_EQ(image.fPixels, pixels);
    EXPECT_EQ(ColourAt(image, 2, 1), (rgb_color{2, 1, 3, 255}));
}

// A view of an image's own buffer survives being assigned to that image, though
// the buffer it points into is released or overwritten on the way.
TEST(PFBaseImage, AssigningAViewOfItselfCopiesTheViewedPixels)
{
    // The views cover an inner block, full rows from the second one down, a block at the right
    // edge, and the whole image. The last has the geometry of the target itself, so nothing about
    // the size gives away that the buffers are the same.
    const struct {
        int x, y, width, height;
    } views[] = {{1, 1, 3, 2}, {0, 1, 6, 3}, {2, 0, 4, 4}, {0, 0, 6, 4}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.width << " x " << v.height << " at " << v.x << ", " << v.y);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(6, 4, 32), PF_BaseImage::kOK);
        PaintCoordinates(image);
        PF_image view = image;
        view.fPixels = image.PixelAddress(v.x, v.y);
        view.fWidth = v.width;
        view.fHeight = v.height;

        // For the first view, pixel (0, 0) of the result was (1, 1) before and must read (1, 1, 2,
        // 255).
        image = view;
        ASSERT_NE(image.fPixels, nullptr);
        ASSERT_EQ(image.fWidth, v.width);
        ASSERT_EQ(image.fHeight, v.height);
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                EXPECT_EQ(ColourAt(image, x, y),
                          (rgb_color{uint8_t(x + v.x), uint8_t(y + v.y), uint8_t(x + v.x + y + v.y), 255}));
    }
}

TEST(PFBaseImage, AssigningAnEmptyOrBrokenRecordEmptiesTheTarget)
{
    // A sound record to start from: 4 pixels of 4 bytes make rows of 16. Each broken record below
    // changes one field of it, so each refusal has a single cause.
    uint8_t bytes[64] = {};
    PF_image valid;
    valid.fPixels = bytes;
    valid.fWidth = 4;
    valid.fHeight = 2;
    valid.fDepth = 32;
    valid.fBytesPerPixel = 4;
    valid.fRowBytes = 16;

    PF_image empty;
    PF_image rowsTooShort = valid;
    rowsTooShort.fRowBytes = 12;
    PF_image unknownDepth = valid;
    unknownDepth.fDepth = 12;
    PF_image wrongBytesPerPixel = valid;
    wrongBytesPerPixel.fBytesPerPixel = 3;
    PF_image noWidth = valid;
    noWidth.fWidth = 0;
    PF_image negativeRows = valid;
    negativeRows.fRowBytes = -16;

    const PF_image* cases[] = {&empty, &rowsTooShort, &unknownDepth, &wrongBytesPerPixel, &noWidth, &negativeRows};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        PF_BaseImage image;
        // The target holds pixels beforehand, so the check proves that they are dropped and not
        // merely never made.
        ASSERT_EQ(image.Initialize(4, 2, 32), PF_BaseImage::kOK);
        image = *cases[i];
        ExpectNoPixels(image);
    }
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(4, 2, 32), PF_BaseImage::kOK);
    image = PF_BaseImage();
    ExpectNoPixels(image);
}

TEST(PFBaseImage, CopyOfAByteReversedRecordHasARGBPixels)
{
    // Two pixels stored b, g, r, a in one packed row.
    uint8_t bytes[8] = {30, 20, 10, 40, 3, 2, 1, 4};
    PF_image reversed;
    reversed.fPixels = bytes;
    reversed.fWidth = 2;
    reversed.fHeight = 1;
    reversed.fDepth = 32;
    reversed.fBytesPerPixel = 4;
    // A row step of zero is accepted, unlike the short and negative steps in the test above. The
    // copy gets a step of its own, 2 * 4 = 8.
    reversed.fRowBytes = 0;

    PF_BaseImage copy;
    copy = reversed;
    ASSERT_NE(copy.fPixels, nullptr);
    EXPECT_EQ(copy.fRowBytes, 8);
    // The copy stores alpha first, so the four bytes of each pixel come out in reverse: 30, 20,
    // 10, 40 becomes 40, 10, 20, 30.
    const uint8_t expected[8] = {40, 10, 20, 30, 4, 1, 2, 3};
    EXPECT_EQ(std::memcmp(copy.fPixels, expected, 8), 0);
    // The reordering has to happen in the copy, as the source belongs to someone else.
    const uint8_t untouched[8] = {30, 20, 10, 40, 3, 2, 1, 4};
    EXPECT_EQ(std::memcmp(bytes, untouched, 8), 0);
}

TEST(PFBaseImage, AssignmentAllocatesTheDerivedWay)
{
    PF_BaseImage source;
    ASSERT_EQ(source.Initialize(2, 2, 8), PF_BaseImage::kOK);

    TracingImage target;
    // Assigning through a base reference runs the base operator, so the counts show that it
    // reaches Initialize and Free through virtual calls.
    PF_BaseImage& asBase = target;
    asBase = source;
    EXPECT_EQ(target.fInitializeCalls, 1);
    EXPECT_GE(target.fFreeCalls, 1);  // a fresh allocation frees what was there
    ASSERT_NE(target.fPixels, nullptr);

    // Compared as a difference, because the first assignment is only required to free at least
    // once.
    const int freesBefore = target.fFreeCalls;
    asBase = PF_image();
    EXPECT_EQ(target.fFreeCalls, freesBefore + 1);
    ExpectNoPixels(target);
}
