#pragma once
// Floating-point expansions for the exact stages of the predicates: a value
// held as the exact sum of non-overlapping components (single or double
// precision), the least significant first. Internal to the predicates (and
// their tests).
#include <cassert>
#include <cmath>
#include <cstddef>

namespace predicates::detail {

template <typename T>
struct ExpansionBase;

// Error-free transformations: each yields the rounded result x and the exact
// rounding error y, so that x + y equals the exact result.
template <typename T, int SplitterValue>
struct ExpansionArithmetic {
    static constexpr T Splitter = T(SplitterValue);

    static void FastTwoSum(T a, T b, T& x, T& y) // needs |a| >= |b|
    {
        x = a + b;
        const T bvirt = x - a;
        y = b - bvirt;
    }

    static void TwoSum(T a, T b, T& x, T& y)
    {
        x = a + b;
        const T bvirt = x - a;
        const T avirt = x - bvirt;
        const T bround = b - bvirt;
        const T around = a - avirt;
        y = around + bround;
    }

    static T TwoDiffTail(T a, T b, T x) // x is the rounded a - b
    {
        const T bvirt = a - x;
        const T avirt = x + bvirt;
        const T bround = bvirt - b;
        const T around = a - avirt;
        return around + bround;
    }

    static void TwoDiff(T a, T b, T& x, T& y)
    {
        x = a - b;
        y = TwoDiffTail(a, b, x);
    }

    static void Split(T a, T& hi, T& lo)
    {
        const T c = Splitter * a;
        const T abig = c - a;
        hi = c - abig;
        lo = a - hi;
    }

    static void TwoProduct(T a, T b, T& x, T& y)
    {
        x = a * b;
        T ahi, alo, bhi, blo;
        Split(a, ahi, alo);
        Split(b, bhi, blo);
        const T err = x - ahi * bhi - alo * bhi - ahi * blo;
        y = alo * blo - err;
    }
};

// Splits a 24-bit significand into two halves whose products are exact.
template <>
struct ExpansionBase<float> : ExpansionArithmetic<float, 8192> {
};

// Splits a 53-bit significand into halves of at most 26 bits.
template <>
struct ExpansionBase<double> : ExpansionArithmetic<double, (1 << 27) + 1> {
};

template <std::size_t N, typename T = float>
class Expansion : private ExpansionBase<T> {
    using Base = ExpansionBase<T>;
    using Base::FastTwoSum;
    using Base::TwoDiff;
    using Base::TwoProduct;
    using Base::TwoSum;

public:
    Expansion() = default;

    // The exact value a + b as an expansion (zero components dropped).
    static Expansion TwoComponents(T low, T high)
    {
        static_assert(N >= 2);
        Expansion e;
        e.append(low);
        e.append(high);
        return e;
    }

    // The exact difference (a1 + a0) - (b1 + b0) of two two-component values.
    static Expansion TwoTwoDiff(T a1, T a0, T b1, T b0)
    {
        static_assert(N >= 4);
        T i, j, k, x0, x1, x2, x3;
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
    T operator[](std::size_t i) const { return m_data[i]; }

    // The most significant component carries the sign of the exact value.
    T mostSignificant() const { return m_count ? m_data[m_count - 1] : T(0); }

    // Approximation of the value: the components summed from the smallest up.
    T estimate() const
    {
        T sum = T(0);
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
    Expansion<N + M, T> operator+(const Expansion<M, T>& f) const
    {
        Expansion<N + M, T> h;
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
        T q = next();
        T sum, err;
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
    Expansion<2 * N, T> scaled(T b) const
    {
        Expansion<2 * N, T> h;
        if (m_count == 0)
            return h;
        T q, hh;
        TwoProduct(m_data[0], b, q, hh);
        h.append(hh);
        for (std::size_t i = 1; i < m_count; ++i) {
            T product1, product0, sum;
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
    void append(T component)
    {
        if (component == T(0))
            return;
        assert(m_count < N);
        m_data[m_count++] = component;
    }

private:
    T m_data[N];
    std::size_t m_count = 0;
};

} // namespace predicates::detail
