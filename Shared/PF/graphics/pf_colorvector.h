#pragma once
#include "pf_rgbcolor.h"

#include <cmath>
#include <cstdint>

// The float colour of animated colour channels, gradients and colour arithmetic.
// Channels are nominally 0..1; values outside are kept and only limited where a
// byte is made from them.
struct PF_ColorVector {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // A channel value on the 0..255 scale rounded half away from zero and limited
    // to a byte. Saturates for huge values; NaN gives 0. Works in double so that a
    // value just below a half (0.49999997f) is not pushed up by the addition.
    static uint8_t ChannelToByte(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= 254.5)
            return 255;
        return static_cast<uint8_t>(static_cast<int>(value + 0.5));
    }

    void Set(float red, float green, float blue)
    {
        r = red;
        g = green;
        b = blue;
        a = 1.0f;
    }
    void Set(float red, float green, float blue, float alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    void Set(rgb_color color)
    {
        r = color.r / 255.0f;
        g = color.g / 255.0f;
        b = color.b / 255.0f;
        a = color.a / 255.0f;
    }
    void Set(const PF_ColorVector& other) { *this = other; }

    // Alpha takes no part in the magnitude.
    float SquaredMag() const { return r * r + g * g + b * b; }
    float Mag() const { return std::sqrt(SquaredMag()); }

    void Normalize()
    {
        r = Limit01(r);
        g = Limit01(g);
        b = Limit01(b);
        a = Limit01(a);
    }
    void Invert()
    {
        r = 1.0f - r;
        g = 1.0f - g;
        b = 1.0f - b;
    }

    bool IsBlack() const { return r < 1e-6f && g < 1e-6f && b < 1e-6f; }
    bool IsWhite() const { return r > 0.999999f && g > 0.999999f && b > 0.999999f; }
    bool IsOpaque() const { return a > 0.999999f; }
    bool IsTransparent() const { return a < 1e-6f; }

    // Arithmetic acts on r, g and b; the result keeps the left operand's alpha.
    PF_ColorVector operator+(const PF_ColorVector& o) const { return {r + o.r, g + o.g, b + o.b, a}; }
    PF_ColorVector operator-(const PF_ColorVector& o) const { return {r - o.r, g - o.g, b - o.b, a}; }
    PF_ColorVector operator*(const PF_ColorVector& o) const { return {r * o.r, g * o.g, b * o.b, a}; }
    PF_ColorVector operator*(float f) const { return {r * f, g * f, b * f, a}; }
    PF_ColorVector operator/(float f) const { return {r / f, g / f, b / f, a}; }

    rgb_color AsColorStruct() const
    {
        return {ChannelToByte(r * 255.0f), ChannelToByte(g * 255.0f), ChannelToByte(b * 255.0f),
                ChannelToByte(a * 255.0f)};
    }

private:
    // NaN stays NaN; Normalize only limits numbers.
    static float Limit01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
};
