// Alerts: shortcut letters, letters given to a text field, the width limit by
// screen, refusals, the entered text and check box, and the installed alert
// behind the framework's alert hook.
#include "pf_smartalert.h"

#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_dialog.h"
#include "pf_controls_fixture.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_nativetextfield_qt.h"
#include "pf_screen.h"
#include "pf_smartalertlayer.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"

#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs alerts from the call that shows them to the button index they return. Since an alert blocks
// until it is answered, a test queues its answer with AnswerWithLayer first; the callback then
// runs inside the alert, examines its layer and presses a button or sends a key. Sizes and
// positions are read there, while the window is up. The answer is the button's index from 0, or -1
// for a refused alert or one closed without a cancel button. Tests that install the framework's
// alert hook remove it again, because it outlives the test.
class PF_SmartAlertTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
    }
    void TearDown() override
    {
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    // Answers the next alert by handing its layer to `act`, which presses a button.
    static void AnswerWithLayer(std::function<void(SmartAlertLayer*)> act)
    {
        Answer(PF_ModalAnswer::Callback("alert", [act](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            act(static_cast<SmartAlertLayer*>(window->LayerAt(0)));
        }));
    }
    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
};

}  // namespace

TEST_F(PF_SmartAlertTest, ShortcutLettersGiveWayWhenTheyClash)
{
    // An entry of 0 means the title gives no letter: it is empty or does not begin with a valid
    // character. A clash gives -1 to every button but the first, even to one that is not involved:
    // No and Never share an n, and Ask loses its a as well. Two titles without a letter do not
    // clash. Letters are reported as small letters, so a title beginning with 0xDC gives 0xFC.
    const struct {
        const char* titles[4];
        int letters[4];
    } cases[] = {
        {{"OK", "Open", "", ""}, {'o', -1, -1, -1}},
        {{"Save", "Cancel", "Don't Save", ""}, {'s', 'c', 'd', 0}},
        {{"Yes", "No", "Never", "Ask"}, {'y', -1, -1, -1}},
        // Letters are whole characters: two that share a first byte do not clash.
        {{"\xC3\x9C" "ber", "\xC3\x84ndern", "Abbrechen", ""}, {0xFC, 0xE4, 'a', 0}},
        // Capitals of every script: Cyrillic De and En, Greek Omega, Polish L with stroke.
        {{"\xD0\x94\xD0\xB0", "\xD0\x9D\xD0\xB5\xD1\x82", "\xCE\xA9", "\xC5\x81\xC4\x85" "cz"}, {0x434, 0x43D, 0x3C9, 0x142}},
        {{"\xC3", "\xFFx", "", ""}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The strings are kept in an array of their own because ShortcutLetters takes pointers to
        // them, which must stay valid during the call.
        PF_String titles[4] = {c.titles[0], c.titles[1], c.titles[2], c.titles[3]};
        const PF_String* pointers[4] = {&titles[0], &titles[1], &titles[2], &titles[3]};
        int letters[4];
        PF_SmartAlert::ShortcutLetters(pointers, letters);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(letters[i], c.letters[i]) << c.titles[0] << " " << i;
    }
}

TEST_F(PF_SmartAlertTest, TheWidthLimitFollowsTheScreen)
{
    // The figures fit a third argument-free rule of thumb: 33 percent of 2560 is 844.8, shown as
    // 844, while the same share of 1600 is 528 and the result is 600 instead. Buttons 700 wide
    // push the limit to 716, 16 more than they need.
    EXPECT_EQ(PF_SmartAlert::MaxWidth(1600, 100), 600);
    EXPECT_EQ(PF_SmartAlert::MaxWidth(2560, 100), 844);
    EXPECT_EQ(PF_SmartAlert::MaxWidth(1600, 700), 716) << "never narrower than the buttons";
    // The screen's width is its pixels, as the toolkit counts them.
    PF_Wnd window("parent", PF_Rect(100, 100, 299, 199), false, 0, nullptr);
    // The window has to be shown and its events handled before it is asked for its screen, since
    // the toolkit settles that with the native window.
    window.Show();
    ProcessEvents();
    const QScreen* screen = static_cast<QWidget*>(window.fSystemWindow)->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(PF_SmartAlert::ScreenWidthFor(&window), screen->availableGeometry().width());
    // Without a window to ask, the limits come from an assumed screen of 1024 by 768.
    EXPECT_EQ(PF_SmartAlert::ScreenWidthFor(nullptr), 1024);
    EXPECT_EQ(PF_SmartAlert::ScreenHeightFor(&window), screen->availableGeometry().height());
    EXPECT_EQ(PF_SmartAlert::ScreenHeightFor(nullptr), 768);
}

// A message or explanation of any length (a script's, a report listing many
// files) gives an alert that fits its screen instead of an image of gigabytes;
// a short text keeps its own size.
TEST_F(PF_SmartAlertTest, TextsOfAnyLengthKeepTheAlertOnItsScreen)
{
    PF_Wnd window("parent", PF_Rect(100, 100, 299, 199), false, 0, nullptr);
    window.Show();
    ProcessEvents();
    const int screenHeight = PF_SmartAlert::ScreenHeightFor(&window);
    // Twenty thousand short lines test the height, and the single line of 40000 characters below
    // tests text that has no space to break at.
    std::string manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines += "missing/file.png\n";
    const std::string oneLongLine(40000, 'x');
    struct Case {
        const char* name;
        std::string message, explanation;
        bool cut;
    };
    const Case cases[] = {
        {"many lines", manyLines, manyLines, true},
        {"one long line", oneLongLine, "", true},
        {"a short message", "Delete?", "It cannot be undone.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_SmartAlert alert;
        alert.fMessageText = c.message.c_str();
        alert.fExplanation = c.explanation.c_str();
        alert.fBeep = false;
        int height = 0, textHeight = 0;
        // The sizes are copied out while the alert is up. The layer belongs to the alert's window
        // and is not used once DoAlert has returned.
        AnswerWithLayer([&](SmartAlertLayer* layer) {
            height = layer->Height();
            textHeight = layer->Message()->Height();
            layer->Press(0);
        });
        EXPECT_EQ(alert.DoAlert(&window), 0);
        EXPECT_LE(height, screenHeight);
        // A cut text still has to fill more than a quarter of the screen's height, which catches a
        // limit that throws nearly everything away. The short text has to stay under 100 pixels,
        // which catches one that stretches every alert.
        if (c.cut)
            EXPECT_GT(textHeight, screenHeight / 4);
        else
            EXPECT_LT(textHeight, 100);
    }
}

// Button and check-box titles of any length (a script's) are cut to the
// screen: every button stays on it and can be clicked.
TEST_F(PF_SmartAlertTest, TitlesOfAnyLengthKeepTheAlertOnItsScreen)
{
    PF_Wnd window("parent", PF_Rect(100, 100, 299, 199), false, 0, nullptr);
    window.Show();
    ProcessEvents();
    const int screenWidth = PF_SmartAlert::ScreenWidthFor(&window);
    const std::string wide(40000, 'x');
    struct Case {
        const char* name;
        std::function<void(PF_SmartAlert&)> fill;
    };
    // The second case fills all four buttons, so the wide one has to leave room for three others
    // in the same row. The first button is not set there and keeps its default title.
    const Case cases[] = {
        {"a wide first button", [&](PF_SmartAlert& a) { a.fButton1 = wide.c_str(); }},
        {"a wide second of four buttons",
         [&](PF_SmartAlert& a) {
             a.fButton2 = wide.c_str();
             a.fButton3 = "Three";
             a.fButton4 = "Four";
         }},
        {"a wide check box", [&](PF_SmartAlert& a) { a.fCheckBoxTitle = wide.c_str(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_SmartAlert alert;
        alert.fMessageText = "Message";
        alert.fBeep = false;
        c.fill(alert);
        int width = 0;
        std::vector<PF_Rect> buttons;
        AnswerWithLayer([&](SmartAlertLayer* layer) {
            width = layer->Width();
            for (int i = 0; i < 4; ++i) {
                // A button without a title does not exist in the layer and comes back as null, so
                // only those present are measured.
                if (layer->Button(i))
                    buttons.push_back(layer->Button(i)->Frame());
            }
            layer->Press(0);
        });
        EXPECT_EQ(alert.DoAlert(&window), 0);
        EXPECT_LE(width, screenWidth);
        for (const PF_Rect& frame : buttons) {
            // Frames include their last pixel, so the right edge must be below the width and not
            // equal to it.
            EXPECT_GE(frame.left, 0);
            EXPECT_LT(frame.right, width);
        }
    }
}

TEST_F(PF_SmartAlertTest, ALetterPressesItsButtonUnlessATextFieldTakesLetters)
{
    PF_SmartAlert alert;
    alert.fMessageText = "Open the file?";
    alert.fButton2 = "Open";
    // The first button was given no title and stands as OK, which shares its letter with Open.
    // After the clash only the first keeps a letter, so the answer is 0 and not 1.
    AnswerWithLayer([](SmartAlertLayer* layer) { layer->OnKeyDown('o', 0, 'o'); });
    EXPECT_EQ(alert.DoAlert(nullptr), 0) << "both start with o: the first button keeps it";

    PF_SmartAlert german;
    german.fMessageText = "Datei ersetzen?";
    german.fButton1 = "Ersetzen";
    german.fButton2 = "\xC3\x9C" "berspringen";
    AnswerWithLayer([](SmartAlertLayer* layer) {
        // The key arrives as the capital, 0xDC, while the button's letter is stored small, 0xFC.
        // It matches only if the typed character is made small in the same way as the title's.
        layer->OnKeyDown(0xDC, 0, 0xDC);
        // A fallback that keeps the test from hanging: if the letter did nothing, this ends the
        // run with 0 and the check for 1 fails. After a run has ended, another press does not
        // change its answer.
        layer->Press(0);  // unless the letter has ended the run already
    });
    EXPECT_EQ(german.DoAlert(nullptr), 1) << "a capital umlaut presses the button it begins";

    PF_SmartAlert russian;
    russian.fMessageText = "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C?";
    russian.fButton1 = "\xD0\x94\xD0\xB0";              // Da
    russian.fButton2 = "\xD0\x9D\xD0\xB5\xD1\x82";    // Net
    AnswerWithLayer([](SmartAlertLayer* layer) {
        layer->OnKeyDown(0x43D, 0, 0x43D);  // the small en, as the keyboard types it
        layer->Press(0);
    });
    EXPECT_EQ(russian.DoAlert(nullptr), 1) << "a small letter presses the button its capital begins";

    PF_SmartAlert entry;
    entry.fMessageText = "Name";
    entry.fButton2 = "Cancel";
    entry.fHasTextField = true;
    entry.fEnteredText = "draft";
    AnswerWithLayer([](SmartAlertLayer* layer) {
        // With a text field in the alert, a plain letter belongs to the field. If it still pressed
        // Cancel, the run would end here with 1 and the text set next would be lost.
        layer->OnKeyDown('c', 0, 'c');  // a letter for the field, not Cancel
        layer->TextField()->SetValue("final", false, false);
        // In these key calls -1 stands for Return and -2 for Escape. Return presses the first
        // button, so the field's text is copied into fEnteredText.
        layer->OnKeyDown(-1, 0, 0);
    });
    EXPECT_EQ(entry.DoAlert(nullptr), 0);
    EXPECT_EQ(entry.fEnteredText, "final");
    // The same alert object is shown again, so the text accepted by the first run is what the
    // cancelled run has to leave alone.
    AnswerWithLayer([](SmartAlertLayer* layer) {
        layer->TextField()->SetValue("thrown away", false, false);
        layer->OnKeyDown(-2, 0, 0);
    });
    EXPECT_EQ(entry.DoAlert(nullptr), 1);
    EXPECT_EQ(entry.fEnteredText, "final") << "the cancel button keeps the old text";
    entry.fButton3 = "Later";
    AnswerWithLayer([](SmartAlertLayer* layer) {
        layer->TextField()->SetValue("for later", false, false);
        layer->Press(2);
    });
    EXPECT_EQ(entry.DoAlert(nullptr), 2);
    EXPECT_EQ(entry.fEnteredText, "for later") << "any button but the cancel button takes the text";
}

// An application whose shortcuts take every plain letter, as the tool keys do.
class LetterShortcutsApp : public PF_App {
public:
    LetterShortcutsApp() : PF_App("Zavo", nullptr, false) {}
    bool AppKeyDown(int, unsigned) override
    {
        // Counting the keys that get this far tells whether the alert took a key first. Returning
        // true claims the key, as an application shortcut does.
        ++fTaken;
        return true;
    }
    int fTaken = 0;
};

// Typed into the alert's window, a button's letter presses it before the
// application's shortcuts see the key; other keys still reach them.
TEST_F(PF_SmartAlertTest, ATypedLetterPressesItsButtonBeforeTheShortcuts)
{
    // The application object is made before the alert is shown and lives until the end of the
    // test, so typed keys have shortcuts to reach.
    LetterShortcutsApp app;
    PF_SmartAlert alert;
    alert.fMessageText = "Save changes?";
    alert.fButton1 = "Save";
    alert.fButton2 = "Cancel";
    alert.fButton3 = "Don't Save";
    alert.fBeep = false;
    AnswerWithLayer([&app](SmartAlertLayer* layer) {
        auto* content = static_cast<QWidget*>(layer->Window()->fSystemWindow);
        // The key goes to the real window and not to the layer, because the order between the
        // alert's letters and the shortcuts is decided on that route. No title begins with x, so
        // the count rises to 1; d belongs to the third button and leaves it at 1.
        Key(content, Qt::Key_X, Qt::NoModifier, "x");
        EXPECT_EQ(app.fTaken, 1) << "no button's letter: the shortcuts' key";
        Key(content, Qt::Key_D, Qt::NoModifier, "d");
        EXPECT_EQ(app.fTaken, 1);
        // If the letter d had pressed nothing, this would answer 1 where 2 is expected, so the
        // test fails and does not hang.
        layer->Press(1);  // Cancel, unless "Don't Save" has ended the run already
    });
    EXPECT_EQ(alert.DoAlert(nullptr), 2);
}

TEST_F(PF_SmartAlertTest, RefusedAlertsShowNothingAndAnswerMinusOne)
{
    // No answer is queued for any of these alerts, since a refused one returns before it opens a
    // window. A button without a title, a missing message and a call from another thread are all
    // refused with -1.
    PF_SmartAlert noButton;
    noButton.fMessageText = "Message";
    noButton.fButton1 = "";
    EXPECT_EQ(noButton.DoAlert(nullptr), -1);
    PF_SmartAlert noMessage;
    EXPECT_EQ(noMessage.DoAlert(nullptr), -1);
    // Starts at 0, which is also the answer of the first button, so that -1 can come only from the
    // refusal. The worker writes it and the test reads it after join, so the two threads never
    // touch it at once.
    int fromWorker = 0;
    std::thread worker([&] {
        PF_SmartAlert alert;
        alert.fMessageText = "From a worker";
        fromWorker = alert.DoAlert(nullptr);
    });
    worker.join();
    EXPECT_EQ(fromWorker, -1);
    EXPECT_EQ(PF_SmartAlert::QuickAlert(nullptr, nullptr, 0, nullptr, nullptr, nullptr), -1);
}

TEST_F(PF_SmartAlertTest, TheFrameworksAlertHookShowsASmartAlert)
{
    // Setting a hook returns the one before it. The counting hook is taken out and put back around
    // the installation, so that BeepCount goes on counting whatever the installation sets for
    // beeps.
    const PF_BeepHook counting = PF_SetBeepHook(nullptr);
    PFi_InstallQtAlerts();
    PF_SetBeepHook(counting);
    // The hook can be read only by replacing it, so null is set to get the installed one, which is
    // put straight back.
    const PF_AlertHook installed = PF_SetAlertHook(nullptr);
    PF_SetAlertHook(installed);
    const int beeps = BeepCount();
    AnswerWithLayer([](SmartAlertLayer* layer) {
        EXPECT_NE(layer->Button(1), nullptr);
        EXPECT_EQ(layer->Button(2), nullptr);
        layer->OnKeyDown(-2, 0, 0);  // Escape: the second button
    });
    EXPECT_EQ(PF_DoAlert(nullptr, 1, "Save changes?", "They are lost otherwise.", nullptr, "Save", "Don't Save",
                         nullptr),
              1);
    // The alert beeps exactly once, counted from the number before it was shown.
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(PF_DoAlert(nullptr, 1, "No buttons", nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    // Answers by index without looking into the layer, which is enough here because QuickAlert's
    // return value is the only thing checked.
    Answer(PF_ModalAnswer::Button("alert", 0));
    EXPECT_EQ(PF_SmartAlert::QuickAlert(nullptr, "Done", PF_ALERT_INFO, nullptr, nullptr, nullptr), 0);
    // The hook is global. Left in place, it would show real alerts in later tests that expect
    // none.
    PF_SetAlertHook(nullptr);
}

TEST_F(PF_SmartAlertTest, TheCheckBoxReportsItsState)
{
    PF_SmartAlert alert;
    alert.fMessageText = "Invalid file";
    alert.fCheckBoxTitle = "Do not show again";
    AnswerWithLayer([](SmartAlertLayer* layer) {
        // The box is set without telling anyone, so the message is sent to the window by hand.
        // That message is what carries the new state back to the alert.
        layer->CheckBox()->SetValue(true, false, false);
        PF_Message toggled(SmartAlertLayer::kCheckBoxMessage);
        layer->Window()->HandleMessage(&toggled);
        layer->Press(0);
    });
    EXPECT_EQ(alert.DoAlert(nullptr), 0);
    EXPECT_TRUE(alert.fCheckBoxValue);
}

TEST_F(PF_SmartAlertTest, TheRecordsCheckBoxStartsFromItsStateAndReportsItBack)
{
    const PF_BeepHook counting = PF_SetBeepHook(nullptr);
    PFi_InstallQtAlerts();
    PF_SetBeepHook(counting);
    const struct {
        const char* title;
        bool initially;
        bool toggle;
        bool reported;
    } cases[] = {
        {"Do not show this message again", false, true, true},
        {"Do not show this message again", true, true, false},
        {"Do not show this message again", true, false, true},
        {"", true, false, true},  // no box: the record keeps its state
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.initially ? " on" : " off") + (c.toggle ? " toggled" : ""));
        PF_AlertInfo info;
        info.fMessage = "Converting";
        info.fButton1 = "OK";
        info.fCheckBoxTitle = c.title;
        info.fCheckBoxValue = c.initially;
        // An empty title means that the alert has no check box, so the layer is expected to return
        // null for it.
        const bool hasBox = *c.title != 0;
        AnswerWithLayer([&c, hasBox](SmartAlertLayer* layer) {
            ASSERT_EQ(layer->CheckBox() != nullptr, hasBox);
            if (hasBox) {
                EXPECT_EQ(layer->CheckBox()->Value(), c.initially);
                if (c.toggle) {
                    layer->CheckBox()->SetValue(!c.initially, false, false);
                    PF_Message toggled(SmartAlertLayer::kCheckBoxMessage);
                    layer->Window()->HandleMessage(&toggled);
                }
            }
            layer->Press(0);
        });
        // The record is passed in and changed in place: the button is the return value, while the
        // box's final state comes back in fCheckBoxValue.
        EXPECT_EQ(PF_DoAlert(nullptr, info), 0);
        EXPECT_EQ(info.fCheckBoxValue, c.reported);
    }
    PF_SetAlertHook(nullptr);
}

TEST_F(PF_SmartAlertTest, TheKindsIconStandsLeftOfTheTexts)
{
    // The icons are copied into the test's own resource folder before the application object is
    // made, so they are in place when it and the alerts look for them.
    std::filesystem::create_directories(At("resources/Images/pf_widgets"));
    for (const char* name : {"information", "exclamation", "question"}) {
        const std::string file = std::string("/Images/pf_widgets/") + name + ".png";
        std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources" + file, At("resources") + file);
    }
    PF_App app("Zavo", nullptr, false);
    const struct {
        int kind;
        bool icon;
    } cases[] = {{PF_ALERT_INFO, true}, {PF_ALERT_WARNING, true}, {PF_ALERT_QUESTION, true}, {PF_ALERT_BLANK, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PF_SmartAlert alert;
        alert.fAlertType = c.kind;
        alert.fMessageText = "One line";
        alert.fBeep = false;
        AnswerWithLayer([&c](SmartAlertLayer* layer) {
            // The picture is added before the message, so with an icon the message is the second
            // view, and without one it is the first.
            const PF_View* message = layer->Views()[c.icon ? 1 : 0];
            if (c.icon) {
                ASSERT_NE(layer->Picture(), nullptr);
                // Edges are inclusive, so 16 to 47 is an icon of 32 pixels with a margin of 16
                // before it.
                EXPECT_EQ(layer->Picture()->Frame(), PF_Rect(16, 16, 47, 47));
                EXPECT_EQ(message->Frame().left, 64) << "the text column starts 33 past the icon";
                EXPECT_EQ(message->Frame().top, 24);
                // The buttons begin at 56 or lower, past the icon's last row at 47, even though a
                // single line of text would let them move up beside it.
                EXPECT_GE(layer->Button(0)->Frame().top, 31 + 25) << "the buttons stay below the icon";
            } else {
                EXPECT_EQ(layer->Picture(), nullptr);
                EXPECT_EQ(message->Frame().left, 16);
                EXPECT_EQ(message->Frame().top, 16);
            }
            // The height is two line heights of the large bold font although the message has one
            // line, so positions below it are counted from the taller view.
            EXPECT_EQ(message->Height(), 2 * PF_App::gBoldLargeFont->LineToLineHeight()) << "one line and a blank";
            EXPECT_GE(layer->Width(), 400);
            layer->Press(0);
        });
        EXPECT_EQ(alert.DoAlert(nullptr), 0);
    }
}

TEST_F(PF_SmartAlertTest, AnAlertIsCentredOnItsParentsScreenAThirdOfTheWayDown)
{
    // The visible frame of the first screen is what the alert is placed in; it has no parent
    // window here that would name another.
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoAtIndex(0, &screen));
    for (const bool halfway : {false, true}) {
        SCOPED_TRACE(halfway);
        PF_SmartAlert alert;
        alert.fMessageText = "Where am I?";
        alert.fBeep = false;
        alert.fCenterVertically = halfway;
        AnswerWithLayer([&](SmartAlertLayer* layer) {
            const PF_Rect area = screen.visibleFrame;
            const PF_Point at = layer->Window()->GetLocation();
            EXPECT_EQ(at.x, area.left + (area.right - area.left) / 2 - layer->Width() / 2);
            // The alert's middle goes to a third or a half of the visible height. With rows 0 to
            // 1079 and an alert 200 high, that is 1079 / 3 - 100 = 259, or 1079 / 2 - 100 = 439
            // when it is centred vertically. Whole-number division rounds both down.
            EXPECT_EQ(at.y, area.top + (area.bottom - area.top) / (halfway ? 2 : 3) - layer->Height() / 2);
            layer->Press(0);
        });
        EXPECT_EQ(alert.DoAlert(nullptr), 0);
    }
}

TEST_F(PF_SmartAlertTest, AnImageAlertAnswersZeroForReturnEscapeAndAClick)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(60, 40, 32), 0);
    const struct {
        const char* how;
        // Return, Escape and a click all have to end in 0. An image alert has one button, and
        // unlike a plain alert with one button it does take Escape as an answer.
        std::function<void(SmartAlertLayer*)> act;
    } cases[] = {
        {"Return", [](SmartAlertLayer* layer) { layer->OnKeyDown(-1, 0, 0); }},
        {"Escape", [](SmartAlertLayer* layer) { layer->OnKeyDown(-2, 0, 0); }},
        {"click", [](SmartAlertLayer* layer) { layer->Press(0); }},
    };
    const int beeps = BeepCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        AnswerWithLayer([&c, &picture](SmartAlertLayer* layer) {
            ASSERT_NE(layer->Picture(), nullptr);
            // The layer shows the caller's image itself and not a copy, so the image has to live
            // until the alert has returned.
            EXPECT_EQ(layer->Picture()->Image(), &picture);
            EXPECT_EQ(layer->Picture()->Width(), 60);
            EXPECT_EQ(layer->Button(1), nullptr);
            EXPECT_GT(layer->Button(0)->Frame().top, layer->Picture()->Frame().bottom) << "OK below the picture";
            c.act(layer);
        });
        EXPECT_EQ(PF_SmartAlert::DoImageAlert(nullptr, &picture, false), 0);
    }
    EXPECT_EQ(BeepCount(), beeps) << "no beep";
}

TEST_F(PF_SmartAlertTest, TextEntryAlertsGiveTheTextOnlyForOK)
{
    // Holds a text from the start, so that a cancelled or refused entry can be told from one that
    // cleared it.
    PF_String text("kept");
    AnswerWithLayer([](SmartAlertLayer* layer) {
        ASSERT_NE(layer->TextField(), nullptr);
        // The field does not take over the text passed in, which serves only to return the result.
        EXPECT_STREQ(layer->TextField()->Value(), "") << "the field starts empty";
        EXPECT_EQ(layer->TextField()->FieldKind(), PF_TextControl::FIELD_TEXT);
        EXPECT_EQ(layer->Picture(), nullptr) << "no icon";
        EXPECT_EQ(layer->Window()->LayerCount(), 1);
        // Something is typed before Escape, so the cancel has a text to throw away. The caller's
        // text must still be the old one afterwards.
        layer->TextField()->SetValue("typed", false, false);
        layer->OnKeyDown(-2, 0, 0);
    });
    EXPECT_FALSE(PF_SmartAlert::DoTextEntryAlert(nullptr, "Name?", text, true, "Naming"));
    EXPECT_EQ(text, "kept");
    AnswerWithLayer([](SmartAlertLayer* layer) {
        layer->TextField()->SetValue("typed", false, false);
        layer->OnKeyDown(-1, 0, 0);
    });
    EXPECT_TRUE(PF_SmartAlert::DoTextEntryAlert(nullptr, "Name?", text, false, nullptr));
    EXPECT_EQ(text, "typed");
    AnswerWithLayer([](SmartAlertLayer* layer) {
        // The flag that asks for several lines changes the kind of the field and gives it a height
        // of 128 pixels. This call goes through the framework's function and has to reach the same
        // alert.
        EXPECT_EQ(layer->TextField()->FieldKind(), PF_TextControl::FIELD_MULTILINE);
        EXPECT_EQ(layer->TextField()->Height(), 128);
        layer->TextField()->SetValue("two\nlines", false, false);
        // The button is pressed directly here, so the result does not depend on how a field of
        // several lines treats Return.
        layer->Press(0);
    });
    EXPECT_TRUE(PF_DoTextEntryAlert(nullptr, "Notes?", text, true));
    EXPECT_EQ(text, "two\nlines");
    EXPECT_FALSE(PF_DoTextEntryAlert(nullptr, nullptr, text, false)) << "no message: refused";
}

TEST_F(PF_SmartAlertTest, EscapePressesTheLastOfTwoOrThreeButtonsAndNothingWithOne)
{
    const PF_BeepHook counting = PF_SetBeepHook(nullptr);
    PFi_InstallQtAlerts();
    PF_SetBeepHook(counting);
    // The call is given a title for each button and null for the missing ones. Escape goes to the
    // last title present: index 1 of two, index 2 of three.
    const struct {
        const char* buttons[3];
        int pressed;  // -1: Escape does nothing, OK answers
    } cases[] = {
        {{"OK", nullptr, nullptr}, -1},
        {{"Save", "Cancel", nullptr}, 1},
        {{"Save", "Don't Save", "Cancel"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons[0]);
        AnswerWithLayer([&c](SmartAlertLayer* layer) {
            layer->OnKeyDown(-2, 0, 0);
            // With one button Escape leaves the alert open, so OK has to be pressed to end the
            // run; the expected answer is then 0.
            if (c.pressed < 0)
                layer->Press(0);
        });
        EXPECT_EQ(PF_DoAlert(nullptr, 2, "Close?", nullptr, nullptr, c.buttons[0], c.buttons[1], c.buttons[2]),
                  c.pressed < 0 ? 0 : c.pressed);
    }
    PF_SetAlertHook(nullptr);
}

TEST_F(PF_SmartAlertTest, AnAlertWithoutAParentStandsOnTheKeyWindow)
{
    PF_Wnd document("Document", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    document.Show();
    // A shown window is not yet the key window. It is activated and the events are handled first,
    // and the assertion stops the test if that failed, since the rest depends on it.
    static_cast<QWidget*>(document.fSystemWindow)->activateWindow();
    ProcessEvents();
    ASSERT_EQ(PF_Wnd::KeyWindow(), &document);
    PF_SmartAlert alert;
    alert.fMessageText = "Whose?";
    alert.fBeep = false;
    AnswerWithLayer([&document](SmartAlertLayer* layer) {
        EXPECT_EQ(layer->Window()->ParentWnd(), &document);
        layer->Press(0);
    });
    EXPECT_EQ(alert.DoAlert(nullptr), 0);
    // DoAlert writes the window it found into the alert, so a caller can see which one served as
    // the parent.
    EXPECT_EQ(alert.fParentWnd, &document);

    // The framework's alerts stand over the window they are given, not the key window.
    const PF_BeepHook counting = PF_SetBeepHook(nullptr);
    PFi_InstallQtAlerts();
    PF_SetBeepHook(counting);
    // The second window is never shown, so the first stays the key window. The alert can have this
    // one as its parent only if the hook passes on the window it was given.
    PF_Wnd exporter("Exporter", PF_Rect(600, 100, 799, 299), false, 1, nullptr);
    AnswerWithLayer([&exporter](SmartAlertLayer* layer) {
        EXPECT_EQ(layer->Window()->ParentWnd(), &exporter);
        layer->Press(0);
    });
    EXPECT_EQ(PF_DoAlert(&exporter, 1, "Rendering in progress.", nullptr, nullptr, "OK", nullptr, nullptr), 0);
    PF_SetAlertHook(nullptr);
}

// The framework's alert record as the alert window shows it: no window needed.
TEST(PF_SmartAlertMapping, TheRecordsTextsButtonsAndCheckBoxReachTheAlert)
{
    // The button count decides how many titles are taken. All three are filled in below, yet a
    // count of 1 gives the alert only Yes and leaves the others empty. The detail is joined to the
    // explanation with one space.
    const struct {
        const char* name;
        const char* explanation;
        const char* detail;
        int buttons;
        const char* shown;                           // the alert's explanation
        const char* button1, *button2, *button3;     // as the alert has them
    } kCases[] = {
        {"one button", "why", "", 1, "why", "Yes", "", ""},
        {"detail after the explanation", "why", "more", 2, "why more", "Yes", "No", ""},
        {"three buttons", "", "", 3, "", "Yes", "No", "Maybe"},
        {"no first button keeps OK", "why", "", 0, "why", "OK", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_AlertInfo info;
        info.fKind = PF_ALERT_QUESTION;
        info.fMessage = "message";
        info.fExplanation = c.explanation;
        info.fDetail = c.detail;
        if (c.buttons > 0)
            info.fButton1 = "Yes";
        info.fButton2 = "No";
        info.fButton3 = "Maybe";
        // Zero in the table stands for a record without a first title. The count is still at least
        // 1, so this case tests the missing title alone, for which the alert keeps its own OK.
        info.fButtonCount = std::max(c.buttons, 1);
        // The default is the second button and the cancel the first, the reverse of the usual
        // order, so the indexes must come from the record and not from the alert's own defaults.
        info.fDefaultButton = 1;
        info.fCancelButton = 0;
        PF_SmartAlert alert;
        alert.SetFrom(info);
        EXPECT_EQ(alert.fAlertType, PF_ALERT_QUESTION);
        EXPECT_EQ(alert.fMessageText, "message");
        EXPECT_EQ(alert.fExplanation, c.shown);
        EXPECT_EQ(alert.fButton1, c.button1);
        EXPECT_EQ(alert.fButton2, c.button2);
        EXPECT_EQ(alert.fButton3, c.button3);
        EXPECT_EQ(alert.fDefaultIndex, 1);
        EXPECT_EQ(alert.fCancelIndex, 0);
        EXPECT_EQ(alert.fCheckBoxTitle, "");
    }

    // The check box goes in with its state and comes back with the alert's.
    PF_AlertInfo info;
    info.fButton1 = "OK";
    info.fCheckBoxTitle = "Do not ask again";
    info.fCheckBoxValue = true;
    PF_SmartAlert alert;
    alert.SetFrom(info);
    EXPECT_EQ(alert.fCheckBoxTitle, "Do not ask again");
    EXPECT_TRUE(alert.fCheckBoxValue);
    alert.fCheckBoxValue = false;
    // Only the box's value goes back. The alert's false replaces the true that the record came in
    // with.
    alert.WriteBack(info);
    EXPECT_FALSE(info.fCheckBoxValue);

    // Without a check box the record's value stays as it was.
    PF_AlertInfo plain;
    plain.fCheckBoxValue = true;
    alert.fCheckBoxValue = false;
    // The alert still has its check-box title from the record before, while this record has none.
    // Its value stays true, so it is the record's own title that decides whether anything is
    // written.
    alert.WriteBack(plain);
    EXPECT_TRUE(plain.fCheckBoxValue);
}

namespace {

// A floating panel that reports when it is deleted.
class ReportingPanel : public PF_Wnd {
public:
    // Keeps a reference to the caller's flag, which must outlive the panel, as the destructor
    // writes to it.
    ReportingPanel(PF_Wnd* document, bool& gone)
        : PF_Wnd("Comps", PF_Rect(520, 100, 719, 299), false, 6, document), fGone(gone)
    {
    }
    ~ReportingPanel() override { fGone = true; }

private:
    bool& fGone;
};

}  // namespace

// A panel closed while its alert is up takes the alert with it: the alert's
// run ends with its cancel answer (-1 without a cancel button), and a panel
// whose own event asked stays until that event has ended.
TEST_F(PF_SmartAlertTest, AnAlertWhoseOwnerClosesEndsWithItsCancelAnswer)
{
    struct Case {
        const char* name;
        const char* cancelButton;  // null: the alert has only OK
        bool askedInPanelEvent;
        bool userCloses;  // else code closes the panel
        int answer;
    };
    // The answer is the cancel button's index, 1, or -1 when only the first button exists. Closing
    // by the user and by code takes different calls, and both have to end the alert the same way.
    const Case cases[] = {
        {"close box, the panel's own question", "Cancel", true, true, 1},
        {"close box, a question without cancel", nullptr, true, true, -1},
        {"closed by code, asked from elsewhere", "Cancel", false, false, 1},
        {"close box, asked from elsewhere", "Cancel", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Wnd document("Document", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
        document.Show();
        bool gone = false;
        auto* panel = new ReportingPanel(&document, gone);
        panel->Show();
        ProcessEvents();
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun&) {
            // Both ways close the panel while the alert's run is still going on inside QuickAlert.
            // The callback presses no button, so the run can end only because its owner goes.
            if (c.userCloses)
                static_cast<QWidget*>(panel->fSystemWindow)->close();
            else
                panel->CloseWhenIdle();
        }));
        // An open event holds the panel in memory: code that asked the question from within the
        // event returns into a panel that still exists. It must be matched by EndEvent.
        if (c.askedInPanelEvent)
            panel->BeginEvent();
        const int answer = PF_SmartAlert::QuickAlert(panel, "Delete the comp?", PF_ALERT_QUESTION, nullptr,
                                                     "Delete", c.cancelButton);
        EXPECT_EQ(answer, c.answer);
        // Right after the alert a panel that was not in an event is already deleted, while one
        // that was is still there. The pointer may therefore be used below only in the second
        // case.
        EXPECT_EQ(gone, !c.askedInPanelEvent);
        if (c.askedInPanelEvent)
            panel->EndEvent();
        ProcessEvents();
        EXPECT_TRUE(gone);
        // Reached only if the panel failed to delete itself; it is freed so that one failure does
        // not leave a window to disturb the next case.
        if (!gone)
            delete panel;
    }
}

namespace {

// A dialog that says how it ended.
class EndingDialog : public PF_Dialog {
public:
    EndingDialog(PF_Wnd* owner, std::vector<int>& ends) : PF_Dialog("Comp Settings", owner), fEnds(ends)
    {
        auto* layout = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
        AddChild(layout);
        AddStandardOKAndCancelButtons(layout);
    }
    // Each ending is appended, so a dialog that ended twice would show two codes and not just the
    // last.
    void OnEndDialog(int code) override { fEnds.push_back(code); }

private:
    std::vector<int>& fEnds;
};

}  // namespace

// A panel's dialog asks a question from its own event, and the panel is closed
// under both: the question answers Cancel, the dialog's event goes on in a live
// dialog and the dialog ends as cancelled, and the panel goes last.
TEST_F(PF_SmartAlertTest, APanelClosedUnderItsDialogsQuestionWaitsForTheDialogsEvent)
{
    PF_Wnd document("Document", PF_Rect(100, 100, 499, 399), false, 1, nullptr);
    document.Show();
    bool gone = false;
    auto* panel = new ReportingPanel(&document, gone);
    panel->Show();
    ProcessEvents();
    std::vector<int> ends;
    int answer = 0;
    // Starts as true, the wrong answer, so the check also fails if the callback never ran and
    // nothing was recorded.
    bool goneDuringQuestion = true;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        // The alert's answer is queued from inside the dialog's run, just before the question is
        // asked. It closes the panel, which is two levels below: the panel owns the dialog, and
        // the dialog's window owns the alert.
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun&) {
            static_cast<QWidget*>(panel->fSystemWindow)->close();
        }));
        // Opens an event on the dialog's window. Until the matching EndEvent, the dialog has to
        // survive the close of the panel, since this callback is still working in it.
        dialogWindow->BeginEvent();  // the dialog's OK asks first
        answer = PF_SmartAlert::QuickAlert(dialogWindow, "Replace the comp?", PF_ALERT_QUESTION, nullptr, "Replace",
                                           "Cancel");
        // Recorded after the question has ended but before the event has. This is the moment when
        // deleting the panel would also have taken the dialog that is still in use.
        goneDuringQuestion = gone;
        dialogWindow->EndEvent();  // the panel, and the dialog with it, may go now
    }));
    // DoModal returns the code as a plain number, so it can be checked although the dialog and its
    // panel are gone by then.
    const int ended = (new EndingDialog(panel, ends))->DoModal();
    ProcessEvents();
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(goneDuringQuestion);
    EXPECT_EQ(ended, PF_Dialog::kCancel);
    // Exactly one ending, with the cancel code: the dialog hears of the close once and can undo
    // what it showed.
    EXPECT_EQ(ends, std::vector<int>{PF_Dialog::kCancel});
    EXPECT_TRUE(gone);
    if (!gone)
        delete panel;
}

// A process with no toolkit application to show windows (a command-line
// mode) has nobody to ask: every kind of alert is refused rather than taken
// as answered, and a refused text entry leaves the text as it was.
TEST(PF_SmartAlertRefusal, WithoutAnApplicationToShowItNoAlertCountsAsAnswered)
{
    // A plain test without the fixture, as the fixture would create the toolkit application. If
    // one exists all the same, the test stops here, because the alerts below would then open and
    // wait for an answer.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    PF_SmartAlert alert;
    alert.fMessageText = "Delete the selected layers?";
    alert.fButton2 = "Cancel";
    alert.fBeep = false;
    // The result is -1 and not 1: a caller that takes 1 as Cancel must be able to tell that nobody
    // was asked, and one that tests for 0 does not go ahead.
    EXPECT_EQ(alert.DoAlert(nullptr), -1);
    EXPECT_EQ(PF_SmartAlert::QuickAlert(nullptr, "Replace the file?", PF_ALERT_WARNING, nullptr, "Replace", "Cancel"),
              -1);
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(4, 4, 32), 0);
    EXPECT_EQ(PF_SmartAlert::DoImageAlert(nullptr, &picture, false), -1);
    PF_String text("kept");
    EXPECT_FALSE(PF_SmartAlert::DoTextEntryAlert(nullptr, "Name?", text, false, nullptr));
    EXPECT_FALSE(PF_DoTextEntryAlert(nullptr, "Name?", text, true));
    // Checked after both ways of asking for a text, with a single line and with several, so
    // neither may have emptied or replaced it.
    EXPECT_EQ(text, "kept");
}

// Return presses the default button, Alt+Return the alternative one when the
// alert names one; an alert without a default (a confirmation to delete) is
// not answered by Return at all.
TEST_F(PF_SmartAlertTest, ReturnAndAltReturnPressTheDefaultAndTheAlternative)
{
    const struct {
        const char* name;
        int defaultIndex, altIndex;
        Qt::KeyboardModifiers modifiers;
        int answer;  // 1 (the cancel button pressed afterwards): Return pressed nothing
    } kCases[] = {
        {"Return", 0, 2, Qt::NoModifier, 0},
        {"Alt+Return", 0, 2, Qt::AltModifier, 2},
        {"Alt+Return without an alternative", 0, -1, Qt::AltModifier, 0},
        {"Return without a default", -1, 2, Qt::NoModifier, 1},
        {"Alt+Return without a default", -1, 2, Qt::AltModifier, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PF_SmartAlert alert;
        alert.fMessageText = "Delete the selected items?";
        alert.fButton1 = "Delete";
        alert.fButton2 = "Cancel";
        alert.fButton3 = "Move to Trash";
        alert.fDefaultIndex = c.defaultIndex;
        alert.fAltIndex = c.altIndex;
        alert.fBeep = false;
        AnswerWithLayer([&c](SmartAlertLayer* layer) {
            // The button's own flag has to agree with the index, so that the button shown as the
            // default is the one Return presses.
            EXPECT_EQ(layer->Button(0)->fDefaultButton, c.defaultIndex == 0);
            // Sent to the window with its modifiers and not to the layer, since a key handed
            // straight to the layer in these tests carries no Alt.
            Key(static_cast<QWidget*>(layer->Window()->fSystemWindow), Qt::Key_Return, c.modifiers);
            layer->Press(1);  // unless Return has ended the run already
        });
        EXPECT_EQ(alert.DoAlert(nullptr), c.answer);
    }
}

// Everything an alert can hold, stacked 17 pixels apart: the message, the
// explanation, a field stretched over the text column, the check box, and
// the row of buttons, the first at the right, the second and third to its
// left 9 pixels apart, the fourth at the left edge.
TEST_F(PF_SmartAlertTest, AFullAlertStacksItsTextsFieldAndCheckBoxAboveARowOfFourButtons)
{
    // Edges are inclusive, so both helpers give one less than the real size, and a step of 17
    // leaves 16 empty pixels. A message 40 high at 16 ends at 55; 16 + 39 + 17 puts the next view
    // at 72, with 56 to 71 empty. In the same way a step of 9 leaves 8.
    const auto W = [](const PF_View* v) { return v->Frame().right - v->Frame().left; };
    const auto H = [](const PF_View* v) { return v->Frame().bottom - v->Frame().top; };
    PF_SmartAlert alert;
    alert.fAlertType = PF_ALERT_BLANK;
    alert.fMessageText = "Tags differ between the projects.";
    alert.fExplanation = "Choose which tags the merged project keeps.";
    alert.fButton1 = "Merge";
    alert.fButton2 = "Cancel";
    alert.fButton3 = "Keep Mine";
    alert.fButton4 = "Remove Tags";
    alert.fHasTextField = true;
    // A width of 0 asks for a field as wide as the text column: the layer's width less a margin of
    // 16 on each side.
    alert.fTextFieldWidth = 0;
    alert.fCheckBoxTitle = "Apply to all";
    alert.fBeep = false;
    AnswerWithLayer([&](SmartAlertLayer* layer) {
        const PF_View* message = layer->Message();
        const PF_View* explanation = layer->Views()[1];
        const PF_View* field = layer->TextField();
        const PF_View* box = layer->CheckBox();
        ASSERT_TRUE(field && box);
        EXPECT_EQ(message->Frame().left, 16);
        EXPECT_EQ(message->Frame().top, 16);
        EXPECT_EQ(explanation->Frame().left, 16);
        EXPECT_EQ(explanation->Frame().top, message->Frame().top + H(message) + 17);
        EXPECT_EQ(field->Frame().left, 16);
        EXPECT_EQ(field->Frame().top, explanation->Frame().top + H(explanation) + 17);
        EXPECT_EQ(field->Width(), layer->Width() - 16 - 16) << "stretched over the text column";
        EXPECT_EQ(box->Frame().left, 16);
        EXPECT_EQ(box->Frame().top, field->Frame().top + H(field) + 17);
        // The four buttons share this top edge, worked out from the check box, the last view above
        // them. Without the box the row would follow whatever view came last.
        const int row = box->Frame().top + H(box) + 17;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layer->Button(i)->Frame().top, row) << i;
        // The row is laid out from the right, so each of the next two positions depends on the
        // button before it. The fourth stands apart at the left margin and does not depend on the
        // others.
        EXPECT_EQ(layer->Button(0)->Frame().left, layer->Width() - W(layer->Button(0)) - 17);
        EXPECT_EQ(layer->Button(1)->Frame().left, layer->Button(0)->Frame().left - W(layer->Button(1)) - 9);
        EXPECT_EQ(layer->Button(2)->Frame().left, layer->Button(1)->Frame().left - W(layer->Button(2)) - 9);
        EXPECT_EQ(layer->Button(3)->Frame().left, 16);
        EXPECT_EQ(layer->Height(), row + H(layer->Button(0)) + 17);
        // Pressing the fourth button also shows that its index, 3, comes back as the answer.
        layer->Press(3);
    });
    EXPECT_EQ(alert.DoAlert(nullptr), 3);
}

// The field of an alert that asks for a name has the keyboard from the
// start, its whole text selected, so that what is typed replaces the text.
TEST_F(PF_SmartAlertTest, TheFieldStartsWithTheKeyboardAndItsTextSelected)
{
    PF_SmartAlert alert;
    alert.fAlertType = PF_ALERT_BLANK;
    alert.fMessageText = "Rename the folder:";
    alert.fButton2 = "Cancel";
    alert.fHasTextField = true;
    alert.fEnteredText = "Characters";
    alert.fBeep = false;
    AnswerWithLayer([](SmartAlertLayer* layer) {
        PF_TextControl* field = layer->TextField();
        // A field has a native editor only while it is being edited, so a non-null one already
        // shows that it took the keyboard without a click.
        ASSERT_NE(field->NativeField(), nullptr) << "the field is being edited";
        // The editor is found as a general widget and has to be the toolkit's single-line field,
        // as the selection is read from it.
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QWidget*>(field->NativeField()->Widget()));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), QStringLiteral("Characters"));
        EXPECT_EQ(gFocusedTextControl, field);
        // The first letter replaces the whole selection and the next four are added to it. If
        // nothing were selected, the old text would remain around the typed letters.
        Key(editor, Qt::Key_P, Qt::NoModifier, "P");
        Key(editor, Qt::Key_R, Qt::NoModifier, "r");
        Key(editor, Qt::Key_O, Qt::NoModifier, "o");
        Key(editor, Qt::Key_P, Qt::NoModifier, "p");
        Key(editor, Qt::Key_S, Qt::NoModifier, "s");
        // Return is typed into the editor and not sent to the alert, so it has to travel from the
        // field to the default button. The text read back afterwards shows that the edit was
        // stored before the alert closed.
        Key(editor, Qt::Key_Return);
    });
    EXPECT_EQ(alert.DoAlert(nullptr), 0);
    EXPECT_EQ(alert.fEnteredText, "Props");
}
