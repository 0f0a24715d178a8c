// The About box and the start-up splash: the credits file, the scrolling, and
// how each mode ends.
#include "aboutlayer.h"

#include "zavoapptest.h"

#include "pf_contentview_qt.h"
#include "pf_font.h"
#include "pf_screen.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class AboutBoxTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        CopyFactoryFile("Images/splash/zad/splash.EN.png");
        MakeApp();
    }

    // The About window while it runs.
    static QWidget* AboutWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Zavo Rez"))
                return widget;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(AboutBoxTest, CreditsAreTrimmedLinesWithADotForBold)
{
    Write(At("credits.txt"), "  .Zavo  \r\nmade by us\n\n\t.\n");
    const auto lines = AboutLayer::ReadCredits(At("credits.txt").c_str());
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        const char* text;
        bool bold;
    } kExpected[] = {{"Zavo", true}, {"made by us", false}, {"", false}, {"", true}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_STREQ(lines[i].fText.Buffer(), kExpected[i].text) << i;
        EXPECT_EQ(lines[i].fBold, kExpected[i].bold) << i;
    }
    EXPECT_TRUE(AboutLayer::ReadCredits(At("missing.txt").c_str()).empty());
    // A pipe is no credits file (reading it would wait for a writer), and a
    // long line stays one credit.
    ASSERT_EQ(mkfifo(At("pipe.txt").c_str(), 0600), 0);
    EXPECT_TRUE(AboutLayer::ReadCredits(At("pipe.txt").c_str()).empty());
    const std::string longLine(5000, 'x');
    Write(At("long.txt"), longLine + "\nend\n");
    const auto longLines = AboutLayer::ReadCredits(At("long.txt").c_str());
    ASSERT_EQ(longLines.size(), 2u);
    EXPECT_EQ(std::string(longLines[0].fText.Buffer()), longLine);
}

// Ten lines of 14 pixels under a credits image 150 pixels high: the last line
// leaves the top after 290 ticks, and the 291st starts again.
TEST_F(AboutBoxTest, TheCreditsStartAgainOnceTheLastLineHasLeft)
{
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(320, 240, 32), 0);
    PF_Wnd window("Zavo Rez", PF_Rect(0, 0, 319, 239), false, 4, nullptr);
    auto* layer = new AboutLayer(&picture, 0);
    layer->SetShape(320, 240);
    layer->fCredits.assign(10, AboutLayer::CreditLine{PF_String("line"), false});
    window.AddLayer(layer);
    layer->InitBackground();
    ASSERT_EQ(layer->fCreditsImage.fHeight, 150);
    for (int tick = 1; tick <= 290; ++tick)
        layer->Tick();
    EXPECT_EQ(layer->fScrollOffset, 290);
    layer->Tick();
    EXPECT_EQ(layer->fScrollOffset, 0);
}

TEST_F(AboutBoxTest, TheSplashClosesByItselfAfterItsTime)
{
    bool stillOpenAtThree = false;
    // The splash ends its run itself; one that never did would hold the test
    // until its time-out.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        Advance(2.9);
        stillOpenAtThree = AboutWindow() != nullptr;
        Advance(0.2);
        Advance(0.05);
    }));
    EXPECT_EQ(AboutBox(nullptr, 3), -1007);
    EXPECT_TRUE(stillOpenAtThree);
}

TEST_F(AboutBoxTest, TheAboutBoxStaysUntilAKey)
{
    bool openAfterAMinute = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        Advance(60);
        QWidget* window = AboutWindow();
        openAfterAMinute = window != nullptr;
        if (window)
            Key(window, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        if (AboutWindow() && AboutWindow()->isVisible() && openAfterAMinute)
            return;
        run.fEnd(0);
    }));
    EXPECT_EQ(AboutBox(nullptr, 0), -1007);
    EXPECT_TRUE(openAfterAMinute);
}

// A press on the window under the box, which the box keeps from it, or on a
// floating panel beside it, which keeps taking input, is a click outside the
// box: the About box and the splash both close.
TEST_F(AboutBoxTest, AClickOnTheWindowUnderItOrOnAFloatingPanelCloses)
{
    auto* under = new PF_Wnd("under", PF_Rect(0, 0, 199, 99), false, 0, nullptr);
    under->Show();
    auto* panel = new PF_Wnd("panel", PF_Rect(0, 0, 99, 99), false, 6, under);
    panel->Show();
    for (PF_Wnd* clicked : {under, panel}) {
        auto* content = static_cast<QWidget*>(clicked->fSystemWindow);
        for (const int seconds : {0, 3}) {
            Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
                QPointer<QWidget> box(AboutWindow());
                ASSERT_FALSE(box.isNull());
                Click(content, QPoint(20, 20));
                QTimer::singleShot(0, box, [box] {
                    if (auto* view = dynamic_cast<PFi_ContentView*>(box.data()); view && view->Window())
                        view->Window()->EndModal(0);  // still open: the click was not seen
                });
            }));
            EXPECT_EQ(AboutBox(under, seconds), -1007) << clicked->Title().Buffer() << ", " << seconds << " seconds";
        }
    }
    panel->CloseWhenIdle();
    under->CloseWhenIdle();
}

// The box sits in the middle of the screen that shows its owner.
TEST_F(AboutBoxTest, TheBoxIsCentredOnItsOwnersScreen)
{
    PF_Wnd owner("owner", PF_Rect(10, 10, 109, 69), false, 0, nullptr);
    owner.Show();
    PFScreenInfo screen;
    ASSERT_TRUE(PF_Screen::ScreenInfoForWnd(&owner, &screen));
    const PF_Rect& a = screen.visibleFrame;
    QRect placed;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        if (QWidget* window = AboutWindow())
            placed = window->geometry();
        run.fEnd(0);
    }));
    AboutBox(&owner, 0);
    ASSERT_FALSE(placed.isNull());
    EXPECT_EQ(placed.x(), a.left + (a.right - a.left) / 2 - placed.width() / 2);
    EXPECT_EQ(placed.y(), a.top + (a.bottom - a.top) / 2 - placed.height() / 2);
}

// The fading band at the top shows the picture through, not the lines that
// passed it: once they have left, the band is the bare picture again.
TEST_F(AboutBoxTest, LinesThatLeftTheTopLeaveNoTrailInTheFade)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    ASSERT_TRUE(font) << "the DejaVu fonts are needed";
    struct RestoredFont {
        PF_Font* fSaved = PF_App::gRegularSmallFont;
        ~RestoredFont() { PF_App::gRegularSmallFont = fSaved; }
    } restored;
    PF_App::gRegularSmallFont = font.get();

    constexpr uint8_t kGrey = 40;
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(320, 240, 32), 0);
    for (int row = 0; row < picture.fHeight; ++row) {
        uint8_t* pixel = picture.fPixels + static_cast<size_t>(row) * picture.fRowBytes;
        for (int x = 0; x < picture.fWidth; ++x, pixel += 4) {
            pixel[0] = 255;
            pixel[1] = pixel[2] = pixel[3] = kGrey;
        }
    }
    PF_Wnd window("Zavo Rez", PF_Rect(0, 0, 319, 239), false, 4, nullptr);
    auto* layer = new AboutLayer(&picture, 0);
    layer->SetShape(320, 240);
    layer->fCredits.assign(4, AboutLayer::CreditLine{PF_String("WWWWWWWWWWWWWWWWWWWWWWWW"), false});
    window.AddLayer(layer);
    layer->InitBackground();
    // Round once, until the credits start again; then the new lines are still low.
    for (int tick = 0; tick < 1000 && (tick == 0 || layer->fScrollOffset != 0); ++tick)
        layer->Tick();
    ASSERT_EQ(layer->fScrollOffset, 0);
    for (int tick = 0; tick < 30; ++tick)
        layer->Tick();

    const PF_image& shown = layer->Image();
    ASSERT_EQ(shown.fDepth, 32);
    const int bytesPerRow = shown.fRowBytes ? shown.fRowBytes : shown.fWidth * 4;
    const int red = shown.fRowBytes ? 1 : 2;
    int worst = 0;
    for (int row = layer->fCreditsArea.top; row < layer->fCreditsArea.top + 40; ++row) {
        const uint8_t* line = shown.fPixels + static_cast<size_t>(row) * bytesPerRow;
        for (int x = layer->fCreditsArea.left; x <= layer->fCreditsArea.right; ++x)
            worst = std::max(worst, std::abs(line[x * 4 + red] - kGrey));
    }
    EXPECT_LE(worst, 1);
}
