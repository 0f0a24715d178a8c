// ZavoWnd: the render preview of the current frame ("Preview..." commands).
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_message.h"
#include "renderwnd.h"
#include "zavocommands.h"

#include <algorithm>

// Opens a render window for each preview command and runs it before the command returns. The
// windows share fRenderWndState and are listed in fPreviewWnds, from which FloaterClosed removes
// those that close. When a document goes, ForgetPreviewDocument resets the shared state if it
// points at that document and tells the listed render windows.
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
        window->CascadeFrom(dynamic_cast<RenderWnd*>(fPreviewWnds[fPreviewWnds.size() - 2]));
    fPreviewRunning = true;
    (void)window->Run();
    fPreviewRunning = false;
    // A path given with the command: the picture is saved there and the window goes.
    const bool stillOpen = std::find(fPreviewWnds.begin(), fPreviewWnds.end(), window) != fPreviewWnds.end();
    // The window may have closed during Run, and FloaterClosed then took it off the list. The
    // pointer is therefore only compared until the lookup has found it, and used after that.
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
