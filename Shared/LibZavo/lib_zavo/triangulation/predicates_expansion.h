#pragma once
// Floating-point expansions for the exact stages of the predicates: a value
// held as the exact sum of non-overlapping single-precision components, the
// least significant first. Internal to the predicates (and their tests).
#include <cassert>
#include <cmath>
#include <cstddef>

namespace predicates::detail {

template <typename T>
struct ExpansionBase;

// Error-free transformations: each yields the rounded result x and the exact
// rounding error y, so that x + y equals the exact result.
template <>
struct ExpansionBase<float> {
    // Splits a 24-bit significand into two halves whose products are exact.
    static constexpr float Splitter = 8192.0f;

    static void FastTwoSum(float a, float b, float& x, float& y) // needs |a| >= |b|
    {
        x = a + b;
        const float bvirt = x - a;
        y = b - bvirt;
    }

    static void TwoSum(float a, float b, float& x, float& y)
    {
        x = a + b;
        const float bvirt = x - a;
        const float avirt = x - bvirt;
        const float bround = b - bvirt;
        const float around = a - avirt;
        y = around + bround;
    }

    static float TwoDiffTail(float a, float b, float x) // x is the rounded a - b
    {
        const float bvirt = a - x;
        const float avirt = x + bvirt;
        const float bround = bvirt - b;
        const float around = a - avirt;
        return around + bround;
    }

    static void TwoDiff(float a, float b, float& x, float& y)
    {
        x = a - b;
        y = TwoDiffTail(a, b, x);
    }

    static void Split(float a, float& hi, float& lo)
    {
        const float c = Splitter * a;
        const float abig = c - a;
        hi = c - abig;
        lo = a - hi;
    }

    static void TwoProduct(float a, float b, float& x, float& y)
    {
        x = a * b;
        float ahi, alo, bhi, blo;
        Split(a, ahi, alo);
        Split(b, bhi, blo);
        const float err = x - ahi * bhi - alo * bhi - ahi * blo;
        y = alo * blo - err;
    }
};

template <std::size_t N>
class Expansion : private ExpansionBase<float> {
public:
    Expansion() = default;

    // The exact value a + b as an expansion (zero components dropped).
    static Expansion TwoComponents(float low, float high)
    {
        static_assert(N >= 2);
        Expansion e;
        e.append(low);
        e.append(high);
        return e;
    }

    // The exact difference (a1 + a0) - (b1 + b0) of two two-component values.
    static Expansion TwoTwoDiff(float a1, float a0, float b1, float b0)
    {
        static_assert(N >= 4);
        float i, j, k, x0, x1, x2, x3;
        TwoDiff(a0, b0, i, x0);
        TwoSum(a1, i, j, k);
        TwoDiff(k, b1, i, x1);
        TwoSum(j, i, x3, x2);
        Expansion e;
        e.append(x0);
        e.append(x1);
        e.append(x2);
        e.append(x3);
        return e;
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    float operator[](std::size_t i) const { return m_data[i]; }

    // The most significant component carries the sign of the exact value.
    float mostSignificant() const { return m_count ? m_data[m_count - 1] : 0.0f; }

    // Approximation of the value: the components summed from the smallest up.
    float estimate() const
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < m_count; ++i)
            sum += m_data[i];
        return sum;
    }

    Expansion operator-() const
    {
        Expansion e = *this;
        for (std::size_t i = 0; i < m_count; ++i)
            e.m_data[i] = -e.m_data[i];
        return e;
    }

    // Exact sum, merging both component lists by magnitude (the left operand's
    // component first on a tie) and dropping zero components.
    template <std::size_t M>
    Expansion<N + M> operator+(const Expansion<M>& f) const
    {
        Expansion<N + M> h;
        if (m_count == 0 || f.size() == 0) {
            for (std::size_t i = 0; i < m_count; ++i)
                h.append(m_data[i]);
            for (std::size_t i = 0; i < f.size(); ++i)
                h.append(f[i]);
            return h;
        }
        std::size_t ei = 0, fi = 0;
        auto next = [&]() {
            if (fi == f.size())
                return m_data[ei++];
            if (ei == m_count)
                return f[fi++];
            if (std::fabs(m_data[ei]) <= std::fabs(f[fi]))
                return m_data[ei++];
            return f[fi++];
        };
        float q = next();
        float sum, err;
        if (ei + fi < m_count + f.size()) {
            FastTwoSum(next(), q, sum, err);
            h.append(err);
            q = sum;
        }
        while (ei + fi < m_count + f.size()) {
            TwoSum(q, next(), sum, err);
            h.append(err);
            q = sum;
        }
        h.append(q);
        return h;
    }

    // Exact product with one single-precision value.
    Expansion<2 * N> scaled(float b) const
    {
        Expansion<2 * N> h;
        if (m_count == 0)
            return h;
        float q, hh;
        TwoProduct(m_data[0], b, q, hh);
        h.append(hh);
        for (std::size_t i = 1; i < m_count; ++i) {
            float product1, product0, sum;
            TwoProduct(m_data[i], b, product1, product0);
            TwoSum(q, product0, sum, hh);
            h.append(hh);
            FastTwoSum(product1, sum, q, hh);
            h.append(hh);
        }
        h.append(q);
        return h;
    }

    // Adds a component above all present ones; zeros are never stored.
    void append(float component)
    {
        if (component == 0.0f)
            return;
        assert(m_count < N);
        m_data[m_count++] = component;
    }

private:
    float m_data[N];
    std::size_t m_count = 0;
};

} // namespace predicates::detail
