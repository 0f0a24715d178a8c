// The image layer in both document forms: its JSON keys and its legacy text
// block, with the fix-ups after reading (crop, Photoshop identifier, relocation
// of missing files, the movie's sound).
#include "imagelayer.h"

#include "channeltextio.h"
#include "grouplayer.h"
#include "pf_cachedimage.h"
#include "pf_iostream.h"
#include "pf_moviereader.h"
#include "pf_numbertext.h"
#include "pf_psdlayeridentifier.h"
#include "pf_regularfile.h"
#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passed to ReadError with the line of the check that failed, so a damaged text block can be
// traced to the keyword that stopped it.
constexpr const char* kSourceFile = "lib_zavo/imagelayer";
// Lowest block version that gets a quality_level line. Only the writer looks at the version:
// LoadImageKeyword takes the keyword from any block that holds it.
constexpr int kVersionQualityLevel = 38;
// From this version on psd_layer and psd_layerid are lines of their own. Below it the layer index
// is appended to the image path between stars and the layer id is not written.
constexpr int kVersionPSDNumbers = 47;

// Writes the indent and the text but ends no line. Callers pass keywords with their trailing
// space, add the value and then the line break, or put the break into the text itself, as with
// "{\n".
void Line(PF_IoStream* stream, const char* text)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, text);
}

void IntLine(PF_IoStream* stream, const char* keyword, int value)
{
    Line(stream, keyword);
    ChannelTextIo::WriteInt(stream, value);
    ChannelTextIo::WriteText(stream, "\n");
}

void BoolLine(PF_IoStream* stream, const char* keyword, bool value)
{
    Line(stream, keyword);
    ChannelTextIo::WriteText(stream, value ? "true\n" : "false\n");
}

void FloatLine(PF_IoStream* stream, const char* keyword, float value)
{
    Line(stream, keyword);
    ChannelTextIo::WriteFloat(stream, value);
    ChannelTextIo::WriteText(stream, "\n");
}

// The files of an image sequence, one quoted path a line, one tab deeper: a
// block with only the "image" line would give back a still of the first file.
void SequenceLines(PF_IoStream* stream, const std::vector<PF_Path>& files)
{
    // A layer without a sequence writes no line at all, and the reader then keeps the empty list
    // left by ResetForDocumentLoad.
    if (files.empty())
        return;
    // The count has to equal the number of paths that follow, because the reader takes exactly
    // that many: three files give "image_sequence 3" and three path lines.
    IntLine(stream, "image_sequence ", static_cast<int>(files.size()));
    ChannelTextIo::LevelUp(stream);
    for (const PF_Path& file : files) {
        ChannelTextIo::WriteIndent(stream);
        stream->WritePath(file.Buffer());
        ChannelTextIo::WriteText(stream, "\n");
    }
    ChannelTextIo::LevelDown(stream);
}

// An exact comparison of bytes: paths that differ only in case or in spelling count as different
// files.
bool Same(const PF_String& a, const PF_String& b)
{
    return std::strcmp(a.Buffer(), b.Buffer()) == 0;
}

// A crop corner is three numbers: a key holding fewer crops nothing, rather
// than taking zeros for the numbers it lacks.
bool ReadCropCorner(const PF_Message& metadata, const char* key, PF_Vector3* corner)
{
    // The corner is assigned only after all three numbers are parsed, so a caller's value is
    // untouched on failure: "0.1 0.2 0" sets it, "0.1 0.2" does not.
    const char* text = metadata.FindText(key);
    float values[3];
    if (!text || PF_NumberText::ParseFloats(text, values, 3) != 3)
        return false;
    *corner = PF_Vector3(values[0], values[1], values[2]);
    return true;
}

}  // namespace

// ---- Shared steps of both readers -----------------------------------------------------------

ImageLayer::ShownBeforeLoad ImageLayer::ResetForDocumentLoad()
{
    // Copied before anything is cleared. FinishDocumentLoad compares the toon flag, path and
    // sequence read from the document with these to decide whether the open source and its pixels
    // can stay.
    ShownBeforeLoad before{fToonEffect, fImagePath, fImageSequence};
    ReleaseGrant();
    fImagePath = PF_Path();
    fAudioPath = PF_Path();
    fImageSequence.clear();
    fExportedImagePath = PF_Path();
    // The value an absent interpreted_fps leaves behind; both readers overwrite it only when the
    // document holds one.
    fInterpretedFps = -1.0f;
    // Pixels held while masking points were set go together with those points. The test has to
    // come before the list is cleared below, or it would never be true.
    if (!fMaskingPoints.empty())
        FreeImage();
    ReleaseTexture();
    fMaskingPoints.clear();
    fTrackingPoints.clear();
    fToonQuantize = 0;
    // Both writers store this flag only when it is true, so it must start as false here: otherwise
    // a layer loaded over an unwrapped one would stay unwrapped.
    fUnwrapped = false;
    return before;
}

// The identifier from the stored numbers, as "index|layer id|" (an empty full name).
void ImageLayer::RebuildPSDIdentifier()
{
    // Index 4 and layer id 17 give "4|17|"; a layer with neither, both at -1, gives "-1|-1|".
    // SaveSelf and Save take the two numbers out of this text again with FromString.
    fPSDLayerIdentifier = PF_String((std::to_string(fPSDLayer) + "|" + std::to_string(fPSDLayerID) + "|").c_str());
}

// Another image layer that found the same missing file lends its new path.
// A folder, a FIFO or a device in the file's place is missing as the search
// for missing media counts it, so that the user is not asked for it again.
// While a document is read, the branch being read joins it only once read
// whole: its layers are looked at after the document's. True when it lent one.
bool ImageLayer::RelocateFromSibling()
{
    // Without a document there are no siblings to ask, and a path that leads to a regular file
    // needs no replacement.
    if (!fDoc || PF_RegularFile::Exists(fImagePath.Buffer()))
        return false;
    std::vector<ZavoLayer*> layers;
    fDoc->GatherImageLayers(layers, nullptr);
    if (fParent) {
        // The climb ends at the group that has no parent, which is the root of the branch being
        // read. A layer without a parent has no such branch, and only the document's layers are
        // searched.
        GroupLayer* top = fParent;
        while (top->Parent())
            top = top->Parent();
        fDoc->GatherImageLayers(layers, top);
    }
    for (ZavoLayer* layer : layers) {
        // The cast is unchecked: it relies on GatherImageLayers listing image layers only.
        auto* other = static_cast<ImageLayer*>(layer);
        // The empty path is ruled out because siblings whose file was not relocated have an empty
        // fMissingImagePath: the two would match, and this layer would take over an unrelated
        // picture. Only siblings that have been through FinishDocumentLoad can lend, as that is
        // where fMissingImagePath is set. The first match wins.
        if (other != this && !fImagePath.IsEmpty() && Same(other->fMissingImagePath, fImagePath)) {
            fImagePath = other->fImagePath;
            return true;
        }
    }
    return false;
}

// The files of a sequence lie beside its first: where that was found again,
// the others are looked for under their own names.
void ImageLayer::MoveSequenceBesideImage()
{
    if (fImageSequence.size() < 2)
        return;
    // With the first file now at "/new/a1.png", a stored "/old/a2.png" becomes "/new/a2.png". The
    // names and their order stay, so each file keeps its frame. Whether the other files exist in
    // the new folder is not looked at here.
    const PF_Path folder = fImagePath.Parent();
    for (PF_Path& file : fImageSequence) {
        PF_Path moved = folder;
        moved.Append(file.Name().Buffer());
        file = moved;
    }
}

// The last step of both readers, to be called once all fields are read. The order inside matters:
// the Photoshop suffix leaves the path before the file is looked for, the final path is known
// before it is compared with the source shown before, and the old source is closed before the
// sound is set.
void ImageLayer::FinishDocumentLoad(const PF_String& searchBase, const ShownBeforeLoad& before, bool legacy)
{
    // Pixels made with the other toon setting do not fit the one just read, even if the file is
    // the same.
    if (fToonEffect != before.toon)
        FreeImage();
    if (legacy && fDoc) {
        // Older blocks carry the Photoshop layer as "file*index*".
        const std::string path = fImagePath.Buffer();
        const size_t first = PF_PsdLayerIdentifier::OpeningStar(path);
        if (first != std::string::npos) {
            // For "art.psd*3*" the opening star is at 7 and the length is 10, so one character is
            // taken from position 8: the identifier becomes "3" and the path "art.psd". The
            // closing star is the second of the two characters subtracted.
            fPSDLayerIdentifier = PF_String(path.substr(first + 1, path.size() - first - 2).c_str());
            fImagePath = PF_Path(path.substr(0, first).c_str());
        }
    }
    // A sequence a sibling found again moves along as one found here does.
    const bool lent = RelocateFromSibling();
    // Taken after a sibling may have lent its path, so that the comparison below shows only what
    // this layer's own search changed.
    const PF_Path stored = fImagePath;
    ZavoGlobals::LocateMissingMedia(fImagePath, searchBase.Buffer(), fDoc);
    const bool found = !Same(stored, fImagePath);
    // Keeps the path as the document had it. When "/a/x.png" was found as "/b/x.png", a layer
    // loaded later that also names "/a/x.png" gets the new path through RelocateFromSibling. Where
    // the search changed nothing, the field is emptied and this layer lends nothing.
    fMissingImagePath = found ? stored : PF_Path();
    if (lent || found)
        MoveSequenceBesideImage();
    // Needs the final path and sequence, hence after the search. A file found in another folder
    // counts as a new source, because the comparison is by path.
    CloseSourceReplacedByLoad(before);
    ZavoGlobals::LocateMissingMedia(fAudioPath, searchBase.Buffer(), fDoc);
    // The sound is set up with the reverse flag just read, so this has to follow the reading of
    // the fields. A toon preview layer gets no sound.
    if (!fToonPreview)
        SetAudioFile(fAudioPath.Buffer(), fReverseMovie, true, nullptr);
}

// The movie or sequence still open, and the pixels and mask copy made from it,
// belong to the source shown before: the next load opens the one read here.
void ImageLayer::CloseSourceReplacedByLoad(const ShownBeforeLoad& before)
{
    // With both ends given, lists of different length are unequal, so a frame added or removed
    // counts as a change; so does a new order of the same files.
    const bool sameSequence = std::equal(fImageSequence.begin(), fImageSequence.end(), before.sequence.begin(),
                                         before.sequence.end(), Same);
    // Loading a document that shows the same source again keeps the open movie and the pixels,
    // which saves decoding them anew.
    if (Same(fImagePath, before.path) && sameSequence)
        return;
    // Held over all three steps, so that another thread taking fLock does not find the movie
    // closed while the old pixels are still there. The mutex is recursive: a call below may lock
    // it again on this thread.
    std::lock_guard<std::recursive_mutex> hold(fLock);
    fMovie->Close();
    FreeImage();
    DropMaskBase();
}

// ---- JSON ----------------------------------------------------------------------------------

void ImageLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "ImageLayer");
    // The array is written only for a sequence. Its absence is what tells the reader that the
    // layer shows a single file.
    if (!fImageSequence.empty()) {
        writer.writeKey("images");
        writer.startArray();
        for (const PF_Path& file : fImageSequence)
            writer.writePath(file);
        writer.endArray();
    }
    writer.writeKey("image_fileref");
    // For a sequence this names the first file, whatever fImagePath holds. LoadSelf prefers this
    // key and turns to image_path only when it yields no path.
    writer.writePath(fImageSequence.empty() ? fImagePath : fImageSequence.front());
    writer.writeValue("image_path", fImagePath);
    if (fUnwrapped)
        writer.writeValue("unwrapped", true);
    // The identifier decides which Photoshop layer is meant; the two numbers are derived from it
    // here, so saving also updates the members. Writing them without this step could store the
    // numbers of a layer shown earlier.
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    fPSDLayer = identifier.fIndex;
    fPSDLayerID = identifier.fLayerID;
    // A negative index means no single layer and is left out, while the layer id and the
    // identifier are written in any case.
    if (fPSDLayer >= 0)
        writer.writeValue("psd_layer", fPSDLayer);
    writer.writeValue("psd_layerid", fPSDLayerID);
    writer.writeValue("psd_layer_identifier", fPSDLayerIdentifier.Buffer());
    writer.writeValue("psd_trim_alpha", fPSDTrimAlpha);
    writer.writeValue("modification_date", static_cast<unsigned int>(fModificationDate));
    writer.writeValue("quality_level", fQualityLevel);
    writer.writeValue("interpreted_fps", fInterpretedFps);
    writer.writeValue("avi_alpha", fAviAlpha);
    writer.writeValue("movie_looping", fMovieLooping);
    writer.writeValue("reverse_movie", fReverseMovie);
    writer.writeValue("persist_first_frame", fPersistFirstFrame);
    writer.writeValue("persist_last_frame", fPersistLastFrame);
    writer.writeValue("toon_effect", fToonEffect);
    writer.writeValue("toon_min_edge_threshold", fToonMinEdgeThreshold);
    writer.writeValue("toon_max_edge_threshold", fToonMaxEdgeThreshold);
    writer.writeValue("toon_gray_threshold", fToonGrayThreshold);
    writer.writeValue("toon_black_threshold", fToonBlackThreshold);
    writer.writeValue("toon_saturation", fToonSaturation);
    writer.writeValue("toon_lightness", fToonLightness);
    writer.writeValue("toon_quantize", fToonQuantize);
    writer.writeValue("sampling_mode", fSamplingMode);
    writer.writeValue("premultiplied_movie", fPremultipliedMovie);
    writer.writeKey("psd_layer_bounds");
    writer.startObject();
    writer.writeValue("top", fPSDLayerBounds.top);
    writer.writeValue("left", fPSDLayerBounds.left);
    writer.writeValue("right", fPSDLayerBounds.right);
    writer.writeValue("bottom", fPSDLayerBounds.bottom);
    writer.endObject();
    writer.writeKey("psd_layer_translation");
    writer.write(fPSDLayerTranslation);
    writer.writeValue("width", fWidth);
    writer.writeValue("height", fHeight);
    writer.writeValue("image_cropped", fImageCropped);
    // The corners are stored only with the crop on. LoadSelf asks for both and drops the crop if
    // either is absent.
    if (fImageCropped) {
        writer.writeKey("image_cropping_min");
        writer.write(fCroppingBounds.fMin);
        writer.writeKey("image_cropping_max");
        writer.write(fCroppingBounds.fMax);
    }
    if (!fMaskingPoints.empty()) {
        writer.writeKey("masking_points");
        writer.startArray();
        for (const MaskingPoint& point : fMaskingPoints) {
            writer.startObject();
            writer.writeKey("seed_point");
            writer.write(point.fSeedPoint);
            writer.writeValue("tolerance", point.fTolerance);
            writer.writeValue("reverse_mask", point.fReverseMask);
            writer.endObject();
        }
        writer.endArray();
    }
    if (!fTrackingPoints.empty()) {
        writer.writeKey("tracking_points");
        writer.startArray();
        for (const auto& point : fTrackingPoints) {
            writer.startObject();
            // The point adds its own keys to the object opened here, so the braces must stay in
            // this loop.
            point->Save(writer);
            writer.endObject();
        }
        writer.endArray();
    }
    if (!fAudioPath.IsEmpty())
        SaveCommon(writer);
}

// Keys are optional: most results are ignored, and a member whose key is absent keeps its value
// from before. Members that need a known start are therefore reset first, in ResetForDocumentLoad
// or just before their read. The method returns true whatever the document lacks.
bool ImageLayer::LoadSelf(const ZavoDocReader& reader)
{
    const ShownBeforeLoad before = ResetForDocumentLoad();
    reader.readArray("images", false, [&](unsigned int) {
        // A reference without its path keys holds a file no more: its place
        // stays, empty, so that the files after it keep their frames.
        PF_Path file;
        reader.readObject(false, [&] {
            const char* text = nullptr;
            // The path is resolved only when both of its keys are there; otherwise the file stays
            // empty and is still added to the sequence below.
            if (reader.readValue("path", text, false) && reader.readValue("relativeTo", text, false))
                reader.readPath(file, false);
        });
        fImageSequence.push_back(file);
    });
    // image_path is the fallback for documents in which image_fileref gives no path.
    if (!reader.readPath("image_fileref", fImagePath, false, false))
        reader.readValue("image_path", fImagePath, false, false);
    reader.readValue("psd_layer", fPSDLayer, false);
    reader.readValue("psd_layerid", fPSDLayerID, false);
    const char* identifier = nullptr;
    // A key that is present decides, even when it holds null or an empty text: the identifier is
    // then empty. Only without the key is it built from the two numbers read above.
    if (reader.readNullableValue("psd_layer_identifier", identifier, false))
        fPSDLayerIdentifier = PF_String(identifier ? identifier : "");
    else
        RebuildPSDIdentifier();
    fPSDTrimAlpha = false;
    reader.readValue("psd_trim_alpha", fPSDTrimAlpha, false);
    // The date is stored as unsigned and cast back, which keeps negative values: -1 is written as
    // 4294967295 and returns as -1. Starting from the current value leaves the date alone when the
    // key is absent.
    unsigned int date = static_cast<unsigned int>(fModificationDate);
    if (reader.readValue("modification_date", date, false))
        fModificationDate = static_cast<int>(date);
    reader.readValue("unwrapped", fUnwrapped, false);
    reader.readValue("quality_level", fQualityLevel, false);
    // Only a rate that was read goes through HeldMovieFps; without the key the -1 from the reset
    // stays as it is.
    if (reader.readValue("interpreted_fps", fInterpretedFps, false))
        fInterpretedFps = HeldMovieFps(fInterpretedFps);
    // Each key must be spelt as SaveSelf writes it. A new flag needs an entry here and one in
    // SaveSelf, and for the text form one each in LoadImageKeyword and SaveImageKeywords.
    for (const auto& [key, flag] : {std::pair{"avi_alpha", &fAviAlpha}, std::pair{"movie_looping", &fMovieLooping},
                                    std::pair{"reverse_movie", &fReverseMovie},
                                    std::pair{"persist_first_frame", &fPersistFirstFrame},
                                    std::pair{"persist_last_frame", &fPersistLastFrame},
                                    std::pair{"toon_effect", &fToonEffect}})
        reader.readValue(key, *flag, false);
    for (const auto& [key, value] :
         {std::pair{"toon_min_edge_threshold", &fToonMinEdgeThreshold},
          std::pair{"toon_max_edge_threshold", &fToonMaxEdgeThreshold},
          std::pair{"toon_gray_threshold", &fToonGrayThreshold}, std::pair{"toon_black_threshold", &fToonBlackThreshold},
          std::pair{"toon_saturation", &fToonSaturation}, std::pair{"toon_lightness", &fToonLightness},
          std::pair{"toon_quantize", &fToonQuantize}, std::pair{"sampling_mode", &fSamplingMode}})
        reader.readValue(key, *value, false);
    reader.readValue("premultiplied_movie", fPremultipliedMovie, false);
    reader.readObject("psd_layer_bounds", false, [&] {
        reader.readValue("top", fPSDLayerBounds.top, false);
        reader.readValue("left", fPSDLayerBounds.left, false);
        reader.readValue("right", fPSDLayerBounds.right, false);
        reader.readValue("bottom", fPSDLayerBounds.bottom, false);
    });
    reader.readValue("psd_layer_translation", fPSDLayerTranslation, false);
    reader.readValue("width", fWidth, false);
    reader.readValue("height", fHeight, false);
    // Both readers pass the size through HeldExtent, so later code does not work with the raw
    // numbers from the document.
    fWidth = HeldExtent(fWidth);
    fHeight = HeldExtent(fHeight);
    bool cropped = false;
    reader.readValue("image_cropped", cropped, false);
    PF_Vector3 low, high;
    // The crop is on only if the flag is true and both corners can be read. They go into locals
    // first, so a document with one corner leaves fCroppingBounds unchanged instead of mixing a
    // new corner with an old one.
    fImageCropped = cropped && reader.readValue("image_cropping_min", low, false) &&
                    reader.readValue("image_cropping_max", high, false);
    if (fImageCropped) {
        fCroppingBounds.fMin = low;
        fCroppingBounds.fMax = high;
        NormaliseCrop();
    }
    // The list was emptied by ResetForDocumentLoad, so it ends up with the document's points in
    // their stored order. A point without some of its keys takes tolerance 0, no reversal and the
    // seed's default.
    reader.readArray("masking_points", false, [&](unsigned int) {
        reader.readObject(false, [&] {
            PF_Vector2 seed;
            int tolerance = 0;
            bool reverse = false;
            reader.readValue("seed_point", seed, false);
            reader.readValue("tolerance", tolerance, false);
            reader.readValue("reverse_mask", reverse, false);
            AddMaskingPoint(seed, tolerance, reverse);
        });
    });
    // Dropped after the points are in, so that no pixels made without them remain. This happens on
    // each JSON load, with or without masking points.
    FreeImage();
    reader.readArray("tracking_points", false, [&](unsigned int) {
        auto point = std::make_unique<TrackingPoint>(fCurFrame);
        reader.readObject(false, [&] { point->Load(reader); });
        fTrackingPoints.push_back(std::move(point));
    });
    // Must run before FinishDocumentLoad, which looks for fAudioPath and opens it: the reset
    // cleared that path, and nothing else in this method fills it.
    LoadCommon(reader, false);
    PF_String bookmark;  // sandbox grants of older files: nothing to resolve them in
    if (!reader.readValue("image_bookmark", bookmark, false))
        reader.readValue("image_alt_bookmark", bookmark, false);
    // The last argument keeps stars in the path as part of the file name, since this form has
    // separate keys for the Photoshop layer.
    FinishDocumentLoad(PF_String(), before, false);
    return true;
}

// ---- Legacy text ---------------------------------------------------------------------------

void ImageLayer::SaveImageKeywords(PF_IoStream* stream)
{
    // The stream's version chooses the form of the block, so that one layer can be written for
    // readers of different versions.
    const int version = stream->fVersion;
    Line(stream, "image ");
    if (version < kVersionPSDNumbers) {
        // With index 2, "art.psd" is written as "art.psd*2*", which FinishDocumentLoad takes apart
        // again. A negative index adds nothing. The suffix goes onto a copy; fImagePath itself
        // stays plain.
        std::string path = fImagePath.Buffer();
        if (fPSDLayer >= 0)
            path += "*" + std::to_string(fPSDLayer) + "*";
        stream->WritePath(path.c_str());
        ChannelTextIo::WriteText(stream, "\n");
    } else {
        stream->WritePath(fImagePath.Buffer());
        ChannelTextIo::WriteText(stream, "\n");
        IntLine(stream, "psd_layer ", fPSDLayer);
        IntLine(stream, "psd_layerid ", fPSDLayerID);
    }
    SequenceLines(stream, fImageSequence);
    // Written only when set, since the reader starts from false.
    if (fUnwrapped)
        BoolLine(stream, "unwrapped ", true);
    if (version >= kVersionQualityLevel)
        IntLine(stream, "quality_level ", fQualityLevel);
    FloatLine(stream, "interpreted_fps ", fInterpretedFps);
    BoolLine(stream, "avi_alpha ", fAviAlpha);
    BoolLine(stream, "movie_looping ", fMovieLooping);
    BoolLine(stream, "reverse_movie ", fReverseMovie);
    BoolLine(stream, "persist_first_frame ", fPersistFirstFrame);
    BoolLine(stream, "persist_last_frame ", fPersistLastFrame);
    BoolLine(stream, "toon_effect ", fToonEffect);
    IntLine(stream, "toon_min_edge_threshold ", fToonMinEdgeThreshold);
    IntLine(stream, "toon_max_edge_threshold ", fToonMaxEdgeThreshold);
    IntLine(stream, "toon_gray_threshold ", fToonGrayThreshold);
    IntLine(stream, "toon_black_threshold ", fToonBlackThreshold);
    IntLine(stream, "toon_saturation ", fToonSaturation);
    IntLine(stream, "toon_lightness ", fToonLightness);
    IntLine(stream, "toon_quantize ", fToonQuantize);
    IntLine(stream, "sampling_mode ", fSamplingMode);
    BoolLine(stream, "premultiplied_movie ", fPremultipliedMovie);
    Line(stream, "psd_layer_bounds ");
    // Left, top, right, bottom on one line, the order in which LoadImageKeyword reads them; the
    // JSON form goes by key instead. The fourth number is written after the loop so that a line
    // break follows it and not a space.
    for (int value : {fPSDLayerBounds.left, fPSDLayerBounds.top, fPSDLayerBounds.right})
        ChannelTextIo::WriteInt(stream, value), ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteInt(stream, fPSDLayerBounds.bottom);
    ChannelTextIo::WriteText(stream, "\n");
    Line(stream, "shape ");
    ChannelTextIo::WriteFloat(stream, fWidth);
    ChannelTextIo::WriteText(stream, " ");
    ChannelTextIo::WriteFloat(stream, fHeight);
    ChannelTextIo::WriteText(stream, "\n");
}

void ImageLayer::SaveTrackingAndMasking(PF_IoStream* stream)
{
    if (!fMaskingPoints.empty()) {
        // The count tells the reader how many lines to take. Each holds x, y, tolerance and the
        // reverse flag, for example "0.5 0.25 10 true", and must keep that order because the
        // values have no keywords.
        IntLine(stream, "num_masking_points ", CountMaskingPoints());
        ChannelTextIo::LevelUp(stream);
        for (const MaskingPoint& point : fMaskingPoints) {
            ChannelTextIo::WriteIndent(stream);
            ChannelTextIo::WriteFloat(stream, point.fSeedPoint.x);
            ChannelTextIo::WriteText(stream, " ");
            ChannelTextIo::WriteFloat(stream, point.fSeedPoint.y);
            ChannelTextIo::WriteText(stream, " ");
            ChannelTextIo::WriteInt(stream, point.fTolerance);
            ChannelTextIo::WriteText(stream, point.fReverseMask ? " true\n" : " false\n");
        }
        ChannelTextIo::LevelDown(stream);
    }
    if (!fTrackingPoints.empty()) {
        IntLine(stream, "num_tracking_points ", CountTrackingPoints());
        for (const auto& point : fTrackingPoints)
            point->Save(stream);
    }
}

void ImageLayer::Save(PF_IoStream* stream)
{
    // The crop has no keyword in the text block: it travels as three metadata entries. They must
    // be set before SaveGenerics runs, and Load picks them out of the metadata again.
    fMetadata.Set("PF_imageCropped", fImageCropped);
    fMetadata.Set("PF_imageCroppingMin", fCroppingBounds.fMin);
    fMetadata.Set("PF_imageCroppingMax", fCroppingBounds.fMax);
    Line(stream, "{\n");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    // Brings the index and id in line with the identifier before SaveImageKeywords writes them,
    // because the text form stores no identifier.
    PF_PsdLayerIdentifier identifier;
    identifier.FromString(fPSDLayerIdentifier.Buffer());
    fPSDLayer = identifier.fIndex;
    fPSDLayerID = identifier.fLayerID;
    ChannelTextIo::WriteText(stream, "\n");
    // For human readers only: Load skips any line whose first word starts with "#".
    Line(stream, "### image layer values\n");
    SaveImageKeywords(stream);
    SaveTrackingAndMasking(stream);
    SaveAudioKeywords(stream);
    ChannelTextIo::LevelDown(stream);
    Line(stream, "}\n");
    // The entries served only this save. Left in place, they would stay among the layer's metadata
    // as a second copy of the crop that goes stale when the members change.
    for (const char* key : {"PF_imageCropped", "PF_imageCroppingMin", "PF_imageCroppingMax"})
        RemoveMetadataKey(key);
}

// Reads the value that follows one keyword. The result is false only for a failed read; whether
// the word was known is told through `handled`, so that Load can offer an unknown word to
// LoadGeneric.
bool ImageLayer::LoadImageKeyword(PF_IoStream* stream, const char* word, bool* handled)
{
    *handled = true;
    const auto is = [word](const char* keyword) { return std::strcmp(word, keyword) == 0; };
    // The line is a parameter so that __LINE__ names the check that failed and not this lambda.
    // Callers return its result as their own.
    const auto fail = [stream](int line) { return ChannelTextIo::ReadError(stream, kSourceFile, line); };
    // In blocks of older versions the path may still end in the Photoshop index between stars; it
    // stays that way until FinishDocumentLoad.
    if (is("image"))
        return stream->ReadPath(&fImagePath, false) || fail(__LINE__);
    if (is("image_sequence")) {
        int count = 0;  // a count below 1 lists none
        if (!ChannelTextIo::ReadInt(stream, &count))
            return fail(__LINE__);
        // A second image_sequence line in a block replaces the first list instead of adding to it.
        fImageSequence.clear();
        for (int i = 0; i < count; ++i) {
            PF_Path file;
            if (!stream->ReadPath(&file, false))
                return fail(__LINE__);
            fImageSequence.push_back(file);
        }
        return true;
    }
    // The keywords stand here without the trailing space they have in SaveImageKeywords, because
    // ReadString hands over single words.
    const std::pair<const char*, int*> ints[] = {
        {"psd_layer", &fPSDLayer},
        {"psd_layerid", &fPSDLayerID},
        {"quality_level", &fQualityLevel},
        {"toon_min_edge_threshold", &fToonMinEdgeThreshold},
        {"toon_max_edge_threshold", &fToonMaxEdgeThreshold},
        {"toon_gray_threshold", &fToonGrayThreshold},
        {"toon_black_threshold", &fToonBlackThreshold},
        {"toon_saturation", &fToonSaturation},
        {"toon_lightness", &fToonLightness},
        {"toon_quantize", &fToonQuantize},
        {"sampling_mode", &fSamplingMode},
    };
    for (const auto& [keyword, field] : ints)
        if (is(keyword))
            return ChannelTextIo::ReadInt(stream, field) || fail(__LINE__);
    const std::pair<const char*, bool*> bools[] = {
        {"unwrapped", &fUnwrapped},
        {"avi_alpha", &fAviAlpha},
        {"movie_looping", &fMovieLooping},
        {"reverse_movie", &fReverseMovie},
        {"persist_first_frame", &fPersistFirstFrame},
        {"persist_last_frame", &fPersistLastFrame},
        {"toon_effect", &fToonEffect},
        {"premultiplied_movie", &fPremultipliedMovie},
    };
    for (const auto& [keyword, field] : bools)
        if (is(keyword))
            return ChannelTextIo::ReadBool(stream, field) || fail(__LINE__);
    if (is("interpreted_fps")) {
        if (!ChannelTextIo::ReadFloat(stream, &fInterpretedFps))
            return fail(__LINE__);
        fInterpretedFps = HeldMovieFps(fInterpretedFps);
        return true;
    }
    // The reads run from left to right and stop at the first that fails; the sides read before it
    // are already stored.
    if (is("psd_layer_bounds"))
        return (ChannelTextIo::ReadInt(stream, &fPSDLayerBounds.left) &&
                ChannelTextIo::ReadInt(stream, &fPSDLayerBounds.top) &&
                ChannelTextIo::ReadInt(stream, &fPSDLayerBounds.right) &&
                ChannelTextIo::ReadInt(stream, &fPSDLayerBounds.bottom)) ||
               fail(__LINE__);
    if (is("shape")) {
        if (!ChannelTextIo::ReadFloat(stream, &fWidth) || !ChannelTextIo::ReadFloat(stream, &fHeight))
            return fail(__LINE__);
        fWidth = HeldExtent(fWidth);
        fHeight = HeldExtent(fHeight);
        return true;
    }
    if (is("num_masking_points")) {
        int count = 0;  // a count below 1 lists none
        if (!ChannelTextIo::ReadInt(stream, &count))
            return fail(__LINE__);
        // A point is added only when all four of its values were read. If a later line is damaged
        // the load fails, and the points before it remain in the list.
        for (int i = 0; i < count; ++i) {
            PF_Vector2 seed;
            int tolerance = 0;
            bool reverse = false;
            if (!ChannelTextIo::ReadFloat(stream, &seed.x) || !ChannelTextIo::ReadFloat(stream, &seed.y) ||
                !ChannelTextIo::ReadInt(stream, &tolerance) || !ChannelTextIo::ReadBool(stream, &reverse))
                return fail(__LINE__);
            AddMaskingPoint(seed, tolerance, reverse);
        }
        // New points make the present pixels outdated. A block without this line does not reach
        // this step, but if the layer had points before, ResetForDocumentLoad has freed the pixels
        // already.
        FreeImage();
        return true;
    }
    if (is("num_tracking_points")) {
        int count = 0;  // a count below 1 lists none
        if (!ChannelTextIo::ReadInt(stream, &count))
            return fail(__LINE__);
        for (int i = 0; i < count; ++i) {
            auto point = std::make_unique<TrackingPoint>(fCurFrame);
            if (!point->Load(stream))
                return false;
            fTrackingPoints.push_back(std::move(point));
        }
        return true;
    }
    // Words that matched nothing above go to the audio keywords, which receive `handled` to report
    // whether the word was theirs.
    return LoadAudioKeyword(stream, word, false, handled);
}

// Reads one block word by word up to its closing brace and leaves what follows to the caller.
// Keywords may come in any order, since everything that depends on several of them waits until
// after the loop.
bool ImageLayer::Load(PF_IoStream* stream)
{
    ResetForLoad();
    const ShownBeforeLoad before = ResetForDocumentLoad();
    char word[256];
    for (;;) {
        if (!stream->ReadString(sizeof word, word))
            return CHANNEL_READ_ERROR(stream);
        // The opening brace is optional: it is passed over wherever it turns up.
        if (std::strcmp(word, "{") == 0)
            continue;
        // An empty word ends the block just as "}" does and is not treated as an error, so the
        // fix-ups below still run.
        if (word[0] == '\0' || std::strcmp(word, "}") == 0)
            break;
        // Only the first word of the comment has been read; the rest of its line must go too, or
        // its words would be taken for keywords.
        if (word[0] == '#') {
            stream->SkipLine();
            continue;
        }
        // Image and audio keywords are tried first, and the generic ones only for a word that
        // neither took. LoadGeneric then has the last say: if it returns false, the whole load
        // fails.
        bool handled = false;
        if (!LoadImageKeyword(stream, word, &handled))
            return false;
        if (!handled && !LoadGeneric(stream, word))
            return false;
    }
    bool cropped = false;
    PF_Vector3 low, high;
    // Can only be decided after the loop, when the metadata is complete. The crop needs the flag
    // present and true and three numbers for each corner; otherwise it is off and fCroppingBounds
    // keeps its old value.
    fImageCropped = fMetadata.Get("PF_imageCropped", &cropped) && cropped &&
                    ReadCropCorner(fMetadata, "PF_imageCroppingMin", &low) &&
                    ReadCropCorner(fMetadata, "PF_imageCroppingMax", &high);
    if (fImageCropped) {
        fCroppingBounds.fMin = low;
        fCroppingBounds.fMax = high;
        NormaliseCrop();
    }
    // Removed even when the crop was rejected, so that the members alone hold it from here on;
    // Save puts the entries back while it writes.
    for (const char* key : {"PF_imageCropped", "PF_imageCroppingMin", "PF_imageCroppingMax"})
        RemoveMetadataKey(key);
    // Blocks from version 47 on carry the Photoshop layer as numbers only: the
    // identifier is built from them, or the whole file would show.
    if (fPSDLayer >= 0 && fPSDLayerIdentifier.IsEmpty())
        RebuildPSDIdentifier();
    // Passing true lets a path such as "art.psd*3*" be split before the file is looked for. This
    // has to come last, as it uses the path, the sequence, the toon and reverse flags and the
    // sound read above.
    FinishDocumentLoad(LegacySearchBase(stream), before, true);
    return true;
}
