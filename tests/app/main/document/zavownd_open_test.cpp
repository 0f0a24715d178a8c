// Opening documents through the window: the roads by kind, activation of an
// open path, links, the document limit, legacy conversion, newer and damaged
// files, duplicate layer identifiers, pictures, Photoshop files and scripts.
#include "zavowndlifecycletest.h"

#include "mediadecodes.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_appmode.h"
#include "pf_audioextractor.h"
#include "pf_baseimage.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "layercomp.h"
#include "layerwnd.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_error.h"
#include "pf_layer.h"
#include "pf_notificationcenter.h"
#include "pf_wnd.h"
#include "ss_texture2.h"
#include "zavocommands.h"
#include "zavoexportsettingsdatabase.h"
#include "zavolayer.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Swaps only the first occurrence of `from`. When `from` is absent the text comes back unchanged
// and nothing reports it, so a caller that depends on the change has to check the result, as the
// newer-file test does by looking for "1999".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A closed triangle filled with `effect`, or with the document style `style`.
M_Shape* AddTexturedTriangle(MeshLayer& layer, M_ShapeStyle* effect, M_Style* style)
{
    // The points form a new curve: the first is added as a lone point and the other two are
    // appended to it. The last curve of the mesh is then taken as the one just made, so the helper
    // can be called again on a layer that already holds a triangle.
    M_Mesh& mesh = *layer.Mesh();
    PF_Vector2 corners[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
    mesh.AddLonePoint(corners[0], 0);
    mesh.AppendPoint(corners[1], 0);
    mesh.AppendPoint(corners[2], 0);
    const int curve = mesh.CountCurves() - 1;
    // Closing the curve gives three points three segments. Segments 0 and 1 join the points in
    // order and segment 2 runs from the last point back to the first. The loop below adds all
    // three as edges, so it relies on the curve being closed.
    mesh.Curve(curve)->fClosed = true;
    auto* shape = new M_Shape(0);
    for (int segment = 0; segment < 3; ++segment)
        shape->AddEdge(curve, segment);
    // `effect` may be null. The textures test passes null together with a style, so that the
    // style's picture can be reached only through the style and not through a fill of the shape's
    // own.
    shape->fMyStyle.fFillStyle = effect;
    if (style) {
        // The shape refers to its style twice, by identifier and by pointer. A pointer means
        // nothing in another run or another document, so a link that has to survive saving and
        // reopening cannot rest on it alone.
        shape->fInheritedStyleName = style->fUUID;
        shape->fInheritedStyle = style;
    }
    mesh.AddShape(shape);
    return shape;
}

}  // namespace

TEST_F(ZavoWndLifeTest, AnOpenPathActivatesItsDocumentAndATemplateOpensAnUntitledCopy)
{
    // Open() leaves the window with no document and SavedDocument() adds one, here at index 0. The
    // New that follows therefore lands at index 1, and every index expected below is counted from
    // there.
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    Send(MainCommand::kFileNew);
    ASSERT_EQ(Window()->CurrentIndex(), 1);
    // The same path is opened twice and only the flag differs. With false the open document comes
    // forward and the count stays at 2. With true a third document appears at index 2, although
    // walk.zavo is already open.
    Window()->OnFileOpen(walk.c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 2);
    EXPECT_EQ(Window()->CurrentIndex(), 0);
    Window()->OnFileOpen(walk.c_str(), true);
    ASSERT_EQ(Window()->DocumentCount(), 3);
    EXPECT_EQ(Window()->CurrentIndex(), 2);
    EXPECT_TRUE(Window()->CurrentDocument()->Path().IsEmpty());
    EXPECT_EQ(CurrentName(), "Untitled.zavo");  // the count rose only at New
    // The answer is the index of the document that owns the path, not of the current one. The copy
    // opened as a template is current at index 2 but has no path, so the path still leads to index
    // 0.
    EXPECT_EQ(Window()->DocumentIsOpen(walk.c_str()), 0);
    EXPECT_EQ(Window()->DocumentIsOpen(nullptr), -1);
    // Two of the three open documents have an empty path at this point, the new one and the
    // template copy. An empty query must still give -1 and not match either of them.
    EXPECT_EQ(Window()->DocumentIsOpen(""), -1);
    EXPECT_EQ(Window()->DocumentIsOpen((walk + "x").c_str()), -1);
}

TEST_F(ZavoWndLifeTest, ALinkOpensItsTargetWhichEntersTheRecentFiles)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    // Closing everything first makes the next open a real load. Were walk.zavo still open, the
    // link would only switch to it, and neither the stored path nor the recent entry would be
    // tested.
    Send(MainCommand::kFileCloseAll);
    std::filesystem::create_symlink(walk, At("link.zavo"));
    Window()->OnFileOpen(At("link.zavo").c_str(), false);
    ASSERT_EQ(Window()->DocumentCount(), 1);
    EXPECT_STREQ(Window()->CurrentDocument()->Path().Buffer(), walk.c_str());
    // An assertion and not an expectation, because the next line reads entry 0 and needs the list
    // to hold one.
    ASSERT_GE(Window()->fRecentFiles.Count(), 1);
    EXPECT_STREQ(Window()->fRecentFiles[0], walk.c_str());
    EXPECT_STREQ(PF_App::gApp->fPrefs.GetString("RecentFile1").Buffer(), walk.c_str());
}

// Another name of an open file is the open document: opening it brings that
// document forward, and another document's Save As onto it is refused.
TEST_F(ZavoWndLifeTest, AnotherNameOfAnOpenFileIsThatDocument)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    const std::string before = Read(walk);
    std::filesystem::create_symlink(walk, At("link.zavo"));
    // A symbolic link can be resolved to its target by name, but a hard link is an equal second
    // entry for the same file. No rewriting of the path leads from hard.zavo to walk.zavo, so this
    // case passes only when the files themselves are compared.
    std::filesystem::create_hard_link(walk, At("hard.zavo"));
    std::filesystem::create_directory(At("sub"));
    Send(MainCommand::kFileNew);
    for (const std::string& name :
         {At("link.zavo"), At("hard.zavo"), At("./walk.zavo"), At("/walk.zavo"), At("sub/../walk.zavo")}) {
        SCOPED_TRACE(name);
        gAlerts.clear();
        // The untitled document at index 1 is brought forward before each open. Without that,
        // index 0 could already be current from the previous name, and the check after the open
        // would prove no switch.
        Window()->OnFileActivate(1, false);
        Window()->OnFileOpen(name.c_str(), false);
        EXPECT_EQ(Window()->DocumentCount(), 2);
        EXPECT_EQ(Window()->CurrentIndex(), 0);
        EXPECT_EQ(Window()->DocumentIsOpen(name.c_str()), 0);

        Window()->OnFileActivate(1, false);
        Window()->CurrentDocument()->SetDirty();
        // The save comes from the other document, the untitled one, which would otherwise end up
        // sharing a file with the open walk.zavo. Afterwards it must still have no path.
        SendWithPath(MainCommand::kFileSaveAs, name);
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, "This document could not be saved!");
        EXPECT_TRUE(Window()->CurrentDocument()->Path().IsEmpty());
        // A refusal has to come before anything is written. The bytes are compared with those read
        // at the start, and the link must still be a link, because a save that replaces its target
        // by name would leave an ordinary file there.
        EXPECT_EQ(Read(walk), before);
        EXPECT_TRUE(std::filesystem::is_symlink(At("link.zavo")));
    }
}

TEST_F(ZavoWndLifeTest, SixtyFourDocumentsOpenAndTheSixtyFifthIsRefused)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    // The saved document counts as the first and this loop adds 62 more, which makes 63. The
    // template open below is the 64th. It has to be a template, since opening the path plainly
    // would switch to the document already open and add nothing.
    for (int i = 1; i < 63; ++i)
        Send(MainCommand::kFileNew);
    Window()->OnFileOpen(walk.c_str(), true);
    EXPECT_EQ(Window()->DocumentCount(), 64);
    EXPECT_TRUE(gAlerts.empty()) << Messages();
    Window()->OnFileOpen(walk.c_str(), true);
    EXPECT_EQ(Window()->DocumentCount(), 64);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "The document walk.zavo could not be opened");
    EXPECT_EQ(gAlerts[0].fExplanation, "The maximum number of supported documents are open.");
    // New is refused too, and the document in front stays.
    gAlerts.clear();
    // Kept as a pointer because the count alone would not show whether the refused New had
    // replaced or switched away from the document in front.
    ZavoDoc* front = Window()->CurrentDocument();
    Send(MainCommand::kFileNew);
    EXPECT_EQ(Window()->DocumentCount(), 64);
    EXPECT_EQ(Window()->CurrentDocument(), front);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fMessage, "A new document could not be created.");
    EXPECT_EQ(gAlerts[0].fExplanation, "The maximum number of supported documents are open.");
}

TEST_F(ZavoWndLifeTest, ALegacyFileOpensUntitledModifiedWithTheNewExtensionOutsideTheRecentFiles)
{
    Open();
    SavedDocument("walk.orva");
    Send(MainCommand::kFileCloseAll);
    ZavoGlobals::ShowDocumentConversionAlert = true;
    // The three opens build on each other. The first shows the notice and leaves its box unticked,
    // so the second shows it again and brings the total to 2. The second ticks the box, so the
    // third shows none and the total stays at 2. The alerts are not cleared between passes, which
    // is why the numbers are running totals.
    const struct {
        bool tick;
        size_t alerts;  // notices shown so far
    } kOpens[] = {{false, 1}, {true, 2}, {false, 2}};
    for (const auto& open : kOpens) {
        AnswerAlert(0, open.tick);
        Window()->OnFileOpen(At("walk.orva").c_str(), false);
        EXPECT_EQ(gAlerts.size(), open.alerts);
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->Path().IsEmpty());
        EXPECT_TRUE(doc->fDirty);
        EXPECT_TRUE(doc->fConvertedOnOpen);
        EXPECT_EQ(CurrentName(), "walk.zavo");
        // The last open raises no notice, so the answer prepared for it goes unused. Clearing the
        // answers keeps a leftover from reaching some later alert.
        gAlertAnswers.clear();
    }
    EXPECT_EQ(gAlerts[0].fMessage, "Zavo Document Conversion");
    EXPECT_EQ(Window()->fRecentFiles.Count(), 0);
    EXPECT_FALSE(ZavoGlobals::ShowDocumentConversionAlert);
}

// A document handed over while the conversion notice is up opens after the
// converted one, and so counts against the limit after it: the window never
// holds more documents than it may.
TEST_F(ZavoWndLifeTest, ADocumentHandedOverDuringTheConversionNoticeOpensAfterIt)
{
    Open();
    SavedDocument("walk.orva");
    const std::string other = SavedDocument("other.zavo");
    Send(MainCommand::kFileCloseAll);
    ZavoGlobals::ShowDocumentConversionAlert = true;
    // Two starting points. From 0 both documents fit, giving 2 with the handed-over one at index
    // 1. From one below the limit, the converted document takes the last place and the handed-over
    // one is refused.
    for (const int before : {0, ZavoWnd::kMaxDocuments - 1}) {
        SCOPED_TRACE(before);
        for (int i = 0; i < Window()->DocumentCount(); ++i)
            Window()->DocumentAt(i)->fDirty = false;  // the converted one closes unasked
        Send(MainCommand::kFileCloseAll);
        ASSERT_EQ(Window()->DocumentCount(), 0);
        for (int i = 0; i < before; ++i)
            Send(MainCommand::kFileNew);
        gAlerts.clear();
        // The hook runs while the notice is up, so the second OnFileOpen is made from within the
        // first. This is the nesting that an open has to withstand: the inner path must wait until
        // the converted document has been counted.
        gWhileAlertShows = [&] { Window()->OnFileOpen(other.c_str(), false); };
        Window()->OnFileOpen(At("walk.orva").c_str(), false);
        // At least one and not exactly one: in the full case the refusal of the second document
        // adds an alert after the notice. That is also why the limit's text is looked for in the
        // last alert and the notice in the first.
        ASSERT_GE(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].fMessage, "Zavo Document Conversion");
        EXPECT_LE(Window()->DocumentCount(), ZavoWnd::kMaxDocuments);
        const bool full = before + 1 == ZavoWnd::kMaxDocuments;
        EXPECT_EQ(Window()->DocumentCount(), full ? before + 1 : before + 2);
        EXPECT_EQ(CurrentName(), full ? "walk.zavo" : "other.zavo");
        EXPECT_EQ(Window()->DocumentIsOpen(other.c_str()), full ? -1 : before + 1);
        if (full) {
            EXPECT_EQ(gAlerts.back().fExplanation, "The maximum number of supported documents are open.");
        }
    }
}
// The developer's format selection mode, switched on by its marker among the
// other developer modes' markers, keeps a legacy file as it is.
TEST_F(ZavoWndLifeTest, InTheFormatSelectionModeALegacyFileOpensUnconverted)
{
    Open();
    const std::string walk = SavedDocument("walk.orva");
    Send(MainCommand::kFileCloseAll);
    // The notice is switched on so that the empty alert list below means something. With it off, a
    // converted file would raise no alert either.
    ZavoGlobals::ShowDocumentConversionAlert = true;
    const std::string marker = std::string(PF_App::gApp->AppPrefsDir().Buffer()) + "/EnableFileFormatSelectionMode.txt";
    Write(marker, "");
    // The modes' answers are remembered once asked. They are dropped after the marker is written,
    // so that the open looks for it anew, and again after the open, so that the answer found here
    // is not carried further.
    PF_AppMode::ForgetAnswers();
    Window()->OnFileOpen(walk.c_str(), false);
    PF_AppMode::ForgetAnswers();
    EXPECT_TRUE(gAlerts.empty()) << Messages();
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->fConvertedOnOpen);
    EXPECT_STREQ(doc->Path().Buffer(), walk.c_str());
}

TEST_F(ZavoWndLifeTest, ANewerFileAsksAndCancelKeepsThePreviousDocumentCurrent)
{
    Open();
    const std::string newer = SavedDocument("newer.zavoproj");
    // The project form of the file is plain text, so its version can be edited in place. The next
    // line makes sure that the edit took hold. If the saved version were no longer 1040, Replaced
    // would change nothing and the test would open an ordinary file.
    Write(newer, Replaced(Read(newer), "\"version\":1040", "\"version\":1999"));
    ASSERT_NE(Read(newer).find("1999"), std::string::npos);
    Send(MainCommand::kFileCloseAll);
    Send(MainCommand::kFileNew);
    // Continue has to stay last. The two cancelling answers leave the single untitled document as
    // it was, while Continue adds one and makes it current, so any entry after it would start from
    // 2 documents.
    const struct {
        int answer;
        int documents;
        const char* current;
    } kAnswers[] = {
        {2, 1, "Untitled.zavo"},              // Cancel
        {kEscapeAnswer, 1, "Untitled.zavo"},  // Escape cancels too, checking for no update
        {0, 2, "newer.zavoproj"},             // Continue
    };
    for (const auto& entry : kAnswers) {
        SCOPED_TRACE(entry.answer);
        gAlerts.clear();
        AnswerAlert(entry.answer);
        Window()->OnFileOpen(newer.c_str(), false);
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, "File version is newer.");
        EXPECT_EQ(Window()->DocumentCount(), entry.documents);
        EXPECT_EQ(CurrentName(), entry.current);
        // The number is the button's index, the same 2 that the first entry answers with. Escape
        // and the Cancel button are thus held to one outcome by the alert itself as well as by the
        // results.
        EXPECT_EQ(gAlerts[0].fEscapeButton, 2) << "Escape presses Cancel";
    }
}

TEST_F(ZavoWndLifeTest, ADamagedOrMissingFileIsReportedAndChangesNothing)
{
    Open();
    Write(At("damaged.zavoproj"), "{\"mime_type\": broken");
    std::filesystem::create_directories(At("folder.zavo"));
    std::filesystem::create_directories(At("folder.png"));
    Write(At("empty.zavo"), "");
    // The length is given because the bytes contain zeros, at which a plain string would end. The
    // 16 bytes are the 8 of the PNG signature, 4 of the chunk length and 4 of the name IHDR, so
    // the file is recognised as a PNG but ends before its dimensions.
    Write(At("cut.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The first four bytes announce a box of 0x14, or 20, bytes, but the file holds 12. The
    // literal is split after \x14 because a hex escape takes in every hex digit that follows, and
    // the f of ftyp is one.
    Write(At("cut.mov"), std::string("\0\0\0\x14" "ftypqt  ", 12));
    // The name carries a percent sign, a tab and a newline. The expected explanation repeats them
    // unchanged, so the path must reach the alert as plain text and never as a format string.
    Write(At("%s odd\tname\n.zavo"), "{");
    // Opening a named pipe for reading normally waits until someone opens it for writing, and
    // nobody does here. An open that did not check the kind of file first would hang the test, so
    // there is one pipe for each road: document, picture, movie and script.
    for (const char* fifo : {"fifo.zavo", "fifo.png", "fifo.mov", "fifo.lua"})
        ASSERT_EQ(mkfifo(At(fifo).c_str(), 0600), 0);
    // A link to itself can never be resolved, and the lookup ends in an error from the system. It
    // must be reported like any other file that cannot be opened.
    std::filesystem::create_symlink(At("loop.zavo"), At("loop.zavo"));
    Send(MainCommand::kFileNew);
    // The controller keeps its own list of documents beside the window's. Comparing its size at
    // the end shows that no failed open left a half-loaded document registered there.
    const size_t controlled = ZavoDocController::sharedController()->fDocuments.size();
    // The explanations come in three forms. Content that was read but not understood gives the
    // path and a heading for the details. What could not be read as a file gives the path alone. A
    // picture or movie that fails to decode gives a fixed sentence without the path.
    const struct {
        std::string path;
        const char* message;
        std::string explanation;  // the file named above the system's text
    } kCases[] = {
        {At("damaged.zavoproj"), "Could not open file.", At("damaged.zavoproj") + "\n\nError details:"},
        {At("gone.zavo"), "Could not open file.", At("gone.zavo")},
        {At("folder.zavo"), "Could not open file.", At("folder.zavo")},
        {"relative.zavo", "Could not open file.", "relative.zavo"},
        {"", "Could not open file.", ""},
        {At("empty.zavo"), "Could not open file.", At("empty.zavo") + "\n\nError details:"},
        {At("%s odd\tname\n.zavo"), "Could not open file.", At("%s odd\tname\n.zavo") + "\n\nError details:"},
        {At("folder.png"), "Could not open file.", At("folder.png")},
        {At("cut.png"), "Could not open file.", "This image file couldn't be opened."},
        {At("cut.mov"), "Could not open file.", "This movie file couldn't be opened."},
        {At("fifo.zavo"), "Could not open file.", At("fifo.zavo")},
        {At("fifo.png"), "Could not open file.", At("fifo.png")},
        {At("fifo.mov"), "Could not open file.", At("fifo.mov")},
        {At("fifo.lua"), "Could not open file.", At("fifo.lua")},
        {At("loop.zavo"), "Could not open file.", At("loop.zavo")},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.path);
        gAlerts.clear();
        Window()->OnFileOpen(entry.path.c_str(), false);
        ASSERT_EQ(gAlerts.size(), 1u) << Messages();
        EXPECT_EQ(gAlerts[0].fMessage, entry.message);
        EXPECT_EQ(gAlerts[0].fExplanation, entry.explanation);
        EXPECT_EQ(Window()->DocumentCount(), 1);
        EXPECT_EQ(CurrentName(), "Untitled.zavo");
    }
    EXPECT_EQ(ZavoDocController::sharedController()->fDocuments.size(), controlled);
}

// Paths handed over by another process open in turn; an empty one (two tabs
// in a row) is reported as a file that cannot be opened, and only the bytes
// the sender counted are read.
TEST_F(ZavoWndLifeTest, HandedOverPathsOpenInTurnAndAnEmptyOneIsReported)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    Send(MainCommand::kFileClose);
    ASSERT_EQ(Window()->DocumentCount(), 0);
    gAlerts.clear();
    const std::string data = std::string(ZavoWnd::kOpenFilesMarker) + "\t\t" + walk + "\tjunk";
    // The buffer goes on past the length passed here. After the marker, the counted part holds an
    // empty entry and then walk.zavo, which gives one alert and one document. Reading on into
    // "junk" would raise a second alert for a file that cannot be opened.
    Window()->OnCopyData(data.data(), static_cast<int>(data.size() - std::strlen("\tjunk")));
    ASSERT_EQ(gAlerts.size(), 1u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, "Could not open file.");
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(Window()->DocumentIsOpen(walk.c_str()), 0);
}

TEST_F(ZavoWndLifeTest, DuplicateLayerIdentifiersAreRenewedOnTheLaterCopies)
{
    Open();
    // The file is damaged on purpose by giving the second layer the first one's identifier before
    // saving. It is done without and with a layer comp, because the repair is silent in the first
    // case and announced by one alert in the second.
    for (const bool withComp : {false, true}) {
        SCOPED_TRACE(withComp);
        Send(MainCommand::kFileNew);
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* second = new MeshLayer();
        second->SetDoc(doc);
        doc->Root()->AddLayer(second, true);
        second->SetName("Layer 2");
        const PF_String shared(doc->Layer(0)->UUID());
        second->fUUID = shared;
        if (withComp)
            doc->AddLayerCompWithName("Comp");
        const std::string path = At(withComp ? "comp.zavo" : "plain.zavo");
        ASSERT_TRUE(SaveCurrentDocument(path));
        Send(MainCommand::kFileCloseAll);
        gAlerts.clear();
        Window()->OnFileOpen(path.c_str(), false);
        ZavoDoc* opened = Window()->CurrentDocument();
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->CountLayers(), 2);
        // The walk goes from the last top-level layer: the first keeps its identifier.
        EXPECT_STREQ(opened->Layer(1)->UUID(), shared.Buffer());
        EXPECT_STRNE(opened->Layer(0)->UUID(), shared.Buffer());
        // The repair exists only in memory, so the document counts as modified even though it has
        // just been opened.
        EXPECT_TRUE(opened->fDirty);
        EXPECT_EQ(gAlerts.size(), withComp ? 1u : 0u) << Messages();
        Send(MainCommand::kFileCloseAll);
    }
}

TEST_F(ZavoWndLifeTest, PicturesAndPhotoshopFilesBecomeNewDocuments)
{
    Open();
    // Both files are made by an external tool. A machine without it skips the test instead of
    // failing it.
    if (system(("convert -size 8x6 xc:red '" + At("walk.png") + "' && convert -size 8x6 xc:blue '" + At("walk.psd") +
                "'")
                   .c_str()) != 0)
        GTEST_SKIP() << "needs ImageMagick";
    Window()->OnFileOpen(At("walk.png").c_str(), false);
    ZavoDoc* picture = Window()->CurrentDocument();
    ASSERT_TRUE(picture);
    EXPECT_EQ(CurrentName(), "walk.zavo");
    EXPECT_TRUE(picture->Path().IsEmpty());
    EXPECT_EQ(picture->Width(), 8);
    EXPECT_EQ(picture->Height(), 6);
    ASSERT_EQ(picture->CountLayers(), 1);
    EXPECT_STREQ(picture->Layer(0)->Name(), "walk.png");
    EXPECT_FLOAT_EQ(picture->Layer(0)->fShadowOffset.GetValue(0), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(picture->Layer(0)->fShadingBlur.GetValue(0), 1.0f / 15.0f);
    EXPECT_EQ(picture->SelLayer(), picture->Layer(0));

    int layersPanelsAskedFor = 0;
    Window()->fParts.layers = [&](ZavoWnd*, ZavoDoc*) -> ZavoLayersPanel* {
        ++layersPanelsAskedFor;
        return nullptr;
    };
    Window()->OnFileOpen(At("walk.psd").c_str(), false);
    ZavoDoc* layered = Window()->CurrentDocument();
    // The picture's document is still open, so its address cannot have been reused. Different
    // pointers therefore mean that a new document was made.
    ASSERT_NE(layered, picture);
    ASSERT_GE(layered->CountLayers(), 1);
    EXPECT_STREQ(layered->Layer(0)->Name(), "Layer 1");
    EXPECT_EQ(layered->Layer(0)->LayerType(), LT_VECTOR);
    // The image import of the layers goes through the layers panel, which the
    // window asks for first (here a stand-in that makes none).
    EXPECT_EQ(layersPanelsAskedFor, 1);
    EXPECT_EQ(Window()->fRecentFiles.Count(), 0);
}

// A document made from a Photoshop file may be closed from its tab while the
// file's layers are read into it: it closes once they are, and the open does
// nothing more with it.
TEST_F(ZavoWndLifeTest, APhotoshopDocumentClosedWhileItsLayersAreReadClosesAfter)
{
    Open();
    if (system(("convert -size 8x6 xc:blue '" + At("walk.psd") + "'").c_str()) != 0)
        GTEST_SKIP() << "needs ImageMagick";
    ZavoDoc* closed = nullptr;
    // With an interval of 0 the timer fires on each turn of the event loop. While OnFileOpen is
    // running, such turns happen only if the open itself serves the loop, which is how the close
    // gets in during the reading.
    QTimer closeFromTab;
    QObject::connect(&closeFromTab, &QTimer::timeout, [&] {
        ZavoDoc* doc = Window()->CurrentDocument();
        // Three conditions hold the close back: it has not been sent yet, a document exists, and
        // the progress dialog is up. The first makes it happen once although the timer keeps
        // firing. The last two place it in the middle of the import.
        if (closed || !doc || !ShownProgressDialog())
            return;
        closed = doc;
        PF_Message notice(AppNotice::kDocumentClosed);
        notice.SetPtr("ZavoDoc", doc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    });
    closeFromTab.start(0);
    // The hook answers the question about saving with button 1, so that the close goes through
    // without writing a file. Other alerts get their default button.
    PF_SetAlertHook([](PF_AlertInfo& info) {
        return info.fMessage.BeginsWith("Save changes") ? 1 : info.fDefaultButton;  // Don't Save
    });
    Window()->OnFileOpen(At("walk.psd").c_str(), false);
    closeFromTab.stop();
    // Only compared with null, to prove that the timer did its work. The document it points to has
    // been closed by now, so it must not be read through this pointer.
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(Window()->DocumentCount(), 0);
}

// A frame beyond a document's limit could be saved but not read again.
TEST_F(ZavoWndLifeTest, APictureLargerThanAFrameMayBeGetsAFrameOfItsProportionsWithinTheLimit)
{
    Open();
    // The longer side is brought to 32768 and the other follows. 40000 by 4 is scaled by 0.8192,
    // and 4 becomes 3.28, hence 3. 2 by 65536 is halved to 1 by 32768. The last picture lies
    // exactly on the limit and keeps its size.
    const struct {
        int width, height;
        int frameWidth, frameHeight;
    } kCases[] = {{40000, 4, 32768, 3}, {2, 65536, 1, 32768}, {32768, 3, 32768, 3}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.width);
        // The width goes into the file names, and it differs in each case, so no case overwrites
        // another's picture or document.
        const std::string picture = At("picture" + std::to_string(entry.width) + ".png");
        QImage image(entry.width, entry.height, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(picture), "PNG"));
        Window()->OnFileOpen(picture.c_str(), false);
        ZavoDoc* doc = Window()->CurrentDocument();
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->Width(), entry.frameWidth);
        EXPECT_EQ(doc->Height(), entry.frameHeight);
        const std::string saved = At("picture" + std::to_string(entry.width) + ".zavo");
        ASSERT_TRUE(SaveCurrentDocument(saved));
        // Loaded straight into a document of its own, without the window, so that the file is
        // really read. The window would find the path already open and only switch to it.
        ZavoDoc reopened;
        PF_Error* error = nullptr;
        EXPECT_TRUE(reopened.Load(saved.c_str(), true, false, &error)) << (error ? error->Reason().Buffer() : "");
        // The error object belongs to the caller. It stays null when the load succeeds, and
        // deleting null does nothing.
        delete error;
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

// The pictures a document shows decode on the open's worker, so that the
// canvas's first draw finds them ready and the window waits for none; one
// switched off decodes there too.
TEST_F(ZavoWndLifeTest, AnOpenedDocumentsShownPicturesDecodeOnTheOpensWorker)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* made = Window()->CurrentDocument();
    for (const std::string name : {"shown.png", "hidden.png"}) {
        WriteSettledPicture(At(name));
        auto* layer = new ImageLayer();
        layer->SetDoc(made);
        made->Root()->AddLayer(layer, true);
        layer->SetSourceImage(At(name).c_str());
        layer->SetName(name.c_str());
        layer->SetVisible(name == "shown.png");
    }
    const std::string path = At("pictures.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    made->fDirty = false;
    Send(MainCommand::kFileClose);

    // The event processing is part of what is observed. If the open left a picture undecoded, the
    // first draw would have to decode it on the main thread and the entry would no longer say
    // false.
    const std::vector<Decode> decodes = DecodesOf([&] {
        Window()->OnFileOpen(path.c_str(), false);
        ProcessEvents();  // the canvas's first draw
    });
    // The order in this list is that of the names, not of the decoding: the hidden picture stands
    // first although it is decoded after the shown one. The comparison proves which pictures were
    // decoded and where, but not in which order.
    EXPECT_EQ(decodes, (std::vector<Decode>{{"hidden.png", false}, {"shown.png", false}}));
    ZavoDoc* opened = Window()->CurrentDocument();
    ASSERT_NE(opened, nullptr);
    const auto* shown = dynamic_cast<ImageLayer*>(opened->LayerByName("shown.png"));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Image()->fPixels, nullptr);
}

// A layer switched off has its picture decoded on the open's worker as well,
// after the shown ones: shown later, by its eye in the layers panel or by a key
// of its visibility, it is drawn without a decode on the main thread.
TEST_F(ZavoWndLifeTest, AnOpenedDocumentsHiddenPicturesShowWithoutADecodeOnTheMainThread)
{
    Open();
    // The first way of showing a layer sends a click to the layers window, so that window has to
    // exist before the loop starts.
    if (!Window()->fLayerWnd)
        Send(MainCommand::kWindowLayers);
    ASSERT_NE(dynamic_cast<LayerWnd*>(Window()->fLayerWnd), nullptr);
    Send(MainCommand::kFileNew);
    ZavoDoc* made = Window()->CurrentDocument();
    for (const std::string name : {"eye.png", "keyed.png"}) {
        WriteSettledPicture(At(name));
        auto* layer = new ImageLayer();
        layer->SetDoc(made);
        made->Root()->AddLayer(layer, true);
        layer->SetSourceImage(At(name).c_str());
        layer->SetName(name.c_str());
    }
    made->LayerByName("eye.png")->SetVisible(false);
    ZavoLayer* keyed = made->LayerByName("keyed.png");
    // The keys hide the layer from frame 0 and show it from frame 5, so it is hidden when the
    // document opens. Moving to frame 5 is then the second way of showing it. The other layer has
    // no keys and is simply switched off.
    keyed->fVisibility.SetValue(0, false);
    keyed->fVisibility.SetValue(5, true);
    const std::string path = At("hidden.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    made->fDirty = false;
    Send(MainCommand::kFileClose);

    const struct {
        const char* way;
        std::function<void(ZavoDoc&)> show;
    } kWays[] = {
        {"the eye",
         [&](ZavoDoc& doc) {
             PF_Message click(LayerCommand::kVisibilityClick);
             click.SetPtr("layer", doc.LayerByName("eye.png"));
             dynamic_cast<LayerWnd*>(Window()->fLayerWnd)->HandleMessage(&click);
         }},
        {"a visibility key", [](ZavoDoc& doc) { doc.SetCurFrame(5, true, kMuteHonoured); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        ZavoDoc* opened = nullptr;
        // The showing and the redraw take place inside the observed stretch, so a decode put off
        // until then would be recorded. Each way shows only one of the two layers, yet both
        // pictures are expected each time, because they decode with the open whether shown or not.
        const std::vector<Decode> decodes = DecodesOf([&] {
            Window()->OnFileOpen(path.c_str(), false);
            ProcessEvents();
            opened = Window()->CurrentDocument();
            way.show(*opened);
            Window()->RedrawViews();
            ProcessEvents();
        });
        EXPECT_EQ(decodes, (std::vector<Decode>{{"eye.png", false}, {"keyed.png", false}}));
        // Showing a layer may leave the document modified. Clearing the mark lets the close go
        // through without a question, and the next way then loads the file afresh.
        opened->fDirty = false;
        Send(MainCommand::kFileClose);
    }
}

// So do the pictures of the texture effects that shapes fill with, their own or
// a document style's, those of a layer switched off after the shown ones.
TEST_F(ZavoWndLifeTest, AnOpenedDocumentsShownTexturesDecodeOnTheOpensWorker)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* made = Window()->CurrentDocument();
    for (const char* name : {"own.png", "styled.png", "hidden.png"})
        WriteSettledPicture(At(name));
    auto* style = new M_Style(0);
    auto* styled = new SS_Texture2();
    styled->SetPath(At("styled.png").c_str());
    style->fFillStyle = styled;
    made->AddStyle(style);
    // The shown layer gets two triangles, one with a texture of its own and one filled through the
    // document style. The hidden layer gets one. That makes three pictures reached by three
    // different roads, each with its own file name.
    for (const bool shown : {true, false}) {
        auto* layer = new MeshLayer();
        layer->SetDoc(made);
        made->Root()->AddLayer(layer, true);
        layer->SetName(shown ? "shown" : "hidden");
        layer->SetVisible(shown);
        auto* own = new SS_Texture2();
        own->SetPath(At(shown ? "own.png" : "hidden.png").c_str());
        AddTexturedTriangle(*layer, own, nullptr);
        if (shown)
            AddTexturedTriangle(*layer, nullptr, style);
    }
    const std::string path = At("textures.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    made->fDirty = false;
    Send(MainCommand::kFileClose);

    const std::vector<Decode> decodes = DecodesOf([&] {
        Window()->OnFileOpen(path.c_str(), false);
        ProcessEvents();  // the canvas's first draw
    });
    EXPECT_EQ(decodes, (std::vector<Decode>{{"hidden.png", false}, {"own.png", false}, {"styled.png", false}}));
}

// The sound of a movie a document shows decodes once while it opens, on the
// open's worker: the layer's load reads it, and opening the movie keeps it.
TEST_F(ZavoWndLifeTest, AnOpenedDocumentsMovieSoundDecodesOnceOnTheOpensWorker)
{
    Open();
    if (!WriteSettledMovie(At("clip.mp4")))
        GTEST_SKIP() << "needs ffmpeg";
    Send(MainCommand::kFileNew);
    ZavoDoc* made = Window()->CurrentDocument();
    auto* layer = new ImageLayer();
    layer->SetDoc(made);
    made->Root()->AddLayer(layer, true);
    layer->SetSourceImage(At("clip.mp4").c_str());
    layer->SetName("clip");
    const std::string path = At("movie.zavo");
    ASSERT_TRUE(SaveCurrentDocument(path));
    made->fDirty = false;
    Send(MainCommand::kFileClose);

    // The second argument replaces the observer that DecodesOf uses elsewhere in these tests, so
    // this list records sound decodes and not pictures.
    const std::vector<Decode> decodes = DecodesOf(
        [&] {
            Window()->OnFileOpen(path.c_str(), false);
            ProcessEvents();
        },
        PF_AudioExtractor::SetDecodeObserver);
    // One entry is the point of the test. If the layer's load and the opening of the movie each
    // decoded the sound, the clip would be listed twice.
    EXPECT_EQ(decodes, (std::vector<Decode>{{"clip.mp4", false}}));
    const auto* opened = static_cast<const AudioLayer*>(Window()->CurrentDocument()->LayerByName("clip"));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->Extractor() && opened->Extractor()->fSampleCount > 0);
}

TEST_F(ZavoWndLifeTest, AScriptFileRunsOnANewDocumentTwoSecondsLaterOnce)
{
    Open();
    Write(At("run.lua"), "function ZavoScript(si) end\n");
    Window()->OnFileOpen(At("run.lua").c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    EXPECT_EQ(CurrentName(), "Untitled.zavo");
    // A timer identifier of 0 means that none is pending. It is set right after the open and must
    // be 0 again once 2.1 seconds have passed, just beyond the two-second delay. A timer that kept
    // running would start the script again.
    EXPECT_NE(Window()->fLuaScriptTimer, 0u);
    Advance(2.1);
    EXPECT_EQ(Window()->fLuaScriptTimer, 0u);
}

TEST_F(ZavoWndLifeTest, AMovieBecomesADocumentOfItsSizeRateAndLength)
{
    Open();
    // One second at 10 frames a second, 32 by 24 pixels. These are the numbers that the new
    // document's size and rate are checked against below.
    if (system(("ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x24:d=1 -r 10 -pix_fmt yuv420p '" +
                At("clip.mp4") + "'")
                   .c_str()) != 0)
        GTEST_SKIP() << "needs ffmpeg";
    Window()->OnFileOpen(At("clip.mp4").c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(CurrentName(), "clip.zavo");
    EXPECT_EQ(doc->Width(), 32);
    EXPECT_EQ(doc->Height(), 24);
    EXPECT_FLOAT_EQ(doc->Fps(), 10.0f);
    EXPECT_EQ(doc->StartFrame(), 1);
    // As many frames as FFmpeg's own reader counts.
    std::string counted;
    if (FILE* probe = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                             "-of csv=p=0 '" + At("clip.mp4") + "'")
                                .c_str(),
                            "r")) {
        // The buffer starts out zeroed and `counted` is filled only when a line was read. If
        // ffprobe is missing or prints nothing, the string stays empty and the assertion below
        // stops the test before std::stoi could throw on it.
        char line[64] = {};
        if (fgets(line, sizeof line, probe))
            counted = line;
        pclose(probe);
    }
    ASSERT_FALSE(counted.empty());
    // Frames are numbered from 1, so the number of the last frame equals the count of frames.
    EXPECT_EQ(doc->EndFrame(), std::stoi(counted));
    ASSERT_EQ(doc->CountLayers(), 1);
    EXPECT_STREQ(doc->Layer(0)->Name(), "clip.mp4");
    EXPECT_EQ(Window()->fRecentFiles.Count(), 0);
    // A damaged movie is reported.
    Write(At("broken.mp4"), "not a movie");
    Window()->OnFileOpen(At("broken.mp4").c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    // The alerts were not cleared after the first movie, so a single one here also shows that the
    // good movie raised none.
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fExplanation, "This movie file couldn't be opened.");
}

// A header may claim any number of frames: the document made from such a movie
// is no longer than the file could hold, and one whose pictures are larger than
// a picture may be is refused as unreadable.
TEST_F(ZavoWndLifeTest, AMovieClaimingHugeCountsOrPicturesOpensWithinWhatTheFileHolds)
{
    Open();
    if (system(("ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x24:r=10 -frames:v 10 -c:v mjpeg '" +
                At("plain.avi") + "'")
                   .c_str()) != 0)
        GTEST_SKIP() << "needs ffmpeg";
    const std::string plain = Read(At("plain.avi"));
    // Writes the four bytes lowest first, as AVI headers store numbers. 20000 is 0x4E20 and
    // becomes 20 4E 00 00.
    const auto putLittleEndian = [](std::string* bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            (*bytes)[at + size_t(i)] = char(value >> (8 * i));
    };
    std::string billions = plain;
    // The 8 skips the chunk's name and its size. In the main header the total number of frames
    // lies 16 bytes further on, and in the stream header the length lies 32 bytes on. Both are
    // raised so that they agree. Two billion still fits a signed 32-bit number.
    putLittleEndian(&billions, billions.find("avih") + 8 + 16, 2000000000u);
    putLittleEndian(&billions, billions.find("strh") + 8 + 32, 2000000000u);
    std::string huge = plain;
    // The width and height are stored twice, in the main header at 32 and 36 and in the stream's
    // bitmap header at 4 and 8. All four are changed so that the headers do not contradict each
    // other.
    for (const size_t at : {huge.find("avih") + 8 + 32, huge.find("avih") + 8 + 36, huge.find("strf") + 8 + 4,
                            huge.find("strf") + 8 + 8})
        putLittleEndian(&huge, at, 20000u);
    // Each JPEG frame also states its size. After the marker FF C0 come 2 bytes of length and 1 of
    // precision, so height and width start at offset 5. JPEG stores the high byte first, hence 4E
    // 20 for 20000. Four bytes replace four, so nothing else in the file moves.
    for (size_t at = huge.find("\xff\xc0"); at != std::string::npos; at = huge.find("\xff\xc0", at + 2))
        huge.replace(at + 5, 4, "\x4e\x20\x4e\x20");

    Write(At("billions.avi"), billions);
    Window()->OnFileOpen(At("billions.avi").c_str(), false);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Width(), 32);
    // The exact number is left open. The ten frames really present must be reachable, and since a
    // stored frame takes at least one byte, there cannot be more frames than the file has bytes.
    EXPECT_GE(doc->EndFrame(), 10);
    EXPECT_LE(doc->EndFrame(), int(billions.size()));

    Write(At("huge.avi"), huge);
    Window()->OnFileOpen(At("huge.avi").c_str(), false);
    EXPECT_EQ(Window()->DocumentCount(), 1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].fExplanation, "This movie file couldn't be opened.");
}

// A movie's sound decodes on a worker while a modal progress dialog with
// Cancel keeps the window waiting, the main loop served; a cancelled decode
// opens nothing and reports nothing.
TEST_F(ZavoWndLifeTest, AMoviesSoundDecodesBehindAProgressDialogAndCancelOpensNothing)
{
    Open();
    const std::string movie = At("clip.mp4");
    if (!WriteSettledMovie(movie))
        GTEST_SKIP() << "needs ffmpeg";
    const struct {
        bool cancel;
        int documentsAdded;
    } kCases[] = {{true, 0}, {false, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cancel ? "cancelled" : "decoded");
        const int before = Window()->DocumentCount();
        bool returned = false, served = false, cancellable = false;
        // Queued before the open, so it runs on the first turn of the event loop. If the open
        // blocked without serving the loop, it would run only in ProcessEvents at the end of the
        // pass. By then `returned` is true, so `served` would stay false and fail the check.
        QTimer::singleShot(0, [&] {  // the dialog's first pass of the loop
            served = !returned;
            PF_ProgressDialog* progress = ShownProgressDialog();
            cancellable = progress && progress->fCancellable;
            if (progress && c.cancel) {
                PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
                progress->HandleMessage(&cancel);
            }
        });
        Window()->OnFileOpen(movie.c_str(), false);
        returned = true;
        EXPECT_TRUE(served) << "the main loop waited for the decode";
        EXPECT_TRUE(cancellable);
        ASSERT_EQ(Window()->DocumentCount(), before + c.documentsAdded);
        if (!c.cancel) {
            const auto* layer = static_cast<const AudioLayer*>(Window()->CurrentDocument()->Layer(0));
            EXPECT_TRUE(layer->Extractor() && layer->Extractor()->fSampleCount > 0);
        }
        // Runs whatever is still queued before the pass ends. The queued function refers to
        // variables of this pass and must not outlive them.
        ProcessEvents();
    }
    EXPECT_TRUE(gAlerts.empty());
}

// A document handed over while a picture or a movie's sound decodes behind its
// progress dialog opens once the new document is in, and not later.
TEST_F(ZavoWndLifeTest, ADocumentHandedOverWhileAPictureOrMovieDecodesOpensAfterIt)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(At("walk.png")), "PNG"));
    const bool movie = WriteSettledMovie(At("clip.mp4"));
    const struct {
        const char* file;
        const char* name;
    } kCases[] = {{"walk.png", "walk.zavo"}, {"clip.mp4", "clip.zavo"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.file);
        // The movie comes second in the table, so the picture case has already been checked when a
        // machine without ffmpeg skips the rest.
        if (!movie && std::strcmp(entry.file, "clip.mp4") == 0)
            GTEST_SKIP() << "needs ffmpeg";
        // This runs inside the other open, while its dialog serves the loop. The order of names
        // below then shows that the handed-over document waited: it stands second although its
        // open was asked for before the first one had finished.
        QTimer::singleShot(0, [&] { Window()->OnFileOpen(other.c_str(), false); });
        Window()->OnFileOpen(At(entry.file).c_str(), false);
        ASSERT_EQ(Window()->DocumentCount(), 2);
        EXPECT_EQ(Names(), (std::vector<std::string>{entry.name, "other.zavo"}));
        // The new document has no file yet, so closing it would raise a question. With the marks
        // cleared, the loop below closes one document each time round and ends at zero.
        for (int i = 0; i < Window()->DocumentCount(); ++i)
            Window()->DocumentAt(i)->fDirty = false;
        while (Window()->DocumentCount() > 0)
            Window()->OnFileClose();
    }
    EXPECT_TRUE(gAlerts.empty()) << Messages();
}

TEST_F(ZavoWndLifeTest, TheOpenPanelOffersDocumentsScriptsMoviesAndPictures)
{
    // The picture formats in the middle come from the image reader's own list, so this expectation
    // follows that list when it changes. Only the fixed parts before and after it need to be kept
    // in step by hand.
    EXPECT_EQ(std::string(ZavoWnd::OpenPanelPatterns().Buffer()),
              "*.zavo;*.zavoproj;*.orvia;*.orviaproj;*.orva;*.dorv;*.glintreel;*.zavobrush;*.orviastyle;*.zavostyle;"
              "*.lua;*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif;" +
                  std::string(PF_ImageIo::_ReadFormatList.Buffer()) + ";*.tif;*.tiff;*.exr;*.psd");
}

// A document exported in an earlier session takes its file's last export
// settings, so Export Animation With Previous Settings can repeat it; a
// template of it and other files take none.
TEST_F(ZavoWndLifeTest, AReopenedDocumentTakesTheSettingsOfItsLastExport)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    const std::string run = SavedDocument("run.zavo");
    Send(MainCommand::kFileCloseAll);
    // The settings file's folder is created first, so that the record can be saved even when the
    // folder does not exist yet.
    std::filesystem::create_directories(PF_Path(PF_App::gApp->ExporterSettingsPath()).Parent().Buffer());
    {
        // The block ends the database's life before any document is opened, so what the window
        // recalls has to come from the saved file. The record itself is handed over to the
        // database, which is why the values are filled in beforehand.
        ZavoExportSettingsDatabase database(PF_App::gApp->ExporterSettingsPath().Buffer());
        auto record = std::make_unique<ZavoExportSettings>();
        record->fRenderOptions.startFrame = 4;
        record->fRenderOptions.endFrame = 9;
        record->fRenderOptions.savePath = PF_Path(At("walk.mp4").c_str());
        record->fLoaded = true;
        database.SetSettings(walk.c_str(), std::move(record));
        ASSERT_TRUE(database.Save());
    }
    // The second case opens walk.zavo as a template while it is already open from the first. It
    // therefore gives a new untitled document and not a switch to one that has its settings, and
    // it must have none of its own.
    const struct {
        const std::string& path;
        bool asTemplate;
        bool recalled;
    } kCases[] = {{walk, false, true}, {walk, true, false}, {run, false, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path + (c.asTemplate ? " as template" : ""));
        Window()->OnFileOpen(c.path.c_str(), c.asTemplate);
        const ZavoExportSettings& settings = Window()->CurrentDocument()->fExportSettings;
        EXPECT_EQ(settings.fLoaded, c.recalled);
        if (c.recalled) {
            EXPECT_EQ(settings.fRenderOptions.startFrame, 4);
            EXPECT_EQ(settings.fRenderOptions.endFrame, 9);
            EXPECT_STREQ(settings.fRenderOptions.savePath.Buffer(), At("walk.mp4").c_str());
        }
    }
}

// A document that becomes current brings the main window to the front, also
// when it was asked for from a floating window: a New or an open path already
// open (which only switches to it).
TEST_F(ZavoWndLifeTest, ADocumentThatBecomesCurrentBringsTheWindowToTheFront)
{
    Open();
    const std::string walk = SavedDocument("walk.zavo");
    PF_Wnd floating("floating", PF_Rect(100, 100, 299, 199), true, 0, nullptr);
    auto* layer = new PF_Layer();
    // The layer covers the whole window: the rectangle includes both its edges, so 100 to 299 is
    // 200 wide and 100 to 199 is 100 high.
    layer->SetShape(200, 100);
    floating.AddLayer(layer);
    floating.Show();
    // Activation reaches the application through the event loop, so the events are processed
    // before asking which window is active. Without that, the answer could still be the window
    // before the change.
    const auto Front = [] {
        ProcessEvents();
        return QApplication::activeWindow();
    };
    const auto* window = static_cast<QWidget*>(Window()->fSystemWindow);
    // The order matters. New leaves walk.zavo open but no longer current, which gives the second
    // case a document to switch back to. That is why index 0 is expected at the end.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"new", [&] { Send(MainCommand::kFileNew); }},
        {"open path", [&] { Window()->OnFileOpen(walk.c_str(), false); }},
    };
    for (const auto& [name, makeCurrent] : cases) {
        SCOPED_TRACE(name);
        floating.BringToFront();
        // Checked before each action. If the floating window had not come to the front, the main
        // window might be active already and the test would pass without anything having moved it.
        ASSERT_EQ(Front(), static_cast<QWidget*>(floating.fSystemWindow));
        makeCurrent();
        EXPECT_EQ(Front(), window);
    }
    EXPECT_EQ(Window()->CurrentIndex(), 0);
}
