// The document's interchange exports: the document-level beginning and end of
// each text format around the pieces that the top-level layers write.
#include "zavodoc.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "pendingseparatorstream.h"
#include "pf_iostream.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "zavofbxexport.h"
#include "zavolayer.h"

#include <cmath>
#include <string>

namespace {

constexpr char kHTML5Separator[] = ",\\\n";  // ends one line of the continued script string

// The version and build texts the SVG generator comment names.
constexpr char kGeneratorVersion[] = "13.5.3";
constexpr char kGeneratorBuild[] = "20220401";

void Text(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly && !text.empty())
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

std::string Int(int value)
{
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    return text;
}

// The line writer of the POV-Ray scene: every line starts with the stream's
// indent in tabs; a line that opens a block raises it, its closing line lowers
// it first (never below 0).
class PovLines {
public:
    explicit PovLines(PF_IoStream* stream) : fStream(stream) {}

    void Line(const std::string& text) { Indented(text + "\n"); }
    void Open(const std::string& text)
    {
        Line(text);
        ++fStream->fIndent;
    }
    void Close()
    {
        if (fStream->fIndent > 0)
            --fStream->fIndent;
        Line("}");
        Text(fStream, "\n");
    }
    // A line of text and numbers, each number through the stream's float writer.
    template <typename... Parts>
    void Numbers(const Parts&... parts)
    {
        Indented("");
        (Write(parts), ...);
        Text(fStream, "\n");
    }

private:
    void Indented(const std::string& text) { Text(fStream, std::string(static_cast<size_t>(std::max(fStream->fIndent, 0)), '\t') + text); }
    void Write(const char* text) { Text(fStream, text); }
    void Write(float value) { fStream->WriteFloat(value); }
    void Write(const PF_Vector3& v)
    {
        Text(fStream, "<");
        fStream->WriteFloat(v.x);
        Text(fStream, ", ");
        fStream->WriteFloat(v.y);
        Text(fStream, ", ");
        fStream->WriteFloat(v.z);
        Text(fStream, ">");
    }

    PF_IoStream* fStream;
};

// Turns a camera-space vector into the scene: first about X by the tilt p, then
// about Y by the pan q.
PF_Vector3 CameraTurn(const PF_Vector3& v, const PF_Vector2& panTilt)
{
    const float p = panTilt.x, q = panTilt.y;
    const float y = v.y * std::cos(p) - v.z * std::sin(p);
    const float z = v.y * std::sin(p) + v.z * std::cos(p);
    return PF_Vector3(v.x * std::cos(q) + z * std::sin(q), y, z * std::cos(q) - v.x * std::sin(q));
}

// The camera's field of view in degrees for a zoom: (pi/3) / zoom, limited to
// 0.25 to 160 degrees (a zoom of 0 gives 160, a negative one 0.25).
float FieldOfViewDegrees(float zoom)
{
    const float radians = 1.0471976f / zoom;
    if (radians < 0.004363323f)
        return 0.25f;
    if (radians > 2.792527f)
        return 160.0f;
    return radians * 57.29578f;
}

}  // namespace

void ZavoDoc::Export(PF_IoStream* stream, ZavoExportType type, PF_Message* options)
{
    if (!stream)
        return;
    PF_Message empty;
    PF_Message& o = options ? *options : empty;
    switch (type) {
    case ET_OBJ:
        ExportLayers(stream, type, o);
        break;
    case ET_SPINE:
        // Every bone layer's bones in one skeleton, so that the file is one JSON text.
        BoneLayer::BeginJoinedSkeletonJSON(o);
        ExportLayers(stream, type, o);
        BoneLayer::EndJoinedSkeletonJSON(stream, o);
        break;
    case ET_POVRAY:
        ExportPOVRayHeader(stream);
        ExportLayers(stream, type, o);
        break;
    case ET_HTML5:
        ExportHTML5(stream, o);
        break;
    case ET_FBX:
        (void)ExportFBX(stream, o);
        break;
    case ET_SVG:
        ExportSVGHeader(stream);
        ExportLayers(stream, type, o);
        Text(stream, "</svg>\n");
        break;
    default:
        break;
    }
}

// The top-level layers in list order; SVG paints in document order, so it takes
// them in drawing order, as the groups inside take their children. Between the
// elements of the HTML5 layer array goes a separator, and only between layers
// that wrote something: a layer with nothing to say leaves no empty element.
void ZavoDoc::ExportLayers(PF_IoStream* stream, ZavoExportType type, PF_Message& options)
{
    GroupLayer* root = Root();
    if (!root)
        return;
    const bool drawingOrder = type == ET_SVG;
    const int count = drawingOrder ? root->CountDepthLayers() : root->CountLayers();
    PendingSeparatorStream joined(stream, kHTML5Separator);
    PF_IoStream* target = type == ET_HTML5 ? &joined : stream;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = drawingOrder ? root->LayerByDepth(i) : root->Layer(i);
        if (!layer || !layer->SupportsExportType(type) || !layer->fVisible || layer->fEditOnly)
            continue;
        joined.BeginPiece();
        layer->Export(target, type, options);
    }
}

// Render hints, global settings, the background, the camera at its current
// values and one parallel light that comes from above left behind the camera.
void ZavoDoc::ExportPOVRayHeader(PF_IoStream* stream)
{
    const float aspect = static_cast<float>(fWidth) / static_cast<float>(fHeight);
    const PF_Vector3 location = fCameraTrack.value;
    const PF_Vector2 panTilt = fCameraPanTilt.value;
    Text(stream, "// -w" + Int(fWidth / 2) + " -h" + Int(fHeight / 2) + "\n");
    Text(stream, "// -w" + Int(fWidth) + " -h" + Int(fHeight) + " +a0.3\n\n");

    PovLines pov(stream);
    pov.Open("global_settings {");
    pov.Line("charset ascii");
    pov.Line("ambient_light rgb <3, 3, 3>");
    pov.Close();

    Text(stream, "background { color <");
    stream->WriteFloat(fBackCol.r / 255.0f);
    Text(stream, ", ");
    stream->WriteFloat(fBackCol.g / 255.0f);
    Text(stream, ", ");
    stream->WriteFloat(fBackCol.b / 255.0f);
    Text(stream, "> }\n\n");

    pov.Open("camera {");
    pov.Numbers("location ", location);
    pov.Numbers("look_at ", location + CameraTurn(PF_Vector3(0.0f, 0.0f, -5.0f), panTilt));
    pov.Numbers("right <", -aspect, ", 0, 0>");
    pov.Numbers("angle ", aspect * FieldOfViewDegrees(fCameraZoom.value));
    pov.Close();

    PF_Vector3 light = CameraTurn(PF_Vector3(-1.0f, 1.0f, 2.0f), panTilt);
    light = light / light.Mag();
    pov.Open("light_source {");
    pov.Numbers("", light);
    pov.Line("color rgb <1, 1, 1>");
    pov.Line("parallel");
    pov.Line("point_at <0, 0, 0>");
    pov.Close();
}

// The XML declaration, the generator comment, the document type and the root
// element, whose id names the current frame so that per-frame files differ.
void ZavoDoc::ExportSVGHeader(PF_IoStream* stream)
{
    Text(stream, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    Text(stream, std::string("<!-- Generator: Zavo ") + kGeneratorVersion + " build " + kGeneratorBuild + " -->\n");
    Text(stream, "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                 "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    Text(stream, "<svg version=\"1.1\" id=\"Frame_" + Int(fFrame) +
                     "\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                     Int(fWidth) + "px\" height=\"" + Int(fHeight) + "px\">\n");
}

// The FBX exporter builds the scene and writes it to the options' "path" itself.
bool ZavoDoc::ExportFBX(PF_IoStream* stream, PF_Message& options)
{
    return ExportDocumentFBX(*this, stream, &options);
}
