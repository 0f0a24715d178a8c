#include "mainlayerscriptshell.h"

#include "mainlayer.h"
#include "toolscript.h"
#include "zavopanel.h"
#include "zavownd.h"

namespace {

ZavoLayersPanel* LayersPanelOf(const MainLayer& layer)
{
    const ZavoWnd* window = layer.DocumentWindow();
    return window ? window->fLayerWnd : nullptr;
}

}  // namespace

MainLayerScriptShell::MainLayerScriptShell(MainLayer& layer) : fLayer(layer)
{
    ScriptShell::Install(this);
}

MainLayerScriptShell::~MainLayerScriptShell()
{
    if (ScriptShell::Current() == this)
        ScriptShell::Install(nullptr);
}

bool MainLayerScriptShell::IsPlaying() const { return fLayer.fPlaying; }

bool MainLayerScriptShell::IsCopyable() const { return fLayer.IsCopyable(); }

bool MainLayerScriptShell::IsPasteable() const { return fLayer.IsPasteable(); }

PF_String MainLayerScriptShell::CurrentTool() const
{
    return fLayer.fCurTool ? fLayer.fCurTool->fTableName : PF_String();
}

// The style panel edits the selected shapes' styles; no panel edits a named
// style on its own yet.
M_Style* MainLayerScriptShell::EditedStyle() const { return nullptr; }

ZavoDoc* MainLayerScriptShell::Document() const { return fLayer.fDoc; }

void MainLayerScriptShell::PlayClick() { fLayer.PlayClick(); }

void MainLayerScriptShell::RedrawAllPanels()
{
    if (ZavoWnd* window = fLayer.DocumentWindow())
        window->PaletteRedraw(true);
}

void MainLayerScriptShell::UpdateSelectedChannels()
{
    ZavoWnd* window = fLayer.DocumentWindow();
    if (window && window->fTimelineWnd)
        window->fTimelineWnd->UpdateSelChannels();
}


bool MainLayerScriptShell::HasLayersPanel() const { return LayersPanelOf(fLayer) != nullptr; }

// The panel's search-context menu is its own; until it offers one to the
// window, scripts see no entries.
int MainLayerScriptShell::CountSearchContexts() const { return 0; }

int MainLayerScriptShell::SearchContextCommand(int) const { return 0; }

bool MainLayerScriptShell::IsSearchContextChecked(int) const { return false; }

void MainLayerScriptShell::SetSearchContextChecked(int, bool) {}

void MainLayerScriptShell::SendToLayersPanel(int what)
{
    if (ZavoLayersPanel* panel = LayersPanelOf(fLayer))
        panel->Refresh(what);
}

PF_String MainLayerScriptShell::SearchContextValue() const
{
    const ZavoLayersPanel* panel = LayersPanelOf(fLayer);
    return panel ? panel->FilterText() : PF_String();
}

void MainLayerScriptShell::SetSearchContextValue(const char* value)
{
    if (ZavoLayersPanel* panel = LayersPanelOf(fLayer))
        panel->SetFilterText(value);
}
