#include "pf_progresswnd_qt.h"

#include "pf_button.h"
#include "pf_handler.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_progressbar.h"
#include "pf_progresswnd.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kBarWidth = 512;
constexpr int kCancelCode = 1;  // between the button and its forwarder only

// Hands the Cancel button's press to the progress window's owner.
class CancelForwarder : public PF_Handler {
public:
    explicit CancelForwarder(PF_ProgressWnd& owner) : fOwner(owner) {}
    void SendMessage(int) override { fOwner.CancelPressed(); }
    void SendMessage(PF_Message*) override { fOwner.CancelPressed(); }

private:
    PF_ProgressWnd& fOwner;
};

// The framework's own window with one progress bar (0 to 100 on this seam) and a
// Cancel button: 8-pixel margins, the button 8 pixels right of the bar.
class PFi_FrameworkProgressWindow : public PFi_ProgressWindow {
public:
    explicit PFi_FrameworkProgressWindow(PF_ProgressWnd& owner)
        : fForwarder(owner), fWindow(new PF_Wnd(owner.fTitle.Buffer(), PF_Rect(0, 0, 32, 32), false, 2, nullptr))
    {
        auto* layer = new PF_Layer(3);
        auto* root = new PF_LayoutView(1, 8, PF_Point(8, 8), 3);
        root->Push(0, 0, 8, PF_Point(0, 0));
        fBar = new PF_ProgressBar(kBarWidth, 3);
        root->AddChild(fBar);
        auto* cancel = new PF_Button(owner.fCancelButton.Buffer(), kCancelCode, 0, false, 3);
        cancel->fMessageTarget = &fForwarder;
        root->AddChild(cancel);
        root->Pop();
        layer->AddChild(root);
        const PF_Point size = root->PreferredSize();
        root->SetShape(size.x, size.y);
        root->DoLayout();
        layer->SetShape(size.x, size.y);
        fWindow->SetContentSize(size.x, size.y);
        fWindow->AddLayer(layer);
        fView = static_cast<QWidget*>(fWindow->fSystemWindow);
    }

    ~PFi_FrameworkProgressWindow() override { Close(); }

    void Show() override
    {
        if (fView)
            fWindow->Show();
    }

    void CenterOnParentScreen(bool) override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!fView || !screen)
            return;
        QRect frame = fView->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        fView->move(frame.topLeft());
    }

    void SetValue(float value) override
    {
        if (!fView || std::isnan(value))
            return;
        fBar->SetValue(value / 100.0f, true);
        fBar->RedrawWidget();
        fBar->RefreshNow();  // seen at once, even while the caller keeps the loop busy
    }

    void StoreWindowLocation() override
    {
        if (fView)
            fWindow->StoreWindowLocation();
    }

    void StoreWindowShape() override
    {
        if (fView)
            fWindow->StoreWindowShape();
    }

    void Close() override
    {
        if (fView && !fWindow->IsClosing())
            fWindow->CloseWhenIdle();  // the closing toolkit window deletes the framework window
    }

private:
    CancelForwarder fForwarder;
    PF_Wnd* fWindow;             // deleted when its toolkit window closes
    PF_ProgressBar* fBar;        // in the window's layout
    QPointer<QWidget> fView;     // gone once the window has closed
};

}  // namespace

PFi_ProgressWindow* PFi_MakeQtProgressWindow(PF_ProgressWnd& window)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return new PFi_FrameworkProgressWindow(window);
}
