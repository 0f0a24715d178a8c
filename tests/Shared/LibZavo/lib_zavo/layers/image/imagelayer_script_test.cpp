// The operations scripts call on image layers and their tracking points:
// settings, the editing of one masking point, and the tracking-point list.
#include "imagelayertestsupport.h"
#include "pf_imagecache.h"
#include "zavoconsole.h"

#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// The list is a function-local static so that CollectLine, passed as a plain function pointer with
// no state of its own, can reach it. It outlives a single test, so a test must clear it before
// collecting.
std::vector<std::string>& ConsoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Matches the console's error sink signature. The text is copied into a std::string, so the
// caller's buffer need not live on after the call.
void CollectLine(const char* text)
{
    ConsoleLines().emplace_back(text);
}

// The distances decide which band a tolerance takes: the two reds differ by 25 in one channel,
// while red and blue, or green and either of the others, differ by 180. Tolerances of 5 to 12
// therefore stay within one band and 30 takes both reds but not blue.
constexpr rgb_color kRed{200, 20, 20, 255};
constexpr rgb_color kDarkerRed{175, 20, 20, 255};
constexpr rgb_color kGreen{20, 200, 20, 255};
constexpr rgb_color kBlue{20, 20, 200, 255};

// Three columns of colours on a 30 x 10 picture: red, a darker red, blue, or
// another middle colour.
std::string WriteThreeBands(const ScratchFolder& folder, rgb_color middle = kDarkerRed)
{
    PF_BaseImage image;
    // Failures here are reported with EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_EQ(image.Initialize(30, 10, 32), 0);
    const rgb_color bands[3] = {kRed, middle, kBlue};
    // Rows are reached through fRowBytes, since a row may be longer than its 30 pixels. x / 10
    // picks the band: 0 to 9 is red, 10 to 19 the middle colour, 20 to 29 blue.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                PF_image::PixelValue32(bands[x / 10]);
    const std::string path = folder.File("bands.png");
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

// Which bands of row 5 are transparent, as three letters: "TT-" and so on.
std::string ClearBands(const ImageLayer& layer)
{
    std::string out;
    // Samples x = 5, 15 and 25, the middle of each band and away from its edges. The low byte of a
    // pixel is its alpha, so zero there means the band was masked out.
    for (int band = 0; band < 3; ++band)
        out += (PixelAt(*layer.Image(), band * 10 + 5, 5) & 255) == 0 ? 'T' : '-';
    return out;
}

}  // namespace

TEST(ImageLayerScript, SettingsReadBackAsScriptsSetThem)
{
    ImageLayer layer;
    layer.SetUnwrap(true);
    layer.SetQualityLevel(2);
    layer.SetAviAlpha(true);
    layer.SetMovieLooping(true);
    layer.SetSamplingMode(1);
    layer.SetReverseMovie(true);
    // Set after the other movie settings and just before SetPremultipliedMovie, so the reset
    // checked below can be put down to that last call.
    layer.fLoadedMovieFrame = 4;
    layer.SetPremultipliedMovie(true);
    EXPECT_TRUE(layer.IsUnwrapped());
    EXPECT_EQ(layer.QualityLevel(), 2);
    EXPECT_TRUE(layer.AviHasAlpha());
    EXPECT_TRUE(layer.MovieLooping());
    EXPECT_EQ(layer.SamplingMode(), 1);
    EXPECT_TRUE(layer.MovieReversed());
    EXPECT_TRUE(layer.PremultipliedMovie());
    EXPECT_EQ(layer.fLoadedMovieFrame, ImageLayer::kNoMovieFrame) << "the frame is decoded again";

    // Starts zeroed, so the 216 and 6 below must have been filled in by HasToonEffect, which
    // writes the defaults even while it answers false.
    ImageLayer::ToonSettings toon{};
    EXPECT_FALSE(layer.HasToonEffect(&toon));
    EXPECT_EQ(toon.minEdge, 216);
    EXPECT_EQ(toon.quantize, 6);
    // Seven different values in order, so that two swapped parameters would show up in the loop.
    layer.SetToonEffect(true, 1, 2, 3, 4, 5, 6, 7);
    EXPECT_TRUE(layer.HasToonEffect(&toon));
    const int numbers[7] = {toon.minEdge, toon.maxEdge, toon.gray, toon.black, toon.saturation, toon.lightness,
                            toon.quantize};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    EXPECT_TRUE(layer.HasToonEffect(nullptr));
}

// A masking point stays selected while its tolerance changes; each change
// starts again from the picture without it, so a smaller tolerance gives back
// what a larger one took.
TEST(ImageLayerScript, MaskingToleranceChangesStartFromThePictureWithoutThePoint)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 10;
    ImageLayer layer;
    layer.SetDoc(&doc);
    layer.SetSourceImage(WriteThreeBands(folder).c_str());
    ASSERT_EQ(layer.PixelWidth(), 30);
    // Layer coordinates start at the centre of the picture, so the middles of the three bands lie
    // at minus a third of the width, zero and plus a third.
    const PF_Vector2 firstBand(-layer.fWidth / 3, 0.0f);

    layer.AddMaskingPoint(firstBand, 10, false);
    EXPECT_EQ(layer.fSelectedMaskingPoint, 0);
    EXPECT_EQ(layer.PixelWidth(), -1) << "the first point makes the picture private";
    // After the first point the layer holds no pixels until it loads them again, so this must come
    // before ClearBands reads the image.
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_EQ(ClearBands(layer), "T--");
    // 30 covers the difference of 25 between the reds. Going back to 10 must return the middle
    // band, which is impossible if the change were applied to the already cleared pixels.
    layer.AdjustMaskingPointTolerance(30);
    EXPECT_EQ(ClearBands(layer), "TT-");
    layer.AdjustMaskingPointTolerance(10);
    EXPECT_EQ(ClearBands(layer), "T--");
    EXPECT_EQ(layer.MaskingPointAt(0).fTolerance, 10);

    layer.FinalizeMaskingPoint();
    EXPECT_EQ(layer.fSelectedMaskingPoint, -1);
    EXPECT_EQ(ClearBands(layer), "T--") << "finalizing keeps the pixels";
    layer.AdjustMaskingPointTolerance(60);
    EXPECT_EQ(layer.MaskingPointAt(0).fTolerance, 10) << "nothing is selected";

    // A second point starts from the picture with the first one applied.
    const PF_Vector2 lastBand(layer.fWidth / 3, 0.0f);
    layer.AddMaskingPoint(lastBand, 5, false);
    EXPECT_EQ(layer.fSelectedMaskingPoint, 1);
    EXPECT_EQ(ClearBands(layer), "T-T");
    // Tolerance 0 still takes the exact colour under the point, and the first band stays clear
    // because it belongs to the picture this point started from.
    layer.AdjustMaskingPointTolerance(0);
    EXPECT_EQ(ClearBands(layer), "T-T");
    layer.FinalizeMaskingPoint();
    // Reloading applies every point again.
    layer.UnloadImage();
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_EQ(ClearBands(layer), "T-T");
}

// A picture shown in black and white is masked by its colours when it is read,
// the gray coming after: a tolerance change judges the same colours. Red and
// the darker red differ by 25 in colour but by 10 in gray.
TEST(ImageLayerScript, MaskingToleranceOfAGrayedPictureJudgesItsColours)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 10;
    ImageLayer layer;
    layer.SetDoc(&doc);
    // Set before the picture is given, so the first read already has the effect on.
    layer.fMetadata.Set("ImgEffect_BW", "true");
    layer.SetSourceImage(WriteThreeBands(folder).c_str());
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    layer.AddMaskingPoint(PF_Vector2(-layer.fWidth / 3, 0.0f), 10, false);
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    ASSERT_EQ(ClearBands(layer), "T--");
    // 12 lies between the gray difference of 10 and the colour difference of 25. Judging the gray
    // would clear the middle band as well and give "TT-". The second 12 checks that the band comes
    // back after 30.
    for (const auto& [tolerance, bands] : {std::pair{12, "T--"}, std::pair{30, "TT-"}, std::pair{12, "T--"}}) {
        SCOPED_TRACE(tolerance);
        layer.AdjustMaskingPointTolerance(tolerance);
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        EXPECT_EQ(ClearBands(layer), bands);
    }
    layer.FinalizeMaskingPoint();
    ASSERT_EQ(layer.LoadImage(32, &doc), 0);
    EXPECT_EQ(ClearBands(layer), "T--");
}

// The picture the edited point started from goes with its file: once the file
// changed on disk, or the layer shows another, a tolerance change must not
// bring the old pixels back.
TEST(ImageLayerScript, MaskingToleranceAfterTheFileChangedKeepsTheNewPicture)
{
    enum class Change { kToldByTheWatcher, kFoundWhenTheWindowComesForward, kAnotherFileShown, kReferenceMoved };
    const struct {
        const char* name;
        Change change;
    } kCases[] = {{"changed on disk, told by the file watcher", Change::kToldByTheWatcher},
                  {"changed on disk, found when the window comes forward", Change::kFoundWhenTheWindowComesForward},
                  {"another file shown", Change::kAnotherFileShown},
                  {"the layer it refers to shows another file", Change::kReferenceMoved}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        ScratchFolder other;
        ZavoDoc doc;
        doc.fHeight = 10;
        ImageLayer layer;
        layer.SetDoc(&doc);
        const std::string path = WriteThreeBands(folder);
        layer.SetSourceImage(path.c_str());
        layer.AddMaskingPoint(PF_Vector2(-layer.fWidth / 3, 0.0f), 10, false);
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        layer.FinalizeMaskingPoint();
        // This point stays selected through the change below. The picture it started from has the
        // dark red middle band, which is what must not return.
        layer.AddMaskingPoint(PF_Vector2(layer.fWidth / 3, 0.0f), 5, false);
        ASSERT_EQ(ClearBands(layer), "T-T");

        if (c.change == Change::kAnotherFileShown) {
            layer.SetSourceImage(WriteThreeBands(other, kGreen).c_str());
        } else if (c.change == Change::kReferenceMoved) {
            auto* source = new ImageLayer;
            doc.AddLayer(source);
            source->SetSourceImage(WriteThreeBands(other, kGreen).c_str());
            ZavoLayerRef ref;
            ref.fSameDoc = true;
            ref.fLayerUUID = source->UUID();
            layer.SetLayerRefInfoSilent(ref);
            layer.UpdateReferencedLayer(nullptr);
        } else {
            // Writing to the same path replaces the file under the layer; the check confirms that
            // the path did not change.
            ASSERT_EQ(WriteThreeBands(folder, kGreen), path);
            PF_ImageCache::Instance()->Retire(path.c_str());
            if (c.change == Change::kToldByTheWatcher) {
                layer.MediaModifiedAtPath(PF_Path(path.c_str()));
            } else {
                // Long settled, and of another time than the picture shown.
                const time_t when = std::time(nullptr) - 7200;
                // utimes takes the access time, then the modification time. Both lie two hours
                // back, earlier than the first file was written, so the change must be found by a
                // different time and not by a newer one.
                const timeval times[2] = {{when, 0}, {when, 0}};
                ASSERT_EQ(utimes(path.c_str(), times), 0);
                ASSERT_TRUE(layer.UpdateExternalDependencies(false));
            }
        }
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        // A step from 5 to 6 clears the same bands in the old and the new picture, so "T-T" cannot
        // tell them apart. The green pixel at x = 15 does.
        layer.AdjustMaskingPointTolerance(6);
        EXPECT_EQ(ClearBands(layer), "T-T");
        EXPECT_EQ(PixelAt(*layer.Image(), 15, 5), PF_image::PixelValue32(kGreen));
        // The tolerance shows once the picture is read again.
        layer.FinalizeMaskingPoint();
        ASSERT_EQ(layer.LoadImage(32, &doc), 0);
        EXPECT_EQ(layer.MaskingPointAt(1).fTolerance, 6);
        EXPECT_EQ(ClearBands(layer), "T-T");
        EXPECT_EQ(PixelAt(*layer.Image(), 15, 5), PF_image::PixelValue32(kGreen));
    }
}

TEST(ImageLayerScript, TrackingPointsAreAddedNamedFoundAndDeleted)
{
    ScratchFolder folder;
    ZavoDoc doc;
    doc.fHeight = 10;
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    EXPECT_EQ(layer->AddTrackingPoint(PF_Vector2(1.0f, 2.0f), 3), nullptr) << "no pixels yet";
    layer->SetSourceImage(WriteThreeBands(folder).c_str());
    layer->fTimingOffset = 4;

    TrackingPoint* first = layer->AddTrackingPoint(PF_Vector2(5.0f, 6.0f), 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StartFrame(), 7) << "document frame 3 is layer frame 7";
    EXPECT_STREQ(first->Name().Buffer(), "TrackPoint 1");
    EXPECT_TRUE(first->fIsTracking);
    EXPECT_EQ(first->fLastTrackedFrame, 7);
    // The last frame is counted from the start frame here, whereas StartTracking below sets it to
    // kUnlimitedFrames alone.
    EXPECT_EQ(first->fLastFrame, 7 + TrackingPoint::kUnlimitedFrames);
    EXPECT_EQ(first->fCurrentPoint.x, 5);
    EXPECT_EQ(first->fCurrentPoint.y, 6);
    // Keys at both frame 0 and the start frame hold the same position, so the point stands still
    // before tracking begins.
    for (int frame : {0, 7}) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(first->fAnimPos.HasKey(frame));
        EXPECT_EQ(first->fAnimPos.GetValue(frame).x, 5.0f);
    }
    EXPECT_EQ(first->fAnimPos.GetKeyInterpMode(7), INTERP_LINEAR);

    TrackingPoint* second = layer->AddTrackingPoint(PF_Vector2(8.0f, 1.0f), 0);
    TrackingPoint* third = layer->AddTrackingPoint(PF_Vector2(9.0f, 1.0f), 0);
    EXPECT_EQ(second->StartFrame(), 0) << "frame 0 is frame 0 whatever the offset";
    EXPECT_STREQ(third->Name().Buffer(), "TrackPoint 3");
    // Double quotes are dropped from a name, while the text between them is kept.
    third->SetName("say \"cheese\"");
    EXPECT_STREQ(third->Name().Buffer(), "say cheese");

    ConsoleLines().clear();
    // SetErrorSink hands back the sink it replaces, which is put back once the lookups are done.
    // With three points, index 1 is valid and adds no line, while 3 and -1 add one each, hence the
    // two expected.
    const ZavoConsole::ErrorSink previous = ZavoConsole::SetErrorSink(&CollectLine);
    EXPECT_EQ(layer->GetTrackingPoint(1), second);
    EXPECT_EQ(layer->GetTrackingPoint(3), nullptr);
    EXPECT_EQ(layer->GetTrackingPoint(-1), nullptr);
    ZavoConsole::SetErrorSink(previous);
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>(2, "ImageLayer:GetTrackingPoint - out of range"));

    // Restarting follows from the layer's current frame without an end.
    doc.SetCurFrame(12, false, kMuteHonoured);
    // An end frame and a lost flag are planted so that StartTracking has something to undo.
    // Document frame 12 plus the offset of 4 gives layer frame 16.
    second->fLastFrame = 20;
    second->fLost = true;
    layer->StartTracking(second);
    EXPECT_EQ(second->fLastTrackedFrame, 16);
    EXPECT_EQ(second->fLastFrame, TrackingPoint::kUnlimitedFrames);
    EXPECT_FALSE(second->fLost);
    // A null point must be accepted without a crash.
    layer->StartTracking(nullptr);

    // Selecting the points on both sides of the second checks that removal skips nothing as the
    // list shrinks: the survivor moves from index 1 to 0 and is still the same object. The
    // pointers first and third must not be used after the deletion.
    first->fSelected = true;
    third->fSelected = true;
    layer->DeleteSelectedTrackingPoints();
    ASSERT_EQ(layer->CountTrackingPoints(), 1);
    EXPECT_EQ(layer->GetTrackingPoint(0), second);
}
