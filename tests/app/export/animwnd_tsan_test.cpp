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
        ExportWindowTest::TearDown();
        std::filesystem::remove_all(fFolder);
    }
    std::string fFolder = [] {
        char pattern[] = "/tmp/zavo-exportrace-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
};

// A switch layer showing its two drawings in turn, so that the frames change
// the drawing shown, and each change looks at the new-shape template.
TEST_F(ExportWindowRace, TheRenderReadsTheTemplateOfWhenItStarted)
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
    ZavoGlobals::NewShapeProperties = &first;
    auto* options = MakeOptions("Image|PNG", fFolder + "/frame.png", 8);
    options->enableMultithreading = false;
    auto* window = new AnimWnd(PF_Rect(0, 0, 319, 199), doc.get(), options, nullptr, false, false);
    ZavoGlobals::NewShapeProperties = &second;  // a click in the style panel
    WaitForRender(window);
    EXPECT_TRUE(window->RenderDone());
    EXPECT_FALSE(window->RenderFailed());
    CloseWindow(window);
}

}  // namespace
