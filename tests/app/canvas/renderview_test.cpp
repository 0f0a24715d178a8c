// The preview picture: where it goes at each zoom and pan, the wheel, the
// drag, and the render thread with its end and its cancel.
#include "renderview.h"
#include "renderpreviewtest.h"

#include "otherlayerstestsupport.h"
#include "pf_crossthreadmessages.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_wnd.h"

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Records what reaches it from the render thread.
class ReportWnd : public PF_Wnd {
public:
    ReportWnd() : PF_Wnd("report", PF_Rect(0, 0, 199, 199), true, 0, nullptr) {}
    void HandleMessage(PF_Message* message) override { fReceived.push_back(message->fWhat); }
    std::vector<int> fReceived;
};

}  // namespace

class RenderViewTest : public RenderPreviewTest {};

TEST(RenderViewPlacement, ThePictureIsCentredWhereItFitsAndKeptAtTheEdgesWhereItDoesNot)
{
    struct Case {
        const char* name;
        float zoom;
        PF_Point pan;
        PF_Rect expected;  // in the 800 x 500 view
        PF_Point panAfter;
    };
    const Case cases[] = {
        {"1:1, centred", 1.0f, PF_Point(0, 0), PF_Rect(-560, -290, 1359, 789), PF_Point(0, 0)},
        {"dragged far left: the right edge meets the view's", 1.0f, PF_Point(-5000, 0), PF_Rect(-1120, -290, 799, 789),
         PF_Point(-560, 0)},
        {"dragged far down: the top edge meets the view's", 1.0f, PF_Point(0, 4000), PF_Rect(-560, 0, 1359, 1079),
         PF_Point(0, 290)},
        {"a quarter: 480 x 270, centred, pan reset", 0.25f, PF_Point(33, -12), PF_Rect(160, 115, 639, 384),
         PF_Point(0, 0)},
        {"2.5 with a pan of 4: ten view pixels right", 2.5f, PF_Point(4, 0), PF_Rect(-1990, -1100, 2809, 1599),
         PF_Point(4, 0)},
        {"0.5 with a pan of 7: three view pixels each way", 0.5f, PF_Point(7, 7), PF_Rect(-77, -17, 882, 522),
         PF_Point(7, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Point pan = c.pan;
        const PF_Rect r = RenderView::PicturePlace(PF_Point(800, 500), PF_Point(1920, 1080), c.zoom, &pan);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(pan.x, c.panAfter.x);
        EXPECT_EQ(pan.y, c.panAfter.y);
    }
}

TEST(RenderViewPlacement, WheelStepsMultiplyByFourFifthsDownToATenth)
{
    float zoom = 1.0f;
    const float expected[] = {0.8f, 0.64f, 0.512f, 0.4096f, 0.32768f, 0.262144f, 0.2097152f, 0.16777216f,
                              0.134217728f, 0.1073741824f, 0.1f, 0.1f};
    for (float step : expected) {
        zoom = RenderView::WheelZoom(zoom, 1.0f);
        EXPECT_NEAR(zoom, step, 1e-5f);
    }
    EXPECT_EQ(static_cast<int>(zoom * 100.0f), 10);
    // A step back undoes a step.
    EXPECT_NEAR(RenderView::WheelZoom(1.0f, -1.0f), 1.25f, 1e-6f);
    EXPECT_NEAR(RenderView::WheelZoom(RenderView::WheelZoom(0.7f, 1.0f), -1.0f), 0.7f, 1e-6f);
    EXPECT_EQ(RenderView::WheelZoom(3.9f, -1.0f), 4.0f);
    // Steps without a finite distance stay within the bounds.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(RenderView::WheelZoom(0.7f, std::numeric_limits<float>::quiet_NaN()), 0.7f);
    EXPECT_EQ(RenderView::WheelZoom(0.7f, inf), 0.1f);
    EXPECT_EQ(RenderView::WheelZoom(0.7f, -inf), 4.0f);
}

TEST_F(RenderViewTest, ADragAtTwoAndAHalfAddsTheDistanceOverTheZoomToThePan)
{
    auto doc = MakeDocument(1920, 1080);
    RenderView view(PF_Rect(0, 0, 799, 499), doc.get(), true, nullptr);
    view.SetZoom(2.5f);
    int panChanges = 0;
    view.fOnPanChanged = [&] { ++panChanges; };
    view.OnMouseDown(PF_Point(100, 100), 1, 0, nullptr);
    view.OnMouseMove(PF_Point(110, 100), 0, nullptr);
    view.OnMouseUp(PF_Point(110, 100), 1, 0, nullptr);
    EXPECT_EQ(view.Pan().x, 4);
    EXPECT_EQ(view.Pan().y, 0);
    EXPECT_EQ(panChanges, 1);
    view.OnMouseMove(PF_Point(300, 100), 0, nullptr);  // no button held: no pan
    EXPECT_EQ(view.Pan().x, 4);

    ZavoGlobals::InvertZoom = true;
    view.SetZoom(1.0f);
    view.OnMouseWheel(1.0f, PF_Point(0, 0), 0, nullptr);
    EXPECT_NEAR(view.Zoom(), 1.25f, 1e-6f);
}

TEST_F(RenderViewTest, TheThreadRendersTheCurrentFrameAndReportsOnce)
{
    auto doc = MakeDocument(160, 90);
    doc->AddLayer(FilledSquareLayer("Square", rgb_color{220, 30, 30, 255}, 0.5f));
    auto* window = new ReportWnd();
    auto* layer = new PF_Layer(15);
    layer->SetShape(200, 200);
    auto* view = new RenderView(PF_Rect(0, 0, 159, 89), doc.get(), true, nullptr);
    // The work on the finished picture is the worker's, before it reports.
    std::vector<std::thread::id> finishedOn;
    bool finishedWithPicture = false;
    view->fOnFinished = [&] {
        finishedOn.push_back(std::this_thread::get_id());
        PF_BaseImage flat;
        finishedWithPicture = view->CopyFlattenedPicture(rgb_color{0, 0, 255, 0}, &flat) &&
                              flat.PixelAddress(2, 2)[3] == 255 && flat.PixelAddress(2, 2)[0] == 255;
    };
    layer->AddChild(view);
    window->AddLayer(layer);  // the first draw starts the render
    view->StartRender();
    EXPECT_TRUE(view->RenderRunning());
    ASSERT_TRUE(WaitUntil([&] { return !window->fReceived.empty(); }));
    view->JoinRender();
    EXPECT_EQ(finishedOn.size(), 1u);
    EXPECT_NE(finishedOn.at(0), std::this_thread::get_id());
    EXPECT_TRUE(finishedWithPicture);  // flattened on the opaque blue given
    EXPECT_EQ(window->fReceived, std::vector<int>{RenderView::kRenderFinished});
    EXPECT_TRUE(view->Done());
    EXPECT_FALSE(view->StartRender());  // one render per view
    PF_BaseImage picture;
    ASSERT_TRUE(view->CopyPicture(&picture));
    const uint8_t* middle = picture.PixelAddress(80, 45);
    EXPECT_EQ(middle[0], 255);
    EXPECT_GT(middle[1], 190);
    EXPECT_LT(middle[2], 70);
    window->CloseWhenIdle();
    ProcessEvents();
}

// Cancelled after any number of steps, the thread is joined at once and
// reports nothing; run under ThreadSanitizer this is the race check.
TEST_F(RenderViewTest, StoppingTheThreadJoinsItAndNothingIsReported)
{
    auto doc = MakeDocument(1920, 1080);
    for (int i = 0; i < 20; ++i)
        doc->AddLayer(FilledSquareLayer("Square", rgb_color{20, 30, static_cast<uint8_t>(10 * i), 255}, 0.3f));
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        auto* window = new ReportWnd();
        auto* layer = new PF_Layer(15);
        layer->SetShape(640, 360);
        auto* view = new RenderView(PF_Rect(0, 0, 639, 359), doc.get(), true, nullptr);
        view->SetZoom(0.25f);
        layer->AddChild(view);
        window->AddLayer(layer);
        view->StartRender();
        EXPECT_TRUE(view->RenderRunning());
        view->Refresh();  // asks the worker for the frame so far
        view->StopRender();
        EXPECT_FALSE(view->RenderRunning());
        ProcessEvents();
        // A stop that came after the worker's last step finds its report sent.
        EXPECT_EQ(window->fReceived.size(), view->Reported() ? 1u : 0u);
        window->CloseWhenIdle();  // the view goes with its window
        ProcessEvents();
    }
}

// Two previews of one document render to the end at the same time; each gives
// the picture one preview alone gives, for one eye or two. Under
// ThreadSanitizer this is the check that neither render writes into the
// document the other reads (the camera, the eye being drawn).
TEST_F(RenderViewTest, TwoPreviewsOfOneDocumentRenderAtOnceAsOneAlone)
{
    struct Case {
        const char* name;
        int stereoMode;
    };
    for (const Case c : {Case{"one eye", 0}, Case{"two eyes", 1}}) {
        SCOPED_TRACE(c.name);
        auto doc = MakeDocument(320, 180);
        doc->fStereoMode = c.stereoMode;
        doc->fStereoSeparation = 0.1f;
        for (int i = 0; i < 12; ++i)
            doc->AddLayer(FilledSquareLayer("Square", rgb_color{20, 30, static_cast<uint8_t>(20 * i), 255}, 0.05f * i));
        auto* window = new ReportWnd();
        auto* layer = new PF_Layer(15);
        layer->SetShape(320, 180);
        window->AddLayer(layer);
        auto render = [&](int count) {
            std::vector<RenderView*> views;
            for (int i = 0; i < count; ++i) {
                views.push_back(new RenderView(PF_Rect(0, 0, 319, 179), doc.get(), true, nullptr));
                layer->AddChild(views.back());
            }
            for (RenderView* view : views)
                view->StartRender();  // unless its first draw started it already
            std::vector<PF_BaseImage> pictures(views.size());
            for (size_t i = 0; i < views.size(); ++i) {
                EXPECT_TRUE(WaitUntil([&] { return views[i]->Done(); }));
                views[i]->JoinRender();
                EXPECT_TRUE(views[i]->CopyPicture(&pictures[i]));
            }
            return pictures;
        };
        const std::vector<PF_BaseImage> alone = render(1);
        ASSERT_TRUE(alone[0].fPixels);
        const size_t bytes = static_cast<size_t>(alone[0].fRowBytes) * static_cast<size_t>(alone[0].fHeight);
        for (const PF_BaseImage& picture : render(2)) {
            ASSERT_TRUE(picture.fPixels);
            ASSERT_EQ(picture.fRowBytes, alone[0].fRowBytes);
            EXPECT_EQ(std::memcmp(picture.fPixels, alone[0].fPixels, bytes), 0);
        }
        window->CloseWhenIdle();
        ProcessEvents();
    }
}

// Two renders at once: the file-change watcher holds its reports until the
// last of them ends, whichever started first.
TEST_F(RenderViewTest, OverlappingRendersHoldTheWatchersReportsUntilTheLastEnds)
{
    PF_PathModifiedNotifier* watcher = PF_PathModifiedNotifier::sharedNotifier();
    auto doc = MakeDocument(1920, 1080);
    for (int i = 0; i < 20; ++i)
        doc->AddLayer(FilledSquareLayer("Square", rgb_color{20, 30, static_cast<uint8_t>(10 * i), 255}, 0.3f));
    auto* window = new ReportWnd();
    auto* layer = new PF_Layer(15);
    layer->SetShape(640, 360);
    window->AddLayer(layer);
    RenderView* views[2];
    for (RenderView*& view : views) {
        view = new RenderView(PF_Rect(0, 0, 639, 359), doc.get(), true, nullptr);
        layer->AddChild(view);
        view->StartRender();
    }
    for (RenderView* view : views) {
        EXPECT_TRUE(watcher->ReportsHeld());
        view->StopRender();
    }
    EXPECT_FALSE(watcher->ReportsHeld());
    window->CloseWhenIdle();
    ProcessEvents();
}
