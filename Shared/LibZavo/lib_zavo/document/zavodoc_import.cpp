#include "zavodoc.h"

#include "grouplayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_filestream.h"
#include "pf_path.h"
#include "switchlayer.h"
#include "textobj.h"
#include "zavoglobals.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The layer the outlines go into when it is not a new one: the current layer,
// or the active child of a frame-by-frame switch layer.
ZavoLayer* ImportTarget(ZavoLayer* current, int frame)
{
    if (!current || current->LayerType() != LT_SWITCH)
        return current;
    auto* switchLayer = static_cast<SwitchLayer*>(current);
    if (!switchLayer->IsFBFLayer())
        return current;
    ZavoLayer* child = switchLayer->ActiveChild(frame);
    return child ? child : current;
}

// Scales and centres every point of the mesh into the square from -1 to 1.
// Points that all coincide have no size to scale by: they are only centred.
// The box starts empty, so a drawing lying wholly beyond a million units is
// boxed by its own points.
void FitIntoUnitSquare(M_Mesh& mesh)
{
    constexpr double kHuge = std::numeric_limits<double>::max();
    double lowX = kHuge, lowY = kHuge, highX = -kHuge, highY = -kHuge;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        const PF_Vector2 p = mesh.Point(i)->fPos;
        lowX = std::min(lowX, static_cast<double>(p.x));
        lowY = std::min(lowY, static_cast<double>(p.y));
        highX = std::max(highX, static_cast<double>(p.x));
        highY = std::max(highY, static_cast<double>(p.y));
    }
    const double centreX = (lowX + highX) / 2.0, centreY = (lowY + highY) / 2.0;
    const double size = std::max(highX - lowX, highY - lowY);
    const double k = size > 0.0 ? 2.0 / size : 1.0;
    for (int i = 0; i < mesh.CountPoints(); ++i) {
        M_Point* point = mesh.Point(i);
        const PF_Vector2 fitted(static_cast<float>((point->fPos.x - centreX) * k),
                                static_cast<float>((point->fPos.y - centreY) * k));
        point->fPos = fitted;
        point->fAnimPos.SetValue(0, fitted);
        point->fSelected = false;
    }
}

}  // namespace

void ZavoDoc::ImportIllustrator(const char* path, bool newLayer, rgb_color* fillColour, bool /*readerFlag*/,
                                bool fit, void (*progress)(bool done, float fraction), bool allowLarge)
{
    const auto report = [progress](bool done, float fraction) {
        if (progress)
            progress(done, fraction);
    };
    PF_FileStream stream;
    if (stream.Open(path, "rb") != 0) {
        report(true, 0.0f);
        return;
    }
    ZavoLayer* current = SelLayer();
    ZavoLayer* target = ImportTarget(current, CurrentFrame());
    std::unique_ptr<MeshLayer> made;
    MeshLayer* layer = nullptr;
    if (target && target->LayerType() == LT_VECTOR && !newLayer) {
        layer = static_cast<MeshLayer*>(target);
    } else {
        made = std::make_unique<MeshLayer>();
        made->fNoiseAmp = 6.0f / static_cast<float>(std::max(Height(), 1));
        made->fNoiseScale = 48.0f / static_cast<float>(std::max(Height(), 1));
        made->SetName(PF_Path(path).Name());
        layer = made.get();
    }
    M_Mesh& mesh = layer->fMesh;
    const int oldPoints = mesh.CountPoints(), oldShapes = mesh.CountShapes();
    TextObj reader(&mesh, 0, 1.0f);
    // The reader's alert waits until the import is done: the part read shows
    // behind it in its layer, and the progress has gone.
    const TextObj::IllustratorStop stop = reader.ReadIllustrator(
        stream, Height(), progress ? TextObj::Progress(progress) : TextObj::Progress(), allowLarge);
    if (mesh.CountPoints() == oldPoints) {
        report(true, 1.0f);  // nothing imported: a new layer goes, the document stays as it was
        TextObj::AlertIllustratorStop(stop);
        return;
    }
    if (fillColour)
        for (int s = oldShapes; s < mesh.CountShapes(); ++s)
            mesh.Shape(s)->fMyStyle.fFillCol.SetValue(0, *fillColour);
    if (fit)
        FitIntoUnitSquare(mesh);
    if (made) {
        MeshLayer* added = made.release();
        if (current && current->Parent()) {
            current->Parent()->InsertLayer(added, current, true, true);
        } else {
            added->SetDoc(this);
            Root()->InsertLayer(added, current, true, true);
            added->SetParent(nullptr);
            FullDepthSort();
        }
        added->fQualityFlags &= ~2;
        SetSelLayer(added, false, true);
        if (ZavoGlobals::AutoCenterNewLayers)
            added->AlignWithCamera(CurrentFrame(), this, true);
    }
    SetDirty();
    report(true, 1.0f);
    TextObj::AlertIllustratorStop(stop);
}
