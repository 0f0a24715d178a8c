// The settings the main thread changes at a click while a worker reads them:
// the template new shapes take their style from, the interval of new keys,
// the bone dynamics switch and the limit on render threads; and the same
// settings set by a script on a worker. The suite runs under
// ThreadSanitizer, which fails on a race.
#include "bindingruntime.h"
#include "bonelayer.h"
#include "controllertestsupport.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_handler.h"
#include "pf_message.h"
#include "switchlayer.h"
#include "workersettings.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "layertestsupport.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavofbxexportjob.h"
#include "zavolayerfactory.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"
#include "zavothreadedrendermgr.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

int luaopen_pkg_zavo_settings(lua_State* state);

namespace {

// Answers the worker's question about a missing picture: the worker waits for
// the main thread there, then goes on loading while the main thread idles.
class MissingMediaAnswer : public PF_Handler {
public:
    void HandleMessage(PF_Message*) override { ++fAsked; }
    int fAsked = 0;
};

class WorkerSettingsTest : public testing::Test {
protected:
    WorkerSettingsTest()
    {
        char pattern[] = "/tmp/zavo-template-XXXXXX";
        fFolder = mkdtemp(pattern);
    }
    ~WorkerSettingsTest() override
    {
        ZavoGlobals::NewShapeProperties = nullptr;
        ZavoGlobals::DefaultInterval = 1;
        ZavoGlobals::EnableBoneDynamics = false;
        ZavoGlobals::AutoLockKeys = false;
        ZavoGlobals::SetMissingMediaHandler(nullptr);
        ZavoGlobals::AllowMissingMediaAlerts = false;
        std::filesystem::remove_all(fFolder);
    }

    void AddLayer(ZavoDoc& doc, const char* type)
    {
        ZavoLayer* layer = ZavoLayerFactory::createObject(type);
        layer->fName = type;
        doc.AddLayer(layer);
    }

    // 3D layers on either side of a layer whose picture is missing.
    std::string SaveDocument()
    {
        const std::string path = fFolder + "/Scene.zavoproj";
        ZavoDoc doc;
        AddLayer(doc, "Mesh3DLayer");
        AddLayer(doc, "MeshLayer");
        doc.Layer(1)->fHsvImagePath = (fFolder + "/missing.png").c_str();
        AddLayer(doc, "Mesh3DLayer");
        EXPECT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        return path;
    }

    std::string fFolder;
};

// A document opening on a worker, the worker waiting once for the main thread,
// while the main thread's idle work changes a setting as a click would.
TEST_F(WorkerSettingsTest, AnOpeningDocumentReadsTheSettingsOfWhenItStarted)
{
    const std::string path = SaveDocument();
    M_Shape first(0), second(0);
    const struct {
        const char* click;
        std::function<void()> change;
    } cases[] = {
        {"another template", [&] { ZavoGlobals::NewShapeProperties = &second; }},
        {"the template's line width", [&] { first.fMyStyle.fLineWidth = 0.75f; }},
        {"the interval of new keys", [] { ZavoGlobals::DefaultInterval = 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        ZavoGlobals::NewShapeProperties = &first;
        ScriptedHost host;
        MissingMediaAnswer answer;
        ZavoGlobals::SetMissingMediaHandler(&answer);
        ZavoGlobals::AllowMissingMediaAlerts = true;
        ZavoDocController controller;
        const ZavoDocController::OpenResult result = controller.openDocumentAsync(PF_Path(path.c_str()), false, c.change);
        ASSERT_TRUE(result.fDoc);
        EXPECT_EQ(answer.fAsked, 1);
        EXPECT_EQ(result.fDoc->CountLayers(), 3);
    }
}

// A job's copy of the look of new shapes names the styles of the user's
// document it inherits without linking them: that document may close while
// the job's worker still makes shapes.
TEST_F(WorkerSettingsTest, AJobsTemplateOutlivesTheStylesItInherits)
{
    auto user = std::make_unique<ZavoDoc>();
    auto* layer = new MeshLayer;
    user->AddLayer(layer);
    auto* style = new M_Style(0);
    user->AddStyle(style);
    auto* look = new M_Shape(0);
    layer->Mesh()->AddShape(look);
    ASSERT_EQ(look->InheritStyle(style), nullptr);
    look->fInheritedStyleName = style->fUUID;
    const PF_String name = style->fUUID;
    ZavoGlobals::NewShapeProperties = look;
    WorkerSettings settings;
    ZavoGlobals::NewShapeProperties = nullptr;
    user.reset();
    const WorkerSettings::Scope scope(settings);
    const M_Shape* copy = WorkerSettings::NewShapeTemplate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fInheritedStyle, nullptr);
    EXPECT_EQ(copy->fInheritedStyleName, name);
}

// A switch layer showing its two drawings in turn, two frames each, so that
// every render thread sees the drawing change; each change looks at the
// template, and each frame at whether bones move by their dynamics.
void AddAlternatingDrawings(ZavoDoc& doc, int frames)
{
    doc.fWidth = 16;
    doc.fHeight = 16;
    auto* drawings = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    for (const char* name : {"A", "B"}) {
        ZavoLayer* drawing = ZavoLayerFactory::createObject("MeshLayer");
        drawing->SetName(name);
        drawings->AddLayer(drawing);
    }
    for (int frame = 0; frame <= frames; frame += 2)
        drawings->fSwitchValues.SetValue(frame, frame % 4 == 0 ? "A" : "B");
    doc.AddLayer(drawings);
}

// An arm whose lower bone is locked by IK on every frame, which looks each
// frame at whether locks key their chain.
void AddLockedArm(ZavoDoc& doc)
{
    auto* arm = static_cast<BoneLayer*>(BoneLayer::newBoneLayer());
    AddTestBone(arm->fSkeleton, "upper", -1)->fLength = 1.0f;
    M_Bone* lower = AddTestBone(arm->fSkeleton, "lower", 0);
    lower->fLength = 1.0f;
    lower->fAnimPos.SetValue(0, PF_Vector2(1.0f, 0.0f));
    lower->fIKLock.SetValue(0, true);
    doc.AddLayer(arm);
}

TEST_F(WorkerSettingsTest, RenderThreadsReadTheSettingsOfWhenTheRenderStarted)
{
    ZavoDoc doc;
    AddAlternatingDrawings(doc, 12);
    AddLockedArm(doc);
    M_Shape first(0), second(0);
    ZavoGlobals::NewShapeProperties = &first;
    const int savedLimit = ZavoGlobals::MaxRenderThreads;
    ZavoGlobals::MaxRenderThreads = 2;

    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    PF_BaseImage target;
    ASSERT_EQ(target.Initialize(doc.fWidth, doc.fHeight, 32), 0);
    options.document = &doc;
    options.targetImage = &target;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path((fFolder + "/frame.png").c_str());
    options.startFrame = 1;
    options.endFrame = 12;
    ZavoThreadedRenderMgr manager;
    manager.SetOptions(&options);
    // Clicks in the style panel and the animation menu while the frames render.
    for (int tick = 0; manager.Tick(); ++tick) {
        ZavoGlobals::NewShapeProperties = tick % 2 ? &first : &second;
        ZavoGlobals::EnableBoneDynamics = tick % 2;
        ZavoGlobals::AutoLockKeys = tick % 2;
    }
    ZavoGlobals::MaxRenderThreads = savedLimit;
    EXPECT_FALSE(manager.Failed());
}

TEST_F(WorkerSettingsTest, AnFbxExportReadsTheTemplateOfWhenItWasAskedFor)
{
    ZavoDoc doc;
    AddAlternatingDrawings(doc, 12);
    doc.SetEndFrame(12);
    M_Shape first(0), second(0);
    ZavoGlobals::NewShapeProperties = &first;
    ZavoFbxExportJob job(doc, (fFolder + "/scene.fbx").c_str());
    bool written = false;
    std::thread worker([&] { written = job.Run(); });
    ZavoGlobals::NewShapeProperties = &second;  // a click in the style panel
    worker.join();
    EXPECT_TRUE(written);
}

// A layer script on a render thread assigning the settings, while the canvas
// on the main thread draws with the application's.
TEST_F(WorkerSettingsTest, AScriptOnAWorkerSetsOnlyTheSettingsOfItsJob)
{
    M_Shape first(0), second(0);
    const char* const assignments[] = {
        "ZAVO.ZavoGlobals.NewShapeProperties = other",
        "ZAVO.ZavoGlobals.NewShapeProperties = nil",
        "ZAVO.ZavoGlobals.EnableBoneDynamics = true",
        "ZAVO.ZavoGlobals.AutoLockKeys = true",
    };
    for (const char* assignment : assignments) {
        SCOPED_TRACE(assignment);
        ZavoGlobals::NewShapeProperties = &first;
        lua_State* state = tolua_newstate();
        luaopen_pkg_zavo_settings(state);
        tolua_pushusertype(state, &second, "M_Shape");
        lua_setglobal(state, "other");
        WorkerSettings settings;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const WorkerSettings::Scope scope(settings);
            EXPECT_EQ(luaL_dostring(state, assignment), 0) << lua_tostring(state, -1);
            done.store(true, std::memory_order_relaxed);
        });
        bool unchanged = true;
        do {
            unchanged = unchanged && ZavoGlobals::NewShapeProperties == &first && !ZavoGlobals::EnableBoneDynamics &&
                        !ZavoGlobals::AutoLockKeys;
        } while (!done.load(std::memory_order_relaxed));
        worker.join();
        tolua_close(state);
        EXPECT_TRUE(unchanged);
        EXPECT_EQ(ZavoGlobals::NewShapeProperties, &first);
        EXPECT_FALSE(ZavoGlobals::EnableBoneDynamics || ZavoGlobals::AutoLockKeys);
    }
}

}  // namespace
