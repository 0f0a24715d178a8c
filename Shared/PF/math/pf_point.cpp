#include "pf_point.h"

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

PF_Point PF_Point::operator+(const PF_Point& other) const
{
    return PF_Point(x + other.x, y + other.y);
}

PF_Point PF_Point::operator-(const PF_Point& other) const
{
    return PF_Point(x - other.x, y - other.y);
}
