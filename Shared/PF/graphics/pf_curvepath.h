#pragma once

#include "pf_vector2.h"

// A curve as the layer drawing context sees it when it lays a profile along it:
// its end points, its length, and its points and tangents at fractions of that
// length. Implementations may fill length caches as they are asked, so the
// measuring queries are not const.
class PF_CurvePath {
public:
    virtual ~PF_CurvePath() = default;

    virtual int PathPointCount() const = 0;
    virtual PF_Vector2 PathStart() const = 0;
    // The last point; a closed path ends where it starts.
    virtual PF_Vector2 PathEnd() const = 0;
    virtual float PathLength() = 0;
    virtual PF_Vector2 PathLocation(float fraction) = 0;
    virtual PF_Vector2 PathTangent(float fraction) = 0;
};
