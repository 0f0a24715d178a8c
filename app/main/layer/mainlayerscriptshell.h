#pragma once

#include "scriptshell.h"

class MainLayer;
class PF_Menu;
struct PF_MenuItem;

// What scripts ask of the main window beyond the messages they send it:
// answered from the main layer, its document window and that window's panels.
// The main layer installs it for as long as it exists.
class MainLayerScriptShell : public ScriptShell {
public:
    explicit MainLayerScriptShell(MainLayer& layer);
    ~MainLayerScriptShell() override;
    MainLayerScriptShell(const MainLayerScriptShell&) = delete;
    MainLayerScriptShell& operator=(const MainLayerScriptShell&) = delete;

    bool IsPlaying() const override;
    bool IsCopyable() const override;
    bool IsPasteable() const override;
    PF_String CurrentTool() const override;
    M_Style* EditedStyle() const override;
    ZavoDoc* Document() const override;
    void PlayClick() override;
    void UpdateSoundMixer() override;
    void RedrawAllPanels() override;
    void UpdateSelectedChannels() override;

    bool HasLayersPanel() const override;
    int CountSearchContexts() const override;
    int SearchContextCommand(int i) const override;
    bool IsSearchContextChecked(int i) const override;
    void SetSearchContextChecked(int i, bool on) override;
    void SendToLayersPanel(int what) override;
    void ShowInLayersPanel(ZavoLayer* layer) override;
    PF_String SearchContextValue() const override;
    void SetSearchContextValue(const char* value) override;

private:
    // The layers panel's search-context menu and its entry `i`; null without them.
    PF_Menu* SearchContexts() const;
    PF_MenuItem* SearchContext(int i) const;

    MainLayer& fLayer;
};
