// A panel docked into a layer that keeps its panels as tabs of a tab view:
// floating it takes the tab away with the page, so the tab view never holds
// a page that went elsewhere.
#include "pf_dockingview.h"

#include "pf_app.h"
#include "pf_controls_fixture.h"
#include "pf_dockingwnd.h"
#include "pf_tabview.h"

namespace {

// Docked panels become tabs of the layer's one tab view, as in the main window.
class TabbedLayer : public PF_Layer {
public:
    TabbedLayer() : PF_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    {
        fTabs = new PF_TabView(FOLLOW_LEFT | FOLLOW_TOP, 0, 0);
        fTabs->SetShape(300, 300);
        PF_Layer::AddChild(fTabs);
    }
    void AddChild(PF_View* view) override
    {
        if (!view->IsSubClassOf("PF_DockingView")) {
            PF_Layer::AddChild(view);
            return;
        }
        fTabs->_AddTab("Panel", view, nullptr, nullptr);
        fTabs->ActivateTab(fTabs->TabCount() - 1);
    }
    void RemoveChild(PF_View* view) override
    {
        if (view->IsSubClassOf("PF_DockingView"))
            fTabs->RemoveTab(view);
        else
            PF_Layer::RemoveChild(view);
    }
    PF_TabView* fTabs;  // a child of the layer
};

}  // namespace

class PF_DockingViewTabsTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fOwner = new PF_Wnd("Owner", PF_Rect(0, 0, 599, 499), true, 0, nullptr);
        fLayer = new TabbedLayer;
        fLayer->SetShape(600, 500);
        fOwner->AddLayer(fLayer);
        fOwner->Show();
    }
    void TearDown() override
    {
        fOwner->CloseWhenIdle();
        ProcessEvents();
        fApp.reset();
        PF_ControlsTest::TearDown();
    }
    std::unique_ptr<PF_App> fApp;
    PF_Wnd* fOwner = nullptr;         // deleted when its toolkit window closes
    TabbedLayer* fLayer = nullptr;    // owned by fOwner
};

TEST_F(PF_DockingViewTabsTest, FloatingAPanelTakesItsTabAlong)
{
    auto* first = new PF_DockingView("First", PF_Rect(0, 0, 99, 99), true, 6, fOwner, "First");
    auto* second = new PF_DockingView("Second", PF_Rect(0, 0, 99, 99), true, 6, fOwner, "Second");
    first->Dock(fLayer, FOLLOW_LEFT | FOLLOW_TOP);
    second->Dock(fLayer, FOLLOW_LEFT | FOLLOW_TOP);
    ASSERT_EQ(fLayer->fTabs->TabCount(), 2);

    second->Float();
    EXPECT_EQ(fLayer->fTabs->TabCount(), 1);
    EXPECT_EQ(fLayer->fTabs->ContentView(0), first);
    EXPECT_EQ(second->Parent(), nullptr);
    ASSERT_NE(second->FloatingWindow(), nullptr);
    // The panel goes with its window; the tab view, going with the owner,
    // deletes only the page it still holds.
    second->Discard();
    ProcessEvents();
}
