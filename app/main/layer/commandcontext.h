#pragma once

class GroupLayer;
class M_Mesh;
class M_Skeleton;
class ZavoDoc;
class ZavoLayer;

// What the main window's command handlers share about the current document:
// the layer a command works on and where its drawing goes. Every value is
// empty without a document or without a current layer. The pointers are
// borrowed from the document and hold only while it is unchanged.
class CommandContext {
public:
    // The context of `doc`'s current layer at its current frame.
    static CommandContext FromDocument(ZavoDoc* doc);

    ZavoDoc* Document() const { return fDoc; }
    // The document's current layer.
    ZavoLayer* CurrentLayer() const { return fCurrentLayer; }
    // Where drawing goes: the active child of a frame-by-frame switch layer
    // at the current frame, else the current layer.
    ZavoLayer* DrawingLayer() const { return fDrawingLayer; }
    // The drawing layer's mesh when it is a vector layer.
    M_Mesh* Mesh() const { return fMesh; }
    // The current layer's own skeleton when it is a bone or switch layer.
    M_Skeleton* LayerSkeleton() const { return fLayerSkeleton; }
    // The skeleton that moves the current layer from above.
    M_Skeleton* ParentSkeleton() const { return fParentSkeleton; }
    // The bone or switch layer that holds the parent skeleton.
    GroupLayer* ParentSkeletonLayer() const { return fParentSkeletonLayer; }
    // The bone or switch layer whose bones bind the drawing layer's points:
    // a frame-by-frame switch layer's own bones bind its drawings.
    GroupLayer* DrawingSkeletonLayer() const { return fDrawingSkeletonLayer; }

    // A vector layer's mesh; null for any other layer.
    static M_Mesh* MeshOf(ZavoLayer* layer);
    // A bone or switch layer's skeleton; null for any other layer.
    static M_Skeleton* SkeletonOf(ZavoLayer* layer);

private:
    static GroupLayer* FindParentSkeletonLayer(ZavoLayer* layer);

    ZavoDoc* fDoc = nullptr;
    ZavoLayer* fCurrentLayer = nullptr;
    ZavoLayer* fDrawingLayer = nullptr;
    M_Mesh* fMesh = nullptr;
    M_Skeleton* fLayerSkeleton = nullptr;
    M_Skeleton* fParentSkeleton = nullptr;
    GroupLayer* fParentSkeletonLayer = nullptr;
    GroupLayer* fDrawingSkeletonLayer = nullptr;
};
