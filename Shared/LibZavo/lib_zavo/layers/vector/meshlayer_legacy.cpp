// The vector layer's block of a legacy text document: the layer-wide settings,
// then the mesh as point, curve, shape and group records.
#include "meshlayer.h"

#include "channeltextio.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstring>
#include <vector>

namespace {

// Read errors name this file and a fixed code per value, as the messages always have.
constexpr const char* kSourceName = "lib_zavo/meshlayer";
// Together with the codes in LoadValue's tables, these give each failing value its own number, so
// a message tells which read went wrong.
constexpr int kCodeNextToken = 351;
constexpr int kCodeFillTexture = 378;
constexpr int kCodeLineTexture = 384;
constexpr int kCodeMesh = 396;
constexpr int kCode3DOptions = 402;

// The versions from which the writer adds a part; the mesh reader asks for each
// from the same version.
constexpr int kVersionWidthChannel = 13;
constexpr int kVersionProfiles = 20;
// Compared for equality, unlike the others, which are lower bounds: version 36 or 38 does not get
// the width conversion.
constexpr int kVersionOldWidths = 37;
constexpr int kVersionColours = 47;      // antialiasing, point colours, shape order, UUID references
constexpr int kVersionShapeID = 52;
constexpr int kVersionHandleChannels = 54;

void Text(PF_IoStream* stream, const char* text)
{
    ChannelTextIo::WriteText(stream, text);
}

void Int(PF_IoStream* stream, int value)
{
    ChannelTextIo::WriteInt(stream, value);
}

void Bool(PF_IoStream* stream, bool value)
{
    Text(stream, value ? "true" : "false");
}

// Callers include the separating blank in the keyword. Records inside the mesh pass an empty one,
// since the reader knows their values by position alone.
void StartLine(PF_IoStream* stream, const char* keyword = nullptr)
{
    ChannelTextIo::WriteIndent(stream);
    if (keyword)
        Text(stream, keyword);
}

void EndLine(PF_IoStream* stream)
{
    Text(stream, "\n");
}

void BoolLine(PF_IoStream* stream, const char* keyword, bool value)
{
    StartLine(stream, keyword);
    Bool(stream, value);
    EndLine(stream);
}

void IntLine(PF_IoStream* stream, const char* keyword, int value)
{
    StartLine(stream, keyword);
    Int(stream, value);
    EndLine(stream);
}

void FloatLine(PF_IoStream* stream, const char* keyword, float value)
{
    StartLine(stream, keyword);
    ChannelTextIo::WriteFloat(stream, value);
    EndLine(stream);
}

void PathLine(PF_IoStream* stream, const char* keyword, const PF_Path& path)
{
    StartLine(stream, keyword);
    stream->WritePath(path.Buffer());
    EndLine(stream);
}

void QuotedLine(PF_IoStream* stream, const char* text)
{
    StartLine(stream);
    stream->WriteQuoteString(text);
    EndLine(stream);
}

// Loaders return this result as their own, in the form `read || ReadFailed(...)`, so it is reached
// only when the read fails.
bool ReadFailed(PF_IoStream* stream, int code)
{
    return ChannelTextIo::ReadError(stream, kSourceName, code);
}

// The line width an outlined shape draws with: its own style's, else that of an
// inherited style that defines one, the second taking precedence.
float OutlineWidth(const M_Shape& shape)
{
    // The shape's own width is also the fallback when no style defines one.
    float width = shape.fMyStyle.fLineWidth;
    if (shape.fMyStyle.fDefineLineWidth)
        return width;
    // There is no break, so a later style replaces an earlier one: with an undefined own width of
    // 4, a first style of 2 and a second of 6, the result is 6.
    for (const M_Style* inherited : {shape.fInheritedStyle, shape.fInheritedStyle2})
        if (inherited && inherited->fDefineLineWidth)
            width = inherited->fLineWidth;
    return width;
}

// Version 37 stored absolute point widths: each point takes the line width of
// the first outlined shape that reaches it, the others the global default.
void ConvertWidthsToOld(M_Mesh& mesh)
{
    // Neighbouring edges share points, and several shapes can use the same edge. The marks make
    // sure a point is converted once; a second conversion would treat an already absolute width as
    // a relative one.
    std::vector<bool> converted(mesh.CountPoints(), false);
    auto convert = [&](int point, float width) {
        if (point < 0 || point >= mesh.CountPoints() || converted[point])
            return;
        converted[point] = true;
        mesh.fPoints[point]->fWidth.ConvertNewWidthToOld(width);
    };
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        const M_Shape& shape = *mesh.fShapes[s];
        // Shapes without an outline have no line width to offer, so their points wait for another
        // shape or for the default at the end.
        if (!shape.fHasOutline)
            continue;
        const float width = OutlineWidth(shape);
        for (int e = 0; e < shape.CountEdges(); ++e) {
            int curveID = 0, segment = 0;
            shape.GetEdge(e, curveID, segment);
            if (curveID < 0 || curveID >= mesh.CountCurves())
                continue;
            const M_Curve* curve = mesh.fCurves[curveID];
            // Segment n runs from curve point n to n + 1, so both ends take the width. Indices
            // outside the mesh are dropped inside convert.
            convert(curve->PointIndexAt(segment), width);
            convert(curve->PointIndexAt(segment + 1), width);
        }
    }
    // Offers the default to every point; convert skips those that already have a width from a
    // shape.
    for (int p = 0; p < mesh.CountPoints(); ++p)
        convert(p, ZavoGlobals::LineWidth);
}

// The mesh as the file stores it: stray edges removed, for a disk file also the
// shapes that draw nothing, and at version 37 the older width meaning. Built
// on a copy, so a save never changes the open drawing.
void PrepareSavedMesh(const M_Mesh& live, M_Mesh& saved, PF_IoStream* stream)
{
    saved.Copy(live);
    // Runs before the clean-up, so a point reached only through a stray edge still gets its
    // shape's width instead of the default.
    if (stream->fVersion == kVersionOldWidths)
        ConvertWidthsToOld(saved);
    for (int s = 0; s < saved.CountShapes(); ++s)
        saved.fShapes[s]->CleanupStrays();
    saved.CleanupStrays();
    // Streams that are not disk files keep shapes with neither fill nor outline.
    if (!stream->IsDiskFile())
        return;
    // Counting down keeps the indices still to be visited valid while shapes are removed.
    for (int s = saved.CountShapes() - 1; s >= 0; --s)
        if (!saved.fShapes[s]->fHasFill && !saved.fShapes[s]->fHasOutline)
            saved.DeleteShape(s);
}

// The record has no keywords, so the order of the values and the version tests are the format. A
// change to either must be matched in the mesh reader.
void SavePoint(PF_IoStream* stream, M_Point& point)
{
    const int version = stream->fVersion;
    point.fAnimPos.Save(stream, true, false);
    // Older versions have room for one number, so an animated width is reduced to its value at
    // frame 0.
    if (version >= kVersionWidthChannel)
        point.fWidth.Save(stream, true, false);
    else
        FloatLine(stream, "", point.fWidth.GetValue(0));
    IntLine(stream, "", point.fParent);
    BoolLine(stream, "", point.fSelected);
    // Only streams that are not disk files carry the hidden flag; SaveShape makes the same
    // distinction.
    if (!stream->IsDiskFile())
        BoolLine(stream, "", point.fHidden);
    if (version >= kVersionColours) {
        BoolLine(stream, "", point.fColored);
        point.fColor.Save(stream, true, false);
        point.fColorStrength.Save(stream, true, false);
    }
    // The count comes first, then one pair per curve on a single line. A point that is number 5 on
    // curve 2 and number 0 on curve 3 writes 2 and then "2 5 3 0".
    IntLine(stream, "", point.CountCurves());
    ChannelTextIo::LevelUp(stream);
    StartLine(stream);
    for (int k = 0; k < point.CountCurves(); ++k) {
        Int(stream, point.fCurveIDs[k]);
        Text(stream, " ");
        Int(stream, point.fCurvePointIndices[k]);
        Text(stream, " ");
    }
    EndLine(stream);
    ChannelTextIo::LevelDown(stream);
}

// The layer a curve takes its profile from, in the document being saved: by
// UUID when the curve has one, else by its running id.
const ZavoLayer* ProfileLayer(const M_Curve& curve, const ZavoDoc& doc)
{
    // No layer to look up when the profile lies in the same mesh or when there is no profile
    // curve; the caller then leaves the stored reference as it is.
    if (curve.ProfileInSameMesh() || curve.ProfileCurveID() < 0)
        return nullptr;
    if (curve.ProfileLayerUUID().Length() > 0)
        return doc.LayerByUUID(curve.ProfileLayerUUID().Buffer());
    return doc.LayerByAbsoluteID(curve.ProfileLayerID());
}

// Running ids change whenever layers move, so the stored id is taken afresh from
// the document being saved (the live curve's is only read by its own document).
void RefreshProfileReference(M_Curve& curve, int version)
{
    // Without a document being saved there is nothing to resolve against, and the curve is written
    // with the reference it already has.
    if (!gFileSaveDoc)
        return;
    const ZavoLayer* layer = ProfileLayer(curve, *gFileSaveDoc);
    if (!layer)
        return;
    // Has to happen before SaveCurve, which writes the id below version 47 and the UUID from there
    // on. The curve belongs to the saved copy, so the open drawing keeps its own reference.
    curve.SetProfileLayerID(gFileSaveDoc->LayerAbsoluteID(layer));
    if (version >= kVersionColours)
        curve.SetProfileLayerUUID(PF_String(layer->UUID()));
}

// Writes a header with point count and closed flag, then the profile reference, then one entry per
// point, and last the start and end percentages. Below version 20 both profile reference and
// percentages are absent.
void SaveCurve(PF_IoStream* stream, M_Curve& curve)
{
    const int version = stream->fVersion;
    StartLine(stream);
    Int(stream, curve.CountPoints());
    Text(stream, " ");
    Bool(stream, curve.fClosed);
    EndLine(stream);
    if (version >= kVersionProfiles) {
        StartLine(stream);
        // The same position holds an integer in older versions and a quoted string in newer ones,
        // so a reader must know the version before it parses this line.
        if (version < kVersionColours)
            Int(stream, curve.ProfileLayerID());
        else
            stream->WriteQuoteString(curve.ProfileLayerUUID().Buffer());
        Text(stream, " ");
        Int(stream, curve.ProfileCurveID());
        Text(stream, " ");
        Int(stream, curve.fProfileRepeat);
        EndLine(stream);
    }
    ChannelTextIo::LevelUp(stream);
    // Each entry names a mesh point by index and says whether the segment starting there is on;
    // its channels follow.
    for (int i = 0; i < curve.CountPoints(); ++i) {
        StartLine(stream);
        Int(stream, curve.fPointIDs[i]);
        Text(stream, " ");
        Bool(stream, curve.IsSegmentOn(i));
        EndLine(stream);
        curve.fCurvature[i]->Save(stream, true, false);
        // Every point owns two handles, stored side by side: point 3 uses entries 6 and 7. Both
        // weights are written before both offsets.
        if (version >= kVersionHandleChannels)
            for (AnimVal* channel : {curve.fWeights[2 * i].get(), curve.fWeights[2 * i + 1].get(),
                                     curve.fOffsets[2 * i].get(), curve.fOffsets[2 * i + 1].get()})
                channel->Save(stream, true, false);
    }
    if (version >= kVersionProfiles) {
        curve.fStartPercent.Save(stream, true, false);
        curve.fEndPercent.Save(stream, true, false);
    }
    ChannelTextIo::LevelDown(stream);
}

// The reference to a document style: its UUID from version 47 on, its name
// before, or the stored text when the style is not linked.
void SaveStyleReference(PF_IoStream* stream, const M_Style* style, const PF_String& stored)
{
    // Falling back on the stored text keeps a reference that could not be linked to a style, so
    // saving does not lose it.
    if (!style)
        QuotedLine(stream, stored.Buffer());
    else
        QuotedLine(stream, stream->fVersion >= kVersionColours ? style->fUUID.Buffer() : style->fName.Buffer());
}

// As with points, values are recognised by position. The mesh's shape count and the edge count
// written here tell a reader how many records to expect.
void SaveShape(PF_IoStream* stream, M_Shape& shape, const char* basePath, ZavoDoc* doc)
{
    const int version = stream->fVersion;
    StartLine(stream);
    stream->WriteQuoteString(shape.fName.Buffer());
    Text(stream, " ");
    // The mesh reader takes the id from version 52 on.
    if (version >= kVersionShapeID) {
        Int(stream, shape.fShapeID);
        Text(stream, " ");
    }
    // Collected in a list so the optional hidden flag can sit in second place: a disk file gets
    // four flags, any other stream five.
    std::vector<bool> flags = {shape.fSelected};
    if (!stream->IsDiskFile())
        flags.push_back(shape.fHidden);
    flags.insert(flags.end(), {shape.fHasFill, shape.fHasOutline, shape.fFillAllowed});
    for (bool flag : flags) {
        Bool(stream, flag);
        Text(stream, " ");
    }
    EndLine(stream);
    shape.fEffectScale.Save(stream, true, false);
    shape.fEffectRotation.Save(stream, true, false);
    shape.fEffectOffset.Save(stream, true, false);
    shape.f3DThickness.Save(stream, true, false);
    ChannelTextIo::LevelUp(stream);
    IntLine(stream, "", shape.CountEdges());
    ChannelTextIo::LevelUp(stream);
    for (int e = 0; e < shape.CountEdges(); ++e) {
        StartLine(stream);
        Int(stream, shape.fEdgeCurveIDs[e]);
        Text(stream, " ");
        Int(stream, shape.fEdgeSegments[e]);
        Text(stream, " ");
        // The flag byte is written as a signed number, so 255 appears as -1 and values up to 127
        // look the same either way.
        Int(stream, static_cast<int8_t>(shape.fEdgeFlags[e]));
        EndLine(stream);
    }
    ChannelTextIo::LevelDown(stream);
    // The shape's own style comes first, followed by the two inherited references in the order in
    // which OutlineWidth consults them.
    shape.fMyStyle.Save(stream, false, false, basePath, doc);
    SaveStyleReference(stream, shape.fInheritedStyle, shape.fInheritedStyleName);
    SaveStyleReference(stream, shape.fInheritedStyle2, shape.fInheritedStyleName2);
    ChannelTextIo::LevelDown(stream);
    EndLine(stream);
}

// Name and point count share the first line and the point indices follow on the second, so a group
// without points still produces an empty index line.
void SaveGroup(PF_IoStream* stream, const M_PointGroup& group)
{
    StartLine(stream);
    stream->WriteQuoteString(group.fName.Buffer());
    Text(stream, " ");
    Int(stream, group.CountPoints());
    EndLine(stream);
    ChannelTextIo::LevelUp(stream);
    StartLine(stream);
    for (int id : group.fPointIDs) {
        Int(stream, id);
        Text(stream, " ");
    }
    EndLine(stream);
    ChannelTextIo::LevelDown(stream);
}

}  // namespace

// Writes the generic layer values, the vector layer's keywords and finally the mesh, all between
// one pair of braces. The output depends on stream->fVersion throughout, so the same layer can be
// saved for older readers.
void MeshLayer::Save(PF_IoStream* stream)
{
    const int version = stream->fVersion;
    StartLine(stream, "{\n");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    EndLine(stream);
    // Load skips this heading because its first character is '#'.
    StartLine(stream, "### mesh layer values\n");
    BoolLine(stream, "noisy_shapes ", fNoisyShapes);
    BoolLine(stream, "noisy_lines ", fNoisyLines);
    BoolLine(stream, "animated_noise ", fAnimatedNoise);
    BoolLine(stream, "extra_sketchy ", fExtraSketchy);
    FloatLine(stream, "noise_amp ", fNoiseAmp);
    FloatLine(stream, "noise_scale ", fNoiseScale);
    IntLine(stream, "noise_interval ", fNoiseInterval);
    IntLine(stream, "extra_lines ", fExtraLines);
    BoolLine(stream, "gap_filling ", fGapFilling);
    BoolLine(stream, "exclude_lines_from_mask ", fExcludeLinesFromMask);
    // Left out for older versions; when Load meets no such keyword, the field keeps its current
    // value.
    if (version >= kVersionColours)
        BoolLine(stream, "antialiasing ", fAntialiasing);
    PathLine(stream, "fill_texture ", fFillTexturePath);
    PathLine(stream, "line_texture ", fLineTexturePath);
    IntLine(stream, "3d_mode ", f3DMode);
    // The keyword stands alone on its line and the options write their own block after it;
    // LoadValue hands the stream to them at the same place.
    StartLine(stream, "3d_options \n");
    f3DOptions.Save(stream);
    const char* basePath = stream->IsDiskFile() ? stream->Path() : "";
    SaveMesh(stream, basePath);
    ChannelTextIo::LevelDown(stream);
    StartLine(stream, "}\n");
}

// Sections follow in a fixed order, points, curves, shapes, groups, each headed by its count.
// Curves name points by index and shapes name curves by index, so everything must come from the
// same prepared copy.
void MeshLayer::SaveMesh(PF_IoStream* stream, const char* basePath)
{
    const int version = stream->fVersion;
    M_Mesh saved;
    // From here on only the copy is read. Counts taken from fMesh could disagree with the records,
    // because the preparation may have removed shapes and edges.
    PrepareSavedMesh(fMesh, saved, stream);
    StartLine(stream, "mesh\n");
    StartLine(stream, "[\n");
    ChannelTextIo::LevelUp(stream);
    IntLine(stream, "curve_interpretation ", saved.CurveInterpretation());
    IntLine(stream, "points ", saved.CountPoints());
    ChannelTextIo::LevelUp(stream);
    for (int p = 0; p < saved.CountPoints(); ++p)
        SavePoint(stream, *saved.fPoints[p]);
    ChannelTextIo::LevelDown(stream);
    IntLine(stream, "curves ", saved.CountCurves());
    ChannelTextIo::LevelUp(stream);
    for (int c = 0; c < saved.CountCurves(); ++c) {
        // Refreshes the reference on the copy just before it is written.
        RefreshProfileReference(*saved.fCurves[c], version);
        SaveCurve(stream, *saved.fCurves[c]);
    }
    ChannelTextIo::LevelDown(stream);
    // The shape id counter and the shape order are written as a group, between curves and shapes,
    // and only from version 47.
    if (version >= kVersionColours) {
        IntLine(stream, "next_shape_id ", saved.fNextShapeID);
        BoolLine(stream, "anim_shape_order ", saved.AnimatedShapeOrder());
        StartLine(stream, "shape_order\n");
        saved.fShapeOrder.Save(stream, true, false);
    }
    IntLine(stream, "shapes ", saved.CountShapes());
    ChannelTextIo::LevelUp(stream);
    // The document is passed along for the sake of each shape's own style, which is saved with it.
    for (int s = 0; s < saved.CountShapes(); ++s)
        SaveShape(stream, *saved.fShapes[s], basePath, fDoc);
    ChannelTextIo::LevelDown(stream);
    IntLine(stream, "groups ", saved.CountGroups());
    ChannelTextIo::LevelUp(stream);
    for (int g = 0; g < saved.CountGroups(); ++g)
        SaveGroup(stream, *saved.fGroups[g]);
    ChannelTextIo::LevelDown(stream);
    ChannelTextIo::LevelDown(stream);
    StartLine(stream, "]\n");
}

// Reads keywords in whatever order they come until the closing brace, an empty token or the end of
// input. The mesh is handled here, the layer's own values in LoadValue, and the rest goes to
// LoadGeneric. FinishLoad runs only if every read succeeded.
bool MeshLayer::Load(PF_IoStream* stream)
{
    PrepGenerics();
    ClearForLoad();
    // Streams up to version 13 start from the global default. This precedes the token loop, so a
    // gap_filling keyword in the stream still overrides it.
    if (stream->fVersion <= kVersionWidthChannel)
        fGapFilling = ZavoGlobals::GapFilling;
    ClearActions();
    // A disk stream supplies its own path; for others the path of the document that owns the layer
    // is used, if there is one.
    const PF_String basePath =
        stream->IsDiskFile() ? PF_String(stream->Path()) : (fDoc ? PF_String(fDoc->Path()) : PF_String());
    char token[256];
    for (;;) {
        if (!stream->ReadString(sizeof token, token)) {
            // The end of the input also ends the block.
            if (stream->AtEOF())
                break;
            return ReadFailed(stream, kCodeNextToken);
        }
        // Accepts the opening brace without requiring it, so the block reads the same whether or
        // not a caller has consumed it already.
        if (std::strcmp(token, "{") == 0)
            continue;
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            break;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        // Kept out of LoadValue because the mesh needs the base path, which is known only here.
        if (std::strcmp(token, "mesh") == 0) {
            if (!fMesh.Load(stream, false, basePath.Buffer(), fDoc))
                return ReadFailed(stream, kCodeMesh);
            continue;
        }
        // The order matters: the layer's own keywords are tried first, and the base sees a token
        // only when LoadValue reports it as not handled.
        bool handled = false;
        if (!LoadValue(stream, token, &handled))
            return false;
        // The base records "Unknown keyword" for a word neither of us reads.
        if (!handled && !LoadGeneric(stream, token))
            return false;
    }
    // Locating textures and updating the warp mesh need the whole block, since paths and mesh may
    // arrive in any order.
    FinishLoad(basePath.Buffer());
    return true;
}

// One of the vector layer's own keywords; `handled` tells whether it was one.
bool MeshLayer::LoadValue(PF_IoStream* stream, const char* token, bool* handled)
{
    // Each table row joins a keyword, the field it fills and its error code. A new value of the
    // same type needs one row here and a matching line in Save.
    struct BoolKey {
        const char* keyword;
        bool* field;
        int code;
    };
    const BoolKey bools[] = {
        {"noisy_shapes", &fNoisyShapes, 363},
        {"noisy_lines", &fNoisyLines, 364},
        {"animated_noise", &fAnimatedNoise, 365},
        {"extra_sketchy", &fExtraSketchy, 366},
        {"gap_filling", &fGapFilling, 371},
        {"exclude_lines_from_mask", &fExcludeLinesFromMask, 372},
        {"antialiasing", &fAntialiasing, 373},
    };
    struct IntKey {
        const char* keyword;
        int* field;
        int code;
    };
    const IntKey ints[] = {{"noise_interval", &fNoiseInterval, 369}, {"extra_lines", &fExtraLines, 370},
                           {"3d_mode", &f3DMode, 374}};
    struct FloatKey {
        const char* keyword;
        float* field;
        int code;
    };
    const FloatKey floats[] = {{"noise_amp", &fNoiseAmp, 367}, {"noise_scale", &fNoiseScale, 368}};
    *handled = true;
    // The read sits on the left of the ||, so the error is recorded only when it fails. `handled`
    // stays true in that case, as the keyword was recognised.
    for (const BoolKey& key : bools)
        if (std::strcmp(token, key.keyword) == 0)
            return stream->ReadBool(key.field) || ReadFailed(stream, key.code);
    for (const IntKey& key : ints)
        if (std::strcmp(token, key.keyword) == 0)
            return stream->ReadInt(key.field) || ReadFailed(stream, key.code);
    for (const FloatKey& key : floats)
        if (std::strcmp(token, key.keyword) == 0)
            return stream->ReadFloat(key.field) || ReadFailed(stream, key.code);
    // Paths and the options block need their own readers and so stand outside the tables.
    if (std::strcmp(token, "fill_texture") == 0)
        return stream->ReadPath(&fFillTexturePath, false) || ReadFailed(stream, kCodeFillTexture);
    if (std::strcmp(token, "line_texture") == 0)
        return stream->ReadPath(&fLineTexturePath, false) || ReadFailed(stream, kCodeLineTexture);
    if (std::strcmp(token, "3d_options") == 0)
        return f3DOptions.Load(stream) || ReadFailed(stream, kCode3DOptions);
    *handled = false;
    // True here means that nothing went wrong, not that a value was read; Load goes by `handled`
    // to pass the token on.
    return true;
}
