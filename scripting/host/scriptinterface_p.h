#pragma once

class AnimChannel;
class AnimColor;
class M_Shape;
class PF_Handler;
class PF_Message;
class ZavoDoc;
class ZavoLayer;

// Helpers the script interface's operations share.
namespace ScriptInterfacePrivate {

// The main window and its content layer, on the main thread; null elsewhere
// or while they do not exist.
PF_Handler* MainWindow();
PF_Handler* MainLayer();
void SendToMainWindow(int what);
void SendToMainWindow(PF_Message* message);
void SendToMainLayer(int what);
// The command reaches the main window from its loop, after the script's call;
// false when no loop takes it.
bool SendToMainWindowAfterTheCall(int what);
void SendToMainLayer(PF_Message* message);
// The layer as a vector layer's, when it is one: its warp mesh is rebuilt.
void UpdateWarpMeshOf(ZavoLayer* layer);
// A switch layer drawn frame by frame.
bool IsFrameByFrameSwitch(const ZavoLayer* layer);
bool IsVector(const ZavoLayer* layer);
// The layer lies in the document's tree. A script may hold layers of other
// documents (ones it loaded, other tabs'), which this document must not
// take, select or delete. Costs the layer's depth and the top level's length.
bool IsLayerOf(const ZavoDoc* doc, const ZavoLayer* layer);
// A layer script runs while its document evaluates a frame, which walks the
// very layers a deletion, a new layer or a move would change: none may be
// made then. False, with a console error, inside a layer script.
bool MayChangeLayers(const char* function);

// Shapes made by tools.
// A channel plays its own keys again, without poses.
void DropPoses(AnimChannel& channel);
// The template of new shapes loses the poses of its effect and colour
// channels before its style is copied.
void DropTemplatePoses(M_Shape* shape);
// The selected style becomes the shape's first inherited style when that
// slot is free or already it, else its second on the same terms.
void InheritSelectedStyle(M_Shape* shape);
// A shape inherits only styles of its own document: within `doc` the links
// to other documents' styles go to its styles of the same UUID or name,
// elsewhere they go.
void KeepOwnDocumentStyles(ZavoDoc* doc, M_Shape* shape);
// One key at `frame`, holding the value there (in the active pose when there
// is one); every other key goes.
void KeepOnlyKeyAt(AnimColor& channel, int frame);
// Invisible before `frame`: a transparent step key at `hideFrame`.
void HideUntil(AnimColor& channel, int frame, int hideFrame);

}  // namespace ScriptInterfacePrivate
