// The script interface's application, frame and clipboard calls.
#include "scriptinterface.h"
#include "pf_messageids.h"
#include "scriptinterface_p.h"
#include "scriptshell.h"
#include "scriptwatch.h"

#include "m_mesh.h"
#include "pf_app.h"
#include "pf_dragdata.h"
#include "pf_handler.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_rgbcolor.h"
#include "saturatedframe.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#ifndef ZAVO_VERSION_STRING
#error "the build defines ZAVO_VERSION_STRING"
#endif

using namespace ScriptInterfacePrivate;

namespace {

// Hands a command to the main window once the script call is over. A watched
// call that lets the loop run (its progress window, a dialog) is not over:
// the command is handed over again once it has returned.
class CommandTask : public PF_MainThreadTask {
public:
    explicit CommandTask(int what) : fWhat(what) {}
    void Run() override
    {
        if (ScriptWatch::Watching())
            ScriptWatch::AfterTheCall([what = fWhat] { (void)SendToMainWindowAfterTheCall(what); });
        else
            SendToMainWindow(fWhat);
    }

private:
    int fWhat;
};

std::thread StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

ScriptInterface::ThreadStarter sQuitThreadStarter = &StartStdThread;

}  // namespace

const char* ScriptInterface::AppVersion() const
{
    return ZAVO_VERSION_STRING;
}

void ScriptInterface::Quit()
{
    const bool wasDirty = fDoc && fDoc->fDirty;
    if (wasDirty) {
        fDoc->fDirty = false;
        fDoc->fChangesDroppedByQuit = true;
    }
    if (!PF_MainThreadHandoff::Installed())
        return;
    if (!SendToMainWindowAfterTheCall(PF_MessageId::kQuit)) {
        if (wasDirty) {
            fDoc->fDirty = true;
            fDoc->fChangesDroppedByQuit = false;
        }
        fprintf(stderr, "zavo: the script's Quit found no thread to hand it over; Zavo goes on\n");
    }
}

// Handed over from another thread, the task waits for the main loop even
// when the script runs on the main thread: the window must not quit or close
// the document in the middle of the script's call.
bool ScriptInterfacePrivate::SendToMainWindowAfterTheCall(int what)
{
    PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
    if (!handoff)
        return false;
    try {
        sQuitThreadStarter([handoff, what] { handoff->RunLater(std::make_unique<CommandTask>(what)); }).join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ScriptInterface::SetQuitThreadStarter(ThreadStarter starter)
{
    sQuitThreadStarter = starter ? starter : &StartStdThread;
}

void ScriptInterface::Click() const
{
    if (ZavoGlobals::DisableAudioFeedback)
        return;
    if (ScriptShell* shell = ScriptShell::Current())
        shell->PlayClick();
}

void ScriptInterface::SetCurFrame(int frame, bool updateUI)
{
    const int previous = fFrame;
    fFrame = fDrawingFrame = frame;
    if (fDoc)
        fDoc->SetCurFrame(frame, true, kMuteHonoured);
    fLayer = fDoc ? fDoc->SelLayer() : nullptr;
    fLayerFrame = fLayer ? Saturated(static_cast<long long>(frame) + fLayer->TotalTimingOffset()) : frame;
    fDrawingLayer = fLayer;
    fDrawingLayerFrame = fLayerFrame;
    if (fLayer)
        DrawIntoActiveChild(fLayer);
    if (fDrawingLayer != fLayer)
        fDrawingLayerFrame = 0;
    // The layers the call moved to must, when deleted, reach the interface.
    HandObjectsToScripts();
    if (!updateUI || !MainWindow())
        return;
    SendToMainWindow(AppMessage::kCurrentFrameChanged);
    ScriptShell* shell = ScriptShell::Current();
    if (shell && (frame == 0 || previous == 0))
        shell->RedrawAllPanels();
}

void ScriptInterface::UpdateUI()
{
    UpdateWarpMeshOf(fDrawingLayer);
    SendToMainWindow(AppMessage::kRefreshPanels);
}

bool ScriptInterface::IsPlaying() const
{
    const ScriptShell* shell = ScriptShell::Current();
    return shell && shell->IsPlaying();
}

bool ScriptInterface::IsCopyable() const
{
    const ScriptShell* shell = ScriptShell::Current();
    return shell && shell->IsCopyable();
}

bool ScriptInterface::IsPasteable() const
{
    const ScriptShell* shell = ScriptShell::Current();
    return shell && shell->IsPasteable();
}

void ScriptInterface::SendCopy(M_Mesh* mesh, bool alternate) const
{
    if (!MainWindow())
        return;
    PF_Message message(MainCommand::kEditCopy);
    if (alternate)
        message.Set("alternate", true);
    message.Set("activateTool", false);
    if (mesh)
        message.SetPtr("mesh", mesh);
    SendToMainLayer(&message);
}

// The document walks or draws its layers while a layer script runs: a paste
// would add to a layer being walked, and a picture's paste asks for its name.
void ScriptInterface::SendPaste(bool alternate) const
{
    if (!MainWindow() || !MayChangeLayers(alternate ? "PasteAlternate" : "Paste"))
        return;
    PF_Message message(MainCommand::kEditPaste);
    if (alternate)
        message.Set("alternate", true);
    message.Set("abbreviatedPaste", true);
    SendToMainLayer(&message);
}

void ScriptInterface::CopyText(const char* text)
{
    if (PF_MainThreadHandoff::IsMainThread())
        PF_App::SetGeneralClipboardText(text ? text : "");
}

void ScriptInterface::CopyColor(const rgb_color* color)
{
    if (!color)
        return;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", color->r, color->g, color->b);
    CopyText(hex);
}

PF_String ScriptInterface::ClipboardText()
{
    if (!MainWindow())
        return PF_String();
    PFClipboardDataTypeInfo info;
    info.fType = PF_DragData::kText;
    const std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(0, info, nullptr));
    if (!data || !data->fFirst.fData)
        return PF_String();
    return *static_cast<const PF_String*>(data->fFirst.fData);
}

void ScriptInterface::UpdateSelectedChannels()
{
    if (ScriptShell* shell = ScriptShell::Current())
        shell->UpdateSelectedChannels();
}

bool ScriptInterface::DisableDrawingTools() const
{
    return ZavoGlobals::DisableDrawingToolsNonZero && fFrame != 0 && fLayer == fDrawingLayer;
}

PF_String ScriptInterface::CurrentTool()
{
    const ScriptShell* shell = ScriptShell::Current();
    return shell ? shell->CurrentTool() : PF_String();
}
