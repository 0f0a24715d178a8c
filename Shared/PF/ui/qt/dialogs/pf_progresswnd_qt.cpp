#include "pf_progresswnd_qt.h"

#include "pf_alert.h"
#include "pf_button.h"
#include "pf_contentview_qt.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_progressbar.h"
#include "pf_progresswnd.h"
#include "pf_statictext.h"
#include "pf_wnd.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kBarWidth = 512;
constexpr int kCancelCode = 1;  // between the button and its forwarder only

// The window's one layer; it hands the Cancel button's press to the progress
// window's owner. It lives as long as the framework window, which can outlast
// the owner (it closes when idle) or go first (the user closes it).
class ProgressLayer : public PF_Layer {
public:
    explicit ProgressLayer(PF_ProgressWnd& owner) : PF_Layer(3), fOwner(&owner) {}
    void OwnerGone() { fOwner = nullptr; }

    void HandleMessage(PF_Message* message) override
    {
        if (!message || message->fWhat != kCancelCode)
            PF_Layer::HandleMessage(message);
        else if (fOwner)
            fOwner->CancelPressed();
    }

private:
    PF_ProgressWnd* fOwner;  // null once the owner has let the window go
};

// The owner's label, or the application's own word when it gave none.
const char* CancelLabel(const PF_ProgressWnd& owner)
{
    if (owner.HasCancelLabel())
        return owner.fCancelButton.Buffer();
    return PF_AlertString("/Windows/ProgressWnd/Cancel=Cancel");
}

// The framework's own window with the owner's line of text, when it has one,
// over one progress bar (0 to 100 on this seam) and, when the owner handles
// one, a Cancel button: 8-pixel margins, the button 8 pixels right of the bar.
class PFi_FrameworkProgressWindow : public PFi_ProgressWindow {
public:
    explicit PFi_FrameworkProgressWindow(PF_ProgressWnd& owner)
    {
        // It stands over the owner's parent window, which cannot hide it.
        auto* window = new PF_Wnd(owner.fTitle.Buffer(), PF_Rect(0, 0, 32, 32), false, 2, owner.fParent);
        fLayer = new ProgressLayer(owner);
        auto* root = new PF_LayoutView(1, 8, PF_Point(8, 8), 3);
        if (!owner.fText.IsEmpty())
            root->AddChild(new PF_StaticText(owner.fText.Buffer(), TEXT_LEFT, 3));
        root->Push(0, 0, 8, PF_Point(0, 0));
        fBar = new PF_ProgressBar(kBarWidth, 3);
        root->AddChild(fBar);
        if (owner.HasCancel()) {
            auto* cancel = new PF_Button(CancelLabel(owner), kCancelCode, 0, false, 3);
            cancel->fMessageTarget = fLayer;
            root->AddChild(cancel);
        }
        root->Pop();
        fLayer->AddChild(root);
        const PF_Point size = root->PreferredSize();
        root->SetShape(size.x, size.y);
        root->DoLayout();
        fLayer->SetShape(size.x, size.y);
        window->SetContentSize(size.x, size.y);
        window->AddLayer(fLayer);
        fView = static_cast<QWidget*>(window->fSystemWindow);
    }

    ~PFi_FrameworkProgressWindow() override
    {
        if (Window())
            fLayer->OwnerGone();
        Close();
    }

    void Show() override
    {
        if (PF_Wnd* window = Window())
            window->Show();
    }

    // On the screen that shows the parent, as every framework window is.
    void CenterOnParentScreen(bool upperThird) override
    {
        if (PF_Wnd* window = Window())
            window->CenterOnParentScreen(upperThird);
    }

    void CenterOnParentWindow(bool upperThird) override
    {
        if (PF_Wnd* window = Window())
            window->CenterOnParentWindow(upperThird);
    }

    void SetValue(float value) override
    {
        if (!Window() || std::isnan(value))
            return;
        fBar->SetValue(value / 100.0f, true);
        fBar->RedrawWidget();
        fBar->RefreshNow();  // seen at once, even while the caller keeps the loop busy
    }

    // The caller keeps the loop, and with it the bar's frame timer, from
    // running (it waits for a worker): the pulse moves on with each redraw.
    void RefreshNow() override
    {
        if (!Window())
            return;
        if (fBar->IsRunning()) {
            PF_Message tick(kWidgetTickCode);
            fBar->HandleMessage(&tick);
        }
        fView->repaint();
    }

    void StoreWindowLocation() override
    {
        if (PF_Wnd* window = Window())
            window->StoreWindowLocation();
    }

    void StoreWindowShape() override
    {
        if (PF_Wnd* window = Window())
            window->StoreWindowShape();
    }

    void Close() override
    {
        PF_Wnd* window = Window();
        if (window && !window->IsClosing())
            window->CloseWhenIdle();  // the closing toolkit window deletes the framework window
    }

private:
    // The framework window while it exists. A closed window is deleted at
    // once, its toolkit window only later: the view is asked, not the pointer
    // kept from the start.
    PF_Wnd* Window() const { return fView ? static_cast<PFi_ContentView*>(fView.data())->Window() : nullptr; }

    ProgressLayer* fLayer;    // owned by the window
    PF_ProgressBar* fBar;     // in the window's layout
    QPointer<QWidget> fView;  // the toolkit window; gone some time after it has closed
};

}  // namespace

PFi_ProgressWindow* PFi_MakeQtProgressWindow(PF_ProgressWnd& window)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return new PFi_FrameworkProgressWindow(window);
}
