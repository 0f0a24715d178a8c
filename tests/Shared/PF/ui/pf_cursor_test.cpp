// Cursors: where their image file is looked for, which file decides, and the
// cursor a window shows over a view.
#include "pf_cursor.h"

#include "pf_app.h"
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// User support files in the scratch folder's "support".
class SupportApp : public PF_App {
public:
    explicit SupportApp(std::string root) : PF_App("Zavo", nullptr, false), fRoot(std::move(root)) {}
    PF_Path UserSupportFilesFolder(const char* name) override
    {
        // With the root At("support"), the name "scripts" gives support/scripts in the scratch
        // folder, so the pictures a test puts there are the ones the search finds.
        return PF_Path((fRoot + "/" + name).c_str());
    }
    std::string fRoot;
};

class PF_CursorTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Created once the base fixture is set up and released before it is torn down, so the
        // application object lives only inside the fixture's Qt environment.
        fApp = std::make_unique<SupportApp>(At("support"));
    }
    void TearDown() override
    {
        fApp.reset();
        PF_QtApplicationTest::TearDown();
    }
    // A 16 x 16 picture at the path, or bytes that are no picture.
    void Picture(const std::string& relative, bool usable = true)
    {
        const std::string path = At(relative);
        // Neither QImage::save nor ofstream creates missing folders, so the parents must exist
        // first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (usable) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::black);
            // A failed ASSERT leaves only this helper, not the calling test, which then goes on
            // without the picture.
            ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        } else {
            std::ofstream(path) << "no picture";
        }
    }
    std::unique_ptr<SupportApp> fApp;
};

TEST_F(PF_CursorTest, TheFirstExistingCandidateDecides)
{
    Picture("resources/Images/shipped.png");
    Picture("resources/Images/both.png");
    Picture("support/Custom App Resources/Images/both.png");
    Picture("resources/Images/named.cur");
    Picture("support/Custom App Resources/Images/broken.png", false);
    Picture("resources/Images/broken.png");
    Picture("support/scripts/ScriptResources_tool.png");
    // Exists so that a search matching the prefix anywhere in the name would find it and fail the
    // case below.
    Picture("support/scripts/my_ScriptResources_tool.png");
    Picture("own/absolute.png");
    // A FIFO decides as a file would, but is no picture: opening it must not wait for a writer.
    ASSERT_EQ(mkfifo(At("support/Custom App Resources/Images/pipe.png").c_str(), 0600), 0);
    Picture("resources/Images/pipe.png");

    struct Case {
        std::string name;
        std::string found;  // relative to the scratch folder; empty: none
        bool usable;
    };
    const Case cases[] = {
        {"shipped", "resources/Images/shipped.png", true},
        {"both", "support/Custom App Resources/Images/both.png", true},
        {"named.cur", "resources/Images/named.cur", true},  // an extension: searched unchanged
        {"broken", "support/Custom App Resources/Images/broken.png", false},  // the later good one is not tried
        {"ScriptResources_tool", "support/scripts/ScriptResources_tool.png", true},
        {"my_ScriptResources_tool", "", false},  // not at the start: never looked up there
        {At("own/absolute.png"), "own/absolute.png", true},
        {"pipe", "support/Custom App Resources/Images/pipe.png", false},
        {"missing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Cursor cursor(c.name.c_str(), 3, 4);
        // The path is reported even when the picture cannot be used: "broken" and "pipe" have an
        // ImagePath but no SystemCursor. Only names with no candidate at all give an empty path.
        EXPECT_EQ(std::string(cursor.ImagePath().Buffer()), c.found.empty() ? "" : At(c.found));
        // ASSERT rather than EXPECT, because the hot spot check below dereferences the cursor.
        ASSERT_EQ(cursor.SystemCursor() != nullptr, c.usable);
        if (c.usable) {
            EXPECT_EQ(cursor.SystemCursor()->hotSpot(), QPoint(3, 4));
        }
    }
}

TEST_F(PF_CursorTest, TheHotSpotStaysOnThePicture)
{
    // The window system makes no cursor whose hot spot lies off its picture.
    Picture("resources/Images/spot.png");
    struct Case {
        int x, y;
        QPoint spot;
    };
    // Each coordinate is limited on its own to 0..15 for the 16 x 16 picture: {16, 40} becomes
    // (15, 15), and {INT_MAX, INT_MIN} becomes (15, 0). The extreme values also catch arithmetic
    // that would overflow before the limit is applied.
    const Case cases[] = {
        {0, 0, {0, 0}},
        {15, 15, {15, 15}},
        {16, 40, {15, 15}},
        {-1, -5, {0, 0}},
        {INT_MAX, INT_MIN, {15, 0}},
        {INT_MIN, INT_MAX, {0, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        PF_Cursor cursor("spot", c.x, c.y);
        ASSERT_NE(cursor.SystemCursor(), nullptr);
        EXPECT_EQ(cursor.SystemCursor()->hotSpot(), c.spot);
    }
}

TEST_F(PF_CursorTest, APictureLargerThanAnyCursorMakesNone)
{
    // The window system takes the picture in one request; a huge one broke the connection.
    struct Case {
        int width, height;
        bool usable;
    };
    // The limit holds for each side, not for the area: 256 x 256 with 65536 pixels is accepted,
    // while 257 x 16 with only 4112 is refused.
    const Case cases[] = {{256, 256, true}, {257, 16, false}, {16, 257, false}, {4000, 4000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Every round overwrites the same file, so each new cursor has to reflect the picture as
        // it is now. The absolute path bypasses the resource folders.
        const std::string path = At("big.png");
        QImage image(c.width, c.height, QImage::Format_ARGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        PF_Cursor cursor(path.c_str(), 0, 0);
        EXPECT_EQ(cursor.SystemCursor() != nullptr, c.usable);
        // A refused picture shows up in both ways, as a null SystemCursor and as Failed().
        EXPECT_EQ(cursor.Failed(), !c.usable);
    }
}

class CursorView : public PF_View {
public:
    CursorView(PF_Rect frame, PF_Cursor* cursor)
    {
        MoveTo(frame.left, frame.top);
        // The frame's right and bottom edges are inclusive, hence the + 1: 0 to 99 is 100 wide,
        // and 100 to 149 is 50 wide.
        SetShapeEventless(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
        SetCursor(cursor);
    }
};

TEST_F(PF_CursorTest, AWindowShowsTheCursorOfTheViewUnderThePointerElseTheArrow)
{
    Picture("resources/Images/cross.png");
    PF_Cursor cross("cross", 8, 8);
    // No such picture exists, so this cursor object is valid but its SystemCursor is null.
    PF_Cursor missing("missing", 0, 0);
    ASSERT_NE(cross.SystemCursor(), nullptr);
    auto* window = new PF_Wnd("w", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    auto* layer = new PF_Layer(15);
    layer->SetShape(200, 100);
    layer->AddChild(new CursorView(PF_Rect(0, 0, 99, 99), &cross));
    // The two views cover x from 0 to 99 and from 100 to 149; 150 to 199 stays free, so the
    // pointer can also be over the layer with no view below it.
    layer->AddChild(new CursorView(PF_Rect(100, 0, 149, 99), &missing));
    window->AddLayer(layer);
    window->Show();
    auto* content = static_cast<QWidget*>(window->fSystemWindow);
    Move(content, QPoint(10, 10));
    // Qt reports BitmapCursor for a cursor made from a picture; together with the hot spot (8, 8)
    // this identifies cross.
    EXPECT_EQ(content->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(content->cursor().hotSpot(), QPoint(8, 8));
    Move(content, QPoint(120, 10));
    EXPECT_EQ(content->cursor().shape(), Qt::ArrowCursor) << "a null cursor shows the arrow";
    // Goes back over the cross view first. Moving straight from 120 to 180 would find the arrow
    // already set and prove nothing about leaving a view.
    Move(content, QPoint(10, 10));
    Move(content, QPoint(180, 10));
    EXPECT_EQ(content->cursor().shape(), Qt::ArrowCursor) << "no view: the arrow";
    window->CloseWhenIdle();
}

}  // namespace
