// ZavoWnd: the internal messages among the window, its main layer and the
// canvas views.
#include "zavownd.h"

#include "mainlayer.h"
#include "pf_message.h"
#include "pf_progresswnd.h"
#include "pf_stringlist.h"
#include "zavocommands.h"
#include "zavopanel.h"
#include "zavoview.h"

#include <string>

bool ZavoWnd::HandleInternalMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case AppMessage::kRefreshMainLayer:
        if (fMainLayer)
            fMainLayer->SendMessage(AppMessage::kRefreshMainLayer);
        return true;
    case AppMessage::kRedrawViews:
        RedrawViews();
        return true;
    case MainCommand::kRedrawBackground:
        if (fMainLayer) {
            fMainLayer->InitBackground();
            RedrawViews();
            fMainLayer->SendMessage(AppMessage::kRefreshMainLayer);
        }
        return true;
    case AppMessage::kCurrentFrameChanged:
    case MainCommand::kPlayStop:
    case MainCommand::kPlayStepForward:
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return true;
    case AppMessage::kCurrentLayerChanged:
        if (fMainLayer)
            fMainLayer->OnLayerChange();
        return true;
    case AppMessage::kRefreshPanels:
        PaletteRedraw(false);
        return true;
    case AppMessage::kFocusViewport:
        FocusCurrentView();
        return true;
    case MainCommand::kFilesDropped:
        DropFiles(message);
        return true;
    case MainCommand::kFBXExportEnded:
        FBXExportEnded(message);
        return true;
    default:
        return false;
    }
}

void ZavoWnd::RedrawViews()
{
    if (!fMainLayer)
        return;
    for (ZavoView* view : fMainLayer->fViews) {
        if (view)
            view->DrawMe();
    }
}

// The current viewport takes the keyboard focus back, through the layer that holds it.
void ZavoWnd::FocusCurrentView()
{
    ZavoView* view = fMainLayer ? fMainLayer->fCurView : nullptr;
    if (!view || !view->AcceptsFocus())
        return;
    PF_View* top = view;
    while (top->Parent())
        top = top->Parent();
    PF_Layer* layer = top->Layer();
    if (layer)
        layer->SetFocus(view);
    else
        view->OnFocus(true);
}

// One file under "path", or "paths1", "paths2" ... up to the first gap.
void ZavoWnd::DropFiles(PF_Message* message)
{
    PF_StringList paths;
    if (message->HasKey("path")) {
        paths.Add(message->GetString("path").Buffer());
    } else {
        for (int i = 1;; ++i) {
            const std::string key = "paths" + std::to_string(i);
            if (!message->HasKey(key.c_str()))
                break;
            paths.Add(message->GetString(key.c_str()).Buffer());
        }
    }
    if (paths.Count() > 0 && fMainLayer)
        fMainLayer->OnFileDrop(paths, PF_Point(0, 0), 0);
}

// The FBX export ended: its progress window closes (once any modal child of
// it has ended), which allows the next export.
void ZavoWnd::CloseFbxProgress()
{
    KillTimer(fFbxProgressTimer);
    fFbxProgressTimer = 0;
    fFbxJob.reset();
    PF_ProgressWnd* progress = fFbxProgressWnd;
    fFbxProgressWnd = nullptr;
    if (progress)
        progress->Close();
}
