#pragma once
#include "pf_dialog.h"

#include <memory>
#include <vector>

class LayerPreview;
class PF_Button;
class PF_CheckBox;
class PF_ListView;
class PF_Path;
class PF_String;
class ZavoDoc;
class ZavoLayer;
class ZavoWnd;
struct InsertLayerOptions;

// Copies top-level layers of another document, or the layers of a layered
// PSD file as image layers, into the window's current document: a source
// document is loaded, then its only layer goes in at once or the dialog lets
// the user choose layers, whether to import them by reference and whether to
// unlink shared styles. In pick mode it only returns the identifier of one
// PSD layer. The dialog and the source document live for one run.
class InsertLayerDlog : public PF_Dialog {
public:
    enum : int {
        kSelectionChanged = 8800,
        kCheckAll = 8801,
        kUncheckAll = 8802,
        kEntryChecked = 8803,
    };

    // Runs the whole feature for `options.path` into `window`'s current
    // document; the outcome is in the document, in `options` and in the
    // alerts shown. Pick mode needs no window (null: alerts without a parent).
    static void Run(ZavoWnd* window, InsertLayerOptions& options);

    // The file as a source document: a PSD file's layers as image layers, any
    // other file as a document of the program; null with the reason when it
    // does not load.
    static std::unique_ptr<ZavoDoc> LoadSource(const PF_Path& path, PF_String* error);

    // `source` is taken over; `target` (null in pick mode without a window) is not owned.
    InsertLayerDlog(ZavoWnd* window, InsertLayerOptions& options, ZavoDoc* target, std::unique_ptr<ZavoDoc> source);
    ~InsertLayerDlog() override;

    void HandleMessage(PF_Message* message) override;
    // False fills the list; true inserts the chosen layers, or picks one.
    void UpdateData(bool fromControls) override;

    PF_ListView* List() const { return fList; }
    LayerPreview* Preview() const { return fPreview; }
    PF_CheckBox* ReferenceBox() const { return fReferenceBox; }
    PF_CheckBox* UnlinkBox() const { return fUnlinkBox; }
    PF_Button* OKButton() const { return fOK; }
    PF_Button* UncheckAllButton() const { return fUncheckAll; }
    // The check box of list entry `entry` (topmost layer first), in multiple mode.
    PF_CheckBox* EntryBox(int entry) const;

private:
    void BuildControls();
    bool FindSharedStyles();
    void FillList();
    void EnableChoice();
    void ShowInPreview(ZavoLayer* layer);
    std::vector<ZavoLayer*> ChosenLayers() const;
    void Insert(const std::vector<ZavoLayer*>& chosen);
    bool HasRoomFor(const std::vector<ZavoLayer*>& chosen, const ZavoLayer* current) const;
    void UnlinkSourceStyles();
    void CopyUsedStyles(const std::vector<ZavoLayer*>& chosen);
    void InsertOne(ZavoLayer* layer, ZavoLayer* current, bool byReference);
    void Pick(const std::vector<ZavoLayer*>& chosen);

    ZavoWnd* fWindow;                   // not owned
    InsertLayerOptions& fOptions;
    ZavoDoc* fTarget;                   // not owned
    std::unique_ptr<ZavoDoc> fSource;
    std::vector<ZavoLayer*> fEntries;   // the source's top-level layers, topmost first; owned by the source
    std::vector<PF_CheckBox*> fBoxes;   // one per entry in multiple mode, in the list
    bool fStylesDiffer = false;
    PF_ListView* fList = nullptr;       // in the dialog's tree, as the controls below
    LayerPreview* fPreview = nullptr;
    PF_CheckBox* fReferenceBox = nullptr;
    PF_CheckBox* fUnlinkBox = nullptr;
    PF_Button* fOK = nullptr;
    PF_Button* fUncheckAll = nullptr;
};
