/*
 * Builds shape effects with known settings and converts effects and styles to and from text, so
 * tests can compare saved forms. Make gives an effect as the factory creates it, while
 * MakeAnimated picks a builder that fills it with fixed values and, where its fields are channels,
 * with keyframes. JSON and Legacy save an effect in the two formats, and ReadJSON and ReadLegacy
 * load those strings into an effect the caller supplies. FixturePath and ReadFile fetch stored
 * samples.
 */
#include "effecttestsupport.h"

#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "ss_angledpen.h"
#include "ss_crayon.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_spots.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "ss_vertexgradient.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <fstream>
#include <sstream>

namespace EffectTest {

std::string JSON(M_ShapeStyle& effect)
{
    ZavoDocWriter writer(true);
    effect.Save(writer, nullptr);
    return std::string(writer.text(), writer.length());
}

// Returns the raw stream bytes. The size is passed to the string explicitly, since binary data may
// contain zero bytes that would otherwise end it early.
std::string Legacy(M_ShapeStyle& effect, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    // The version has to be on the stream before Save runs, and ReadLegacy must be given the same
    // number to read the bytes back.
    stream.fVersion = version;
    effect.Save(&stream, nullptr, nullptr);
    return std::string(stream.Data(), stream.FileSize());
}

// Returns false if either parsing or loading fails. The reason is written only when there is an
// error, so on success the caller's string keeps its old content.
bool ReadJSON(M_ShapeStyle& effect, const std::string& text, std::string* reason, const char* action)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    // The && stops after a failed parse, so the effect's Load is not called then. Failures inside
    // Load are turned into a false result and an error by catchReadFailures.
    bool read = reader.load(text.data(), text.size(), &error) &&
                ZavoDocReader::catchReadFailures([&] { effect.Load(reader, action, nullptr, nullptr); }, &error);
    if (error && reason)
        *reason = error->Reason().Buffer();
    // The error belongs to this function, so it is deleted even when the caller asked for no
    // reason. The text was copied above, before the object goes away, and deleting null does
    // nothing.
    delete error;
    return read;
}

bool ReadLegacy(M_ShapeStyle& effect, const std::string& text, int version, const char* action)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    return effect.Load(&stream, action, nullptr, nullptr);
}

// Takes ownership of the raw pointer from Create, so the caller has nothing to delete.
std::unique_ptr<M_ShapeStyle> Make(int id)
{
    return std::unique_ptr<M_ShapeStyle>(M_ShapeStyle::Create(id));
}

std::string StyleJSON(M_Style& style)
{
    ZavoDocWriter writer(true);
    style.Save(writer, false, false, nullptr);
    return std::string(writer.text(), writer.length());
}

std::string StyleLegacy(M_Style& style, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    style.Save(&stream, false, false, nullptr, nullptr);
    return std::string(stream.Data(), stream.FileSize());
}

std::string FixturePath(const char* name)
{
    // Starting with a std::string makes the additions join text, which two plain character
    // pointers can't do.
    return std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/effects/" + name;
}

// Reads in binary mode so line endings and legacy bytes stay unchanged. A file that can't be
// opened gives an empty string and no error, so a wrong fixture path shows up later as a mismatch.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Keys at 0, 12 and 30: linear, then ease, then step.
void Animate(AnimVal& channel, float a, float b, float c)
{
    channel.SetValue(0, a);
    channel.SetValue(12, b);
    channel.SetValue(30, c);
    // Interpolation is set once the keys exist. The key at 0 is not touched and keeps what
    // SetValue gave it.
    channel.SetKeyInterp(12, INTERP_EASE, 0.0f, 0.0f);
    channel.SetKeyInterp(30, INTERP_STEP, 0.0f, 0.0f);
}

// The colour version has two keys, at 0 and 12, and uses smooth interpolation, a kind the number
// version doesn't set.
void Animate(AnimColor& channel, rgb_color a, rgb_color b)
{
    channel.SetValue(0, a);
    channel.SetValue(12, b);
    channel.SetKeyInterp(12, INTERP_SMOOTH, 0.0f, 0.0f);
}

// Each channel gets its own numbers, so two channels swapped while saving or loading would change
// the result.
std::unique_ptr<M_ShapeStyle> Shaded()
{
    auto e = std::make_unique<SS_Shaded>();
    Animate(e->fAngle, 0.5f, 1.25f, 2.0f);
    Animate(e->fOffset, 0.02f, 0.04f, 0.01f);
    Animate(e->fBlur, 0.005f, 0.03f, 0.0125f);
    Animate(e->fColor, rgb_color{10, 20, 30, 200}, rgb_color{200, 100, 50, 64});
    e->fShadowOnly = true;
    e->fThreshold = true;
    return e;
}

// The fields here are plain values without keyframes, as in Spots, Sketchy and AngledPen, so
// nothing in these effects changes over time.
std::unique_ptr<M_ShapeStyle> Splotchy()
{
    auto e = std::make_unique<SS_Splotchy>();
    e->fAmp = 40;
    e->fScale = 0.25f;
    e->fMono = false;
    return e;
}

std::unique_ptr<M_ShapeStyle> Soft()
{
    auto e = std::make_unique<SS_Soft>();
    Animate(e->fBlurRadius, 0.01f, 0.05f, 0.002f);
    e->fThreshold = true;
    return e;
}

std::unique_ptr<M_ShapeStyle> Spots()
{
    auto e = std::make_unique<SS_Spots>();
    e->fSpotLength = 0.1f;
    e->fSpotWidth = 0.03f;
    e->fLengthSpacing = 0.2f;
    e->fWidthSpacing = 0.05f;
    e->fAngle = 1.5f;
    e->fSpotColor = rgb_color{0, 128, 255, 200};
    return e;
}

std::unique_ptr<M_ShapeStyle> Halo()
{
    auto e = std::make_unique<SS_Halo>();
    Animate(e->fHaloRadius, 0.02f, 0.01f, 0.03f);
    Animate(e->fBlurRadius, 0.004f, 0.02f, 0.008f);
    Animate(e->fHaloColor, rgb_color{255, 0, 255, 255}, rgb_color{0, 255, 0, 128});
    e->fHaloOnly = true;
    return e;
}

std::unique_ptr<M_ShapeStyle> Gradient()
{
    auto e = std::make_unique<SS_Gradient>();
    Animate(e->fAngle, 0.0f, 3.0f, 1.0f);
    Animate(e->fColor1, rgb_color{255, 0, 0, 255}, rgb_color{0, 0, 255, 255});
    Animate(e->fColor2, rgb_color{0, 0, 0, 128}, rgb_color{255, 255, 0, 255});
    e->fRadial = true;
    return e;
}

// The path points to no real file, so the effect is built without a texture on disk. The space in
// the name also puts a path with a blank through the formats.
std::unique_ptr<M_ShapeStyle> Texture()
{
    auto e = std::make_unique<SS_Texture>();
    e->fTexturePath = "/nonexistent/textures/wood grain.png";
    e->fFillMode = SS_Texture::kStretch;
    return e;
}

std::unique_ptr<M_ShapeStyle> Sketchy()
{
    auto e = std::make_unique<SS_Sketchy>();
    e->fBlurRadius = 0.004f;
    return e;
}

std::unique_ptr<M_ShapeStyle> AngledPen()
{
    auto e = std::make_unique<SS_AngledPen>();
    e->fRadius = 0.025f;
    e->fAngle = 2.0f;
    return e;
}

std::unique_ptr<M_ShapeStyle> Gradient2()
{
    auto e = std::make_unique<SS_Gradient2>();
    e->fGradientType = SS_Gradient2::kAngle;
    e->fThroughAlpha = true;
    e->AddStop(0.5f, rgb_color{30, 60, 90, 255});
    // The indexes refer to the stops as they stand after AddStop, so that call must come first and
    // leave at least three. The first location key repeats the 0.5 of the added stop, then moves
    // to 0.25 and 0.75.
    Animate(e->fStops[1]->fLocation, 0.5f, 0.25f, 0.75f);
    Animate(e->fStops[2]->fColor, rgb_color{0, 0, 0, 255}, rgb_color{255, 255, 255, 0});
    return e;
}

std::unique_ptr<M_ShapeStyle> Texture2()
{
    auto e = std::make_unique<SS_Texture2>();
    e->fTexturePath = "/nonexistent/textures/clouds.mov";
    e->fFillMode = SS_Texture2::kDontRepeat;
    e->fThroughAlpha = true;
    return e;
}

std::unique_ptr<M_ShapeStyle> Shadow()
{
    auto e = std::make_unique<SS_Shadow>();
    Animate(e->fAngle, 4.0f, 5.0f, 6.0f);
    Animate(e->fOffset, 0.01f, 0.03f, 0.02f);
    Animate(e->fBlur, 0.001f, 0.006f, 0.003f);
    Animate(e->fColor, rgb_color{0, 0, 64, 96}, rgb_color{64, 0, 0, 160});
    e->fThreshold = true;
    return e;
}

std::unique_ptr<M_ShapeStyle> Crayon()
{
    auto e = std::make_unique<SS_Crayon>();
    Animate(e->fLineWidth, 0.01f, 0.03f, 0.02f);
    Animate(e->fDensity, 0.5f, 1.0f, 0.25f);
    e->fClearBackground = true;
    e->fReduceRandomization = true;
    // A constant seed keeps the saved text the same from run to run.
    e->fRandSeed = 123456789;
    return e;
}

}  // namespace

// Returns a new effect on each call, and null for an id not listed, so callers looping over ids
// must check the result. The vertex gradient comes straight from Make with no values added.
std::unique_ptr<M_ShapeStyle> MakeAnimated(int id)
{
    switch (id) {
    case kShapeStyleShaded: return Shaded();
    case kShapeStyleSplotchy: return Splotchy();
    case kShapeStyleSoft: return Soft();
    case kShapeStyleSpots: return Spots();
    case kShapeStyleHalo: return Halo();
    case kShapeStyleGradient: return Gradient();
    case kShapeStyleTexture: return Texture();
    case kShapeStyleSketchy: return Sketchy();
    case kShapeStyleAngledPen: return AngledPen();
    case kShapeStyleGradient2: return Gradient2();
    case kShapeStyleTexture2: return Texture2();
    case kShapeStyleShadow: return Shadow();
    case kShapeStyleCrayon: return Crayon();
    case kShapeStyleVertexGradient: return Make(id);
    default: return nullptr;
    }
}

}  // namespace EffectTest
