/*
 * Finds the signs of the orientation and in-circle determinants, using rounded arithmetic first
 * and exact expansions only where rounding could have changed the sign. The public functions
 * evaluate the determinant plainly and return it once its sign is certain, as a rule because it
 * exceeds an error bound scaled by the sum of its terms' magnitudes. Undecided cases in adaptive
 * pass through further single-precision stages that reuse that sum, while wide goes straight from
 * a double-precision filter to exact evaluation. Nothing is stored between calls; the bounds are
 * constants.
 */
#include "predicates.h"

#include "predicates_expansion.h"

#include <cmath>

namespace predicates {

namespace {

using detail::Expansion;
using Base = detail::ExpansionBase<float>;

// The bounds are written (eps * k1 + k2) * eps, evaluated left to right in
// single precision. Constant initialisation keeps them valid even for callers
// that run during another module's start-up.
constexpr float kEpsilon = 0x1p-24f;

// The exact value of a * b - c * d as an expansion.
template <typename T = float>
Expansion<4, T> ProductDifference(T a, T b, T c, T d)
{
    // In each pair the 1 is the rounded product and the 0 its rounding error. TwoTwoDiff expects
    // them in that order, larger part first.
    T ab1, ab0, cd1, cd0;
    detail::ExpansionBase<T>::TwoProduct(a, b, ab1, ab0);
    detail::ExpansionBase<T>::TwoProduct(c, d, cd1, cd0);
    return Expansion<4, T>::TwoTwoDiff(ab1, ab0, cd1, cd0);
}

// The exact value of m * (x^2 + y^2) for an exact minor m.
template <std::size_t N, typename T>
Expansion<8 * N, T> LiftedBy(const Expansion<N, T>& m, T x, T y)
{
    // Scaling twice by the same coordinate keeps the square exact, whereas a precomputed x * x
    // would already be rounded. Each scaling doubles the capacity, so N grows to 4N per coordinate
    // and 8N for the sum.
    return m.scaled(x).scaled(x) + m.scaled(y).scaled(y);
}

// Refines an undecided orientation in three steps: the exact determinant of the rounded
// differences, a first-order correction for their rounding errors, then the full exact sum. detsum
// must be the sum of the absolute products from the caller, since the bounds scale with it.
float Orient2dAdaptive(float ax, float ay, float bx, float by, float cx, float cy, float detsum)
{
    const float acx = ax - cx;
    const float bcx = bx - cx;
    const float acy = ay - cy;
    const float bcy = by - cy;

    const Expansion<4> b = ProductDifference(acx, bcy, acy, bcx);
    float det = b.estimate();
    if (std::fabs(det) >= std::fabs(Constants::ccwerrboundB * detsum))
        return det;

    // Each tail is what the subtraction lost, so acx + acxtail equals ax - cx exactly. Compiler
    // options that reassociate floating-point arithmetic could fold these tails to zero and defeat
    // the later stages.
    const float acxtail = Base::TwoDiffTail(ax, cx, acx);
    const float bcxtail = Base::TwoDiffTail(bx, cx, bcx);
    const float acytail = Base::TwoDiffTail(ay, cy, acy);
    const float bcytail = Base::TwoDiffTail(by, cy, bcy);
    // With no tails the differences were exact, so b already holds the true determinant and its
    // estimate can be returned, even when it is zero.
    if (acxtail == 0.0f && acytail == 0.0f && bcxtail == 0.0f && bcytail == 0.0f)
        return det;

    const float errbound = Constants::ccwerrboundC * detsum + Constants::resulterrbound * std::fabs(det);
    // Adds only the products with one tail. The tail-by-tail products are left out here and
    // covered by errbound.
    det += (acx * bcytail + bcy * acxtail) - (acy * bcxtail + bcx * acytail);
    if (std::fabs(det) >= std::fabs(errbound))
        return det;

    // Multiplying out (acx + acxtail) * (bcy + bcytail) - (acy + acytail) * (bcx + bcxtail) gives
    // four groups. b holds the first, and these sums add the other three without rounding.
    const Expansion<8> c1 = b + ProductDifference(acxtail, bcy, acytail, bcx);
    const Expansion<12> c2 = c1 + ProductDifference(acx, bcytail, acy, bcxtail);
    const Expansion<16> d = c2 + ProductDifference(acxtail, bcytail, acytail, bcxtail);
    return d.mostSignificant();
}

// The in-circle determinant evaluated exactly from the raw coordinates, without
// the rounded differences: used when the adaptive stages cannot decide.
template <typename T>
T IncircleExact(T ax, T ay, T bx, T by, T cx, T cy, T dx, T dy)
{
    const Expansion<4, T> ab = ProductDifference(ax, by, bx, ay);
    const Expansion<4, T> bc = ProductDifference(bx, cy, cx, by);
    const Expansion<4, T> cd = ProductDifference(cx, dy, dx, cy);
    const Expansion<4, T> da = ProductDifference(dx, ay, ax, dy);
    const Expansion<4, T> ac = ProductDifference(ax, cy, cx, ay);
    const Expansion<4, T> bd = ProductDifference(bx, dy, dx, by);

    // Each triple adds the minors of its three edges in cyclic order, giving twice the signed area
    // of that triangle. The minors ac and bd are stored in the opposite direction to the one abc
    // and bcd need, hence the negations.
    const Expansion<12, T> cda = (cd + da) + ac;
    const Expansion<12, T> dab = (da + ab) + bd;
    const Expansion<12, T> abc = (ab + bc) + (-ac);
    const Expansion<12, T> bcd = (bc + cd) + (-bd);

    // Cofactor expansion along the lifted column: each point's x^2 + y^2 multiplies the triangle
    // of the other three, with alternating signs. Changing one sign or triple breaks the result.
    const Expansion<96, T> adet = LiftedBy(bcd, ax, ay);
    const Expansion<96, T> bdet = -LiftedBy(cda, bx, by);
    const Expansion<96, T> cdet = LiftedBy(dab, cx, cy);
    const Expansion<96, T> ddet = -LiftedBy(abc, dx, dy);

    // The capacity is the worst case, 4 * 96 components, held on the stack. Zero components are
    // dropped, so an exactly cocircular input leaves the sum empty and yields 0.
    const Expansion<384, T> deter = (adet + bdet) + (cdet + ddet);
    return deter.mostSignificant();
}

// Follows the same steps as Orient2dAdaptive, except that the last one starts again from the raw
// coordinates instead of adding tail products to fin. permanent must come from the caller's
// matching plain evaluation.
float IncircleAdaptive(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, float permanent)
{
    const float adx = ax - dx;
    const float bdx = bx - dx;
    const float cdx = cx - dx;
    const float ady = ay - dy;
    const float bdy = by - dy;
    const float cdy = cy - dy;

    const Expansion<32> adet = LiftedBy(ProductDifference(bdx, cdy, cdx, bdy), adx, ady);
    const Expansion<32> bdet = LiftedBy(ProductDifference(cdx, ady, adx, cdy), bdx, bdy);
    const Expansion<32> cdet = LiftedBy(ProductDifference(adx, bdy, bdx, ady), cdx, cdy);
    const Expansion<96> fin = (adet + bdet) + cdet;
    float det = fin.estimate();
    if (std::fabs(det) >= std::fabs(Constants::iccerrboundB * permanent))
        return det;

    const float adxtail = Base::TwoDiffTail(ax, dx, adx);
    const float adytail = Base::TwoDiffTail(ay, dy, ady);
    const float bdxtail = Base::TwoDiffTail(bx, dx, bdx);
    const float bdytail = Base::TwoDiffTail(by, dy, bdy);
    const float cdxtail = Base::TwoDiffTail(cx, dx, cdx);
    const float cdytail = Base::TwoDiffTail(cy, dy, cdy);
    if (adxtail == 0.0f && bdxtail == 0.0f && cdxtail == 0.0f && adytail == 0.0f && bdytail == 0.0f
        && cdytail == 0.0f)
        return det;

    const float errbound = Constants::iccerrboundC * permanent + Constants::resulterrbound * std::fabs(det);
    // The product rule applied to lift times minor for each point: the lift times the minor's
    // change, plus the lift's change, 2 * (adx * adxtail + ady * adytail), times the minor. Terms
    // with two or more tails are dropped.
    det += ((adx * adx + ady * ady) * ((bdx * cdytail + cdy * bdxtail) - (bdy * cdxtail + cdx * bdytail))
            + 2.0f * (adx * adxtail + ady * adytail) * (bdx * cdy - bdy * cdx))
        + ((bdx * bdx + bdy * bdy) * ((cdx * adytail + ady * cdxtail) - (cdy * adxtail + adx * cdytail))
            + 2.0f * (bdx * bdxtail + bdy * bdytail) * (cdx * ady - cdy * adx))
        + ((cdx * cdx + cdy * cdy) * ((adx * bdytail + bdy * adxtail) - (ady * bdxtail + bdx * adytail))
            + 2.0f * (cdx * cdxtail + cdy * cdytail) * (adx * bdy - ady * bdx));
    if (std::fabs(det) >= std::fabs(errbound))
        return det;

    return IncircleExact<float>(ax, ay, bx, by, cx, cy, dx, dy);
}

// ---- Double-precision evaluation of single-precision inputs ---------------------
// A product of two floats is exact in double precision, and the expansions of
// degree four built from float inputs neither overflow (below 2^520) nor
// underflow (every component is a multiple of 2^-596): the exact stage is exact
// for every finite float input, not only for the range the single-precision
// stages cover.

constexpr double kWideEpsilon = 0x1p-53;
// The same form as ccwerrboundA and iccerrboundA, with the double-precision epsilon: about 3.3e-16
// here and 1.1e-15 for the in-circle test.
constexpr double kWideOrientBound = (3.0 + 16.0 * kWideEpsilon) * kWideEpsilon;
constexpr double kWideInCircleBound = (10.0 + 96.0 * kWideEpsilon) * kWideEpsilon;

// The comparison is strict, so a zero determinant is left to the exact stage even when the bound
// is zero too.
bool Decided(double det, double errbound)
{
    return det > errbound || -det > errbound;
}

// Sums the three edge minors of the raw coordinates, so no rounded difference enters. For (0,0),
// (1,0), (0,1) they are 0, 1 and 0, giving 1: counterclockwise.
double WideOrientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Expansion<4, double> ab = ProductDifference(ax, by, bx, ay);
    const Expansion<4, double> bc = ProductDifference(bx, cy, cx, by);
    const Expansion<4, double> ca = ProductDifference(cx, ay, ax, cy);
    return ((ab + bc) + ca).mostSignificant();
}

} // namespace

float Epsilon()
{
    return kEpsilon;
}

// The A bounds serve the plain evaluation, the B bounds the exact determinant of rounded
// differences, and the C bounds the tail-corrected value. The C bounds carry a second epsilon
// factor and are used together with resulterrbound, which scales with the determinant itself.
const float Constants::ccwerrboundA = (kEpsilon * 16.0f + 3.0f) * kEpsilon;
const float Constants::ccwerrboundB = (kEpsilon * 12.0f + 2.0f) * kEpsilon;
const float Constants::ccwerrboundC = (kEpsilon * 64.0f + 9.0f) * kEpsilon * kEpsilon;
const float Constants::resulterrbound = (kEpsilon * 8.0f + 3.0f) * kEpsilon;
const float Constants::iccerrboundA = (kEpsilon * 96.0f + 10.0f) * kEpsilon;
const float Constants::iccerrboundB = (kEpsilon * 48.0f + 4.0f) * kEpsilon;
const float Constants::iccerrboundC = (kEpsilon * 576.0f + 44.0f) * kEpsilon * kEpsilon;

namespace adaptive {

float orient2d(float ax, float ay, float bx, float by, float cx, float cy)
{
    const float detleft = (ax - cx) * (by - cy);
    const float detright = (ay - cy) * (bx - cx);
    const float det = detleft - detright;

    // Products of opposite signs (or a zero one) cannot cancel: the rounded
    // difference already has the right sign.
    float detsum;
    if (detleft > 0.0f) {
        if (detright <= 0.0f)
            return det;
        // Both products have the same sign here, so detsum is the sum of their magnitudes; the
        // negative branch flips the signs to get the same.
        detsum = detleft + detright;
    } else if (detleft < 0.0f) {
        if (detright >= 0.0f)
            return det;
        detsum = -detleft - detright;
    } else {
        return det;
    }

    // With products near 1, detsum is about 2 and the threshold about 3.6e-7. A difference of 1e-6
    // is returned, while one of 2^-24, about 6e-8, goes on to the adaptive stages.
    if (std::fabs(det) >= std::fabs(Constants::ccwerrboundA * detsum))
        return det;
    return Orient2dAdaptive(ax, ay, bx, by, cx, cy, detsum);
}

// Moves d to the origin and weights each point's squared distance by the minor of the other two.
// For (1,0), (0,1), (-1,0) and d at (0,0) both det and permanent are 2, far above the bound, so d
// is inside.
float incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const float adx = ax - dx;
    const float bdx = bx - dx;
    const float cdx = cx - dx;
    const float ady = ay - dy;
    const float bdy = by - dy;
    const float cdy = cy - dy;

    const float bdxcdy = bdx * cdy;
    const float cdxbdy = cdx * bdy;
    const float alift = adx * adx + ady * ady;

    const float cdxady = cdx * ady;
    const float adxcdy = adx * cdy;
    const float blift = bdx * bdx + bdy * bdy;

    const float adxbdy = adx * bdy;
    const float bdxady = bdx * ady;
    const float clift = cdx * cdx + cdy * cdy;

    const float det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    // Repeats det with the absolute value of each product, which measures how much cancellation
    // may have occurred. Its terms must stay in step with those of det.
    const float permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
        + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    if (std::fabs(det) >= std::fabs(Constants::iccerrboundA * permanent))
        return det;
    return IncircleAdaptive(ax, ay, bx, by, cx, cy, dx, dy, permanent);
}

} // namespace adaptive

namespace wide {

double orient2d(float ax, float ay, float bx, float by, float cx, float cy)
{
    // The cast comes before the subtraction so that it runs in double precision. In single
    // precision 16777216 - 0.5 would round back to 16777216.
    const double acx = double(ax) - cx;
    const double bcx = double(bx) - cx;
    const double acy = double(ay) - cy;
    const double bcy = double(by) - cy;
    const double detleft = acx * bcy;
    const double detright = acy * bcx;
    const double det = detleft - detright;
    if (Decided(det, kWideOrientBound * (std::fabs(detleft) + std::fabs(detright))))
        return det;
    return WideOrientExact(ax, ay, bx, by, cx, cy);
}

double incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const double adx = double(ax) - dx;
    const double bdx = double(bx) - dx;
    const double cdx = double(cx) - dx;
    const double ady = double(ay) - dy;
    const double bdy = double(by) - dy;
    const double cdy = double(cy) - dy;

    const double bdxcdy = bdx * cdy;
    const double cdxbdy = cdx * bdy;
    const double alift = adx * adx + ady * ady;
    const double cdxady = cdx * ady;
    const double adxcdy = adx * cdy;
    const double blift = bdx * bdx + bdy * bdy;
    const double adxbdy = adx * bdy;
    const double bdxady = bdx * ady;
    const double clift = cdx * cdx + cdy * cdy;

    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
        + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    if (Decided(det, kWideInCircleBound * permanent))
        return det;
    // The explicit double matters: deduced from the arguments, T would be float and the expansions
    // would lose the wider range.
    return IncircleExact<double>(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace wide
} // namespace predicates
