/*
 * Checks how a document reacts to frame changes and how it arranges what is drawn: onion marks,
 * notifications, layer evaluation, drawing order, camera matrix and outside view. The tests write
 * keys and flags straight into the document and its layers, call SetCurFrame, a sort or a view
 * method, and read the result back. Such writes show up after the next evaluating call, so the
 * order of lines matters. Camera figures rest on a default camera z of 3.7320509, looking towards
 * negative z.
 */
#include "zavodoc.h"

#include "grouplayer.h"
#include "layertestsupport.h"
#include "meshlayer.h"
#include "pf_handler.h"
#include "pf_matrix.h"
#include "pf_notificationcenter.h"
#include "zavomessageids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TestLayer* AddAt(ZavoDoc& doc, const char* name, float z)
{
    auto* layer = new TestLayer;
    layer->SetName(name);
    layer->fTranslation.SetValue(0, PF_Vector3(0.0f, 0.0f, z));
    doc.AddLayer(layer);
    return layer;
}

std::vector<std::string> DrawingOrder(const ZavoDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.CountSortedLayers(); ++i)
        names.emplace_back(doc.SortedLayer(i)->Name());
    return names;
}

// Counts the frame-changed notifications that reach the main thread.
class FrameWatcher : public PF_Handler {
public:
    FrameWatcher() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kCurrentFrameChanged); }
    ~FrameWatcher() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == ZavoMessageId::kCurrentFrameChanged)
            ++fCount;
    }
    int fCount = 0;
};

// Column-major product of a row-major expected matrix for readable tables.
void ExpectMatrix(const PF_Matrix& m, const float (&rows)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            // Element (r, c) sits at 4 * c + r. The tolerance is 2e-6 for entries up to 1 and
            // grows with larger ones: 3.73 may be off by about 7.5e-6.
            EXPECT_NEAR(m.m[4 * c + r], rows[r][c], 2e-6f * std::max(1.0f, std::fabs(rows[r][c])));
        }
}

}  // namespace

// A set mark shifts by the same step as the frame: 10 to 15 moves 7 to 12. The unset slot keeps
// -100000, and with fOnionsRelative off the move to 20 leaves 12 alone.
TEST(ZavoDocFrame, OnionFramesMoveWithRelativeOnions)
{
    ZavoDoc doc;
    doc.SetCurFrame(10, false, kMuteHonoured);
    doc.fOnionFrames[0] = 7;
    doc.SetCurFrame(15, false, kMuteHonoured);
    EXPECT_EQ(doc.fOnionFrames[0], 12);
    EXPECT_EQ(doc.fOnionFrames[1], -100000);
    doc.SetCurFrame(15, false, kMuteHonoured);
    EXPECT_EQ(doc.fOnionFrames[0], 12);
    doc.fOnionsRelative = false;
    doc.SetCurFrame(20, false, kMuteHonoured);
    EXPECT_EQ(doc.fOnionFrames[0], 12);
}

// A relative mark moved back past the unset mark names no frame any more:
// its slot is free for the next mark, and moving forward again leaves it free.
TEST(ZavoDocFrame, ARelativeOnionMovedPastTheUnsetMarkFreesItsSlot)
{
    ZavoDoc doc;
    doc.SetCurFrame(200000, false, kMuteHonoured);
    doc.fOnionFrames[0] = 5;
    // 5 - 200000 is -199995, below the unset mark of -100000. Kept as a number, it would come back
    // as 5 on the way forward.
    doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_EQ(doc.fOnionFrames[0], ZavoDoc::kOnionUnset);
    doc.SetCurFrame(200000, false, kMuteHonoured);
    EXPECT_EQ(doc.fOnionFrames[0], ZavoDoc::kOnionUnset);
}

// A notification needs both a new frame and a true second argument. The count is read right after
// the calls, so delivery must be done when SetCurFrame returns.
TEST(ZavoDocFrame, NotifiesOnlyWhenTheFrameChanges)
{
    ZavoDoc doc;
    FrameWatcher watcher;
    doc.SetCurFrame(5, true, kMuteHonoured);
    EXPECT_EQ(watcher.fCount, 1);
    doc.SetCurFrame(5, true, kMuteHonoured);
    doc.Refresh();
    doc.SetCurFrame(6, false, kMuteHonoured);
    EXPECT_EQ(watcher.fCount, 1);
}

// A layer counts as evaluated when its own CurFrame has followed the document to 30. Being
// current, selected or a distortion mesh makes up for being hidden, while render-only wins over
// visible.
TEST(ZavoDocFrame, EvaluatesTheLayersTheEditorNeeds)
{
    const struct {
        const char* what;
        bool visible, renderOnly, current, secondary, distortionMesh;
        bool evaluated;
    } cases[] = {
        {"visible", true, false, false, false, false, true},
        {"hidden", false, false, false, false, false, false},
        {"hidden but current", false, false, true, false, false, true},
        {"hidden but selected", false, false, false, true, false, true},
        {"render-only", true, true, false, false, false, false},
        {"hidden distortion mesh", false, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZavoDoc doc;
        ZavoLayer* layer = c.distortionMesh ? static_cast<ZavoLayer*>(new MeshLayer) : new TestLayer;
        doc.AddLayer(layer);
        if (c.distortionMesh)
            static_cast<MeshLayer*>(layer)->fUsedAsDistortionMesh = true;
        layer->fVisible = c.visible;
        layer->fRenderOnly = c.renderOnly;
        layer->fSecondarySelection = c.secondary;
        if (c.current)
            doc.fSelLayer = layer;
        doc.SetCurFrame(30, false, kMuteHonoured);
        EXPECT_EQ(layer->CurFrame() == 30, c.evaluated);
    }
}

TEST(ZavoDocFrame, DepthSortDrawsFarLayersFirstAndKeepsCameraImmuneSlots)
{
    ZavoDoc doc;
    AddAt(doc, "near", 1.0f);
    TestLayer* immune = AddAt(doc, "immune", 2.0f);
    AddAt(doc, "far", -5.0f);
    AddAt(doc, "middle", -1.0f);
    doc.FullDepthSort();
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"near", "immune", "far", "middle"}));

    doc.fDepthSort = true;
    immune->fCameraImmune = true;
    doc.DepthSort();
    // The immune layer holds slot 1 whatever its z, and the others fill slots 0, 2 and 3 from far
    // to near: -5, -1, 1.
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"far", "immune", "middle", "near"}));
}

TEST(ZavoDocFrame, DepthSortKeepsNearlyEqualKeysInOrder)
{
    ZavoDoc doc;
    doc.fDepthSort = true;
    AddAt(doc, "first", 0.0f);
    // Slightly farther than the first, so an exact comparison would draw it first. The sort treats
    // a gap this small as equal and keeps the order of adding.
    AddAt(doc, "second", -0.0000004f);
    doc.FullDepthSort();
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"first", "second"}));
}

TEST(ZavoDocFrame, DistanceSortDrawsAClosePassingLayerInFront)
{
    ZavoDoc doc;
    doc.fDepthSort = true;
    // Ahead of the camera (z 3.73) at depth 3.73 + 1, and beside it at 1.5 to the side.
    TestLayer* beside = AddAt(doc, "beside", 3.7320509f);
    beside->fTranslation.SetValue(0, PF_Vector3(1.5f, 0.0f, 3.7320509f));
    AddAt(doc, "ahead", 1.7320509f);
    doc.SetCurFrame(0, false, kMuteHonoured);
    // By depth the layer beside the camera lies at depth 0: in front.
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"ahead", "beside"}));
    doc.fDistanceSort = true;
    doc.DepthSort();
    // By distance it is 1.5 away, the other 2: still in front, now by distance.
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"ahead", "beside"}));
    beside->fTranslation.SetValue(0, PF_Vector3(2.5f, 0.0f, 3.7320509f));
    // At 2.5 the layer is farther than the one at 2, though its depth is still 0, so this step
    // tells the two sorts apart. Frame 0 is already current, yet the call must evaluate the new
    // key and update the order.
    doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_EQ(DrawingOrder(doc), (std::vector<std::string>{"beside", "ahead"}));
}

// The factor f is the cotangent of half the view angle: 30 degrees gives 1 / tan(15) = 3.732. The
// angles fit 60 divided by the zoom, held between a quarter degree and 160, so a negative zoom
// ends at the narrow limit.
TEST(ZavoDocFrame, CameraMatrixAtTheDefaultsAndTheZoomLimits)
{
    const struct {
        float zoom;
        float f;
    } cases[] = {
        {2.0f, 3.7320508f},                          // 30 degrees
        {1.0f, 1.7320508f},                          // 60 degrees
        {0.0f, 1.0f / std::tan(1.3962635f)},         // 160 degrees
        {-1.0f, 1.0f / std::tan(0.0021816616f)},     // a quarter degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        ZavoDoc doc;
        doc.fCameraZoom.SetValue(0, c.zoom);
        PF_Matrix m;
        doc.GetCameraMatrix(0, &m);
        const float z = 3.7320509f;
        // The camera's offset is already multiplied in, so w is z minus the point's own z. A point
        // 0.1 ahead gets depth (-0.1 + 0.2) / 0.1 = 1, a very distant one about -1.
        const float rows[4][4] = {{c.f, 0, 0, 0},
                                  {0, c.f, 0, 0},
                                  {0, 0, 1.0000199f, -1.0000199f * z + 0.20000198f},
                                  {0, 0, -1, z}};
        ExpectMatrix(m, rows);
    }
}

TEST(ZavoDocFrame, CameraMatrixTurnsAfterMovingAndReadsWithoutEvaluating)
{
    ZavoDoc doc;
    doc.fCameraZoom.SetValue(0, 1.0f);
    doc.fCameraTrack.SetValue(0, PF_Vector3(1.0f, 2.0f, 3.0f));
    doc.fCameraPanTilt.SetValue(50, PF_Vector2(0.0f, 1.5707964f));
    PF_Matrix m;
    doc.GetCameraMatrix(50, &m);
    EXPECT_EQ(doc.CurrentFrame(), 0);
    // A point one unit along -x from the camera, panned 90 degrees, lies straight ahead.
    PF_Vector3 p(0.0f, 2.0f, 3.0f);
    // Rows 0 and 3 of the product, without the divide by w. Here w is the distance ahead: 1,
    // whereas turning about the origin before moving would give 3.
    const float x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
    const float w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(w, 1.0f, 1e-5f);
}

TEST(ZavoDocFrame, OutsideView)
{
    ZavoDoc doc;
    PF_Matrix m;
    // Spoils one entry, so the check proves that the identity is written and not left over from
    // construction.
    m.m[3] = 5.0f;
    doc.GetOutsideViewMatrix(&m);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(m, identity);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());

    doc.EnableOutsideView(true);
    EXPECT_TRUE(doc.IsOutsideViewEnabled());
    EXPECT_FLOAT_EQ(doc.fOutsideViewPitch[0], -0.7853982f);
    EXPECT_FLOAT_EQ(doc.fOutsideViewYaw[0], 0.7853982f);
    EXPECT_VEC3(doc.fOutsideViewTarget[0], 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(doc.fOutsideViewRadius[0], 2.0f * 3.7320509f + 2.0f);

    // The view looks at the target from its orbit: the target lands on the axis.
    doc.GetOutsideViewMatrix(&m);
    PF_Vector3 target = doc.fOutsideViewTarget[0];
    m.Transform(target);
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);

    // The switch is kept per viewport: turning it on for 0 leaves 1 off. Viewport 0 must be
    // current again before it can be turned off.
    doc.fCurViewport = 1;
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.fCurViewport = 0;
    doc.EnableOutsideView(false);
    doc.GetOutsideViewMatrix(&m);
    ExpectMatrix(m, identity);
}

// The flags are set before enabling, which computes the bounds. Far layer and camera span -10 to
// 3.732, so the center is -3.134 and the radius 13.732 + 2. Counting either layer at 50 would
// change both.
TEST(ZavoDocFrame, OutsideViewBoundsTakeVisibleLayersThatFollowTheCamera)
{
    ZavoDoc doc;
    AddAt(doc, "far", -10.0f);
    AddAt(doc, "hidden", 50.0f)->fVisible = false;
    AddAt(doc, "immune", 50.0f)->fCameraImmune = true;
    doc.EnableOutsideView(true);
    EXPECT_VEC3(doc.fOutsideViewTarget[0], 0.0f, 0.0f, (-10.0f + 3.7320509f) / 2.0f);
    EXPECT_FLOAT_EQ(doc.fOutsideViewRadius[0], 10.0f + 3.7320509f + 2.0f);
}
