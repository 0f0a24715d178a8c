// Chaining recorded segments must give exactly what the plain searches of
// every later segment give, kept here as the references: the same order, the
// same segments turned round, whichever of several candidates meets.
#include "pf_segmentchain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Each step fixes the segment after d: the first later one whose start meets the end of d, or, if
// no start does, the first whose end does, turned round. Segment 0 never moves or turns. The meet
// argument is a squared distance, and the comparison is strict.
void ReferenceStartsBeforeEnds(std::vector<PF_bezierSegment>& segments, float meet)
{
    // A NaN coordinate makes this false, and so do two equal infinities, whose difference is NaN.
    // Such ends never meet, not even themselves.
    auto close = [meet](const PF_Vector2& a, const PF_Vector2& b) { return (a - b).SquaredMag() < meet; };
    const size_t count = segments.size();
    // Written as d + 1 < count because count - 1 would wrap round for an empty vector.
    for (size_t d = 0; d + 1 < count; ++d) {
        const PF_Vector2 end = segments[d].pts[3];
        size_t found = count;
        bool reversed = false;
        for (size_t k = d + 1; k < count && found == count; ++k)
            if (close(segments[k].pts[0], end))
                found = k;
        // Runs only when the first loop found nothing, so a start far down the list beats an end
        // close by.
        for (size_t k = d + 1; k < count && found == count; ++k)
            if (close(segments[k].pts[3], end)) {
                found = k;
                reversed = true;
            }
        // No neighbour: the segment already at d + 1 stays and begins a new chain.
        if (found == count)
            continue;
        // A swap, not a rotation: the segment displaced from d + 1 lands at found. That changes
        // the order of the remaining candidates and so later ties, which the tested code has to
        // reproduce.
        std::swap(segments[d + 1], segments[found]);
        if (reversed) {
            // Turning needs all three parts reversed, so that points, noise points and fractions
            // still describe the same curve, now traced from its other end.
            std::reverse(segments[d + 1].pts, segments[d + 1].pts + 4);
            std::reverse(segments[d + 1].noisePts, segments[d + 1].noisePts + 4);
            std::swap(segments[d + 1].start, segments[d + 1].end);
        }
    }
}

// Takes the first later segment that meets at either end. For o-a, b-a, a-c, c-b this picks b-a
// and turns it round, whereas the other reference passes over it for a-c, whose start meets.
void ReferenceFirstMeeting(std::vector<PF_bezierSegment>& segments, float meet)
{
    auto close = [meet](const PF_Vector2& a, const PF_Vector2& b) { return (a - b).SquaredMag() < meet; };
    const size_t count = segments.size();
    for (size_t d = 0; d + 1 < count; ++d) {
        const PF_Vector2 end = segments[d].pts[3];
        for (size_t j = d + 1; j < count; ++j) {
            // The start is tested first, so a segment with both ends at the meeting point keeps
            // its direction.
            if (close(segments[j].pts[0], end)) {
                std::swap(segments[j], segments[d + 1]);
                break;
            }
            if (close(segments[j].pts[3], end)) {
                std::swap(segments[j], segments[d + 1]);
                std::reverse(segments[d + 1].pts, segments[d + 1].pts + 4);
                std::reverse(segments[d + 1].noisePts, segments[d + 1].noisePts + 4);
                std::swap(segments[d + 1].start, segments[d + 1].end);
                break;
            }
        }
    }
}

// Pairs an order of the tested code with the plain search that defines its result; a new order
// needs an entry in kOrders to be covered.
struct Order {
    PF_ChainOrder order;
    void (*reference)(std::vector<PF_bezierSegment>&, float meet);
};

constexpr Order kOrders[] = {{PF_ChainOrder::StartsBeforeEnds, ReferenceStartsBeforeEnds},
                             {PF_ChainOrder::FirstMeeting, ReferenceFirstMeeting}};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The squares are 0.81e-12 and 1.21e-12, either side of the 1e-12 limit. Floats just above 1 are
// about 1.19e-7 apart, so adding these to 1 really moves it by 0.95e-6 and 1.07e-6, which still
// fall on the right sides.
constexpr float kNear = 0.9e-6f;  // ends this far apart meet
constexpr float kFar = 1.1e-6f;   // these do not

// A segment from a to b whose inner points, noise points and fractions tell it
// and its direction apart from every other.
PF_bezierSegment Segment(PF_Vector2 a, PF_Vector2 b, int id)
{
    PF_bezierSegment s;
    const float tag = static_cast<float>(id);
    s.pts[0] = a;
    s.pts[1] = PF_Vector2(tag, 1.0f);
    s.pts[2] = PF_Vector2(tag, 2.0f);
    s.pts[3] = b;
    for (int i = 0; i < 4; ++i)
        s.noisePts[i] = PF_Vector2(tag, static_cast<float>(10 + i));
    // Opposite signs show the direction: a segment that was turned round has a negative start.
    // Segment 0 gets 0 and -0, which differ only in their bits.
    s.start = tag;
    s.end = -tag;
    return s;
}

using Points = std::vector<PF_Vector2>;

// Segment k runs from ends[2k] to ends[2k + 1].
std::vector<PF_bezierSegment> Segments(const Points& ends)
{
    std::vector<PF_bezierSegment> segments;
    // An empty list gives no segments, and a point left over without a partner is ignored.
    for (size_t k = 0; k + 1 < ends.size(); k += 2)
        segments.push_back(Segment(ends[k], ends[k + 1], static_cast<int>(k / 2)));
    return segments;
}

// Compares bits, not values: a NaN must equal its own copy, and 0 must differ from -0, or a turned
// segment 0 could go unnoticed in its fractions.
bool Same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool Same(PF_Vector2 a, PF_Vector2 b)
{
    return Same(a.x, b.x) && Same(a.y, b.y);
}

// Which segment (by its tag) lies where, and which way round, or the first
// field that differs.
::testing::AssertionResult SameChain(const std::vector<PF_bezierSegment>& got,
                                     const std::vector<PF_bezierSegment>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " segments, not " << want.size();
    for (size_t k = 0; k < got.size(); ++k) {
        const PF_bezierSegment& g = got[k];
        const PF_bezierSegment& w = want[k];
        bool same = g.kind == w.kind && Same(g.start, w.start) && Same(g.end, w.end);
        for (int i = 0; i < 4; ++i)
            same = same && Same(g.pts[i], w.pts[i]) && Same(g.noisePts[i], w.noisePts[i]);
        // The start doubles as the tag, so the message names the segment, with a minus sign if it
        // was turned round.
        if (!same)
            return ::testing::AssertionFailure() << "at " << k << ": segment " << g.start << ", not " << w.start;
    }
    return ::testing::AssertionSuccess();
}

// In both orders.
::testing::AssertionResult ChainsAsReference(const std::vector<PF_bezierSegment>& segments)
{
    for (const Order& order : kOrders) {
        std::vector<PF_bezierSegment> want = segments, got = segments;
        // PF_ChainSegments takes no distance, so this limit, the square of 1e-6, has to agree with
        // the one it uses itself.
        order.reference(want, 1e-12f);
        PF_ChainSegments(got, order.order);
        if (::testing::AssertionResult same = SameChain(got, want); !same)
            return same << (order.order == PF_ChainOrder::FirstMeeting ? ", first meeting" : ", starts first");
    }
    return ::testing::AssertionSuccess();
}

// A closed polygon of n corners on a circle, its edges in order.
Points Loop(int n, float radius, PF_Vector2 centre)
{
    Points corners, ends;
    for (int k = 0; k < n; ++k) {
        const double angle = 6.283185307179586 * k / n;
        corners.emplace_back(centre.x + radius * static_cast<float>(std::cos(angle)),
                             centre.y + radius * static_cast<float>(std::sin(angle)));
    }
    for (int k = 0; k < n; ++k) {
        ends.push_back(corners[static_cast<size_t>(k)]);
        // The modulo closes the loop on corner 0. Both edges at a corner copy the same stored
        // point, so their ends agree bit for bit.
        ends.push_back(corners[static_cast<size_t>((k + 1) % n)]);
    }
    return ends;
}

// Reverses the flat list of ends, which flips both the order of the segments and each direction.
// The result is again a connected chain, running the other way.
Points Reversed(Points ends)
{
    std::reverse(ends.begin(), ends.end());
    return ends;
}

// Works on its own copy, and a fixed seed repeats the same shuffle with the same standard library.
std::vector<PF_bezierSegment> Shuffled(std::vector<PF_bezierSegment> segments, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(segments.begin(), segments.end(), random);
    return segments;
}

// Every other segment drawn the other way round.
std::vector<PF_bezierSegment> Alternated(std::vector<PF_bezierSegment> segments)
{
    // Only the outer ends change places; inner points, noise points and fractions stay. A segment
    // turned back by the chaining therefore still shows a negative start.
    for (size_t k = 1; k < segments.size(); k += 2)
        std::swap(segments[k].pts[0], segments[k].pts[3]);
    return segments;
}

// Tags are not renumbered, so segments from both lists may share one and are then told apart by
// their ends alone.
std::vector<PF_bezierSegment> Joined(std::vector<PF_bezierSegment> a, const std::vector<PF_bezierSegment>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ChainCase {
    std::string name;
    std::vector<PF_bezierSegment> segments;
};

// Small hand-made inputs, each aimed at one rule: empty input, ties, the meeting limit, direction,
// or unusual floats.
std::vector<ChainCase> ChainCases()
{
    const PF_Vector2 o(0.0f, 0.0f), a(1.0f, 0.0f), b(1.0f, 1.0f), c(0.0f, 1.0f);
    const auto square = Segments({o, a, a, b, b, c, c, o});
    const auto ring = Segments(Loop(40, 3.0f, PF_Vector2(5.0f, -2.0f)));
    // A point far from the others, for ends that should not meet anything near the origin.
    const PF_Vector2 q(1.0f, 7.0f);
    // In the cell border case the first segment ends at x = 0.1e-6. The fifth starts at -0.8e-6,
    // which is 0.9e-6 away across zero, and meets it; the third starts at 1.3e-6, which is 1.2e-6
    // away, and does not. Among the huge coordinates, squared differences overflow to infinity and
    // fail the limit, while identical points differ by 0 and still meet.
    return {
        {"empty", {}},
        {"one", Segments({o, a})},
        {"ordered square", square},
        {"reversed square", Segments(Reversed({o, a, a, b, b, c, c, o}))},
        {"shuffled ring", Shuffled(ring, 1)},
        {"shuffled ring drawn both ways", Shuffled(Alternated(ring), 2)},
        {"two shuffled rings", Shuffled(Joined(ring, Segments(Loop(17, 1.0f, PF_Vector2(0.5f, 0.5f)))), 3)},
        {"ends within meeting distance",
         Segments({o, a, PF_Vector2(a.x + kNear, a.y), b, PF_Vector2(b.x, b.y - kNear), c, c,
                   PF_Vector2(o.x - kNear * 0.7f, o.y + kNear * 0.7f)})},
        {"ends just beyond meeting distance",
         Segments({o, a, PF_Vector2(a.x + kFar, a.y), b, PF_Vector2(b.x, b.y - kFar), c, c,
                   PF_Vector2(o.x - kFar * 0.8f, o.y + kFar * 0.8f)})},
        {"ends meeting across cell borders",
         Segments({q, PF_Vector2(0.1e-6f, 0.0f), PF_Vector2(-0.5e-6f, 3.6e-6f), q, PF_Vector2(1.3e-6f, 0.0f), q,
                   PF_Vector2(3.0f, -0.8e-6f), PF_Vector2(0.1e-6f, 4.1e-6f), PF_Vector2(-0.8e-6f, 0.0f),
                   PF_Vector2(3.0f, 0.1e-6f)})},
        {"a start and an earlier end both meeting", Segments({o, a, b, a, a, c, c, b})},
        {"a segment starting and ending where the last ends", Segments({o, a, b, a, a, a, a, b})},
        {"duplicated segments", Shuffled(Joined(Joined(square, square), Alternated(square)), 5)},
        {"many segments from one point", Shuffled(Segments({o, a, o, b, o, c, a, o, b, o, c, o, o, o}), 6)},
        {"not finite ends",
         Segments({o, PF_Vector2(kNaN, 0.0f), PF_Vector2(kNaN, 0.0f), a, a, PF_Vector2(kInf, 1.0f),
                   PF_Vector2(kInf, 1.0f), b, b, PF_Vector2(-kInf, -kInf), PF_Vector2(-kInf, -kInf), o, o, a})},
        {"signed zeros", Segments({a, PF_Vector2(-0.0f, 0.0f), PF_Vector2(0.0f, -0.0f), b, b, a})},
        {"huge coordinates",
         Shuffled(Segments({PF_Vector2(3e38f, -3e38f), PF_Vector2(1e20f, 5.0f), PF_Vector2(1e20f, 5.0f),
                            PF_Vector2(-3e38f, 3e38f), PF_Vector2(-3e38f, 3e38f), PF_Vector2(3e38f, -3e38f),
                            PF_Vector2(1.6e10f, 1.6e10f), PF_Vector2(1e20f, 5.0f)}),
                  7)},
    };
}

TEST(ChainSegments, GivesWhatTheSearchOfEveryLaterSegmentGives)
{
    // EXPECT lets the remaining cases run after one fails, and the name tells which it was.
    for (const ChainCase& c : ChainCases())
        EXPECT_TRUE(ChainsAsReference(c.segments)) << c.name;
}

// Ends drawn from a few corners, moved by offsets around the meeting
// distance, some of them not finite.
PF_Vector2 RandomEnd(std::mt19937& random)
{
    static const float offsets[] = {0.0f, 0.5e-6f, -0.5e-6f, kNear, -kNear, 0.99e-6f, 1.01e-6f, kFar, -kFar,
                                    1.5e-6f, 2e-6f, -2e-6f, 3e-6f, -1e-5f};
    // The fourth corner lies a few millionths from the origin, so offsets can bring the two
    // together. At 250.5 neighbouring floats are about 1.5e-5 apart, so most offsets leave that x
    // unchanged.
    static const PF_Vector2 corners[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {-3e-6f, 2e-6f}, {250.5f, -7.25f}};
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // About one end in fifty is NaN. Of the rest, two thirds are exact corners, which gives many
    // ties, and one third are moved by offsets.
    if (pick(50) == 0)
        return PF_Vector2(kNaN, 1.0f);
    const PF_Vector2 corner = corners[pick(std::size(corners))];
    if (pick(3) != 0)
        return corner;
    return PF_Vector2(corner.x + offsets[pick(std::size(offsets))], corner.y + offsets[pick(std::size(offsets))]);
}

std::vector<PF_bezierSegment> RandomOutline(std::mt19937& random, float scale = 1.0f)
{
    // Up to 30 segments, with 0 and 1 included, over so few corners that several candidates often
    // meet the same end.
    const size_t count = std::uniform_int_distribution<size_t>(0, 30)(random);
    Points ends;
    for (size_t k = 0; k < 2 * count; ++k) {
        const PF_Vector2 end = RandomEnd(random);
        ends.emplace_back(end.x * scale, end.y * scale);
    }
    return Segments(ends);
}

TEST(ChainSegments, GivesWhatTheSearchGivesOnRandomOutlines)
{
    // One generator serves all cases, so a failing case can be repeated only by running those
    // before it too.
    std::mt19937 random(20270101);
    for (int n = 0; n < 3000; ++n)
        ASSERT_TRUE(ChainsAsReference(RandomOutline(random))) << "case " << n;
}

// Pieces in target pixels meet within a thousandth: the same outlines a
// thousand times larger.
TEST(ChainSegments, PiecesMeetWithinTheDistanceGiven)
{
    auto first = [](const PF_bezierSegment& s) { return s.pts[0]; };
    auto last = [](const PF_bezierSegment& s) { return s.pts[3]; };
    // Must turn a segment exactly as the reference does, fractions included, or SameChain fails
    // even where the order is right.
    auto reverse = [](PF_bezierSegment& s) {
        std::reverse(s.pts, s.pts + 4);
        std::reverse(s.noisePts, s.noisePts + 4);
        std::swap(s.start, s.end);
    };
    std::mt19937 random(5);
    for (int n = 0; n < 1000; ++n) {
        std::vector<PF_bezierSegment> got = RandomOutline(random, 1000.0f), want = got;
        // Squared again: 1e-6 means a distance of 1e-3, the usual 1e-6 enlarged by the same factor
        // of 1000 as the outlines.
        ReferenceFirstMeeting(want, 1e-6f);
        PF_ChainPieces(got, PF_ChainOrder::FirstMeeting, 1e-6f, first, last, reverse);
        ASSERT_TRUE(SameChain(got, want)) << "case " << n;
    }
}

TEST(ChainSegments, GivesWhatTheSearchGivesOnLongShuffledOutlines)
{
    std::mt19937 random(7);
    for (int n = 0; n < 4; ++n) {
        std::vector<PF_bezierSegment> segments;
        for (int ring = 0; ring < 8; ++ring) {
            // The radii grow by about the meeting distance, so corners of neighbouring rings fall
            // just inside or just outside it and compete as candidates.
            const float radius = 1.0f + static_cast<float>(ring) * 1e-6f;
            segments = Joined(segments, Alternated(Segments(Loop(250, radius, PF_Vector2(0.0f, 0.0f)))));
        }
        // Each case has 8 * 250 = 2000 segments, so a reference search may test about two million
        // pairs; hence only four cases.
        ASSERT_TRUE(ChainsAsReference(Shuffled(segments, random()))) << "case " << n;
    }
}

}  // namespace
