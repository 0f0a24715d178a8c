// A render thread draws picture, vector and 3D layers while scripts unload the
// pictures, add and clear colour masks and purge the vector layer's 3D form: the
// layers' own locks keep the two apart. Run plain and under
// ZAVO_SANITIZE=thread, which reports any access the locks miss.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "imagelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_shape.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "pf_handler.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_mainthreadhandoff.h"
#include "pf_notificationcenter.h"
#include "scriptlock.h"
#include "xgraphics.h"
#include "zavomessageids.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class RenderRaceTest : public ModelScriptTest {
protected:
    void SetUp() override
    {
        ModelScriptTest::SetUp();
        fDoc->fWidth = kWidth;
        fDoc->fHeight = kHeight;
        AddPicture();
        AddExtrudedTriangle();
        AddTexturedTriangle();
        AddMesh3D();
        ScriptLock lock;
        tolua_pushusertype(State(), fImage, "ImageLayer");
        lua_setglobal(State(), "image");
        tolua_pushusertype(State(), fVector, "MeshLayer");
        lua_setglobal(State(), "vector");
        tolua_pushusertype(State(), fTextured, "MeshLayer");
        lua_setglobal(State(), "textured");
        lua_pushstring(State(), fFolder.c_str());
        lua_setglobal(State(), "folder");
    }

    void AddPicture()
    {
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(32, 24, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&picture, rgb_color{200, 40, 40, 255});
        const std::string path = fFolder + "/picture.png";
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), PF_ImageIo::kOK);
        fImage = static_cast<ImageLayer*>(ImageLayer::newImageLayer());
        fDoc->AddLayer(fImage);
        fImage->SetSourceImage(path.c_str());
        fImage->LoadMedia(fDoc.get());
        fImage->AddMaskingPoint(PF_Vector2(0.0f, 0.0f), 10, false);
    }

    // A filled triangle whose 3D form is an extrusion.
    void AddExtrudedTriangle()
    {
        fVector = AddTriangle();
        fVector->f3DMode = 1;
    }

    // A flat filled triangle, its fill textured.
    void AddTexturedTriangle()
    {
        fTextured = AddTriangle();
        PF_BaseImage picture;
        ASSERT_EQ(picture.Initialize(8, 8, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&picture, rgb_color{90, 160, 30, 255});
        for (const char* name : {"grain.png", "weave.png"})
            ASSERT_EQ(PF_ImageIo::SaveImage((fFolder + "/" + name).c_str(), &picture), PF_ImageIo::kOK);
        fTextured->SetFillTexture((fFolder + "/grain.png").c_str());
    }

    MeshLayer* AddTriangle()
    {
        auto* layer = new MeshLayer();
        fDoc->AddLayer(layer);
        M_Mesh& mesh = layer->fMesh;
        auto* curve = new M_Curve();
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        for (const PF_Vector2 p : {PF_Vector2(-0.5f, -0.4f), PF_Vector2(0.5f, -0.4f), PF_Vector2(0.0f, 0.6f)}) {
            auto* point = new M_Point(0);
            point->SetPos(p, 0);
            point->fPos = p;
            mesh.TakePoint(point);
            curve->AddPoint(point, curve->CountPoints(), 0);
        }
        mesh.RelinkCurvesAndPoints();
        curve->SetCurFrame(0, false, kMuteHonoured);
        auto* shape = new M_Shape(0);
        shape->fMesh = &mesh;
        for (int segment = 0; segment < curve->CountSegments(); ++segment)
            shape->AddEdge(0, segment);
        shape->fHasFill = true;
        mesh.TakeShape(shape);
        return layer;
    }

    void AddMesh3D()
    {
        auto* layer = static_cast<Mesh3DLayer*>(Mesh3DLayer::newMesh3DLayer());
        fDoc->AddLayer(layer);
        M_Mesh3D& mesh = *layer->Mesh();
        const int a = mesh.AddPoint(PF_Vector3(-0.5f, -0.5f, 0.0f));
        const int b = mesh.AddPoint(PF_Vector3(0.5f, -0.5f, 0.0f));
        const int c = mesh.AddPoint(PF_Vector3(0.0f, 0.5f, 0.2f));
        mesh.AddFace(a, b, c);
        mesh.RebuildNormals(true);
        f3D = layer;
    }

    // Every pass of each layer, over and over, until told to stop; the
    // number of rounds drawn.
    int RenderUntil(const std::atomic<bool>& stop)
    {
        PF_BaseImage target, scratch;
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        EXPECT_EQ(scratch.Initialize(kWidth, kHeight, 32), 0);
        ZavoRenderOptions options;
        int rounds = 0;
        for (; !stop.load() || rounds < 3; ++rounds) {
            for (ZavoLayer* layer : {static_cast<ZavoLayer*>(fImage), static_cast<ZavoLayer*>(fVector),
                                     static_cast<ZavoLayer*>(fTextured), static_cast<ZavoLayer*>(f3D)}) {
                PF_ImageOps::Clear(&target, rgb_color{255, 255, 255, 255});
                XGraphics g;
                g.SetViewMode(2);
                EXPECT_EQ(g.AttachToImage(&target), 0);
                g.ResetTransformMatrix();
                g.BeginDraw();
                for (int pass = 0; pass < layer->CountRenderPasses(); ++pass)
                    layer->RenderMe(fDoc.get(), &g, &target, &scratch, pass, &options);
                g.EndDraw();
            }
        }
        return rounds;
    }

    ImageLayer* fImage = nullptr;
    MeshLayer* fVector = nullptr;
    MeshLayer* fTextured = nullptr;
    Mesh3DLayer* f3D = nullptr;
};

// A main loop that takes no work, counting what other threads hand it.
class RefusingMainLoop : public PF_MainThreadHandoff {
public:
    bool RunAndWait(PF_MainThreadTask&) override
    {
        ++fHanded;
        return false;
    }
    bool RunLater(std::unique_ptr<PF_MainThreadTask>) override
    {
        ++fHanded;
        return false;
    }
    std::atomic<int> fHanded{0};
};

// Listens for a document's notices as a window does, so that they have someone to reach.
class NoticeWatcher : public PF_Handler {
public:
    explicit NoticeWatcher(std::initializer_list<int> codes)
    {
        for (int code : codes)
            PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    }
    ~NoticeWatcher() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override {}
};

}  // namespace

TEST_F(RenderRaceTest, ScriptsUnloadPicturesMaskAndPurge3DWhileARenderThreadDraws)
{
    std::atomic<bool> stop{false};
    int rounds = 0;
    std::thread renderer([&] { rounds = RenderUntil(stop); });
    ASSERT_EQ(Run("corner = PF.Vector2:new_local() tolua.takeownership(corner)"), "");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Run("image:AddMaskingPoint(corner, 20) image:AdjustMaskingPointTolerance(5) "
                      "image:ClearMaskingPoints() image:UnloadImage() vector:Purge3DLayer()"),
                  "")
            << i;
    stop = true;
    renderer.join();
    EXPECT_GE(rounds, 3);
    // Drawn again, the layers come back whole: the picture reloads and the
    // 3D form is built anew.
    std::atomic<bool> once{true};
    RenderUntil(once);
    EXPECT_GT(fImage->PixelWidth(), 0);
    EXPECT_TRUE(fVector->f3DLayer);
    EXPECT_EQ(fImage->CountMaskingPoints(), 0);
}

// Each new texture drops the pixels loaded from the old one, which the render
// thread may be tiling into a shape.
TEST_F(RenderRaceTest, ScriptsSwapTexturesWhileARenderThreadDraws)
{
    std::atomic<bool> stop{false};
    int rounds = 0;
    std::thread renderer([&] { rounds = RenderUntil(stop); });
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Run("textured:SetFillTexture(folder .. '/weave.png') textured:SetLineTexture(folder .. '/grain.png') "
                      "textured:SetFillTexture(folder .. '/grain.png') textured:SetLineTexture('')"),
                  "")
            << i;
    stop = true;
    renderer.join();
    EXPECT_GE(rounds, 3);
    EXPECT_STREQ(fTextured->FillTexture(nullptr), (fFolder + "/grain.png").c_str());
    // The last swap may come after the render thread's last round: drawn
    // again, the shape loads the texture it names.
    std::atomic<bool> once{true};
    RenderUntil(once);
    EXPECT_TRUE(fTextured->fFillTextureImage.HasPixels());
}

// A render thread evaluates the document, layer scripts and all, while the
// main thread may be waiting for it to end: the textures and pictures its
// scripts give the layers hand nothing over to the main thread.
TEST_F(RenderRaceTest, ScriptsOnARenderThreadWaitForNoWindow)
{
    const std::string weave = fFolder + "/weave.png", grain = fFolder + "/grain.png";
    const std::string paint = "function LayerScript(si)\n"
                              "  local v = si:LayerAsVector(si.layer)\n"
                              "  v:SetFillTexture('" + weave + "')\n"
                              "  v:SetLineTexture('" + grain + "')\n"
                              "end\n";
    fTextured->SetLayerScript(Write("paint.lua", paint.c_str()).c_str());
    const std::string show = "function LayerScript(si)\n"
                             "  si:LayerAsImage(si.layer):SetSourceImage('" + weave + "')\n"
                             "end\n";
    fImage->SetLayerScript(Write("show.lua", show.c_str()).c_str());
    const NoticeWatcher watcher{ZavoMessageId::kMediaPathChanged};
    RefusingMainLoop loop;
    PF_MainThreadHandoff::Install(&loop);
    std::thread renderer([&] { fDoc->SetCurFrame(1, false, kMuteHonoured); });
    renderer.join();
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_STREQ(fTextured->FillTexture(nullptr), weave.c_str());
    EXPECT_STREQ(fTextured->LineTexture(nullptr), grain.c_str());
    EXPECT_STREQ(fImage->SourceImage().Buffer(), weave.c_str());
    EXPECT_EQ(loop.fHanded.load(), 0);
}

// The same for the styles its scripts rename and relink.
TEST_F(RenderRaceTest, StyleChangesOnARenderThreadWaitForNoWindow)
{
    const char* restyle = "function LayerScript(si)\n"
                          "  si.document:RenameStyle('old', 'new')\n"
                          "  si.document:RelinkStyles()\n"
                          "end\n";
    fTextured->SetLayerScript(Write("restyle.lua", restyle).c_str());
    const NoticeWatcher watcher{ZavoMessageId::kStylesChanged, ZavoMessageId::kStyleReselected};
    RefusingMainLoop loop;
    PF_MainThreadHandoff::Install(&loop);
    std::thread renderer([&] { fDoc->SetCurFrame(1, false, kMuteHonoured); });
    renderer.join();
    PF_MainThreadHandoff::Install(nullptr);
    EXPECT_EQ(loop.fHanded.load(), 0);
}
