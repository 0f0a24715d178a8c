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
Expansion<4> ProductDifference(float a, float b, float c, float d)
{
    float ab1, ab0, cd1, cd0;
    Base::TwoProduct(a, b, ab1, ab0);
    Base::TwoProduct(c, d, cd1, cd0);
    return Expansion<4>::TwoTwoDiff(ab1, ab0, cd1, cd0);
}

// The exact value of m * (x^2 + y^2) for an exact minor m.
template <std::size_t N>
Expansion<8 * N> LiftedBy(const Expansion<N>& m, float x, float y)
{
    return m.scaled(x).scaled(x) + m.scaled(y).scaled(y);
}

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

    const float acxtail = Base::TwoDiffTail(ax, cx, acx);
    const float bcxtail = Base::TwoDiffTail(bx, cx, bcx);
    const float acytail = Base::TwoDiffTail(ay, cy, acy);
    const float bcytail = Base::TwoDiffTail(by, cy, bcy);
    if (acxtail == 0.0f && acytail == 0.0f && bcxtail == 0.0f && bcytail == 0.0f)
        return det;

    const float errbound = Constants::ccwerrboundC * detsum + Constants::resulterrbound * std::fabs(det);
    det += (acx * bcytail + bcy * acxtail) - (acy * bcxtail + bcx * acytail);
    if (std::fabs(det) >= std::fabs(errbound))
        return det;

    const Expansion<8> c1 = b + ProductDifference(acxtail, bcy, acytail, bcx);
    const Expansion<12> c2 = c1 + ProductDifference(acx, bcytail, acy, bcxtail);
    const Expansion<16> d = c2 + ProductDifference(acxtail, bcytail, acytail, bcxtail);
    return d.mostSignificant();
}

// The in-circle determinant evaluated exactly from the raw coordinates, without
// the rounded differences: used when the adaptive stages cannot decide.
float IncircleExact(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const Expansion<4> ab = ProductDifference(ax, by, bx, ay);
    const Expansion<4> bc = ProductDifference(bx, cy, cx, by);
    const Expansion<4> cd = ProductDifference(cx, dy, dx, cy);
    const Expansion<4> da = ProductDifference(dx, ay, ax, dy);
    const Expansion<4> ac = ProductDifference(ax, cy, cx, ay);
    const Expansion<4> bd = ProductDifference(bx, dy, dx, by);

    const Expansion<12> cda = (cd + da) + ac;
    const Expansion<12> dab = (da + ab) + bd;
    const Expansion<12> abc = (ab + bc) + (-ac);
    const Expansion<12> bcd = (bc + cd) + (-bd);

    const Expansion<96> adet = LiftedBy(bcd, ax, ay);
    const Expansion<96> bdet = -LiftedBy(cda, bx, by);
    const Expansion<96> cdet = LiftedBy(dab, cx, cy);
    const Expansion<96> ddet = -LiftedBy(abc, dx, dy);

    const Expansion<384> deter = (adet + bdet) + (cdet + ddet);
    return deter.mostSignificant();
}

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
    det += ((adx * adx + ady * ady) * ((bdx * cdytail + cdy * bdxtail) - (bdy * cdxtail + cdx * bdytail))
            + 2.0f * (adx * adxtail + ady * adytail) * (bdx * cdy - bdy * cdx))
        + ((bdx * bdx + bdy * bdy) * ((cdx * adytail + ady * cdxtail) - (cdy * adxtail + adx * cdytail))
            + 2.0f * (bdx * bdxtail + bdy * bdytail) * (cdx * ady - cdy * adx))
        + ((cdx * cdx + cdy * cdy) * ((adx * bdytail + bdy * adxtail) - (ady * bdxtail + bdx * adytail))
            + 2.0f * (cdx * cdxtail + cdy * cdytail) * (adx * bdy - ady * bdx));
    if (std::fabs(det) >= std::fabs(errbound))
        return det;

    return IncircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace

float Epsilon()
{
    return kEpsilon;
}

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
        detsum = detleft + detright;
    } else if (detleft < 0.0f) {
        if (detright >= 0.0f)
            return det;
        detsum = -detleft - detright;
    } else {
        return det;
    }

    if (std::fabs(det) >= std::fabs(Constants::ccwerrboundA * detsum))
        return det;
    return Orient2dAdaptive(ax, ay, bx, by, cx, cy, detsum);
}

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
    const float permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
        + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    if (std::fabs(det) >= std::fabs(Constants::iccerrboundA * permanent))
        return det;
    return IncircleAdaptive(ax, ay, bx, by, cx, cy, dx, dy, permanent);
}

} // namespace adaptive
} // namespace predicates
