// What the canvas draws after the layers panel changes a group's children:
// the same picture as the renderer makes of the document saved and read back
// (what `zavo -r` writes), compared pixel by pixel on the camera frame.
#include "layerpaneltest.h"

#include "bonelayer.h"
#include "canvasshapes.h"
#include "pf_baseimage.h"
#include "zavocommands.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavoview.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kViewWidth = 480;
constexpr int kViewHeight = 270;
constexpr double kMostDiffering = 0.01;

enum class Change { kGroupWithSelection, kMoveIntoBones };

class LayerCanvasTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        ZavoGlobals::DisableAllOpenGL = true;
        // The frame's background as the canvas clears it, so that only the layers differ.
        fDoc->SetBackCol(ZavoGlobals::BackCol);
    }
    // Through the layers panel, as the user does it.
    void Make(Change change)
    {
        if (change == Change::kGroupWithSelection) {
            MeshLayer* first = AddShapesLayer("Layer 1", 3);
            MeshLayer* second = AddShapesLayer("Layer 2", 11);
            fDoc->SetSelLayer(first, false, true);
            fDoc->SetSelLayer(second, true, true);
            MakePanel();
            PF_Message group(LayerCommand::kGroupWithSelection);
            fPanel->HandleMessage(&group);
            ASSERT_EQ(fDoc->SelLayer()->LayerType(), LT_GROUP);
            return;
        }
        auto* bones = new BoneLayer;
        bones->SetName("Bones");
        bones->Expand(true);  // an open row takes the dropped layer at its front
        fDoc->AddLayer(bones);
        AddShapesLayer("Under", 5);
        MeshLayer* moved = AddShapesLayer("Moved", 17);
        fDoc->SetSelLayer(moved, false, true);
        MakePanel();
        std::vector<ZavoLayer*> layers = {moved};
        fPanel->MoveLayers(layers, bones, INSERT_INTO, false);
        ASSERT_EQ(moved->Parent(), bones);
    }
    MeshLayer* AddShapesLayer(const char* name, unsigned seed)
    {
        MeshLayer* layer = AddVectorLayer(name);
        AddCanvasShapes(*fDoc, *layer, 12, seed);
        // Fills only: the canvas and the renderer stroke outlines each their own way.
        for (int i = 0; i < layer->fMesh.CountShapes(); ++i)
            layer->fMesh.Shape(i)->fHasOutline = false;
        return layer;
    }
    // The camera frame as the canvas shows it, without the editing marks.
    void Canvas(PF_BaseImage& image)
    {
        ZavoView view(PF_Rect(0, 0, kViewWidth - 1, kViewHeight - 1), fDoc.get(), 0, false);
        view.SetQualityFlags(view.QualityFlags() & ~static_cast<unsigned>(LDQ_WIREFRAME));
        view.ResetView(2);
        view.DrawMe();
        view.CapturePixels(image, false);
    }
    // What `zavo -r` makes of the document saved now: the renderer's frame of
    // the file read back, at the given size.
    void Render(int width, int height, PF_BaseImage& frame)
    {
        const std::string path = At("canvas.zavoproj");
        ASSERT_EQ(fDoc->Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        ZavoDoc saved;
        ASSERT_TRUE(saved.Load(path.c_str(), false, false, nullptr));
        PF_BaseImage target;
        ASSERT_EQ(target.Initialize(width, height, 32), PF_BaseImage::kOK);
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = &saved;
        options.targetImage = &target;
        options.startFrame = 0;
        options.endFrame = 0;
        ZavoRenderMgr manager;
        manager.SetFrameHandOver([&frame](int, const PF_image& pixels) {
            if (frame.Initialize(pixels.fWidth, pixels.fHeight, 32) == PF_BaseImage::kOK)
                for (int y = 0; y < pixels.fHeight; ++y)
                    std::copy_n(pixels.fPixels + y * pixels.fRowBytes, 4 * pixels.fWidth,
                                frame.fPixels + y * frame.fRowBytes);
            return true;
        });
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
    }
    // The share of the frame's pixels (its outline left out) where the canvas
    // and the render differ clearly; `drawn` takes the share of the render
    // that the layers cover.
    double Differing(double* drawn = nullptr)
    {
        PF_BaseImage canvas, render;
        Canvas(canvas);
        Render(canvas.fWidth, canvas.fHeight, render);
        EXPECT_EQ(render.fWidth, canvas.fWidth);
        EXPECT_EQ(render.fHeight, canvas.fHeight);
        if (render.fWidth != canvas.fWidth || render.fHeight != canvas.fHeight || canvas.fWidth < 8)
            return 1.0;
        constexpr int kOutline = 3;
        const rgb_color back = ZavoGlobals::BackCol;
        const uint8_t background[4] = {255, back.r, back.g, back.b};
        const auto clearly = [](const uint8_t* a, const uint8_t* b) {
            int most = 0;
            for (int c = 1; c < 4; ++c)
                most = std::max(most, std::abs(a[c] - b[c]));
            return most > 48;
        };
        int differing = 0, covered = 0, counted = 0;
        for (int y = kOutline; y < canvas.fHeight - kOutline; ++y) {
            for (int x = kOutline; x < canvas.fWidth - kOutline; ++x, ++counted) {
                const uint8_t* a = canvas.fPixels + y * canvas.fRowBytes + 4 * x;
                const uint8_t* b = render.fPixels + y * render.fRowBytes + 4 * x;
                differing += clearly(a, b);
                covered += clearly(b, background);
            }
        }
        if (drawn)
            *drawn = static_cast<double>(covered) / counted;
        return static_cast<double>(differing) / counted;
    }
};

}  // namespace

TEST_F(LayerCanvasTest, TheCanvasDrawsWhatTheRendererDrawsAfterTheChildrenOfAGroupChange)
{
    for (const Change change : {Change::kGroupWithSelection, Change::kMoveIntoBones}) {
        SCOPED_TRACE(change == Change::kGroupWithSelection ? "grouping two layers with the selection"
                                                           : "moving a layer into a bone layer");
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetBackCol(ZavoGlobals::BackCol);
        Make(change);
        double drawn = 0.0;
        EXPECT_LT(Differing(&drawn), kMostDiffering) << "after the change";
        EXPECT_GT(drawn, 5 * kMostDiffering) << "the layers cover a good part of the frame";
        fDoc->Undo();
        fDoc->Redo();
        EXPECT_LT(Differing(), kMostDiffering) << "after undo and redo";
        DropPanel();
    }
}
