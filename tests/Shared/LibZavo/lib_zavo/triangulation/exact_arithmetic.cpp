/*
 * Evaluates orientation and in-circle determinants without rounding and returns only their signs.
 * Float inputs are scaled together by one power of two into BigInt values, and the determinant is
 * then built from full-length sums, differences and products. BigInt stores sign and magnitude
 * apart: the static helpers work on bare limb vectors, and Signed attaches the sign again. The
 * integer variants use 128-bit products instead, so they depend on bounded coordinates.
 */
#include "exact_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace zavo_test {

// Zero pushes no limb, so an empty magnitude is the one form of zero; 2^32 becomes the limbs {0,
// 1}.
BigInt::BigInt(std::int64_t value)
{
    m_negative = value < 0;
    // Negates in unsigned arithmetic because the smallest int64 has no positive counterpart; it
    // yields 2^63 here.
    std::uint64_t magnitude = m_negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    while (magnitude) {
        m_magnitude.push_back(static_cast<std::uint32_t>(magnitude));
        magnitude >>= 32;
    }
}

int BigInt::CompareMagnitudes(const Magnitude& a, const Magnitude& b)
{
    // Comparing lengths first is valid only because magnitudes carry no leading zero limbs.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

BigInt::Magnitude BigInt::AddMagnitudes(const Magnitude& a, const Magnitude& b)
{
    Magnitude sum;
    std::uint64_t carry = 0;
    // A carry left after the longer operand adds one more limb: {0xFFFFFFFF} + {1} gives {0, 1}.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const std::uint64_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        sum.push_back(static_cast<std::uint32_t>(s));
        carry = s >> 32;
    }
    return sum;
}

BigInt::Magnitude BigInt::SubtractMagnitudes(const Magnitude& a, const Magnitude& b)
{
    Magnitude difference;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // With |a| >= |b| the last borrow is zero. {0, 1} - {1} gives d = -1, stored as 0xFFFFFFFF
        // with a borrow, then 0, which is trimmed below.
        std::int64_t d = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0;
        if (d < 0)
            d += std::int64_t{1} << 32;
        difference.push_back(static_cast<std::uint32_t>(d));
    }
    while (!difference.empty() && difference.back() == 0)
        difference.pop_back();
    return difference;
}

BigInt BigInt::Signed(bool negative, Magnitude magnitude)
{
    BigInt result;
    // Zero is never negative, so operator- may flip the sign of a zero operand without creating a
    // second form of zero.
    result.m_negative = negative && !magnitude.empty();
    result.m_magnitude = std::move(magnitude);
    return result;
}

BigInt BigInt::operator+(const BigInt& other) const
{
    if (m_negative == other.m_negative)
        return Signed(m_negative, AddMagnitudes(m_magnitude, other.m_magnitude));
    // With mixed signs the larger magnitude decides the sign: 3 + (-5) subtracts 3 from 5 and
    // takes the minus.
    if (CompareMagnitudes(m_magnitude, other.m_magnitude) >= 0)
        return Signed(m_negative, SubtractMagnitudes(m_magnitude, other.m_magnitude));
    return Signed(other.m_negative, SubtractMagnitudes(other.m_magnitude, m_magnitude));
}

BigInt BigInt::operator-(const BigInt& other) const
{
    return *this + Signed(!other.m_negative, other.m_magnitude);
}

BigInt BigInt::operator*(const BigInt& other) const
{
    Magnitude product(m_magnitude.size() + other.m_magnitude.size(), 0);
    for (std::size_t i = 0; i < m_magnitude.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < other.m_magnitude.size() || carry; ++j) {
            // Cannot overflow: (2^32-1)^2 plus two values of at most 2^32-1 is at most 2^64-1. The
            // last carry of a row lands in a limb that is still zero, so the row ends there.
            const std::uint64_t p = product[i + j] + carry
                + (j < other.m_magnitude.size() ? std::uint64_t{m_magnitude[i]} * other.m_magnitude[j] : 0);
            product[i + j] = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
    }
    while (!product.empty() && product.back() == 0)
        product.pop_back();
    return Signed(m_negative != other.m_negative, std::move(product));
}

BigInt BigInt::shiftedLeft(unsigned bits) const
{
    Magnitude shifted(bits / 32, 0);
    const unsigned rest = bits % 32;
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : m_magnitude) {
        shifted.push_back((limb << rest) | carry);
        // Shifting a 32-bit limb by 32 is undefined, hence the test for whole-limb shifts.
        // Shifting 1 by 33 gives {0, 2}.
        carry = rest ? limb >> (32 - rest) : 0;
    }
    if (carry)
        shifted.push_back(carry);
    // Without this, zero would keep the low limbs filled in above and sign() would report 1.
    if (m_magnitude.empty())
        shifted.clear();
    return Signed(m_negative, std::move(shifted));
}

int BigInt::sign() const
{
    return m_magnitude.empty() ? 0 : (m_negative ? -1 : 1);
}

namespace {

// A finite float as integer * 2^exponent with a 24-bit integer.
void Decompose(float x, std::int64_t& integer, int& exponent)
{
    if (x == 0.0f) {
        integer = 0;
        exponent = 0;
        return;
    }
    int e = 0;
    const double f = std::frexp(static_cast<double>(x), &e);
    // frexp gives |f| in [0.5, 1) and a float has at most 24 significant bits, so the cast drops
    // nothing. 1.0f becomes 2^23 with exponent -23.
    integer = static_cast<std::int64_t>(std::ldexp(f, 24));
    exponent = e - 24;
}

} // namespace

std::vector<BigInt> ScaledToIntegers(const std::vector<float>& values)
{
    std::vector<std::int64_t> integers(values.size());
    std::vector<int> exponents(values.size());
    // Starting at 0 keeps the shifts below non-negative, also for zeros, whose exponent is 0.
    // {1.0f, 0.5f} has exponents -23 and -24 and becomes 2^24 and 2^23.
    int lowest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Decompose(values[i], integers[i], exponents[i]);
        if (integers[i] != 0)
            lowest = std::min(lowest, exponents[i]);
    }
    std::vector<BigInt> scaled;
    for (std::size_t i = 0; i < values.size(); ++i)
        scaled.push_back(BigInt(integers[i]).shiftedLeft(static_cast<unsigned>(exponents[i] - lowest)));
    return scaled;
}

int ExactOrientSign(float ax, float ay, float bx, float by, float cx, float cy)
{
    const std::vector<BigInt> v = ScaledToIntegers({ax, ay, bx, by, cx, cy});
    const BigInt acx = v[0] - v[4], acy = v[1] - v[5], bcx = v[2] - v[4], bcy = v[3] - v[5];
    return (acx * bcy - acy * bcx).sign();
}

int ExactInCircleSign(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    // All eight values must go through one call to share a scale 2^k; the determinant then grows
    // by 2^(4k) and keeps its sign.
    const std::vector<BigInt> v = ScaledToIntegers({ax, ay, bx, by, cx, cy, dx, dy});
    const BigInt adx = v[0] - v[6], ady = v[1] - v[7];
    const BigInt bdx = v[2] - v[6], bdy = v[3] - v[7];
    const BigInt cdx = v[4] - v[6], cdy = v[5] - v[7];
    const BigInt alift = adx * adx + ady * ady;
    const BigInt blift = bdx * bdx + bdy * bdy;
    const BigInt clift = cdx * cdx + cdy * cdy;
    return (alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady))
        .sign();
}

namespace {

int Sign128(__int128 x)
{
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

} // namespace

int IntOrientSign(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
    std::int64_t cy)
{
    return Sign128(static_cast<__int128>(ax - cx) * (by - cy) - static_cast<__int128>(ay - cy) * (bx - cx));
}

int IntInCircleSign(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
    std::int64_t cy, std::int64_t dx, std::int64_t dy)
{
    // Coordinates below 2^24 give differences below 2^25, lifts and cross terms below 2^51, and a
    // total below 2^104, which fits in 128 bits.
    const __int128 adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const __int128 alift = adx * adx + ady * ady;
    const __int128 blift = bdx * bdx + bdy * bdy;
    const __int128 clift = cdx * cdx + cdy * cdy;
    return Sign128(alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady));
}

int SignOf(float x)
{
    return x < 0.0f ? -1 : (x > 0.0f ? 1 : 0);
}

} // namespace zavo_test
