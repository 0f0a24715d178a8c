#include "pf_rect.h"

#include "pf_numbertext.h"
#include "pf_point.h"
#include "pf_string.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Halves round away from zero. The sum is taken in double, where it is exact for
// every float, and coordinates far outside the int range saturate.
int RoundToInt(float value)
{
    const double v = value;
    return PF_NumberText::SaturatedInt(v > 0 ? v + 0.5 : v - 0.5);
}

// The coordinate `along` of the segment a..b where its coordinate `across` equals
// `edge`, in single precision as the drawing code computes it. Differences are taken
// in 64 bits: coordinates from documents may lie far apart.
int CoordinateAtEdge(int edge, int acrossA, int acrossB, int alongA, int alongB)
{
    const float slope = static_cast<float>(static_cast<int64_t>(alongB) - alongA) /
                        static_cast<float>(static_cast<int64_t>(acrossB) - acrossA);
    const float distance = static_cast<float>(static_cast<int64_t>(edge) - acrossA);
    return RoundToInt(static_cast<float>(alongA) + distance * slope);
}

// One edge, given as a test for "outside" on one coordinate. When exactly one end is
// outside, it moves onto the edge.
template <typename IsOutside>
void ClipToEdge(PF_Point& a, PF_Point& b, int edge, bool vertical, IsOutside isOutside)
{
    int PF_Point::*across = vertical ? &PF_Point::x : &PF_Point::y;
    int PF_Point::*along = vertical ? &PF_Point::y : &PF_Point::x;
    const bool aOutside = isOutside(a.*across);
    const bool bOutside = isOutside(b.*across);
    if (aOutside == bOutside)
        return;
    PF_Point& moved = aOutside ? a : b;
    const int value = CoordinateAtEdge(edge, a.*across, b.*across, a.*along, b.*along);
    moved.*across = edge;
    moved.*along = value;
}

} // namespace

const char* PF_Rect::ClassName() const
{
    return "PF_Rect";
}

bool PF_Rect::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Rect") == 0 || PF_Object::IsSubClassOf(name));
}

const char* PF_Rect::Description()
{
    PF_String& description = DescriptionString();
    description = PF_String::StringWithFormat("%s (%p) { left = %d, top = %d, right = %d, bottom = %d }",
                                              ClassName(), static_cast<void*>(this), left, top, right, bottom);
    return description.Buffer();
}

void PF_Rect::Set(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void PF_Rect::Normalize()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

bool PF_Rect::Contains(const PF_Point& point) const
{
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool PF_Rect::Intersects(const PF_Rect& other) const
{
    PF_Rect o(other.left, other.top, other.right, other.bottom);
    o.Normalize();
    return right >= o.left && bottom >= o.top && o.right >= left && o.bottom >= top;
}

bool PF_Rect::Clip(PF_Point& a, PF_Point& b) const
{
    const int l = left, r = right, t = top, btm = bottom;
    ClipToEdge(a, b, l, true, [l](int x) { return x < l; });
    ClipToEdge(a, b, r, true, [r](int x) { return x > r; });
    ClipToEdge(a, b, t, false, [t](int y) { return y < t; });
    ClipToEdge(a, b, btm, false, [btm](int y) { return y > btm; });
    const bool outside = (a.x < left && b.x < left) || (a.y < top && b.y < top) ||
                         (a.x > right && b.x > right) || (a.y > bottom && b.y > bottom);
    return !outside;
}
