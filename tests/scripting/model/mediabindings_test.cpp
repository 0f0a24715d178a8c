// Sound, picture and movie layers through scripts, checked against sox,
// ImageMagick and ffprobe.
#include "modelscripttest.h"

#include "audiolayer.h"
#include "bindingruntime.h"
#include "imagelayer.h"
#include "scriptlock.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The output of a command line, "" when it could not run.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    return text;
}

// A number that sox's "stat" prints after `label`.
double SoxStat(const std::string& path, const std::string& label)
{
    const std::string text = Output("sox '" + path + "' -n stat 2>&1");
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = text.find_first_not_of(' ', text.find(':', at) + 1);
    double value = -1.0;
    if (start != std::string::npos)
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    return value;
}

class MediaBindingsTest : public ModelScriptTest {
protected:
    void SetUp() override
    {
        ModelScriptTest::SetUp();
        fSound = static_cast<AudioLayer*>(AudioLayer::newAudioLayer());
        fDoc->AddLayer(fSound);
        fImage = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
        fDoc->AddLayer(fImage);
        ScriptLock lock;
        tolua_pushusertype(State(), fSound, "AudioLayer");
        lua_setglobal(State(), "sound");
        tolua_pushusertype(State(), fImage, "ImageLayer");
        lua_setglobal(State(), "image");
    }

    // A file made by a command line that ends with its path.
    std::string Make(const char* name, const std::string& command)
    {
        const std::string path = fFolder + "/" + name;
        EXPECT_EQ(std::system(("timeout 60 " + command + " '" + path + "' >/dev/null 2>&1").c_str()), 0) << command;
        return path;
    }

    AudioLayer* fSound = nullptr;
    ImageLayer* fImage = nullptr;
};

TEST_F(MediaBindingsTest, AmplitudesFollowSox)
{
    EXPECT_EQ(Numbers("sound:MaxAmplitude(), sound:GetAmplitude(0, 1)"), (std::vector<double>{1, 0}));
    const std::string silence = fFolder + "/silence.wav";
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 '" + silence + "' trim 0 1 >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(Run("sound:SetAudioFile('" + silence + "')"), "");
    EXPECT_EQ(Numbers("sound:MaxAmplitude()"), (std::vector<double>{static_cast<double>(0.0001f)}));
    const std::string tone = fFolder + "/tone.wav";
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 '" + tone + "' synth 2 sine 300 vol 0.5 >/dev/null 2>&1").c_str()),
              0);
    ASSERT_EQ(Run("sound:SetAudioFile('" + tone + "')"), "");
    const std::vector<double> ours = Numbers("sound:MaxAmplitude(), sound:GetAmplitude(0, 2), sound:GetAmplitude(0, -1)");
    ASSERT_EQ(ours.size(), 3u);
    // A steady tone: every frame's RMS is the file's.
    EXPECT_NEAR(ours[0], SoxStat(tone, "RMS     amplitude"), 0.01 * ours[0]);
    EXPECT_NEAR(ours[1], SoxStat(tone, "Mean    norm"), 0.01 * ours[1]);
    EXPECT_EQ(ours[2], 0);
}

TEST_F(MediaBindingsTest, PicturesAndTrackingPoints)
{
    ASSERT_EQ(Run("origin = PF.Vector2:new()  tolua.takeownership(origin)"), "");
    EXPECT_EQ(Numbers("image:PixelWidth(), image:PixelHeight(), image:AddTrackingPoint(origin)"),
              (std::vector<double>{-1, -1, kNil}));
    EXPECT_EQ(fImage->CountTrackingPoints(), 0);
    const std::string picture = Make("red.png", "convert -size 40x30 xc:red");
    ASSERT_EQ(Run("image:SetSourceImage('" + picture + "')"), "");
    fImage->LoadMedia(fDoc.get());
    const std::string identify = Output("identify -format '%w %h' '" + picture + "'");
    EXPECT_EQ(Texts("image:PixelWidth() .. ' ' .. image:PixelHeight()"), (std::vector<std::string>{identify}));
    ASSERT_EQ(Run("for i = 1, 3 do image:AddTrackingPoint(origin, 0) end"), "");
    EXPECT_EQ(Texts("image:GetTrackingPoint(0):Name(), image:GetTrackingPoint(1):Name(), image:GetTrackingPoint(2):Name()"),
              (std::vector<std::string>{"TrackPoint 1", "TrackPoint 2", "TrackPoint 3"}));
    EXPECT_EQ(Numbers("image:GetTrackingPoint(3)"), (std::vector<double>{kNil}));
    EXPECT_EQ(Console().back(), "ImageLayer:GetTrackingPoint - out of range");
    ASSERT_EQ(Run("kept = image:GetTrackingPoint(1)  kept.fSelected = true  image:DeleteSelectedTrackingPoints()"), "");
    EXPECT_EQ(Texts("image:GetTrackingPoint(1):Name()"), (std::vector<std::string>{"TrackPoint 3"}));
    EXPECT_NE(Run("kept.fSelected = false"), "");  // the point is gone
    // A track starts on a linear key; a restart keeps the linear keys after its frame and drops
    // the others, the positions tracked before.
    ASSERT_EQ(Run("tp = image:GetTrackingPoint(0)  tp.fAnimPos:SetValue(5, origin)  tp.fAnimPos:SetValue(6, origin)  "
                  "tp.fAnimPos:SetKeyInterp(5, ZAVO.INTERP_SMOOTH)  tp.fAnimPos:SetKeyInterp(6, ZAVO.INTERP_LINEAR)  "
                  "image:StartTracking(tp)"),
              "");
    EXPECT_EQ(Numbers("tp.fAnimPos:GetKeyInterpMode(0) == ZAVO.INTERP_LINEAR, tp.fAnimPos:HasKey(5), tp.fAnimPos:HasKey(6)"),
              (std::vector<double>{1, 0, 1}));
    EXPECT_EQ(Numbers("(select(2, image:HasToonEffect()))"), (std::vector<double>{static_cast<double>(fImage->fToonMinEdgeThreshold)}));
    EXPECT_EQ(Numbers("select('#', image:HasToonEffect())"), (std::vector<double>{8}));
    // Cleared masking points leave no selected one for the tolerance to reach.
    ASSERT_EQ(Run("image:AddMaskingPoint(origin, 10)"), "");
    EXPECT_EQ(fImage->CountMaskingPoints(), 1);
    EXPECT_EQ(fImage->fSelectedMaskingPoint, 0);
    // The direction is any value but false and nil; the tolerance a whole number.
    ASSERT_EQ(Run("image:AddMaskingPoint(origin, 7.9, 1)  image:AddMaskingPoint(origin, -2.5, nil)"), "");
    ASSERT_EQ(fImage->CountMaskingPoints(), 3);
    EXPECT_FALSE(fImage->MaskingPointAt(0).fReverseMask);
    EXPECT_TRUE(fImage->MaskingPointAt(1).fReverseMask);
    EXPECT_EQ(fImage->MaskingPointAt(1).fTolerance, 7);
    EXPECT_FALSE(fImage->MaskingPointAt(2).fReverseMask);
    EXPECT_EQ(fImage->MaskingPointAt(2).fTolerance, -2);
    ASSERT_EQ(Run("image:ClearMaskingPoints()  image:AdjustMaskingPointTolerance(5)"), "");
    EXPECT_EQ(fImage->CountMaskingPoints(), 0);
    EXPECT_EQ(fImage->fSelectedMaskingPoint, -1);
    ASSERT_EQ(Run("image:UnloadImage()"), "");
    EXPECT_EQ(Numbers("image:PixelWidth()"), (std::vector<double>{-1}));
}

// A number beyond an int reaches a frame wrapped (2^31 as the lowest int):
// frame arithmetic must not overflow, which the sanitizer builds stop at.
TEST_F(MediaBindingsTest, TheLowestIntFrameReachesLayers)
{
    for (const char* call : {
             "sound:FrameToAudioTime(2^31, 1)",
             "image:FrameToAudioTime(-2^31, 0.5)",
             "group:EnablePhysics(5, true) group:EnablePhysics(2^31, true)",
         })
        EXPECT_EQ(Run(call), "") << call;
}

// Scripts see the name the layers panel shows, whatever type the layer is pushed as.
TEST_F(MediaBindingsTest, APictureOfOnePhotoshopLayerIsNamedByIt)
{
    fImage->fPSDLayerIdentifier = "3|17|Sky/Cloud";
    {
        ScriptLock lock;
        tolua_pushusertype(State(), static_cast<ZavoLayer*>(fImage), "ZavoLayer");
        lua_setglobal(State(), "asBase");
    }
    EXPECT_EQ(Texts("image:Name(), asBase:Name()"), (std::vector<std::string>{"Cloud", "Cloud"}));
    ASSERT_EQ(Run("image:SetName('Mine')"), "");
    EXPECT_EQ(Texts("image:Name(), sound:Name()"), (std::vector<std::string>{"Mine", fSound->Name()}));
}

// At the document's own rate, so that movie frames are document frames.
TEST_F(MediaBindingsTest, MovieLengthIsFfprobesFrameCount)
{
    ASSERT_EQ(fDoc->Fps(), 24.0f);
    const std::string movie =
        Make("clip.mp4", "ffmpeg -y -f lavfi -i testsrc=size=32x32:rate=24 -frames:v 17 -pix_fmt yuv420p");
    ASSERT_EQ(Run("image:SetSourceImage('" + movie + "')"), "");
    fImage->LoadMedia(fDoc.get());
    const int frames = std::atoi(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 '" + movie + "'").c_str());
    ASSERT_GT(frames, 0);
    EXPECT_EQ(Numbers("image:IsMovieLayer(), image:MovieDuration()"), (std::vector<double>{1, static_cast<double>(frames)}));
}

}  // namespace
