// The debug mode's alert demonstration from the document window: every form of
// alert in turn, each telling the button chosen in the one before.
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_dynamictext.h"
#include "pf_modalanswers.h"
#include "pf_smartalertlayer.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavowndlifecycletest.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What one alert window showed.
struct ShownAlert {
    std::string fTexts;    // its texts, joined by " | "
    std::string fButtons;  // its button titles, joined by ","
    bool fPicture = false;
    bool fTextField = false;
    std::string fEntry;    // the text field's entry as shown
};

void CollectTexts(const std::vector<PF_View*>& views, std::string& out)
{
    for (PF_View* view : views) {
        if (view->IsSubClassOf("PF_DynamicText")) {
            if (!out.empty())
                out += " | ";
            out += static_cast<PF_DynamicText*>(view)->Value().Buffer();
        }
        CollectTexts(view->Children(), out);
    }
}

ShownAlert Describe(SmartAlertLayer* layer)
{
    ShownAlert shown;
    CollectTexts(layer->Views(), shown.fTexts);
    for (int i = 0; i < 4; ++i)
        if (PF_Button* button = layer->Button(i))
            shown.fButtons += (shown.fButtons.empty() ? "" : ",") + std::string(button->Label().Buffer());
    shown.fPicture = layer->Picture() && !layer->CheckBox() && shown.fTexts.empty();
    shown.fTextField = layer->TextField() != nullptr;
    if (layer->TextField())
        shown.fEntry = layer->TextField()->Value();
    return shown;
}

}  // namespace

class ZavoWndAlertDemoTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        // The image alerts show the program's splash picture.
        const std::string splash = "Images/splash/zad/splash.EN.png";
        fs::create_directories(fs::path(At("resources/" + splash)).parent_path());
        fs::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/" + splash, At("resources/" + splash));
        OpenWindow();
    }
    void TearDown() override
    {
        fs::remove_all(MarkerFolder());
        MainLayer::ForgetModesForTesting();
        ZavoWndLifeTest::TearDown();
    }
    // Answers the next smart alert: records it, ticks its box when asked to,
    // and presses `button`.
    void AnswerSmartAlert(int button, bool tick = false)
    {
        Answer(PF_ModalAnswer::Callback("alert", [this, button, tick](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            fShown.push_back(Describe(layer));
            if (tick && layer->CheckBox()) {
                layer->CheckBox()->SetValue(true, true, false);
                PF_Message ticked(SmartAlertLayer::kCheckBoxMessage);
                window->HandleMessage(&ticked);
            }
            layer->Press(button);
        }));
    }
    std::vector<ShownAlert> fShown;
};

TEST_F(ZavoWndAlertDemoTest, OnlyTheDebugModeShowsTheAlerts)
{
    Send(MainCommand::kTestSmartAlerts);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(ZavoWndAlertDemoTest, EachAlertTellsTheButtonChosenInTheOneBefore)
{
    fs::create_directories(MarkerFolder());
    Write(MarkerFolder() + "/EnableDebugMode.txt", "");
    MainLayer::ForgetModesForTesting();
    // The smart alerts in order, with the button each is answered with; the
    // two compatibility alerts between them go through the framework's alert
    // call, answered from its own list.
    const struct {
        int button;
        bool tick;
        const char* texts;    // expected start of the texts; null: a picture
        const char* buttons;
    } kSteps[] = {
        {1, false,
         "Test One: QuickAlert PF_ALERT_INFO | This alert should have 2 buttons OK and Cancel", "OK,Cancel"},
        {0, false,
         "Test TWO: QuickAlert PF_ALERT_BLANK | You selected key: 1 from Test one. This alert should have 1 button: "
         "OK.",
         "OK"},
        {1, false,
         "Test Three: QuickAlert PF_ALERT_WARNING | You selected key: 0 from Test two. This alert should have 2 "
         "buttons: No Way and So What.",
         "No Way,So What"},
        {0, false,
         "Test Three: QuickAlert PF_ALERT_QUESTION | You selected key: 1 from Test three. This alert should have 1 "
         "buttons: OK",
         "OK"},
        {2, true, "Test Four: a filled PF_SmartAlert.\nYou selected key: 0 from Test three.", "OK,Cancel,Die"},
        {0, false,
         "Test Five: QuickAlert PF_ALERT_INFO | You selected key: 2 from Test Five. The checkbbox state was: true.",
         "OK"},
        {0, false, "Oh you'd like to know. I just bet you'd like to know. You'd all like to know, wouldn't you? | "
                   "You selected key: 0",
         "OK"},
        {0, false, "This is a default QuickAlert! | You selected key: 0.", "OK"},
        {1, false, "What would you like to type into this field?", "OK,Escape"},
        {0, false, nullptr, "OK"},
        {0, false, nullptr, "OK"},
        {0, false, nullptr, "OK"},
        {0, false, "PF_DoTextEntryAlert: Enter some text", "OK,Cancel"},
    };
    for (const auto& step : kSteps)
        AnswerSmartAlert(step.button, step.tick);
    AnswerAlert(2);  // "Apply" in the first compatibility alert
    AnswerAlert(2);  // "Done" in the second
    Send(MainCommand::kTestSmartAlerts);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_EQ(fShown.size(), std::size(kSteps));
    for (size_t i = 0; i < fShown.size(); ++i) {
        SCOPED_TRACE(i);
        if (kSteps[i].texts)
            EXPECT_EQ(fShown[i].fTexts.rfind(kSteps[i].texts, 0), 0u) << fShown[i].fTexts;
        else
            EXPECT_TRUE(fShown[i].fPicture) << fShown[i].fTexts;
        EXPECT_EQ(fShown[i].fButtons, kSteps[i].buttons);
    }
    // The text field alert starts with its default entry.
    EXPECT_TRUE(fShown[8].fTextField);
    EXPECT_EQ(fShown[8].fEntry, "A default entry");
    ASSERT_EQ(gAlerts.size(), 2u) << Messages();
    EXPECT_EQ(gAlerts[0].fMessage, "Compatibility Test: PF_DoAlert(PF_Wnd *parent, PF_AlertInfo& alertInfo )");
    EXPECT_EQ(gAlerts[0].fDetail, "You selected key: 1 from the text field alert.");
    EXPECT_EQ(gAlerts[1].fMessage, "Did you mean to choose button 2?");
    EXPECT_EQ(gAlerts[1].fExplanation, "This test calls PF_SmartAlert through a compatibility call.");
}
