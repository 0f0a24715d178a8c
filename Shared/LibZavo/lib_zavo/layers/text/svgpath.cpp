#include "svgpath.h"

#include "m_mesh.h"
#include "svgparser.h"
#include "textobj.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr float kZeroLength = 0.000001f;
constexpr float kFlagSet = 0.000001f;
constexpr float kTwoThirds = 0.6666667f;
constexpr double kPi = 3.1415927;
constexpr double kTwoPi = 6.2831855;
constexpr double kLargestPiece = kPi / 2.0;  // a cubic follows a quarter ellipse within 0.03% of its radius
constexpr int kItemRoom = 64;

PF_Vector2 Sub(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x - b.x, a.y - b.y); }
PF_Vector2 Add(PF_Vector2 a, PF_Vector2 b) { return PF_Vector2(a.x + b.x, a.y + b.y); }
PF_Vector2 Mul(PF_Vector2 a, float k) { return PF_Vector2(a.x * k, a.y * k); }
float Length(PF_Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

int ArgumentsFor(char command)
{
    switch (std::tolower(static_cast<unsigned char>(command))) {
    case 'a': return 7;
    case 'c': return 6;
    case 'q':
    case 's': return 4;
    case 'l':
    case 'm':
    case 't': return 2;
    case 'h':
    case 'v': return 1;
    default: return 0;
    }
}

struct Unit {
    double x, y;
};

Unit UnitOf(double x, double y)
{
    const double length = std::sqrt(x * x + y * y);
    return length < kZeroLength ? Unit{0.0, 1.0} : Unit{x / length, y / length};
}

}  // namespace

SVGPath::SVGPath(SVGParser& parser)
    : fParser(parser), fBuilder(parser.Builder()), fPointLimit(parser.PointLimit())
{
}

PF_Vector2 SVGPath::ToMesh(PF_Vector2 p) const { return fParser.ToMesh(p); }

void SVGPath::Run(const char* data)
{
    char item[kItemRoom];
    M_Mesh* mesh = fBuilder.Mesh();
    for (const char* s = NextItem(data, item); item[0] && mesh->CountPoints() <= fPointLimit;
         s = NextItem(s, item)) {
        if (svgIsNumberChar(item[0]))
            Number(svgNumber(item));
        else
            Letter(item[0]);
    }
}

// An arc's two flags are one digit each and may be written without a
// separator ("a5 5 0 01-5 5", as minified documents write them).
const char* SVGPath::NextItem(const char* s, char* item) const
{
    const bool flagNext = (fCommand == 'A' || fCommand == 'a') && (fCount == 3 || fCount == 4);
    if (!flagNext)
        return getNextPathItem(s, item);
    while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ','))
        ++s;
    if (*s != '0' && *s != '1')
        return getNextPathItem(s, item);
    item[0] = *s;
    item[1] = 0;
    return s + 1;
}

// A letter keeps the numbers already held: left over from an incomplete
// command, they become the first arguments of the next one.
void SVGPath::Letter(char command)
{
    fCommand = command;
    fNeeded = ArgumentsFor(command);
    if (command == 'M' || command == 'm') {
        if (fBuilder.StartPoint() >= 0) {
            // A subpath that came back to its start is closed.
            if (BackAtStart())
                fBuilder.IterateCloseCurve(kCornerThreshold);
            else
                (void)fBuilder.EndContourOpen();
        }
        fCount = 0;
        fSubpathOpen = false;
        fMoveNext = true;  // every move letter begins a new subpath
    } else if (command == 'Z' || command == 'z') {
        fBuilder.IterateCloseCurve(kCornerThreshold);
        fCount = 0;
        fSubpathOpen = false;
        fCurrent = fSubpathStart;  // relative commands after a close start from the subpath's start
        fLastCurve = Smooth::kNone;
    }
}

bool SVGPath::BackAtStart() const
{
    const int points = fBuilder.Mesh()->CountPoints();
    return fBuilder.StartPoint() >= 0 && points >= 3 && fBuilder.StartPoint() < points - 2 &&
           Length(Sub(fBuilder.LastPos(), fBuilder.ContourStart())) < kZeroLength;
}

void SVGPath::Number(float value)
{
    if (fCommand == 0)
        return;
    if (fCount < kMaxArguments)
        fArgs[fCount++] = value;
    if (fNeeded == 0) {
        // A letter that draws nothing: the last two numbers held move the pen.
        if (fCount >= 2)
            fCurrent = TextObj::BoundedPosition(PF_Vector2(fArgs[fCount - 2], fArgs[fCount - 1]));
        fCount = 0;
        return;
    }
    if (fCount < fNeeded)
        return;
    Execute();
    fCount = 0;
    if (fCommand != 'M' && fCommand != 'm')
        fMoveNext = true;
    fSubpathOpen = true;
}

PF_Vector2 SVGPath::Argument(int i, PF_Vector2 origin) const
{
    return TextObj::BoundedPosition(PF_Vector2(origin.x + fArgs[i], origin.y + fArgs[i + 1]));
}

// The first control point of a smooth command: the remembered control point
// mirrored about the current point when the last command was a curve of the
// same kind, otherwise the current point itself.
PF_Vector2 SVGPath::Reflected(Smooth kind) const
{
    if (fLastCurve != kind)
        return fCurrent;
    return TextObj::BoundedPosition(Sub(Mul(fCurrent, 2.0f), fControl));
}

void SVGPath::Execute()
{
    const bool relative = std::islower(static_cast<unsigned char>(fCommand)) != 0;
    const PF_Vector2 origin = relative ? fCurrent : PF_Vector2(0.0f, 0.0f);
    const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(fCommand)));
    switch (command) {
    case 'm':
        MoveTo(Argument(0, origin));
        break;
    case 'l':
        LineTo(Argument(0, origin), false);
        break;
    case 'h':
        LineTo(TextObj::BoundedPosition(PF_Vector2(origin.x + fArgs[0], fCurrent.y)), false);
        break;
    case 'v':
        LineTo(TextObj::BoundedPosition(PF_Vector2(fCurrent.x, origin.y + fArgs[0])), false);
        break;
    case 'c':
        CurveTo(Argument(0, origin), Argument(2, origin), Argument(4, origin));
        break;
    case 's':
        CurveTo(Reflected(Smooth::kCubic), Argument(0, origin), Argument(2, origin));
        break;
    case 'q':
        QuadTo(Argument(0, origin), Argument(2, origin));
        break;
    case 't':
        QuadTo(Reflected(Smooth::kQuadratic), Argument(0, origin));
        break;
    case 'a':
        ArcTo(fArgs[0], fArgs[1], fArgs[2], fArgs[3] > kFlagSet, fArgs[4] > kFlagSet, Argument(5, origin));
        break;
    default:
        break;
    }
    fLastCurve = command == 'c' || command == 's'   ? Smooth::kCubic
                 : command == 'q' || command == 't' ? Smooth::kQuadratic
                                                    : Smooth::kNone;
}

void SVGPath::EnsureContour()
{
    if (fBuilder.StartPoint() >= 0)
        return;
    fBuilder.StartContour(ToMesh(fCurrent));
    fSubpathStart = fCurrent;
}

void SVGPath::MoveTo(PF_Vector2 p)
{
    if (!fMoveNext) {
        LineTo(p, false);  // the pairs after a move's first are lines
        return;
    }
    fBuilder.StartContour(ToMesh(p));
    fMoveNext = false;
    fSubpathStart = p;
    fCurrent = p;
}

void SVGPath::LineTo(PF_Vector2 p, bool plain)
{
    EnsureContour();
    fBuilder.IterateLineTo(ToMesh(p), plain);
    fCurrent = p;
}

void SVGPath::Cubic(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end)
{
    EnsureContour();
    const PF_Vector2 points[3] = {ToMesh(c1), ToMesh(c2), ToMesh(end)};
    const char tags[3] = {2, 2, 1};
    fBuilder.IterateBezierTo(points, tags);
    fCurrent = end;
}

void SVGPath::CurveTo(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end)
{
    Cubic(c1, c2, end);
    fControl = c2;
}

void SVGPath::QuadTo(PF_Vector2 control, PF_Vector2 end)
{
    const PF_Vector2 start = fCurrent;
    CurveTo(Add(start, Mul(Sub(control, start), kTwoThirds)), Add(end, Mul(Sub(control, end), kTwoThirds)), end);
    fControl = control;
}

// The elliptical arc through its centre parametrisation, drawn as cubic
// pieces of at most a quarter turn, each with the tangent handles of its
// stretch of the ellipse, as circles and ellipses are drawn. Like every other
// segment they keep their handles, so the straight and curved segments around
// an arc keep theirs too.
void SVGPath::ArcTo(float rxIn, float ryIn, float rotation, bool largeArc, bool sweep, PF_Vector2 end)
{
    const PF_Vector2 start = fCurrent;
    if (Length(Sub(end, start)) < kZeroLength)
        return;
    double rx = std::fabs(static_cast<double>(rxIn)), ry = std::fabs(static_cast<double>(ryIn));
    if (rx < kZeroLength || ry < kZeroLength) {
        LineTo(end, false);  // an arc without radius is a straight line
        return;
    }
    const double phi = std::fmod(rotation * kPi / 180.0, kTwoPi);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (static_cast<double>(start.x) - end.x) / 2.0, dy = (static_cast<double>(start.y) - end.y) / 2.0;
    const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    double s = std::sqrt(std::fabs(numerator / denominator));
    if (largeArc == sweep)
        s = -s;
    const double cxp = s * rx * y1 / ry, cyp = -s * ry * x1 / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (static_cast<double>(start.x) + end.x) / 2.0;
    const double cy = sinPhi * cxp + cosPhi * cyp + (static_cast<double>(start.y) + end.y) / 2.0;
    const Unit u = UnitOf((x1 - cxp) / rx, (y1 - cyp) / ry);
    const Unit v = UnitOf((-x1 - cxp) / rx, (-y1 - cyp) / ry);
    double theta1 = std::acos(std::clamp(u.x, -1.0, 1.0));
    if (u.y < 0.0)
        theta1 = -theta1;
    double delta = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0));
    if (u.x * v.y - u.y * v.x < 0.0)
        delta = -delta;
    if (delta < 0.0)
        delta += kTwoPi;
    if (delta > 0.0 && !sweep)
        delta -= kTwoPi;
    if (!std::isfinite(theta1) || !std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        LineTo(end, false);
        return;
    }
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / kLargestPiece - 1e-6)));
    const double step = delta / n;
    const double reach = 4.0 / 3.0 * std::tan(step / 4.0);  // handle length over the tangent's
    const auto at = [&](double angle, double along) {
        const double ex = rx * (std::cos(angle) - along * std::sin(angle));
        const double ey = ry * (std::sin(angle) + along * std::cos(angle));
        return TextObj::BoundedPosition(PF_Vector2(static_cast<float>(cx + cosPhi * ex - sinPhi * ey),
                                                   static_cast<float>(cy + sinPhi * ex + cosPhi * ey)));
    };
    for (int i = 0; i < n; ++i) {
        const double a = theta1 + i * step, b = a + step;
        Cubic(at(a, reach), at(b, -reach), i == n - 1 ? end : at(b, 0.0));
    }
}
