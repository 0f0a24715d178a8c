#pragma once
#include "pf_dockingview.h"
#include "pf_path.h"
#include "pf_string.h"
#include "zavopanel.h"

#include <functional>
#include <vector>

class ActionList;
class HeldLayer;
class PF_Button;
class PF_CheckBox;
class PF_TabBar;
class PF_TextControl;
class ZavoActionDocument;
class ZavoDoc;
class ZavoLayer;

// The actions panel: lists the actions of the document's current layer and
// creates, renames, deletes, activates, reorders, inserts, imports and
// exports them. An action is a named, separately timed piece of a layer's
// animation; the layer's ordinary animation is the mainline. Created once by
// the document window and bound to its active document with SetDoc.
class ActionWnd : public PF_DockingView, public ZavoPanel {
public:
    static constexpr int kMaxActions = 10000;

    // `owner` (the document window) gets the messages the panel sends up.
    ActionWnd(PF_Wnd* owner, ZavoDoc* doc);
    ~ActionWnd() override;

    const char* ClassName() const override { return "ActionWnd"; }
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void GetMinMaxSize(PF_Point& min, PF_Point& max) override;
    void OnClose() override;
    void InitBackground() override;

    // ZavoPanel.
    void SetDoc(ZavoDoc* doc, bool binding) override;
    void Refresh(int command) override;
    void Close() override;
    PF_View* View() override { return this; }

    // Deletes one action and its external reference; records no undo step.
    void DeleteAction(const char* name, ZavoLayer* layer);
    // Writes the selected actions to action files, into `folder` when given
    // (never overwriting), else where the user chooses. True when at least
    // one file was written.
    bool HandleExport(PF_Path* folder);
    // A document is bound and an action below the mainline row is current.
    bool HasExportableSelection() const;
    // Merges the action of an action file into `layer`; true when merged.
    bool ImportAction(const PF_Path& path, ZavoLayer* layer, bool relative);
    // The path of the document's external reference for an action (of that
    // layer when one is given); empty for none.
    static PF_String ReferencePath(ZavoDoc* doc, const char* name, const char* layerUUID = nullptr);
    // Removes that reference; its path, empty when there was none.
    static PF_Path DeleteReference(ZavoDoc* doc, const char* name, const char* layerUUID);
    // The file an action exports to inside a folder: its trimmed, sanitised
    // name (or "Action"), numbered while the name is taken.
    static PF_Path ExportPathInFolder(const PF_Path& folder, const char* name);

    bool IsButtonEnabled(int message) const;
    ActionList* List() const { return fList; }
    PF_TextControl* FilterField() const { return fFilter; }
    PF_CheckBox* SortBox() const { return fSort; }
    PF_TabBar* Tabs() const { return fTabs; }
    PF_Button* Button(int index) const { return fButtons[index]; }  // in the order of the tool bar
    ZavoDoc* Doc() const { return fDoc; }
    int MainlineFrame() const { return fMainlineFrame; }
    int fMaxActions = kMaxActions;

private:
    void Build();
    ZavoLayer* CurrentLayer() const;
    // The layer again after a modal run, null when the panel was bound to
    // another document or the layer went meanwhile: floating panels keep
    // working while a dialog runs.
    ZavoLayer* LayerAfterModal(ZavoDoc* doc, const PF_String& uuid) const;
    // The same for the layer itself among layers of a damaged file sharing its id.
    ZavoLayer* LayerAfterModal(ZavoDoc* doc, const HeldLayer& layer) const;
    PF_String SelectedName() const;
    // The labels of the selected action rows, in selection order, without the mainline's.
    std::vector<PF_String> SelectedActionNames() const;
    bool MainlineSelected() const;
    void UpdateButtons();
    void NewAction();
    PF_String ProposedName(ZavoLayer* layer) const;
    void InsertAction(bool byReference);
    void DeleteSelected();
    void Activate();
    void RenameSelected();
    void SetSort();
    void ImportPaths(PF_Message* message);
    // The selected actions that keep a reference to an action file.
    std::vector<PF_String> SelectedReferencedNames() const;
    // Reads an action file into `document`; one that cannot be read is reported.
    bool ReadActionFile(const PF_Path& path, ZavoActionDocument& document);
    // Runs `write` for the file at `path` on a worker behind a progress dialog
    // when the panel is in a window; the document window holds a close or quit meanwhile.
    bool WriteBehindProgress(const PF_Path& path, const std::function<bool()>& write);
    // Merges a read action file into `layer` under `name` (none: the file's
    // action name) or, when the layer has that already, one the user gives,
    // keeping the file as the action's reference; false when the user gives none.
    bool MergeAction(ZavoActionDocument& document, const PF_Path& path, ZavoLayer* layer, bool relative,
                     const char* name = nullptr);
    void ConvertToRelative();
    void RemoveExternalConnection();
    PF_Path ChooseExportPath(const char* name);
    void SendSelf(int what);
    void SendOwner(int what);
    void PostLayerChanged();
    void StorePoseKey(ZavoLayer* layer, const char* name, int key);

    ZavoDoc* fDoc = nullptr;  // not owned
    PF_Wnd* fOwner;           // not owned
    int fMainlineFrame = 0;
    PF_Button* fButtons[6] = {};  // new, insert reference, insert copy, delete, import, export
    PF_CheckBox* fSort = nullptr;
    PF_TextControl* fFilter = nullptr;
    PF_TabBar* fTabs = nullptr;
    ActionList* fList = nullptr;  // all in the view tree
};
