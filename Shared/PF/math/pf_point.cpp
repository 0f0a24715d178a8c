#include "pf_point.h"

#include "pf_numbertext.h"

#include <cstring>

const char* PF_Point::ClassName() const
{
    return "PF_Point";
}

bool PF_Point::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Point") == 0 || PF_Object::IsSubClassOf(name));
}

void PF_Point::Set(int px, int py)
{
    x = px;
    y = py;
}

void PF_Point::Set(const PF_Point& other)
{
    Set(other.x, other.y);
}

// Sums and differences are taken in double, where they are exact, and kept
// within the int range: points from scripts and documents can be anything.
PF_Point PF_Point::operator+(const PF_Point& other) const
{
    return PF_Point(PF_NumberText::SaturatedInt(double(x) + other.x), PF_NumberText::SaturatedInt(double(y) + other.y));
}

PF_Point PF_Point::operator-(const PF_Point& other) const
{
    return PF_Point(PF_NumberText::SaturatedInt(double(x) - other.x), PF_NumberText::SaturatedInt(double(y) - other.y));
}
