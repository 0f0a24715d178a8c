// Real input under a window manager (X server plus openbox, input from
// xdotool): a pop-up window stays above its owner and grabs nothing, so the
// owner keeps its clicks, yet a text field in the pop-up takes the focus and
// the keys typed.
#include "pf_layer.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"

#include <QLineEdit>

namespace {

class PF_PopupWindowXvfbTest : public PF_QtApplicationTest {};

TEST_F(PF_PopupWindowXvfbTest, APopupGrabsNothingYetItsFieldTakesTheFocusAndTheKeys)
{
    int presses = 0;
    auto* owner = new PF_Wnd("owner", PF_Rect(100, 100, 399, 299), false, 0, nullptr);
    auto* content = new PF_Layer(15);
    content->SetShape(300, 200);
    content->AddChild(new PressView(300, 200, &presses));
    owner->AddLayer(content);
    owner->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(Content(owner)); }));

    auto* popup = new PF_Layer(0);
    popup->SetShape(160, 60);
    popup->SetLocation(40, 20);
    owner->AddLayer(popup, true, false, false);
    ASSERT_NE(popup->Window(), nullptr);
    QWidget* popupWindow = Content(popup->Window());
    // The native editor a pop-up dialog's text field puts over the field.
    auto* field = new QLineEdit(popupWindow);
    field->setGeometry(10, 10, 140, 30);
    field->show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(popupWindow); }));
    EXPECT_EQ(popupWindow->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(popupWindow->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    // A click on the owner beside the pop-up reaches the owner.
    ASSERT_TRUE(ClickAt(Content(owner)->mapToGlobal(QPoint(250, 150))));
    EXPECT_TRUE(WaitFor([&] { return presses == 1; })) << "the pop-up took the owner's click";
    EXPECT_TRUE(popupWindow->isVisible());

    // The owner was clicked last, yet the pop-up still lies above it: the
    // click on the field reaches the field, which takes the focus and the keys.
    ASSERT_TRUE(ClickAt(field->mapToGlobal(field->rect().center())));
    EXPECT_TRUE(WaitFor([&] { return field->hasFocus() && popupWindow->isActiveWindow(); }));
    EXPECT_EQ(presses, 1);
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "abc"}));
    EXPECT_TRUE(WaitFor([&] { return field->text() == QStringLiteral("abc"); })) << field->text().toStdString();

    // And the owner still takes clicks while the pop-up stays open.
    ASSERT_TRUE(ClickAt(Content(owner)->mapToGlobal(QPoint(20, 180))));
    EXPECT_TRUE(WaitFor([&] { return presses == 2; }));
    owner->CloseWhenIdle();
}

}  // namespace
