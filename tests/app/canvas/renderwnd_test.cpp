// The render preview window: its shape, its zoom field, the cached renders,
// the saves, the GIF palette, closing during the render and the remembered
// state.
#include "renderwnd.h"
#include "renderpreviewtest.h"

#include "desktoprequests.h"
#include "filesizelimit.h"
#include "otherlayerstestsupport.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_popupmenu.h"
#include "pf_shortbutton.h"
#include "pf_textcontrol.h"
#include "renderlayer.h"
#include "renderview.h"
#include "renderwndstate.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the bare entry names in a folder, whether they stand for files, folders or links. A
// missing folder yields an empty set, so a test can state that nothing was cached without caring
// whether the cache folder exists.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    // Iterating a folder that does not exist would throw and end the test, hence the check first.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Adds two things to the base fixture: a window state that outlives the windows a test opens one
// after another, and the reveal hook put back after each test.
class RenderWndTest : public RenderPreviewTest {
protected:
    void SetUp() override
    {
        RenderPreviewTest::SetUp();
        fReveal = RenderWnd::sReveal;
    }
    void TearDown() override
    {
        // sReveal is static and a test may set it to a lambda holding references to its own
        // locals. Left in place, it would dangle in the tests that follow.
        RenderWnd::sReveal = fReveal;
        RenderPreviewTest::TearDown();
    }
    // Runs the window as the command does: modal until the render is done
    // and the next progress tick has ended the run.
    void RunToTheEnd(RenderWnd* window)
    {
        // The answer has to be queued before Run, which does not return until the modal run ends.
        // The callback then works from inside that run: it turns the main loop until the render is
        // done, then moves the clock on by half a second so the progress tick can end the run.
        Answer(PF_ModalAnswer::Callback("dialog", [this, window](PF_ModalRun&) {
            // A failed ASSERT leaves just this lambda, not the test, so after a timeout the clock
            // is not advanced.
            ASSERT_TRUE(WaitUntil([window] { return window->RenderDone(); }));
            Advance(0.5);
        }));
        window->Run();
        ProcessEvents();
    }
    // Handed by address to each window of a test, which is how one preview passes its zoom and pan
    // to the next. GoogleTest builds a new fixture per test, so nothing carries over between
    // tests.
    RenderWndState fState;
    std::function<void(const char*)> fReveal;
};

TEST(RenderWndShape, TheDefaultContentSizeFitsTheScreenWithinItsMinimum)
{
    struct Case {
        PF_Point doc;
        PF_Point expected;
    };
    const PF_Rect screen(0, 0, 1440, 877);  // right and bottom one past the last pixel
    // The content is the document plus 16 across and 48 down, so 1280 x 720 gives 1296 x 768. Each
    // axis is bounded by itself: at least 200 x 128, at most the screen less 32 across and 64
    // down. Thus 1920 x 1080 would be 1936 x 1128 and becomes 1408 x 813, while 300 x 10 keeps its
    // 316 and has just its height raised from 58 to 128. 184 x 80 lands exactly on the minimum.
    const Case cases[] = {
        {PF_Point(1280, 720), PF_Point(1296, 768)},
        {PF_Point(100, 30), PF_Point(200, 128)},
        {PF_Point(1920, 1080), PF_Point(1408, 813)},
        {PF_Point(184, 80), PF_Point(200, 128)},
        {PF_Point(300, 10), PF_Point(316, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.doc.x) + " x " + std::to_string(c.doc.y));
        const PF_Point size = RenderWnd::DefaultContentSize(c.doc, screen);
        EXPECT_EQ(size.x, c.expected.x);
        EXPECT_EQ(size.y, c.expected.y);
    }
}

TEST(RenderWndShape, TheZoomFieldReadsAPercentageBetweenTenAndFourHundred)
{
    // Reading skips leading blanks, takes one sign and then digits up to the first other
    // character; the result is held between 10 and 400. So "150,5" is 150, "1e400" is 1 and
    // becomes 10, "0x10" is 0 and becomes 10, and "+-150" has no number at all and counts as 10.
    // Numbers too long for an int must end at the bound on their own side instead of wrapping
    // round.
    const std::pair<const char*, int> cases[] = {
        {"1000", 400}, {"abc", 10}, {"", 10}, {"5", 10}, {"250", 250}, {"-20", 10},
        {"99999999999999", 400}, {"100", 100}, {" 42", 42}, {"77x", 77},
        {"+150", 150}, {" 42 ", 42}, {"+", 10}, {"-", 10}, {"+-150", 10}, {"1e400", 10}, {"0x10", 10},
        {"inf", 10}, {"nan", 10}, {"150,5", 150}, {"-99999999999999", 10},
    };
    for (const auto& [text, percent] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RenderWnd::ZoomFromField(text), percent);
    }
    // A null text counts as an empty one.
    EXPECT_EQ(RenderWnd::ZoomFromField(nullptr), 10);
}

TEST_F(RenderWndTest, ASmallDocumentGetsTheMinimumWidthAndACentredPicture)
{
    auto doc = MakeDocument(100, 30);
    // By its size alone this document would get 200 x 128 of content. The window's own minimum
    // width is larger, so the checks below take the width from the layer and not from a fixed
    // number.
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    const RenderLayer* layer = window->Content();
    PF_Point min, max;
    window->GetMinMaxSize(&min, &max);
    EXPECT_EQ(layer->Width(), min.x);
    EXPECT_GT(min.x, 200);
    EXPECT_EQ(min.y, 100);
    const PF_Rect frame = window->View()->Frame();
    EXPECT_EQ(frame.right - frame.left + 1, 100);
    EXPECT_EQ(frame.bottom - frame.top + 1, 30);
    // The picture is centred in what the margins leave: 8 pixels on each side across, and 48 in
    // all down, of which 8 lie above. Down that gives 8 + (128 - 48 - 30) / 2 = 33.
    EXPECT_EQ(frame.left, 8 + (layer->Width() - 16 - 100) / 2);
    EXPECT_EQ(frame.top, 8 + (128 - 48 - 30) / 2);

    // The zoom field: 1000 is 400 percent, text is 10 percent.
    layer->fZoomField->SetValue("1000", false, false);
    // The message carries no value: the window reads the field's text when it arrives, sets the
    // view's zoom and writes the percentage really used back into the field. That is why the same
    // message can serve twice.
    PF_Message field(RenderWnd::kFieldZoom);
    window->HandleMessage(&field);
    EXPECT_FLOAT_EQ(window->View()->Zoom(), 4.0f);
    EXPECT_STREQ(layer->fZoomField->Value(), "400");
    layer->fZoomField->SetValue("abc", false, false);
    window->HandleMessage(&field);
    EXPECT_FLOAT_EQ(window->View()->Zoom(), 0.1f);
    EXPECT_STREQ(layer->fZoomField->Value(), "10");
    // The window holds a plain pointer to the document, so it is closed and the events are turned
    // before doc goes out of scope.
    window->Close();
    ProcessEvents();
}

TEST_F(RenderWndTest, FinishedRendersAreCachedUnderNumberedNames)
{
    struct Case {
        const char* name;
        const char* path;  // empty: never saved
        int frame;
        int previews;
        std::set<std::string> cached;
        // The name of a folder put in the cache before the window opens, so that the first
        // numbered name is taken by something that is not a picture.
        const char* folderInTheWay = nullptr;
        const char* linkInTheWay = nullptr;  // leads to a file not there
        bool folderRemovedAfterOpening = false;
    };
    // A name as long as the system allows: its cached pictures' names keep
    // as much of it as fits, cut between characters.
    std::string longName = "a", shortened = "a";
    for (int i = 0; i < 120; ++i)
        longName += "\u00e9";
    // The name is cut to what a 255 byte file name leaves. " - Frame 5 - Render 1.png" takes 25
    // bytes, leaving 230; "a" and 114 two-byte characters make 229. The single leading "a" puts
    // byte 230 in the middle of a character, so a cut by bytes alone would show up here.
    for (int i = 0; i < 114; ++i)
        shortened += "\u00e9";
    // Must live as long as the cases, which keep just a pointer to its characters.
    const std::string longPath = "/somewhere/" + longName + ".zavo";
    const Case cases[] = {
        {"a saved document at frame 5, twice", "/somewhere/Walk.zavo", 5, 2,
         {"Walk - Frame 5 - Render 1.png", "Walk - Frame 5 - Render 2.png"}},
        {"an unsaved document at frame 0", "", 0, 1, {"Untitled - Frame 0 - Render 1.png"}},
        {"a document whose name begins with dots", "/somewhere/..Walk.zavo", 5, 1, {"Walk - Frame 5 - Render 1.png"}},
        {"a document named as long as a name may be", longPath.c_str(), 5, 2,
         {shortened + " - Frame 5 - Render 1.png", shortened + " - Frame 5 - Render 2.png"}},
        {"a folder bearing the first name", "", 0, 1,
         {"Untitled - Frame 0 - Render 1.png", "Untitled - Frame 0 - Render 2.png"},
         "Untitled - Frame 0 - Render 1.png"},
        {"a link bearing the first name", "", 0, 1,
         {"Untitled - Frame 0 - Render 1.png", "Untitled - Frame 0 - Render 2.png"},
         nullptr, "Untitled - Frame 0 - Render 1.png"},
        {"the cache folder removed once the window is open", "", 0, 1, {"Untitled - Frame 0 - Render 1.png"},
         nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbering goes on from what the folder holds, so each case has to start without the
        // files of the one before.
        fs::remove_all(CacheFolder());
        if (c.folderInTheWay)
            fs::create_directories(fs::path(CacheFolder()) / c.folderInTheWay);
        if (c.linkInTheWay) {
            fs::create_directories(CacheFolder());
            // The link's target does not exist, so a check that follows links would call the name
            // free, and writing to it would create elsewhere.png outside the cache. The name must
            // count as taken, which moves the picture to Render 2.
            fs::create_symlink(At("elsewhere.png"), fs::path(CacheFolder()) / c.linkInTheWay);
        }
        auto doc = MakeDocument(64, 48);
        // With an empty path the cached names begin with "Untitled", although MakeDocument named
        // the document "Untitled-1".
        doc->SetPath(c.path);
        // The end frame is set first, so that frame 5 lies within the document when it becomes
        // current.
        doc->SetEndFrame(10);
        doc->SetCurFrame(c.frame, false, kMuteHonoured);
        const int beeps = gRenderBeeps;
        for (int i = 0; i < c.previews; ++i) {
            auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
            // The window must not rely on a folder it saw at opening: the picture is still
            // expected, so the folder has to be made again when the render is stored.
            if (c.folderRemovedAfterOpening)
                fs::remove_all(CacheFolder());
            RunToTheEnd(window);
            EXPECT_TRUE(window->RenderDone());
            EXPECT_FALSE(window->IsModal());
            EXPECT_EQ(window->Title().Buffer(),
                      "Rendered: " + std::string(PF_Path(window->LastCacheFile()).BaseName().Buffer()));
            window->Close();
            ProcessEvents();
        }
        // Names does not tell files from folders or links, so in the two cases with a name in the
        // way Render 1 is the obstacle itself and Render 2 the picture.
        EXPECT_EQ(Names(CacheFolder()), c.cached);
        EXPECT_FALSE(fs::exists(At("elsewhere.png")));
        // One beep for each finished render, counted from the value before this case because the
        // counter runs on through all of them.
        EXPECT_EQ(gRenderBeeps, beeps + c.previews);
    }
}

TEST_F(RenderWndTest, APreviewWithoutAntialiasingSaysSoAndWithoutACacheNothingIsCached)
{
    auto doc = MakeDocument(64, 48);
    auto* quick = new RenderWnd(nullptr, doc.get(), false, &fState);
    RunToTheEnd(quick);
    // A preview is cached like a full render, yet its title keeps to this text and does not name
    // the file.
    EXPECT_EQ(std::string(quick->Title().Buffer()), "Preview...done!");
    quick->Close();
    ProcessEvents();
    EXPECT_EQ(Names(CacheFolder()), std::set<std::string>{"Untitled - Frame 0 - Render 1.png"});

    fs::remove_all(CacheFolder());
    // A limit of 0 turns caching off, so there is no file name for the title to show. TearDown
    // brings the default limit back.
    ZavoGlobals::MaxRenderCacheFiles = 0;
    auto* uncached = new RenderWnd(nullptr, doc.get(), true, &fState);
    RunToTheEnd(uncached);
    EXPECT_EQ(std::string(uncached->Title().Buffer()), "Render...done!");
    uncached->Close();
    ProcessEvents();
    EXPECT_TRUE(Names(CacheFolder()).empty());
}

TEST_F(RenderWndTest, ClosingDuringTheRenderStopsItCachesNothingAndDoesNotBeep)
{
    auto doc = MakeDocument(1920, 1080);
    // A large frame with several layers keeps the render busy long enough to be closed in the
    // middle.
    for (int i = 0; i < 10; ++i)
        doc->AddLayer(FilledSquareLayer("Square", rgb_color{200, 30, 30, 255}, 0.4f));
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    const int beeps = gRenderBeeps;
    Answer(PF_ModalAnswer::Callback("dialog", [window](PF_ModalRun&) {
        // Makes sure there is a render to stop, in case the first draw has not started one yet.
        window->View()->StartRender();
        EXPECT_FALSE(window->CloseOK());  // hides, stops and ends the run
    }));
    window->Run();
    // The condition cannot hold, so this turns the main loop for one whole second. A report, a
    // cached file or a beep arriving late would then be there for the checks below.
    WaitUntil([] { return false; }, 1);
    Advance(1.0);
    EXPECT_TRUE(Names(CacheFolder()).empty());
    EXPECT_EQ(gRenderBeeps, beeps);
}

TEST_F(RenderWndTest, AJpegIsFlattenedOnTheBackgroundAndAPngKeepsItsAlpha)
{
    auto doc = MakeDocument(80, 60);
    doc->fBackCol = rgb_color{10, 200, 30, 255};
    // The square covers the middle and leaves the corners empty, so one pixel of each shows both
    // the picture and what lies behind it.
    doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.2f));
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    RunToTheEnd(window);
    for (int index : {0, 1}) {
        // The offset from kSaveFirst picks the format: 0 for PNG, 1 for JPEG.
        PF_Message save(RenderWnd::kSaveFirst + index);
        const std::string path = At(index == 0 ? "frame.png" : "frame.jpg");
        // With a path in the message the window writes straight to it; without one it opens the
        // save panel.
        save.Set("path", path.c_str());
        window->HandleMessage(&save);
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << path;
        const QColor corner = image.pixelColor(2, 2);
        const QColor middle = image.pixelColor(40, 30);
        if (index == 0) {
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(corner.alpha(), 0);
        } else {
            // JPEG is lossy, so the background colour is matched within 8 steps and not exactly.
            EXPECT_NEAR(corner.red(), 10, 8);
            EXPECT_NEAR(corner.green(), 200, 8);
            EXPECT_NEAR(corner.blue(), 30, 8);
        }
        EXPECT_EQ(middle.alpha(), 255);
        EXPECT_NEAR(middle.red(), 220, 8);
    }
    window->Close();
    ProcessEvents();
}

// The save panel proposes the document's name and the frame in the
// document's folder; a name as long as a name may be is cut, between
// characters, to one a file can bear.
TEST_F(RenderWndTest, TheSavePanelProposesTheDocumentsNameAndFrame)
{
    std::string longName = "ab", shortened = "ab";
    for (int i = 0; i < 120; ++i)
        longName += "\u00e9";
    // " - Frame 5.jpg" takes 14 of 255 bytes and leaves 241. "ab" and 119 two-byte characters make
    // 240; one more would need 242, so the cut falls before it.
    for (int i = 0; i < 119; ++i)
        shortened += "\u00e9";
    const struct {
        std::string document;
        std::string proposed;
    } cases[] = {
        {"Walk", "Walk - Frame 5.jpg"},
        {longName, shortened + " - Frame 5.jpg"},
    };
    for (const auto& c : cases) {
        auto doc = MakeDocument(32, 24);
        doc->SetPath(At(c.document + ".zavo").c_str());
        doc->SetEndFrame(10);
        doc->SetCurFrame(5, false, kMuteHonoured);
        auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
        RunToTheEnd(window);
        std::string proposed, folder;
        // Queued before the message, since the panel runs inside HandleMessage. Rejecting it after
        // reading the proposal means no file is written.
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            const QFileInfo file(panel->selectedFiles().value(0));
            proposed = file.fileName().toStdString();
            folder = file.absolutePath().toStdString();
            panel->reject();
        });
        PF_Message save(RenderWnd::kSaveFirst + 1);
        window->HandleMessage(&save);
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(fs::path(folder), fs::path(At("")).parent_path());
        window->Close();
        ProcessEvents();
    }
}

// A big frame takes seconds to encode: the window waits behind a progress
// dialog that names the file while a worker writes it.
TEST_F(RenderWndTest, TheFrameIsWrittenBehindAProgressDialog)
{
    auto doc = MakeDocument(80, 60);
    doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.2f));
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    RunToTheEnd(window);
    PF_Message save(RenderWnd::kSaveFirst);
    const std::string path = At("frame.png");
    save.Set("path", path.c_str());
    // The dialog shows the file's name without its folder.
    EXPECT_EQ(ProgressMessageDuring([&] { window->HandleMessage(&save); }), "Writing: frame.png");
    // HandleMessage returns after the worker has finished, so the file can be read at once.
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
    window->Close();
    ProcessEvents();
}

TEST_F(RenderWndTest, ASaveThatFailsSaysSoAndKeepsTheFileBefore)
{
    auto doc = MakeDocument(80, 60);
    doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.2f));
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    RunToTheEnd(window);
    fs::create_directories(At("folder.png"));
    std::ofstream(At("before.png")) << "before";
    const struct {
        const char* name;
        std::string path;
        rlim_t sizeLimit;
    } cases[] = {
        {"missing folder", At("none/frame.png"), RLIM_INFINITY},
        {"a folder in its place", At("folder.png"), RLIM_INFINITY},
        {"a name of no picture format", At("frame.xyz"), RLIM_INFINITY},
        {"a full disk", At("before.png"), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(PF_ModalAnswer::Button("alert", 0));
        PF_Message save(RenderWnd::kSaveFirst);
        save.Set("path", c.path.c_str());
        {
            // The inner block ends the limit's lifetime before the checks and the next case.
            const FileSizeLimit limit(c.sizeLimit);
            window->BeginEvent();  // as the menu's choice: the alert runs inside the window's event
            window->HandleMessage(&save);
            window->EndEvent();
        }
        // The queued answer has been used up, which shows that the alert really appeared.
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
    std::ifstream before(At("before.png"));
    // A save that emptied the target before writing would have lost this text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "before");
    EXPECT_FALSE(fs::exists(At("frame.xyz")));
    window->Close();
    ProcessEvents();
}

// A frame too large for one picture (over 2 GiB of pixels) ends without one:
// the title says so, nothing is cached and there is nothing to save.
TEST_F(RenderWndTest, AFrameTooLargeForAPictureSaysSoAndCachesNothing)
{
    const std::pair<bool, const char*> cases[] = {
        {true, "Render...failed: the picture is too large"},
        {false, "Preview...failed: the picture is too large"},
    };
    for (const auto& [fullRender, title] : cases) {
        SCOPED_TRACE(title);
        // 30000 x 30000 pixels of 4 bytes are 3,600,000,000 bytes, over the 2,147,483,648 of 2
        // GiB. The failed render still counts as done; otherwise RunToTheEnd would wait until its
        // timeout.
        auto doc = MakeDocument(30000, 30000);
        auto* window = new RenderWnd(nullptr, doc.get(), fullRender, &fState);
        RunToTheEnd(window);
        EXPECT_TRUE(window->RenderDone());
        EXPECT_STREQ(window->Title().Buffer(), title);
        EXPECT_TRUE(Names(CacheFolder()).empty());
        EXPECT_FALSE(window->Content()->fSavePopup->IsEnabled());
        EXPECT_FALSE(window->Content()->fGifButton->IsEnabled());
        // Showing the cache needs no picture, so this button stays usable while saving and GIF
        // colours do not.
        EXPECT_TRUE(window->Content()->fCacheButton->IsEnabled());
        window->Close();
        ProcessEvents();
    }
}

TEST_F(RenderWndTest, TheGifPaletteListsTheColoursMostFrequentFirst)
{
    PF_BaseImage flat;
    ASSERT_EQ(flat.Initialize(40, 10, 32), 0);
    PF_ImageOps::Clear(&flat, rgb_color{0, 0, 255, 255});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            // Byte 0 of a pixel is alpha, then come red, green and blue. Of the 400 pixels 100
            // turn red and 50 green, and 250 stay blue, which fixes the order expected below.
            uint8_t* p = flat.PixelAddress(x, y);
            if (x < 10)
                p[1] = 255, p[2] = 0, p[3] = 0;  // a quarter red
            else if (x < 15)
                p[1] = 0, p[2] = 255, p[3] = 0;  // an eighth green, the rest blue
        }
    PF_String text;
    ASSERT_TRUE(RenderWnd::SampleGifPalette(flat, &text));
    const std::string palette = text.Buffer();
    // The text starts with the number of entries, followed by red, green, blue and alpha for each.
    // Searching backwards from position 0 matches at the very start or not at all.
    EXPECT_EQ(palette.rfind("256|0|0|255|255|255|0|0|255|0|255|0|255|", 0), 0u) << palette.substr(0, 80);
    // Each number is followed by a bar: one for the count and four for each of the 256 entries,
    // 1025 in all.
    EXPECT_EQ(std::count(palette.begin(), palette.end(), '|'), 1 + 256 * 4);
    // The entries past the colours found repeat one of them: the export
    // would otherwise map other frames to colours the picture never had.
    std::set<std::string> colours;
    std::istringstream entries(palette.substr(palette.find('|') + 1));
    for (std::string r, g, b, a; std::getline(entries, r, '|') && std::getline(entries, g, '|') &&
                                 std::getline(entries, b, '|') && std::getline(entries, a, '|');)
        colours.insert(r + " " + g + " " + b + " " + a);
    // The set folds repeated entries together, so any colour made up to fill the 256 places would
    // appear as a fourth member.
    EXPECT_EQ(colours, (std::set<std::string>{"0 0 255 255", "255 0 0 255", "0 255 0 255"}));
}

TEST_F(RenderWndTest, TheNextPreviewOfTheDocumentOpensWithTheLastZoomAndPan)
{
    auto doc = MakeDocument(1920, 1080);
    auto* first = new RenderWnd(nullptr, doc.get(), false, &fState);
    RunToTheEnd(first);
    first->View()->fOnZoomChanged = nullptr;
    first->Content()->fZoomField->SetValue("50", false, false);
    PF_Message field(RenderWnd::kFieldZoom);
    first->HandleMessage(&field);
    first->View()->SetPan(PF_Point(30, -20));
    first->SaveRenderWndState();
    first->Close();
    ProcessEvents();
    EXPECT_TRUE(fState.valid);

    auto* second = new RenderWnd(nullptr, doc.get(), false, &fState);
    // Shown without being run: the stored zoom and pan belong to the opening and need no finished
    // render.
    second->Show();
    EXPECT_FLOAT_EQ(second->View()->Zoom(), 0.5f);
    EXPECT_STREQ(second->Content()->fZoomField->Value(), "50");
    second->Close();
    ProcessEvents();

    // The stored state belongs to a picture 1920 wide. For a document of another size it is not
    // applied, and the window opens at 1:1 without a pan.
    doc->fWidth = 1280;
    auto* resized = new RenderWnd(nullptr, doc.get(), false, &fState);
    resized->Show();
    EXPECT_FLOAT_EQ(resized->View()->Zoom(), 1.0f);
    EXPECT_EQ(resized->View()->Pan().x, 0);
    resized->Close();
    ProcessEvents();
}

// The desktop is asked with the cache's own bytes, also in a content folder
// whose name is not UTF-8: the cache folder is shown before a render, the
// render after one; where it has no file browser, an alert names the file.
TEST_F(RenderWndTest, RevealingTheCacheAsksTheDesktopWithTheCachesBytes)
{
    // The byte 0xFE cannot occur in UTF-8, so a path sent through a text conversion on its way
    // would come out changed and fail the comparison. The folder is switched before the window is
    // made, so that the render is cached there.
    fApp->fContentFolder = At("content\xfe");
    std::filesystem::create_directories(fApp->fContentFolder);
    auto doc = MakeDocument(16, 16);
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    std::vector<std::pair<std::string, std::string>> requests;
    DesktopRequests::SetHook([&](const char* request, const char* path) {
        requests.emplace_back(request, path);
        // True tells the window that the desktop took the request; the hook further down returns
        // false, which leads to the alert.
        return true;
    });
    PF_Message reveal(RenderWnd::kRevealCache);
    window->HandleMessage(&reveal);
    RunToTheEnd(window);
    window->HandleMessage(&reveal);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"reveal", At("content\xfe/Render Cache")}, {"reveal", window->LastCacheFile().Buffer()}};
    EXPECT_EQ(requests, expected);
    // Without a file browser an alert names the file.
    DesktopRequests::SetHook([](const char*, const char*) { return false; });
    Answer(PF_ModalAnswer::Button("alert", 0));
    window->HandleMessage(&reveal);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // The hook is global and would otherwise answer for later tests as well.
    DesktopRequests::SetHook(nullptr);
    EXPECT_EQ(fs::path(window->LastCacheFile().Buffer()).parent_path(), At("content\xfe/Render Cache"));
    window->Close();
    ProcessEvents();
}

TEST_F(RenderWndTest, CopyRevealAndGifColoursAfterTheRender)
{
    auto doc = MakeDocument(48, 32);
    doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.3f));
    auto* window = new RenderWnd(nullptr, doc.get(), true, &fState);
    RunToTheEnd(window);

    PF_Message copy(RenderWnd::kCopy);
    window->HandleMessage(&copy);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.width(), 48);
    EXPECT_EQ(copied.height(), 32);
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(255, 255, 255));  // flattened on the background

    std::vector<std::string> revealed;
    // Takes the place of the desktop and collects the paths. The reference to revealed is good
    // until the end of this test, and TearDown puts the former hook back.
    RenderWnd::sReveal = [&](const char* path) { revealed.push_back(path); };
    PF_Message reveal(RenderWnd::kRevealCache);
    window->HandleMessage(&reveal);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], std::string(window->LastCacheFile().Buffer()));
    // The content folder is looked up anew at each reveal, so pointing it to a missing place after
    // the render is enough to bring up the question.
    fApp->fContentFolder = At("nowhere");
    Answer(PF_ModalAnswer::Button("alert", 1));  // No: the folder is not made
    window->BeginEvent();  // as the button's press: the alert runs inside the window's event
    window->HandleMessage(&reveal);
    window->EndEvent();
    EXPECT_EQ(revealed.size(), 1u);

    // The palette goes only into the document that is current.
    PF_Message sample(RenderWnd::kSampleGifColors);
    // No current document has been named to the window yet, so the sampled palette must go
    // nowhere, not even into the document that was rendered.
    window->HandleMessage(&sample);
    EXPECT_FALSE(doc->Metadata().HasKey("gifPalette"));
    window->fCurrentDocument = [&doc] { return doc.get(); };
    window->HandleMessage(&sample);
    EXPECT_EQ(std::string(doc->Metadata().GetString("gifPalette").Buffer()).rfind("256|", 0), 0u);
    window->Close();
    ProcessEvents();
}
