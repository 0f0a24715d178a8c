// The welcome window: what each click does, the web buttons only with a real
// site address, and the ways it closes.
#include "welcomewnd.h"

#include "pf_contentview_qt.h"
#include "zavoapptest.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A layer that counts the presses it gets.
class PressLayer : public PF_Layer {
public:
    explicit PressLayer(int* presses) : PF_Layer(15), fPresses(presses) {}
    void OnMouseDown(PF_Point, int, unsigned int, PF_Message*) override { ++*fPresses; }
    int* fPresses;
};

class WelcomeWndTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        CopyFactoryFile("Images/welcome/Rez/welcome.EN.png");
        fLog = At("desktop.log");
        setenv("ZAVO_DESKTOP_LOG", fLog.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZAVO_DESKTOP_LOG");
        ZavoAppTest::TearDown();
    }

    static QWidget* WelcomeWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->width() == 320 && widget->height() == 560)
                return widget;
        return nullptr;
    }
    // Runs the window, does `act` to it, and gives the result: -1007 when it
    // closed, 0 when it was still open afterwards.
    int RunWith(const std::function<void(QWidget*)>& act)
    {
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
            QWidget* window = WelcomeWindow();
            ASSERT_NE(window, nullptr);
            act(window);
            // A window still running on the next turn was left open: it ends
            // with 0. One that closed has left its loop before that turn.
            QPointer<QWidget> view(window);
            QTimer::singleShot(0, window, [view] {
                if (auto* content = dynamic_cast<PFi_ContentView*>(view.data()); content && content->Window())
                    content->Window()->EndModal(0);
            });
        }));
        return WelcomeScreen(nullptr);
    }
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Read(fLog));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Manual() const { return At("resources/manual/index.html"); }
    void ConfigureSite(const char* page)
    {
        Write(At("resources/Strings/Strings.EN.txt"), std::string("/Web/ProductURLSupport=") + page + "\n");
        fApp->LoadAppStrings();
    }

    std::string fLog;
};

}  // namespace

TEST_F(WelcomeWndTest, EachAreaDoesItsOwnThingAndEveryOtherClickCloses)
{
    MakeApp();
    const char* page = "https://www.hollinworks.org/support";
    const std::string base = std::string("url ") + page + "?";
    // The web buttons count only once the site has an address: before, a
    // click on them closes the window like any click off the buttons.
    const struct {
        bool configured;
        int x, y;
        int result;
        std::string opened;  // the log's last line, or "" for nothing new
    } cases[] = {
        {false, 32, 206, 0, "file " + Manual()},
        {false, 282, 246, 0, "file " + Manual()},
        {false, 100, 300, -1007, ""},
        {false, 100, 380, -1007, ""},
        {false, 100, 460, -1007, ""},
        {true, 32, 206, 0, "file " + Manual()},
        {true, 31, 206, -1007, ""},
        {true, 283, 206, -1007, ""},
        {true, 100, 250, -1007, ""},
        {true, 100, 300, 0, "redirect=forum"},
        {true, 100, 380, 0, "redirect=social"},
        {true, 100, 460, 0, "redirect=buy_content"},
        {true, 10, 10, -1007, ""},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.configured ? " configured" : ""));
        if (c.configured)
            ConfigureSite(page);
        EXPECT_EQ(RunWith([&](QWidget* window) { Click(window, QPoint(c.x, c.y)); }), c.result);
        const std::vector<std::string> opened = Opened();
        if (c.opened.empty()) {
            EXPECT_EQ(opened.size(), seen);
        } else {
            ASSERT_EQ(opened.size(), seen + 1);
            EXPECT_NE(opened.back().find(c.opened), std::string::npos) << opened.back();
            if (c.opened.rfind("redirect", 0) == 0) {
                EXPECT_EQ(opened.back().rfind(base, 0), 0u) << opened.back();
            }
        }
        seen = opened.size();
        EXPECT_TRUE(ZavoGlobals::WelcomeScreen);
    }
}

// Without a site the web buttons are painted out with the background of
// their rows; the manual's button stays.
TEST_F(WelcomeWndTest, TheWebButtonsShowOnlyWithASiteAddress)
{
    MakeApp();
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured);
        if (configured)
            ConfigureSite("https://www.hollinworks.org/support");
        QImage shot;
        RunWith([&](QWidget* window) { shot = window->grab().toImage(); });
        ASSERT_EQ(shot.height(), 560);
        auto sameAsMargin = [&](int y) {
            const QColor margin = shot.pixelColor(8, y), button = shot.pixelColor(200, y);
            return std::abs(margin.red() - button.red()) + std::abs(margin.green() - button.green()) +
                       std::abs(margin.blue() - button.blue()) <=
                   6;
        };
        EXPECT_FALSE(sameAsMargin(216)) << "the manual's button";
        for (int y : {296, 374, 452})
            EXPECT_EQ(sameAsMargin(y), !configured) << y;
    }
}

TEST_F(WelcomeWndTest, DoNotShowAgainTurnsTheWindowOffAndCloses)
{
    MakeApp();
    for (bool before : {true, false}) {
        ZavoGlobals::WelcomeScreen = before;
        EXPECT_EQ(RunWith([](QWidget* window) { Click(window, QPoint(100, 520)); }), -1007);
        EXPECT_FALSE(ZavoGlobals::WelcomeScreen);
    }
}

TEST_F(WelcomeWndTest, AnyKeyCloses)
{
    MakeApp();
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_A)}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(RunWith([key](QWidget* window) { Key(window, key, Qt::NoModifier, key == Qt::Key_A ? "a" : ""); }),
                  -1007);
    }
}

// A click on the window under it closes the welcome window, and that window
// takes no press while the welcome runs.
TEST_F(WelcomeWndTest, AClickOnTheWindowUnderItCloses)
{
    MakeApp();
    int presses = 0;
    auto* under = new PF_Wnd("under", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    auto* layer = new PressLayer(&presses);
    layer->SetShape(200, 100);
    under->AddLayer(layer);
    under->Show();
    auto* underContent = static_cast<QWidget*>(under->fSystemWindow);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        QPointer<QWidget> welcome(WelcomeWindow());
        ASSERT_FALSE(welcome.isNull());
        Click(underContent, QPoint(20, 20));
        QTimer::singleShot(0, welcome, [welcome] {
            if (auto* content = dynamic_cast<PFi_ContentView*>(welcome.data()); content && content->Window())
                content->Window()->EndModal(0);  // still open: the click was not seen
        });
    }));
    EXPECT_EQ(WelcomeScreen(under), -1007);
    EXPECT_EQ(presses, 0);
    Click(underContent, QPoint(20, 20));
    EXPECT_EQ(presses, 1) << "the window takes presses again once the welcome window is gone";
    under->CloseWhenIdle();
}

// A floating panel stays usable under the welcome window, and a click on it
// is a click outside the welcome window too: the panel takes it and the
// welcome window closes.
TEST_F(WelcomeWndTest, AClickOnAFloatingPanelReachesItAndCloses)
{
    MakeApp();
    auto* under = new PF_Wnd("under", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    under->Show();
    int presses = 0;
    auto* panel = new PF_Wnd("panel", PF_Rect(0, 0, 99, 99), false, 6, under);
    auto* layer = new PressLayer(&presses);
    layer->SetShape(100, 100);
    panel->AddLayer(layer);
    panel->Show();
    auto* panelContent = static_cast<QWidget*>(panel->fSystemWindow);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        QPointer<QWidget> welcome(WelcomeWindow());
        ASSERT_FALSE(welcome.isNull());
        Click(panelContent, QPoint(20, 20));
        QTimer::singleShot(0, welcome, [welcome] {
            if (auto* content = dynamic_cast<PFi_ContentView*>(welcome.data()); content && content->Window())
                content->Window()->EndModal(0);  // still open: the click was not seen
        });
    }));
    EXPECT_EQ(WelcomeScreen(under), -1007);
    EXPECT_EQ(presses, 1);
    panel->CloseWhenIdle();
    under->CloseWhenIdle();
}

// A language added without a welcome picture of its own shows the English
// one, with every area where it belongs.
TEST_F(WelcomeWndTest, ALanguageWithoutItsOwnPictureShowsTheEnglishOne)
{
    MakeApp();
    Write(At("resources/Strings/Strings.FR.txt"), "/Strings/Locale=FR\n");
    fApp->fPrefs.Set("Locale", "FR");
    fApp->LoadAppStrings();
    ASSERT_STREQ(fApp->Locale(), "FR");
    ZavoGlobals::WelcomeScreen = true;
    EXPECT_EQ(RunWith([](QWidget* window) { Click(window, QPoint(100, 520)); }), -1007);
    EXPECT_FALSE(ZavoGlobals::WelcomeScreen) << "the do-not-show-again area is on the English picture";
}
