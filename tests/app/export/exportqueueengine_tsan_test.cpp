// The batch export's thread loads each document while the window goes on: a
// click there must not race with the loads. The suite runs under
// ThreadSanitizer, which fails on a race.
#include "exportqueueengine.h"

#include "m_shape.h"
#include "otherlayerstestsupport.h"
#include "pf_scratchfolder.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One document to render once.
class OneItem : public ExportQueuePolicy {
public:
    explicit OneItem(const ExportQueueJob& job) : fJob(job) {}
    bool HeadItem(ExportQueueJob& job) override
    {
        job = fJob;
        return !fDone;
    }
    void HeadItemEnded(bool failed) override
    {
        fDone = true;
        fFailed = failed;
    }
    void Progress(const PF_String&, int, float, int) override {}
    void RunEnded(const std::vector<PF_String>&, bool) override {}

    ExportQueueJob fJob;
    bool fDone = false;
    bool fFailed = true;
};

class ExportQueueEngineRace : public PF_ScratchFolderTest {
protected:
    ~ExportQueueEngineRace() override
    {
        ZavoGlobals::NewShapeProperties = nullptr;
        ZavoGlobals::DefaultInterval = 1;
    }
};

TEST_F(ExportQueueEngineRace, TheRunReadsTheSettingsOfWhenItStarted)
{
    const std::string path = At("scene.zavoproj");
    {
        ZavoDoc doc;
        doc.fWidth = 16;
        doc.fHeight = 16;
        doc.AddLayer(ZavoLayerFactory::createObject("Mesh3DLayer"));
        doc.AddLayer(FilledSquareLayer("square", rgb_color{200, 0, 0, 255}, 0.5f));
        ASSERT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    }
    ExportQueueJob job;
    ZavoRenderMgr::InitRenderOptions(&job.fOptions);
    job.fDocPath = PF_Path(path.c_str());
    job.fOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    job.fOptions.savePath = PF_Path(At("frame.png").c_str());
    job.fOptions.startFrame = 1;
    job.fOptions.endFrame = 1;
    OneItem queue(job);
    M_Shape first(0), second(0);
    ZavoGlobals::NewShapeProperties = &first;
    ExportQueueEngine engine(queue);
    ASSERT_TRUE(engine.Start());
    // Clicks in the style panel and the timeline while the run goes on.
    ZavoGlobals::NewShapeProperties = &second;
    ZavoGlobals::DefaultInterval = 3;
    engine.Join();
    EXPECT_TRUE(queue.fDone);
    EXPECT_FALSE(queue.fFailed);
}

}  // namespace
