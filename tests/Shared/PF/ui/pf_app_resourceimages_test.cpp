/*
 * Checks how PF_App finds, caches and recolours resource images, and what it gives for a missing
 * one. A test writes small PNG files with WriteImage, builds an app, asks ResourceImage for a name
 * with or without recolouring and a tint, and compares pixels, sizes or pointers. Later colour
 * changes reach the cached images through RecolorResourceImages. The PF_ColorOps colours and the
 * alert hook are global, so the fixture saves them before a test and puts them back after it, and
 * alerts are collected in gAlerts.
 */
#include "pf_app.h"

#include "pf_alert.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_imageio.h"
#include "pf_ui_fixture.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gAlerts;

// Joins message, explanation, detail and first button with `|`, so a test can compare a whole
// alert as one string.
int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.push_back(std::string(info.fMessage.Buffer()) + "|" + info.fExplanation.Buffer() + "|"
                      + info.fDetail.Buffer() + "|" + info.fButton1.Buffer());
    return 0;
}

// Answers with custom content and scripts folders, as the application class does.
class ResourceApp : public PF_App {
public:
    explicit ResourceApp(std::string custom) : PF_App("Zavo", nullptr, false), fCustom(std::move(custom)) {}
    PF_Path UserSupportFilesFolder(const char* name) override
    {
        PF_Path path(fCustom.c_str());
        return path.Append(name);
    }
    std::string fCustom;
};

rgb_color PixelAt(const PF_image* image, int x, int y)
{
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; a failed read
    // is reported and the test goes on.
    rgb_color colour{};
    EXPECT_TRUE(image->ReadColor(x, y, &colour));
    return colour;
}

bool Same(rgb_color a, rgb_color b)
{
    return a == b;
}

class PF_AppResourceImages : public PF_UiFolderTest {
protected:
    void SetUp() override
    {
        PF_UiFolderTest::SetUp();
        gAlerts.clear();
        fPreviousHook = PF_SetAlertHook(RecordAlert);
        fSavedText = PF_ColorOps::Text;
        fSavedHighlight = PF_ColorOps::HighlightColor;
        fSavedColorize = PF_ColorOps::ColorizeIcons;
        // Tests begin with plain recolouring, where a grey becomes the text colour; one that wants
        // blending turns this on itself.
        PF_ColorOps::ColorizeIcons = false;
    }
    void TearDown() override
    {
        PF_SetAlertHook(fPreviousHook);
        PF_ColorOps::Text = fSavedText;
        PF_ColorOps::HighlightColor = fSavedHighlight;
        PF_ColorOps::ColorizeIcons = fSavedColorize;
        PF_UiFolderTest::TearDown();
    }

    // A width x 1 PNG of one colour under `folder` (relative to the scratch folder).
    void WriteImage(const std::string& relativePath, int width, rgb_color colour)
    {
        const std::string path = At(relativePath);
        // Folders are made on demand. Calling again with the same path replaces the file, which
        // the reload test relies on.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(width, 1, 32), PF_BaseImage::kOK);
        for (int x = 0; x < width; ++x)
            ASSERT_TRUE(image.WriteColor(x, 0, colour));
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), PF_ImageIo::kOK);
    }

    PF_AlertHook fPreviousHook = nullptr;
    rgb_color fSavedText{};
    rgb_color fSavedHighlight{};
    bool fSavedColorize = false;
};

// Equal channels make this a pixel that recolouring replaces, while the green below has unequal
// ones and is left as it is.
constexpr rgb_color kGrey{128, 128, 128, 255};
constexpr rgb_color kGreen{0, 200, 0, 255};

TEST_F(PF_AppResourceImages, EachKindOfRequestIsLoadedOnceAndShared)
{
    WriteImage("resources/Images/General_Pref.png", 3, kGrey);
    PF_App app("Zavo", nullptr, false);
    PF_image* plain = app.ResourceImage("General_Pref", false, nullptr);
    EXPECT_EQ(app.ResourceImage("General_Pref", false, nullptr), plain);
    PF_image* recoloured = app.ResourceImage("General_Pref", true, nullptr);
    EXPECT_NE(recoloured, plain);
    EXPECT_EQ(app.ResourceImage("General_Pref", true, nullptr), recoloured);
    rgb_color tint{10, 20, 30, 255};
    PF_image* tinted = app.ResourceImage("General_Pref", true, &tint);
    EXPECT_NE(tinted, recoloured);
    EXPECT_EQ(app.fResourceImageCount, 3);
    // The cache key carries the kind of request: the bare name, `*` for recoloured, `@` for
    // recoloured with a tint. One file can thus fill three entries, kept in the order they were
    // asked for.
    EXPECT_STREQ(app.fResourceImageNames[1], "General_Pref*");
    EXPECT_STREQ(app.fResourceImageNames[2], "General_Pref@");
    EXPECT_EQ(plain->fWidth, 3);
    EXPECT_TRUE(Same(PixelAt(plain, 0, 0), kGrey));
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(PF_AppResourceImages, TheCacheDoublesItsRoomAndKeepsItsImages)
{
    PF_App app("Zavo", nullptr, false);
    std::vector<PF_image*> images;
    // None of these names has a file, but the image made for a missing one is cached like any
    // other. The fifth name exceeds the room for 4, and the pointers handed out earlier must
    // survive the growth to 8.
    for (const char* name : {"a", "b", "c", "d"})
        images.push_back(app.ResourceImage(name, false, nullptr));
    EXPECT_EQ(app.fResourceImageCapacity, 4);
    app.ResourceImage("e", false, nullptr);
    EXPECT_EQ(app.fResourceImageCapacity, 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(app.ResourceImage(std::string(1, static_cast<char>('a' + i)).c_str(), false, nullptr), images[i]);
}

TEST_F(PF_AppResourceImages, TheCustomFolderWinsThenTheProgramsThenScripts)
{
    WriteImage("resources/Images/DocumentIcon.png", 2, kGrey);
    WriteImage("custom/Custom App Resources/Images/DocumentIcon.png", 5, kGrey);
    WriteImage("custom/scripts/ScriptResources/tools/brush.png", 4, kGrey);
    WriteImage("custom/scripts/Other/ScriptResources.png", 4, kGrey);
    ResourceApp app(At("custom"));
    // The widths tell which file was taken: 5 for the custom one, 2 for the program's own, 4 for
    // scripts. The 32 below is the size of the image made when nothing is found.
    EXPECT_EQ(app.ResourceImage("DocumentIcon", false, nullptr)->fWidth, 5);
    EXPECT_EQ(app.ResourceImage("ScriptResources/tools/brush", false, nullptr)->fWidth, 4);
    EXPECT_TRUE(gAlerts.empty());
    // Only names that begin with the scripts' resource folder are looked for there.
    EXPECT_EQ(app.ResourceImage("Other/ScriptResources", false, nullptr)->fWidth, 32);
    EXPECT_EQ(gAlerts.size(), 1u);
}

TEST_F(PF_AppResourceImages, AMissingImageIsARedCrossAnnouncedOnce)
{
    PF_App app("Zavo", nullptr, false);
    PF_image* missing = app.ResourceImage("NoSuchIcon", true, nullptr);
    ASSERT_EQ(missing->fWidth, 32);
    ASSERT_EQ(missing->fHeight, 32);
    ASSERT_EQ(missing->fDepth, 32);
    const rgb_color red{255, 0, 0, 255};
    for (int i : {0, 5, 31}) {
        SCOPED_TRACE(i);
        // The cross lies on both diagonals, x = y and x + y = 31. The points (10, 0) and (0, 10)
        // are on neither, so they are black.
        EXPECT_TRUE(Same(PixelAt(missing, i, i), red));
        EXPECT_TRUE(Same(PixelAt(missing, i, 31 - i), red));
    }
    EXPECT_TRUE(Same(PixelAt(missing, 10, 0), PF_ColorOps::Black));
    EXPECT_TRUE(Same(PixelAt(missing, 0, 10), PF_ColorOps::Black));
    ASSERT_EQ(gAlerts, std::vector<std::string>{"Uh-oh, that ain't right...|Missing resource image!|NoSuchIcon|OK"});
    EXPECT_EQ(app.ResourceImage("NoSuchIcon", true, nullptr), missing);
    EXPECT_EQ(gAlerts.size(), 1u);
}

TEST_F(PF_AppResourceImages, RecolouringFollowsTheInterfaceColoursInPlace)
{
    WriteImage("resources/Images/Tool.png", 2, kGrey);
    WriteImage("resources/Images/Photo.png", 2, kGreen);
    PF_ColorOps::Text = {200, 100, 50, 255};
    PF_App app("Zavo", nullptr, false);
    PF_image* plain = app.ResourceImage("Tool", false, nullptr);
    PF_image* recoloured = app.ResourceImage("Tool", true, nullptr);
    rgb_color tint{0, 0, 255, 255};
    PF_image* tinted = app.ResourceImage("Tool", true, &tint);
    PF_image* colourful = app.ResourceImage("Photo", true, nullptr);
    EXPECT_TRUE(Same(PixelAt(plain, 0, 0), kGrey));
    EXPECT_TRUE(Same(PixelAt(recoloured, 0, 0), PF_ColorOps::Text));
    EXPECT_TRUE(Same(PixelAt(colourful, 0, 0), kGreen));  // only greys take the colours

    const rgb_color newText{20, 40, 60, 255};
    PF_ColorOps::Text = newText;
    app.RecolorResourceImages();
    EXPECT_TRUE(Same(PixelAt(plain, 0, 0), kGrey));
    EXPECT_TRUE(Same(PixelAt(recoloured, 0, 0), newText));
    // While ColorizeIcons is off the blue tint has no effect, and the tinted image takes the text
    // colour like the other one.
    EXPECT_TRUE(Same(PixelAt(tinted, 0, 0), newText));

    // With colourised icons greys blend from the tint (black) to the text colour
    // (white); a tint given later serves every tinted image at the next recolour.
    PF_ColorOps::ColorizeIcons = true;
    PF_ColorOps::Text = {255, 255, 255, 255};
    rgb_color otherTint{0, 0, 0, 255};
    EXPECT_EQ(app.ResourceImage("Tool", true, &otherTint), tinted);
    // The tint's colour is not part of the cache key, so the same image came back. The app keeps
    // the address and not a copy, so `otherTint` has to live until the recolouring is done.
    EXPECT_EQ(app.fResourceImageTint, &otherTint);
    app.RecolorResourceImages();
    const rgb_color blended = PixelAt(tinted, 1, 0);
    // Grey 128 lies 128/255 of the way from 0 to 255, which gives 128.
    EXPECT_EQ(blended.r, 128);
    EXPECT_EQ(blended.b, 128);
}

TEST_F(PF_AppResourceImages, AReloadOfAnotherSizeLeavesThePixels)
{
    WriteImage("resources/Images/Grow.png", 2, kGrey);
    PF_App app("Zavo", nullptr, false);
    PF_image* image = app.ResourceImage("Grow", true, nullptr);
    const rgb_color before = PixelAt(image, 0, 0);
    WriteImage("resources/Images/Grow.png", 3, kGrey);
    // Recolouring reads the file again, but the new one is 3 wide against 2 in the cache, so the
    // cached pixels stay. This text colour differs from the earlier one and would show if they had
    // been redone.
    PF_ColorOps::Text = {1, 2, 3, 255};
    app.RecolorResourceImages();
    EXPECT_EQ(image->fWidth, 2);
    EXPECT_TRUE(Same(PixelAt(image, 0, 0), before));
}

TEST_F(PF_AppResourceImages, TheDoubleResolutionVariantIsRecolouredWithItsImage)
{
    WriteImage("resources/Images/Zoom.png", 2, kGrey);
    WriteImage("resources/Images/Zoom@2x.png", 4, kGrey);
    PF_ColorOps::Text = {200, 100, 50, 255};
    PF_App app("Zavo", nullptr, false);
    PF_image* image = app.ResourceImage("Zoom", true, nullptr);
    ASSERT_NE(image->fHiRes, nullptr);
    EXPECT_EQ(image->fHiRes->fWidth, 4);
    // Column 3 lies beyond the 2 columns of the normal image, so this pixel can come from the
    // variant alone.
    EXPECT_TRUE(Same(PixelAt(image->fHiRes, 3, 0), PF_ColorOps::Text));
    PF_ColorOps::Text = {20, 40, 60, 255};
    app.RecolorResourceImages();
    EXPECT_TRUE(Same(PixelAt(image, 1, 0), PF_ColorOps::Text));
    EXPECT_TRUE(Same(PixelAt(image->fHiRes, 3, 0), PF_ColorOps::Text));
}

}  // namespace
