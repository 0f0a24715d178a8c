// Bringing an image layer to a frame: the movie frame, motion tracking, the
// tracking channels and the bone-bent warp mesh; its bounds and rig reset.
#include "imagelayer.h"

#include "bonelayer.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_cachedimage.h"
#include "pf_imageops.h"
#include "pf_moviereader.h"
#include "saturatedframe.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// With one of these tools current, BeginBoneBend lets bones bend the layer at document frame 0
// too; with any other tool the mesh stays unbent at that frame.
const char* const kBoneTools[] = {"PF_ManipulateBones", "PF_OffsetBone", "PF_BoneStrength"};
constexpr int kDefaultDivisions = 20;
constexpr int kMinDivisions = 4;

float Length(PF_Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The cut-off keeps a near-zero length from dividing. The fallback matters to TrackPoints: a point
// at rest gets the heading (0, 1), so its search slightly favours growing y.
PF_Vector2 UnitOrDown(PF_Vector2 v)
{
    const float n = Length(v);
    return n < 1e-6f ? PF_Vector2(0.0f, 1.0f) : PF_Vector2(v.x / n, v.y / n);
}

}  // namespace

bool ImageLayer::IsBoneToolName(const PF_String& tool)
{
    return std::any_of(std::begin(kBoneTools), std::end(kBoneTools),
                       [&](const char* name) { return std::strcmp(tool.Buffer(), name) == 0; });
}

// ---- Evaluation -----------------------------------------------------------------------------

void ImageLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    // The smart warp evaluates this layer again after its own frame, so the
    // picture follows the moved shapes.
    if (ZavoLayer* warp = GetDistortionMeshLayer(); warp && warp->LayerType() == LT_VECTOR)
        static_cast<MeshLayer*>(warp)->AddDistortedLayer(this);
    fAudioLevel.SetCurFrame(DocToLayerFrame(frame), muted);
    EvaluateCommonFrame(frame, keepValues, muted);
    if (fImage->fPixels && fIsMovie) {
        const int index = CurMovieFrame();
        // Pixels are read only when the movie frame changes. The old ones must be copied before
        // ReadMovieFrame overwrites fImage, since TrackPoints compares the two pictures; without
        // tracking points the copy is spared.
        if (index != fLoadedMovieFrame) {
            if (!fTrackingPoints.empty() &&
                fPrevFrameImage.Initialize(fImage->fWidth, fImage->fHeight, fImage->fDepth) == 0)
                PF_ImageOps::Blit(fImage.get(), &fPrevFrameImage, 0, 0);
            // Set before the read and whatever its outcome, so a frame that cannot be read is not
            // tried again at each evaluation of the same index.
            fLoadedMovieFrame = index;
            ReadMovieFrame(index, true);
            fImageChanged = true;
        }
    }
    // The search compares colours of 32-bit pixels; frames read at a lower
    // depth for a lower-depth canvas wait until they are read at 32 again.
    if (fImage->fPixels && fPrevFrameImage.fPixels && fImage->fDepth == 32 && fPrevFrameImage.fDepth == 32 &&
        fLoadedMovieFrame < MovieFrameCount() && !fTrackingPoints.empty())
        TrackPoints();
    // Comes after TrackPoints, so that a position just written for this frame is the one
    // evaluated.
    for (const auto& point : fTrackingPoints)
        point->fAnimPos.SetCurFrame(fCurFrame, muted);
    // The script runs before the mesh is built, so the mesh follows what the script changed.
    RunLayerScript();
    if (fWarpMeshActive)
        GenerateWarpMesh(ChooseMeshDivisions());
}

// A tracking point searches a movie frame only right after the one it
// tracked last: a frame jumped over stops its tracking.
bool ImageLayer::DependsOnEarlierFrames() const
{
    if (AudioLayer::DependsOnEarlierFrames())
        return true;
    return fIsMovie && std::any_of(fTrackingPoints.begin(), fTrackingPoints.end(),
                                   [](const std::unique_ptr<TrackingPoint>& point) {
                                       return point->fIsTracking && !point->fLost;
                                   });
}

void ImageLayer::ReportTrackingLeftOut(const TrackingPoint& point, int frame) const
{
    const PF_String line = PF_String::StringWithFormat(
        "Tracking point %s of picture %s lost at frame %d: the searches would compare more than %lld pixel "
        "pairs in one frame",
        point.fName.Buffer(), fImagePath.Name().Buffer(), frame,
        static_cast<long long>(ZavoDocLimits::kMostTrackedPixelPairs));
    ZavoConsole::PrintError(line.Buffer());
}

// While the document is not playing, the mesh has 20 divisions. In playback the count starts from
// the last mesh built and loses 2 per evaluation while the measured rate is under half the
// document's, for example under 12 at 24 fps. GenerateWarpMesh stores the result, so the losses
// add up: 20, 18, 16, down to 4. The count does not climb again until an evaluation outside
// playback.
int ImageLayer::ChooseMeshDivisions() const
{
    if (!fDoc || !fDoc->fPlaying)
        return kDefaultDivisions;
    int n = fWarpMeshDivisions >= kMinDivisions ? fWarpMeshDivisions : kDefaultDivisions;
    if (fDoc->fPlaybackFps > 0.0f && fDoc->fPlaybackFps < fDoc->Fps() / 2.0f)
        n = std::max(kMinDivisions, n - 2);
    return n;
}

// ---- Motion tracking ------------------------------------------------------------------------

// The pixel pairs one point's search compares: every window of the search
// square and the one at the last position.
int64_t ImageLayer::SearchComparisons(int compareRadius, int searchRadius)
{
    // Radii 2 and 3 give a window of 5 x 5 = 25 pixels and 4 * 9 + 1 = 37 positions, so 925 pairs.
    // The products are taken in 64 bits because the radii are plain ints.
    const int64_t window = (2 * int64_t{compareRadius} + 1) * (2 * int64_t{compareRadius} + 1);
    return (4 * int64_t{searchRadius} * searchRadius + 1) * window;
}

// A file can ask for any number of points with searches of any size: past a
// bound on the pixel pairs one document frame compares, the points left are
// lost, and a line says so; a smaller search restarted there goes on.
void ImageLayer::TrackPoints()
{
    const int f = fCurFrame;
    // Sized for the widest window; the clamp of the compare radius below keeps each search within
    // it.
    float weights[2 * TrackingPoint::kMaxRadius + 1];
    std::fill(std::begin(weights), std::end(weights), 1.0f);
    const int docFrame = fDoc ? fDoc->CurrentFrame() : f;
    // The allowance is refilled only when the document frame changes: evaluating the layer again
    // within one frame draws on what is left.
    if (docFrame != fTrackedDocFrame) {
        fTrackedDocFrame = docFrame;
        fTrackingComparisonsLeft = ZavoDocLimits::kMostTrackedPixelPairs;
    }
    for (const auto& owned : fTrackingPoints) {
        TrackingPoint& point = *owned;
        // Needing the frame just before also stops a second evaluation of f from tracking the
        // point twice, as fLastTrackedFrame is f by then. The subtraction is 64-bit, so the lowest
        // int does not wrap.
        if (!point.fIsTracking || point.fLastTrackedFrame != f - 1LL || point.fLastFrame < f || point.fLost)
            continue;
        AnimChannel* keys = point.fAnimPos.EditedChannel();
        const PF_Point current = point.fCurrentPoint;
        const PF_Point last = point.fLastPoint;
        PF_Point found = current;
        float best = 0.0f;
        // A frame with a key, or with keys on both sides, takes its position from the channel and
        // costs no search. Here f - 1 cannot overflow, because it equals fLastTrackedFrame; f + 1
        // needs its own guard.
        const bool fromKeys = keys->HasKey(f) || (keys->HasKey(f - 1) && f < INT_MAX && keys->HasKey(f + 1));
        if (fromKeys) {
            const PF_Vector2 v = point.fAnimPos.GetValue(f);
            found = PF_Point(TrackingPoint::PixelOf(v.x, false), TrackingPoint::PixelOf(v.y, false));
        } else {
            const int r = std::clamp(point.fCompareRadius, 0, TrackingPoint::kMaxRadius);
            const int s = std::clamp(point.fSearchRadius, 0, TrackingPoint::kMaxRadius);
            const int64_t comparisons = SearchComparisons(r, s);
            // A refused search takes nothing from the allowance, so a later point with a smaller
            // one may still run.
            if (comparisons > fTrackingComparisonsLeft) {
                point.fLost = true;
                ReportTrackingLeftOut(point, f);
                continue;
            }
            fTrackingComparisonsLeft -= comparisons;
            // The mark to beat is the window at the last position, without a heading penalty.
            // Candidates must be strictly better, so on a tie the point stays at its current
            // place.
            best = TrackingPoint::DiffImages(*fImage, last.x, last.y, fPrevFrameImage, last.x, last.y, r, weights);
            const PF_Vector2 heading = UnitOrDown(point.fVelocity);
            // The square is half open: a radius of 3 tries offsets -3 to 2, and a radius of 0
            // tries none, which leaves the point where it is.
            for (int y = current.y - s; y < current.y + s; ++y) {
                for (int x = current.x - s; x < current.x + s; ++x) {
                    const PF_Vector2 step = UnitOrDown(
                        PF_Vector2(static_cast<float>(x - last.x), static_cast<float>(y - last.y)));
                    // The cosine between candidate step and heading. A difference of 100 counts as
                    // 100 straight ahead, 125 sideways and 150 backwards, so similar-looking
                    // patches behind the point lose.
                    const float k = step.x * heading.x + step.y * heading.y;
                    const float d = TrackingPoint::DiffImages(*fImage, x, y, fPrevFrameImage, last.x, last.y, r,
                                                              weights) *
                                    (1.0f + 0.25f * (1.0f - k));
                    if (d < best) {
                        best = d;
                        found = PF_Point(x, y);
                    }
                }
            }
            const float speed = Length(point.fVelocity);
            if (speed > 1e-6f) {
                const PF_Vector2 move(static_cast<float>(found.x - current.x), static_cast<float>(found.y - current.y));
                const float l = Length(move);
                const float along = move.x * point.fVelocity.x + move.y * point.fVelocity.y;
                // At a speed of 4 pixels, a move over 20 loses the point, and so does one over 10
                // that turns back. A point at rest skips the test, or it could never start moving.
                // The point is dropped before any key is written.
                if (l > 5.0f * speed || (along < 0.0f && l > speed && l > 10.0f)) {
                    point.fLost = true;
                    continue;
                }
            }
        }
        point.fVelocity =
            PF_Vector2(static_cast<float>(found.x - current.x), static_cast<float>(found.y - current.y));
        point.fLastTrackedFrame = f;
        point.fCurrentPoint = found;
        // Positions that came from keys are not written back, so in-between frames gain no keys of
        // their own.
        if (!fromKeys)
            point.fAnimPos.SetValue(f, PF_Vector2(static_cast<float>(found.x), static_cast<float>(found.y)));
        // fLastPoint is where the next search looks in the previous picture; it moves on only for
        // a frame later than any updated before.
        if (point.fLastUpdateFrame < f) {
            point.fLastUpdateFrame = f;
            point.fLastPoint = point.fCurrentPoint;
        }
        const bool inside = found.x >= 0 && found.x < fImage->fWidth && found.y >= 0 && found.y < fImage->fHeight;
        if (inside) {
            point.fLost = false;
            point.fLastDifference = best;
            continue;
        }
        point.fLost = true;
        // A point that left the picture keeps its pace of the last 4 frames: 8 pixels gained there
        // put a key 2000 pixels further on, 1000 frames later, which is still 2 per frame.
        // Saturated holds both frame numbers in the int range.
        const PF_Vector2 now = point.fAnimPos.GetValue(f);
        const PF_Vector2 before = point.fAnimPos.GetValue(Saturated(f - 4LL));
        point.fAnimPos.SetValue(Saturated(f + 1000LL), PF_Vector2(now.x + (now.x - before.x) * 250.0f,
                                                     now.y + (now.y - before.y) * 250.0f));
    }
}

// ---- Bones and the warp mesh ----------------------------------------------------------------

PF_Vector2 ImageLayer::BoneBend::Apply(float x, float y) const
{
    if (!bends)
        return PF_Vector2(x, y);
    // The bones work in the space m leads to, so the point goes there, is bent, and returns by the
    // inverse. The skeleton is not null here, as bends is set only with one.
    PF_Vector3 p(x, y, 0.0f);
    m.Transform(p);
    PF_Vector2 moved(p.x, p.y);
    skeleton->FlexiTransform(moved, moved);
    PF_Vector3 back(moved.x, moved.y, 0.0f);
    inverse.Transform(back);
    return PF_Vector2(back.x, back.y);
}

// Each call needs a matching EndBoneBend, because the bone subset is switched on in the bone
// layer's own skeleton, not in a copy. The result points into that skeleton and must not outlive
// it.
ImageLayer::BoneBend ImageLayer::BeginBoneBend(ZavoDoc* doc, int frame)
{
    BoneBend bend;
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    bend.skeleton = bones ? &bones->fSkeleton : nullptr;
    const bool active = bend.skeleton && doc && (doc->CurrentFrame() != 0 || IsBoneToolName(doc->fCurrentTool));
    if (active)
        GetControllingBoneAncestorTransform(frame, &bend.m, doc);
    else
        GetLayerTransform(frame, &bend.m, doc);
    bend.inverse = bend.m;
    bend.inverse.Invert();
    if (bend.skeleton && FlexiBoneCount() > 0) {
        bend.skeleton->EnableFlexiBoneSet(FlexiBoneIds(), fFlexiBoneElbow);
        bend.elbow = bend.skeleton->fFlexiElbow;
    }
    // Other values of fParentBone leave points unbent, even though the transform and the bone
    // subset were set up.
    bend.bends = active && (fParentBone == -3 || (fParentBone == -2 && ZavoGlobals::FBXPreviewActive()));
    return bend;
}

void ImageLayer::EndBoneBend(const BoneBend& bend)
{
    if (bend.skeleton)
        bend.skeleton->EnableFlexiBoneSet(nullptr, false);
}

void ImageLayer::GenerateWarpMesh(int divisions)
{
    if (!fDoc || divisions < 1)
        return;
    // 20 divisions make 21 x 21 = 441 vertices. The vector only grows, so after a coarser mesh its
    // tail holds old vertices: fWarpMeshDivisions, not the vector's size, tells how many count.
    const size_t count = static_cast<size_t>(divisions + 1) * static_cast<size_t>(divisions + 1);
    if (fWarpMeshVertices.size() < count)
        fWarpMeshVertices.resize(count);
    fWarpMeshDivisions = divisions;
    const float umin = fImageCropped ? fCroppingBounds.fMin.x : 0.0f;
    const float vmin = fImageCropped ? fCroppingBounds.fMin.y : 0.0f;
    const float umax = fImageCropped ? fCroppingBounds.fMax.x : 1.0f;
    const float vmax = fImageCropped ? fCroppingBounds.fMax.y : 1.0f;
    const BoneBend bend = BeginBoneBend(fDoc, LayerToDocFrame(fCurFrame));
    const float step = 1.0f / static_cast<float>(divisions);
    size_t i = 0;
    // Summed float steps may end a little off 1, so the limit has some slack to keep the last row
    // and column, while the test of i stops any write past the grid. Vertices are stored row by
    // row.
    for (float t = 0.0f; t < 1.0001f && i < count; t += step) {
        for (float s = 0.0f; s < 1.0001f && i < count; s += step) {
            const float u = umin + s * (umax - umin);
            const float v = vmin + t * (vmax - vmin);
            // Layer space has its origin at the picture's centre and y against v: u = 0, v = 0
            // lands at (-fWidth / 2, fHeight / 2).
            const PF_Vector2 p = bend.Apply(fWidth * (u - 0.5f), fHeight * (0.5f - v));
            fWarpMeshVertices[i++] = WarpMeshVertex{p.x, p.y, u, v};
        }
    }
    EndBoneBend(bend);
}

// Both arguments are ignored: the box is that of the unbent picture at any frame.
PF_BBox ImageLayer::Bounds(int, bool)
{
    // From the corners: a picture whose size is not known yet (negative) still
    // gets a box whose minimum lies below its maximum, and its crop narrows it.
    const float w = std::abs(fWidth), h = std::abs(fHeight);
    PF_BBox box;
    box.fMin = PF_Vector3(-w / 2.0f, -h / 2.0f, 0.0f);
    box.fMax = PF_Vector3(w / 2.0f, h / 2.0f, 0.0f);
    box.fEmpty = false;
    if (fImageCropped) {
        box.fMin.x += fCroppingBounds.fMin.x * w;
        // The crop's y runs against the layer's, so its maximum trims the box's minimum. With h =
        // 2 and a crop from 0.25 to 1, y goes from -1 to 0.5.
        box.fMin.y += (1.0f - fCroppingBounds.fMax.y) * h;
        box.fMax.x -= (1.0f - fCroppingBounds.fMax.x) * w;
        box.fMax.y -= fCroppingBounds.fMin.y * h;
    }
    return box;
}

void ImageLayer::ResetAllRigging()
{
    ClearFlexiBoneSubset();
    fFlexiBoneElbow = false;
    // The value under which BeginBoneBend lets the skeleton bend the layer without further
    // conditions on the parent.
    fParentBone = -3;
}
