#pragma once
// Exact reference arithmetic for the geometry tests: a small signed big
// integer, and orientation and in-circle signs of float inputs computed with it.
#include <cstdint>
#include <vector>

namespace zavo_test {

class BigInt {
public:
    BigInt() = default;
    explicit BigInt(std::int64_t value);

    BigInt operator+(const BigInt& other) const;
    BigInt operator-(const BigInt& other) const;
    BigInt operator*(const BigInt& other) const;
    BigInt shiftedLeft(unsigned bits) const;
    int sign() const;

private:
    using Magnitude = std::vector<std::uint32_t>; // least significant limb first, no leading zeros
    static int CompareMagnitudes(const Magnitude& a, const Magnitude& b);
    static Magnitude AddMagnitudes(const Magnitude& a, const Magnitude& b);
    static Magnitude SubtractMagnitudes(const Magnitude& a, const Magnitude& b); // |a| >= |b|
    static BigInt Signed(bool negative, Magnitude magnitude);

    bool m_negative = false;
    Magnitude m_magnitude;
};

// Signs (-1, 0, 1) of the orientation and in-circle determinants, exact for any finite floats.
int ExactOrientSign(float ax, float ay, float bx, float by, float cx, float cy);
int ExactInCircleSign(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

// The same on integer coordinates of magnitude below 2^24, in 128-bit arithmetic.
int IntOrientSign(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
    std::int64_t cy);
int IntInCircleSign(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
    std::int64_t cy, std::int64_t dx, std::int64_t dy);

int SignOf(float x);

// All values times one common power of two that makes every one an integer; a
// common positive scale changes no sign of a homogeneous determinant.
std::vector<BigInt> ScaledToIntegers(const std::vector<float>& values);

} // namespace zavo_test
