// The export window renders on its own thread while the rest of the program
// goes on: a click elsewhere must not race with the frames it evaluates. The
// suite runs under ThreadSanitizer, which fails on a race.
#include "exporttestsupport.h"
#include "m_shape.h"
#include "switchlayer.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ExportWindowRace : public ExportWindowTest {
protected:
    void TearDown() override
    {
        ZavoGlobals::NewShapeProperties = nullptr;
        ZavoGlobals::MaxRenderThreads = fSavedLimit;
        ExportWindowTest::TearDown();
        std::filesystem::remove_all(fFolder);
    }
    const int fSavedLimit = ZavoGlobals::MaxRenderThreads;
    std::string fFolder = [] {
        char pattern[] = "/tmp/zavo-exportrace-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
};

// A switch layer showing its two drawings in turn, so that the frames change
// the drawing shown, and each change looks at the new-shape template; a
// threaded render looks at the thread limit as it starts its threads.
TEST_F(ExportWindowRace, TheRenderReadsTheSettingsOfWhenItStarted)
{
    auto doc = MakeDocument(16, 16, 8);
    auto* drawings = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    for (const char* name : {"A", "B"}) {
        ZavoLayer* drawing = ZavoLayerFactory::createObject("MeshLayer");
        drawing->SetName(name);
        drawings->AddLayer(drawing);
    }
    for (int frame = 0; frame <= 8; ++frame)
        drawings->fSwitchValues.SetValue(frame, frame % 2 ? "B" : "A");
    doc->AddLayer(drawings);
    M_Shape first(0), second(0);
    // Clicks in the style panel and the preferences while the frames render,
    // on the window's own thread and on threads of the render's.
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        ZavoGlobals::NewShapeProperties = &first;
        auto* options = MakeOptions("Image|PNG", fFolder + "/frame.png", 8);
        options->enableMultithreading = threaded;
        auto* window = new AnimWnd(PF_Rect(0, 0, 319, 199), doc.get(), options, nullptr, false, false);
        ZavoGlobals::NewShapeProperties = &second;
        ZavoGlobals::MaxRenderThreads = 3;
        WaitForRender(window);
        EXPECT_TRUE(window->RenderDone());
        EXPECT_FALSE(window->RenderFailed());
        CloseWindow(window);
    }
}

}  // namespace
