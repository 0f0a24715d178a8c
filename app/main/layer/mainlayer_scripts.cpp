// MainLayer: the generated command ranges that lead to scripts and files:
// menu scripts, button tools, messages of the tool-options widgets, templates
// and the library files of the File menu.
#include "mainlayer.h"

#include "pf_app.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_path.h"
#include "pf_wnd.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"

namespace {

ScriptManager* Scripts()
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    return app ? app->fScriptManager.get() : nullptr;
}

// Layer changes made by scripts are announced through the application's main
// window, which is this layer's window unless tests run the layer alone.
void AnnounceLayerChange(PF_Handler* fallback)
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    PF_Handler* window = app && app->fMainWnd ? static_cast<PF_Handler*>(app->fMainWnd) : fallback;
    if (window)
        window->SendMessage(AppMessage::kCurrentLayerChanged);
}

// The import command for a library file's media kind.
int ImportCommandFor(const PF_Path& path)
{
    const PF_String supertype = path.Supertype();
    if (supertype == "video")
        return MainCommand::kImportMovie;
    if (supertype == "audio")
        return MainCommand::kImportAudioFile;
    if (supertype == "image")
        return MainCommand::kImportImage;
    if (path.Type() == "application/x-vnd.pf_zavostyledoc")
        return MainCommand::kImportZavoStyles;
    return MainCommand::kImportZavoObject;
}

}  // namespace

// The document is evaluated again at its frame whatever the script did.
void MainLayer::RunMenuScript(int index)
{
    ScriptManager* scripts = Scripts();
    if (!scripts || !fDoc || index < 0 || static_cast<size_t>(index) >= scripts->MenuScripts().size())
        return;
    const MenuScript& script = *scripts->MenuScripts()[static_cast<size_t>(index)];
    ScriptInterface context(fDoc, fCurView);
    ZavoLayer* layerBefore = fDoc->SelLayer();
    if (scripts->CallMethod(script.fTableName.Buffer(), "Run", context) && fDoc->SelLayer() != layerBefore)
        AnnounceLayerChange(Window());
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
}

// Tools with canvas interaction are activated by the palette, not run here.
void MainLayer::RunToolButton(int index)
{
    const std::vector<ToolScript*>& tools = RelevantTools();
    ScriptManager* scripts = Scripts();
    if (!scripts || !fDoc || index < 0 || static_cast<size_t>(index) >= tools.size())
        return;
    ToolScript* tool = tools[static_cast<size_t>(index)];
    if (!tool || !tool->fButton)
        return;
    ScriptInterface context(fDoc, fCurView);
    ZavoLayer* layerBefore = fDoc->SelLayer();
    if (scripts->CallMethod(tool->fTableName.Buffer(), "Run", context) && fDoc->SelLayer() != layerBefore)
        AnnounceLayerChange(Window());
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
}

// The widget's what code alone reaches the tool; its values stay behind.
void MainLayer::SendToolMessage(int what)
{
    ScriptManager* scripts = Scripts();
    if (!scripts || !fDoc || !fCurTool || !fCurView)
        return;
    ScriptInterface context(fDoc, fCurView);
    scripts->CallMethod(fCurTool->fTableName.Buffer(), "HandleMessage", context, fCurView, what);
    fDoc->ReevaluateRig(fDoc->SelLayer());  // an entry may have keyed a bone
    SendMessage(AppMessage::kRedrawViews);
}

void MainLayer::OpenTemplate(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= fTemplatePaths.size())
        return;
    PF_Message open(PF_MessageId::kFileOpen);
    open.Set("path", fTemplatePaths[static_cast<size_t>(index)].Buffer());
    open.Set("template", true);
    SendMessage(&open);
}

void MainLayer::ImportLibraryFile(int index)
{
    PF_Wnd* window = Window();
    if (!window || index < 0 || static_cast<size_t>(index) >= fContentMenuPaths.size())
        return;
    const PF_Path path(fContentMenuPaths[static_cast<size_t>(index)]);
    PF_Message import(ImportCommandFor(path));
    import.Set("path", path.Buffer());
    window->SendMessage(&import);
}
