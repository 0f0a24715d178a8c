// Drags with real input in an X server: a file dragged from another program
// onto a window, and a framework drag from one window onto another's drop
// target, which blocks in the toolkit's drag until the release.
#include "pf_wnd.h"

#include "pf_baseimage.h"
#include "pf_dragdata.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_stringlist.h"
#include "pf_view.h"
#include "pf_xvfb_fixture.h"

#include <QColor>
#include <QDrag>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class FileWnd : public PF_Wnd {
public:
    explicit FileWnd(PF_Rect frame) : PF_Wnd("drop", frame, false, 0, nullptr) {}
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override
    {
        for (int i = 0; i < paths.Count(); ++i)
            fDropped.push_back(paths[i]);
        fModifiers = static_cast<int>(modifiers);
        (void)where;
    }
    std::vector<std::string> fDropped;
    int fModifiers = -1;
};

// A view that starts a text drag when pressed and logs the drag's course.
class DragView : public PF_View {
public:
    DragView()
    {
        MoveTo(0, 0);
        SetShape(200, 200);
    }
    void OnMouseDown(PF_Point where, int, unsigned int modifiers, PF_Message* details) override
    {
        fBegan = Layer()->Window()->HandleBeginDrag(this, where, modifiers, details);
    }
    void OnMouseUp(PF_Point, int button, unsigned int, PF_Message*) override { fReleases.push_back(button); }
    bool DragSourceBeginDrag(PF_Point where, unsigned, PF_DragData** out) override
    {
        fPayload = std::make_unique<PF_DragData>(fFile ? PF_DragData::kFileNames : PF_DragData::kText, "");
        fPayload->AddData(new PF_String(fFile ? "/tmp/dragged out.zavo" : "dragged"), 0);
        for (int i = 1; i < fFiles; ++i)
            fPayload->AddData(new PF_String(("/tmp/dragged " + std::to_string(i) + ".zavo").c_str()), 0);
        if (!fFile)
            fPayload->fAllowedOperations = 2 | 4;  // a file drag allows all
        if (fPicture.fPixels) {
            fPayload->fDragImage = &fPicture;
            const PF_Point corner = where - fPointerInPicture;
            fPayload->fDragImageFrame = PF_Rect(corner.x, corner.y, corner.x + fPicture.fWidth - 1,
                                                corner.y + fPicture.fHeight - 1);
            fPayload->fBadge = true;
        }
        *out = fPayload.get();
        return true;
    }
    void DragSourceDragMoved(PF_Point, PF_DragData*) override
    {
        ++fMoves;
        auto* content = static_cast<QWidget*>(Layer()->Window()->fSystemWindow);
        for (QDrag* drag : content->findChildren<QDrag*>()) {
            fShown = drag->pixmap().toImage();
            fHotSpot = drag->hotSpot();
        }
    }
    void DragSourceEndDrag(PF_Point, PF_DragData*, int operation) override
    {
        fEnded = operation;
        fPayload.reset();
    }
    bool fFile = false;  // a file instead of a text
    int fFiles = 1;      // files dragged, with fFile
    PF_BaseImage fPicture;  // the drag's picture, with the count badge asked for; none: the toolkit's own
    PF_Point fPointerInPicture;  // where the press lies in the picture's frame
    QImage fShown;          // the picture the drag showed
    QPoint fHotSpot;        // the point of the shown picture under the pointer
    bool fBegan = false;
    int fMoves = 0;
    int fEnded = -1;
    std::vector<int> fReleases;
    std::unique_ptr<PF_DragData> fPayload;
};

// Takes text drags with a move.
class TextTarget : public PF_Handler {
public:
    int DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point, unsigned) override
    {
        fSource = info.fSource;
        return info.fOperations ? 4 : 0;
    }
    bool DropTargetValidateDrop(const PFDragItemInfo&, PF_Point, unsigned) override { return true; }
    bool DropTargetDoDrop(const PFDragItemInfo&, PF_Point, unsigned) override { return ++fDrops > 0; }
    PF_Handler* fSource = nullptr;
    int fDrops = 0;
};

class DragDropXvfbTest : public PF_XvfbTest {
protected:
    // A window at the screen's top left whose one view starts drags.
    DragView* MakeSourceWindow()
    {
        fSource = std::make_unique<PF_Wnd>("from", PF_Rect(0, 0, 199, 199), false, 0, nullptr);
        auto* layer = new PF_Layer;
        layer->SetShape(200, 200);
        auto* view = new DragView;
        layer->AddChild(view);
        fSource->AddLayer(layer);
        ShowAt(*fSource, QPoint(0, 0));
        return view;
    }
    // Presses in the source window and drags to (460, 110), in the window right of it.
    std::unique_ptr<QProcess> DragAcross()
    {
        QStringList input = Path({QPoint(50, 50)});
        input << "mousedown" << "1";
        input << Path({QPoint(60, 60), QPoint(200, 80), QPoint(450, 100), QPoint(460, 110)});
        input << "mouseup" << "1";
        return Xdotool(input);
    }
    void TearDown() override
    {
        fSource.reset();
        PF_XvfbTest::TearDown();
    }
    std::unique_ptr<PF_Wnd> fSource;

    static QStringList Path(std::initializer_list<QPoint> points)
    {
        QStringList commands;
        for (const QPoint& p : points)
            commands << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.2";
        return commands;
    }
};

TEST_F(DragDropXvfbTest, AFileDraggedFromAnotherProgramReachesOnFileDrop)
{
    FileWnd window(PF_Rect(0, 0, 299, 199));
    ShowAt(window, QPoint(0, 0));
    QProcess source;
    source.start(QStringLiteral(PF_XDND_SOURCE), {"600", "100", "/tmp/dropped file.zavo"});
    ASSERT_TRUE(source.waitForReadyRead(10000));
    QStringList input = Path({QPoint(700, 200)});
    input << "mousedown" << "1";
    input << Path({QPoint(690, 190), QPoint(500, 150), QPoint(150, 100), QPoint(140, 90)});
    input << "mouseup" << "1";
    auto xdotool = Xdotool(input);
    EXPECT_TRUE(WaitFor([&] { return !window.fDropped.empty(); }));
    EXPECT_EQ(window.fDropped, (std::vector<std::string> {"/tmp/dropped file.zavo"}));
    EXPECT_EQ(window.fModifiers, 0);
    xdotool->waitForFinished(10000);
    source.waitForFinished(10000);
}

TEST_F(DragDropXvfbTest, AFrameworkDragMovesOntoAnotherWindowsTargetAndEndsWithTheRelease)
{
    DragView* view = MakeSourceWindow();
    FileWnd to(PF_Rect(0, 0, 199, 199));
    TextTarget target;
    to.RegisterDropTarget(&target, {{PFDragItem::kText, PF_String()}});
    ShowAt(to, QPoint(400, 0));
    auto xdotool = DragAcross();
    EXPECT_TRUE(WaitFor([&] { return view->fEnded >= 0 && !view->fReleases.empty(); }));
    EXPECT_TRUE(view->fBegan);
    EXPECT_EQ(view->fEnded, 4);  // the target's move
    EXPECT_GT(view->fMoves, 0);
    EXPECT_EQ(view->fReleases, (std::vector<int> {1}));
    EXPECT_EQ(target.fSource, view);
    EXPECT_EQ(target.fDrops, 1);
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    xdotool->waitForFinished(10000);
    to.UnregisterDropTarget(&target);
}

// The release that ended a drag is the view's release as any other: a drag
// from a Control-click (Meta here) ends with the secondary button going up.
TEST_F(DragDropXvfbTest, AFrameworkDragFromASecondaryClickEndsWithTheSecondaryRelease)
{
    DragView* view = MakeSourceWindow();
    FileWnd to(PF_Rect(0, 0, 199, 199));
    TextTarget target;
    to.RegisterDropTarget(&target, {{PFDragItem::kText, PF_String()}});
    ShowAt(to, QPoint(400, 0));
    QStringList input = Path({QPoint(50, 50)});
    input << "keydown" << "super" << "mousedown" << "1";
    input << Path({QPoint(60, 60), QPoint(200, 80), QPoint(450, 100), QPoint(460, 110)});
    input << "mouseup" << "1" << "keyup" << "super";
    auto xdotool = Xdotool(input);
    EXPECT_TRUE(WaitFor([&] { return view->fEnded >= 0 && !view->fReleases.empty(); }));
    EXPECT_TRUE(view->fBegan);
    EXPECT_EQ(view->fReleases, (std::vector<int> {2}));
    xdotool->waitForFinished(10000);
    to.UnregisterDropTarget(&target);
}

TEST_F(DragDropXvfbTest, AFileDraggedOutOfAViewIsDroppedOnAWindowWithoutTargetsAsALink)
{
    DragView* view = MakeSourceWindow();
    view->fFile = true;
    FileWnd to(PF_Rect(0, 0, 199, 199));
    ShowAt(to, QPoint(400, 0));
    auto xdotool = DragAcross();
    EXPECT_TRUE(WaitFor([&] { return !to.fDropped.empty() && !view->fReleases.empty(); }));
    EXPECT_EQ(to.fDropped, (std::vector<std::string> {"/tmp/dragged out.zavo"}));
    EXPECT_EQ(view->fEnded, 1);
    xdotool->waitForFinished(10000);
}

// Several files dragged with a picture show their count on it in red; one
// file shows the picture as it is.
TEST_F(DragDropXvfbTest, AFileDragShowsTheCountOfSeveralFilesOnItsPicture)
{
    PF_ImageOps::InitAlphaTables();
    ASSERT_TRUE(PF_Font::InitFreeType());  // the badge's text
    for (const int files : {3, 1}) {
        SCOPED_TRACE(files);
        DragView* view = MakeSourceWindow();
        view->fFile = true;
        view->fFiles = files;
        ASSERT_EQ(view->fPicture.Initialize(48, 48, 32), PF_BaseImage::kOK);
        for (int i = 0; i < 48 * 48; ++i) {
            uint8_t* pixel = view->fPicture.fPixels + 4 * i;
            pixel[0] = 255, pixel[1] = 0, pixel[2] = 0, pixel[3] = 255;  // opaque blue
        }
        FileWnd to(PF_Rect(0, 0, 199, 199));
        ShowAt(to, QPoint(400, 0));
        auto xdotool = DragAcross();
        EXPECT_TRUE(WaitFor([&] { return view->fEnded >= 0 && !view->fReleases.empty(); }));
        xdotool->waitForFinished(10000);
        ASSERT_FALSE(view->fShown.isNull());
        int red = 0;
        for (int y = 0; y < view->fShown.height(); ++y) {
            for (int x = 0; x < view->fShown.width(); ++x) {
                const QColor c = view->fShown.pixelColor(x, y);
                red += c.red() > 200 && c.blue() < 60 ? 1 : 0;
            }
        }
        if (files > 1)
            EXPECT_GT(red, 40) << "the count badge";
        else
            EXPECT_EQ(red, 0);
        fSource.reset();
    }
}

// A file drag's picture rides with its bottom-left corner 16 points right of
// the pointer; any other drag's picture stays where its frame put it (the
// press at (50, 50) is 10 by 5 into the frame, the drag starts at (60, 60)).
TEST_F(DragDropXvfbTest, AFileDragsPictureRidesBesideThePointer)
{
    const struct {
        bool file;
        QPoint hotSpot;
    } drags[] = {{true, QPoint(-16, 48)}, {false, QPoint(20, 15)}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.file);
        DragView* view = MakeSourceWindow();
        view->fFile = d.file;
        view->fPointerInPicture = PF_Point(10, 5);
        ASSERT_EQ(view->fPicture.Initialize(48, 48, 32), PF_BaseImage::kOK);
        std::fill(view->fPicture.fPixels, view->fPicture.fPixels + 48 * 48 * 4, uint8_t {255});
        FileWnd to(PF_Rect(0, 0, 199, 199));
        ShowAt(to, QPoint(400, 0));
        auto xdotool = DragAcross();
        EXPECT_TRUE(WaitFor([&] { return view->fEnded >= 0 && !view->fReleases.empty(); }));
        xdotool->waitForFinished(10000);
        ASSERT_FALSE(view->fShown.isNull());
        EXPECT_EQ(view->fHotSpot, d.hotSpot);
        fSource.reset();
    }
}

}  // namespace
