// The camera tools: drags in screen pixels key the camera's channels at the
// current frame; the camera a layer is seen through is checked against a
// projection built here from the spelled-out camera model, with plain
// numbers rather than the application's matrix type.
#include "factorytoolsfixture.h"

#include "pf_matrix.h"

#include <array>
#include <cmath>

namespace {

struct Camera {
    double x = 0, y = 0, z = 3.7320509, zoom = 1, roll = 0, tilt = 0, pan = 0;
};

// Where a point of the scene shows, in the view's unit square: moved by the
// track, turned by pan, tilt and roll, seen through a 60 degree lens narrowed
// by the zoom.
PF_Vector2 Seen(const Camera& c, std::array<double, 3> p)
{
    double x = p[0] - c.x, y = p[1] - c.y, z = p[2] - c.z;
    const double pc = std::cos(-c.pan), ps = std::sin(-c.pan);
    std::tie(x, z) = std::make_pair(pc * x + ps * z, -ps * x + pc * z);
    const double tc = std::cos(-c.tilt), ts = std::sin(-c.tilt);
    std::tie(y, z) = std::make_pair(tc * y - ts * z, ts * y + tc * z);
    const double rc = std::cos(c.roll), rs = std::sin(c.roll);
    std::tie(x, y) = std::make_pair(rc * x - rs * y, rs * x + rc * y);
    const double fov = std::min(1.0471976 / c.zoom, 2.792527);
    const double f = 1 / std::tan(fov / 2);
    return PF_Vector2(static_cast<float>(f * x / -z), static_cast<float>(f * y / -z));
}

class FactoryCameraTest : public FactoryToolsTest {
protected:
    void DragPixels(const char* tool, PF_Point from, PF_Point to, bool shift = false, bool alt = false)
    {
        MouseEvent event;
        event.shiftKey = shift;
        event.altKey = alt;
        event.startPt = event.pt = from;
        Call(tool, "OnMouseDown", event, {});
        event.pt = PF_Point((from.x + to.x) / 2, (from.y + to.y) / 2);
        Call(tool, "OnMouseMoved", event, {});
        event.pt = to;
        Call(tool, "OnMouseUp", event, {});
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    Camera Now(int frame)
    {
        Camera c;
        const PF_Vector3 track = fDoc.fCameraTrack.GetValue(frame);
        const PF_Vector2 panTilt = fDoc.fCameraPanTilt.GetValue(frame);
        c.x = track.x, c.y = track.y, c.z = track.z;
        c.zoom = fDoc.fCameraZoom.GetValue(frame);
        c.roll = fDoc.fCameraRoll.GetValue(frame);
        c.tilt = panTilt.x, c.pan = panTilt.y;
        return c;
    }
};

constexpr double kDegree = 3.14159265358979 / 180;

TEST_F(FactoryCameraTest, DragsKeyTheCameraAndTheSceneIsSeenThroughIt)
{
    const Camera rest = Now(0);
    const double unit = 2.0 / 480;  // the frame is two units over 480 pixels
    auto camera = [&rest](auto change) {
        Camera c = rest;
        change(c);
        return c;
    };
    const struct {
        const char* tool;
        PF_Point from, to;
        bool shift, alt;
        Camera expected;
    } cases[] = {
        {"PF_TrackCamera", {100, 100}, {160, 70}, false, false,
         camera([&](Camera& c) { c.x -= 60 * unit, c.y -= 30 * unit; })},
        {"PF_TrackCamera", {100, 100}, {160, 140}, false, true, camera([&](Camera& c) { c.z += 40 * unit; })},
        {"PF_ZoomCamera", {100, 300}, {100, 200}, false, false, camera([](Camera& c) { c.zoom *= 2; })},
        {"PF_ZoomCamera", {100, 100}, {100, 400}, false, false, camera([](Camera& c) { c.zoom = 0.375; })},
        {"PF_RollCamera", {100, 100}, {130, 0}, false, false, camera([](Camera& c) { c.roll += 30 * kDegree; })},
        {"PF_RollCamera", {100, 100}, {122, 0}, true, false, camera([](Camera& c) { c.roll += 15 * kDegree; })},
        {"PF_PanTiltCamera", {100, 100}, {140, 60}, false, false,
         camera([](Camera& c) { c.pan += 10 * kDegree, c.tilt += 10 * kDegree; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        fDoc.SetCurFrame(24, false, kMuteHonoured);
        const std::string before = State();
        DragPixels(c.tool, c.from, c.to, c.shift, c.alt);
        const Camera now = Now(24);
        for (auto [got, want] : {std::pair(now.x, c.expected.x), std::pair(now.y, c.expected.y),
                                 std::pair(now.z, c.expected.z), std::pair(now.zoom, c.expected.zoom),
                                 std::pair(now.roll, c.expected.roll), std::pair(now.tilt, c.expected.tilt),
                                 std::pair(now.pan, c.expected.pan)})
            EXPECT_NEAR(got, want, 1e-5);
        EXPECT_EQ(Now(0).zoom, rest.zoom);
        EXPECT_EQ(Now(0).x, rest.x);
        // The layer, left as it is, shows the scene through the keyed camera.
        PF_Matrix seen;
        fDoc.Layer(0)->GetLayerTransform(24, &seen, &fDoc);
        for (std::array<double, 3> p : {std::array<double, 3> {0.3, -0.2, 0}, std::array<double, 3> {-0.5, 0.4, 0}}) {
            PF_Vector3 v(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
            seen.Transform(v);
            ExpectNear(PF_Vector2(v.x, v.y), Seen(c.expected, p), "seen", 1e-4f);
        }
        fDoc.Undo();
        ExpectState(before, c.tool);
    }
}

// The bar's fields key what they show: the track, the zoom, roll, pan and
// tilt (angles in degrees).
TEST_F(FactoryCameraTest, TypedValuesKeyTheCamera)
{
    fDoc.SetCurFrame(12, false, kMuteHonoured);
    Type("PF_TrackCamera", "y", 0.25);
    Type("PF_ZoomCamera", "zoom", 1.5);
    Type("PF_RollCamera", "angle", 45.0);
    Type("PF_PanTiltCamera", "pan", -20.0);
    const Camera now = Now(12);
    EXPECT_NEAR(now.y, 0.25, 1e-6);
    EXPECT_NEAR(now.zoom, 1.5, 1e-6);
    EXPECT_NEAR(now.roll, 45 * kDegree, 1e-6);
    EXPECT_NEAR(now.pan, -20 * kDegree, 1e-6);
    EXPECT_TRUE(fDoc.fCameraRoll.HasKey(12));
    EXPECT_NEAR(Now(0).roll, 0, 1e-9);
}

}  // namespace
