#include "textobj.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "pf_alert.h"
#include "pf_iostream.h"
#include "pf_numbertext.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStatementRoom = 256;  // at most 255 characters of one statement
constexpr int kPointLimit = 10000;
constexpr int kBlockSize = 1 << 14;
// The progress bar moves in steps of a thousandth: a report per statement
// took most of the import's time (a progress report costs far more than a
// statement).
constexpr float kProgressStep = 0.001f;

bool IsSpace(int c) { return std::isspace(c) != 0; }

std::string Lowered(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool StartsWith(const std::string& text, const char* head)
{
    return text.compare(0, std::strlen(head), head) == 0;
}

// Reads up to `count` numbers as sscanf's "%f %f ..." would, in the C locale,
// stopping at the first that cannot be read; the ones not read keep their
// values. Numbers are kept where the mesh's arithmetic stays finite.
int ReadFloats(const char* text, float* values, int count)
{
    int read = 0;
    for (; read < count; ++read) {
        const char* end = nullptr;
        const double value = PF_NumberText::ParseDouble(text, &end);
        if (end == text)
            break;
        values[read] = TextObj::BoundedPosition(PF_Vector2(static_cast<float>(value), 0.0f)).x;
        text = end;
    }
    return read;
}

// The statements of the file: runs of characters ended by white space after
// the first letter (outside a parenthesised string), by the end of a comment
// line, after 255 characters or by the end of the stream.
class StatementReader {
public:
    explicit StatementReader(PF_IoStream& stream) : fStream(stream) {}

    // The next statement without leading and trailing white space; false at
    // the end of the stream when nothing more was read.
    bool Next(std::string& statement)
    {
        char text[kStatementRoom];
        int length = 0;
        bool comment = false, inString = false, armed = false;
        for (int c; length < kStatementRoom - 1 && (c = Get()) >= 0;) {
            text[length++] = static_cast<char>(c);
            if (comment) {
                if (c == '\r' || c == '\n')
                    break;
            } else if (inString) {
                inString = c != ')';
            } else if (c == '%') {
                comment = true;
            } else if (c == '(') {
                inString = true;
            } else if (std::isalpha(c)) {
                armed = true;
            } else if (armed && IsSpace(c)) {
                break;
            }
        }
        if (length == 0)
            return false;
        int first = 0;
        while (first < length && IsSpace(static_cast<unsigned char>(text[first])))
            ++first;
        while (length > first && IsSpace(static_cast<unsigned char>(text[length - 1])))
            --length;
        statement.assign(text + first, text + length);
        return true;
    }
    long long Consumed() const { return fConsumed; }

private:
    int Get()
    {
        if (fNext == fLength) {
            fLength = std::max(0, fStream.ReadBytes(fBuffer, kBlockSize));
            fNext = 0;
            if (fLength == 0)
                return -1;
        }
        ++fConsumed;
        return static_cast<unsigned char>(fBuffer[fNext++]);
    }

    PF_IoStream& fStream;
    char fBuffer[kBlockSize];
    int fLength = 0;
    int fNext = 0;
    long long fConsumed = 0;
};

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

rgb_color Bytes(const Colour& c)
{
    const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    return rgb_color{byte(c.r), byte(c.g), byte(c.b), 255};
}

// The painting operators of one file, applied to the builder statement by
// statement; everything else is passed over.
class IllustratorReader {
public:
    IllustratorReader(TextObj& builder, int frameHeight, bool noLimit)
        : fBuilder(builder), fMesh(*builder.Mesh()), fFrameHeight(frameHeight), fNoLimit(noLimit)
    {
    }

    // False when the import ends here.
    bool Interpret(const std::string& statement);
    TextObj::IllustratorStop Stop() const { return fStop; }
    // The shapes painted, into the mesh in the order they were painted.
    void AddShapesToMesh() { TextObj::AddShapesToMesh(&fMesh, fShapes); }

private:
    void Operands(const std::string& written, const std::string& lower);
    void Other(const std::string& written, const std::string& lower);
    void BoundingBox(std::string lower);
    PF_Vector2 FromLast(int coordinate) const;
    void MoveTo(const char* text);
    void EnsureContour();
    void LineTo(PF_Vector2 to);
    void CurveTo(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end);
    Colour CMYKRule(const char* text);
    Colour ProcessColour(const char* text);
    Colour RGB(const char* text);
    void Paint(const std::string& written, const std::string& lower);
    void SetColour(bool stroke, const Colour& colour) { (stroke ? fStroke : fFill) = colour; }

    TextObj& fBuilder;
    M_Mesh& fMesh;
    int fFrameHeight;
    bool fNoLimit;
    TextObj::IllustratorStop fStop = TextObj::IllustratorStop::kEnded;
    bool fInBody = true;
    bool fCMYKFile = false;
    bool fBlackOnly = false;
    Colour fFill, fStroke;
    float fLineWidth = 0.0f;
    float fWidthScale = 1.0f;
    int fCompoundDepth = 0;
    M_Shape* fCompound = nullptr;  // one of fShapes
    std::vector<std::unique_ptr<M_Shape>> fShapes;  // painted, not yet in the mesh
    // Operands keep what was last read into them.
    float fCoords[6] = {};
    float fComponents[4] = {};
    float fGrey = 0.0f;
    float fWidth = 0.0f;
};

bool IllustratorReader::Interpret(const std::string& statement)
{
    const std::string lower = Lowered(statement);
    if (StartsWith(lower, "%pdf")) {
        fStop = TextObj::IllustratorStop::kTooNew;
        return false;
    }
    if (fMesh.CountPoints() > kPointLimit && !fNoLimit) {
        fStop = TextObj::IllustratorStop::kTooBig;
        return false;
    }
    if (lower == "%%beginprolog" || lower == "%%endprolog" || lower == "%%beginsetup") {
        fInBody = false;
    } else if (lower == "%%endsetup") {
        fInBody = true;
    } else if (StartsWith(lower, "%%+ procset adobe_cmykcolor")) {
        fCMYKFile = true;
    } else if (StartsWith(lower, "%%boundingbox:")) {
        BoundingBox(lower);
    } else {
        const size_t n = statement.size();
        const bool withOperands = (n >= 2 && IsSpace(static_cast<unsigned char>(statement[n - 2]))) ||
                                  (n >= 3 && IsSpace(static_cast<unsigned char>(statement[n - 3])));
        if (!withOperands)
            Other(statement, lower);
        else if (statement[0] != '%')
            Operands(statement, lower);
    }
    return true;
}

// Line widths are scaled by the frame height over the box's height. A box
// whose height makes that divisor 0 is ignored, and so is one that does not
// give its four numbers: "(atend)" puts the box at the file's end, and a box
// read as 0 0 0 0 would widen every line to the frame's height.
void IllustratorReader::BoundingBox(std::string lower)
{
    std::replace(lower.begin(), lower.end(), ':', ' ');
    const char* p = lower.c_str();
    while (IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    while (*p && !IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    long long box[4] = {0, 0, 0, 0};
    for (long long& value : box) {
        const char* end = nullptr;
        value = PF_NumberText::ParseLongLong(p, &end);
        if (end == p)
            return;
        p = end;
    }
    const double divisor = static_cast<double>(box[3]) - static_cast<double>(box[1]) + 1.0;
    if (divisor != 0.0)
        fWidthScale = static_cast<float>(fFrameHeight / divisor);
}

// The PostScript operators with an "r" take their points from the current
// one; the others, like the file's own, are absolute.
PF_Vector2 IllustratorReader::FromLast(int coordinate) const
{
    const PF_Vector2 last = fBuilder.LastPos();
    return TextObj::BoundedPosition(PF_Vector2(last.x + fCoords[coordinate], last.y + fCoords[coordinate + 1]));
}

void IllustratorReader::MoveTo(const char* text)
{
    ReadFloats(text, fCoords, 2);
    fBuilder.StartContour(PF_Vector2(fCoords[0], fCoords[1]));
}

// A segment after a painting (or before any move) begins a contour of its own
// at the last position: drawn onto the painted contour, it would reopen a path
// that already has its shape.
void IllustratorReader::EnsureContour()
{
    if (fBuilder.StartPoint() < 0)
        fBuilder.StartContour(fBuilder.LastPos());
}

void IllustratorReader::LineTo(PF_Vector2 to)
{
    EnsureContour();
    fBuilder.IterateLineTo(to, false);
}

void IllustratorReader::CurveTo(PF_Vector2 c1, PF_Vector2 c2, PF_Vector2 end)
{
    EnsureContour();
    const PF_Vector2 points[3] = {c1, c2, end};
    const char tags[3] = {2, 2, 1};
    fBuilder.IterateBezierTo(points, tags);
}

Colour IllustratorReader::CMYKRule(const char* text)
{
    float* v = fComponents;
    if (ReadFloats(text, v, 4) == 4)
        return Colour{(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3]), 1.0f};
    return Colour{v[0], v[1], v[2], 1.0f};
}

// " k" and " x": process colours, grey when the file names black as its only
// one. Four components are cyan, magenta, yellow and black also in a file
// that declares no process colours (or not all four): its black stays black.
Colour IllustratorReader::ProcessColour(const char* text)
{
    if (fCMYKFile)
        return CMYKRule(text);
    float* v = fComponents;
    const int read = ReadFloats(text, v, 4);
    if (fBlackOnly)
        return Colour{1 - v[3], 1 - v[3], 1 - v[3], 1.0f};
    const float black = read == 4 ? v[3] : 0.0f;
    return Colour{(1 - v[0]) * (1 - black), (1 - v[1]) * (1 - black), (1 - v[2]) * (1 - black), 1.0f};
}

Colour IllustratorReader::RGB(const char* text)
{
    ReadFloats(text, fComponents, 3);
    return Colour{fComponents[0], fComponents[1], fComponents[2], 1.0f};
}

// Statements with operands before a one- or two-letter operator.
void IllustratorReader::Operands(const std::string& written, const std::string& lower)
{
    const char* text = written.c_str();
    if (EndsWith(lower, " m") || EndsWith(lower, " mo")) {
        if (fInBody)
            MoveTo(text);
    } else if (EndsWith(lower, " l") || EndsWith(lower, " li")) {
        if (fInBody) {
            ReadFloats(text, fCoords, 2);
            LineTo(PF_Vector2(fCoords[0], fCoords[1]));
        }
    } else if (EndsWith(lower, " c") || EndsWith(lower, " cv")) {
        if (fInBody) {
            ReadFloats(text, fCoords, 6);
            CurveTo(PF_Vector2(fCoords[0], fCoords[1]), PF_Vector2(fCoords[2], fCoords[3]),
                    PF_Vector2(fCoords[4], fCoords[5]));
        }
    } else if (EndsWith(lower, " v") || EndsWith(lower, " y")) {
        // Cubics with one handle left out: v's first handle is the current
        // point, y's second is the end.
        if (fInBody) {
            ReadFloats(text, fCoords, 4);
            const PF_Vector2 handle(fCoords[0], fCoords[1]), end(fCoords[2], fCoords[3]);
            if (EndsWith(lower, " v"))
                CurveTo(fBuilder.LastPos(), handle, end);
            else
                CurveTo(handle, end, end);
        }
    } else if (EndsWith(lower, " k") || EndsWith(lower, " x")) {
        if (fInBody)
            SetColour(EndsWith(written, " K") || EndsWith(written, " X"), ProcessColour(text));
    } else if (EndsWith(lower, " g")) {
        if (fInBody) {
            ReadFloats(text, &fGrey, 1);
            SetColour(EndsWith(written, " G"), Colour{fGrey, fGrey, fGrey, 1.0f});
        }
    } else if (EndsWith(lower, " w")) {
        ReadFloats(text, &fWidth, 1);
        fLineWidth = fWidth * fWidthScale;
    } else if (EndsWith(lower, " xa")) {
        if (fInBody)
            SetColour(EndsWith(written, "XA"), fCMYKFile ? CMYKRule(text) : RGB(text));
    } else if (EndsWith(lower, " xx")) {
        if (fInBody)
            SetColour(EndsWith(written, "XX"), RGB(text));
    }
}

void IllustratorReader::Other(const std::string& written, const std::string& lower)
{
    const char* text = written.c_str();
    const bool comment = written[0] == '%';
    if (lower == "s" || lower == "f" || lower == "b" || lower == "p" || lower == "fill") {
        if (fInBody)
            Paint(written, lower);
    } else if (lower == "n") {
        if (fInBody && written == "N")
            (void)fBuilder.EndContourOpen();
        else if (fInBody)
            (void)fBuilder.IterateCloseCurve(-1.0f);
    } else if (EndsWith(lower, "ln") && !comment) {
    } else if (comment) {
        if (StartsWith(lower, "%%documentprocesscolors: cyan magenta yellow"))
            fCMYKFile = true;
        else if (lower == "%%documentprocesscolors: black")
            fBlackOnly = true;
    } else if (!fInBody) {
    } else if (EndsWith(lower, " cmyk")) {
        fFill = CMYKRule(text);
    } else if (lower == "*u") {
        fCompoundDepth = written == "*U" ? std::max(0, fCompoundDepth - 1) : fCompoundDepth + 1;
        if (fCompoundDepth == 0)
            fCompound = nullptr;
    } else if (EndsWith(lower, "rcurveto")) {
        ReadFloats(text, fCoords, 6);
        CurveTo(FromLast(0), FromLast(2), FromLast(4));
    } else if (EndsWith(lower, "rmoveto")) {
        ReadFloats(text, fCoords, 2);
        fBuilder.StartContour(FromLast(0));
    } else if (EndsWith(lower, "moveto")) {
        MoveTo(text);
    } else if (EndsWith(lower, "rlineto")) {
        ReadFloats(text, fCoords, 2);
        LineTo(FromLast(0));
    } else if (EndsWith(lower, "lineto")) {
        ReadFloats(text, fCoords, 2);
        LineTo(PF_Vector2(fCoords[0], fCoords[1]));
    } else if (EndsWith(lower, "setgray")) {
        ReadFloats(text, &fGrey, 1);
        fFill = Colour{fGrey, fGrey, fGrey, 1.0f};
    }
}

// Fills and strokes the path built since the last painting: a shape of its
// own, or the shape of the compound path it belongs to.
void IllustratorReader::Paint(const std::string& written, const std::string& lower)
{
    if (fMesh.CountPoints() < 2)
        return;
    const bool upper = std::isupper(static_cast<unsigned char>(written[0])) != 0;
    bool fill = false, outline = false;
    switch (lower[0]) {
    case 'b':
        fill = outline = true;
        break;
    case 'f':
        fill = true;
        break;
    case 'p':
        fill = !upper;
        outline = upper;
        break;
    default:  // 's'
        outline = true;
        break;
    }
    const bool keepOpen = upper && (lower[0] == 'p' || lower[0] == 's');
    if (keepOpen)
        (void)fBuilder.EndContourOpen();
    else
        (void)fBuilder.IterateCloseCurve(-1.0f);
    const int firstCurve = fBuilder.FirstCurve();
    if (firstCurve < 0)
        return;  // nothing was built since the last painting
    const int frame = fBuilder.Frame();
    std::unique_ptr<M_Shape> made;
    M_Shape* shape = fCompound && fCompoundDepth > 0 ? fCompound : (made = std::make_unique<M_Shape>(frame)).get();
    shape->fMyStyle.fFillCol.SetValue(frame, Bytes(fFill));
    shape->fMyStyle.fLineCol.SetValue(frame, Bytes(fStroke));
    shape->fMyStyle.fLineWidth = fLineWidth / static_cast<float>(std::max(fFrameHeight, 1));
    shape->fHasFill = fill;
    shape->fHasOutline = outline;
    for (int c = firstCurve; c < fMesh.CountCurves(); ++c) {
        const M_Curve* curve = fMesh.Curve(c);
        if (fill && curve->CountPoints() < 2)
            continue;
        for (int s = 0; s < curve->CountSegments(); ++s)
            shape->AddEdge(c, s);
    }
    fBuilder.ForgetFirstCurve();
    if (!made)
        return;
    if (made->CountEdges() == 0)
        return;
    if (fCompoundDepth > 0)
        fCompound = made.get();
    fShapes.push_back(std::move(made));
}

}  // namespace

void TextObj::ImportIllustrator(PF_IoStream& stream, int frameHeight, const Progress& progress, bool noLimit)
{
    AlertIllustratorStop(ReadIllustrator(stream, frameHeight, progress, noLimit));
}

void TextObj::AlertIllustratorStop(IllustratorStop stop)
{
    const auto alert = [](const char* message, const char* explanation, const char* detail) {
        PF_DoAlert(nullptr, 1, PF_AlertString(message), PF_AlertString(explanation), PF_AlertString(detail),
                   PF_AlertString("/Strings/OK=OK"), nullptr, nullptr);
    };
    if (stop == IllustratorStop::kTooNew)
        alert("/File/ImportIllustrator/TooNew1=This file can't be imported.",
              "/File/ImportIllustrator/TooNew2=(It is in an unsupported format.)",
              "/File/ImportIllustrator/TooNew3=Please save the file in Illustrator 8 (or earlier) format.");
    else if (stop == IllustratorStop::kTooBig)
        alert("/File/ImportIllustrator/TooBig1=There are too many curves and points in this file.",
              "/File/ImportIllustrator/TooBig2=Only part of the file has been imported.",
              "/File/ImportIllustrator/TooBig3=Consider converting this file to a PNG image and import that instead.");
}

TextObj::IllustratorStop TextObj::ReadIllustrator(PF_IoStream& stream, int frameHeight, const Progress& progress,
                                                  bool noLimit)
{
    fDocHeight = frameHeight;
    const int size = stream.FileSize();
    // Edges are sorted once at the end rather than as each point is welded.
    fMesh->fCleanupEnabled = false;
    StatementReader reader(stream);
    IllustratorReader interpreter(*this, frameHeight, noLimit);
    std::string statement;
    float reported = -1.0f;
    while (reader.Next(statement)) {
        if (!interpreter.Interpret(statement))
            break;
        if (size <= 0 || !progress)
            continue;
        const float fraction = static_cast<float>(reader.Consumed()) / static_cast<float>(size);
        if (fraction >= reported + kProgressStep || reader.Consumed() >= size) {
            progress(false, fraction);
            reported = fraction;
        }
    }
    interpreter.AddShapesToMesh();
    fMesh->fCleanupEnabled = true;
    fMesh->RepairDeferredCleanup();
    return interpreter.Stop();
}
