/*
 * StandInParts hands the window a set of factories, and each factory builds a view that is a
 * docking panel and an implementation of one panel interface at once. Messages reach a view
 * through HandleMessage, which logs the number and then lets OnMessage act; only the layers panel
 * acts on any. The state shared beyond the views is gLog, the application's preferences and the
 * owner's fReopenLayerComps flag. The application object has to exist before the layer comps panel
 * is toggled, because its docked state is read from and written to those preferences.
 */
#pragma once
// Recording stand-ins for the panels and small windows that other parts of
// the program build: real docking views that dock and float as the real
// panels do, answer the panels' own messages as those panels do, and log
// what reaches them into gLog.
#include "pf_dockingview.h"
#include "pf_dockingwnd.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavowndlifecycletest.h"
#include "zavowndparts.h"

#include <string>

// A docking panel of a class name, in a docking group of the main layer.
class StandInView : public PF_DockingView {
public:
    // The name goes to the base as well as into fName, since fName is not yet built while the base
    // constructor runs and ClassName cannot answer from it there.
    StandInView(ZavoWnd* owner, const char* name, const char* group)
        : PF_DockingView(name, PF_Rect(40, 40, 239, 239), true, 6, owner, name), fOwner(owner), fName(name)
    {
        SetTabGroupName(group);
    }
    const char* ClassName() const override { return fName.c_str(); }
    void HandleMessage(PF_Message* message) override
    {
        // Logged before OnMessage, so a message stands in gLog ahead of what it causes: closing
        // the comps panel by 5003 gives "LayerWnd 5003", then "LayerCompsView closed". The message
        // is not passed on to PF_DockingView.
        gLog.push_back(fName + " " + std::to_string(message->fWhat));
        OnMessage(message->fWhat);
    }
    virtual void OnMessage(int) {}
    bool IsDocked() const { return DockedLayer() != nullptr; }
    bool IsFloating() const { return FloatingWindow() != nullptr; }

    ZavoWnd* fOwner;
    std::string fName;
};

// Joins the docking view to one panel interface. The two are separate bases, so code holding only
// the interface gets the view through View(), where the compiler adjusts the pointer.
template <class Interface>
class StandInPanel : public StandInView, public Interface {
public:
    using StandInView::StandInView;
    // The document is only logged, not kept: a bound document given to the style panel reads
    // "StyleWnd doc set bound", and null without binding reads "StyleWnd doc none".
    void SetDoc(ZavoDoc* doc, bool binding) override
    {
        gLog.push_back(fName + " doc " + (doc ? "set" : "none") + (binding ? " bound" : ""));
    }
    void Refresh(int) override {}
    void Close() override
    {
        gLog.push_back(fName + " closed");
        Discard();
    }
    PF_View* View() override { return this; }
};

using PlainStandIn = StandInPanel<ZavoPanel>;

// The layers panel keeps its layer settings dialog and its layer comps
// panel: 5000 and 5001 open and dismiss the dialog, 5003 and 5005 show or
// close the comps panel, 5006 docks or floats it.
class LayersStandIn : public StandInPanel<ZavoLayersPanel> {
public:
    explicit LayersStandIn(ZavoWnd* owner) : StandInPanel(owner, "LayerWnd", "kDockingTabGroupName_LayerWnd") {}
    // Closing the panel dismisses its dialog and closes its comps panel.
    void Close() override
    {
        fSettingsOpen = false;
        // Before the panel's own Close, so that the log has "LayerCompsView closed" ahead of
        // "LayerWnd closed". An open comps panel also leaves its docked state in the preferences
        // and fReopenLayerComps set.
        CloseComps();
        StandInPanel::Close();
    }
    void OnMessage(int what) override
    {
        switch (what) {
        case LayerCommand::kLayerSettings: fSettingsOpen = true; break;
        case LayerCommand::kCloseLayerSettings: fSettingsOpen = false; break;
        case LayerCommand::kToggleLayerComps:
        case LayerCommand::kToggleLayerCompsFromWindowMenu:
            if (fComps)
                CloseComps();
            else
                OpenComps(Prefs().HasKey("LayerCompsView_Docked") && Prefs().GetBool("LayerCompsView_Docked"));
            break;
        case LayerCommand::kToggleLayerCompsDocking:
            // A closed panel is first opened as the preference says and then switched, so it ends
            // up the other way round: with a stored true it opens docked, floats at once, and
            // false is stored.
            if (!fComps)
                OpenComps(Prefs().HasKey("LayerCompsView_Docked") && Prefs().GetBool("LayerCompsView_Docked"));
            if (fComps->IsDocked())
                fComps->Float();
            else
                fComps->Dock(fOwner->fMainLayer, 6);
            Prefs().Set("LayerCompsView_Docked", fComps->IsDocked());
            break;
        default: break;
        }
    }
    // The comps panel goes with the layers panel's docking; the window
    // shows it again afterwards.
    void ViewDockStateWillChange() override { CloseComps(); }
    // Null while the comps panel is closed.
    ZavoPanel* LayerCompsPanel() override { return fComps; }
    bool IsLayerCompsOpen() const override { return fComps != nullptr; }
    bool IsLayerSettingsOpen() const override { return fSettingsOpen; }
    void CloseLayerSettings() override { fSettingsOpen = false; }
    PF_String FilterText() const override { return ""; }
    void SetFilterText(const char*) override {}
    bool FilterToggle() const override { return false; }
    void SetFilterToggle(bool) override {}
    PF_String ActiveColumn() override { return "Name"; }
    void SetActiveColumn(const char*) override {}

    static PF_Message& Prefs() { return PF_App::gApp->fPrefs; }
    void OpenComps(bool docked)
    {
        // Shares its tab group name with the style and actions panels, not with the layers panel
        // that owns it.
        fComps = new PlainStandIn(fOwner, "LayerCompsView", "kDockingTabGroupName_StyleWnd");
        // The panel is open now, so an earlier wish to reopen it is settled.
        fOwner->fReopenLayerComps = false;
        if (docked)
            fComps->Dock(fOwner->fMainLayer, 6);
        else
            fComps->Float();
    }
    void CloseComps()
    {
        // With no panel open nothing changes: neither the stored docked state nor the reopen flag,
        // so a panel that was closed already does not ask to be shown again.
        if (!fComps)
            return;
        // Read while the panel still exists; the next opening by message takes its docked state
        // from here.
        Prefs().Set("LayerCompsView_Docked", fComps->IsDocked());
        fOwner->fReopenLayerComps = true;
        // fComps is null before Close runs, so anything asking meanwhile finds no comps panel, and
        // a nested CloseComps returns at once.
        std::exchange(fComps, nullptr)->Close();
    }

    PlainStandIn* fComps = nullptr;
    bool fSettingsOpen = false;
};

class LibraryStandIn : public StandInPanel<ZavoLibraryPanel> {
public:
    LibraryStandIn(ZavoWnd* owner, const LibraryPanelSetup& setup)
        : StandInPanel(owner, "LibraryDockingView", ""), fSetup(setup)
    {
    }
    void DocumentAdded(ZavoDoc*, double) override {}
    void DocumentRemoved(ZavoDoc*) override {}
    void StopScanner() override { gLog.push_back("library scanner stopped"); }
    void StoreState() override { gLog.push_back("library state stored"); }
    // A copy of the setup the factory was given, kept for a test to read.
    LibraryPanelSetup fSetup;
};

class PoseBlendStandIn : public StandInPanel<ZavoPoseBlendPanel> {
public:
    explicit PoseBlendStandIn(ZavoWnd* owner) : StandInPanel(owner, "PoseBlendDlog", "") {}
    ZavoDoc* PreviewedDocument() const override { return fPreviewed; }
    void ForgetPreview() override
    {
        gLog.push_back("pose blend forgot its preview");
        fPreviewed = nullptr;
    }
    ZavoDoc* fPreviewed = nullptr;
};

class SwitchStandIn : public StandInPanel<ZavoSwitchPanel> {
public:
    explicit SwitchStandIn(ZavoWnd* owner) : StandInPanel(owner, "GroupLayerSelectionWindow", "") {}
    void UpdateLayer(ZavoDoc* doc) override
    {
        // A null document and a document without a selected layer log the same "switch shows
        // nothing".
        ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
        gLog.push_back(std::string("switch shows ") + (layer ? layer->Name() : "nothing"));
    }
    void UpdatePreviewFromTimeline(ZavoDoc*) override { gLog.push_back("switch follows the timeline"); }
};

// The document tabs: a tab for each document added, in order.
class TabsStandIn : public StandInPanel<ZavoDocumentTabsPanel> {
public:
    explicit TabsStandIn(ZavoWnd* owner) : StandInPanel(owner, "DocumentTabWnd", "") {}
    void AddDocument(ZavoDoc* doc) override { fDocs.push_back(doc); }
    // Removing a document that has no tab changes nothing. fActive is left as it was, even when
    // the tabs after the removed one move down.
    void RemoveDocument(ZavoDoc* doc) override { fDocs.erase(std::remove(fDocs.begin(), fDocs.end(), doc), fDocs.end()); }
    int DocumentPosition(ZavoDoc* doc) const override
    {
        const auto found = std::find(fDocs.begin(), fDocs.end(), doc);
        return found == fDocs.end() ? -1 : static_cast<int>(found - fDocs.begin());
    }
    int TabShowing(int position) const override { return position; }
    // Tabs and positions are the same numbers here. With three documents tab 2 gives 2 and tab 3
    // gives -1.
    int KeyAtPosition(int tab) const override { return tab < static_cast<int>(fDocs.size()) ? tab : -1; }
    void ActivateTab(int tab) override { fActive = tab; }
    void MoveTab(int, int) override {}
    void SetTabLabel(int, const char*) override {}
    bool ShowsExcessTabsMenu() const override { return false; }
    int VisibleTabs() const override { return static_cast<int>(fDocs.size()); }
    // The qualified name matters: a plain Height() would call this override again without end.
    int Height() const override { return PF_View::Height(); }
    std::vector<ZavoDoc*> fDocs;
    int fActive = -1;
};

// Every part the window builds, as stand-ins.
inline ZavoWndParts StandInParts()
{
    ZavoWndParts parts;
    // The document passed to a factory is ignored; a panel hears of documents through SetDoc.
    parts.layers = [](ZavoWnd* owner, ZavoDoc*) { return new LayersStandIn(owner); };
    parts.style = [](ZavoWnd* owner, ZavoDoc*) {
        return new PlainStandIn(owner, "StyleWnd", "kDockingTabGroupName_StyleWnd");
    };
    parts.actions = [](ZavoWnd* owner, ZavoDoc*) {
        return new PlainStandIn(owner, "ActionWnd", "kDockingTabGroupName_StyleWnd");
    };
    parts.library = [](ZavoWnd* owner, ZavoDoc*, const LibraryPanelSetup& setup) {
        return new LibraryStandIn(owner, setup);
    };
    parts.audioRecording = [](ZavoWnd* owner, PF_Point where) {
        gLog.push_back("audio recording at " + std::to_string(where.x) + " " + std::to_string(where.y));
        auto* window = new PlainStandIn(owner, "AudioRecordingWnd", "");
        // Floated here, so the window is already floating when the caller receives it, whereas the
        // other factories leave docking or floating to their caller.
        window->Float();
        return window;
    };
    parts.documentTabs = [](ZavoWnd* owner) { return new TabsStandIn(owner); };
    parts.switchSelection = [](ZavoWnd* owner, ZavoDoc*) { return new SwitchStandIn(owner); };
    return parts;
}
