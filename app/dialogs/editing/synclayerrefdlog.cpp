/*
 * Shows four check boxes that decide how referenced layers are updated from their source, and
 * copies them from and to the caller's options record. The constructor builds the boxes and its
 * own Cancel and OK buttons. UpdateData then moves the values, from the record to the boxes or,
 * with fromControls set, back again.
 */
#include "synclayerrefdlog.h"
#include "dialogtext.h"

#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kIndent = 16;

PF_CheckBox* AddIndentedBox(PF_LayoutView* column, const char* heading, const char* label)
{
    // The indent is undone before returning, so the next heading starts at the left edge again. A
    // caller that wants another box under the same heading has to indent for itself.
    column->AddChild(new PF_StaticText(DialogText(heading), TEXT_LEFT, kFollow));
    column->Indent(kIndent);
    auto* box = new PF_CheckBox(DialogText(label), 0, kFollow);
    column->AddChild(box);
    column->Unindent(kIndent);
    return box;
}

}  // namespace

SyncLayerRefDlog::SyncLayerRefDlog(PF_Wnd* owner, ZavoLayer* layer, SyncLayerRefOptions* options)
    : PF_Dialog(DialogText("/Dialogs/SyncLayerRef/Title=Reference Update Options"), owner),
      fLayer(layer),
      fOptions(options)
{
    fWindowName = "SyncLayerRefDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(
        DialogText("/Dialogs/SyncLayerRef/HandleConflicts=How would you like to handle conflicts?"), TEXT_LEFT, kFollow));
    column->AddPadding(8);
    fAddBox = AddIndentedBox(column, "/Dialogs/SyncLayerRef/LayerDifferences=Layer differences",
                             "/Dialogs/SyncLayerRef/AddMissingLayers=Add new/missing layers from the original source");
    // The removal box shares the heading of the box above it, so it is indented by hand instead of
    // going through AddIndentedBox, which would add a heading.
    column->Indent(kIndent);
    fRemoveBox = new PF_CheckBox(
        DialogText("/Dialogs/SyncLayerRef/RemoveMissingLayers=Remove layers that don't exist in the original"), 0, kFollow);
    column->AddChild(fRemoveBox);
    column->Unindent(kIndent);
    fVectorsBox = AddIndentedBox(column, "/Dialogs/SyncLayerRef/VectorDifferences=Vector differences",
                                 "/Dialogs/SyncLayerRef/ReplaceMismatchedVectors=Replace mismatched vectors");
    fBonesBox = AddIndentedBox(column, "/Dialogs/SyncLayerRef/BoneDifferences=Bone differences",
                               "/Dialogs/SyncLayerRef/ReplaceMismatchedBones=Replace mismatched bones");
    column->PushH(ALIGN_LEFT, 8);
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChild(fDefaultButton);
    column->Pop();
    AddChild(column);
}

SyncLayerRefDlog::~SyncLayerRefDlog() = default;

void SyncLayerRefDlog::UpdateData(bool fromControls)
{
    struct Pair {
        PF_CheckBox* box;
        bool* flag;
    };
    // Each box is tied to its flag once, and the loop below serves both directions, so a further
    // option needs one more row and cannot be loaded without also being stored.
    const Pair pairs[] = {{fAddBox, &fOptions->addMissingLayers},
                          {fRemoveBox, &fOptions->removeMissingLayers},
                          {fVectorsBox, &fOptions->replaceMismatchedVectors},
                          {fBonesBox, &fOptions->replaceMismatchedBones}};
    for (const Pair& pair : pairs) {
        if (fromControls)
            *pair.flag = pair.box->Value();
        else
            pair.box->SetValue(*pair.flag, true, true);
    }
}
