// Which items of the main window's menus are offered and checked.
#include "mainlayercommandstest.h"

#include "animval.h"
#include "mainclipboard.h"
#include "pf_appmode.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "pf_messageids.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// An item missing from the menu bar reads as not enabled, so a false answer alone does not show
// that the item exists.
bool Enabled(MainLayer* layer, int command)
{
    const PF_MenuItem* item = layer->fMenuBar->FindItem(command);
    return item && item->fEnabled;
}

// As with Enabled, a missing item reads as not checked.
bool Checked(MainLayer* layer, int command)
{
    const PF_MenuItem* item = layer->fMenuBar->FindItem(command);
    return item && item->fChecked;
}

}  // namespace

TEST_F(MainLayerCommandsTest, WithoutADocumentOnlyTheFileCommandsThatMakeOneAreOffered)
{
    OpenCommandWindow();
    Layer()->UpdateMenus();
    for (int command :
         {MainCommand::kFileNew, PF_MessageId::kFileOpen, MainCommand::kImportAny, MainCommand::kImportImageSequence})
        EXPECT_TRUE(Enabled(Layer(), command)) << command;
    std::vector<int> off = {MainCommand::kFileClose, MainCommand::kFileSave, MainCommand::kWindowAudioRecording};
    // These loops take every number between two commands, both ends included, so they rely on the
    // order of the command numbers. A command added inside a range is tested here as well.
    for (int command = MainCommand::kEditUndo; command <= MainCommand::kEditSelectConnected; ++command)
        off.push_back(command);
    for (int command = MainCommand::kDrawInsertText; command <= MainCommand::kDrawResetAllPoints; ++command)
        off.push_back(command);
    for (int command = MainCommand::kBoneReleasePoints; command <= MainCommand::kBoneDisableAllKestrianBones; ++command)
        off.push_back(command);
    for (int command : off) {
        // Not every number in the ranges needs to have a menu item; those without one are passed
        // over.
        if (Layer()->fMenuBar->FindItem(command)) {
            EXPECT_FALSE(Enabled(Layer(), command)) << command;
        }
    }
    NewDocument();
    Layer()->UpdateMenus();
    // The same three commands were expected off above, so the new document alone turns them on.
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kFileClose));
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kFileSave));
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kWindowAudioRecording));
}

TEST_F(MainLayerCommandsTest, ResetLayerScaleNormalizationNeedsARealDifference)
{
    const struct {
        float factor;
        // The limit lies between the two middle cases: 1.00005 is 0.00005 away from 1 and counts
        // as no difference, while 1.0002 is 0.0002 away and is offered. A factor below 1 counts
        // too.
        bool enabled;
    } kCases[] = {{1.0f, false}, {1.00005f, false}, {1.0002f, true}, {0.5f, true}};
    OpenCommandWindow();
    NewDocument();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.factor);
        FirstVectorLayer()->SetScaleNormalization(entry.factor);
        Layer()->UpdateMenus();
        EXPECT_EQ(Enabled(Layer(), MainCommand::kEditResetLayerScaleNormalization), entry.enabled);
    }
}

TEST_F(MainLayerCommandsTest, ASmoothJointIsOfferedForBonesNearlyInLine)
{
    const struct {
        float degrees;
        bool enabled;
    } kCases[] = {{9.0f, true},
                  {-9.0f, true},
                  {11.0f, false},
                  {369.0f, true},
                  // An endless stored angle, which no turn taken away makes smaller, counts as none.
                  {std::numeric_limits<float>::infinity(), true},
                  {std::numeric_limits<float>::quiet_NaN(), false}};
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    MeshLayer* layer = VectorLayerInBoneLayer(doc, "Rig");
    M_Skeleton* skeleton = static_cast<BoneLayer*>(layer->Parent())->Skeleton();
    skeleton->AddBone(0);
    // The two selected bones must be parent and child, so that the child's own angle is the bend
    // between them.
    skeleton->Bone(1)->fParent = 0;
    skeleton->Bone(0)->fSelected = true;
    skeleton->Bone(1)->fSelected = true;
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.degrees);
        // The angle is stored in radians, so 9 degrees becomes about 0.157. Infinity and NaN pass
        // through the conversion unchanged and reach the menu's test as they are.
        skeleton->Bone(1)->fAnimAngle.SetValue(0, entry.degrees * std::numbers::pi_v<float> / 180.0f);
        Layer()->UpdateMenus();
        EXPECT_EQ(Enabled(Layer(), MainCommand::kBoneCreateSmoothJointForBonePair), entry.enabled);
    }
}

TEST_F(MainLayerCommandsTest, DesignModeIsCheckedAtFrameZero)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    Layer()->UpdateMenus();
    EXPECT_TRUE(Checked(Layer(), MainCommand::kViewDesignMode));
    // A new document is at frame 0 already: the item is checked but cannot be chosen.
    EXPECT_FALSE(Enabled(Layer(), MainCommand::kViewDesignMode));
    doc->SetCurFrame(4, true, kMuteHonoured);
    Layer()->UpdateMenus();
    EXPECT_FALSE(Checked(Layer(), MainCommand::kViewDesignMode));
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kViewDesignMode));
    Command(MainCommand::kViewDesignMode);
    Layer()->UpdateMenus();
    EXPECT_TRUE(Checked(Layer(), MainCommand::kViewDesignMode));
    // Back at frame 0 the item is checked as at the start, but having been away it now stays
    // enabled. The check mark and the enabled state must therefore be tested separately.
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kViewDesignMode));
}

TEST_F(MainLayerCommandsTest, CopyNeedsTwoSelectedPoints)
{
    OpenCommandWindow();
    NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // One selected point is not enough for Copy; the step to two below changes nothing else.
    SelectPoints(*mesh, {0});
    Layer()->UpdateMenus();
    EXPECT_FALSE(Enabled(Layer(), MainCommand::kEditCopy));
    SelectPoints(*mesh, {0, 1});
    Layer()->UpdateMenus();
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kEditCopy));
    // Being able to copy does not offer Paste; only running the command does, as the next update
    // shows.
    EXPECT_FALSE(Enabled(Layer(), MainCommand::kEditPaste));
    Command(MainCommand::kEditCopy);
    Layer()->UpdateMenus();
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kEditPaste));
}

// Export Again is offered once the document has been exported, also after the
// window had no document; the developer's tests of this document follow the
// encoding its file name gives.
TEST_F(MainLayerCommandsTest, ExportAgainAndTheDocumentTestsFollowTheDocument)
{
    const std::vector<std::string> markers = {MarkerFolder() + "/EnableDebugMenu.txt",
                                              MarkerFolder() + "/EnableTestMenu.txt"};
    // The marker files are empty: it is their presence that counts, not their content.
    for (const std::string& marker : markers)
        std::ofstream(marker) << "";
    // Answers remembered from an earlier test would hide the new markers, so they are dropped
    // before the window is opened.
    PF_AppMode::ForgetAnswers();
    OpenCommandWindow();
    Layer()->UpdateMenus();
    ZavoDoc* doc = NewDocument();
    Layer()->UpdateMenus();
    EXPECT_FALSE(Enabled(Layer(), MainCommand::kFileExportAnimationWithPreviousSettings));
    EXPECT_TRUE(Enabled(Layer(), MainCommand::kDoTest));
    // The flag is set directly in place of a real export. Export Again is then expected for every
    // name below, including none.
    doc->fExportSettings.fLoaded = true;
    const struct {
        const char* name;
        bool roundtrip, loadSave;
    } kCases[] = {{"", false, false}, {"a.orva", true, false}, {"a.zavo", false, true}, {"a.zavoproj", false, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        doc->SetPath(*c.name ? At(c.name).c_str() : "");
        Layer()->UpdateMenus();
        EXPECT_TRUE(Enabled(Layer(), MainCommand::kFileExportAnimationWithPreviousSettings));
        EXPECT_EQ(Enabled(Layer(), MainCommand::kTestRoundtripThisDocument), c.roundtrip);
        EXPECT_EQ(Enabled(Layer(), MainCommand::kTestLoadSaveThisDocument), c.loadSave);
    }
    doc->SetPath("");
    for (const std::string& marker : markers)
        std::filesystem::remove(marker);
    // The answers are dropped again after the markers are gone, so that later tests in this
    // process do not see the developer's menus.
    PF_AppMode::ForgetAnswers();
}

// The onion skins draw on the canvas whether or not the timeline is open: the
// item tells so even while it cannot be chosen.
TEST_F(MainLayerCommandsTest, TheOnionSkinMarkFollowsTheDocumentWithoutATimeline)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    // The precondition of the whole test: with a timeline open, the expectation below that the
    // item is disabled would not be about its absence.
    ASSERT_EQ(Window()->fTimelineWnd, nullptr);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        doc->fOnionsEnabled = on;
        Layer()->UpdateMenus();
        EXPECT_EQ(Checked(Layer(), MainCommand::kViewEnableOnionSkins), on);
        EXPECT_FALSE(Enabled(Layer(), MainCommand::kViewEnableOnionSkins));
    }
}

// The maker's pages wait for the site's real address, with or without a
// document: the placeholder's pages cannot exist.
TEST_F(MainLayerCommandsTest, TheMakersPagesAreOfferedOnceTheSiteHasAnAddress)
{
    const int pages[] = {MainCommand::kHelpOnlineTutorials,          MainCommand::kHelpCommunityForums,
                         MainCommand::kHelpTechnicalSupport,         MainCommand::kHelpOnlineVideoGallery,
                         MainCommand::kHelpDownloadBonusContentPack, MainCommand::kHelpBuyContent,
                         MainCommand::kScriptsOtherPopularScripts,   MainCommand::kScriptsScriptingDocumentation};
    // Updates the menus before looking, so that each call judges the state at that moment.
    auto expectOffered = [&](bool offered) {
        Layer()->UpdateMenus();
        for (const int page : pages)
            EXPECT_EQ(Enabled(Layer(), page), offered) << page;
    };
    OpenCommandWindow();
    expectOffered(false);
    NewDocument();
    expectOffered(false);
    // The address is defined after the window is open, so the menus must read it at each update
    // and not once at the start.
    PF_App::gApp->DefineAppString("/Web/ProductURLSupport", "https://www.hollinworks.org/redirect");
    expectOffered(true);
}

// With keys as the active selection, selected keys offer Cut on any frame;
// otherwise Cut follows what Copy would take, and away from frame 0 only
// while drawing there is allowed.
TEST_F(MainLayerCommandsTest, CutFollowsTheSelectedKeysOrTheCopyableDrawing)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    KeyTimeline timeline;
    // The window borrows a timeline that lives on this test's stack; the pointer is cleared at the
    // end, before the object goes.
    Window()->fTimelineWnd = &timeline;
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    const struct {
        bool keysActive;
        int selectedKeys;
        int frame;
        bool noDrawingAway;
        bool copyable;
        bool offered;
    } kCases[] = {
        {true, 1, 5, true, false, true},    {true, 0, 5, true, true, false},  {true, 0, 0, true, true, true},
        {true, 0, 0, true, false, false},   {true, 0, 5, false, true, true},  {false, 1, 5, true, false, false},
        {false, 1, 5, false, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.keysActive << " keys " << c.selectedKeys << " frame " << c.frame
                                        << " " << c.noDrawingAway << " " << c.copyable);
        ZavoGlobals::ActiveSelectionIsKeyframes = c.keysActive;
        ZavoGlobals::DisableDrawingToolsNonZero = c.noDrawingAway;
        timeline.fSelectedKeys = c.selectedKeys;
        doc->SetCurFrame(c.frame, true, kMuteHonoured);
        // Two points are the least that Copy takes, so this switches between something to copy and
        // nothing.
        if (c.copyable)
            SelectPoints(*mesh, {0, 1});
        else
            SelectPoints(*mesh, {});
        Layer()->UpdateMenus();
        EXPECT_EQ(Enabled(Layer(), MainCommand::kEditCut), c.offered);
    }
    Window()->fTimelineWnd = nullptr;
}

// Points or a layer copied in another instance wait on the system clipboard:
// their paste is offered though this instance copied nothing, and pastes them.
TEST_F(MainLayerCommandsTest, PasteOffersWhatAnotherInstanceCopied)
{
    OpenCommandWindow();
    ZavoDoc* doc = NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}}, false);
    const struct {
        const char* name;
        int copy, paste;
        const char* type;
        // Names the layer's own clipboard for each kind, so that one loop can empty the right one.
        PF_Undoer MainLayer::*own;
        std::function<int()> count;
    } kCases[] = {
        {"points", MainCommand::kEditCopy, MainCommand::kEditPaste, MainClipboard::kPointsType,
         &MainLayer::fPointClipboard, [mesh] { return mesh->CountPoints(); }},
        {"layer", MainCommand::kEditCopyLayer, MainCommand::kEditPasteLayer, MainClipboard::kLayerType,
         &MainLayer::fLayerClipboard, [doc] { return doc->CountLayers(); }},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // The selection is made anew for each case, since the points case has already pasted into
        // the document before the layer case starts.
        doc->SetSelLayer(FirstVectorLayer(), false, true);
        for (int i = 0; i < 2; ++i)
            mesh->Point(i)->fSelected = true;
        Command(entry.copy);
        PF_Undoer& own = Layer()->*entry.own;
        // The text is kept as a copy, because the clipboard it comes from is emptied just below.
        const std::string copied = own.text();
        ASSERT_FALSE(copied.empty());
        own.setText("");  // as in an instance that copied nothing
        // Both places must be empty, the layer's own clipboard and the system's; the check that
        // Paste is off proves it before the text is put back.
        MainClipboard::Clear();
        Layer()->UpdateMenus();
        EXPECT_FALSE(Enabled(Layer(), entry.paste));
        // The text returns only to the system clipboard, under its own type, so an offered Paste
        // can only come from there.
        MainClipboard::Add(entry.type, copied);
        Layer()->UpdateMenus();
        ASSERT_TRUE(Enabled(Layer(), entry.paste));
        const int before = entry.count();
        Command(entry.paste);
        // The count must grow, which shows that the command pasted the text and was not merely
        // offered.
        EXPECT_GT(entry.count(), before);
    }
    // The clipboard belongs to the whole application, so it is emptied to keep this text from
    // offering Paste in later tests.
    QGuiApplication::clipboard()->clear();
}
