#pragma once
// Exact-sign geometric predicates on single-precision coordinates. Every
// orientation and in-circle decision of the triangulation rests on them: the
// sign they return is exact for finite inputs whose products neither overflow
// nor underflow, while the magnitude is only an estimate.

namespace predicates {

// Machine epsilon of the rounding model the error bounds are derived from (2^-24).
float Epsilon();

// Error bounds of the adaptive stages, fixed before any predicate runs.
struct Constants {
    static const float ccwerrboundA;
    static const float ccwerrboundB;
    static const float ccwerrboundC;
    static const float resulterrbound;
    static const float iccerrboundA;
    static const float iccerrboundB;
    static const float iccerrboundC;
};

namespace adaptive {

// Positive when a, b, c run counterclockwise (c left of the line a->b),
// negative when clockwise, zero when collinear.
float orient2d(float ax, float ay, float bx, float by, float cx, float cy);

// For a, b, c counterclockwise: positive when d lies strictly inside the circle
// through them, negative outside, zero on it. Reversed for a clockwise triple.
float incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

} // namespace adaptive

// The same signs evaluated in double precision: exact for every finite
// single-precision input, however large, small or far apart the coordinates
// are. The triangulation decides with these.
namespace wide {

double orient2d(float ax, float ay, float bx, float by, float cx, float cy);
double incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

} // namespace wide
} // namespace predicates
