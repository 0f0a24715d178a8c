#include "pf_qtapplication_fixture.h"

#include "pf_beep.h"
#include "pf_contentview_qt.h"
#include "pf_crossthreadmessages.h"
#include "pf_menu.h"
#include "pf_progressdialog.h"
#include "pf_wnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>

namespace {

std::atomic<int> sBeeps {0};

void CountBeep()
{
    ++sBeeps;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint where, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    const QPointF local(where);
    const QPointF global(widget->mapToGlobal(where));
    QMouseEvent event(type, local, local, global, button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void SendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             bool autoRepeat)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PF_TestPixel& pixel)
{
    return out << "(a " << int(pixel.a) << ", r " << int(pixel.r) << ", g " << int(pixel.g) << ", b " << int(pixel.b)
               << ")";
}

void PF_QtApplicationTest::SetUp()
{
    PF_UiFolderTest::SetUp();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    fApplication = std::make_unique<QApplication>(fArgc, fArgv);
    // Workers' posts that came as the last test's application went were for
    // its windows, and the wake-up they asked of it went with it: the queue
    // would otherwise wait for ever for a wake-up it thinks is coming.
    PF_CrossThreadMessages::MainLoopStarts();
    PF_ModalAnswers::Activate([](const std::string& text) { ADD_FAILURE() << text; });
    fPreviousClock = PF_SetClockSource(&fClock);
    sBeeps = 0;
    PF_SetBeepHook(CountBeep);
    fPreviousBackground = PF_ColorOps::WindowBackground;
    PF_ColorOps::WindowBackground = PF_ColorOps::RgbColor(207, 207, 207);
}

void PF_QtApplicationTest::TearDown()
{
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "answers queued for modal runs that never came";
    PF_ModalAnswers::Activate(nullptr);
    PF_SetBeepHook(nullptr);
    PF_SetClockSource(fPreviousClock);
    PF_ColorOps::WindowBackground = fPreviousBackground;
    // Closed windows' widgets go at the next turn of the event loop, which a
    // test need not reach: they go now, before the application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fApplication.reset();
    PF_UiFolderTest::TearDown();
}

void PF_QtApplicationTest::Answer(PF_ModalAnswer answer)
{
    PF_ModalAnswers::Push(std::move(answer));
}

void PF_QtApplicationTest::AnswerNextPanel(const char* kind, std::function<void(QFileDialog*)> answer)
{
    Answer(PF_ModalAnswer::Callback(kind, [answer = std::move(answer)](PF_ModalRun& run) {
        answer(static_cast<QFileDialog*>(run.fPanel));
    }));
}

void PF_QtApplicationTest::Advance(double seconds)
{
    fClock.Advance(seconds);
    ProcessEvents();
}

void PF_QtApplicationTest::ChooseShownMenuItem(PF_Menu* menu, int index)
{
    Advance(0.6);
    auto* popup = static_cast<QWidget*>(menu->Window()->fSystemWindow);
    const PF_Rect item = menu->ItemRect(index);
    const QPoint at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    Move(popup, at);
    Press(popup, at);
    Release(popup, at);
    for (int tick = 0; tick < 5; ++tick)
        Advance(0.06);
    EXPECT_FALSE(menu->IsShown());
}

int PF_QtApplicationTest::BeepCount()
{
    return sBeeps;
}

void PF_QtApplicationTest::Press(QWidget* widget, QPoint where, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers)
{
    SendMouse(widget, QEvent::MouseButtonPress, where, button, button, modifiers);
}

void PF_QtApplicationTest::Release(QWidget* widget, QPoint where, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers)
{
    SendMouse(widget, QEvent::MouseButtonRelease, where, button, Qt::NoButton, modifiers);
}

void PF_QtApplicationTest::Move(QWidget* widget, QPoint where, Qt::MouseButtons buttons)
{
    SendMouse(widget, QEvent::MouseMove, where, Qt::NoButton, buttons, Qt::NoModifier);
}

void PF_QtApplicationTest::Click(QWidget* widget, QPoint where, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers)
{
    Press(widget, where, button, modifiers);
    Release(widget, where, button, modifiers);
}

void PF_QtApplicationTest::Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                               bool autoRepeat)
{
    SendKey(widget, QEvent::KeyPress, key, modifiers, text, autoRepeat);
}

void PF_QtApplicationTest::KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                 bool autoRepeat)
{
    SendKey(widget, QEvent::KeyRelease, key, modifiers, text, autoRepeat);
}

PF_TestPixel PF_QtApplicationTest::PixelAt(QWidget* widget, int x, int y)
{
    const QImage image = widget->grab(QRect(x, y, 1, 1)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const QRgb rgb = image.pixel(0, 0);
    return {static_cast<uint8_t>(qAlpha(rgb)), static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
            static_cast<uint8_t>(qBlue(rgb))};
}

void PF_QtApplicationTest::ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

PF_ProgressDialog* PF_QtApplicationTest::ShownProgressDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* view = dynamic_cast<PFi_ContentView*>(widget);
        PF_Wnd* shown = view && widget->isVisible() ? view->Window() : nullptr;
        for (int i = 0; shown && i < shown->LayerCount(); ++i)
            if (auto* dialog = dynamic_cast<PF_ProgressDialog*>(shown->LayerAt(i)))
                return dialog;
    }
    return nullptr;
}

std::string PF_QtApplicationTest::ProgressMessageDuring(const std::function<void()>& run)
{
    std::string message;
    QTimer probe;  // gone with this call, so it never fires after it
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&message] {
        if (const PF_ProgressDialog* progress = ShownProgressDialog(); progress && progress->fProgressMessage)
            message = progress->fProgressMessage->Buffer();
    });
    probe.start(0);
    run();
    return message;
}
