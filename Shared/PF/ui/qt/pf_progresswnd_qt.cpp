#include "pf_progresswnd_qt.h"

#include "pf_progresswnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

class PFi_QtProgressWindow : public PFi_ProgressWindow {
public:
    explicit PFi_QtProgressWindow(PF_ProgressWnd& owner) : fWindow(new QWidget(nullptr, Qt::Dialog))
    {
        fWindow->setWindowTitle(QString::fromUtf8(owner.fTitle.Buffer()));
        fBar = new QProgressBar(fWindow);
        fBar->setRange(0, 100);
        fBar->setValue(0);
        auto* cancel = new QPushButton(QString::fromUtf8(owner.fCancelButton.Buffer()), fWindow);
        // The handler may close the progress window from here: the widget then
        // goes only after the click has been handled.
        QObject::connect(cancel, &QPushButton::clicked, fWindow, [&owner] { owner.CancelPressed(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(fWindow);
        layout->addWidget(fBar);
        layout->addLayout(buttons);
        fWindow->setMinimumWidth(360);
    }

    ~PFi_QtProgressWindow() override
    {
        if (fWindow) {
            fWindow->hide();
            fWindow->deleteLater();
        }
    }

    void Show() override
    {
        if (fWindow)
            fWindow->show();
    }

    void CenterOnParentScreen(bool) override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!fWindow || !screen)
            return;
        fWindow->adjustSize();
        QRect frame = fWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        fWindow->move(frame.topLeft());
    }

    void SetValue(float value) override
    {
        if (!fWindow || std::isnan(value))
            return;
        fBar->setValue(static_cast<int>(std::lround(std::fmin(std::fmax(value, 0.0f), 100.0f))));
        fWindow->repaint();
    }

    void Close() override
    {
        if (fWindow)
            fWindow->hide();
    }

private:
    QPointer<QWidget> fWindow;
    QProgressBar* fBar;  // owned by the window
};

}  // namespace

PFi_ProgressWindow* PFi_MakeQtProgressWindow(PF_ProgressWnd& window)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return new PFi_QtProgressWindow(window);
}
