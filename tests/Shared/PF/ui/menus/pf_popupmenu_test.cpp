// The pop-up menu button on the harness: its size from the font, where the
// menu opens, choosing as a choice control, shortened labels, clones, and the
// press that closes the menu.
#include "pf_popupmenu.h"

#include "controls/pf_controls_fixture.h"
#include "pf_menu.h"
#include "pf_baseimage.h"
#include "pf_deletionwatch.h"
#include "pf_imageops.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

QWidget* Content(PF_Wnd* window)
{
    return static_cast<QWidget*>(window->fSystemWindow);
}

QPoint Centre(const PF_Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Logs the commands that come up the view tree and the button's notices.
class LoggingLayer : public PF_Layer {
public:
    LoggingLayer() : PF_Layer(15) {}
    void HandleMessage(PF_Message* message) override { fCommands.push_back(message->fWhat); }
    std::vector<int> fCommands;
};

class NoticeLog : public PF_Handler {
public:
    NoticeLog()
    {
        for (int code : {PF_MessageId::kPopupMenuOpening, PF_MessageId::kPopupMenuClosed})
            PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    }
    ~NoticeLog() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        fNotices.push_back({message->fWhat, message->GetPtr("PF_PopupMenu")});
    }
    std::vector<std::pair<int, void*>> fNotices;
};

PF_Menu* Choices()
{
    auto* menu = new PF_Menu("Format");
    menu->AddItem("A", 0, 1, 0, nullptr);
    menu->AddItem("B", 0, 2, 0, nullptr);
    menu->AddItem("C", 0, 3, 0, nullptr);
    menu->SetChecked(1, true);
    return menu;
}

class PF_PopupMenuTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
        fWindow = new PF_Wnd("owner", PF_Rect(40, 40, 439, 339), false, 0, nullptr);
        fLayer = new LoggingLayer;
        fLayer->SetShape(400, 300);
        fButton = new PF_PopupMenu(150, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
        fButton->MoveTo(20, 30);
        fButton->SetMenu(Choices());
        fLayer->AddChild(fButton);
        fWindow->AddLayer(fLayer);
        fWindow->Show();
    }
    void TearDown() override
    {
        if (fWindow)
            fWindow->CloseWhenIdle();
        ProcessEvents();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }
    // Chooses the item by releasing over it once the opening release has passed.
    void Choose(PF_Menu* menu, int index)
    {
        Advance(0.6);
        QWidget* popup = Content(menu->Window());
        const QPoint at = Centre(menu->ItemRect(index));
        Move(popup, at);
        Press(popup, at);
        Release(popup, at);
        for (int tick = 0; tick < 5; ++tick)
            Advance(0.06);
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    PF_Wnd* fWindow = nullptr;
    LoggingLayer* fLayer = nullptr;
    PF_PopupMenu* fButton = nullptr;
};

TEST(PF_PopupMenuSize, TheButtonIsTwentyHighAtAnElevenPixelFontAndScalesWithIt)
{
    struct Case {
        bool large;
        int height;
    };
    for (const Case c : {Case {false, 20}, Case {true, 24}}) {
        SCOPED_TRACE(c.height);
        PF_PinnedInterfaceFonts fonts(c.large);
        PF_PopupMenu button(120, false, 0, nullptr);
        EXPECT_EQ(button.Height(), c.height);
        EXPECT_EQ(button.Width(), 120);
        EXPECT_TRUE(button.IsSubClassOf("PF_BaseWidget"));
        EXPECT_FALSE(button.IsSubClassOf(nullptr));
        EXPECT_STREQ(button.ShownLabel().Buffer(), "") << "no menu, no label";
    }
}

TEST_F(PF_PopupMenuTest, TheMenuOpensBelowTheButtonAtItsEdgeOrUnderThePress)
{
    NoticeLog notices;
    const PF_Rect frame = fButton->Frame();
    const struct {
        int pressX, menuX;
    } cases[] = {{10, frame.left}, {16, frame.left}, {100, frame.left + 84}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressX);
        Press(Content(fWindow), QPoint(frame.left + c.pressX, frame.top + 5));
        PF_Menu* menu = fButton->Menu();
        ASSERT_TRUE(menu->IsShown());
        EXPECT_EQ(fButton->OpenPoint().x, c.menuX);
        EXPECT_EQ(fButton->OpenPoint().y, frame.bottom);
        EXPECT_EQ(menu->HomeLocation().x, c.menuX);
        Release(Content(fWindow), QPoint(frame.left + c.pressX, frame.top + 5));
        menu->Stop();
        Advance(0.02);
    }
    ASSERT_EQ(notices.fNotices.size(), 6u);
    EXPECT_EQ(notices.fNotices[0], std::make_pair(PF_MessageId::kPopupMenuOpening, static_cast<void*>(fButton)));
    EXPECT_EQ(notices.fNotices[1], std::make_pair(PF_MessageId::kPopupMenuClosed, static_cast<void*>(fButton)));
    // A menu of fixed width opens as wide as its button, whatever its items need.
    PF_Menu* menu = fButton->Menu();
    menu->SetFixedWidth(true);
    for (int width : {150, 400}) {
        SCOPED_TRACE(width);
        fButton->SetShape(width, fButton->Height());
        Press(Content(fWindow), QPoint(frame.left + 5, frame.top + 5));
        ASSERT_TRUE(menu->IsShown());
        EXPECT_EQ(menu->Width(), width);
        Release(Content(fWindow), QPoint(frame.left + 5, frame.top + 5));
        menu->Stop();
        Advance(0.02);
    }
}

TEST_F(PF_PopupMenuTest, ChoosingChecksTheItemAloneAndTheLabelFollows)
{
    EXPECT_STREQ(fButton->ShownLabel().Buffer(), "A");
    Click(Content(fWindow), Centre(fButton->Frame()));
    Choose(fButton->Menu(), 1);
    EXPECT_EQ(fLayer->fCommands, std::vector<int>({2}));
    EXPECT_FALSE(fButton->Menu()->IsChecked(1));
    EXPECT_TRUE(fButton->Menu()->IsChecked(2));
    EXPECT_STREQ(fButton->ShownLabel().Buffer(), "B");

    fButton->SendMessage(99);  // a command no item carries
    EXPECT_EQ(fButton->Menu()->FirstChecked(), -1);
    EXPECT_STREQ(fButton->ShownLabel().Buffer(), "");
    fButton->SetTitleFallback(true);
    EXPECT_STREQ(fButton->ShownLabel().Buffer(), "Format");
}

// Items that send one command and are told apart by their place, as a list
// of stored configurations is.
TEST_F(PF_PopupMenuTest, ChoosingOneOfItemsSharingACommandChecksAndLabelsThatItemAlone)
{
    auto* menu = new PF_Menu("Sets");
    for (const char* text : {"Default", "Mine", "Yours"})
        menu->AddItem(text, 0, 7, 0, nullptr);
    menu->AddItem("Other", 0, 8, 0, nullptr);
    menu->ItemAt(0)->fChecked = true;
    fButton->SetMenu(menu);
    const struct {
        int chosen;
        const char* label;
    } cases[] = {{1, "Mine"}, {2, "Yours"}, {3, "Other"}, {0, "Default"}, {2, "Yours"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Advance(0.6);  // a click just after a choice would count as a double click
        Click(Content(fWindow), Centre(fButton->Frame()));
        ASSERT_TRUE(menu->IsShown());
        Choose(menu, c.chosen);
        std::vector<int> checked;
        for (int i = 0; i < menu->CountItems(); ++i)
            if (menu->ItemAt(i)->fChecked)
                checked.push_back(i);
        EXPECT_EQ(checked, std::vector<int>({c.chosen}));
        EXPECT_STREQ(fButton->ShownLabel().Buffer(), c.label);
    }
    EXPECT_EQ(fLayer->fCommands, std::vector<int>({7, 7, 8, 7, 7}));
}

TEST_F(PF_PopupMenuTest, ALabelTooWideEndsInAnEllipsisAndIsAsLongAsFits)
{
    struct Case {
        std::string text;
        int buttonWidth;
    };
    // The second name, from a damaged file, has more characters times room than an int counts.
    const Case cases[] = {{"A very long preset name that cannot fit into the button", 150},
                          {std::string(600000, 'W'), 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " characters");
        auto* menu = new PF_Menu("Long");
        menu->AddItem(c.text.c_str(), 0, 1, 0, nullptr);
        menu->SetChecked(1, true);
        fButton->SetMenu(menu);
        fButton->SetShape(c.buttonWidth, fButton->Height());
        const std::string shown = fButton->ShownLabel().Buffer();
        const std::string ellipsis = "\xE2\x80\xA6";
        ASSERT_GT(shown.size(), ellipsis.size());
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
        const int room = fButton->Width() - 1 - fButton->Height() -
                         4 * PF_BaseWidget::FontScaled(2 * PF_BaseWidget::gWidgetRoundness + 1);
        const int width = PF_App::gRegularFont->StringWidth(shown.c_str(), false);
        EXPECT_LE(width, room);
        const size_t kept = shown.size() - ellipsis.size();
        const std::string longer = c.text.substr(0, kept + 1) + ellipsis;
        EXPECT_GE(PF_App::gRegularFont->StringWidth(longer.c_str(), false), room - 4)
            << "one more character would not fit";
    }
}

TEST_F(PF_PopupMenuTest, APressWhileTheMenuIsShownClosesItWithoutReopening)
{
    const QPoint at = Centre(fButton->Frame());
    Click(Content(fWindow), at);
    ASSERT_TRUE(fButton->Menu()->IsShown());
    Advance(0.6);
    Click(Content(fWindow), at);
    EXPECT_FALSE(fButton->Menu()->IsShown());
    Advance(0.02);
    Click(Content(fWindow), at);
    EXPECT_TRUE(fButton->Menu()->IsShown()) << "a later press opens it again";
    fLayer->RemoveChild(fButton);
    EXPECT_FALSE(fButton->Menu()->IsShown()) << "detaching the button stops its menu";
    delete fButton;
}

// An observer of the closing that takes its time (a panel rebuilding itself)
// must not let the press that closed the menu open it again.
class SlowClosingObserver : public PF_Handler {
public:
    explicit SlowClosingObserver(PF_ManualClock& clock) : fClock(clock)
    {
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, PF_MessageId::kPopupMenuClosed);
    }
    ~SlowClosingObserver() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override { fClock.Advance(0.05); }

private:
    PF_ManualClock& fClock;
};

TEST_F(PF_PopupMenuTest, APressThatClosesTheMenuSlowlyStillDoesNotReopenIt)
{
    const QPoint at = Centre(fButton->Frame());
    Click(Content(fWindow), at);
    ASSERT_TRUE(fButton->Menu()->IsShown());
    Advance(0.6);
    SlowClosingObserver observer(fClock);
    Click(Content(fWindow), at);
    EXPECT_FALSE(fButton->Menu()->IsShown());
}

TEST_F(PF_PopupMenuTest, ACloneHasItsOwnMenuWhoseChoicesReachTheClone)
{
    PF_PopupMenu* copy = fButton->Clone();
    copy->MoveTo(20, 100);
    fLayer->AddChild(copy);
    ASSERT_NE(copy->Menu(), fButton->Menu());
    EXPECT_EQ(copy->Menu()->Target(), copy);
    EXPECT_EQ(copy->Menu()->OwningPopup(), copy);
    Click(Content(fWindow), Centre(copy->Frame()));
    Choose(copy->Menu(), 2);
    EXPECT_TRUE(copy->Menu()->IsChecked(3));
    EXPECT_TRUE(fButton->Menu()->IsChecked(1)) << "the original keeps its choice";
    EXPECT_EQ(fLayer->fCommands, std::vector<int>({3}));
}

}  // namespace

// A choice button whose menu has an icon column shows the checked item's icon
// at its size, with the label beside it, the two centred in the button.
TEST_F(PF_PopupMenuTest, TheCheckedItemsIconStandsBesideItsLabel)
{
    PF_BaseImage icon;
    ASSERT_EQ(icon.Initialize(8, 8, 32), 0);
    PF_ImageOps::Clear(&icon, rgb_color{255, 0, 0, 255});
    PF_Menu* menu = fButton->Menu();
    menu->ItemAt(0)->fIcon = &icon;
    menu->SetIconSize(PF_Point(16, 16));
    fButton->RedrawWidget();
    const PF_image& pixels = fLayer->Image();
    int reds = 0, left = 1 << 20, top = 1 << 20;
    for (int y = 0; y < fButton->Height(); ++y)
        for (int x = 0; x < fButton->Width(); ++x) {
            const PF_TestPixel p = ImagePixel(pixels, 20 + x, 30 + y);
            if (p == PF_TestPixel{255, 255, 0, 0}) {
                ++reds;
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    EXPECT_EQ(reds, 8 * 8);
    const int group = 13 + 5 + PF_App::gRegularFont->StringWidth("A", false);
    EXPECT_EQ(left, (fButton->Width() - group) / 2 + 3) << "centred with its label";
    EXPECT_EQ(top, 5);
    // The label stands left-aligned four pixels right of the icon's box (the
    // box is 13 wide, the icon centred in it), not at the label area's end.
    const int boxRight = left - 3 + 12;
    const int backgroundColumn = left + 10;
    int labelLeft = -1;
    for (int x = left + 8; x < fButton->Width() - fButton->Height() && labelLeft < 0; ++x)
        for (int y = 3; y < fButton->Height() - 3; ++y)
            if (!(ImagePixel(pixels, 20 + x, 30 + y) == ImagePixel(pixels, 20 + backgroundColumn, 30 + y))) {
                labelLeft = x;
                break;
            }
    EXPECT_GE(labelLeft, boxRight + 4);
    EXPECT_LE(labelLeft, boxRight + 6) << "the label follows the icon";
    menu->ItemAt(0)->fIcon = nullptr;

    // A label too long to stand beside the icon is shortened to the room
    // after the icon's box, so its ellipsis is not cut off.
    auto* longMenu = new PF_Menu("Long");
    longMenu->AddItem("A very long preset name that cannot fit into the button", 0, 1, 0, nullptr);
    longMenu->SetChecked(1, true);
    longMenu->ItemAt(0)->fIcon = &icon;
    longMenu->SetIconSize(PF_Point(16, 16));
    fButton->SetMenu(longMenu);
    const std::string shown = fButton->ShownLabel().Buffer();
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    const int areaLeft = 4 * PF_BaseWidget::FontScaled(2 * PF_BaseWidget::gWidgetRoundness + 1);
    const int labelStart = areaLeft + 16 + 2;
    const int room = fButton->Width() - 1 - fButton->Height() - labelStart;
    EXPECT_LE(PF_App::gRegularFont->StringWidth(shown.c_str(), false), room) << "it fits beside the icon";
    fButton->SetMenu(nullptr);
}

// A dialog that a script or a timer closes while its pop-up's menu is up and
// its choice blinks: the menu goes with the button and sends nothing.
TEST_F(PF_PopupMenuTest, ClosingTheWindowWhileTheChoiceBlinksTakesTheMenuAlong)
{
    Click(Content(fWindow), Centre(fButton->Frame()));
    PF_Menu* menu = fButton->Menu();
    ASSERT_TRUE(menu->IsShown());
    Advance(0.6);
    QWidget* popup = Content(menu->Window());
    const QPoint at = Centre(menu->ItemRect(2));
    Move(popup, at);
    Press(popup, at);
    Release(popup, at);
    Advance(0.06);
    ASSERT_EQ(menu->ChosenIndex(), 2);
    const PF_DeletionWatch button(fButton);
    fWindow->CloseWhenIdle();
    ProcessEvents();
    fWindow = nullptr;
    EXPECT_TRUE(button.Gone());
    for (int tick = 0; tick < 6; ++tick)
        Advance(0.06);
}

namespace {

// Takes the button out of its layer and deletes it when a notice comes, as a
// panel that rebuilds its controls might.
class DeletingObserver : public PF_Handler {
public:
    DeletingObserver(int code, PF_Layer* layer, PF_PopupMenu* button) : fLayer(layer), fButton(button)
    {
        PF_NotificationCenter::DefaultCenter()->AddObserver(this, code);
    }
    ~DeletingObserver() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message*) override
    {
        if (!fButton)
            return;
        fLayer->RemoveChild(fButton);
        delete fButton;
        fButton = nullptr;
    }
    PF_Layer* fLayer;
    PF_PopupMenu* fButton;
};

}  // namespace

// An observer of the button's notices deletes it while the button opens or
// its menu closes on a choice: nothing reaches the button or its menu after.
TEST_F(PF_PopupMenuTest, AButtonDeletedByAnObserverOfItsNoticesIsLeftAlone)
{
    for (const int code : {PF_MessageId::kPopupMenuOpening, PF_MessageId::kPopupMenuClosed}) {
        SCOPED_TRACE(code);
        if (!fButton) {
            fButton = new PF_PopupMenu(150, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
            fButton->MoveTo(20, 30);
            fButton->SetMenu(Choices());
            fLayer->AddChild(fButton);
        }
        DeletingObserver observer(code, fLayer, fButton);
        const PF_DeletionWatch button(fButton);
        Advance(0.6);
        Click(Content(fWindow), Centre(fButton->Frame()));
        if (!button.Gone())
            Choose(fButton->Menu(), 1);
        EXPECT_TRUE(button.Gone());
        EXPECT_EQ(fWindow->PopupLayerCount(), 0);
        EXPECT_TRUE(fLayer->fCommands.empty()) << "the command went with the button";
        fButton = nullptr;
    }
}
