#pragma once

#include "pf_string.h"

class M_Style;
class ZavoDoc;
class ZavoLayer;

// What the main window answers scripts beyond the messages it is sent: its
// playback and clipboard state, the current tool and edited style, its
// document, its timeline and the layers panel's search. The window installs
// itself while it exists; scripts reach it on the main thread only, so a
// layer script on a render thread sees none and gets neutral answers.
class ScriptShell {
public:
    virtual ~ScriptShell() = default;

    virtual bool IsPlaying() const = 0;
    virtual bool IsCopyable() const = 0;
    virtual bool IsPasteable() const = 0;
    // The table name of the current tool script; "" without one.
    virtual PF_String CurrentTool() const = 0;
    // The style the style panel edits; null when none.
    virtual M_Style* EditedStyle() const = 0;
    // The window's current document; null when none.
    virtual ZavoDoc* Document() const = 0;
    // Sounds the click sample through the window's mixer and returns after it.
    virtual void PlayClick() = 0;
    // The mixer gathers the document's sounds again.
    virtual void UpdateSoundMixer() = 0;
    // Every panel redraws in full (after a move to or from frame 0).
    virtual void RedrawAllPanels() = 0;
    // The timeline rebuilds its combined rows.
    virtual void UpdateSelectedChannels() = 0;

    // The layers panel: false when the window has none.
    virtual bool HasLayersPanel() const = 0;
    // Its search-context menu: the command ids of its entries in order, and
    // which of them are checked; empty until the panel built its controls.
    virtual int CountSearchContexts() const = 0;
    virtual int SearchContextCommand(int i) const = 0;
    virtual bool IsSearchContextChecked(int i) const = 0;
    virtual void SetSearchContextChecked(int i, bool on) = 0;
    // A command sent to the panel.
    virtual void SendToLayersPanel(int what) = 0;
    // The panel refreshes and scrolls `layer` into view.
    virtual void ShowInLayersPanel(ZavoLayer* layer) = 0;
    // The value of its current search context: the filter text, or the index
    // of the label colour or visibility chosen.
    virtual PF_String SearchContextValue() const = 0;
    virtual void SetSearchContextValue(const char* value) = 0;

    // Installed by the main window (null removes it); main thread only.
    static void Install(ScriptShell* shell);
    // The installed shell, on the main thread; null elsewhere or without one.
    static ScriptShell* Current();
};
