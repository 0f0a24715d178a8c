// MainLayer: the Draw menu.
#include "mainlayer.h"

#include "animval.h"
#include "apptext.h"
#include "animvec2.h"
#include "commandcontext.h"
#include "genericprogress.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_message.h"
#include "pf_wnd.h"
#include "randomthickness.h"
#include "scriptinterface.h"
#include "textdlog.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <utility>

namespace {

// Curvatures that Smooth and Peak give the selected points. The two commands share one loop and
// differ in this value alone.
constexpr float kSmooth = 0.3f;
constexpr float kPeak = 0.0f;

// The frame the drawing layer shows: its own when it is the current layer.
int DrawingFrame(ZavoDoc* doc, ZavoLayer* drawing)
{
    // A drawing that is not the current layer is edited at frame 0, whatever frame the document
    // stands at.
    if (drawing != doc->SelLayer())
        return 0;
    // Keys are counted in the layer's own frames, which may differ from the document's, so the
    // frame is converted before anything is written with it.
    return drawing->DocToLayerFrame(doc->CurrentFrame());
}

// Searches from the highest index down, so of several selected shapes only the topmost is found:
// with shapes 1 and 3 selected it returns 3. The result is -1 when none is selected, and a caller
// has to test for that before using it as an index.
int TopSelectedShape(M_Mesh* mesh)
{
    for (int i = mesh->CountShapes() - 1; i >= 0; --i) {
        if (mesh->Shape(i)->fSelected)
            return i;
    }
    return -1;
}

// Expects a valid index. RunDrawCommand makes sure of it by turning back when TopSelectedShape
// finds nothing. Single steps stop at the ends of the list: of four shapes, index 3 cannot be
// raised and index 0 cannot be lowered. Lower to Back is the default case.
void MoveShape(M_Mesh* mesh, int what, int index)
{
    const int last = mesh->CountShapes() - 1;
    switch (what) {
    case MainCommand::kDrawRaiseShape:
        if (index < last)
            mesh->RaiseShape(index, false);
        break;
    case MainCommand::kDrawLowerShape:
        if (index > 0)
            mesh->LowerShape(index, false);
        break;
    case MainCommand::kDrawRaiseToFront:
        mesh->RaiseShape(index, true);
        break;
    default:
        mesh->LowerShape(index, true);
        break;
    }
}

// A hidden point also gives up its selection and that of its position, width and curvature keys.
// Otherwise commands that work on selected points or keys would still reach something the user no
// longer sees.
void HidePoint(M_Point* point)
{
    point->fSelected = false;
    point->fHidden = true;
    for (int k = 0; k < point->fAnimPos.CountKeys(); ++k)
        point->fAnimPos.SetKeySelectedByID(k, false);
    for (int k = 0; k < point->fWidth.CountKeys(); ++k)
        point->fWidth.SetKeySelectedByID(k, false);
    // Curvature is kept by the curve, one channel for each place a point has on it, so the point's
    // place must be looked up for each curve it lies on. A place still at -1 means there is no
    // channel to clear.
    for (int c = 0; c < point->CountCurves(); ++c) {
        int slot = -1;
        M_Curve* curve = point->Curve(c, &slot);
        AnimVal* curvature = curve && slot >= 0 ? curve->Curvature(slot) : nullptr;
        for (int k = 0; curvature && k < curvature->CountKeys(); ++k)
            curvature->SetKeySelectedByID(k, false);
    }
}

}  // namespace

// Returns true for each command in the Draw range, even when a lock, a missing mesh or an empty
// selection leaves nothing to do. True means the command was claimed, not that something changed.
// The first switch takes the commands that handle their own checks and undo; the rest share the
// checks and the undo step between the two switches.
bool MainLayer::RunDrawCommand(int32_t what, PF_Message* message, const CommandContext& context)
{
    // This relies on the Draw command numbers being contiguous. An id added inside the range needs
    // a case of its own below: the last default resets points, and it would reset all of them for
    // an id it does not know.
    if (what < MainCommand::kDrawInsertText || what > MainCommand::kDrawResetAllPoints)
        return false;
    ZavoLayer* drawing = context.DrawingLayer();
    M_Mesh* mesh = context.Mesh();
    switch (what) {
    case MainCommand::kDrawInsertText:
    case MainCommand::kDrawRandomLineWidth:
    case MainCommand::kDrawTraceImage:
    case MainCommand::kDrawCreateSmartWarpLayer:
        RunDrawDialogCommand(what, context);
        return true;
    // ToggleTriangulation prepares its own undo step, so this command has to leave before the
    // shared one. The cast relies on a mesh in the context meaning that the drawing layer is a
    // MeshLayer.
    case MainCommand::kDrawTriangulate2DMesh:
        if (mesh && !ScriptInterface::CheckIfLocked(drawing, true))
            ToggleTriangulation(static_cast<MeshLayer*>(drawing));
        return true;
    // Freezing also stays clear of the shared undo step, because its message may ask for none.
    case MainCommand::kDrawFreezePoints:
    case MainCommand::kDrawFreezeSelectedPoints:
    case MainCommand::kDrawFreezeVisiblePoints:
        FreezePoints(what, message, context.CurrentLayer());
        return true;
    default:
        break;
    }
    if (!mesh || ScriptInterface::CheckIfLocked(drawing, true))
        return true;
    if (what == MainCommand::kDrawSnapToGrid && !ZavoGlobals::GridOn)
        return true;
    // Tested before the undo step is prepared, so that an order command without a selected shape
    // neither adds an empty step nor marks the document as changed. The comparison needs the four
    // order commands to have neighbouring numbers.
    if (what >= MainCommand::kDrawRaiseShape && what <= MainCommand::kDrawLowerToBack && TopSelectedShape(mesh) < 0)
        return true;
    // One undo step covers whatever the switch below does. It has to be prepared before the first
    // change, while the layer still holds the state to return to.
    fDoc->PrepUndo(nullptr, drawing, false);
    MarkDocumentChanged();
    const int frame = DrawingFrame(fDoc, drawing);
    switch (what) {
    case MainCommand::kDrawSnapToGrid: {
        ScriptInterface script(fDoc, fCurView);
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            if (mesh->Point(i)->fSelected)
                script.SnapToGrid(&mesh->Point(i)->fPos);
        }
        // The loop moved only the points' current positions. The key is added once after it, for
        // all of them, and is given the document's frame rather than the layer frame worked out
        // above.
        script.AddPointKeyframe(fDoc->CurrentFrame(), nullptr, false);
        RedrawViewports();
        SendMessage(AppMessage::kRefreshPanels);
        return true;
    }
    case MainCommand::kDrawResetLineWidth:
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            M_Point* point = mesh->Point(i);
            // Away from frame 0 the width returns to its rest value; at frame 0 the rest value
            // itself becomes 1. With a rest width of 2, a reset at frame 24 keys 2 there, and a
            // reset at frame 0 writes 1.
            if (point->fSelected)
                point->fWidth.SetValue(frame, frame == 0 ? 1.0f : point->fWidth.GetValue(0));
        }
        EvaluateAndRedraw();
        return true;
    case MainCommand::kDrawPeak:
    case MainCommand::kDrawSmooth:
        for (int i = 0; i < mesh->CountPoints(); ++i) {
            M_Point* point = mesh->Point(i);
            if (!point->fSelected)
                continue;
            point->SetCurvature(what == MainCommand::kDrawSmooth ? kSmooth : kPeak, frame);
            point->ResetControlHandles(frame);
        }
        EvaluateAndRedraw();
        return true;
    case MainCommand::kDrawRaiseShape:
    case MainCommand::kDrawLowerShape:
    case MainCommand::kDrawRaiseToFront:
    case MainCommand::kDrawLowerToBack:
        MoveShape(mesh, what, TopSelectedShape(mesh));
        // Stored after the move, so that it is the new order that is kept.
        mesh->StoreShapeOrder();
        RedrawViewports();
        SendMessage(AppMessage::kRefreshPanels);
        return true;
    case MainCommand::kDrawHideSelectedPoints:
        for (int i = mesh->CountPoints() - 1; i >= 0; --i) {
            if (mesh->Point(i)->fSelected)
                HidePoint(mesh->Point(i));
        }
        SendMessage(AppMessage::kRefreshPanels);
        RedrawViewports();
        return true;
    // Only the hidden flag is cleared. Hiding dropped the selection, so the points come back
    // unselected.
    case MainCommand::kDrawShowAllPoints:
        for (int i = 0; i < mesh->CountPoints(); ++i)
            mesh->Point(i)->fHidden = false;
        SendMessage(AppMessage::kRefreshPanels);
        RedrawViewports();
        return true;
    case MainCommand::kDrawHideShape:
    case MainCommand::kDrawShowAllShapes:
        // Hiding takes the selected shapes and leaves them selected, unlike hiding points. Showing
        // goes through all shapes, selected or not.
        for (int i = 0; i < mesh->CountShapes(); ++i) {
            M_Shape* shape = mesh->Shape(i);
            if (what == MainCommand::kDrawShowAllShapes)
                shape->fHidden = false;
            else if (shape->fSelected)
                shape->fHidden = true;
        }
        RedrawViewports();
        return true;
    default:
        ResetPoints(what == MainCommand::kDrawResetPoints, mesh, drawing);
        return true;
    }
}

// Sets the document to the frame it already has, which evaluates the channels again. Without this
// the views would be redrawn from values computed before the new keys were written.
void MainLayer::EvaluateAndRedraw()
{
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

// On: the mesh becomes a warp mesh built from scratch. Twice: as before.
void MainLayer::ToggleTriangulation(MeshLayer* layer)
{
    fDoc->PrepUndo(nullptr, layer, false);
    MarkDocumentChanged();
    const bool on = !layer->ContinuousTriangulation();
    layer->SetContinuousTriangulation(on);
    if (on) {
        layer->SetScaleCompensation(false);
        // The counts are cleared before the update is requested, so that the rebuild does not
        // start from the size of an earlier warp mesh.
        layer->fWarpPointCount = layer->fWarpCurveCount = layer->fWarpShapeCount = 0;
        layer->SetNeedsWarpMeshUpdate();
        layer->UpdateWarpMesh(true);
    }
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::FreezePoints(int what, PF_Message* message, ZavoLayer* layer)
{
    // The points are the drawing layer's: inside a frame-by-frame switch layer
    // its lock is the one that counts.
    ZavoLayer* drawing = DrawingLayerOf(fDoc);
    if (!layer || ScriptInterface::CheckIfLocked(drawing, true))
        return;
    // Only the plain Freeze Points command can go without an undo step, and only when its message
    // carries "undo" set to false. No message, or one without that key, means an undo step is
    // made.
    const bool undo =
        what != MainCommand::kDrawFreezePoints || !message || !message->HasKey("undo") || message->GetBool("undo");
    if (undo)
        fDoc->PrepUndo(nullptr, drawing, false);
    MarkDocumentChanged();
    // Plain Freeze keys every point, hidden ones included. Freeze Selected keys points that are
    // both selected and visible, and Freeze Visible keys the visible ones whether selected or not.
    // KeyframePoint does nothing when the drawing layer is at frame 0.
    if (what == MainCommand::kDrawFreezePoints)
        KeyframePoint(false, false);
    else
        KeyframePoint(what == MainCommand::kDrawFreezeSelectedPoints, true);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

void MainLayer::ResetPoints(bool selectedOnly, M_Mesh* mesh, ZavoLayer* drawing)
{
    const int frame = drawing == fDoc->SelLayer() ? drawing->CurFrame() : 0;
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        if (selectedOnly && !point->fSelected)
            continue;
        // The value at frame 0 is the rest position, and it is keyed at the frame being reset. A
        // point resting at x = 1 and moved to x = 3 at frame 12 gets a key of 1 at frame 12; its
        // other keys stay. At frame 0 the value is written back onto itself.
        const PF_Vector2 rest = point->fAnimPos.GetValue(0);
        point->fAnimPos.SetValue(frame, rest);
        // The current position is corrected only when the channel stands at the frame just
        // written; at another frame it shows a different moment of the animation.
        if (point->fAnimPos.fCurFrame == frame)
            point->fPos = rest;
    }
    // Remembered first, because the next call changes the document's current frame. Going through
    // frame 0 and back evaluates the rest pose before the frame that is shown.
    const int documentFrame = fDoc->CurrentFrame();
    fDoc->SetCurFrame(0, true, kMuteHonoured);
    fDoc->SetCurFrame(documentFrame, true, kMuteHonoured);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}

// Insert Text, Random Line Width and Trace Image ask in dialogs of their own;
// Create Smart Warp Layer traces without asking.
void MainLayer::RunDrawDialogCommand(int what, const CommandContext& context)
{
    if (what == MainCommand::kDrawRandomLineWidth) {
        // The target comes from RandomThickness and not from the command's context, so its type
        // and lock are checked here.
        ZavoLayer* target = RandomThickness::TargetLayer(fDoc);
        if (target && target->LayerType() == LT_VECTOR && !ScriptInterface::CheckIfLocked(target, true)) {
            (void)RunHoldingDocuments([this] { return RandomThickness::Run(fDoc, Window()); });
            SendMessage(AppMessage::kRefreshPanels);
        }
        return;
    }
    if (what == MainCommand::kDrawCreateSmartWarpLayer || what == MainCommand::kDrawTraceImage)
        TraceImageCommand(what == MainCommand::kDrawCreateSmartWarpLayer, context.CurrentLayer());
    if (what == MainCommand::kDrawInsertText)
        InsertTextCommand(context);
}

PF_Rect MainLayer::CanvasOnScreen() const
{
    // Without a window the result is an empty rectangle, its right and bottom edges lying before
    // its left and top.
    if (!Window())
        return PF_Rect(0, 0, -1, -1);
    PF_Rect canvas = ViewportBounds();
    PF_Point offset(Frame().left, Frame().top);
    // ViewToWnd already gives window coordinates, so the frame's offset is dropped for a view;
    // adding it would count it twice. The edges are inclusive: a view 800 wide runs from 0 to 799.
    // In both cases the window's own position is added last.
    if (fCurView) {
        canvas = PF_Rect(0, 0, fCurView->Width() - 1, fCurView->Height() - 1);
        fCurView->ViewToWnd(canvas);
        offset = PF_Point(0, 0);
    }
    const PF_Point origin = Window()->GetLocation();
    offset = PF_Point(offset.x + origin.x, offset.y + origin.y);
    return PF_Rect(canvas.left + offset.x, canvas.top + offset.y, canvas.right + offset.x, canvas.bottom + offset.y);
}

// The dialog previews the text; after OK it becomes a text layer, or shapes
// of the current vector layer when the settings ask for no layer.
void MainLayer::InsertTextCommand(const CommandContext& context)
{
    if (!fDoc)
        return;
    ZavoWnd* window = DocumentWindow();
    if (window && window->fLayerWnd)
        window->fLayerWnd->CloseLayerSettings();
    StopIfPlaying();
    const bool shapesPossible = context.Mesh() != nullptr;
    auto* dialog = new TextDlog(fDoc, Window(), false, !shapesPossible);
    dialog->StandBeside(CanvasOnScreen());
    // The library stays usable while the dialog runs: a document it opened
    // meanwhile is not the one the text was written for.
    const ZavoDoc* asked = fDoc;
    // The dialog runs its own loop, during which the document may be closed or replaced, so fDoc
    // is tested again before anything is written.
    if (dialog->DoModal() != -1007 || !fDoc || fDoc != asked)
        return;
    // The context is read anew, since the one passed in describes the layers as they were before
    // the dialog.
    const CommandContext after = CommandContext::FromDocument(fDoc);
    ZavoLayer* drawing = after.DrawingLayer();
    if (ZavoGlobals::InsertText.MakeLayer || !after.Mesh()) {
        ScriptInterface script(fDoc, nullptr);
        auto* layer = dynamic_cast<TextLayer*>(script.CreateNewLayer(LT_TEXT, true));
        if (!layer)
            return;
        layer->SetDoc(fDoc);
        layer->SetTextParams(&ZavoGlobals::InsertText);
        MarkDocumentChanged();
        fDoc->SetSelLayer(layer, false, true);
        SendMessage(AppMessage::kCurrentLayerChanged);
        SendMessage(AppMessage::kRefreshPanels);
        SendMessage(AppMessage::kRedrawViews);
        return;
    }
    // The shapes go into the drawing: a locked one, perhaps locked while the
    // dialog ran, is refused as drawing there is.
    if (ScriptInterface::CheckIfLocked(drawing, true))
        return;
    // Building the outlines blocks the loop: the progress draws itself.
    if (window) {
        window->AddLayer(new GenericProgress(AppText("/Windows/MainLayer/InsertText=Insert Text"), window), false,
                         false, false);
        window->Redraw(window->ContentBounds());
    }
    fDoc->PrepUndo(nullptr, fDoc->SelLayer() ? fDoc->SelLayer() : drawing, false);
    MarkDocumentChanged();
    M_Mesh* mesh = after.Mesh();
    // A copy, so that centring the text here does not alter the settings the dialog shows next
    // time.
    InsertTextParams params = ZavoGlobals::InsertText;
    params.CenterOnOrigin = true;  // the text stands on the layer's origin
    ScriptInterface script(fDoc, fCurView);
    // The progress is ended once: a second end would take an older progress
    // off the window. A build that never started has not ended it.
    bool ended = false;
    const auto report = [&ended](bool done, float fraction) {
        ended = ended || done;
        GenericProgressProc(done, fraction);
    };
    // The text's styles go to the text's shapes, not to its balloon's.
    const int firstTextShape = script.InsertText(&params, 0, window ? report : std::function<void(bool, float)>());
    if (window && !ended)
        GenericProgressProc(true, 1.0f);
    // Starts at the first text shape and runs to the end of the mesh. If four shapes existed and a
    // balloon became shape 4, the text begins at 5 and shape 4 keeps its own styles. A negative
    // index, for no text shapes, skips the loop.
    for (int i = firstTextShape; i >= 0 && i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        shape->fInheritedStyleName = params.InheritedStyle1;
        shape->fInheritedStyleName2 = params.InheritedStyle2;
        shape->fInheritedStyle = fDoc->Style(params.InheritedStyle1.Buffer());
        shape->fInheritedStyle2 = fDoc->Style(params.InheritedStyle2.Buffer());
    }
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    RedrawViewports();
    SendMessage(AppMessage::kRefreshPanels);
}
