#pragma once
#include "pf_object.h"

class PF_Point;

// An integer rectangle: view frames, hit tests, the drawing area lines are clipped
// to. Right and bottom are inclusive; y grows downwards. Nothing keeps it normalised
// (left <= right, top <= bottom); Normalize makes it so.
class PF_Rect : public PF_Object {
public:
    PF_Rect() : left(0), top(0), right(0), bottom(0) {}
    PF_Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    // "PF_Rect (address) { left = .., top = .., right = .., bottom = .. }", rebuilt on every call.
    const char* Description() override;

    void Set(int l, int t, int r, int b);
    void Normalize();

    // Edges count as inside.
    bool Contains(const PF_Point& point) const;
    // Edges are inclusive, so rectangles sharing only an edge or a corner intersect.
    // `other` may be unnormalised; this rectangle is used as it is.
    bool Intersects(const PF_Rect& other) const;
    // Clips the segment a..b to this (normalised) rectangle, moving the end points
    // onto the edges they cross. False when the segment lies wholly outside.
    bool Clip(PF_Point& a, PF_Point& b) const;

    int left;
    int top;
    int right;
    int bottom;
};
