// The note layer: its text, its two document forms and its box in renders.
#include "notelayer.h"

#include "channeltextio.h"
#include "layermediadescriptors.h"
#include "legacylayerblock.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_saturate_p.h"
#include "pf_iostream.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSourceFile = "notelayer";
constexpr int kOffScreen = -10;  // where a note behind the camera draws its box
constexpr int kBoxAlpha = 128;

// The layer label colours (r, g, b, a).
constexpr rgb_color kLabelColourTable[NoteLayer::kLabelColours] = {
    {128, 128, 128, 255}, {235, 94, 88, 255},  {243, 171, 46, 255},  {241, 231, 48, 255},
    {129, 219, 80, 255},  {87, 123, 236, 255}, {197, 130, 232, 255}, {210, 180, 140, 255},
    {255, 192, 203, 255}, {64, 224, 208, 255}, {95, 158, 160, 255},  {255, 127, 80, 255},
};

long Nearest(double x)
{
    return x > 0 ? static_cast<long>(x + 0.5) : -static_cast<long>(0.5 - x);
}

int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

void DrawBoxOutline(PF_Graphics& g, const PF_Rect& r)
{
    const auto x0 = static_cast<float>(r.left), x1 = static_cast<float>(r.right);
    const auto y0 = static_cast<float>(r.top), y1 = static_cast<float>(r.bottom);
    g.DrawLine(x0, y0, x1, y0);
    g.DrawLine(x0, y1, x1, y1);
    g.DrawLine(x0, y0, x0, y1);
    g.DrawLine(x1, y0, x1, y1);
}

}  // namespace

PF_String NoteLayer::gFontName{"DejaVu Sans Bold"};
int NoteLayer::gFontSize = 12;

NoteLayer::NoteLayer(const NoteLayer& other)
    : ZavoLayer(other), fNoteText(other.fNoteText)
{
}

NoteLayer::~NoteLayer()
{
    CutScriptsLoose(this, sizeof(*this));
}

ZavoLayer* NoteLayer::newNoteLayer()
{
    auto* note = new NoteLayer();
    note->fEditOnly = true;
    return note;
}

ZavoLayer* NoteLayer::Clone() const
{
    return new NoteLayer(*this);
}

bool NoteLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "NoteLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

void NoteLayer::SetNoteText(const char* text)
{
    std::string s = text ? text : "";
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    fNoteText = s.c_str();
}

void NoteLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    EvaluateCommonFrame(frame, keepValues, muted);
    RunLayerScript();
}

void NoteLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_NOTE, [this] { return fNoteText; }, [&] { ZavoLayer::GatherMediaFileDescriptors(list); });
}

// --- Persistence ---

void NoteLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "NoteLayer");
    writer.writeValue("text", fNoteText.Buffer());
}

bool NoteLayer::LoadSelf(const ZavoDocReader& reader)
{
    (void)reader.readValue("text", fNoteText, false);
    return true;
}

void NoteLayer::Save(PF_IoStream* stream)
{
    LegacyLayerBlock::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    LegacyLayerBlock::Line(stream, "### note layer values");
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, "note_text ");
    stream->WriteQuoteString(fNoteText.Buffer());
    ChannelTextIo::WriteText(stream, "\n");
    ChannelTextIo::LevelDown(stream);
    LegacyLayerBlock::Line(stream, "}");
}

bool NoteLayer::Load(PF_IoStream* stream)
{
    PrepGenerics();
    ClearActions();
    return LegacyLayerBlock::Read(stream, kSourceFile, [this, stream](const char* k) {
        if (std::strcmp(k, "note_text") == 0)
            return stream->ReadQuoteString(&fNoteText) || CHANNEL_READ_ERROR(stream);
        return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
    });
}

// --- The box ---

rgb_color NoteLayer::BoxColour(int labelColour)
{
    const rgb_color c = kLabelColourTable[labelColour >= 1 && labelColour < NoteLayer::kLabelColours ? labelColour : 0];
    return c.r == 0 && c.g == 0 && c.b == 0 ? PF_ColorOps::ToolTipBackground : c;
}

PF_Font* NoteLayer::FontFor(int pixelSize)
{
    if (!fNoteFont || fNoteFont->fSize != pixelSize)
        fNoteFont.reset(PF_Font::GetNativeFont(gFontName.Buffer(), pixelSize, 0, true));
    return fNoteFont.get();
}

// The box of one line of the text at the origin, in target pixels; on the
// canvas the corner snaps to whole view points.
PF_Rect NoteLayer::BoxAt(const XGraphics& g, PF_Font& font, bool canvas) const
{
    const PF_Matrix m = g.CurrentTransform();
    const int s = std::max(g.ViewPixelScaling(), 1);
    int qx = kOffScreen, qy = kOffScreen;
    if (m.m[15] > 0.0f) {
        qx = pf_saturate::RoundHalfAway(m.m[12] / m.m[15]) / s;
        qy = pf_saturate::RoundHalfAway(m.m[13] / m.m[15]) / s;
    }
    // A note moved to the edge of the int range keeps its box at that edge.
    const int64_t k = canvas ? s : 1;
    const int64_t w = int64_t{font.StringWidth(fNoteText.Buffer(), false)} * k;
    const int64_t h = int64_t{font.LineToLineHeight()} * k;
    const int64_t left = qx * k, top = qy * k;
    return PF_Rect(ClampToInt(left), ClampToInt(top), ClampToInt(left + w + h + 1), ClampToInt(top + h + (h + 1) / 2));
}

// The box goes through an image of its own, so that the layers already in
// the frame stay: first the fill at half opacity, then the text and outline.
// Only the part of the box inside the drawing context's image is made: a
// long text or a note far off the frame costs no more than the frame.
void NoteLayer::RenderBox(const XGraphics& g, PF_Font& font, const PF_image* target, int margin) const
{
    const PF_Rect box = BoxAt(g, font, false);
    const int64_t left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int64_t right = std::min(int64_t{box.right}, int64_t{g.fImage.fWidth} - 1);
    const int64_t bottom = std::min(int64_t{box.bottom}, int64_t{g.fImage.fHeight} - 1);
    PF_BaseImage image;
    if (right < left || bottom < top ||
        image.Initialize(static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1), 32) != 0 ||
        !image.fPixels)
        return;
    const rgb_color colour = BoxColour(fLabelCol);
    const auto alpha = static_cast<uint8_t>(std::clamp(Nearest(colour.a * 128.0 / 255.0), 0L, long{kBoxAlpha}));
    PF_ImageOps::Clear(&image, rgb_color{colour.r, colour.g, colour.b, alpha});
    const int x = static_cast<int>(left) - margin, y = static_cast<int>(top) - margin;
    PF_ImageOps::BlitAlpha(&image, target, x, y, true);
    PF_ImageOps::Clear(&image, rgb_color{0, 0, 0, 0});
    PF_Graphics pen;
    if (pen.AttachToImage(&image) != 0)
        return;
    pen.ResetTransformMatrix();
    pen.SetColor(PF_ColorOps::Text);
    pen.fFont = &font;
    // The whole box in the image's pixels: the text centres in it, not in the part shown.
    const PF_Rect inner(ClampToInt(box.left - left), ClampToInt(box.top - top), ClampToInt(box.right - left),
                        ClampToInt(box.bottom - top));
    pen.DrawString(fNoteText.Buffer(), inner, TEXT_CENTER, TEXT_CENTER);
    pen.fFont = nullptr;
    DrawBoxOutline(pen, inner);
    PF_ImageOps::BlitAlpha(&image, target, x, y, true);
}

void NoteLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image*, int,
                         ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    const bool smoothing = g->fSmoothing;
    g->SetSmoothing(false);
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    PF_Matrix own;
    GetLayerTransform(LayerToDocFrame(CurFrame()), &own, doc);
    g->ApplyMatrix(own);
    PF_Font* font = FontFor(FontSizeFor(*g));
    const PF_image* drawn = &g->fImage;
    if (font && drawn->fPixels)
        RenderBox(*g, *font, target, drawn->fWidth == target->fWidth && drawn->fHeight == target->fHeight
                                         ? 0
                                         : options->bufferPadding);
    g->Pop();
    g->SetSmoothing(smoothing);
}
