#pragma once

class PF_Handler;
class PF_Message;
class ZavoLayer;

// Helpers the script interface's operations share.
namespace ScriptInterfacePrivate {

// The main window and its content layer, on the main thread; null elsewhere
// or while they do not exist.
PF_Handler* MainWindow();
PF_Handler* MainLayer();
void SendToMainWindow(int what);
void SendToMainWindow(PF_Message* message);
// The layer as a vector layer's, when it is one: its warp mesh is rebuilt.
void UpdateWarpMeshOf(ZavoLayer* layer);
// A switch layer drawn frame by frame.
bool IsFrameByFrameSwitch(const ZavoLayer* layer);
bool IsVector(const ZavoLayer* layer);

}  // namespace ScriptInterfacePrivate
