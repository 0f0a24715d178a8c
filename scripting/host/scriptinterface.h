#pragma once

#include <cstddef>

class PF_Vector2;
class ZavoDoc;
class ZavoLayer;
class ZavoView;

// What a script call works on: the document, the canvas view (none for layer
// scripts), the layer and the frames, for the length of one call. Its maker
// keeps it on its own stack; scripts see it as an object of the type
// "ScriptInterface" that they do not own, released when the call returns.
// Its operations are the editing steps tools, menus and panels share; they
// reach the user interface only through messages to the main window.
class ScriptInterface {
public:
    // Takes the document's frame, its selected layer (or, for a switch layer
    // drawn frame by frame, its active child to draw into) and the grid.
    ScriptInterface(ZavoDoc* doc, ZavoView* view);
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // Makes `layer` the layer the call works on and draws into, with its own
    // frame: the document frame plus the timing offsets of the layer and its
    // groups up to the first particle layer, 0 while it plays another action.
    void SetLayer(ZavoLayer* layer);
    // The layer's name; "" without a layer.
    const char* LayerName() const;
    // Notes that scripts reach the layers through this interface.
    void HandLayersToScripts();
    // Drops the layers that lie in [object, object + size), which is being
    // destroyed: the call goes on without them.
    void ForgetLayersIn(const void* object, std::size_t size);

    // True when `layer` is locked. With `alert` the user learns so: an alert,
    // or only a beep when the same layer was refused last time.
    static bool CheckIfLocked(ZavoLayer* layer, bool alert);
    // Has the timeline key the current layer's channel `channelID` (10000 to
    // 10134) at the current frame, freezing points or the pose when the
    // settings ask for it.
    void NewKeyframe(int channelID);
    // Opens the groups above `layer` and scrolls the layers panel to it.
    static void ShowLayerInLayersPalette(ZavoLayer* layer);
    // Makes a layer of `type` ("Layer n") next to the selected one, selects it
    // and works on it; with `undoable` as one undo step.
    ZavoLayer* CreateNewLayer(int type, bool undoable);
    // Deletes a layer and selects its neighbour; the document's only
    // top-level layer stays.
    void DeleteLayer(ZavoLayer* layer);
    // Deletes the selected layers in one undo step, keeping the last top-level one.
    void DeleteMultipleLayers();
    // Moves `point` to the nearest point of the grid's style.
    void SnapToGrid(PF_Vector2* point) const;

    int fFrame;
    int fDrawingFrame;
    int fLayerFrame;
    int fDrawingLayerFrame;
    ZavoDoc* fDoc;
    ZavoLayer* fLayer;
    ZavoLayer* fDrawingLayer;
    ZavoView* fView;
    bool fGridOn;
    float fGridSize;

private:
    // Draws into the active child of a switch layer drawn frame by frame.
    void DrawIntoActiveChild(ZavoLayer* layer);
    // Forgets `layer`, which is about to be destroyed, and what lies inside it.
    void ForgetDeletedLayer(const ZavoLayer* layer);
    void StopSound() const;
    void RefreshAfterDeletion() const;
};
