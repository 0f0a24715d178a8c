#include "zavolayer.h"

#include "grouplayer.h"
#include "layertestsupport.h"
#include "pf_matrix.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A document whose camera is set at frame 0 and evaluated there.
struct CameraDoc {
    explicit CameraDoc(PF_Vector2 tiltPan, float zoom = 2.0f)
    {
        doc.fCameraPanTilt.SetValue(0, tiltPan);
        doc.fCameraZoom.SetValue(0, zoom);
        layer = new TestLayer;
        doc.AddLayer(layer);
        doc.SetCurFrame(0, false, kMuteHonoured);
    }
    ZavoDoc doc;
    TestLayer* layer;
};

// Where a layer point lands on the frame: the layer's transform through the
// document's camera, in the camera's projected units (half the frame height is 1).
PF_Vector3 Projected(ZavoLayer& layer, ZavoDoc& doc, PF_Vector3 p)
{
    PF_Matrix m;
    layer.GetFullTransform(0, &m, &doc);
    m.Transform(p);
    return p;
}

}  // namespace

TEST(ZavoLayerCameraAlignment, TheDefaultCameraPlacesAtTheOriginAndWritesNoRotation)
{
    CameraDoc c(PF_Vector2(0, 0));
    c.layer->fTranslation.SetValue(0, PF_Vector3(3, 1, -2));
    c.layer->AlignWithCamera(0, &c.doc, false);
    const PF_Vector3 t = c.layer->fTranslation.GetValue(0);
    EXPECT_NEAR(t.x, 0, 1e-5);
    EXPECT_NEAR(t.y, 0, 1e-5);
    EXPECT_NEAR(t.z, 0, 1e-5);
    for (AnimVal* r : {&c.layer->fRotationX, &c.layer->fRotationY, &c.layer->fRotationZ}) {
        EXPECT_EQ(r->CountKeys(), 1);
        EXPECT_FLOAT_EQ(r->GetValue(0), 0.0f);
    }
    // Twice in a row: the position is within a millionth, so no key changes.
    c.layer->fTranslation.SetValue(0, PF_Vector3(0, 0, 0.0000004f));
    c.layer->AlignWithCamera(0, &c.doc, false);
    EXPECT_FLOAT_EQ(c.layer->fTranslation.GetValue(0).z, 0.0000004f);
}

TEST(ZavoLayerCameraAlignment, PanAndTiltTakeTheNearestSearchStep)
{
    struct Case {
        const char* name;
        PF_Vector2 tiltPan;
        float pan, tilt;
        bool rollKeyed;
    };
    const Case cases[] = {
        {"panned", PF_Vector2(0, 0.5f), 0.4995125f, 0.0f, false},
        {"tilted", PF_Vector2(0.3f, 0), 0.0f, 0.2984512f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CameraDoc c(k.tiltPan);
        c.layer->fRotationZ.SetValue(5, 1.0f);  // a second key, to tell a written frame-0 key apart
        c.layer->AlignWithCamera(0, &c.doc, false);
        EXPECT_NEAR(c.layer->fRotationY.GetValue(0), k.pan, 1e-6);
        EXPECT_NEAR(c.layer->fRotationX.GetValue(0), k.tilt, 1e-6);
        if (k.rollKeyed) {
            EXPECT_NEAR(c.layer->fRotationZ.GetValue(0), 0.0f, 1e-6);
        }
        EXPECT_EQ(c.layer->fRotationZ.CountKeys(), 2);

        // Seen through the camera the layer sits at the frame's centre, one unit
        // is half the frame height, and its plane faces the view.
        c.doc.SetCurFrame(0, false, kMuteHonoured);
        const PF_Vector3 centre = Projected(*c.layer, c.doc, PF_Vector3(0, 0, 0));
        const PF_Vector3 up = Projected(*c.layer, c.doc, PF_Vector3(0, 1, 0));
        const PF_Vector3 down = Projected(*c.layer, c.doc, PF_Vector3(0, -1, 0));
        EXPECT_NEAR(centre.x, 0, 1e-4);
        EXPECT_NEAR(centre.y, 0, 1e-4);
        EXPECT_NEAR(up.y - centre.y, 1.0f, 0.01f);
        EXPECT_NEAR(centre.y - down.y, 1.0f, 0.01f);
    }
}

TEST(ZavoLayerCameraAlignment, CentringMovesTheBoundsCentreOntoTheViewAxis)
{
    // A drawing spanning x 0..4 and y 0..2 goes 2 left of and 1 below the view axis.
    struct BoxLayer : TestLayer {
        PF_BBox Bounds(int, bool) override
        {
            PF_BBox box;
            box.AccumulatePoint(PF_Vector3(0, 0, 0));
            box.AccumulatePoint(PF_Vector3(4, 2, 0));
            return box;
        }
    };
    ZavoDoc doc;
    auto* layer = new BoxLayer;
    doc.AddLayer(layer);
    doc.SetCurFrame(0, false, kMuteHonoured);
    layer->AlignWithCamera(0, &doc, true);
    const PF_Vector3 t = layer->fTranslation.GetValue(0);
    EXPECT_NEAR(t.x, -2, 1e-5);
    EXPECT_NEAR(t.y, -1, 1e-5);
    EXPECT_NEAR(t.z, 0, 1e-5);
}

TEST(ZavoLayerCameraAlignment, ZoomLimitsAndParentsAndTheOutsideView)
{
    // Zoom 0 clamps the field of view to 160 degrees, a negative zoom to 0.25 degrees.
    const std::pair<float, float> zooms[] = {{0.0f, 1.0f / std::tan(2.792527f * 0.5f)},
                                             {-1.0f, 1.0f / std::tan(0.0021816615f)}};
    for (auto [zoom, distance] : zooms) {
        CameraDoc c(PF_Vector2(0, 0), zoom);
        c.layer->AlignWithCamera(0, &c.doc, false);
        EXPECT_NEAR(c.layer->fTranslation.GetValue(0).z, ZavoDoc::kDefaultCameraDistance - distance,
                    1e-4 * std::max(1.0f, distance));
    }

    // Under a moved parent the key is in the parent's coordinates.
    ZavoDoc doc;
    auto* group = new GroupLayer;
    group->fTranslation.SetValue(0, PF_Vector3(1, 2, 0));
    auto* child = new TestLayer;
    group->AddLayer(child, false);
    doc.AddLayer(group);
    doc.SetCurFrame(0, false, kMuteHonoured);
    child->AlignWithCamera(0, &doc, false);
    const PF_Vector3 t = child->fTranslation.GetValue(0);
    EXPECT_NEAR(t.x, -1, 1e-5);
    EXPECT_NEAR(t.y, -2, 1e-5);

    // In the outside view the layer faces the orbit eye: an eye on the +x side turns it by a quarter.
    ZavoDoc outside;
    auto* layer = new TestLayer;
    outside.AddLayer(layer);
    outside.fOutsideViewEnabled[0] = true;
    outside.fOutsideViewPitch[0] = 0;
    outside.fOutsideViewYaw[0] = 1.5707964f;
    outside.fOutsideViewRadius[0] = 10;
    outside.fOutsideViewTarget[0] = PF_Vector3(0, 0, 0);
    outside.SetCurFrame(0, false, kMuteHonoured);
    layer->AlignWithCamera(0, &outside, false);
    const PF_Vector3 p = layer->fTranslation.GetValue(0);
    EXPECT_NEAR(p.x, 10 - ZavoDoc::kDefaultCameraDistance, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_NEAR(layer->fRotationY.GetValue(0), 1.5707964f, 0.0032f);
}
