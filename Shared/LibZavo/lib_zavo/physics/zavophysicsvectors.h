#pragma once

#include "pf_vector2.h"

#include <box2d/box2d.h>

#include <cmath>

// The world and its bodies hand our vectors to the engine only when finite:
// the engine stops the program on a NaN or an infinity.
inline bool Finite(PF_Vector2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

inline b2Vec2 ToEngine(PF_Vector2 v)
{
    return b2Vec2(v.x, v.y);
}
