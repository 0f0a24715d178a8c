// The Particle Layer tool on a canvas view in a window whose timers run by the
// test's clock: the bar's Start lets the current particle layer's particles
// fly on a frame per tick while the document stays at its frame, Stop holds
// them, Reset shows them as the document's frame has them again. The document
// itself is never changed.
#include "factorytoolsfixture.h"

#include "particlelayer.h"
#include "pf_clock.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_wnd.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavoview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kViewWidth = 320, kViewHeight = 180;
constexpr int kDocFrame = 12;
// A frame of the document's rate and half of another: the window timer ticks
// once for each such step of the clock, whatever the rounding of its interval.
constexpr double kTick = 1.5 / 24.0;

// What the simulation keeps of each particle.
using ParticleState = std::tuple<float, float, float, float, float, int, bool>;

std::vector<ParticleState> StateOf(const ParticleLayer& layer)
{
    std::vector<ParticleState> states;
    for (int i = 0; i < layer.NumParticles(); ++i) {
        const ParticleLayer::Particle& p = layer.ParticleAt(i);
        states.emplace_back(p.fPos.x, p.fPos.y, p.fPos.z, p.fVel.x, p.fVel.y, p.fAge, p.fActive);
    }
    return states;
}

// The texts of the static texts in a laid-out bar.
std::string Texts(const PF_View& view)
{
    std::string texts;
    for (const PF_View* child : view.Children()) {
        if (const auto* text = dynamic_cast<const PF_StaticText*>(child))
            texts += text->Text().Buffer();
        texts += Texts(*child);
    }
    return texts;
}

class FactoryParticlesTest : public FactoryToolsTest {
protected:
    void SetUp() override
    {
        FactoryToolsTest::SetUp();
        fApplication = std::make_unique<QApplication>(fArgc, fArgv);
        fPreviousClock = PF_SetClockSource(&fClock);
        ZavoGlobals::DisableAllOpenGL = true;
        // A particle layer of one vector template, walked to the document's frame.
        fParticles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        fParticles->SetName("Sparks");
        auto* spark = new MeshLayer;
        spark->SetName("Spark");
        fParticles->AddLayer(spark);
        fParticles->SetRandomSeed(7);
        fParticles->SetNumParticles(40, 10);
        fParticles->FinalizeSettings();
        fDoc.AddLayer(fParticles);
        for (int frame = 0; frame <= kDocFrame; ++frame)
            fDoc.SetCurFrame(frame, false, kMuteHonoured);
        fDoc.SetSelLayer(fParticles, false, true);
        fDoc.fDirty = false;
        // The canvas in a window, as the editor has it.
        fWindow = new PF_Wnd("canvas", PF_Rect(0, 0, kViewWidth - 1, kViewHeight - 1), false, 0, nullptr);
        auto* layer = new PF_Layer();
        layer->SetShape(kViewWidth, kViewHeight);
        fView = new ZavoView(PF_Rect(0, 0, kViewWidth - 1, kViewHeight - 1), &fDoc, 0, false);
        layer->AddChild(fView);
        fWindow->AddLayer(layer);
        fBefore = State();
        fAtDocFrame = StateOf(*fParticles);
    }
    void TearDown() override
    {
        // Nothing of the preview is the document's: no change, no undo step.
        ExpectState(fBefore, "document");
        EXPECT_FALSE(fDoc.IsUndoable());
        EXPECT_FALSE(fDoc.fDirty);
        EXPECT_EQ(fDoc.CurrentFrame(), kDocFrame);
        delete fWindow;
        // The window's widget goes at the next turn of the event loop, which
        // the test does not reach: it goes now, before the application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PF_SetClockSource(fPreviousClock);
        fApplication.reset();
        ZavoGlobals::AssignFreshValues();
        FactoryToolsTest::TearDown();
    }

    // The bar's button `key` pressed.
    void Press(const char* key)
    {
        int message = 0;
        {
            ScriptLock lock;
            const std::string find = std::string("for _, o in ipairs(PF_ParticleLayer.optionList) do if o.key == '") +
                                     key + "' then return o.message end end";
            ASSERT_EQ(luaL_dostring(fHost.State(), find.c_str()), 0);
            message = static_cast<int>(lua_tointeger(fHost.State(), -1));
            lua_pop(fHost.State(), 1);
        }
        ScriptInterface context(&fDoc, fView);
        EXPECT_TRUE(fHost.CallMethod("PF_ParticleLayer", "HandleMessage", context, fView, message));
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    // The test's clock moves on by `ticks` frames, the loop running what fell
    // due; the canvas draws each frame, as it shows them.
    void Ticks(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            fClock.Advance(kTick);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            fView->DrawViewContents();
        }
    }
    // The particles as the document evaluates them at `frame`, frame by frame
    // from its start, in a copy of it.
    std::vector<ParticleState> DocumentAt(int frame)
    {
        ZavoDoc copy(fDoc, true);
        copy.SetCurFrame(frame, false, kMuteHonoured);
        return StateOf(*static_cast<ParticleLayer*>(copy.Layer(1)));
    }
    bool Asks(const char* method)
    {
        ScriptInterface context(&fDoc, fView);
        bool answer = false;
        EXPECT_TRUE(fHost.CallMethod("PF_ParticleLayer", method, context, &answer));
        return answer;
    }

    int fArgc = 1;
    char fName[16] = "particles";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApplication;
    PF_ManualClock fClock;
    PF_ClockSource* fPreviousClock = nullptr;
    ParticleLayer* fParticles = nullptr;
    PF_Wnd* fWindow = nullptr;  // owns the view
    ZavoView* fView = nullptr;
    std::string fBefore;
    std::vector<ParticleState> fAtDocFrame;
};

// Start: each tick is one frame of the particles' own motion, as the document
// would have it at the frames after its own, while its frame stays. Stop
// holds them; Reset brings back the particles of the document's frame.
TEST_F(FactoryParticlesTest, StartRunsTheParticlesStopHoldsThemResetBringsThemBack)
{
    EXPECT_TRUE(Asks("IsEnabled"));
    Press("start");
    EXPECT_TRUE(fView->IsParticlePreviewRunning());
    Ticks(1);
    EXPECT_EQ(fParticles->PreviewFrame(), kDocFrame + 1);
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame + 1));
    EXPECT_NE(StateOf(*fParticles), fAtDocFrame);
    Ticks(5);
    EXPECT_EQ(fParticles->PreviewFrame(), kDocFrame + 6);
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame + 6));
    EXPECT_EQ(fDoc.CurrentFrame(), kDocFrame);

    Press("stop");
    EXPECT_FALSE(fView->IsParticlePreviewRunning());
    const std::vector<ParticleState> held = StateOf(*fParticles);
    Ticks(4);
    EXPECT_EQ(StateOf(*fParticles), held);
    EXPECT_EQ(fParticles->PreviewFrame(), kDocFrame + 6);

    Press("start");  // goes on from where it was held
    Ticks(2);
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame + 8));

    Press("reset");
    EXPECT_FALSE(fView->IsParticlePreviewRunning());
    EXPECT_FALSE(fParticles->InPreview());
    EXPECT_EQ(StateOf(*fParticles), fAtDocFrame);
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame));
    Ticks(3);
    EXPECT_EQ(StateOf(*fParticles), fAtDocFrame);
}

// A change of the document's frame ends the preview: the particles go on from
// the document's frame as if there had been none, and the ticks stop.
TEST_F(FactoryParticlesTest, ChangingTheDocumentsFrameEndsThePreview)
{
    Press("start");
    Ticks(4);
    fDoc.SetCurFrame(kDocFrame + 1, false, kMuteHonoured);
    EXPECT_FALSE(fParticles->InPreview());
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame + 1));
    Ticks(3);
    EXPECT_FALSE(fView->IsParticlePreviewRunning());
    EXPECT_EQ(StateOf(*fParticles), DocumentAt(kDocFrame + 1));
    fDoc.SetCurFrame(kDocFrame, false, kMuteHonoured);  // as the fixture expects it at the end
}

// A copy of the layer made during a preview (as duplicating it makes one)
// holds the particles of the document's frame, not the preview's; a copy of
// the document for a render or an export evaluates the document's frame as
// without a preview. A save evaluates the document's frames itself, which
// ends the preview, and writes what it would have written without one.
TEST_F(FactoryParticlesTest, CopiesRendersAndSavesNeverSeeThePreview)
{
    Press("start");
    Ticks(5);
    ASSERT_TRUE(fParticles->InPreview());
    const std::unique_ptr<ZavoLayer> clone(fParticles->Clone());
    const auto* copied = static_cast<const ParticleLayer*>(clone.get());
    EXPECT_EQ(StateOf(*copied), fAtDocFrame);
    EXPECT_EQ(copied->CurFrame(), kDocFrame);
    EXPECT_FALSE(copied->InPreview());
    const std::unique_ptr<ZavoDoc> render = ZavoRenderDocument::Get().RenderCopy(&fDoc);
    ASSERT_TRUE(render);
    render->SetCurFrame(kDocFrame, false, kMuteHonoured);
    EXPECT_EQ(StateOf(*static_cast<ParticleLayer*>(render->Layer(1))), DocumentAt(kDocFrame));
    ASSERT_TRUE(fParticles->InPreview());
    ExpectState(fBefore, "saved while running");
    EXPECT_FALSE(fParticles->InPreview());
    Ticks(2);
    EXPECT_FALSE(fView->IsParticlePreviewRunning());
}

// Without a particle layer the tool is off and its bar says what it needs;
// a press on Start then does nothing.
TEST_F(FactoryParticlesTest, WithoutAParticleLayerTheBarSaysWhatTheToolNeeds)
{
    fDoc.SetSelLayer(fLayer, false, true);
    EXPECT_FALSE(Asks("IsEnabled"));
    PF_LayoutView bar(0, 0, PF_Point(0, 0), 0);
    ScriptInterface context(&fDoc, fView);
    EXPECT_TRUE(fHost.CallMethod("PF_ParticleLayer", "DoLayout", context, bar, "PF_LayoutView"));
    ASSERT_TRUE(Console().empty()) << Console().front();
    const std::string texts = Texts(bar);
    EXPECT_NE(texts.find("particle layer"), std::string::npos) << texts;
    Press("start");
    EXPECT_FALSE(fView->IsParticlePreviewRunning());
    Ticks(3);
    EXPECT_FALSE(fParticles->InPreview());
    EXPECT_EQ(StateOf(*fParticles), fAtDocFrame);
    fDoc.SetSelLayer(fParticles, false, true);  // as the fixture expects it at the end
}

}  // namespace
