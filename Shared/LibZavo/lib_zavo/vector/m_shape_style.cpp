// The style side of a shape: its own style and its inherited document styles.
#include "m_shape.h"

#include "m_mesh.h"
#include "m_point.h"
#include "m_shapestyle.h"
#include "pf_error.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Manages what a shape draws with: its own style, up to two linked document styles, and the colour
// these and the coloured points give at a position. Each link is a pointer plus a stored text, and
// the two can differ: unlinking clears the pointer alone, while forgetting or removing a style
// clears both. MayInherit decides which styles may be pointed at, for script assignments as well
// as for the cleanup after copying from another shape. Colour sampling starts from BaseColor and
// then blends over the edges, weighted by distance.
void M_Shape::CopyStyleProperties(M_Shape* from, bool omitFill, bool omitLine, const char* path, ZavoDoc*)
{
    if (!from || from == this)
        return;
    // Through a snapshot, so that a group left out keeps this shape's own values.
    ZavoDocWriter writer(true);
    from->fMyStyle.Save(writer, omitFill, omitLine, path);
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    if (reader.loadFromWriter(writer, &error)) {
        ZavoDocReader::catchReadFailures(
            [&] { (void)fMyStyle.Load(reader, omitFill, omitLine, path, nullptr); }, &error);
    }
    delete error;
    f3DThickness = from->f3DThickness;
    fInheritedStyleName = from->fInheritedStyleName;
    fInheritedStyle = from->fInheritedStyle;
    fInheritedStyleName2 = from->fInheritedStyleName2;
    fInheritedStyle2 = from->fInheritedStyle2;
}

// A script's source may be a shape of another document: this shape keeps the
// names of its styles, which its own document's next relink looks up.
void M_Shape::TakeStyleProperties(M_Shape* from, bool omitFill, bool omitLine)
{
    // The copy takes the source's pointers as they are, so the unlinking has to follow at once,
    // while those styles still exist to be asked for their holder.
    CopyStyleProperties(from, omitFill, omitLine, nullptr, nullptr);
    UnlinkStylesOfOtherDocuments();
}

void M_Shape::UnlinkStylesOfOtherDocuments()
{
    for (M_Style** slot : {&fInheritedStyle, &fInheritedStyle2})
        if (!MayInherit(*slot))
            *slot = nullptr;
}

// Compares addresses and never looks into the style. Both slots are tested separately, since one
// style may be linked twice. The text goes too, or the next relink could look the removed style up
// again.
void M_Shape::ForgetInheritedStyle(const M_Style* style)
{
    if (fInheritedStyle == style) {
        fInheritedStyle = nullptr;
        fInheritedStyleName = "";
    }
    if (fInheritedStyle2 == style) {
        fInheritedStyle2 = nullptr;
        fInheritedStyleName2 = "";
    }
}

// Inherited styles are compared by their stored text, not by pointer, so two shapes with equal
// texts match even if only one is linked so far.
bool M_Shape::ArePropertiesEqual(const M_Shape* other) const
{
    return std::strcmp(fInheritedStyleName.Buffer(), other->fInheritedStyleName.Buffer()) == 0 &&
           std::strcmp(fInheritedStyleName2.Buffer(), other->fInheritedStyleName2.Buffer()) == 0 &&
           fMyStyle.ArePropertiesEqual(&other->fMyStyle);
}

// The new-shape templates belong to no document; each document relinks them
// to its own styles.
bool M_Shape::MayInherit(const M_Style* style) const
{
    if (!style)
        return true;
    // A style without a holder belongs to no document and is refused even for the templates.
    const ZavoDoc* holder = style->Holder();
    if (!holder)
        return false;
    const bool isTemplate = this == ZavoGlobals::NewShapeProperties || this == ZavoGlobals::NewShapePropertiesWhenNULL;
    return isTemplate || holder->HoldsMesh(fMesh);
}

// The slot is written only after both tests pass, so a refusal leaves the former link in place.
// Null passes both and clears the link. The reason returned is a string literal that the caller
// must not free.
const char* M_Shape::TakeInherited(M_Style*& slot, M_Style* style) const
{
    if (style && style->IsShapesOwn())
        return "a shape's own style cannot be inherited";
    if (!MayInherit(style))
        return "a shape inherits only a style of its own document";
    slot = style;
    return nullptr;
}

const char* M_Shape::InheritStyle(M_Style* style)
{
    return TakeInherited(fInheritedStyle, style);
}

const char* M_Shape::InheritStyle2(M_Style* style)
{
    return TakeInherited(fInheritedStyle2, style);
}

void M_Shape::RemoveStyles()
{
    fInheritedStyleName = "";
    fInheritedStyleName2 = "";
    fInheritedStyle = nullptr;
    fInheritedStyle2 = nullptr;
}

// The own style's colours and its flags for defined values stay; just the links, the brush and the
// effects go.
void M_Shape::MakePlain()
{
    RemoveStyles();
    fMyStyle.fBrushName = "";
    fMyStyle.fBrush = nullptr;
    // The effects are owned by the style, so they are deleted and then nulled; otherwise
    // HasPositionDependentStyles would call into freed objects. The brush pointer is merely
    // dropped.
    delete fMyStyle.fFillStyle;
    delete fMyStyle.fFillStyle2;
    delete fMyStyle.fLineStyle;
    fMyStyle.fFillStyle = nullptr;
    fMyStyle.fFillStyle2 = nullptr;
    fMyStyle.fLineStyle = nullptr;
}

bool M_Shape::HasPositionDependentStyles() const
{
    // The casts give all list entries one type, without which the loop's initializer list would
    // not compile.
    for (const M_Style* style : {&fMyStyle, static_cast<const M_Style*>(fInheritedStyle),
                                 static_cast<const M_Style*>(fInheritedStyle2)}) {
        if (!style)
            continue;
        for (const M_ShapeStyle* effect : {style->fFillStyle, style->fFillStyle2, style->fLineStyle}) {
            if (effect && effect->IsPositionDependent())
                return true;
        }
    }
    return false;
}

// ---- Colour sampling -----------------------------------------------------------------------

namespace {

PF_ColorVector Scaled(const PF_ColorVector& c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

PF_ColorVector Sum(const PF_ColorVector& a, const PF_ColorVector& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// a + f (b - a)
PF_ColorVector Between(const PF_ColorVector& a, const PF_ColorVector& b, float f)
{
    return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b), a.a + f * (b.a - a.a)};
}

// Colours are sampled on the byte scale, as drawing sees them.
PF_ColorVector OnByteScale(const PF_ColorVector& c)
{
    return AnimColor::FromBytes(c.AsColorStruct());
}

float Dot(PF_Vector2 a, PF_Vector2 b)
{
    return a.x * b.x + a.y * b.y;
}

float Length(PF_Vector2 a)
{
    return std::sqrt(Dot(a, a));
}

PF_Vector2 Minus(PF_Vector2 a, PF_Vector2 b)
{
    return PF_Vector2(a.x - b.x, a.y - b.y);
}

}  // namespace

// The own colour wins when the own style defines it. Otherwise the loop lets a later definition
// overwrite an earlier one, and if no inherited style defines the colour either, the own one
// remains as the fallback.
PF_ColorVector M_Shape::BaseColor(bool fill) const
{
    const auto defines = [fill](const M_Style* style) { return fill ? style->fDefineFillCol : style->fDefineLineCol; };
    const auto colour = [fill](const M_Style* style) { return fill ? style->fFillCol.value : style->fLineCol.value; };
    rgb_color base = colour(&fMyStyle);
    if (!defines(&fMyStyle)) {
        // The second inherited style wins over the first.
        for (const M_Style* inherited : {fInheritedStyle, fInheritedStyle2}) {
            if (inherited && defines(inherited))
                base = colour(inherited);
        }
    }
    return AnimColor::FromBytes(base);
}

rgb_color M_Shape::ColorAtPoint(PF_Vector2 where, bool filled)
{
    const PF_ColorVector base = BaseColor(filled);
    if (!fMesh)
        return base.AsColorStruct();
    PF_Vector2 min(1000000.0f, 1000000.0f), max(-1000000.0f, -1000000.0f);
    // GetNumPoints must run before fPointIDs is read, because it rebuilds the list when the cache
    // is invalid.
    const int count = GetNumPoints();
    for (int i = 0; i < count; ++i) {
        const PF_Vector2 p = fMesh->fPoints[fPointIDs[i]]->fPos;
        min = PF_Vector2(std::min(min.x, p.x), std::min(min.y, p.y));
        max = PF_Vector2(std::max(max.x, p.x), std::max(max.y, p.y));
    }
    // Scales distances by the mean of the box's width and height, so the falloff does not depend
    // on the shape's size: a box of 30 by 10 gives 1/20, and a distance of 2 becomes 0.1.
    const float k = 1.0f / (((max.x - min.x) + (max.y - min.y)) * 0.5f);
    PF_ColorVector sum;
    float weights = 0.0f;
    for (int e = 0; e < fNumEdges; ++e) {
        int startID = -1, endID = -1;
        if (!EdgeEnds(e, &startID, &endID) || startID < 0 || startID >= fMesh->fNumPoints || endID < 0 ||
            endID >= fMesh->fNumPoints)
            continue;
        M_Point* pa = fMesh->fPoints[startID];
        M_Point* pb = fMesh->fPoints[endID];
        const PF_Vector2 a = pa->fPos, b = pb->fPos;
        const PF_Vector2 d = Minus(b, a);
        // n is the edge direction turned by a quarter, so the line from `where` along n meets the
        // edge's line at the foot of the perpendicular.
        const PF_Vector2 n(where.x - d.y - where.x, where.y + d.x - where.y);
        const float det = n.y * d.x - n.x * d.y;
        PF_ColorVector colour = base;
        float factor = 1.0f;
        PF_Vector2 nearest = where;
        if (std::fabs(det) >= 1e-10f) {
            // t is the foot's place along the edge, 0 at a and 1 at b. With a (0, 0), b (2, 0) and
            // `where` (1, 1), d is (2, 0), n is (0, 2), det is 4 and t is 0.5, so q is (1, 0).
            const float t = ((a.y - where.y) * n.x - n.y * (a.x - where.x)) / det;
            const PF_Vector2 q(a.x + t * d.x, a.y + t * d.y);
            const float sa = pa->fColorStrength.value, sb = pb->fColorStrength.value;
            PF_ColorVector ca = pa->fColored ? AnimColor::FromBytes(pa->fColor.value) : base;
            PF_ColorVector cb = pb->fColored ? AnimColor::FromBytes(pb->fColor.value) : base;
            // An end of no strength takes over the other end's colour, so its own colour does not
            // bleed into the blend.
            if (sa < 1e-6f)
                ca = cb;
            else if (sb < 1e-6f)
                cb = ca;
            const bool coloured = pa->fColored || pb->fColored;
            // The weaker end is pulled towards the stronger one's colour. With strengths 1 and 3,
            // ca2 lies halfway between the two colours, while cb2 has its factor 1.5 capped at 1
            // and stays cb.
            const PF_ColorVector ca2 = coloured ? Between(cb, ca, std::min(1.0f, 2.0f * sa / (sa + sb))) : ca;
            const PF_ColorVector cb2 = coloured ? Between(ca, cb, std::min(1.0f, 2.0f * sb / (sa + sb))) : cb;
            const PF_Vector2 u = Minus(q, a);
            // A foot before a or beyond b is replaced by that end point, with its colour and
            // strength; between them both are interpolated by the foot's distance from a.
            if (Dot(d, u) < 0.0f) {
                colour = ca2, factor = sa, nearest = a;
            } else if (Dot(d, Minus(q, b)) > 0.0f) {
                colour = cb2, factor = sb, nearest = b;
            } else if (!coloured) {
                nearest = q;
            } else {
                const float f = std::min(1.0f, Length(u) / Length(d));
                colour = Between(ca2, cb2, f), factor = sa + (sb - sa) * f, nearest = q;
            }
        }
        colour = OnByteScale(colour);
        if (factor < 1e-6f)
            continue;
        // At no distance the weight is the largest, even for a shape of no extent.
        const float distance = Length(Minus(where, nearest));
        // A shape of no extent makes k infinite, and zero times infinity would be NaN, which would
        // spoil the whole sum.
        const float r = distance == 0.0f ? 0.0f : distance * k;
        // The weight falls with the fourth power of the distance: for factor 1 it is 1000 at r =
        // 0, about 91 at 0.1 and about 0.01 at 1. The small constant keeps it finite on the edge
        // itself.
        const float w = factor / (100.0f * r * r * r * r + 0.001f);
        weights += w;
        sum = Sum(sum, Scaled(colour, w));
    }
    return Scaled(sum, 1.0f / weights).AsColorStruct();
}
