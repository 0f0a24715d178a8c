// The image and audio layers' records, both document forms, channels and media
// bookkeeping.
#include "imagelayertestsupport.h"
#include "zavodoclimits.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "pf_alert.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_handler.h"
#include "pf_imagecache.h"
#include "pf_imageops.h"
#include "pf_mainthreadqueue.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_psdwriter.h"
#include "pf_stringlist.h"
#include "imagelayeralerts.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayerfactory.h"
#include "zavomessageids.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/time.h>

namespace {

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A layer carrying every stored setting away from its default.
void FillImageLayer(ImageLayer& layer, const char* path)
{
    layer.fImagePath = PF_Path(path);
    layer.fName = "Picture";
    layer.fUnwrapped = true;
    layer.fQualityLevel = 2;
    layer.fInterpretedFps = 12.5f;
    layer.fMovieLooping = true;
    layer.fPersistLastFrame = true;
    layer.fToonEffect = true;
    layer.fToonQuantize = 3;
    layer.fSamplingMode = 1;
    layer.fPSDLayerBounds = PF_Rect(1, 2, 30, 40);
    layer.fWidth = 1.5f;
    layer.fHeight = 0.75f;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.25f, 0.5f, 0.0f);
    crop.fMax = PF_Vector3(0.75f, 1.0f, 0.0f);
    layer.SetCroppingBounds(crop);
    layer.AddMaskingPoint(PF_Vector2(0.1f, -0.2f), 12, false);
    layer.AddMaskingPoint(PF_Vector2(-0.3f, 0.4f), 40, true);
    layer.fJumpToFrame.SetValue(48, 10.0f);
}

void AddTrackingPoints(ImageLayer& layer)
{
    // Points need pixels: a tiny movie frame stands in.
    ASSERT_EQ(const_cast<PF_BaseImage*>(layer.Image())->Initialize(8, 8, 32), 0);
    for (int i = 0; i < 2; ++i) {
        TrackingPoint* point = layer.AddTrackingPoint(PF_Vector2(static_cast<float>(3 + i), 4.0f), 0);
        ASSERT_NE(point, nullptr);
        point->fAnimPos.SetValue(5 + i, PF_Vector2(6.0f, 7.0f));
        point->SetRadii(8 + i, 16);
    }
    layer.TrackingPointAt(1)->fSelected = true;
}

}  // namespace

TEST(ImageLayer, NewLayerDefaults)
{
    ImageLayer layer;
    EXPECT_EQ(layer.LayerType(), 2);
    EXPECT_STREQ(layer.ClassName(), "ImageLayer");
    EXPECT_TRUE(layer.IsSubClassOf("AudioLayer"));
    EXPECT_TRUE(layer.IsSubClassOf("ZavoLayer"));
    EXPECT_FALSE(layer.IsSubClassOf(nullptr));
    EXPECT_EQ(layer.fQualityLevel, 1);
    const int toon[] = {layer.fToonMinEdgeThreshold, layer.fToonMaxEdgeThreshold, layer.fToonGrayThreshold,
                        layer.fToonBlackThreshold, layer.fToonSaturation, layer.fToonLightness, layer.fToonQuantize};
    EXPECT_EQ(std::vector<int>(std::begin(toon), std::end(toon)), (std::vector<int>{216, 220, 96, 32, 60, 0, 6}));
    EXPECT_TRUE(layer.fPSDTrimAlpha);
    EXPECT_EQ(layer.fPSDLayer, -1);
    EXPECT_EQ(layer.fPSDLayerID, -2);
    EXPECT_EQ(layer.fParentBone, -3);
    EXPECT_EQ(layer.PixelWidth(), -1);
    EXPECT_EQ(layer.MovieFps(), 0.0f);
    EXPECT_TRUE(layer.CroppingBounds().IsEmpty());
    EXPECT_EQ(layer.CroppingBounds().fMax.x, 1.0f);
    EXPECT_EQ(layer.LayerDuration(), -1);

    AudioLayer audio;
    EXPECT_EQ(audio.LayerType(), 9);
    EXPECT_EQ(audio.fAudioLevel.GetValue(0), 1.0f);
    EXPECT_EQ(audio.LayerDuration(), -1);
    EXPECT_EQ(audio.MaxAmplitude(), 1.0f);
    EXPECT_FLOAT_EQ(audio.FrameToAudioTime(1, 1.0f / 24.0f), 0.0f);
    EXPECT_FLOAT_EQ(audio.FrameToAudioTime(25, 1.0f / 24.0f), 1.0f);
    std::unique_ptr<ZavoLayer> image(ZavoLayer::CreateLayer(LT_IMAGE));
    std::unique_ptr<ZavoLayer> sound(ZavoLayer::CreateLayer(LT_AUDIO));
    EXPECT_EQ(image->LayerType(), LT_IMAGE);
    EXPECT_EQ(sound->LayerType(), LT_AUDIO);
}

TEST(ImageLayer, RestartKeysMoveTheSound)
{
    AudioLayer layer;
    const float frame = 1.0f / 24.0f;
    layer.fJumpToFrame.SetValue(48, 10.0f);
    EXPECT_FLOAT_EQ(layer.FrameToAudioTime(48, frame), 10.0f * frame);
    EXPECT_FLOAT_EQ(layer.FrameToAudioTime(50, frame), 12.0f * frame);
    EXPECT_FLOAT_EQ(layer.FrameToAudioTime(47, frame), 46.0f * frame);
}

TEST(ImageLayer, SoundFileAndText)
{
    AudioLayer layer;
    EXPECT_EQ(layer.SetAudioFile("relative/sound.wav", false, true, nullptr), -6);
    EXPECT_EQ(layer.Extractor(), nullptr);
    EXPECT_STREQ(layer.AudioFile().Buffer(), "relative/sound.wav");
    layer.SetAudioText("say \"hello\"");
    EXPECT_STREQ(layer.AudioText(), "say hello");
    PF_StringList extensions;
    extensions.Add("png");
    layer.fHsvImagePath = PF_Path("/x/hsv.png");
    layer.SetAudioFile("", false, true, nullptr);
    EXPECT_FALSE(layer.HasUnsupportedMedia(extensions));
    EXPECT_EQ(layer.GetStereoPosition(0), 0.0f);
}

TEST(ImageLayer, SourcesAreClassified)
{
    ImageLayer layer;
    layer.SetSourceImage("/m/a.png|/m/b.png|/m/c.png");
    EXPECT_STREQ(layer.fImagePath.Buffer(), "/m/a.png");
    ASSERT_EQ(layer.fImageSequence.size(), 3u);
    EXPECT_TRUE(layer.IsImageSequenceLayer());
    EXPECT_EQ(layer.fPSDLayerID, -2);

    // Empty pieces name no file: they neither count as frames nor make a sequence.
    const struct {
        const char* source;
        const char* shown;
        size_t files;
    } kPieces[] = {
        {"/m/a.png||/m/b.png|", "/m/a.png", 2},
        {"|/m/one.png|", "/m/one.png", 0},
        {"||", "/m/one.png", 0},  // nothing named: the source stays
    };
    for (const auto& c : kPieces) {
        SCOPED_TRACE(c.source);
        layer.SetSourceImage(c.source);
        EXPECT_STREQ(layer.fImagePath.Buffer(), c.shown);
        EXPECT_EQ(layer.fImageSequence.size(), c.files);
    }

    // A single path ends the sequence that was shown (it used to stay).
    layer.SetSourceImage("/m/still.png");
    EXPECT_TRUE(layer.fImageSequence.empty());
    EXPECT_FALSE(layer.IsImageSequenceLayer());

    layer.SetSourceImage("/m/art.psd*7|12|*");
    EXPECT_STREQ(layer.fImagePath.Buffer(), "/m/art.psd");
    EXPECT_STREQ(layer.fPSDLayerIdentifier.Buffer(), "7|12|");
    EXPECT_TRUE(layer.IsPSDImage());
    layer.SetSourceImage("/m/plain.png");
    EXPECT_TRUE(layer.fPSDLayerIdentifier.IsEmpty());
    // Nor does a sequence go on with the Photoshop layer's name.
    layer.SetSourceImage("/m/art.psd*7|12|Eyes*");
    ASSERT_STREQ(layer.DisplayName().Buffer(), "Eyes");
    layer.SetSourceImage("/m/a.png|/m/b.png");
    EXPECT_TRUE(layer.fPSDLayerIdentifier.IsEmpty());
    EXPECT_STREQ(layer.DisplayName().Buffer(), "");

    layer.SetSourceImage(nullptr);
    EXPECT_TRUE(layer.fImagePath.IsEmpty());
    layer.fImagePath = PF_Path("/m/clip.mp4");
    EXPECT_TRUE(layer.IsMovieLayer());
    layer.fImagePath = PF_Path("/m/anim.gif");
    EXPECT_TRUE(layer.IsMovieLayer());
}

TEST(ImageLayer, PlaceholdersCarryTheLoadersCodes)
{
    ScratchFolder folder;
    const std::string corrupt = folder.File("corrupt.png");
    std::ofstream(corrupt) << "not a picture";
    const std::string whole = WritePicture(folder, "whole.png", 40, 20);
    const std::string cut = folder.File("cut.png");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    const std::string pipe = folder.File("pipe.png"), moviePipe = folder.File("pipe.mp4");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(moviePipe.c_str(), 0600), 0);  // no writer: a reader opening it would wait for ever
    const std::string subfolder = folder.File("folder.png");
    std::filesystem::create_directory(subfolder);
    struct Case {
        std::string path;
        int code;      // the loader's: it reads regular files alone
        bool missing;  // a cross; a file that is there but unreadable shows a frame
    };
    const Case cases[] = {{folder.File("missing.png"), -6, true}, {corrupt, -5, false}, {cut, -5, false},
                          {pipe, -6, false}, {moviePipe, -6, false}, {subfolder, -6, true}};
    ZavoDoc doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageLayer layer;
        layer.SetDoc(&doc);
        layer.fImagePath = PF_Path(c.path.c_str());
        EXPECT_EQ(layer.LoadImage(32, &doc), c.code);
        ASSERT_GT(layer.PixelWidth(), 0);
        // A missing file shows a cross, an unreadable one a frame: the centre tells them apart.
        const uint32_t centre = PixelAt(*layer.Image(), layer.PixelWidth() / 2, layer.PixelHeight() / 2);
        const uint32_t edge = PixelAt(*layer.Image(), 2, 30);
        EXPECT_EQ(centre != PixelAt(*layer.Image(), 10, 30), c.missing);
        EXPECT_EQ(edge != PixelAt(*layer.Image(), 10, 30), !c.missing);
        EXPECT_GT(layer.fHeight, 0.0f);
        EXPECT_TRUE(layer.ShowsPlaceholder());
        // Once the picture can be read the layer shows it, and says so.
        layer.SetSourceImage(whole.c_str());
        EXPECT_EQ(layer.LoadImage(32, &doc), 0);
        EXPECT_EQ(layer.PixelWidth(), 40);
        EXPECT_FALSE(layer.ShowsPlaceholder());
    }
}

TEST(ImageLayer, SizeWaitsForADocument)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "p.png", 40, 20);
    ImageLayer layer;
    layer.SetSourceImage(path.c_str());  // no document: no frame height to divide by
    EXPECT_EQ(layer.PixelWidth(), 40);
    EXPECT_LT(layer.fHeight, 0.0f);
    ZavoDoc doc;
    doc.fWidth = 100;
    doc.fHeight = 50;
    layer.UnloadImage();
    EXPECT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_FLOAT_EQ(layer.fHeight, 0.8f);
    EXPECT_FLOAT_EQ(layer.fWidth, 1.6f);
}

// A picture already read when the layer had no document keeps its pixels and
// takes its size from the first document it is drawn for.
TEST(ImageLayer, APictureReadWithoutADocumentTakesItsSizeFromTheFirstOne)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "p.png", 40, 20);
    ImageLayer layer;
    layer.SetSourceImage(path.c_str());
    ASSERT_EQ(layer.PixelWidth(), 40);
    ZavoDoc doc;
    doc.fWidth = 100;
    doc.fHeight = 50;
    EXPECT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_FLOAT_EQ(layer.fHeight, 0.8f);
    EXPECT_FLOAT_EQ(layer.fWidth, 1.6f);
}

// The toon effect reads a large picture at most 1024 pixels on its longer side
// (a JPEG decoded at a quarter of its size first); the layer keeps the size of
// the whole picture all the same.
TEST(ImageLayer, AToonedPictureTakesTheSizeOfTheWholePicture)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fWidth = 200;
    doc.fHeight = 100;
    const struct {
        const char* name;
        int pixelsWide;
    } pictures[] = {{"wide.png", 2000}, {"wide.jpg", 4200}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const std::string path = WritePicture(folder, picture.name, picture.pixelsWide, 100);
        const float wide = 2.0f * static_cast<float>(picture.pixelsWide) / 100.0f;
        // Turned by its metadata too: the whole picture's turned size.
        const struct {
            const char* turns;
            float width, height;
        } cases[] = {{"0", wide, 2.0f}, {"1", 2.0f, wide}, {"-1", 2.0f, wide}, {"2", wide, 2.0f}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.turns);
            ImageLayer layer;
            layer.SetDoc(&doc);
            layer.fMetadata.Set("ssImageOrientation", c.turns);
            layer.SetToonEffect(true, 216, 220, 96, 32, 60, 0, 0);
            layer.SetSourceImage(path.c_str());
            EXPECT_EQ(std::max(layer.PixelWidth(), layer.PixelHeight()), 1024);
            EXPECT_FLOAT_EQ(layer.fHeight, c.height);
            EXPECT_FLOAT_EQ(layer.fWidth, c.width);
        }
    }
}

// ---- JSON ----------------------------------------------------------------------------------

TEST(ImageLayerJSON, EverySourceKindRoundTrips)
{
    struct Source {
        const char* name;
        const char* path;
        bool sequence, sound, points;
    };
    const Source sources[] = {
        {"still", "/media/still.png", false, false, true},
        {"psd layer", "/media/art.psd", false, false, false},
        {"sequence", "/media/f001.png", true, false, false},
        {"gif", "/media/anim.gif", false, false, false},
        {"movie with sound", "/media/clip.mp4", false, true, true},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        ImageLayer layer;
        FillImageLayer(layer, source.path);
        if (std::string(source.name) == "psd layer")
            layer.fPSDLayerIdentifier = "3|17|Sky/Cloud";
        if (source.sequence)
            layer.fImageSequence = {PF_Path("/media/f001.png"), PF_Path("/media/f002.png")};
        if (source.sound)
            layer.fAudioPath = PF_Path(source.path);
        if (source.points)
            AddTrackingPoints(layer);
        const std::string first = LayerJSON(layer);
        ImageLayer again;
        ASSERT_TRUE(ReadLayerJSON(again, first));
        EXPECT_EQ(LayerJSON(again), first);
        EXPECT_EQ(Count(first, "\"images\""), source.sequence ? 1 : 0);
        EXPECT_EQ(Count(first, "\"audio_fileref\""), source.sound ? 1 : 0);
        EXPECT_EQ(Count(first, "\"tracking_points\""), source.points ? 1 : 0);
        EXPECT_EQ(again.CountMaskingPoints(), 2);
        EXPECT_EQ(again.fSelectedMaskingPoint, 1);
    }
    AudioLayer sound;
    sound.fAudioPath = PF_Path("/media/voice.wav");
    sound.SetAudioText("line");
    sound.fJumpToFrame.SetValue(12, 3.0f);
    const std::string first = LayerJSON(sound);
    AudioLayer again;
    ASSERT_TRUE(ReadLayerJSON(again, first));
    EXPECT_EQ(LayerJSON(again), first);
}

TEST(ImageLayerJSON, KeyOrderAndAbsentKeys)
{
    ImageLayer layer;
    FillImageLayer(layer, "/media/still.png");
    const std::string json = LayerJSON(layer);
    const char* order[] = {"\"type\":\"ImageLayer\"", "\"image_fileref\"", "\"image_path\"", "\"unwrapped\"",
                           "\"psd_layerid\"", "\"psd_layer_identifier\"", "\"psd_trim_alpha\"",
                           "\"modification_date\"", "\"quality_level\"", "\"interpreted_fps\"", "\"toon_quantize\"",
                           "\"sampling_mode\"", "\"premultiplied_movie\"", "\"psd_layer_bounds\":{\"top\":2,\"left\":1",
                           "\"psd_layer_translation\"", "\"width\"", "\"height\"", "\"image_cropped\":true",
                           "\"image_cropping_min\"", "\"image_cropping_max\"", "\"masking_points\""};
    size_t at = 0;
    for (const char* key : order) {
        const size_t found = json.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_EQ(Count(json, "\"psd_layer\":"), 0);  // -1 is never written

    // Absent keys: no quantisation, no trimming, the identifier from the numbers,
    // an incomplete crop off, swapped corners ordered.
    ImageLayer sparse;
    ASSERT_TRUE(ReadLayerJSON(sparse, "{\"type\":\"ImageLayer\",\"psd_layer\":3,\"psd_layerid\":17,"
                                      "\"image_cropped\":true,\"image_cropping_min\":{\"x\":0.1,\"y\":0.1,\"z\":0.5}}"));
    EXPECT_EQ(sparse.fToonQuantize, 0);
    EXPECT_FALSE(sparse.fPSDTrimAlpha);
    EXPECT_STREQ(sparse.fPSDLayerIdentifier.Buffer(), "3|17|");
    EXPECT_FALSE(sparse.fImageCropped);
    // Older files store an empty identifier or point name as a JSON null; a
    // sequence file's reference without its path keys keeps its place, empty.
    ImageLayer nulls;
    nulls.fPSDLayerIdentifier = "2|5|Old";
    ASSERT_TRUE(ReadLayerJSON(nulls, "{\"type\":\"ImageLayer\",\"psd_layer\":3,\"psd_layer_identifier\":null,"
                                     "\"images\":[{},{\"relativeTo\":\"Absolute\",\"path\":\"/media/f2.png\"}],"
                                     "\"tracking_points\":[{\"type\":\"TrackingPoint\",\"name\":null}]}"));
    EXPECT_STREQ(nulls.fPSDLayerIdentifier.Buffer(), "");
    ASSERT_EQ(nulls.CountTrackingPoints(), 1);
    EXPECT_STREQ(nulls.TrackingPointAt(0)->fName.Buffer(), "");
    ASSERT_EQ(nulls.fImageSequence.size(), 2u);
    EXPECT_STREQ(nulls.fImageSequence[0].Buffer(), "");
    EXPECT_STREQ(nulls.fImageSequence[1].Buffer(), "/media/f2.png");
    ImageLayer swapped;
    ASSERT_TRUE(ReadLayerJSON(swapped, "{\"type\":\"ImageLayer\",\"image_cropped\":true,"
                                       "\"image_cropping_min\":{\"x\":0.75,\"y\":0.1,\"z\":0.5},"
                                       "\"image_cropping_max\":{\"x\":0.25,\"y\":0.9,\"z\":0.5}}"));
    ASSERT_TRUE(swapped.fImageCropped);
    EXPECT_FLOAT_EQ(swapped.fCroppingBounds.fMin.x, 0.25f);
    EXPECT_FLOAT_EQ(swapped.fCroppingBounds.fMax.x, 0.75f);
}

TEST(ImageLayerJSON, DamagedObjectsGiveAnErrorNotACrash)
{
    for (const char* json : {"{\"type\":\"ImageLayer\",\"width\":\"wide\"}",
                             "{\"type\":\"ImageLayer\",\"tracking_points\":[{\"compare_radius\":[]}]}",
                             "{\"type\":\"ImageLayer\",\"masking_points\":7}"}) {
        SCOPED_TRACE(json);
        ImageLayer layer;
        ExpectLoadRefused(layer, json);
    }
}

// ---- Legacy text ---------------------------------------------------------------------------

TEST(ImageLayerLegacy, BlocksRoundTripAtEveryVersion)
{
    ZavoDoc doc;
    for (int version : {37, 46, 47, 56}) {
        SCOPED_TRACE(version);
        ImageLayer layer;
        layer.SetDoc(&doc);
        FillImageLayer(layer, "/media/art.psd");
        layer.fPSDLayerIdentifier = "3";
        layer.fAudioPath = PF_Path("/media/art.psd");
        AddTrackingPoints(layer);
        const std::string first = LayerLegacy(layer, version);
        ImageLayer again;
        again.SetDoc(&doc);
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(again, first, version, &error)) << error;
        EXPECT_EQ(LayerLegacy(again, version), first);
        EXPECT_STREQ(again.fImagePath.Buffer(), "/media/art.psd");
        EXPECT_STREQ(again.fPSDLayerIdentifier.Buffer(), version < 47 ? "3" : "3|-2|");
        EXPECT_EQ(Count(first, "quality_level "), version >= 38 ? 1 : 0);
        EXPECT_EQ(Count(first, "\"/media/art.psd*3*\""), version < 47 ? 1 : 0);
        EXPECT_EQ(Count(first, "psd_layerid -2\n"), version >= 47 ? 1 : 0);
        EXPECT_TRUE(again.fImageCropped);
        EXPECT_EQ(again.CountTrackingPoints(), 2);
        EXPECT_EQ(again.TrackingPointAt(1)->fCompareRadius, 9);
        EXPECT_EQ(again.fMetadata.CountKeys(), 0);
    }
    AudioLayer sound;
    sound.fAudioPath = PF_Path("/media/voice.wav");
    sound.SetAudioText("hello there");
    const std::string first = LayerLegacy(sound, 56);
    AudioLayer again;
    ASSERT_TRUE(ReadLayerLegacy(again, first, 56));
    EXPECT_EQ(LayerLegacy(again, 56), first);
    EXPECT_STREQ(again.AudioText(), "hello there");
}

TEST(ImageLayerLegacy, PhotoshopLayerOfNewerBlocksIsKept)
{
    // Before: a version-47 block gave back the whole file and the next save lost the layer.
    ImageLayer layer;
    layer.fImagePath = PF_Path("/media/art.psd");
    layer.fPSDLayerIdentifier = "5|23|Arm";
    const std::string block = LayerLegacy(layer, 56);
    ImageLayer again;
    ASSERT_TRUE(ReadLayerLegacy(again, block, 56));
    EXPECT_STREQ(again.fPSDLayerIdentifier.Buffer(), "5|23|");
    EXPECT_NE(LayerLegacy(again, 56).find("psd_layer 5\n"), std::string::npos);
}

// Before: the block kept only the first file, and the layer came back as a still.
TEST(ImageLayerLegacy, AnImageSequenceComesBackWhole)
{
    ImageLayer layer;
    layer.fImageSequence = {PF_Path("/media/f001.png"), PF_Path("/media/f002.png"), PF_Path("/media/f 3.png")};
    layer.fImagePath = layer.fImageSequence.front();
    const std::string block = LayerLegacy(layer, 56);
    ImageLayer again;
    std::string error;
    ASSERT_TRUE(ReadLayerLegacy(again, block, 56, &error)) << error;
    ASSERT_EQ(again.fImageSequence.size(), 3u);
    EXPECT_STREQ(again.fImageSequence[2].Buffer(), "/media/f 3.png");
    EXPECT_STREQ(again.fImagePath.Buffer(), "/media/f001.png");
    EXPECT_EQ(LayerLegacy(again, 56), block);
    ImageLayer still;
    EXPECT_EQ(Count(LayerLegacy(still, 56), "image_sequence"), 0);
}

TEST(ImageLayerLegacy, CountsBelowOneListNoPoints)
{
    ImageLayer layer;
    const std::string good = LayerLegacy(layer, 56);
    const size_t at = good.find("\tavi_alpha");
    for (const char* line : {"num_masking_points 0\n", "num_masking_points -3\n", "num_tracking_points 0\n",
                             "num_tracking_points -2147483648\n"}) {
        SCOPED_TRACE(line);
        std::string block = good;
        block.insert(at, std::string("\t") + line);
        ImageLayer again;
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(again, block, 56, &error)) << error;
        EXPECT_EQ(again.CountMaskingPoints(), 0);
        EXPECT_EQ(again.CountTrackingPoints(), 0);
    }
}

TEST(ImageLayerLegacy, BadBlocksFailWithTheirLine)
{
    ImageLayer layer;
    const std::string good = LayerLegacy(layer, 56);
    const size_t at = good.find("avi_alpha");
    std::string unknown = good;
    unknown.insert(at, "bogus_word 1\n\t");
    std::string error;
    EXPECT_FALSE(ReadLayerLegacy(layer, unknown, 56, &error));
    const int line = Count(good.substr(0, at), "\n") + 1;
    EXPECT_EQ(error, "Unknown keyword: bogus_word at line " + std::to_string(line));

    ImageLayer truncated;
    EXPECT_FALSE(ReadLayerLegacy(truncated, good.substr(0, at), 56, &error));
    EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
    ImageLayer badValue;
    std::string wrong = good;
    wrong.replace(good.find("quality_level 1"), 15, "quality_level x");
    EXPECT_FALSE(ReadLayerLegacy(badValue, wrong, 56, &error));
    EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
}

// Damaged numbers and counts fail the block with a read error or are held to
// what the layer can use and write again; none crashes or leaves a count
// without its points.
TEST(ImageLayerLegacy, HostileValuesFailOrAreHeld)
{
    ImageLayer layer;
    const std::string good = LayerLegacy(layer, 56);
    // After the written values, so that the damaged ones are the last read.
    const size_t at = good.find("\t### audio layer values");
    const struct {
        const char* line;
        bool reads;
    } cases[] = {
        {"shape nan nan\n", false},
        {"shape 1e39 -1e39\n", true},
        {"interpreted_fps 1e39\n", true},
        {"interpreted_fps -1e39\n", true},
        {"psd_layer_bounds -99999999999 0 99999999999 2147483648\n", true},
        {"num_masking_points 2147483647\n", false},
        {"num_masking_points 1\n\t\tnan 0 0 false\n", false},
        {"num_masking_points 1\n\t\t1e39 -1e39 2147483647 true\n", true},
        {"num_tracking_points 2147483647\n", false},
        {"psd_layer 99999999999\n", true},
        {"image_sequence 2147483647\n", false},
        {"image_sequence -2147483648\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string block = good;
        block.insert(at, std::string("\t") + c.line);
        ImageLayer again;
        std::string error;
        EXPECT_EQ(ReadLayerLegacy(again, block, 56, &error), c.reads) << error;
        if (!c.reads) {
            EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
        }
        EXPECT_EQ(again.CountTrackingPoints(), 0);
        EXPECT_TRUE(std::isfinite(again.fWidth) && std::isfinite(again.fHeight)) << again.fWidth;
        EXPECT_TRUE(std::isfinite(again.fInterpretedFps));
        ImageLayer saved;
        if (c.reads) {
            EXPECT_TRUE(ReadLayerLegacy(saved, LayerLegacy(again, 56), 56, &error)) << error;
        }
    }
    // A seed that is no number floods nothing, and must not flood from the
    // centre once the document is opened again.
    ImageLayer seeded;
    seeded.AddMaskingPoint(PF_Vector2(std::nanf(""), 0.0f), 255, false);
    ImageLayer reopened;
    ASSERT_TRUE(ReadLayerLegacy(reopened, LayerLegacy(seeded, 56), 56));
    ASSERT_EQ(reopened.CountMaskingPoints(), 1);
    EXPECT_GT(std::fabs(reopened.MaskingPointAt(0).fSeedPoint.x), 1e30f);

    ImageLayer cut;
    EXPECT_FALSE(ReadLayerLegacy(cut, good.substr(0, good.size() / 2), 56));
    EXPECT_FALSE(ReadLayerLegacy(cut, good.substr(0, at) + "\timage \"never closed\n", 56));
    EXPECT_FALSE(ReadLayerLegacy(cut, std::string(300, 'k') + "\n", 56));
}

// A block without the text keeps what the layer held; two layers that stored
// the same missing file find it through the first one relocated.
TEST(ImageLayerLegacy, AbsentTextStaysAndARelocatedFileServesItsSibling)
{
    AudioLayer sound;
    sound.SetAudioText("before");
    std::string block = LayerLegacy(sound, 56);
    block.erase(block.find("\taudio_text"), std::string("\taudio_text \n\"before\"").size());
    ASSERT_TRUE(ReadLayerLegacy(sound, block, 56)) << block;
    EXPECT_STREQ(sound.AudioText(), "before");

    ScratchFolder folder;
    const std::string found = WritePicture(folder, "found.png", 4, 4);
    const std::string gone = folder.File("gone/art.png");
    ZavoDoc doc;
    auto* first = new ImageLayer;
    doc.AddLayer(first);
    first->fImagePath = PF_Path(found.c_str());
    first->fMissingImagePath = PF_Path(gone.c_str());
    ImageLayer stored;
    stored.fImagePath = PF_Path(gone.c_str());
    auto* second = new ImageLayer;
    doc.AddLayer(second);
    ASSERT_TRUE(ReadLayerLegacy(*second, LayerLegacy(stored, 56), 56));
    EXPECT_STREQ(second->fImagePath.Buffer(), found.c_str());

    // A file chosen later is no file found again: it serves no layer read after.
    const std::string other = WritePicture(folder, "other.png", 4, 4);
    first->SetSourceImage(other.c_str());
    auto* third = new ImageLayer;
    doc.AddLayer(third);
    ASSERT_TRUE(ReadLayerLegacy(*third, LayerLegacy(stored, 56), 56));
    EXPECT_STRNE(third->fImagePath.Buffer(), other.c_str());

    // A sequence found again through a sibling moves all its files along, not only the first.
    const std::string frame1 = WritePicture(folder, "f1.png", 4, 4), frame2 = WritePicture(folder, "f2.png", 4, 4);
    first->SetSourceImage((frame1 + "|" + frame2).c_str());
    first->fMissingImagePath = PF_Path(folder.File("gone/f1.png").c_str());
    ImageLayer sequence;
    sequence.SetSourceImage((folder.File("gone/f1.png") + "|" + folder.File("gone/f2.png")).c_str());
    auto* fourth = new ImageLayer;
    doc.AddLayer(fourth);
    ASSERT_TRUE(ReadLayerLegacy(*fourth, LayerLegacy(sequence, 56), 56));
    EXPECT_STREQ(fourth->fImagePath.Buffer(), frame1.c_str());
    ASSERT_EQ(fourth->fImageSequence.size(), 2u);
    EXPECT_STREQ(fourth->fImageSequence[0].Buffer(), frame1.c_str());
    EXPECT_STREQ(fourth->fImageSequence[1].Buffer(), frame2.c_str());
}

namespace {

// Answers the question for a missing file with one picked file, and counts it.
class PickedFile : public PF_Handler {
public:
    explicit PickedFile(std::string picked) : fPicked(std::move(picked)) {}
    void HandleMessage(PF_Message* message) override
    {
        ++fAsked;
        *static_cast<PF_Path*>(message->GetPtr("locatePath")) = PF_Path(fPicked.c_str());
    }
    std::string fPicked;
    int fAsked = 0;
};

}  // namespace

// Before: inside a group being read, a second layer of the same missing file
// was asked for again whenever the document already held an image layer.
TEST(ImageLayerLegacy, LayersOfAGroupBeingReadShareTheFileFoundForTheFirst)
{
    ScratchFolder folder;
    const std::string background = WritePicture(folder, "background.png", 4, 4);
    const std::string picked = WritePicture(folder, "picked.png", 4, 4);
    const std::string gone = folder.File("gone/art.png");
    for (const char* name : {"scene.orva", "scene.zavoproj"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        {
            ZavoDoc doc;
            auto* first = new ImageLayer;
            first->fImagePath = PF_Path(background.c_str());
            doc.AddLayer(first);
            auto* group = new GroupLayer;
            doc.AddLayer(group);
            for (int i = 0; i < 2; ++i) {
                auto* layer = new ImageLayer;
                layer->fImagePath = PF_Path(gone.c_str());
                group->AddLayer(layer);
            }
            ASSERT_EQ(doc.Save(path.c_str(), 3, ZavoDoc::SaveOptions{}), 0);  // the project type
        }
        PickedFile answer(picked);
        ZavoGlobals::SetMissingMediaHandler(&answer);
        ZavoDoc doc;
        PF_Error* error = nullptr;
        bool loaded = false;
        {
            ZavoGlobals::MissingMediaAlertsScope alerts(true);
            loaded = doc.Load(path.c_str(), true, false, &error);
        }
        ZavoGlobals::SetMissingMediaHandler(nullptr);
        std::unique_ptr<PF_Error> owned(error);
        ASSERT_TRUE(loaded) << (error ? error->Reason().Buffer() : "");
        EXPECT_EQ(answer.fAsked, 1);
        std::vector<ZavoLayer*> layers;
        doc.GatherImageLayers(layers, nullptr);
        ASSERT_EQ(layers.size(), 3u);
        std::multiset<std::string> paths;
        for (ZavoLayer* layer : layers)
            paths.emplace(static_cast<ImageLayer*>(layer)->fImagePath.Buffer());
        EXPECT_EQ(paths, (std::multiset<std::string>{background, picked, picked}));
    }
}

// A crop corner stored with fewer than three numbers crops nothing; before,
// the numbers it lacked were taken as zeros and the picture was cut to them.
TEST(ImageLayerLegacy, ACropCornerWithoutItsThreeNumbersCropsNothing)
{
    ImageLayer layer;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.25f, 0.5f, 0.0f);
    crop.fMax = PF_Vector3(0.75f, 1.0f, 0.0f);
    layer.SetCroppingBounds(crop);
    const std::string good = LayerLegacy(layer, 56);
    PF_Message written;
    written.Set("corner", crop.fMin);
    const std::string corner = written.FindText("corner");
    const size_t at = good.find(corner);
    ASSERT_NE(at, std::string::npos) << good;
    const struct {
        const char* stored;
        bool cropped;
    } cases[] = {{corner.c_str(), true}, {"0.25", false}, {"0.25 0.5", false}, {"x y z", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string block = good;
        block.replace(at, corner.size(), c.stored);
        ImageLayer again;
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(again, block, 56, &error)) << error;
        EXPECT_EQ(again.fImageCropped, c.cropped);
        EXPECT_EQ(again.fMetadata.CountKeys(), 0);
    }
}

// ---- Channels, tracking records and media ---------------------------------------------------

TEST(ImageLayer, ChannelRows)
{
    ImageLayer layer;
    AddTrackingPoints(layer);
    EXPECT_EQ(layer.NumChannels(), 36);
    ZavoLayerChannel info;
    layer.GetChannelInfo(2, &info, false);
    EXPECT_EQ(info.channelID, 10121);
    EXPECT_EQ(info.subChannelCount, 2);
    EXPECT_FALSE(info.iconInKeySelectionColour);
    layer.GetChannelInfo(3, &info, false);
    EXPECT_EQ(info.subChannelCount, 1);
    EXPECT_TRUE(info.iconInKeySelectionColour);
    // Without costly counts the selection is not counted; all points still are.
    ZavoLayerChannel uncounted;
    uncounted.noTotal = true;
    layer.GetChannelInfo(3, &uncounted, false);
    EXPECT_EQ(uncounted.subChannelCount, 0);
    layer.GetChannelInfo(2, &uncounted, false);
    EXPECT_EQ(uncounted.subChannelCount, 2);
    EXPECT_EQ(layer.Channel(3, 0, nullptr, false), &layer.TrackingPointAt(1)->fAnimPos);
    EXPECT_EQ(layer.Channel(3, 1, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(4, 0, nullptr, false), &layer.fAudioLevel);
    EXPECT_EQ(layer.Channel(5, 0, nullptr, false), &layer.fJumpToFrame);
    EXPECT_EQ(layer.Channel(0, 0, nullptr, false), nullptr);
    ZavoLayerChannel base;
    ZavoLayer plain;
    plain.GetChannelInfo(2, &base, false);
    layer.GetChannelInfo(6, &info, false);
    EXPECT_EQ(info.channelID, base.channelID);
    AudioLayer audio;
    EXPECT_EQ(audio.NumChannels(), 34);
    audio.GetChannelInfo(4, &info, false);
    EXPECT_EQ(info.channelID, base.channelID);
}

TEST(ImageLayer, TrackingRadiiStayWithinTheCompareRow)
{
    // A radius above 511 overran the 1024-value weight row of the search.
    TrackingPoint point(0);
    point.SetRadii(4000, 900);
    EXPECT_EQ(point.fCompareRadius, 511);
    EXPECT_EQ(point.fSearchRadius, 511);
    ImageLayer layer;
    ASSERT_TRUE(ReadLayerJSON(layer, "{\"type\":\"ImageLayer\",\"tracking_points\":[{\"compare_radius\":100000}]}"));
    ASSERT_EQ(layer.CountTrackingPoints(), 1);
    EXPECT_EQ(layer.TrackingPointAt(0)->fCompareRadius, 511);
    EXPECT_EQ(layer.TrackingPointAt(0)->fLastUpdateFrame, layer.TrackingPointAt(0)->fStartFrame);
}

// Positions a file gives far beyond any picture are held where the search
// arithmetic around them and between them stays within an int.
TEST(ImageLayer, TrackingPositionsReadStayWithinTheSearchRange)
{
    ImageLayer layer;
    ASSERT_TRUE(ReadLayerJSON(layer, "{\"type\":\"ImageLayer\",\"tracking_points\":[{\"start_point\":{\"x\":5,"
                                     "\"y\":-6},\"current_point\":{\"x\":2147483647,\"y\":-2147483648},"
                                     "\"last_point\":{\"x\":-2147483648,\"y\":2147483647}}]}"));
    ASSERT_EQ(layer.CountTrackingPoints(), 1);
    const TrackingPoint& point = *layer.TrackingPointAt(0);
    EXPECT_EQ(point.fStartPoint.x, 5);
    EXPECT_EQ(point.fStartPoint.y, -6);
    EXPECT_EQ(point.fCurrentPoint.x, TrackingPoint::kFarPixel);
    EXPECT_EQ(point.fCurrentPoint.y, -TrackingPoint::kFarPixel);
    EXPECT_EQ(point.fLastPoint.x, -TrackingPoint::kFarPixel);
    EXPECT_EQ(point.fLastPoint.y, TrackingPoint::kFarPixel);
}

// A movie rate a file gives near 0 or far above any document's is held where
// the conversions between its frames and the document's stay within an int;
// one not above 0 still means the movie's own rate. Both forms read it so.
TEST(ImageLayer, AMovieRateReadIsHeldWithinTheRangeItPlaysAt)
{
    const struct {
        const char* text;
        float held;
    } kCases[] = {
        {"12.5", 12.5f},
        {"1e-30", ImageLayer::kLowestMovieFps},
        {"1e30", ZavoDocLimits::kHighestFps},
        {"-1", -1.0f},
        {"-1e30", -1e30f},
    };
    ImageLayer filled;
    FillImageLayer(filled, "/tmp/movie.mp4");
    const std::string legacy = LayerLegacy(filled, 56);
    const size_t line = legacy.find("interpreted_fps ");
    ASSERT_NE(line, std::string::npos);
    const size_t value = line + std::string("interpreted_fps ").size();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ImageLayer fromJson;
        ASSERT_TRUE(ReadLayerJSON(fromJson, std::string("{\"type\":\"ImageLayer\",\"interpreted_fps\":") + c.text + "}"));
        EXPECT_EQ(fromJson.fInterpretedFps, c.held);
        ImageLayer fromText;
        std::string text = legacy;
        text.replace(value, text.find('\n', value) - value, c.text);
        ASSERT_TRUE(ReadLayerLegacy(fromText, text, 56));
        EXPECT_EQ(fromText.fInterpretedFps, c.held);
    }
}

TEST(ImageLayer, MediaPathsStayInTheirFolders)
{
    ImageLayer layer;
    layer.fImagePath = PF_Path("/a/bc/x.png");
    EXPECT_TRUE(layer.ReferencesMediaOutsideDir("/a/b"));
    EXPECT_FALSE(layer.ReferencesMediaOutsideDir("/a/bc"));
    AudioLayer sound;
    sound.fAudioPath = PF_Path("/a/bc/x.wav");
    EXPECT_TRUE(sound.ReferencesMediaOutsideDir("/a/b"));
    EXPECT_FALSE(sound.ReferencesMediaOutsideDir("/a/bc/"));
}

TEST(ImageLayer, MediaDescriptorsOpenABranchPerLayerAndALeafPerFile)
{
    struct Case {
        const char* name;
        const char* ownName;
        const char* psdLayer;
        std::vector<const char*> sequence;
        const char* branch;
        std::vector<const char*> leaves;
    };
    const Case cases[] = {
        {"still", "Photo", "", {}, "Photo", {"/media/still.png"}},
        {"psd layer without a name", "", "3|17|Cloud", {}, "Cloud", {"/media/still.png"}},
        {"sequence",
         "Walk",
         "",
         {"/media/f1.png", "/media/f2.png", "/media/f3.png"},
         "Walk",
         {"/media/f1.png", "/media/f2.png", "/media/f3.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageLayer layer;
        layer.fName = c.ownName;
        layer.fPSDLayerIdentifier = c.psdLayer;
        layer.fImagePath = PF_Path("/media/still.png");
        for (const char* file : c.sequence)
            layer.fImageSequence.emplace_back(file);
        std::vector<PF_Message> list;
        layer.GatherMediaFileDescriptors(&list);
        // The base layer's own branch comes first inside the layer's.
        constexpr size_t kFirstLeaf = 3;
        ASSERT_EQ(list.size(), c.leaves.size() + kFirstLeaf + 1);
        // Both branches, the layer's and its base's, go by the name it is shown by.
        for (size_t end : {size_t(0), size_t(1), kFirstLeaf - 1, list.size() - 1}) {
            EXPECT_STREQ(list[end].GetString("NodeType").Buffer(), end <= 1 ? "LStart" : "LEnd");
            EXPECT_STREQ(list[end].GetString("BranchName").Buffer(), c.branch);
        }
        for (size_t i = 0; i < c.leaves.size(); ++i) {
            EXPECT_STREQ(list[kFirstLeaf + i].GetString("NodeType").Buffer(), "Leaf");
            EXPECT_STREQ(list[kFirstLeaf + i].GetString("FilePath").Buffer(), c.leaves[i]);
        }
    }
}

TEST(ImageLayer, GatheringRelinksOnlyCopiedFilesIntoSafeFolders)
{
    ScratchFolder folder;
    const std::string a = WritePicture(folder, "a.png", 4, 4);
    const std::string b = WritePicture(folder, "b.png", 4, 4);
    const std::string project = folder.File("project");
    ImageLayer sequence;
    sequence.fName = "../escape/a/b";
    sequence.fImageSequence = {PF_Path(a.c_str()), PF_Path(b.c_str())};
    sequence.fImagePath = PF_Path(a.c_str());
    EXPECT_TRUE(sequence.GatherMediaFiles(project.c_str(), {}, false));
    const std::string first = sequence.fImageSequence[0].Buffer();
    EXPECT_EQ(first.rfind("Image Sequences/", 0), 0u) << first;
    EXPECT_EQ(first.find("../"), std::string::npos) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '/'), 2) << first;
    EXPECT_TRUE(std::filesystem::exists(project + "/" + first));
    // Without a name of its own the folder goes by the Photoshop layer's, as the layer does.
    ImageLayer unnamed;
    unnamed.fPSDLayerIdentifier = "3|17|Cloud";
    unnamed.fImageSequence = {PF_Path(a.c_str()), PF_Path(b.c_str())};
    EXPECT_TRUE(unnamed.GatherMediaFiles(project.c_str(), {}, false));
    EXPECT_EQ(std::string(unnamed.fImagePath.Buffer()),
              "Image Sequences/Cloud_" + std::string(unnamed.UUID()) + "/a.png");
    // A long name is shortened, between whole characters, to leave room for the UUID.
    ImageLayer longName;
    std::string name = "x";
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9";
    longName.fName = name.c_str();
    longName.fImageSequence = {PF_Path(a.c_str()), PF_Path(b.c_str())};
    EXPECT_TRUE(longName.GatherMediaFiles(project.c_str(), {}, false));
    EXPECT_EQ(std::string(longName.fImagePath.Buffer()),
              "Image Sequences/" + name.substr(0, 99) + "_" + std::string(longName.UUID()) + "/a.png");

    // A copy that cannot be made keeps the old path and reports the failure.
    ImageLayer still;
    still.fImagePath = PF_Path(a.c_str());
    AudioLayer sound;
    sound.fAudioPath = PF_Path(a.c_str());
    EXPECT_FALSE(still.GatherMediaFiles("/dev/null/project", {}, false));
    EXPECT_STREQ(still.fImagePath.Buffer(), a.c_str());
    EXPECT_FALSE(sound.GatherMediaFiles("/dev/null/project", {}, false));
    EXPECT_STREQ(sound.fAudioPath.Buffer(), a.c_str());
    // A folder to keep is compared by path components.
    still.fImagePath = PF_Path("/a/bc/x.png");
    EXPECT_FALSE(still.GatherMediaFiles("/dev/null/project", {PF_Path("/a/b")}, false));
    EXPECT_TRUE(still.GatherMediaFiles("/dev/null/project", {PF_Path("/a/bc")}, false));
}

TEST(ImageLayer, CloneCopiesSettingsAndPointsButNoPixels)
{
    ImageLayer layer;
    FillImageLayer(layer, "/media/still.png");
    AddTrackingPoints(layer);
    layer.fParentBone = 4;
    std::unique_ptr<ZavoLayer> copy(layer.Clone());
    auto* clone = static_cast<ImageLayer*>(copy.get());
    EXPECT_EQ(clone->CountTrackingPoints(), 2);
    EXPECT_NE(clone->TrackingPointAt(0), layer.TrackingPointAt(0));
    EXPECT_EQ(clone->PixelWidth(), -1);
    EXPECT_EQ(clone->fParentBone, 4);
    clone->fUUID = layer.fUUID;
    EXPECT_EQ(LayerJSON(*clone), LayerJSON(layer));
}

// ---- The Photoshop alert --------------------------------------------------------------------

namespace {

std::atomic<int> gAlertsShown{0};
std::atomic<bool> gTick{false};

// Answers OK, ticking the alert's check box when asked to.
int CountingHook(PF_AlertInfo& info)
{
    ++gAlertsShown;
    EXPECT_EQ(info.fButtonCount, 1);
    EXPECT_STREQ(info.fCheckBoxTitle.Buffer(), "Do not display additional Photoshop format errors.");
    info.fCheckBoxValue = gTick;
    return 0;
}

std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

TEST(ImageLayer, PhotoshopAlertsShowOnTheMainThreadUntilRefused)
{
    ScratchFolder folder;
    const std::string psd = folder.File("broken.psd");
    std::ofstream(psd) << "8BPS but nothing more";
    const PF_AlertHook old = PF_SetAlertHook(CountingHook);
    ImageLayerAlerts::gAllowPSDAlerts = true;
    gAlertsShown = 0;
    gTick = false;
    ImageLayer layer;
    layer.fImagePath = PF_Path(psd.c_str());
    EXPECT_NE(layer.LoadImage(32, nullptr), 0);
    EXPECT_EQ(gAlertsShown, 1);

    // A render thread hands its alert over and goes on; the main loop shows it.
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    std::thread render([&] {
        ImageLayer copy;
        copy.fImagePath = PF_Path(psd.c_str());
        (void)copy.LoadImage(32, nullptr);
    });
    render.join();  // returned without the main thread's help
    EXPECT_EQ(gAlertsShown, 1);
    gTick = true;  // "do not display additional errors"
    for (int i = 0; i < 200 && gAlertsShown < 2; ++i)
        queue.WaitAndDrain(10);
    EXPECT_EQ(gAlertsShown, 2);
    EXPECT_FALSE(ImageLayerAlerts::gAllowPSDAlerts);
    layer.UnloadImage();
    (void)layer.LoadImage(32, nullptr);
    EXPECT_EQ(gAlertsShown, 2);
    for (int i = 0; i < 200 && ImageLayerAlerts::PendingCount() > 0; ++i)
        queue.WaitAndDrain(10);
    PF_MainThreadHandoff::Install(nullptr);
    PF_SetAlertHook(old);
}

// With a main loop the window's own load shows no alert while it runs (it may
// run inside a paint): the loop shows it later, and the layer may be gone by then.
TEST(ImageLayer, AMainThreadLoadLeavesItsPhotoshopAlertToTheMainLoop)
{
    ScratchFolder folder;
    const std::string psd = folder.File("broken.psd");
    std::ofstream(psd) << "8BPS but nothing more";
    const PF_AlertHook old = PF_SetAlertHook(CountingHook);
    ImageLayerAlerts::gAllowPSDAlerts = true;
    gAlertsShown = 0;
    gTick = false;
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    auto layer = std::make_unique<ImageLayer>();
    layer->fImagePath = PF_Path(psd.c_str());
    EXPECT_NE(layer->LoadImage(32, nullptr), 0);
    EXPECT_EQ(gAlertsShown, 0) << "no alert inside the load";
    layer.reset();
    for (int i = 0; i < 200 && gAlertsShown < 1; ++i)
        queue.WaitAndDrain(10);
    EXPECT_EQ(gAlertsShown, 1);
    for (int i = 0; i < 200 && ImageLayerAlerts::PendingCount() > 0; ++i)
        queue.WaitAndDrain(10);
    PF_MainThreadHandoff::Install(nullptr);
    PF_SetAlertHook(old);
    ImageLayerAlerts::gAllowPSDAlerts = false;
}

// Without a thread for the courier the render thread still goes on at once,
// the main loop shows its alert, and a later alert finds a courier again.
TEST(ImageLayer, APhotoshopAlertWithoutACourierIsShownByTheMainLoop)
{
    ScratchFolder folder;
    const std::string psd = folder.File("broken.psd");
    std::ofstream(psd) << "8BPS but nothing more";
    const PF_AlertHook old = PF_SetAlertHook(CountingHook);
    ImageLayerAlerts::gAllowPSDAlerts = true;
    gAlertsShown = 0;
    gTick = false;
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    const auto loadOnARenderThread = [&] {
        std::thread([&] {
            ImageLayer layer;
            layer.fImagePath = PF_Path(psd.c_str());
            (void)layer.LoadImage(32, nullptr);
        }).join();
    };
    ImageLayerAlerts::SetCourierStarter(RefuseThread);
    loadOnARenderThread();
    ImageLayerAlerts::SetCourierStarter(nullptr);
    const auto serveUntilShown = [&](int count) {
        for (int i = 0; i < 200 && gAlertsShown < count; ++i)
            queue.WaitAndDrain(10);
        return gAlertsShown.load();
    };
    EXPECT_EQ(gAlertsShown, 0);
    EXPECT_EQ(serveUntilShown(1), 1);
    loadOnARenderThread();
    EXPECT_EQ(serveUntilShown(2), 2);
    for (int i = 0; i < 200 && ImageLayerAlerts::PendingCount() > 0; ++i)
        queue.WaitAndDrain(10);
    PF_MainThreadHandoff::Install(nullptr);
    PF_SetAlertHook(old);
}

// ---- Post-processing of loaded pictures -----------------------------------------------------

namespace {

std::string WriteFlatPicture(const ScratchFolder& folder, const std::string& name, rgb_color left, rgb_color right)
{
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(20, 10, 32), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                PF_image::PixelValue32(x < 10 ? left : right);
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

}  // namespace

TEST(ImageLayerLoading, OrientationTurnsThePicture)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "p.png", 6, 4);
    PF_BaseImage source;
    FillPattern(source, 6, 4);
    ZavoDoc doc;
    doc.fHeight = 100;
    // The turns a file stores, and the clockwise quarter turns they come to: any
    // int, the most negative one too, turns |n| times.
    const std::pair<int, int> kTurns[] = {{1, 1}, {-1, 3}, {2, 2}, {INT_MIN, 0}, {INT_MIN + 1, 1}};
    for (const auto& [turns, clockwise] : kTurns) {
        SCOPED_TRACE(turns);
        ImageLayer layer;
        layer.fMetadata.Set("ssImageOrientation", turns);
        layer.fImagePath = PF_Path(path.c_str());
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        const bool quarter = clockwise % 2 == 1;
        ASSERT_EQ(layer.PixelWidth(), quarter ? 4 : 6);
        ASSERT_EQ(layer.PixelHeight(), quarter ? 6 : 4);
        for (int y = 0; y < layer.PixelHeight(); ++y)
            for (int x = 0; x < layer.PixelWidth(); ++x) {
                const int sx[] = {x, y, 5 - x, 5 - y};
                const int sy[] = {y, 3 - x, 3 - y, x};
                ASSERT_EQ(PixelAt(*layer.Image(), x, y), PixelAt(source, sx[clockwise], sy[clockwise]))
                    << x << "," << y;
            }
        EXPECT_FLOAT_EQ(layer.fHeight, 2.0f * static_cast<float>(layer.PixelHeight()) / 100.0f);
    }
}

TEST(ImageLayerLoading, MaskingPointsClearAndRestoreRegions)
{
    ScratchFolder folder;
    const std::string path =
        WriteFlatPicture(folder, "halves.png", rgb_color{200, 20, 20, 255}, rgb_color{20, 20, 200, 255});
    ZavoDoc doc;
    doc.fHeight = 10;
    ImageLayer layer;
    layer.SetDoc(&doc);
    layer.SetSourceImage(path.c_str());
    ASSERT_EQ(layer.PixelWidth(), 20);
    // The first point frees the shared picture; the next load is private and masked.
    layer.AddMaskingPoint(PF_Vector2(-layer.fWidth / 4, 0.0f), 10, false);
    EXPECT_EQ(layer.PixelWidth(), -1);
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_EQ(PixelAt(*layer.Image(), 3, 5) & 255, 0u);
    EXPECT_EQ(PixelAt(*layer.Image(), 15, 5) & 255, 255u);
    // A second, reversed point on the same region makes it opaque again at once.
    layer.AddMaskingPoint(PF_Vector2(-layer.fWidth / 4, 0.0f), 10, true);
    EXPECT_EQ(PixelAt(*layer.Image(), 3, 5) & 255, 255u);
    layer.ClearMaskingPoints();
    EXPECT_EQ(layer.CountMaskingPoints(), 0);
    EXPECT_EQ(layer.PixelWidth(), -1);
}

// Seeds reach the layer from scripts and files: one off the picture, or no
// number at all, floods nothing, however wide its tolerance.
TEST(ImageLayerLoading, MaskingSeedsOffThePictureFloodNothing)
{
    ScratchFolder folder;
    const std::string path = WriteFlatPicture(folder, "flat.png", rgb_color{90, 90, 90, 255}, rgb_color{90, 90, 90, 255});
    ZavoDoc doc;
    doc.fHeight = 10;
    const float kNaN = std::nanf("");
    const struct {
        float x, y;
        bool floods;
    } cases[] = {
        {0.0f, 0.0f, true}, {-0.99f, 0.99f, true},  // the centre, the top-left pixel
        {1.1f, 0.0f, false}, {0.0f, -1.2f, false}, {1e30f, 0.0f, false}, {-1e30f, 0.0f, false},
        {0.0f, 3e38f, false}, {kNaN, 0.0f, false}, {0.0f, kNaN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ImageLayer layer;
        layer.SetDoc(&doc);
        layer.SetSourceImage(path.c_str());
        ASSERT_EQ(layer.PixelWidth(), 20);
        // From the centre, in halves of the layer's width and height.
        layer.AddMaskingPoint(PF_Vector2(c.x * layer.fWidth / 2, c.y * layer.fHeight / 2), 255, false);
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        EXPECT_EQ(PixelAt(*layer.Image(), 10, 5) & 255, c.floods ? 0u : 255u);
    }
}

namespace {

std::vector<std::string>& MaskingReports()
{
    static std::vector<std::string> lines;
    return lines;
}

void CollectMaskingReport(const char* text)
{
    MaskingReports().emplace_back(text);
}

}  // namespace

// Points that undo each other repaint the whole picture each: a load changes
// at most 2^28 pixels on a small picture (256 passes of this one), leaves the
// later points out and says so. Points that change nothing cost nothing.
TEST(ImageLayerLoading, MaskingStopsAtItsBoundOfChangedPixels)
{
    ScratchFolder folder;
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(1024, 1024, 32), 0);
    PF_ImageOps::Clear(&picture, rgb_color{90, 140, 60, 255});
    const std::string path = folder.File("wide.png");
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
    ZavoDoc doc;
    doc.fHeight = 1024;
    const struct {
        const char* name;
        int points;
        bool undoing;
        uint32_t alpha;
        const char* report;
    } kCases[] = {
        {"the same clear again and again", 20000, false, 0u, nullptr},
        {"undoing up to the bound", 256, true, 255u, nullptr},
        {"undoing past the bound", 301, true, 255u,
         "Masking points 257 to 301 of picture wide.png left out: the points before them changed 268435456 "
         "pixels or more"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ImageLayer layer;
        layer.SetDoc(&doc);
        layer.SetSourceImage(path.c_str());
        for (int i = 0; i < c.points; ++i)
            layer.AddMaskingPoint(PF_Vector2(0.0f, 0.0f), 10, c.undoing && i % 2 == 1);
        MaskingReports().clear();
        const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(&CollectMaskingReport);
        const int loaded = layer.LoadImage(32, &doc);
        ZavoConsole::SetErrorSink(previous);
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(PixelAt(*layer.Image(), 512, 512) & 255, c.alpha);
        EXPECT_EQ(MaskingReports(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST(ImageLayerLoading, ToonThresholds)
{
    ScratchFolder folder;
    const rgb_color colour{180, 120, 60, 255};
    const std::string path = WriteFlatPicture(folder, "flat.png", colour, colour);
    struct Case {
        int black;
        bool dark;
    };
    for (const Case& c : {Case{0, false}, Case{256, true}}) {
        SCOPED_TRACE(c.black);
        ImageLayer layer;
        layer.fImagePath = PF_Path(path.c_str());
        // Edge table all 255; no quantising, no colour change.
        layer.SetToonEffect(true, 0, 0, 0, c.black, 0, 0, 0);
        ASSERT_EQ(layer.LoadImage(32, nullptr), 0);
        const uint32_t p = PixelAt(*layer.Image(), 10, 5);
        const int red = static_cast<int>((p >> 8) & 255), green = static_cast<int>((p >> 16) & 255),
                  blue = static_cast<int>(p >> 24);
        if (c.dark) {
            EXPECT_EQ(red + green + blue, 0);
        } else {
            EXPECT_NEAR(red, colour.r, 3);
            EXPECT_NEAR(green, colour.g, 3);
            EXPECT_NEAR(blue, colour.b, 3);
        }
    }
}

// The toon colours are reduced to quantize + 1 colours of the picture, beside
// the black and white every adaptive palette holds, and not at all at 0. With
// the edge table all 255 and no dark thresholds, the colours are all that shows.
TEST(ImageLayerLoading, ToonColourReductionKeepsOneColourMoreThanItsQuantize)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "pattern.png", 40, 30);
    const uint32_t black = PF_image::PixelValue32(rgb_color{0, 0, 0, 255});
    const uint32_t white = PF_image::PixelValue32(rgb_color{255, 255, 255, 255});
    struct Case {
        int quantize;
        size_t colours;  // of the picture's own; 0: more than 7
    };
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{6, 7}}) {
        SCOPED_TRACE(c.quantize);
        ImageLayer layer;
        layer.fImagePath = PF_Path(path.c_str());
        layer.SetToonEffect(true, 0, 0, 0, 0, 0, 0, c.quantize);
        ASSERT_EQ(layer.LoadImage(32, nullptr), 0);
        std::set<uint32_t> colours;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                colours.insert(PixelAt(*layer.Image(), x, y));
        colours.erase(black);
        colours.erase(white);
        if (c.colours == 0)
            EXPECT_GT(colours.size(), 7u);
        else
            EXPECT_EQ(colours.size(), c.colours);
    }
}

// Settings a file or a script gave at the ends of the int range: the edge
// ramp between them is half way everywhere, the colour saturated or lightened
// fully (the channels Python's colorsys gives), never wrapped round to the other end.
TEST(ImageLayerLoading, ToonSettingsAtTheEndsOfTheIntRange)
{
    ScratchFolder folder;
    const rgb_color colour{180, 120, 60, 255};
    const std::string path = WriteFlatPicture(folder, "flat.png", colour, colour);
    constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        int minEdge, maxEdge, saturation, lightness;
        int brightest, darkest;  // of the three channels, within 3
    };
    const Case kCases[] = {
        {"edge ramp over the whole range", kLow, kHigh, 0, 0, 90, 30},
        {"saturation at the top", 0, 0, kHigh, 0, 180, 0},
        {"lightness at the top", 0, 0, 0, kHigh, 255, 85},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ImageLayer layer;
        layer.fImagePath = PF_Path(path.c_str());
        layer.SetToonEffect(true, c.minEdge, c.maxEdge, 0, 0, c.saturation, c.lightness, 0);
        ASSERT_EQ(layer.LoadImage(32, nullptr), 0);
        const uint32_t p = PixelAt(*layer.Image(), 10, 5);
        const int channels[] = {static_cast<int>((p >> 8) & 255), static_cast<int>((p >> 16) & 255),
                                static_cast<int>(p >> 24)};
        EXPECT_NEAR(*std::max_element(std::begin(channels), std::end(channels)), c.brightest, 3);
        EXPECT_NEAR(*std::min_element(std::begin(channels), std::end(channels)), c.darkest, 3);
    }
}

// With the toon effect off before and after, its settings and the end of the
// layer settings' preview change no pixel: the decoded picture stays, and the
// next draw does not decode it again.
TEST(ImageLayerLoading, AToonEffectThatStaysOffKeepsThePictureDecoded)
{
    ScratchFolder folder;
    const rgb_color colour{180, 120, 60, 255};
    const std::string path = WriteFlatPicture(folder, "flat.png", colour, colour);
    const struct {
        const char* step;
        std::function<void(ImageLayer&)> take;
    } kSteps[] = {
        {"other settings", [](ImageLayer& layer) { layer.SetToonEffect(false, 10, 30, 1, 2, 3, 4, 5); }},
        {"the preview's end",
         [](ImageLayer& layer) {
             layer.fToonPreview = true;
             layer.EndToonPreview();
         }},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.step);
        ImageLayer layer;
        layer.fImagePath = PF_Path(path.c_str());
        ASSERT_EQ(layer.LoadImage(32, nullptr), 0);
        const auto* pixels = layer.Image()->fPixels;
        step.take(layer);
        EXPECT_EQ(layer.Image()->fPixels, pixels);
    }
}

TEST(ImageLayer, LegacySoundtrackBecomesAnAudioLayer)
{
    ScratchFolder folder;
    const std::string sound = folder.File("voice over.wav");
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -y -f lavfi -i sine=duration=0.5 '" + sound + "'"));
    const std::string text = "application/x-vnd.pf_zavodoc\nversion 56\nframe_range 5 48\nsoundtrack \"" + sound +
                             "\"\nlayer_type 1\n{\n\tname \"Drawing\"\n}\n";
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    ZavoDoc doc(&stream, true);
    ASSERT_FALSE(doc.fLoadError) << stream.fError.Buffer();
    ASSERT_EQ(doc.CountLayers(), 2);
    ZavoLayer* top = nullptr;
    for (int i = 0; i < doc.CountLayers(); ++i)
        if (doc.Layer(i)->LayerType() == LT_AUDIO)
            top = doc.Layer(i);
    ASSERT_NE(top, nullptr);
    auto* audio = static_cast<AudioLayer*>(top);
    EXPECT_STREQ(audio->Name(), "voice over.wav");
    EXPECT_STREQ(audio->AudioFile().Buffer(), sound.c_str());
    EXPECT_NE(audio->Extractor(), nullptr);
    EXPECT_EQ(audio->fTimingOffset, 1 - doc.StartFrame());
    EXPECT_TRUE(doc.fSoundtrack.IsEmpty());
}

namespace {

// A 60 x 40 Photoshop file of one layer holding an opaque 10 x 10 square at (x, 15).
void WriteSquarePSD(const std::string& path, int x)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(60, 40, 32), 0);
    for (int row = 15; row < 25; ++row)
        for (int column = x; column < x + 10; ++column)
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(row) * image.fRowBytes)[column] =
                PF_image::PixelValue32(rgb_color{200, 100, 50, 255});
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), 60, 40), 0);
    writer.WriteLayerInfo("Square", "norm", 255, 7);
    for (int channel = -1; channel <= 2; ++channel)
        writer.WriteCompressedChannel(&image, channel);
    ++writer.fChannelLayer;
    ASSERT_EQ(writer.Finish(), 0);
}

}  // namespace

TEST(ImageLayerLoading, PhotoshopLayerKeepsItsPlaceWhenItMoves)
{
    ScratchFolder folder;
    const std::string psd = folder.File("art.psd");
    WriteSquarePSD(psd, 20);
    ZavoDoc doc;
    doc.fHeight = 40;
    ImageLayer layer;
    layer.SetDoc(&doc);
    layer.fTranslation.SetValue(10, PF_Vector3(0.5f, 0.0f, 0.0f));
    layer.SetSourceImage((psd + "*0|7|Square*").c_str());
    EXPECT_STREQ(layer.fPSDLayerIdentifier.Buffer(), "0|7|Square");
    ASSERT_GT(layer.PixelWidth(), 0);
    const PF_Rect first = layer.fPSDLayerBounds;
    EXPECT_LT(first.left, 20);
    EXPECT_FLOAT_EQ(layer.fHeight, 2.0f * static_cast<float>(first.bottom - first.top) / 40.0f);
    const PF_Vector3 atZero = layer.fTranslation.GetValue(0);
    const PF_Vector3 atTen = layer.fTranslation.GetValue(10);
    EXPECT_FLOAT_EQ(atZero.x, layer.fPSDLayerTranslation.x);

    // The square moved 5 pixels to the right in the file: every key follows by 2 x 5 / 40.
    WriteSquarePSD(psd, 25);
    layer.UnloadImage();
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_EQ(layer.fPSDLayerBounds.left, first.left + 5);
    EXPECT_NEAR(layer.fTranslation.GetValue(0).x, atZero.x + 0.25f, 1e-5);
    EXPECT_NEAR(layer.fTranslation.GetValue(10).x, atTen.x + 0.25f, 1e-5);
    EXPECT_NEAR(layer.fTranslation.GetValue(10).y, atTen.y, 1e-5);
}

namespace {

struct PostCounter : PF_Handler {
    void HandleMessage(PF_Message*) override { ++posts; }
    std::atomic<int> posts{0};
};

}  // namespace

TEST(ImageLayer, SoundChoicesAreAnnouncedFromTheMainThreadOnly)
{
    ScratchFolder folder;
    const std::string sound = folder.File("tone.wav");
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -y -f lavfi -i sine=duration=0.2 '" + sound + "'"));
    PostCounter counter;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&counter, ZavoMessageId::kAudioFileSet);
    AudioLayer layer;
    EXPECT_EQ(layer.SetAudioFile(sound.c_str(), false, true, nullptr), 0);
    EXPECT_EQ(counter.posts, 0);  // loading
    EXPECT_EQ(layer.SetAudioFile(sound.c_str(), false, false, nullptr), 0);
    EXPECT_EQ(counter.posts, 1);
    // Dropping the held sound (a movie replaced by a picture, say) is told
    // too, so that no mixer track goes on reading it; dropping none is not.
    layer.SetAudioFile(nullptr, false, false, nullptr);
    EXPECT_EQ(counter.posts, 2);
    layer.SetAudioFile(nullptr, false, false, nullptr);
    EXPECT_EQ(counter.posts, 2);
    EXPECT_EQ(layer.SetAudioFile(sound.c_str(), false, false, nullptr), 0);
    EXPECT_EQ(counter.posts, 3);
    // A render thread with a main loop that is busy (here: never drained) goes on.
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    std::thread render([&] {
        AudioLayer copy;
        EXPECT_EQ(copy.SetAudioFile(sound.c_str(), false, false, nullptr), 0);
    });
    render.join();
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(counter.posts, 3);
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&counter, nullptr);
}

namespace {

void SetAge(const std::string& path, time_t seconds)
{
    const time_t when = std::time(nullptr) - seconds;
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// Serves the main loop until a task has run, for at most half a minute; how many ran.
int ServeUntilATaskRan(PF_MainThreadQueue& queue)
{
    int ran = 0;
    for (int i = 0; i < 30 && ran == 0; ++i)
        ran += queue.WaitAndDrain(1000);
    return ran;
}

}  // namespace

// Asked on the window's thread about a picture another program is still
// writing, the layer answers at once; a worker waits for the file to settle,
// and the main loop then drops the old pixels and tells the windows.
TEST(ImageLayer, APictureStillBeingWrittenIsTakenUpOnceSettled)
{
    ScratchFolder folder;
    const std::string path = WritePicture(folder, "still.png", 20, 10);
    SetAge(path, 7200);
    PF_MainThreadQueue queue;
    PF_MainThreadHandoff::Install(&queue);
    PostCounter changed;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&changed, ZavoMessageId::kLayerChanged);
    ZavoDoc doc;
    doc.fHeight = 10;
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->SetSourceImage(path.c_str());
    ASSERT_EQ(layer->PixelWidth(), 20);
    EXPECT_FALSE(layer->UpdateExternalDependencies(false));  // unchanged

    SetAge(path, 0);  // being written
    // Waiting here for the writer would end with the pixels dropped.
    EXPECT_FALSE(layer->UpdateExternalDependencies(false));
    EXPECT_EQ(layer->PixelWidth(), 20);
    EXPECT_FALSE(layer->UpdateExternalDependencies(false));  // the same worker waits on
    SetAge(path, 3600);  // written
    EXPECT_EQ(ServeUntilATaskRan(queue), 1);
    EXPECT_EQ(changed.posts, 1);
    EXPECT_EQ(layer->PixelWidth(), -1);

    // A layer that goes while its worker waits is left alone.
    auto gone = std::make_unique<ImageLayer>();
    gone->SetSourceImage(path.c_str());
    ASSERT_EQ(gone->PixelWidth(), 20);
    SetAge(path, 0);
    EXPECT_FALSE(gone->UpdateExternalDependencies(true));
    gone.reset();
    SetAge(path, 1800);
    EXPECT_EQ(ServeUntilATaskRan(queue), 1);
    EXPECT_EQ(changed.posts, 1);

    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&changed, nullptr);
    PF_MainThreadHandoff::Install(nullptr);
}

TEST(ImageLayer, ReferencesShowTheSourcePictureButNeverAnAncestor)
{
    ZavoDoc doc;
    auto* source = new ImageLayer;
    doc.AddLayer(source);
    source->fImagePath = PF_Path("/media/source.png");
    source->fWidth = 1.25f;
    PF_BBox crop;
    crop.fMin = PF_Vector3(0.1f, 0.2f, 0.0f);
    crop.fMax = PF_Vector3(0.9f, 0.8f, 0.0f);
    source->SetCroppingBounds(crop);
    auto* copy = new ImageLayer;
    doc.AddLayer(copy);
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = source->UUID();
    copy->SetLayerRefInfoSilent(ref);
    copy->UpdateReferencedLayer(nullptr);
    EXPECT_STREQ(copy->fImagePath.Buffer(), "/media/source.png");
    EXPECT_FLOAT_EQ(copy->fWidth, 1.25f);
    EXPECT_TRUE(copy->fImageCropped);

    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* inner = new ImageLayer;
    group->AddLayer(inner);
    ref.fLayerUUID = group->UUID();
    inner->SetLayerRefInfoSilent(ref);
    EXPECT_FALSE(inner->UpdateReferencedLayer(nullptr));
}

// A layer that refers to an image layer of another document takes that
// layer's picture and crop when it is brought up to date with it.
TEST(ImageLayer, ReferencesToAnotherDocumentTakeItsPictureAndCrop)
{
    ScratchFolder folder;
    const std::string picture = WritePicture(folder, "other.png", 24, 16);
    const std::string sourcePath = folder.File("source.zavo");
    std::string uuid;
    {
        ZavoDoc other;
        auto* source = new ImageLayer;
        other.AddLayer(source);
        source->SetSourceImage(picture.c_str());
        PF_BBox crop;
        crop.fMin = PF_Vector3(0.25f, 0.0f, 0.0f);
        crop.fMax = PF_Vector3(0.75f, 1.0f, 0.0f);
        source->SetCroppingBounds(crop);
        uuid = source->UUID();
        other.SetPath(sourcePath.c_str());
        ASSERT_EQ(other.Save(sourcePath.c_str(), PF_DocumentFormat::TypeForPath(sourcePath.c_str()), nullptr, false,
                             nullptr, 0, true, false),
                  0);
    }
    ZavoDoc doc;
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->fImagePath = PF_Path("/media/old.png");
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(sourcePath.c_str());
    ref.fLayerUUID = uuid.c_str();
    layer->SetLayerRefInfoSilent(ref);
    ZavoLayerRefSyncOptions options;
    layer->UpdateReferencedLayer(&options);
    EXPECT_STREQ(layer->fImagePath.Buffer(), picture.c_str());
    EXPECT_TRUE(layer->fImageCropped);
    EXPECT_FLOAT_EQ(layer->CroppingBounds().fMin.x, 0.25f);
}

// A picture suits plain vector export unless a bone layer with bones bends it:
// its parent, or a higher one whose bones reach grandchildren.
TEST(ImageLayer, OnlyPicturesBentByBonesAreUnsuitedToFlatExport)
{
    enum class Between { kNothing, kGroup, kParticles };
    const struct {
        const char* what;
        bool bones;
        bool grandpa;
        Between between;
        int parentBone;
        bool suited;
    } cases[] = {
        {"warped by its parent's bones", true, true, Between::kNothing, -3, false},
        {"bound to no bone", true, true, Between::kNothing, -1, true},
        {"a bone layer without bones", false, true, Between::kNothing, -3, true},
        {"through a group, grandchildren bent", true, true, Between::kGroup, -3, false},
        {"through a group, grandchildren not bent", true, false, Between::kGroup, -3, true},
        {"a particle template", true, true, Between::kParticles, -3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        auto* rig = static_cast<BoneLayer*>(ZavoLayerFactory::createObject("BoneLayer"));
        doc.AddLayer(rig);
        rig->SetGrandpaBone(c.grandpa);
        if (c.bones)
            rig->fSkeleton.AddBone(0);
        GroupLayer* parent = rig;
        if (c.between != Between::kNothing) {
            parent = static_cast<GroupLayer*>(
                ZavoLayerFactory::createObject(c.between == Between::kGroup ? "GroupLayer" : "ParticleLayer"));
            rig->AddLayer(parent);
        }
        auto* picture = new ImageLayer;
        parent->AddLayer(picture);
        picture->SetLayerParentBone(c.parentBone);
        EXPECT_EQ(picture->OptimizedForSWF(), c.suited);
    }
}

// An undo keeps the pictures of the layers it rebuilds for their next drawing,
// but a long session's undos must not pile up pictures no layer shows again:
// the next undo lets them go.
TEST(ImageLayer, PicturesOfUndoneLayersDoNotPileUp)
{
    ScratchFolder folder;
    PF_ImageCache* cache = PF_ImageCache::Instance();
    const size_t entries = cache->EntryCount();
    ZavoDoc doc;
    for (int i = 0; i < 4; ++i) {
        doc.PrepUndo("New Layer", nullptr, false);
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(WritePicture(folder, std::to_string(i) + ".png", 40, 20).c_str());
        doc.Undo();
        ASSERT_EQ(doc.CountLayers(), 0);
    }
    EXPECT_LE(cache->EntryCount(), entries + 1);

    // A layer the undo rebuilds finds its picture without decoding it again.
    static int decodes = 0;
    const PF_ImageCache::DecodeObserver previous = PF_ImageCache::SetDecodeObserver([](const char*) { ++decodes; });
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    layer->SetSourceImage(WritePicture(folder, "kept.png", 40, 20).c_str());
    const int before = decodes;
    doc.PrepUndo("Rename", layer, false);
    layer->fName = "renamed";
    doc.Undo();
    EXPECT_EQ(static_cast<ImageLayer*>(doc.Layer(0))->LoadImage(32, &doc), 0);
    EXPECT_EQ(decodes, before);
    PF_ImageCache::SetDecodeObserver(previous);
}
