/*
 * Answers what scripts ask about the main window by looking up the layer, its document window and
 * that window's panels on each call, so panels may come and go between calls. The object registers
 * itself as the current shell when built and withdraws when destroyed. Where a window, panel or
 * menu is absent, queries return an empty, zero, false or null value and actions do nothing. The
 * indexed search-context calls go through SearchContext, SearchContexts and LayersPanelOf in turn,
 * each passing a null on.
 */
#include "mainlayerscriptshell.h"

#include "mainlayer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_view.h"
#include "stylewnd.h"
#include "toolscript.h"
#include "zavocommands.h"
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
    // Another shell may have been installed since, and clearing without this test would remove
    // that one.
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

// A shape's own style, the defaults of new shapes or a document style, as the
// style panel shows it; none without the panel.
M_Style* MainLayerScriptShell::EditedStyle() const
{
    const ZavoWnd* window = fLayer.DocumentWindow();
    // The cast gives null for a missing panel and for one of another class, so one test below
    // covers both.
    auto* panel = window ? dynamic_cast<StyleWnd*>(window->fStyleWnd) : nullptr;
    return panel ? panel->EditedStyle() : nullptr;
}

ZavoDoc* MainLayerScriptShell::Document() const { return fLayer.fDoc; }

void MainLayerScriptShell::PlayClick() { fLayer.PlayClick(); }

void MainLayerScriptShell::UpdateSoundMixer() { fLayer.UpdateSoundMixer(); }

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

int MainLayerScriptShell::CountSearchContexts() const
{
    const PF_Menu* menu = SearchContexts();
    return menu ? menu->CountItems() : 0;
}

int MainLayerScriptShell::SearchContextCommand(int i) const
{
    const PF_MenuItem* item = SearchContext(i);
    // A missing entry reads as 0, the same as an entry whose command is 0.
    return item ? item->fCommand : 0;
}

bool MainLayerScriptShell::IsSearchContextChecked(int i) const
{
    const PF_MenuItem* item = SearchContext(i);
    return item && item->fChecked;
}

void MainLayerScriptShell::SetSearchContextChecked(int i, bool on)
{
    // Changes just the mark on the menu item; the panel is not told from here.
    if (PF_MenuItem* item = SearchContext(i))
        item->fChecked = on;
}

PF_Menu* MainLayerScriptShell::SearchContexts() const
{
    ZavoLayersPanel* panel = LayersPanelOf(fLayer);
    return panel ? panel->SearchContextMenu() : nullptr;
}

PF_MenuItem* MainLayerScriptShell::SearchContext(int i) const
{
    PF_Menu* menu = SearchContexts();
    // The index is passed on unchecked, and callers test the result for null.
    return menu ? menu->ItemAt(i) : nullptr;
}

void MainLayerScriptShell::SendToLayersPanel(int what)
{
    if (ZavoLayersPanel* panel = LayersPanelOf(fLayer))
        panel->Refresh(what);
}

void MainLayerScriptShell::ShowInLayersPanel(ZavoLayer* layer)
{
    ZavoLayersPanel* panel = LayersPanelOf(fLayer);
    PF_View* view = panel ? panel->View() : nullptr;
    if (!view)
        return;
    // This goes to the panel's view with the layer's pointer attached, whereas SendToLayersPanel
    // passes a bare code to the panel itself.
    PF_Message message(AppMessage::kRefreshPanels);
    message.SetPtr("showLayer", layer);
    view->SendMessage(&message);
}

PF_String MainLayerScriptShell::SearchContextValue() const
{
    ZavoLayersPanel* panel = LayersPanelOf(fLayer);
    return panel ? panel->SearchContextIndexValue() : PF_String();
}

void MainLayerScriptShell::SetSearchContextValue(const char* value)
{
    if (ZavoLayersPanel* panel = LayersPanelOf(fLayer))
        panel->SetSearchContextIndexValue(value);
}
