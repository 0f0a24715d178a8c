#pragma once
#include "pf_object.h"

// An integer point of the framework: event positions, view coordinates.
class PF_Point : public PF_Object {
public:
    PF_Point() : x(0), y(0) {}
    PF_Point(int px, int py) : x(px), y(py) {}

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void Set(int px, int py);
    void Set(const PF_Point& other);

    PF_Point operator+(const PF_Point& other) const;
    PF_Point operator-(const PF_Point& other) const;

    int x;
    int y;
};
