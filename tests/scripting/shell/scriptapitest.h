#pragma once

#include "pf_handler.h"
#include "pf_message.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "scriptshell.h"
#include "scripttestsupport.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include "pf_vector2.h"

#include <memory>
#include <string>
#include <vector>

class M_Mesh;

// A curve through new points at the positions (keyed at frame 0), closed or
// open; the points listed in `selected` are selected, the others not.
void AddCurve(M_Mesh& mesh, const std::vector<PF_Vector2>& points, bool closed, const std::vector<int>& selected);

// Stands in for the main window or its content layer: notes what it is sent,
// with the message's entries as "key=value" texts.
class RecordingHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override;
    // The what codes received so far.
    std::vector<int> Whats() const;

    struct Received {
        int what;
        std::vector<std::string> entries;
    };
    std::vector<Received> fReceived;
};

// Stands in for the main window's answers to scripts.
class FakeShell : public ScriptShell {
public:
    bool IsPlaying() const override { return fPlaying; }
    bool IsCopyable() const override { return fCopyable; }
    bool IsPasteable() const override { return fPasteable; }
    PF_String CurrentTool() const override { return PF_String(fTool.c_str()); }
    M_Style* EditedStyle() const override { return fEditedStyle; }
    ZavoDoc* Document() const override { return fDocument; }
    void PlayClick() override { ++fClicks; }
    void UpdateSoundMixer() override { ++fSoundMixerUpdates; }
    void RedrawAllPanels() override { ++fFullRedraws; }
    void UpdateSelectedChannels() override { ++fChannelUpdates; }
    bool HasLayersPanel() const override { return fHasPanel; }
    int CountSearchContexts() const override { return static_cast<int>(fChecked.size()); }
    int SearchContextCommand(int i) const override { return LayerCommand::kNoFilter + i; }
    bool IsSearchContextChecked(int i) const override { return fChecked[static_cast<size_t>(i)]; }
    void SetSearchContextChecked(int i, bool on) override { fChecked[static_cast<size_t>(i)] = on; }
    void SendToLayersPanel(int what) override { fPanelCommands.push_back(what); }
    void ShowInLayersPanel(ZavoLayer*) override {}
    PF_String SearchContextValue() const override { return PF_String(fSearchValue.c_str()); }
    void SetSearchContextValue(const char* value) override { fSearchValue = value; }

    bool fPlaying = false, fCopyable = false, fPasteable = false, fHasPanel = true;
    std::string fTool;
    M_Style* fEditedStyle = nullptr;
    ZavoDoc* fDocument = nullptr;
    int fClicks = 0, fFullRedraws = 0, fChannelUpdates = 0, fSoundMixerUpdates = 0;
    std::vector<bool> fChecked;
    std::vector<int> fPanelCommands;
    std::string fSearchValue;
};

// A script state with the main window, its content layer and its answers
// faked, and a document to run script functions against.
class ScriptApiTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Defines the global function "Test(si)" with `body` and calls it with an
    // interface for the document; the interface is returned for inspection.
    std::unique_ptr<ScriptInterface> Run(const std::string& body);
    // Calls Test again with the given interface.
    void RunWith(ScriptInterface& context, const std::string& body);
    // Globals of the state.
    std::string Text(const char* name);
    double Number(const char* name);
    // Makes `object` the global `name` for the scripts, as a `type`.
    void Give(const char* name, void* object, const char* type);
    // The native object of a global; null for anything else.
    void* Object(const char* name);

    std::unique_ptr<ScriptManager> fHost;
    bool fConsoleExpected = false;  // the calls print to the console on purpose
    ZavoDoc fDoc;
    RecordingHandler fWindow;
    RecordingHandler fMainLayer;
    FakeShell fShell;
};
