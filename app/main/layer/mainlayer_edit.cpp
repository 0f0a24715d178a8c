// MainLayer: the Edit menu, but for the clipboards' formats (mainlayer_clipboard.cpp).
#include "mainlayer.h"
#include "keybindingeditor.h"

#include "animvec3.h"
#include "commandcontext.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "pf_audiomixer.h"
#include "pf_keys.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <cmath>

namespace {

// Below this the product of the scales counts as zero, and an endless one
// as no product: neither inverse is a factor a document can keep.
constexpr float kSmallestScaleProduct = 1e-6f;

// Multiplies the mean of x and y scale at frame 0 from the layer up through its parents. A layer
// scaled 2 by 2 in a group scaled 0.5 by 1.5 gives 2 * 1 = 2. Scale keys at later frames and the z
// scale play no part.
float ScaleProduct(ZavoLayer* layer)
{
    float product = 1.0f;
    for (ZavoLayer* l = layer; l; l = l->Parent()) {
        const PF_Vector3 scale = l->fScale.GetValue(0);
        product *= (scale.x + scale.y) * 0.5f;
    }
    return product;
}

// Every bone of each tree that holds a selected bone.
void SelectBoneTrees(M_Skeleton* skeleton)
{
    // Repeats until a pass adds nothing, because a parent marked late in a pass can affect bones
    // already passed. With root 0, children 1 and 2, and 2 selected, the first pass marks 0, the
    // second marks 1 through its ancestor, and the third ends the loop. Bones are only ever added,
    // so it must end.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < skeleton->CountBones(); ++i) {
            M_Bone* bone = skeleton->Bone(i);
            M_Bone* parent = skeleton->Bone(bone->fParent);
            if (bone->fSelected && parent && !parent->fSelected) {
                parent->fSelected = true;
                changed = true;
            }
            if (!bone->fSelected && skeleton->IsAncestorSelected(i)) {
                bone->fSelected = true;
                changed = true;
            }
        }
    }
}

// Select All, None, Inverse or Connected on points or bones alike.
template <class Items, class SelectConnected>
void ChangeSelection(Items& items, int what, SelectConnected selectConnected)
{
    // Connected is the default case and is handed in by the caller, since it means something
    // different for points than for bones.
    switch (what) {
    case PF_MessageId::kEditSelectAll:
        items.SelectAll();
        break;
    case MainCommand::kEditSelectNone:
        items.SelectNone();
        break;
    case MainCommand::kEditSelectInverse:
        items.SelectInverse();
        break;
    default:
        selectConnected(items);
        break;
    }
}

}  // namespace

// False leaves a command that is not listed here to the caller. Commands that come in pairs share
// one method, which is told by a flag which of the two was asked for.
bool MainLayer::RunEditCommand(int32_t what, PF_Message* message, const CommandContext& context)
{
    switch (what) {
    case MainCommand::kEditUndo:
    case MainCommand::kEditRedo:
        UndoOrRedo(what == MainCommand::kEditRedo);
        return true;
    case MainCommand::kEditCut:
    case MainCommand::kEditCopy:
        CutOrCopy(what == MainCommand::kEditCut, message, context);
        return true;
    case MainCommand::kEditPaste:
    case MainCommand::kEditPasteRelative:
        Paste(what, message, context);
        return true;
    case MainCommand::kEditClear:
        // Clear is passed on as a press of the Delete key, so the menu and the key cannot drift
        // apart.
        OnKeyDown(PF_Key::Delete, 0, 0);
        return true;
    case MainCommand::kEditCopyLayer:
        CopyLayer(context.CurrentLayer());
        return true;
    case MainCommand::kEditPasteLayer:
        PasteLayer();
        return true;
    case MainCommand::kEditNormalizeLayerScale:
    case MainCommand::kEditResetLayerScaleNormalization:
        NormalizeLayerScale(what == MainCommand::kEditResetLayerScaleNormalization);
        return true;
    case PF_MessageId::kEditSelectAll:
    case MainCommand::kEditSelectNone:
    case MainCommand::kEditSelectInverse:
    case MainCommand::kEditSelectConnected:
        Select(what, context);
        return true;
    case MainCommand::kLockCurrentLayer:
    case MainCommand::kUnlockCurrentLayer:
        LockCurrentLayer(what == MainCommand::kLockCurrentLayer, context.CurrentLayer());
        return true;
    case MainCommand::kEditKeyBindings:
        KeyBindingEditor::Run(Window());
        return true;
    default:
        return false;
    }
}

void MainLayer::UndoOrRedo(bool redo)
{
    if (!fDoc || (redo ? !fDoc->IsRedoable() : !fDoc->IsUndoable()))
        return;
    SilenceSoundtrackTracks();
    SetFocus(nullptr);
    if (redo)
        fDoc->Redo();
    else
        fDoc->Undo();
    // A canvas saved before the step shows the document as it was, so each view has to drop its
    // copy before the redraw.
    for (ZavoView* view : fViews) {
        if (view)
            view->DiscardSavedCanvas();
    }
    if (ZavoWnd* window = DocumentWindow(); window && window->fLayerWnd)
        window->fLayerWnd->Refresh(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kCurrentLayerChanged);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::NormalizeLayerScale(bool reset)
{
    if (!fDoc)
        return;
    // One undo step spans all the target layers, and it is prepared before the first factor
    // changes.
    fDoc->PrepMultiUndo(true);
    MarkDocumentChanged();
    // A locked layer among the selected ones keeps its factor.
    for (ZavoLayer* layer : TargetLayers()) {
        if (layer->IsLocked())
            continue;
        if (reset) {
            layer->SetScaleNormalization(1.0f);
            continue;
        }
        const float product = ScaleProduct(layer);
        // The factor is the inverse of the product, so a product of 2 gives 0.5. A scale of 1 by
        // -1 averages to 0 and has no inverse, so that layer keeps the factor it had. A negative
        // product is accepted and gives a negative factor.
        if (std::isfinite(product) && std::fabs(product) >= kSmallestScaleProduct)
            layer->SetScaleNormalization(1.0f / product);
    }
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::Select(int what, const CommandContext& context)
{
    // With a text field in focus, Select All belongs to the text and leaves points and bones
    // alone.
    if (what == PF_MessageId::kEditSelectAll && gFocusedTextControl) {
        SelectAllInFocusedView();
        return;
    }
    M_Mesh* mesh = context.Mesh();
    M_Skeleton* skeleton = context.LayerSkeleton();
    if (!mesh && !skeleton)
        return;
    // A frame-by-frame switch layer with bones has both: its drawing's points
    // and its own bones.
    if (mesh) {
        if (what == MainCommand::kEditSelectNone) {
            for (ZavoView* view : fViews) {
                if (view)
                    view->DiscardSavedCanvas();
            }
        }
        ChangeSelection(*mesh, what, [](M_Mesh& points) { points.SelectConnected(); });
    }
    if (skeleton)
        ChangeSelection(*skeleton, what, [](M_Skeleton& bones) { SelectBoneTrees(&bones); });
    // IsCopyable reads this flag: once points or bones were selected last, Copy must no longer be
    // judged by the keys selected in the timeline.
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
    RedrawViewports();
    if (ZavoWnd* window = DocumentWindow(); window && window->fTimelineWnd)
        window->fTimelineWnd->UpdateSelChannels();
    SendMessage(AppMessage::kRefreshMainLayer);
}

// Select All with a text field focused selects the field's text.
void MainLayer::SelectAllInFocusedView()
{
    PF_View* focused = FocusView();
    if (!focused) {
        // With no view in focus, the first one that accepts it is given the focus and the command.
        for (PF_View* view : Views()) {
            if (view->AcceptsFocus()) {
                focused = view;
                SetFocusView(view);
                break;
            }
        }
        if (!focused)
            return;
    }
    // A number field takes the focus only from a click, so it answers no
    // when asked again: the field that holds the focus keeps it all the same.
    if (focused != gFocusedTextControl && !focused->AcceptsFocus()) {
        SetFocus(nullptr);
        return;
    }
    // The field is sent Command+A as if it had been typed, so it selects its text in its own way.
    focused->OnKeyDown('a', PF_Modifier::Command, 'a');
}

void MainLayer::LockCurrentLayer(bool locked, ZavoLayer* layer)
{
    // A layer already in the wanted state is left alone, so that no empty undo step is made.
    if (!layer || layer->IsLocked() == locked)
        return;
    fDoc->PrepUndo(nullptr, layer, true);
    MarkDocumentChanged();
    layer->SetLocked(locked);  // which announces the layer
}
