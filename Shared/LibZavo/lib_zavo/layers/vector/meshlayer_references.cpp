// References of a vector layer: curve width profiles taken from other layers,
// and a whole layer that follows the drawing of a referenced vector layer.
#include "meshlayer.h"

#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_regularfile.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Both ends of this channel ID range are included when CopyReferencedDrawing marks channels.
constexpr int kFirstDrawingChannel = 10030;
constexpr int kLastDrawingChannel = 10052;

bool FileReadable(const PF_Path& path)
{
    FILE* file = PF_RegularFile::OpenForReading(path.Buffer());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

}  // namespace

// A UUID that is not empty marks a curve's profile link as still to be resolved. Resolving turns
// it into the layer's ID in this document. Without a root the curves are left alone, but the base
// is still called.
void MeshLayer::RelinkLayerReferences(GroupLayer* root)
{
    if (!fDoc)
        return;
    for (int c = 0; c < fMesh.CountCurves(); ++c) {
        M_Curve& curve = *fMesh.fCurves[c];
        if (!root || curve.ProfileCurveID() < 0 || curve.ProfileLayerUUID().IsEmpty())
            continue;
        ZavoLayer* found = root->LayerByUUID(curve.ProfileLayerUUID().Buffer(), true);
        // The UUID is kept when no vector layer is found, so a later call with another root can
        // try again.
        if (!found || found->LayerType() != LT_VECTOR)
            continue;
        // Cleared first and set again only if the curve index exists in the found layer. Index 3
        // in a layer with 3 curves leaves it empty, and later calls then pass over this curve.
        curve.SetProfileLayerUUID(PF_String());
        auto* profileLayer = static_cast<MeshLayer*>(found);
        if (curve.ProfileCurveID() < profileLayer->fMesh.CountCurves()) {
            curve.SetProfileLayerID(fDoc->LayerAbsoluteID(profileLayer));
            curve.SetProfileLayerUUID(profileLayer->fUUID);
        }
    }
    ZavoLayer::RelinkLayerReferences(root);
}

// The cached source stays while the document still holds it; otherwise it is
// looked up again by UUID, which counts as a change of the source.
ZavoLayer* MeshLayer::ResolveSameDocumentReference()
{
    // A reference to the member, so the result of the lookup below is also what the next call
    // finds cached.
    ZavoLayer*& source = fLayerRef.fSourceLayer;
    if (source && (!fDoc || IsInDocument(source)))
        return source;
    if (fDoc) {
        source = fDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
        fLayerRef.fModDate = 0;
    }
    return source;
}

// Compares structure only: the counts and the next shape ID. Moved points do not make a
// difference, but two drawings with equal counts and next shape IDs of 2 and 3 do not match.
bool MeshLayer::DrawingMatches(const ZavoLayer* other) const
{
    if (!other || other->LayerType() != LT_VECTOR)
        return false;
    const M_Mesh& mesh = static_cast<const MeshLayer*>(other)->fMesh;
    return mesh.CountPoints() == fMesh.CountPoints() && mesh.CountCurves() == fMesh.CountCurves() &&
           mesh.CountShapes() == fMesh.CountShapes() && mesh.fNextShapeID == fMesh.fNextShapeID;
}

bool MeshLayer::IsReferenceOutdated()
{
    if (!IsReferencedLayer())
        return false;
    if (ZavoLayer::IsReferenceOutdated())
        return true;
    // The base's answer is final for a source in another document; the drawing is compared only
    // within the same one. A source that is missing or not a vector layer does not count as
    // outdated.
    if (!fLayerRef.fSameDoc)
        return false;
    ZavoLayer* source = ResolveSameDocumentReference();
    if (!source || source->LayerType() != LT_VECTOR)
        return false;
    return !DrawingMatches(source);
}

// The source must be a vector layer, since it is cast without a test; the caller checks this.
void MeshLayer::CopyReferencedDrawing(ZavoLayer* source)
{
    fMesh.Empty();
    if (source != this)
        fMesh.Copy(static_cast<MeshLayer*>(source)->fMesh);
    ZavoLayerChannel info;
    info.infoOnly = true;
    // The drawing now equals the source's, so its channels are marked clean against the reference.
    // Channels outside the ID range and those that depend on the selection keep their state.
    for (int row = 0; row < NumChannels(); ++row) {
        GetChannelInfo(row, &info, false);
        if (info.channelID < kFirstDrawingChannel || info.channelID > kLastDrawingChannel || info.selectionBased)
            continue;
        for (int sub = 0; sub < info.subChannelCount; ++sub)
            if (AnimChannel* channel = Channel(row, sub, fDoc, false))
                channel->SetRefClean(true);
    }
}

bool MeshLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    bool result = ZavoLayer::UpdateReferencedLayer(options);
    // The base has changed the layer, so the cached count no longer holds and -1 takes its place.
    if (result)
        fAnimatedChannelsCache = -1;
    if (!options || !IsReferencedLayer() || !options->fReplaceMismatchedVectors)
        return result;

    std::unique_ptr<ZavoDoc> loaded;  // an external source document read for this update
    // May point into the document that `loaded` owns, so that owner has to live until the last use
    // of the source at the end of the method.
    ZavoLayer* source = nullptr;
    if (fLayerRef.fSameDoc) {
        source = ResolveSameDocumentReference();
        if (!source)
            return result;
        // A source that contains this layer is refused, since copying a group into its own
        // descendant would refer back to itself.
        for (const ZavoLayer* a = fParent; a; a = a->Parent())
            if (a == source)
                return false;
        if (!fDoc)
            return result;
    } else {
        if (fLayerRef.fDocPath.IsEmpty() || !FileReadable(fLayerRef.fDocPath))
            return result;
        ZavoDoc* sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath, loaded);
        if (!sourceDoc)
            return false;
        source = sourceDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
        if (!source)
            return result;
    }
    if (source->LayerType() == LT_VECTOR && !DrawingMatches(source))
        CopyReferencedDrawing(source);
    // Brings the layer to the document's current frame, so that a newly copied drawing shows the
    // pose of that frame.
    if (fDoc)
        SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    return result;
}

bool MeshLayer::CopyReferencedContent(ZavoLayer* source, bool external)
{
    if (source->LayerType() != LT_VECTOR)
        return ZavoLayer::CopyReferencedContent(source, external);
    M_Mesh& theirs = static_cast<MeshLayer*>(source)->fMesh;
    // TakeShapeOrder moves both meshes to frame 0, so their current frames are remembered before
    // it runs.
    const int localFrame = fMesh.fShapeOrder.fCurFrame;
    const int sourceFrame = theirs.fShapeOrder.fCurFrame;
    TakeShapeOrder(theirs);
    ZavoLayer::CopyReferencedContent(source, external);  // the mesh below changes in any case
    fMesh.fShapeOrder.SetCurFrame(localFrame, kMuteHonoured);
    fMesh.SortShapes();
    // A source in the same document is in use there, so it gets back its frame and the shape order
    // that goes with it.
    if (!external) {
        theirs.fShapeOrder.SetCurFrame(sourceFrame, kMuteHonoured);
        theirs.SortShapes();
    }
    // Point parents are matched by index alone, which makes sense only when both meshes have the
    // same number of points.
    if (external && fMesh.CountPoints() == theirs.CountPoints())
        for (int i = fMesh.CountPoints() - 1; i >= 0; --i)
            fMesh.Point(i)->fParent = theirs.Point(i)->fParent;
    // Equal counts also keep the index used on the source's shapes in TakeInheritedStyles within
    // range.
    if (fMesh.CountShapes() == theirs.CountShapes())
        TakeInheritedStyles(theirs);
    return true;
}

// The source's shape order, animated or not, with its frame-0 order; both
// meshes sorted as at frame 0.
void MeshLayer::TakeShapeOrder(M_Mesh& theirs)
{
    AnimString& order = fMesh.fShapeOrder;
    // Read before the order is changed and applied again afterwards, so the copy and the write at
    // frame 0 leave a clean channel clean.
    const bool clean = order.fRefClean;
    fMesh.SetAnimatedShapeOrder(theirs.AnimatedShapeOrder());
    order.Copy(theirs.fShapeOrder, true, !clean);
    order.SetValue(0, theirs.fShapeOrder.GetValue(0));
    if (clean)
        order.SetRefClean(true);
    // Sorting both meshes by the same order lines up their shapes, so that equal indexes can mean
    // the same shape.
    for (M_Mesh* mesh : {&fMesh, &theirs}) {
        mesh->fShapeOrder.SetCurFrame(0, kMuteHonoured);
        mesh->SortShapes();
    }
}

// Shapes that are the same shape on both sides (same index and ShapeID) take
// the source's inherited styles, found again in this layer's document.
void MeshLayer::TakeInheritedStyles(const M_Mesh& theirs)
{
    // Styles are looked up by name because the source's pointers may belong to another document.
    // An empty name, or a layer without a document, gives null and so clears the inherited style.
    const auto lookUp = [&](const PF_String& name) {
        return name.IsEmpty() || !fDoc ? nullptr : fDoc->Style(name.Buffer());
    };
    for (int i = fMesh.CountShapes() - 1; i >= 0; --i) {
        M_Shape* mine = fMesh.Shape(i);
        const M_Shape* source = theirs.Shape(i);
        // Equal indexes are not enough: if index 2 holds ShapeID 5 here and 7 in the source, the
        // shape keeps its own styles.
        if (mine->ShapeID() != source->ShapeID())
            continue;
        mine->fInheritedStyleName = source->fInheritedStyleName;
        mine->fInheritedStyleName2 = source->fInheritedStyleName2;
        mine->fInheritedStyle = lookUp(mine->fInheritedStyleName);
        mine->fInheritedStyle2 = lookUp(mine->fInheritedStyleName2);
    }
}
