/*
 * Checks how the settings in ZavoGlobals travel to and from a PF_Message: which keys a save writes
 * and in what order, how loaded text is parsed and limited, and which keys are treated specially.
 * The settings are static state shared by the tests, so the fixture puts fresh values back before
 * each one, and table loops do so again for each row. The usual path is fresh values, a small
 * message holding the key under test, LoadGlobals, then SaveGlobals into a new message whose text
 * is compared. Saving into a new message matters because keys already in a message can outlive a
 * save.
 */
#include "zavoglobals.h"

#include "pf_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

// These tests change the application-wide settings, so they live in a suite of
// their own, away from the model tests that read the settings.
namespace {

// The keys in the order the preference file is written, as documented for the
// settings record (the two conditional keys left out: both are unset here).
const std::vector<std::string> kSavedOrder = {
    "ZavoColBack", "ZavoColObj", "ZavoColSel", "ZavoColInac", "ZavoColHandle", "ZavoColFill", "ZavoColLine",
    "ZavoColGrid", "ZavoColCameraShade", "ZavoColCameraBounds", "ZavoColGuide", "ZavoColCameraTarget",
    "ZavoColOutputMask", "ZavoColKeySel", "ZavoActionCol", "ZavoMorphActionCol", "ZavoSmartBoneActionCol",
    "ZavoLineWidth", "QualityFlags", "AutomaticCurveHiding", "PreferredFormat", "PreferredExportFormat",
    "AutoLockKeys", "ScaleCompensation", "GapFilling", "CurveInterpretation", "ImageSamplingMode",
    "ConstructionCurves", "AutoNaming", "InlineLayerNaming", "ZoomBox", "MasterAnimChannel", "MarkZero",
    "DisableDrawingToolsNonZero", "DisableAudioFeedback", "SMPTE", "DegreesInTimeline", "TimelineFrameInterval",
    "MaxTimelineLayers", "SaveOnionSkins", "DisableCursors",
    "InsertTextFontName", "InsertTextText", "InsertText_Justification", "InsertTextFill", "InsertTextStroke",
    "InsertTextOneFill", "InsertText_LineCol", "InsertText_FillCol", "InsertText_LineWidth", "InsertText_Leading",
    "InsertText_Kerning", "InsertText_CenterH", "InsertText_MakeLayer", "InsertText_BalloonStyle",
    "InsertText_BalloonFill", "InsertText_BalloonStroke", "InsertText_BalloonSize", "InsertText_BalloonLineWidth",
    "InsertText_BalloonLineCol", "InsertText_BalloonFillCol", "InsertText_BalloonSizeProportional",
    "InsertText_BalloonPoses", "InsertText_TextSize", "InsertText_BalloonFlipV", "InsertText_BalloonFlipH",
    "InsertText_InheritedStyleName", "InsertText_InheritedStyleName2",
    "DefaultInterp", "StartupFile", "StartupFile_sec", "LastSavedDocument", "AutoSave", "AutoScaleVectorImport",
    "AutoCenterNewLayers",
    "ProjWidth", "ProjHeight", "ProjFPS", "ProjStart", "ProjEnd", "ProjBackCol", "ProjDofEnabled", "ProjDofDistance",
    "ProjDofRange", "ProjDofBlur", "ProjEnable3D", "ProjDepthSort", "ProjDistanceSort", "ProjAntialiasing",
    "ProjNoise", "ProjPixelation", "ProjRenderStyleFill", "ProjRenderStyleLine", "ProjRenderStyleLayer",
    "CharWizLineWidth", "TopStatusBar", "BeginnerMode", "KeyframeSynchronization", "EditMultipleKeys",
    "AutoFreezeKeys", "DorvSplitWidth", "PageGuidesOn", "CameraBoundsOn", "UseKarvexLibrary", "AdvancedStyle",
    "SelectedShapeCheckerboard", "ExportID", "KarvexAppDir", "PreviousExportedMovie", "YouTubePrivateUploads",
    "WelcomeScreen", "ClassicPointEditingKeys", "AskToCopyAppFiles", "EditableFilesDir", "DisableAllOpenGL",
    "OpenGLEnabled", "AllowMultitouch", "MultitouchForNavigationOnly", "RadialMenuMode", "FBFInterval",
    "MediaHardwareAccelerationEnabled", "DisplayCopyMediaAlert", "DefaultFloaterDuration", "DefaultOpacity",
    "KeyBindingsFileName", "PubPortalUsername", "PubPortalLastUploadedTitle", "PubPortalLastUploadedSeries",
    "PubPortalLastUploadedDescription", "DocumentThumbnailSize", "UILightness_v12beta", "ColorizeIcons",
    "MaxRenderCacheFiles", "OverwritePreviewAnimationRenders", "ShowDocumentTabs", "ShowPlayContolsAndViewSettings",
    "MaxRenderThreads", "ConfirmRevertDocument", "AutoUpdateToolList", "ZavoDocumentFileFormat",
    "ShowFileReferencesChangeAlert", "ShowDocumentConversionAlert", "FrameSkipping", "EnableBoneDynamics",
    "EnableNoteLayerScaling", "LaunchInFullScreenMode", "InvertWheelZoom", "LaunchExporterInSameProcessAsApp",
    "AlwaysSaveXMPAssetsData", "AlwaysCreateXMPFile",
};

// Collects the names by index, so the result keeps the message's own key order and a comparison
// with kSavedOrder checks sequence as well as content.
std::vector<std::string> KeysOf(const PF_Message& message)
{
    std::vector<std::string> keys;
    for (int i = 0; i < message.CountKeys(); ++i)
        keys.emplace_back(message.GetKeyName(i));
    return keys;
}

// Turns a missing key into the marker "<absent>", so that it can be told from a key stored with
// empty text. StartupFileWordsAndPaths depends on that difference.
std::string Text(const PF_Message& message, const char* key)
{
    const char* text = message.FindText(key);
    return text ? text : "<absent>";
}

// Loads one key into freshly set settings and returns what a save writes for it.
std::string SavedAfterLoading(const char* key, const char* text)
{
    // The reset makes each call independent of the one before, but it also discards any setting a
    // test assigned beforehand. After the call the globals still hold the loaded result, which a
    // caller may inspect directly.
    ZavoGlobals::AssignFreshValues();
    PF_Message prefs;
    prefs.Set(key, text);
    ZavoGlobals::LoadGlobals(&prefs);
    // A separate message is used so the returned text must come from SaveGlobals and can't be the
    // input text left behind in prefs.
    PF_Message saved;
    ZavoGlobals::SaveGlobals(&saved);
    return Text(saved, key);
}

// Gives each test fresh settings, since the globals outlive a single test and would otherwise
// carry over what the previous one loaded.
class ZavoGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { ZavoGlobals::AssignFreshValues(); }
};

// Saves fresh settings, loads them back from a message filled backwards and saves again. The order
// must come from SaveGlobals itself and not from the order in which keys were read.
TEST_F(ZavoGlobalsTest, SaveWritesTheDocumentedKeyOrderWhateverOrderWasLoaded)
{
    PF_Message fresh;
    ZavoGlobals::SaveGlobals(&fresh);
    // Comparing whole vectors means an extra, missing or moved key fails the test, so a new saved
    // key has to be added to kSavedOrder at its exact position. StartupFile_sec is listed because
    // the fresh startup word, "Startup", is one that makes a save write it.
    EXPECT_EQ(KeysOf(fresh), kSavedOrder);

    // A preference file with its keys in reverse order, saved into a new message.
    PF_Message reversed;
    for (int i = fresh.CountKeys() - 1; i >= 0; --i)
        reversed.Set(fresh.GetKeyName(i), fresh.FindText(fresh.GetKeyName(i)));
    ZavoGlobals::LoadGlobals(&reversed);
    PF_Message again;
    ZavoGlobals::SaveGlobals(&again);
    EXPECT_EQ(KeysOf(again), kSavedOrder);
    // Every value comes back as written, except the quality bits that each load
    // switches on (the fresh value lacks the plain-images bit 16).
    for (int i = 0; i < fresh.CountKeys(); ++i) {
        const std::string key = fresh.GetKeyName(i);
        // The fresh flags are 3694, which has bit 16 clear. Loading them as a read value sets that
        // bit, and 3694 + 16 = 3710 is what the second save writes.
        EXPECT_EQ(Text(again, key.c_str()), key == "QualityFlags" ? "3710" : fresh.FindText(key.c_str())) << key;
    }
}

// With no keys to read, a load leaves the settings at their fresh values, with the document file
// format as the exception: it goes back to 1 whatever it held before.
TEST_F(ZavoGlobalsTest, EmptyMessageKeepsTheFreshValuesAndResetsTheFileFormat)
{
    // 7 differs from the expected 1, so the check on this key passes only if the load itself
    // resets the format.
    ZavoGlobals::ZavoDocumentFileFormat = 7;
    PF_Message empty;
    ZavoGlobals::LoadGlobals(&empty);
    PF_Message saved;
    ZavoGlobals::SaveGlobals(&saved);

    // Expected texts also pin the number formatting: floats are written with six decimals, colours
    // as four numbers separated by spaces, and booleans as TRUE or FALSE.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"ZavoColBack", "241 242 228 255"},
        {"ZavoSmartBoneActionCol", "160 180 210 255"},
        {"ZavoLineWidth", "0.005556"},
        {"QualityFlags", "3694"},  // the factory value: only a read value gains the images bit
        {"InsertTextText", "Text"},
        {"InsertText_LineWidth", "0.004115"},
        {"InsertText_BalloonSize", "105"},
        {"ProjWidth", "1280"},
        {"ProjFPS", "24.000000"},
        {"ProjDofBlur", "0.024691"},
        {"ProjBackCol", "234 234 234 255"},
        {"StartupFile", "Startup"},
        {"PreferredExportFormat", "Preset|MP4 (MPEG4-AAC)"},
        {"DorvSplitWidth", "32.000000"},
        {"UILightness_v12beta", "0.088000"},
        {"DocumentThumbnailSize", "512"},
        {"ZavoDocumentFileFormat", "1"},
        {"InvertWheelZoom", "TRUE"},
        {"UseKarvexLibrary", "TRUE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(saved, c.key), c.text) << c.key;
    // The fresh thread count is checked as a range instead of as a text in the table, so the test
    // accepts any value from 1 to 4.
    EXPECT_GE(ZavoGlobals::MaxRenderThreads, 1);
    EXPECT_LE(ZavoGlobals::MaxRenderThreads, 4);
}

// Runs each row as one key loaded into fresh settings and then saved. Rows for the same key sit on
// both sides of a limit where there is one, for example ExportID keeps 100000 but turns 100001
// into 0, while -5 passes because only large values are replaced.
TEST_F(ZavoGlobalsTest, ReadingRulesAndLoadAdjustments)
{
    // QualityFlags shows forced bits: loading 0 gives 542, which is 512 + 16 + 8 + 4 + 2, and
    // loading 1024 gives 1024 + 542 = 1566. Loading 8191 gives 4094, because bits 1 and 4096 are
    // dropped. GapFilling, EditMultipleKeys and DisableAllOpenGL save as FALSE even when a true
    // word was loaded.
    const struct {
        const char* key;
        const char* loaded;
        // Out-of-range values are handled in different ways. UILightness is clamped to 0 to 1, so
        // 5 becomes 1, whereas an unusable ZavoLineWidth such as -0.5 falls back to the fresh
        // 0.005556, and ImageSamplingMode 7 becomes 1. A null here marks a row whose expected
        // result is the fresh value.
        const char* saved;
    } cases[] = {
        {"QualityFlags", "0", "542"},
        {"QualityFlags", "8191", "4094"},
        {"QualityFlags", "1024", "1566"},
        {"GapFilling", "TRUE", "FALSE"},
        {"EditMultipleKeys", "true", "FALSE"},
        {"DisableAllOpenGL", "1", "FALSE"},
        {"InvertWheelZoom", "FALSE", "FALSE"},  // the user's wheel direction holds
        {"ExportID", "100000", "100000"},
        {"ExportID", "100001", "0"},
        {"ExportID", "-5", "-5"},
        {"ZavoDocumentFileFormat", "10", "10"},
        {"AutoSave", "True", "TRUE"},
        {"AutoSave", "yes", "FALSE"},
        {"MarkZero", "0", "FALSE"},
        {"BeginnerMode", "1", "TRUE"},
        {"MaxRenderThreads", "two", nullptr},  // unparsable: the fresh value stays
        {"ProjFPS", "29.5", "29.500000"},
        {"ProjFPS", "fast", "24.000000"},
        {"ZavoColGrid", "300 -4 12 255", "255 0 12 255"},
        {"KeyBindingsFileName", "My keys", "My keys"},
        // Values only a hand-edited file holds are brought back to what the
        // Preferences dialog could have stored.
        {"ImageSamplingMode", "0", "0"},
        {"ImageSamplingMode", "7", "1"},
        {"CurveInterpretation", "0", "0"},
        {"CurveInterpretation", "-3", "1"},
        {"UILightness_v12beta", "0.75", "0.750000"},
        {"UILightness_v12beta", "5", "1.000000"},
        {"UILightness_v12beta", "-2", "0.000000"},
        {"UILightness_v12beta", "nan", "0.088000"},
        {"ZavoLineWidth", "0.5", "0.500000"},
        {"ZavoLineWidth", "nan", "0.005556"},
        {"ZavoLineWidth", "1e300", "0.005556"},
        {"ZavoLineWidth", "-0.5", "0.005556"},
        {"ZavoLineWidth", "1e30", "0.005556"},
        {"ZavoLineWidth", "1000", "1000.000000"},  // 720000 pixels of the fresh frame's height
        {"CharWizLineWidth", "nan", "1.000000"},
        {"MaxTimelineLayers", "0", "2"},
        {"MaxTimelineLayers", "2147483648", "1000000"},
        {"TimelineFrameInterval", "-2147483648", "-1000000"},
        {"MaxRenderCacheFiles", "5000000", "1000000"},
        {"MaxRenderCacheFiles", "-1", "-1"},
        {"MaxRenderThreads", "0", "1"},
        {"MaxRenderThreads", "-7", "1"},
        {"MaxRenderThreads", "64", "64"},  // a limit above this machine's processors travels unchanged
        {"DefaultInterp", "-1", "-1"},  // Copy Previous Key
        {"DefaultInterp", "-7", "-1"},
        {"DefaultInterp", "-2147483648", "-1"},
    };
    for (const auto& c : cases) {
        // A null expectation can't be compared as text, so such a row takes the other branch. That
        // branch looks at MaxRenderThreads alone, so a null row for another key would need its own
        // check.
        if (c.saved) {
            EXPECT_EQ(SavedAfterLoading(c.key, c.loaded), c.saved) << c.key << " " << c.loaded;
        } else {
            // The previous row left its loaded value in the globals, so fresh values are needed
            // before reading the number to compare with.
            ZavoGlobals::AssignFreshValues();
            const int before = ZavoGlobals::MaxRenderThreads;
            // The returned text is ignored because the globals keep the result of the load, and
            // the next line reads it there.
            SavedAfterLoading(c.key, c.loaded);
            EXPECT_EQ(ZavoGlobals::MaxRenderThreads, before) << c.key;
        }
    }
}

// The limit counts characters and not bytes. The accented input is 1500 characters in 3000 bytes,
// and 1024 characters in 2048 bytes must remain; a cut at 1024 bytes would leave just 512 of them.
TEST_F(ZavoGlobalsTest, InsertedTextIsCutToItsFirst1024Characters)
{
    std::string ascii1024(1024, 'a');
    std::string accented1500;
    for (int i = 0; i < 1500; ++i)
        accented1500 += "\xC3\xA9";  // é: two bytes, one character
    std::string accented1024;
    for (int i = 0; i < 1024; ++i)
        accented1024 += "\xC3\xA9";

    // The first row has exactly 1024 characters and must come back whole, which fixes the limit as
    // inclusive.
    const struct {
        std::string loaded, expected;
    } cases[] = {
        {ascii1024, ascii1024},
        {std::string(1500, 'b'), std::string(1024, 'b')},
        {accented1500, accented1024},
    };
    // The size printed on failure is in bytes, so the accented row shows up as 3000.
    for (const auto& c : cases)
        EXPECT_EQ(SavedAfterLoading("InsertTextText", c.loaded.c_str()), c.expected) << c.loaded.size();
}

// The text dialog and the text tools read and change ZavoGlobals::InsertText:
// what a preference file holds reaches that record, and what the user chose
// there is what the next save writes.
TEST_F(ZavoGlobalsTest, TextInsertionKeysLoadIntoAndSaveFromTheTextToolsRecord)
{
    using P = InsertTextParams;
    using Field = std::variant<PF_String P::*, bool P::*, int P::*, float P::*, rgb_color P::*>;
    // Each row ties a preference key to a member of InsertTextParams. The variant holds pointers
    // to members of different types, so one table can cover strings, booleans, numbers and
    // colours.
    const struct {
        const char* key;
        Field field;
        // A text equal to the fresh value would let a row pass even if the key were never loaded
        // or saved. The fresh inserted text is "Text", for instance, so that row uses "Hello".
        const char* text;  // differs from the fresh value
    } cases[] = {
        {"InsertTextFontName", &P::FontName, "DejaVu Serif"},
        {"InsertTextText", &P::Text, "Hello"},
        {"InsertText_Justification", &P::Justification, "2"},
        {"InsertTextFill", &P::Fill, "FALSE"},
        {"InsertTextStroke", &P::Stroke, "TRUE"},
        {"InsertTextOneFill", &P::OneFill, "FALSE"},
        {"InsertText_LineCol", &P::LineCol, "10 20 30 255"},
        {"InsertText_FillCol", &P::FillCol, "200 100 50 255"},
        {"InsertText_LineWidth", &P::LineWidth, "0.010000"},
        {"InsertText_Leading", &P::Leading, "15"},
        {"InsertText_Kerning", &P::Kerning, "-5"},
        {"InsertText_CenterH", &P::CenterH, "FALSE"},
        {"InsertText_MakeLayer", &P::MakeLayer, "TRUE"},
        {"InsertText_TextSize", &P::TextSize, "80"},
        {"InsertText_InheritedStyleName", &P::InheritedStyle1, "Outline"},
        {"InsertText_InheritedStyleName2", &P::InheritedStyle2, "Shadow"},
        {"InsertText_BalloonFlipH", &P::BalloonFlipH, "TRUE"},
    };
    // The record's field as the preference message writes it.
    auto shown = [](const Field& field) {
        // Writing the field under a throwaway key lets PF_Message format it, so the result can be
        // compared directly with the row's text whatever the field's type.
        PF_Message message;
        std::visit([&](auto member) { message.Set("v", ZavoGlobals::InsertText.*member); }, field);
        return Text(message, "v");
    };
    // The reverse of shown: the text is parsed by PF_Message into the field's own type, without
    // going through LoadGlobals.
    auto assign = [](const Field& field, const char* text) {
        PF_Message message;
        message.Set("v", text);
        std::visit([&](auto member) { message.Get("v", &(ZavoGlobals::InsertText.*member)); }, field);
    };
    // Loading and saving are checked separately for each key. A plain round trip would also
    // succeed if both directions used the same wrong field.
    for (const auto& c : cases) {
        ZavoGlobals::AssignFreshValues();
        PF_Message prefs;
        prefs.Set(c.key, c.text);
        ZavoGlobals::LoadGlobals(&prefs);
        EXPECT_EQ(shown(c.field), c.text) << "loading " << c.key;

        // Clears the value that the loading half has just stored, so the saving half depends on
        // the direct assignment alone.
        ZavoGlobals::AssignFreshValues();
        assign(c.field, c.text);
        PF_Message saved;
        ZavoGlobals::SaveGlobals(&saved);
        EXPECT_EQ(Text(saved, c.key), c.text) << "saving " << c.key;
    }
}

TEST_F(ZavoGlobalsTest, PreviousMovieIsForgottenWhenItCannotBeOpened)
{
    // This has to be a writable array, because mkstemp replaces the six X characters in place with
    // the name it chose. It also has to run before the table below copies the path.
    char existing[] = "/tmp/zavoglobals_movieXXXXXX";
    const int fd = mkstemp(existing);
    ASSERT_GE(fd, 0);
    // Only the file's existence is needed, so the descriptor is closed at once. The empty file
    // stays on disk until the end of the test and is enough for the path to be kept.
    close(fd);

    const struct {
        std::string path, expected;
    } cases[] = {
        {"/nonexistent/zavo/movie.mp4", ""},
        {existing, existing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedAfterLoading("PreviousExportedMovie", c.path.c_str()), c.expected) << c.path;
    std::remove(existing);
}

// These two keys are written only when their setting is on or not empty. Saving with them unset
// neither writes nor removes them, so text already in the message stays.
TEST_F(ZavoGlobalsTest, ConditionalKeysSurviveSavesInTheSameMessage)
{
    PF_Message prefs;
    prefs.Set("EnableDebugMenu", "TRUE");
    prefs.Set("publishingPortalURL", "https://portal.example");
    ZavoGlobals::LoadGlobals(&prefs);
    EXPECT_TRUE(ZavoGlobals::EnableDebugMenu);
    EXPECT_STREQ(ZavoGlobals::PubPortalURL.Buffer(), "https://portal.example");

    // Both settings are cleared after the load, so the texts found in prefs afterwards can only be
    // the ones set at the start.
    ZavoGlobals::EnableDebugMenu = false;
    ZavoGlobals::PubPortalURL = "";
    ZavoGlobals::SaveGlobals(&prefs);
    EXPECT_EQ(Text(prefs, "EnableDebugMenu"), "TRUE");
    EXPECT_EQ(Text(prefs, "publishingPortalURL"), "https://portal.example");

    // A new message has no earlier text to keep, which shows that the save itself skipped both
    // keys.
    PF_Message fresh;
    ZavoGlobals::SaveGlobals(&fresh);
    EXPECT_FALSE(fresh.HasKey("EnableDebugMenu"));
    EXPECT_FALSE(fresh.HasKey("publishingPortalURL"));
}

// QuellpakServer is read from preferences but not written back. UseKarvexLibrary is written as
// TRUE even after FALSE was loaded.
TEST_F(ZavoGlobalsTest, LoadOnlyAndSaveOnlyKeys)
{
    PF_Message prefs;
    prefs.Set("QuellpakServer", "https://send.example");
    prefs.Set("UseKarvexLibrary", "FALSE");
    ZavoGlobals::LoadGlobals(&prefs);
    EXPECT_STREQ(ZavoGlobals::QuellpakServer.Buffer(), "https://send.example");

    PF_Message saved;
    ZavoGlobals::SaveGlobals(&saved);
    EXPECT_FALSE(saved.HasKey("QuellpakServer"));
    EXPECT_EQ(Text(saved, "UseKarvexLibrary"), "TRUE");
}

// The startup words make a save write an empty StartupFile_sec, while a real path leaves that key
// out when there is no security data in StartupFileSec.
TEST_F(ZavoGlobalsTest, StartupFileWordsAndPaths)
{
    const struct {
        const char* loaded;
        const char* secKey;  // what "StartupFile_sec" holds after a save into a new message
    } cases[] = {
        {"NoDocument", ""},
        {"Demo", ""},
        {"LastSaved", ""},
        {"/home/user/scene.zavo", "<absent>"},
    };
    for (const auto& c : cases) {
        ZavoGlobals::AssignFreshValues();
        PF_Message prefs;
        prefs.Set("StartupFile", c.loaded);
        ZavoGlobals::LoadGlobals(&prefs);
        EXPECT_STREQ(ZavoGlobals::StartupFile.Buffer(), c.loaded);
        // The loaded message has no StartupFile_sec key, so the pointer must be null for words and
        // paths alike.
        EXPECT_EQ(ZavoGlobals::StartupFileSec, nullptr);
        PF_Message saved;
        ZavoGlobals::SaveGlobals(&saved);
        EXPECT_EQ(Text(saved, "StartupFile"), c.loaded);
        EXPECT_EQ(Text(saved, "StartupFile_sec"), c.secKey) << c.loaded;
    }
}

}  // namespace
