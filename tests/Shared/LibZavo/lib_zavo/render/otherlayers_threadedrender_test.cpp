/*
 * Renders the same crowd of random particles and switch keys with ZavoRenderMgr and with
 * ZavoThreadedRenderMgr, and expects equal bytes in each frame's file. MakeCrowdDocument uses
 * fixed seeds, so its calls give documents that start out alike. CrowdRun ties one document to its
 * options and target image, then ticks a manager until it reports no more work.
 */
#include "layertestsupport.h"
#include "particlelayer.h"
#include "rendertestsupport.h"
#include "switchlayer.h"
#include "zavoglobals.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TestLayer* Square(const char* name, rgb_color colour, float half)
{
    auto* layer = new TestLayer();
    layer->SetName(name);
    layer->fLeft = layer->fBottom = -half;
    layer->fRight = layer->fTop = half;
    layer->fColour = colour;
    return layer;
}

// Particles with random start times over two templates, and a switch keyed
// with sub-variants chosen at random.
std::unique_ptr<ZavoDoc> MakeCrowdDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fWidth = 64;
    doc->fHeight = 48;
    doc->fBackCol = rgb_color{20, 40, 60, 255};
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    // Red is 60 times the name's length: 120 for "AI", 240 for the two longer names. A name of
    // five characters would wrap from 300 to 44.
    for (const char* name : {"AI", "AI 2", "AI 3"})
        mouth->AddLayer(Square(name, rgb_color{static_cast<uint8_t>(60 * std::strlen(name)), 200, 0, 255}, 0.3f));
    // Seeded before the first pick, so both documents get the same keys at frames 0, 2, 4, 6, 8
    // and 10.
    mouth->SeedSubVariants(17);
    for (int frame = 0; frame < 12; frame += 2)
        mouth->fSwitchValues.SetValue(frame, mouth->PickSubVariant("AI").Buffer());
    doc->AddLayer(mouth);
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    particles->AddLayer(Square("spark", rgb_color{255, 0, 0, 255}, 0.03f));
    particles->AddLayer(Square("ember", rgb_color{255, 200, 0, 200}, 0.05f));
    particles->fRandomSeed = 4242;
    particles->fLifetime = 9;
    particles->fRandomStartTime = true;
    particles->fSourceDimensions = PF_Vector3(0.6f, 0.2f, 0.3f);
    particles->SetNumParticles(300, 40);
    particles->FinalizeSettings();
    doc->AddLayer(particles);
    return doc;
}

// The options point at this object's own target and at the caller's document, so a run must not be
// copied or moved, and the document must outlive it.
struct CrowdRun {
    CrowdRun(ZavoDoc* doc, const std::string& path)
    {
        ZavoRenderMgr::InitRenderOptions(&options);
        options.document = doc;
        // ASSERT_ macros return from the function and do not compile in a constructor, hence
        // EXPECT_.
        EXPECT_EQ(target.Initialize(doc->fWidth, doc->fHeight, 32), 0);
        options.targetImage = &target;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path(path.c_str());
        options.startFrame = 0;
        options.endFrame = 11;
        // No margin around the frame: the test layers draw straight into the target.
        options.useDrawMode = true;
        options.shapeEffects = false;
        options.layerEffects = false;
    }
    void Render(ZavoRenderMgrBase& manager)
    {
        manager.SetOptions(&options);
        while (manager.Tick()) {
        }
    }
    ZavoRenderOptions options;
    PF_BaseImage target;
};

}  // namespace

TEST(OtherLayersThreadedRender, ParticlesAndSubVariantsMatchTheSingleThreadedRender)
{
    // The limit is global, so it is put back for later tests.
    const int saved = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = 4;
    ScratchFolder single, threaded;
    auto doc1 = MakeCrowdDocument();
    CrowdRun one(doc1.get(), single / "f.png");
    ZavoRenderMgr singleManager;
    one.Render(singleManager);
    // A fresh document, because the first render has moved doc1 on to its last frames.
    auto doc2 = MakeCrowdDocument();
    CrowdRun many(doc2.get(), threaded / "f.png");
    ZavoThreadedRenderMgr manager;
    many.Render(manager);
    ZavoGlobals::MaxRenderThreads = saved;
    EXPECT_FALSE(manager.Failed());
    const std::set<std::string> files = FilesIn(single.Path());
    EXPECT_EQ(files.size(), 12u);
    EXPECT_EQ(FilesIn(threaded.Path()), files);
    // Guards against an empty success: if all frames looked like the first, the comparison would
    // prove nothing about the order of evaluation.
    bool differ = false;
    for (const std::string& name : files) {
        EXPECT_EQ(ReadBytes(single / name), ReadBytes(threaded / name)) << name;
        differ |= name != *files.begin() && ReadBytes(single / name) != ReadBytes(single / *files.begin());
    }
    EXPECT_TRUE(differ) << "the particles move from frame to frame";
}
