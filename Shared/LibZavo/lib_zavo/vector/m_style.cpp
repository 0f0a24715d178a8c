/*
 * Builds, copies, compares and stores drawing styles, and ties each one to its image brush and its
 * shape effects. The style owns its three effect pointers, so copying clones the effects and both
 * loaders empty the slots before filling them through CreateShapeStyleFromMenu. The brush is known
 * by name only: fBrush, the mask image and the texture are looked-up state that Copy drops and
 * UpdateBrush finds again. Textures go through one texture maker shared by all styles. The JSON
 * form finds its values by key, while the legacy text is positional and gated by the stream's
 * version, so its reader and writer have to change together.
 */
#include "m_style.h"

#include "channeltextio.h"
#include "m_brush.h"
#include "m_shapestyle.h"
#include "pf_iostream.h"
#include "pf_memstream.h"
#include "pf_path.h"
#include "ss_gradient2.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <cmath>
#include <cstring>

namespace {

// Legacy form versions that introduced the style's later values.
constexpr int kVersionBrushTint = 17;
constexpr int kVersionLineCaps = 27;
constexpr int kVersionRoundCapsDefault = 26;
// This is the last version with the old names, so the reader tests it with <=. The constants for
// line caps, tint, UUID and drift name the first version that has the value and are tested with
// >=.
constexpr int kVersionOldBrushNames = 37;
constexpr int kVersionUUID = 48;
constexpr int kVersionBrushDrift = 50;

// A full turn in radians, used by Reset as the starting brush jitter.
constexpr float kTwoPi = 6.2831855f;
// Upper limit for effect ids taken from a document; both loaders refuse anything above it. A new
// effect with a higher id can be saved but not loaded until this constant is raised.
constexpr int kHighestStyleID = kShapeStyleVertexGradient;

// Shared by every style. The pointer is kept, not a copy of the table, so the table has to live as
// long as styles may use it.
const M_BrushTextureMaker* gTextureMaker = nullptr;

// Older documents named the factory brushes "Brush0..."; they are "Brush5..." now.
void RenameBrushPrefix(PF_String& name, char from, char to)
{
    // Once the first five characters match, index 5 is at worst the terminating zero, so a name of
    // just "Brush" is read within bounds and left alone. With from '0' and to '5', "Brush012"
    // becomes "Brush512", while "Brush112" does not change.
    const char* text = name.Buffer();
    if (std::strncmp(text, "Brush", 5) == 0 && text[5] == from)
        name.SetAt(5, to);
}

// Compares the number of keys and the value at the current frame, not the keys one by one. Both
// channels should therefore stand at the same frame when they are compared.
bool SameChannelState(const AnimColor& a, const AnimColor& b)
{
    return a.CountKeys() == b.CountKeys() && a.value.r == b.value.r && a.value.g == b.value.g &&
           a.value.b == b.value.b && a.value.a == b.value.a;
}

// An empty slot writes neither key, and ReadEffect takes the missing id as no effect. The id has a
// key of its own because the reader must know which kind to create before it can read the effect's
// object.
void WriteEffect(ZavoDocWriter& writer, const char* idKey, const char* key, M_ShapeStyle* effect, const char* path)
{
    if (!effect)
        return;
    writer.writeValue(idKey, effect->StyleID());
    writer.writeKey(key);
    effect->Save(writer, path);
}

// Reads one effect group into an empty slot; false when the id makes no effect.
bool ReadEffect(const ZavoDocReader& reader, const char* idKey, const char* key, M_ShapeStyle** slot,
                const char* path, ZavoDoc* doc)
{
    // Starting at -1 lets a missing id and a stored negative id end the same way: the slot stays
    // empty and the read counts as successful.
    int id = -1;
    if (!reader.readValue(idKey, id, false) || id < 0)
        return true;
    *slot = id <= kHighestStyleID ? CreateShapeStyleFromMenu(id + kShapeStyleCommandBase) : nullptr;
    // An id above kHighestStyleID, such as 14, or one for which no effect is created, fails the
    // load here with the slot still null.
    if (!*slot)
        return false;
    // The effect is already in the style's slot when its values are read, so if the reader throws,
    // the style still owns it and deletes it later.
    reader.readObject(key, false, [&] { (*slot)->Load(reader, nullptr, path, doc); });
    return true;
}

void WriteLineStart(PF_IoStream* stream)
{
    ChannelTextIo::WriteIndent(stream);
}

void WriteBool(PF_IoStream* stream, bool value)
{
    ChannelTextIo::WriteText(stream, value ? "true" : "false");
}

void WriteSpace(PF_IoStream* stream)
{
    ChannelTextIo::WriteText(stream, " ");
}

void WriteLineEnd(PF_IoStream* stream)
{
    ChannelTextIo::WriteText(stream, "\n");
}

}  // namespace

// ---- Construction -------------------------------------------------------------------

M_Style::M_Style(int frame)
{
    fUUID = PF_Path::UniqueFileName();
    // Reset gives both colours a value at the given frame but leaves a key at frame 0. For frame
    // 12 the two deletions below leave the key at 12 alone; for frame 0 the only key is the wanted
    // one, so nothing may be deleted.
    Reset(frame);
    if (frame != 0) {
        fFillCol.DeleteKey(0);
        fLineCol.DeleteKey(0);
    }
    SetCurFrame(frame, false, kMuteHonoured);
}

M_Style::M_Style(const M_Style& other)
{
    Copy(other);
}

// The path and the document are not used. The style is first brought to its defaults at frame 0,
// and Copy then replaces the values it covers.
M_Style::M_Style(const M_Style& other, const char*, ZavoDoc*)
{
    Reset(0);
    SetCurFrame(0, false, kMuteHonoured);
    Copy(other);
}

// The brush and its mask image belong to the brush list's entry, so only the effects and the
// texture are given up here.
M_Style::~M_Style()
{
    fScriptMark.Release(this, sizeof(*this));
    DeleteEffects(true, true);
    ReleaseTexture();
}

void M_Style::Copy(const M_Style& other)
{
    // Needed for correctness, not speed: copying a style onto itself would delete its effects
    // below and then try to clone them.
    if (&other == this)
        return;
    fName = other.fName;
    fUUID = other.fUUID;
    fDefineFillCol = other.fDefineFillCol;
    fFillCol = other.fFillCol;
    fDefineLineWidth = other.fDefineLineWidth;
    fLineWidth = other.fLineWidth;
    fDefineLineCol = other.fDefineLineCol;
    fLineCol = other.fLineCol;
    fLineCaps = other.fLineCaps;
    fBrushName = other.fBrushName;
    fBrushAlign = other.fBrushAlign;
    fBrushJitter = other.fBrushJitter;
    fBrushSpacing = other.fBrushSpacing;
    fBrushAngleDrift = other.fBrushAngleDrift;
    fBrushRandomize = other.fBrushRandomize;
    fBrushMergedAlpha = other.fBrushMergedAlpha;
    fBrushTint = other.fBrushTint;
    fBrushRandomOrder = other.fBrushRandomOrder;
    // The brush lookup is not taken over. With the mask image null, the next UpdateBrush searches
    // the list again under the copied name.
    fBrush = nullptr;
    fBrushMaskImage = nullptr;
    ReleaseTexture();
    // The old effects have to go before the clones are stored, or the slots would be overwritten
    // and the effects leaked. The clones belong to this style, so later changes to either style's
    // effects do not reach the other.
    DeleteEffects(true, true);
    fFillStyle = other.fFillStyle ? other.fFillStyle->Clone() : nullptr;
    fFillStyle2 = other.fFillStyle2 ? other.fFillStyle2->Clone() : nullptr;
    fLineStyle = other.fLineStyle ? other.fLineStyle->Clone() : nullptr;
}

// Restores the application's default colours and line width and removes brush and effects. The
// name and the UUID are kept, so the style remains the same entry for whoever refers to it.
void M_Style::Reset(int frame)
{
    fDefineFillCol = true;
    fDefineLineWidth = true;
    fDefineLineCol = true;
    fFillCol.Clear(0);
    fFillCol.SetValue(frame, ZavoGlobals::FillCol);
    fLineWidth = ZavoGlobals::LineWidth;
    fLineCol.Clear(0);
    fLineCol.SetValue(frame, ZavoGlobals::LineCol);
    fLineCaps = 1;
    fBrushName = "";
    fBrushMaskImage = nullptr;
    ReleaseTexture();
    fBrushAlign = false;
    fBrushJitter = kTwoPi;
    fBrushSpacing = 0.25f;
    fBrushAngleDrift = 0.0f;
    fBrushRandomize = true;
    fBrushTint = true;
    fBrushRandomOrder = true;
    fBrushMergedAlpha = false;
    DeleteEffects(true, true);
}

// Deleted slots are set to null, which makes a repeated call harmless and gives the loaders the
// empty slots they rely on.
void M_Style::DeleteEffects(bool fill, bool line)
{
    if (fill) {
        delete fFillStyle;
        delete fFillStyle2;
        fFillStyle = nullptr;
        fFillStyle2 = nullptr;
    }
    if (line) {
        delete fLineStyle;
        fLineStyle = nullptr;
    }
}

// Moves both colour channels and the existing effects to the frame. The reuse flag reaches only
// the colours, since effects take no such argument.
void M_Style::SetCurFrame(int frame, bool reuse, handleMuted muted)
{
    fFillCol.SetCurFrame(frame, reuse, muted);
    fLineCol.SetCurFrame(frame, reuse, muted);
    for (M_ShapeStyle* effect : {fFillStyle, fFillStyle2, fLineStyle}) {
        if (effect)
            effect->SetCurFrame(frame, muted);
    }
}

void M_Style::ReadNullableText(const ZavoDocReader& reader, const char* key, PF_String& out)
{
    // A null in the document arrives as a type mismatch, not as a missing value. It becomes an
    // empty text; a mismatch of another kind goes on to the caller.
    try {
        reader.readValue(key, out, false);
    } catch (const PF_DocumentReader::TypeMismatch& mismatch) {
        // A text read names every other kind it finds; only null stays unnamed.
        if (std::strcmp(mismatch.fFound.Buffer(), "UNKNOWN") != 0)
            throw;
        out = "";
    }
}

// ---- Brush ---------------------------------------------------------------------------

void M_Style::SetBrushTextureMaker(const M_BrushTextureMaker* maker)
{
    gTextureMaker = maker;
}

void M_Style::ReleaseTexture()
{
    // Clearing the pointer afterwards ensures that a second call does not give the same holder
    // back twice.
    if (fBrushTexture && gTextureMaker)
        gTextureMaker->Release(fBrushTexture);
    fBrushTexture = nullptr;
}

void M_Style::UpdateBrush(bool makeTexture)
{
    // Without a texture request there is nothing to do for a style that has no brush name or
    // already has its mask, so repeated calls are cheap. Clearing fBrushMaskImage is what forces a
    // new lookup. A call with makeTexture always searches the list.
    if (!makeTexture && (fBrushName.Length() == 0 || fBrushMaskImage))
        return;
    M_Brush* found = nullptr;
    // The search stops at the first entry whose name matches exactly, including case; with
    // duplicate names the earlier brush wins.
    for (int i = 0; i < ZavoGlobals::BrushList.Count() && !found; ++i) {
        M_Brush* brush = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
        if (brush && std::strcmp(brush->fName.Buffer(), fBrushName.Buffer()) == 0)
            found = brush;
    }
    fBrush = found;
    if (!found)
        return;
    found->UpdateImages();
    // The mask is borrowed from the brush. ReleaseBrush drops this pointer together with fBrush.
    fBrushMaskImage = found->MaskImage();
    fBrushIsColor = found->fIsColor;
    if (!makeTexture || !gTextureMaker || !gTextureMaker->ContextIsCurrent())
        return;
    // A texture the maker still calls valid is kept. One that is no longer valid falls through, is
    // released and is made again.
    if (fBrushTexture && gTextureMaker->IsValid(fBrushTexture))
        return;
    ReleaseTexture();
    // Only a colour brush drawn without tint uses its own image. A colour brush with tint, and any
    // brush that is not a colour brush, uses the mask.
    const PF_image* source = fBrushIsColor && !fBrushTint ? &found->fImage : found->MaskImage();
    fBrushTexture = gTextureMaker->Load(source);
}

void M_Style::ReleaseBrush()
{
    fBrush = nullptr;
    fBrushMaskImage = nullptr;
    ReleaseTexture();
}

// ---- Comparison ----------------------------------------------------------------------

bool M_Style::ArePropertiesEqual(const M_Style* other) const
{
    if (fDefineFillCol != other->fDefineFillCol || !SameChannelState(fFillCol, other->fFillCol))
        return false;
    if (fDefineLineCol != other->fDefineLineCol || !SameChannelState(fLineCol, other->fLineCol))
        return false;
    // Widths closer than 1e-6 count as equal. Written as a negated "less than", the test also
    // treats a NaN width as different, because a comparison with NaN is false.
    if (fDefineLineWidth != other->fDefineLineWidth || !(std::fabs(fLineWidth - other->fLineWidth) < 1e-6f))
        return false;
    if (fLineCaps != other->fLineCaps)
        return false;
    // With no brush on either side the remaining settings have no effect on the stroke, so
    // differences in jitter, spacing and the like are ignored.
    if (fBrushName.Length() == 0 && other->fBrushName.Length() == 0)
        return true;
    return std::strcmp(fBrushName.Buffer(), other->fBrushName.Buffer()) == 0 &&
           fBrushIsColor == other->fBrushIsColor && fBrushAlign == other->fBrushAlign &&
           fBrushJitter == other->fBrushJitter && fBrushSpacing == other->fBrushSpacing &&
           fBrushAngleDrift == other->fBrushAngleDrift && fBrushRandomize == other->fBrushRandomize &&
           fBrushTint == other->fBrushTint && fBrushRandomOrder == other->fBrushRandomOrder &&
           fBrushMergedAlpha == other->fBrushMergedAlpha;
}

// ---- JSON ----------------------------------------------------------------------------

void M_Style::Save(ZavoDocWriter& writer, bool omitFill, bool omitLine, const char* path)
{
    writer.startObject();
    writer.writeValue("type", "Style");
    writer.writeValue("name", fName.Buffer());
    writer.writeValue("uuid", fUUID.Buffer());
    if (!omitFill) {
        writer.writeValue("define_fill_color", fDefineFillCol);
        writer.writeKey("fill_color");
        fFillCol.Save(writer, true, false);
    }
    if (!omitLine) {
        writer.writeValue("define_line_width", fDefineLineWidth);
        writer.writeValue("line_width", fLineWidth);
        writer.writeValue("define_line_col", fDefineLineCol);
        writer.writeKey("line_color");
        fLineCol.Save(writer, true, false);
        writer.writeValue("line_caps", fLineCaps);
        writer.writeValue("brush_name", fBrushName.Buffer());
        writer.writeValue("brush_align", fBrushAlign);
        writer.writeValue("brush_jitter", fBrushJitter);
        writer.writeValue("brush_spacing", fBrushSpacing);
        writer.writeValue("brush_angle_drift", fBrushAngleDrift);
        writer.writeValue("brush_randomize", fBrushRandomize);
        writer.writeValue("brush_merged_alpha", fBrushMergedAlpha);
        writer.writeValue("brush_tint", fBrushTint);
        writer.writeValue("brush_rand_order", fBrushRandomOrder);
    }
    // The effects follow the plain values of both groups. Each omit flag leaves out its group's
    // effects along with its values, as Load expects when given the same flags.
    if (!omitFill) {
        WriteEffect(writer, "fill_style_id", "fill_style", fFillStyle, path);
        WriteEffect(writer, "fill_style2_id", "fill_style2", fFillStyle2, path);
    }
    if (!omitLine)
        WriteEffect(writer, "line_style_id", "line_style", fLineStyle, path);
    writer.endObject();
}

bool M_Style::Load(const ZavoDocReader& reader, bool omitFill, bool omitLine, const char* path, ZavoDoc* doc)
{
    // The effects of a group that is not read stay as they are.
    fBrushMaskImage = nullptr;
    // ReadEffect stores into a slot without deleting what is there, so the slots of each group
    // about to be read must be emptied first.
    DeleteEffects(!omitFill, !omitLine);
    ReadNullableText(reader, "name", fName);
    ReadNullableText(reader, "uuid", fUUID);
    if (!omitFill) {
        reader.readValue("define_fill_color", fDefineFillCol, false);
        reader.readObject("fill_color", false, [&] { fFillCol.Load(reader, true, false); });
    }
    if (!omitLine) {
        reader.readValue("define_line_width", fDefineLineWidth, false);
        reader.readValue("line_width", fLineWidth, false);
        reader.readValue("define_line_col", fDefineLineCol, false);
        reader.readObject("line_color", false, [&] { fLineCol.Load(reader, true, false); });
        reader.readValue("line_caps", fLineCaps, false);
        ReadNullableText(reader, "brush_name", fBrushName);
        reader.readValue("brush_align", fBrushAlign, false);
        reader.readValue("brush_jitter", fBrushJitter, false);
        reader.readValue("brush_spacing", fBrushSpacing, false);
        reader.readValue("brush_angle_drift", fBrushAngleDrift, false);
        reader.readValue("brush_randomize", fBrushRandomize, false);
        reader.readValue("brush_merged_alpha", fBrushMergedAlpha, false);
        reader.readValue("brush_tint", fBrushTint, false);
        reader.readValue("brush_rand_order", fBrushRandomOrder, false);
    }
    if (!omitFill) {
        if (!ReadEffect(reader, "fill_style_id", "fill_style", &fFillStyle, path, doc) ||
            !ReadEffect(reader, "fill_style2_id", "fill_style2", &fFillStyle2, path, doc))
            return false;
    }
    if (!omitLine && !ReadEffect(reader, "line_style_id", "line_style", &fLineStyle, path, doc))
        return false;
    return true;
}

// ---- Legacy text ----------------------------------------------------------------------

bool M_Style::LoadLegacyEffect(PF_IoStream* stream, M_ShapeStyle** slot, const char* path, ZavoDoc* doc)
{
    // Each slot takes an integer in the stream even when it is empty: a negative id means no
    // effect, and no values follow it.
    int id = -1;
    if (!stream->ReadInt(&id))
        return false;
    if (id < 0)
        return true;
    *slot = id <= kHighestStyleID ? CreateShapeStyleFromMenu(id + kShapeStyleCommandBase) : nullptr;
    // When the effect's own values cannot be read, the half-loaded effect stays in the slot and is
    // deleted with the style or by the next load.
    return *slot && (*slot)->Load(stream, nullptr, path, doc);
}

bool M_Style::Load(PF_IoStream* stream, bool, bool, const char* path, ZavoDoc* doc)
{
    // The version decides which values are present. As the text has no keys, one gate that differs
    // from Save would make every later read take the wrong value. A failed read returns at once
    // and leaves the values read so far in the style.
    const int version = stream->fVersion;
    fBrushMaskImage = nullptr;
    DeleteEffects(true, true);
    if (!stream->ReadQuoteString(&fName))
        return false;
    if (version >= kVersionUUID && !stream->ReadQuoteString(&fUUID))
        return false;
    if (!stream->ReadBool(&fDefineFillCol) || !fFillCol.Load(stream, true, false))
        return false;
    if (!stream->ReadBool(&fDefineLineWidth) || !stream->ReadFloat(&fLineWidth))
        return false;
    if (!stream->ReadBool(&fDefineLineCol) || !fLineCol.Load(stream, true, false))
        return false;
    if (version >= kVersionLineCaps) {
        if (!stream->ReadInt(&fLineCaps))
            return false;
    } else {
        // Older documents do not store line caps: version 26 gets round caps (1), version 25 and
        // earlier get none (0), and from 27 on the value is read.
        fLineCaps = version == kVersionRoundCapsDefault ? 1 : 0;
    }
    if (!stream->ReadQuoteString(&fBrushName))
        return false;
    if (!stream->ReadBool(&fBrushAlign) || !stream->ReadFloat(&fBrushJitter) || !stream->ReadFloat(&fBrushSpacing) ||
        !stream->ReadBool(&fBrushRandomize))
        return false;
    // Starting values for documents before version 50, which store neither of these two. Merged
    // alpha is on here although a reset style has it off; from version 50 on the stored values
    // replace both.
    fBrushAngleDrift = 0.0f;
    fBrushMergedAlpha = true;
    if (version >= kVersionBrushTint) {
        if (!stream->ReadBool(&fBrushTint))
            return false;
    } else {
        fBrushTint = true;
    }
    if (version >= kVersionBrushDrift) {
        if (!stream->ReadFloat(&fBrushAngleDrift) || !stream->ReadBool(&fBrushMergedAlpha))
            return false;
    }
    if (!LoadLegacyEffect(stream, &fFillStyle, path, doc) || !LoadLegacyEffect(stream, &fFillStyle2, path, doc) ||
        !LoadLegacyEffect(stream, &fLineStyle, path, doc))
        return false;
    if (version <= kVersionOldBrushNames)
        RenameBrushPrefix(fBrushName, '0', '5');
    return true;
}

// The effect's text is made apart first: an effect that cannot write its
// legacy form must not leave an id without its values in the document.
bool M_Style::SaveLegacyEffect(PF_IoStream* stream, M_ShapeStyle* effect, const char* path, ZavoDoc* doc)
{
    PF_MemStream text;
    bool saved = false;
    if (effect) {
        text.OpenWrite(256);
        // The separate stream takes over the version and escape setting, so the effect writes the
        // form the target document needs. Its indent is one deeper because the effect's text is
        // nested below its id.
        text.fVersion = stream->fVersion;
        text.fEscapes = stream->fEscapes;
        text.fIndent = stream->fIndent + 1;
        saved = effect->Save(&text, path, doc);
    }
    WriteLineStart(stream);
    // A missing effect and one that could not be written both become -1, which LoadLegacyEffect
    // reads as an empty slot, so the slots after it stay in step.
    ChannelTextIo::WriteInt(stream, saved ? effect->StyleID() : -1);
    WriteLineEnd(stream);
    if (saved) {
        // The effect's values on a line of their own, one level in.
        WriteLineStart(stream);
        ChannelTextIo::WriteText(stream, "\t");
        stream->WriteBytes(text.Data(), text.FileSize());
        WriteLineEnd(stream);
    }
    // An empty slot counts as success; only an effect that exists and could not be written makes
    // this false.
    return saved || !effect;
}

bool M_Style::Save(PF_IoStream* stream, bool, bool, const char* path, ZavoDoc* doc)
{
    const int version = stream->fVersion;
    // The renaming is done on a copy, so saving never alters the style. For version 37 "Brush512"
    // is written as "Brush012", which Load turns back into "Brush512".
    PF_String brushName = fBrushName;
    if (version == kVersionOldBrushNames)
        RenameBrushPrefix(brushName, '5', '0');
    WriteLineStart(stream);
    stream->WriteQuoteString(fName.Buffer());
    WriteLineEnd(stream);
    // The values below the name are indented one level. There is no return before the matching
    // LevelDown, which keeps the caller's indent intact.
    ChannelTextIo::LevelUp(stream);
    // The gates are the reader's: a value is written exactly when the reader of
    // that version reads it.
    if (version >= kVersionUUID) {
        WriteLineStart(stream);
        stream->WriteQuoteString(fUUID.Buffer());
        WriteLineEnd(stream);
    }
    WriteLineStart(stream);
    WriteBool(stream, fDefineFillCol);
    WriteLineEnd(stream);
    fFillCol.Save(stream, true, false);
    WriteLineStart(stream);
    WriteBool(stream, fDefineLineWidth);
    WriteSpace(stream);
    stream->WriteFloat(fLineWidth);
    WriteLineEnd(stream);
    WriteLineStart(stream);
    WriteBool(stream, fDefineLineCol);
    WriteLineEnd(stream);
    fLineCol.Save(stream, true, false);
    if (version >= kVersionLineCaps) {
        WriteLineStart(stream);
        ChannelTextIo::WriteInt(stream, fLineCaps);
        WriteLineEnd(stream);
    }
    WriteLineStart(stream);
    stream->WriteQuoteString(brushName.Buffer());
    WriteLineEnd(stream);
    WriteLineStart(stream);
    WriteBool(stream, fBrushAlign);
    WriteSpace(stream);
    stream->WriteFloat(fBrushJitter);
    WriteSpace(stream);
    stream->WriteFloat(fBrushSpacing);
    WriteSpace(stream);
    WriteBool(stream, fBrushRandomize);
    if (version >= kVersionBrushTint) {
        WriteSpace(stream);
        WriteBool(stream, fBrushTint);
    }
    if (version >= kVersionBrushDrift) {
        WriteSpace(stream);
        stream->WriteFloat(fBrushAngleDrift);
        WriteSpace(stream);
        WriteBool(stream, fBrushMergedAlpha);
    }
    WriteLineEnd(stream);
    bool complete = SaveLegacyEffect(stream, fFillStyle, path, doc);
    // The call stands before "&& complete" on purpose. The other way round, a failed first effect
    // would skip the remaining calls, and their ids would be missing from a text that is read by
    // position.
    complete = SaveLegacyEffect(stream, fFillStyle2, path, doc) && complete;
    complete = SaveLegacyEffect(stream, fLineStyle, path, doc) && complete;
    ChannelTextIo::LevelDown(stream);
    return complete;
}

// ---- Effects and menus ----------------------------------------------------------------

M_ShapeStyle* CreateShapeStyleFromMenu(int commandID)
{
    // Turns the command back into a style id: 10212 - 10203 gives 9, the multi-stop gradient. The
    // plain command 10202 gives -1, which is no effect's id.
    return M_ShapeStyle::Create(commandID - kShapeStyleCommandBase);
}

// A new gradient runs white, the style's colour, black.
void PrepareShapeStyleWithColor(M_ShapeStyle* effect, rgb_color colour)
{
    // The id is checked before the cast, since the cast itself checks nothing. Every call adds
    // another stop, so it is meant for a gradient that was just created.
    if (effect && effect->StyleID() == kShapeStyleGradient2)
        static_cast<SS_Gradient2*>(effect)->AddStop(0.5f, colour);
}

std::vector<M_ShapeStyleMenuItem> FillStyleMenuItems()
{
    // The menu offers fewer effects than documents may hold: the older gradient and texture,
    // sketchy, angled pen and vertex gradient have no item, yet their ids lie in the range the
    // loaders accept. The check mark starts on the plain item whatever a style holds.
    return {
        {"/Menus/FillStyle/Plain=<plain>", kShapeStyleCommandPlain, true, true},
        {nullptr, 0, true, false},
        {"/Menus/FillStyle/Shaded=Shaded", kShapeStyleCommandBase + kShapeStyleShaded, true, false},
        {"/Menus/FillStyle/SoftEdge=Soft Edge", kShapeStyleCommandBase + kShapeStyleSoft, true, false},
        {"/Menus/FillStyle/Halo=Halo", kShapeStyleCommandBase + kShapeStyleHalo, true, false},
        {"/Menus/FillStyle/Gradient=Gradient", kShapeStyleCommandBase + kShapeStyleGradient2, true, false},
        {"/Menus/FillStyle/ImageTexture=Image Texture", kShapeStyleCommandBase + kShapeStyleTexture2, true, false},
        {"/Menus/FillStyle/DropShadow=Drop Shadow", kShapeStyleCommandBase + kShapeStyleShadow, true, false},
        {"/Menus/FillStyle/Crayon=Crayon", kShapeStyleCommandBase + kShapeStyleCrayon, true, false},
        {nullptr, 0, true, false},
        {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kShapeStyleCommandHeading, false, false},
        {"/Menus/FillStyle/Splotchy=Splotchy", kShapeStyleCommandBase + kShapeStyleSplotchy, true, false},
        {"/Menus/FillStyle/Spots=Spots", kShapeStyleCommandBase + kShapeStyleSpots, true, false},
    };
}
