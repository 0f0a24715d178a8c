/*
 * Pins down how a render options record gets its starting values, by reset and by copying. The
 * first test dirties a record, runs ZavoRenderMgr::InitRenderOptions on it and reads the fields
 * back, then looks at a record that was only constructed. The second fills a source with owned
 * objects and raw pointers, then checks copy construction and assignment against it.
 */
#include "zavorenderoptions.h"

#include "pf_baseimage.h"
#include "pf_raster3d.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

TEST(ZavoRenderOptions, DefaultsOfANewRun)
{
    // Values differ from the expected defaults, so a field the reset skipped shows up: startFrame
    // must go from 9 to 0.
    ZavoRenderOptions o;
    o.exportEntireAnimation = true;
    o.mediaPluginOptions = "keep me";
    o.savePath = "/a/b.png";
    o.videoCodec = "x";
    o.audioCodec = "y";
    o.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    o.startFrame = 9;
    ZavoRenderMgr::InitRenderOptions(&o);
    EXPECT_TRUE(o.exportEntireAnimation);  // left as it was
    EXPECT_STREQ(o.mediaPluginOptions.Buffer(), "keep me");
    EXPECT_TRUE(o.savePath.IsEmpty());
    EXPECT_TRUE(o.videoCodec.IsEmpty());
    EXPECT_TRUE(o.audioCodec.IsEmpty());
    EXPECT_STREQ(ZavoExportFormat::ToString(o.outputFormat).Buffer(), "Preset|MP4 (MPEG4-AAC)");
    EXPECT_EQ(o.startFrame, 0);
    EXPECT_EQ(o.endFrame, 0);
    EXPECT_EQ(o.frameInc, 1);
    EXPECT_EQ(o.exportLayerCompIndex, -1);
    EXPECT_EQ(o.animGIF_numColors, 256);
    EXPECT_TRUE(o.animGIF_dithering);
    EXPECT_FALSE(o.animGIF_transparency);
    EXPECT_TRUE(o.animGIF_frameDifferencing);
    EXPECT_TRUE(o.antialiasing && o.shapeEffects && o.layerEffects && o.renderMutedChannels);
    EXPECT_TRUE(o.extraImageQuality && o.enableMultithreading);
    // An || chain under EXPECT_FALSE passes only when every flag in it is false, but a failure
    // doesn't say which one was set.
    EXPECT_FALSE(o.useDrawMode || o.variableWidths || o.halfSize || o.halfFps || o.reducedParticles);
    EXPECT_FALSE(o.useNTSCColors || o.dontPremultiply || o.excludeFills || o.excludeLines);
    EXPECT_FALSE(o.excludePatchLayers || o.exportLayersIndividually || o.overwriteExistingFiles);
    EXPECT_EQ(o.quality, 3);
    EXPECT_EQ(o.depth, 24);
    EXPECT_FALSE(o.renderingForParentMovie);
    EXPECT_EQ(o.renderStyle, nullptr);

    // Construction alone is not the same as a reset: outputFormat is EXPORT_FORMAT_NONE here, but
    // the MP4 preset after InitRenderOptions.
    ZavoRenderOptions fresh;
    EXPECT_FALSE(fresh.exportEntireAnimation);
    EXPECT_TRUE(fresh.mediaPluginOptions.IsEmpty());
    EXPECT_EQ(fresh.outputFormat.fType, EXPORT_FORMAT_NONE);
}

// Copies are what render threads work on: what the record owns must never be
// shared, or two threads draw into and free the same raster.
TEST(ZavoRenderOptions, ACopyOwnsOrEmptiesWhatItWouldShare)
{
    // Declared before the records so that it outlives them, since they hold its plain address.
    PF_BaseImage target;
    XGraphics* secondary = reinterpret_cast<XGraphics*>(&target);  // never touched
    ZavoRenderOptions source;
    ZavoRenderMgr::InitRenderOptions(&source);
    source.targetImage = &target;
    source.secondaryGraphics = secondary;
    source.savePath = "/a/out.png";
    source.raster3D = std::make_unique<PF_Raster3D>();
    source.layerWorkImage = std::make_unique<PF_BaseImage>();
    source.layerWorkImage2 = std::make_unique<PF_BaseImage>();
    int psd = 0;
    source.psdWriter = &psd;
    source.auxiliary = std::make_unique<ZavoRenderOptions::Auxiliary>();
    source.startFrame = 4;

    ZavoRenderOptions copy(source);
    // The raw target pointer is carried over, while secondaryGraphics and psdWriter, also raw,
    // come out null.
    EXPECT_EQ(copy.targetImage, &target);
    EXPECT_EQ(copy.startFrame, 4);
    EXPECT_EQ(copy.raster3D, nullptr);
    EXPECT_EQ(copy.layerWorkImage, nullptr);
    EXPECT_EQ(copy.layerWorkImage2, nullptr);
    EXPECT_EQ(copy.auxiliary, nullptr);
    EXPECT_EQ(copy.secondaryGraphics, nullptr);
    EXPECT_EQ(copy.psdWriter, nullptr);
    copy.savePath = "/b/other.png";
    EXPECT_STREQ(source.savePath.Buffer(), "/a/out.png");
    // Copying must not move: the source keeps its raster.
    EXPECT_NE(source.raster3D, nullptr);

    ZavoRenderOptions assigned;
    // Gives the destination its own raster first, so the null below proves assignment drops it
    // rather than leaving the member alone.
    assigned.raster3D = std::make_unique<PF_Raster3D>();
    assigned = source;
    EXPECT_EQ(assigned.raster3D, nullptr);
    EXPECT_EQ(assigned.startFrame, 4);
    EXPECT_STREQ(assigned.savePath.Buffer(), "/a/out.png");
}
