// ZavoWnd: the render preview of the current frame ("Preview..." commands).
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_message.h"
#include "pf_screen.h"
#include "renderwnd.h"
#include "zavocommands.h"

#include <algorithm>

namespace {

bool Holds(const PFScreenInfo& screen, PF_Point p)
{
    const PF_Rect& r = screen.visibleFrame;
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A second preview window opens a title bar's height right and below the
// previous one, when that corner and 100 units beyond it lie on one screen;
// otherwise at the top left of the last screen's visible area.
void Cascade(RenderWnd* window, PF_Wnd* previous)
{
    const PF_Point origin = previous->GetLocation();
    const int titleBar = 28;
    const PF_Point corner(origin.x + titleBar, origin.y + titleBar);
    PFScreenInfo screen;
    for (int i = 0; PF_Screen::ScreenInfoAtIndex(i, &screen); ++i) {
        if (Holds(screen, corner) && Holds(screen, PF_Point(corner.x + 100, corner.y + 100))) {
            window->MoveTo(corner);
            return;
        }
    }
    if (screen.valid)
        window->MoveTo(PF_Point(screen.visibleFrame.left, screen.visibleFrame.top));
}

}  // namespace

void ZavoWnd::ClearRenderWndState()
{
    fRenderWndState = RenderWndState();
}

bool ZavoWnd::HandlePreviewCommand(PF_Message* message)
{
    const int what = message->fWhat;
    if (what != MainCommand::kFilePreview && what != MainCommand::kFilePreviewNoAntialiasing)
        return false;
    StopPlayback();
    if (!fDoc)
        return true;
    auto* window = new RenderWnd(this, fDoc, what == MainCommand::kFilePreview, &fRenderWndState);
    window->fCurrentDocument = [this] { return fDoc; };
    window->fOnClosed = [this](RenderWnd* closed) { FloaterClosed(closed); };
    fPreviewWnds.push_back(window);
    if (fPreviewWnds.size() >= 2)
        Cascade(window, dynamic_cast<RenderWnd*>(fPreviewWnds[fPreviewWnds.size() - 2]));
    fPreviewRunning = true;
    (void)window->Run();
    fPreviewRunning = false;
    // A path given with the command: the picture is saved there and the window goes.
    const bool stillOpen = std::find(fPreviewWnds.begin(), fPreviewWnds.end(), window) != fPreviewWnds.end();
    if (stillOpen && message->HasKey("path")) {
        PF_Message save(RenderWnd::kSaveFirst);
        save.Set("path", message->GetString("path").Buffer());
        window->HandleMessage(&save);
        if (window->CloseOK())
            window->CloseWhenIdle();
    }
    return true;
}

void ZavoWnd::ForgetPreviewDocument(ZavoDoc* doc)
{
    if (fRenderWndState.doc == doc)
        ClearRenderWndState();
    for (ZavoPanel* panel : fPreviewWnds) {
        if (auto* window = dynamic_cast<RenderWnd*>(panel))
            window->DocumentClosed(doc);
    }
}
