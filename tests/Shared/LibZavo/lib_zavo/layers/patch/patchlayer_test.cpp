#include "patchlayer.h"

#include "imagelayer.h"
#include "otherlayerstestsupport.h"
#include "zavoexportformat.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

PatchLayer* NewPatch()
{
    return static_cast<PatchLayer*>(PatchLayer::newPatchLayer());
}

// A blue drawing under a green cover, and a patch of the drawing above both.
struct PatchScene {
    explicit PatchScene(float half = 0.2f)
    {
        target = FilledSquareLayer("Arm", rgb_color{0, 0, 255, 255}, half);
        rig.doc.AddLayer(target);
        rig.doc.AddLayer(FullFrameLayer("cover", rgb_color{0, 160, 0, 255}));
        patch = NewPatch();
        rig.doc.AddLayer(patch);
        patch->SetTargetLayer(target);
        rig.g.SetViewMode(2);
        EXPECT_EQ(work.Initialize(80, 60, 32), 0);
    }
    // Every layer's passes in order onto the target. As in a render, the
    // context draws into a working image of the frame's size; the vector
    // layer composites what it drew there onto the target.
    std::string Render(bool withPatch)
    {
        rig.Clear();
        rig.doc.SetCurFrame(0, false, kMuteHonoured);
        for (int i = 0; i < rig.doc.CountLayers(); ++i) {
            ZavoLayer* layer = rig.doc.Layer(i);
            if (layer == patch && !withPatch)
                continue;
            PF_ImageOps::Clear(&work, rgb_color{0, 0, 0, 0});
            EXPECT_EQ(rig.g.AttachToImage(&work), 0);
            for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
                layer->RenderMe(&rig.doc, &rig.g, &rig.target, nullptr, pass, &rig.options);
        }
        return std::string(reinterpret_cast<const char*>(rig.target.fPixels),
                           static_cast<size_t>(rig.target.fRowBytes) * rig.target.fHeight);
    }
    RenderRig rig{80, 60};
    PF_BaseImage work;
    MeshLayer* target;
    PatchLayer* patch;
};

}  // namespace

TEST(PatchLayer, TargetsAndNames)
{
    PatchScene scene;
    EXPECT_STREQ(scene.patch->RefreshName(), "Arm-Patch");
    scene.patch->SetTargetLayer(scene.patch);
    EXPECT_EQ(scene.patch->TargetLayer(), scene.target);
    auto* image = new TestLayer();
    scene.rig.doc.AddLayer(image);
    scene.patch->SetTargetLayer(image);  // not a vector layer
    EXPECT_EQ(scene.patch->TargetLayer(), scene.target);
    const PF_BBox box = scene.patch->Bounds(17, false);
    EXPECT_FLOAT_EQ(box.fMax.x, 0.1f);
    EXPECT_FLOAT_EQ(box.fMin.y, -0.1f);

    std::unique_ptr<PatchLayer> copy(static_cast<PatchLayer*>(scene.patch->Clone()));
    EXPECT_EQ(copy->fTargetUUID, scene.target->fUUID);
    EXPECT_EQ(copy->fTargetID, 0);

    // Scripts read the name as it is now, before anything refreshes the stored one.
    scene.target->SetName("Leg");
    EXPECT_EQ(ImageLayer::NameOf(*scene.patch), PF_String("Leg-Patch"));
    ASSERT_TRUE(scene.rig.doc.Root()->RemoveLayer(scene.target, true));
    delete scene.target;
    EXPECT_EQ(ImageLayer::NameOf(*scene.patch), PF_String("(Unlinked Patch)"));
    EXPECT_STREQ(scene.patch->RefreshName(), "(Unlinked Patch)");
    EXPECT_EQ(scene.patch->TargetLayer(), nullptr);
}

// The name follows the target as soon as it is set or loaded: in the window
// (Name) and in both saved forms (Python's json reads the JSON one). A file
// written before, holding the unlinked name beside its target, reads with the
// target's name once its target is linked.
TEST(PatchLayer, TheNameFollowsTheTargetWhenSetOrLoaded)
{
    PatchScene scene;
    EXPECT_STREQ(scene.patch->Name(), "Arm-Patch");
    TestFolder folder;
    const std::string json = SaveLayerJSON(*scene.patch);
    const std::string path = folder.Write("patch.json", json);
    EXPECT_EQ(CommandOutput("/usr/bin/python3 -c \"import json, sys; print(json.load(open(sys.argv[1]))['name'])\" '" +
                            path + "' 2>&1"),
              "Arm-Patch\n");
    EXPECT_NE(SaveLayerLegacy(*scene.patch, 47).find("\"Arm-Patch\""), std::string::npos);

    const auto unlinkedName = [](std::string text) {
        const size_t at = text.find("Arm-Patch");
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text : text.replace(at, 9, "(Unlinked Patch)");
    };
    PatchLayer* fromJSON = NewPatch();
    scene.rig.doc.AddLayer(fromJSON);
    ASSERT_TRUE(ReadLayerJSON(*fromJSON, unlinkedName(json)));
    fromJSON->RelinkLayerReferences(nullptr);  // as the document does after loading
    EXPECT_STREQ(fromJSON->Name(), "Arm-Patch");
    PatchLayer* fromLegacy = NewPatch();
    scene.rig.doc.AddLayer(fromLegacy);
    ASSERT_TRUE(ReadLayerLegacy(*fromLegacy, unlinkedName(SaveLayerLegacy(*scene.patch, 46)), 46));
    fromLegacy->UpdateTargetLayer();  // an index finds its target on the next update
    EXPECT_STREQ(fromLegacy->Name(), "Arm-Patch");

    scene.patch->SetTargetLayer(nullptr);
    EXPECT_STREQ(scene.patch->Name(), "(Unlinked Patch)");
}

// A patch whose target was deleted, saved before anything drew it, is saved
// as unlinked in both forms (Python's json reads the JSON one).
TEST(PatchLayer, APatchSavedAfterItsTargetWasDeletedIsSavedUnlinked)
{
    PatchScene scene;
    ASSERT_STREQ(scene.patch->Name(), "Arm-Patch");
    ASSERT_TRUE(scene.rig.doc.Root()->RemoveLayer(scene.target, true));
    delete scene.target;
    TestFolder folder;
    const std::string path = folder.Write("patch.json", SaveLayerJSON(*scene.patch));
    EXPECT_EQ(CommandOutput("/usr/bin/python3 -c \"import json, sys; print(json.load(open(sys.argv[1]))['name'])\" '" +
                            path + "' 2>&1"),
              "(Unlinked Patch)\n");
    const std::string legacy = SaveLayerLegacy(*scene.patch, 47);
    EXPECT_NE(legacy.find("\"(Unlinked Patch)\""), std::string::npos) << legacy;
    EXPECT_EQ(legacy.find("Arm-Patch"), std::string::npos) << legacy;
}

// A target given while the patch had no document yet, as a builder links the
// parts it makes, is saved with the name it gives the patch in both forms.
TEST(PatchLayer, ATargetLinkedBeforeTheDocumentNamesTheSavedPatch)
{
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json);
        PatchScene scene;
        PatchLayer* early = NewPatch();
        early->fTarget = scene.target;
        EXPECT_STREQ(early->Name(), "(Unlinked Patch)");
        scene.rig.doc.AddLayer(early);
        const std::string saved = json ? SaveLayerJSON(*early) : SaveLayerLegacy(*early, 47);
        EXPECT_NE(saved.find("\"Arm-Patch\""), std::string::npos) << saved;
        EXPECT_NE(saved.find(scene.target->fUUID.Buffer()), std::string::npos) << saved;
        EXPECT_EQ(saved.find("Unlinked"), std::string::npos) << saved;
    }
}

TEST(PatchLayer, LegacyTargetsByVersion)
{
    PatchScene scene;
    for (int i = 0; i < 3; ++i)
        scene.rig.doc.AddLayer(FilledSquareLayer("extra", rgb_color{0, 0, 255, 255}, 0.2f));
    struct Case {
        int version;
        const char* block;
        ZavoLayer* want;
    };
    const Case cases[] = {
        {29, "{\n\ttarget_layer 3\n}\n", scene.rig.doc.LayerByAbsoluteID(3)},
        {30, "{\n\ttarget_layer 3\n}\n", scene.rig.doc.Layer(3)},
        {46, "{\n\ttarget_layer 0\n}\n", scene.target},
        // Indices no layer has, at the ends of the int range, link nothing.
        {29, "{\n\ttarget_layer 2147483647\n}\n", nullptr},
        {29, "{\n\ttarget_layer -2147483648\n}\n", nullptr},
        {29, "{\n\ttarget_layer -100\n}\n", nullptr},
        {46, "{\n\ttarget_layer 2147483647\n}\n", nullptr},
        {47, "{\n\ttarget_layer_uuid \"no such layer\"\n}\n", nullptr},
    };
    for (const Case& c : cases) {
        PatchLayer* patch = NewPatch();
        scene.rig.doc.AddLayer(patch);
        std::string error;
        ASSERT_TRUE(ReadLayerLegacy(*patch, c.block, c.version, &error)) << error;
        patch->UpdateTargetLayer();
        EXPECT_EQ(patch->TargetLayer(), c.want) << c.version;
    }
    const std::string v47 = SaveLayerLegacy(*scene.patch, 47);
    EXPECT_NE(v47.find("target_layer_uuid \"" + std::string(scene.target->fUUID.Buffer()) + "\""), std::string::npos);
    EXPECT_NE(SaveLayerLegacy(*scene.patch, 46).find("target_layer 0\n"), std::string::npos);
    PatchLayer* back = NewPatch();
    scene.rig.doc.AddLayer(back);
    ASSERT_TRUE(ReadLayerLegacy(*back, v47, 47));
    back->UpdateTargetLayer();
    EXPECT_EQ(back->TargetLayer(), scene.target);
    std::string error;
    EXPECT_FALSE(ReadLayerLegacy(*back, "{\n\ttarget_layer x\n}\n", 47, &error));
    EXPECT_NE(error.find("In code file patchlayer"), std::string::npos) << error;

    const std::string json = SaveLayerJSON(*scene.patch);
    PatchLayer* fromJSON = NewPatch();
    scene.rig.doc.AddLayer(fromJSON);
    ASSERT_TRUE(ReadLayerJSON(*fromJSON, json));
    fromJSON->UpdateTargetLayer();
    EXPECT_EQ(fromJSON->TargetLayer(), scene.target);
}

// The patch shows the drawing's fill through the cover, near its origin only.
// The camera moves the patch with the drawing it mends.
TEST(PatchLayer, RendersWhereTheCameraShowsTheTarget)
{
    PatchScene scene;
    AnimVec3& camera = scene.rig.doc.fCameraTrack;
    camera.SetValue(0, camera.GetValue(0) + PF_Vector3(0.3f, 0.2f, 0.0f));
    (void)scene.Render(true);
    const PF_Rect r = scene.patch->fPatchRect;
    const uint8_t* centre = scene.rig.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(centre[3], 255) << "blue at the patch's centre";
    EXPECT_EQ(centre[2], 0);
}

TEST(PatchLayer, RendersTheTargetFillsNearTheOrigin)
{
    PatchScene scene;
    const std::string without = scene.Render(false);
    const std::string with = scene.Render(true);
    const PF_Rect r = scene.patch->fPatchRect;
    int changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const size_t at = static_cast<size_t>(y) * scene.rig.target.fRowBytes + x * 4;
            if (with.compare(at, 4, without, at, 4) == 0)
                continue;
            ++changed;
            EXPECT_TRUE(x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) << x << "," << y;
        }
    EXPECT_GT(changed, 20);
    const uint8_t* centre = scene.rig.Pixel(40, 30);
    EXPECT_EQ(centre[3], 255) << "blue at the patch's centre";
    EXPECT_EQ(centre[2], 0);

    scene.rig.options.excludePatchLayers = true;
    EXPECT_TRUE(scene.Render(true) == without);
    scene.rig.options.excludePatchLayers = false;
    // A render that leaves the fills out gets none from the patch either.
    scene.rig.options.excludeFills = true;
    EXPECT_TRUE(scene.Render(true) == scene.Render(false));
    scene.rig.options.excludeFills = false;
    // The target's blend mode lays the fills over what lies below: blue
    // multiplied over the green cover is black.
    scene.target->fBlendMode = BM_MULTIPLY;
    (void)scene.Render(true);
    EXPECT_EQ(centre[3], 0);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[0], 255);
    scene.target->fBlendMode = BM_NORMAL;
    scene.patch->fTranslation.SetValue(0, PF_Vector3(50.0f, 0.0f, 0.0f));  // far off the frame
    EXPECT_TRUE(scene.Render(true) == without);
}

namespace {

// The frame a render run draws of the scene's document at `frame`, with or
// without the patch, and the patch's rectangle in that frame.
std::string RenderedFrame(PatchScene& scene, bool withPatch, int frame, PF_Rect* patchRect)
{
    scene.rig.doc.SetCurFrame(frame, false, kMuteHonoured);
    PF_BaseImage image;
    EXPECT_EQ(image.Initialize(80, 60, 32), 0);
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &scene.rig.doc;
    options.targetImage = &image;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.startFrame = options.endFrame = frame;
    options.excludePatchLayers = !withPatch;
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    // The frame is drawn inside a margin of the buffer's padding.
    const PF_Rect r = scene.patch->fPatchRect;
    const int m = options.bufferPadding;
    *patchRect = PF_Rect(r.left - m, r.top - m, r.right - m, r.bottom - m);
    return std::string(reinterpret_cast<const char*>(image.fPixels), static_cast<size_t>(image.fRowBytes) * 60);
}

}  // namespace

// A target drawn with motion blur: the patch mends with its fills at the
// frame, and draws nothing of the target outside its rectangle.
TEST(PatchLayer, AMotionBlurredTargetIsPatchedInsideTheRectangleOnly)
{
    for (const bool subframes : {true, false}) {
        SCOPED_TRACE(subframes);
        PatchScene scene(0.6f);  // wider than the patch
        scene.target->fMotionBlur.SetValue(0, true);
        scene.target->fMotionBlurSubframes.SetValue(0, subframes);
        scene.target->fMotionBlurFrames.SetValue(0, 3.0f);
        scene.target->fMotionBlurSkip.SetValue(0, 1.0f);
        scene.target->fMotionBlurAlphaStart.SetValue(0, 1.0f);
        scene.target->fMotionBlurAlphaEnd.SetValue(0, 1.0f);
        PF_Rect r;
        const std::string without = RenderedFrame(scene, false, 5, &r);
        const std::string with = RenderedFrame(scene, true, 5, &r);
        int inside = 0, outside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const size_t at = static_cast<size_t>(y) * 80 * 4 + x * 4;
                if (with.compare(at, 4, without, at, 4) != 0)
                    ++(x >= r.left && x <= r.right && y >= r.top && y <= r.bottom ? inside : outside);
            }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
    }
}
