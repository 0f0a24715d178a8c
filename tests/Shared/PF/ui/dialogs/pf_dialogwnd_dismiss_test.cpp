// A dialog's modal run ended by a quit from outside ends as its Cancel button
// ends it: the dialog hears the cancel and can take back what it showed.
#include "pf_dialog.h"

#include "pf_controls_fixture.h"
#include "pf_layoutview.h"
#include "pf_modalruns_qt.h"
#include "pf_statictext.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gEnded;

class CancellableDialog : public PF_Dialog {
public:
    CancellableDialog() : PF_Dialog("Settings", nullptr)
    {
        auto* layout = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(layout);
        layout->AddChild(new PF_StaticText("Options", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
        AddStandardOKAndCancelButtons(layout);
    }
    void OnEndDialog(int code) override { gEnded.push_back("end " + std::to_string(code)); }
};

class PF_DialogWndDismissTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        gEnded.clear();
    }
    void TearDown() override
    {
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
};

}  // namespace

TEST_F(PF_DialogWndDismissTest, AQuitCancelsTheDialogAsItsCancelButtonDoes)
{
    bool quit = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) { PFi_ModalRuns::EndAll([&] { quit = true; }); }));
    EXPECT_EQ((new CancellableDialog)->DoModal(), PF_Dialog::kCancel);
    ProcessEvents();
    EXPECT_EQ(gEnded, (std::vector<std::string>{"end -1008"}));
    EXPECT_TRUE(quit);
}
