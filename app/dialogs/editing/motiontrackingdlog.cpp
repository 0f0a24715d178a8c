/*
 * Turns the tracked points of a movie layer into keys on the current layer or on its selected
 * bone. Opening the dialog fills the movie popup from the layer's siblings, and each choice of
 * movie refills the two point popups. On save, UpdateData resolves the popups back to live
 * objects, prepares undo and hands over to ApplyLayer or ApplyBone, which walk the track frame by
 * frame. Three time scales meet there: the movie's own frames, document frames and the frames of
 * the keyed layer. The popups' item numbers are the link between menus and objects, so their
 * ranges must not overlap.
 */
#include "motiontrackingdlog.h"

#include "apptext.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_matrix.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_statictext.h"
#include "saturatedframe.h"
#include "trackingpoint.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoview.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
// Below this reference length the points coincide at frame 0 and give no scale.
constexpr float kShortestReference = 1e-6f;

PF_PopupMenu* Popup(const char* title)
{
    auto* popup = new PF_PopupMenu(200, true, kFollow, nullptr);
    popup->SetMenu(new PF_Menu(title));
    return popup;
}

// A popup without a menu answers -1, which lies below each item range, so the callers take it as
// nothing chosen.
int CurrentItem(PF_PopupMenu* popup) { return popup->Menu() ? popup->Menu()->FirstCheckedMsg() : -1; }

// A tracked pixel position of the movie layer in the world at a document
// frame; with `doc`, a top-level movie's transform also carries the camera.
PF_Vector2 WorldPoint(ImageLayer* movie, PF_Vector2 pixel, int documentFrame, ZavoDoc* doc)
{
    // Pixels count from the top left with y downwards, the layer from its centre with y upwards.
    // With an image of 200 by 100 pixels on a layer 4 wide and 2 high, pixel (150, 25) becomes (1,
    // 0.5). Without an image or a size the position goes into the transform unscaled, which also
    // avoids a division by zero.
    PF_Vector2 at = pixel;
    const float w = movie->PixelWidth(), h = movie->PixelHeight();
    if (movie->Image() && w > 0 && h > 0) {
        at.x = (pixel.x - w / 2) / (w / 2) * movie->Width() / 2;
        at.y = -(pixel.y - h / 2) / (h / 2) * movie->Height() / 2;
    }
    PF_Matrix m;
    movie->GetLayerTransform(documentFrame, &m, doc);
    PF_Vector3 p(at.x, at.y, 0);
    m.Transform(p);
    return PF_Vector2(p.x, p.y);
}

float Length(PF_Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A damaged file may hold tracked positions that are no numbers: such a
// frame keys nothing, as keys of them would throw the layer out of the view.
bool Finite(PF_Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Tracking never goes further than kUnlimitedFrames from the start frame; a
// damaged file or a script may claim a longer track (up to the whole int range),
// which is applied over that first span only, so the window keeps answering.
int TrackedLast(TrackingPoint* point)
{
    // The smallest of the three wins: a last frame of 500 over positions that end at 120 gives
    // 120. The callers' loops include this frame, and run not at all when it lies before their
    // start.
    return std::min({point->fLastFrame, point->fAnimPos.Duration(), TrackingPoint::UnlimitedFrom(point->StartFrame())});
}

// Whether the movie still holds the point; none is always held.
bool HoldsPoint(ImageLayer* movie, const TrackingPoint* point)
{
    // The pointers are compared but never followed, so the question may be asked about a point
    // that has been deleted meanwhile.
    if (!point)
        return true;
    for (int i = 0; i < movie->CountTrackingPoints(); ++i)
        if (movie->TrackingPointAt(i) == point)
            return true;
    return false;
}

}  // namespace

int ApplyMotionTrackingPoints(ZavoDoc* doc, PF_Wnd* owner, int kind)
{
    // Without a current layer there is nothing to key: no dialog opens and the caller gets the
    // same answer as after a cancel.
    if (!doc || !doc->SelLayer())
        return PF_Dialog::kCancel;
    auto* dialog = new MotionTrackingDlog(owner, doc, kind);
    return dialog->DoModal();
}

std::vector<ImageLayer*> MotionTrackingDlog::CandidateMovies(ZavoDoc* doc, ZavoLayer* target)
{
    std::vector<ImageLayer*> movies;
    if (!doc || !target)
        return movies;
    // Only layers with the same parent as the target qualify, taken from the group or, at top
    // level, from the document. ApplyLayer relies on this when it writes a movie position straight
    // into the target's translation.
    GroupLayer* parent = target->Parent();
    const int count = parent ? parent->CountLayers() : doc->CountLayers();
    // The limit keeps the menu numbers in range: 49 movies take 8950 to 8998, and kLastMovie is
    // 8999.
    for (int i = 0; i < count && static_cast<int>(movies.size()) < kMaxMovies; ++i) {
        ZavoLayer* layer = parent ? parent->Layer(i) : doc->Layer(i);
        if (!layer || layer == target || layer->LayerType() != LT_IMAGE)
            continue;
        auto* image = static_cast<ImageLayer*>(layer);
        if (image->IsMovieLayer() && image->CountTrackingPoints() > 0)
            movies.push_back(image);
    }
    return movies;
}

void MotionTrackingDlog::Choose(PF_PopupMenu* popup, int item)
{
    if (!popup->Menu())
        return;
    // Unchecking comes first because CurrentItem reads the first checked item: an older check
    // further up the menu would otherwise still count as the choice.
    popup->Menu()->UncheckAll();
    popup->Menu()->SetChecked(item, true);
    popup->RedrawWidget();
}

MotionTrackingDlog::MotionTrackingDlog(PF_Wnd* owner, ZavoDoc* doc, int kind)
    : PF_Dialog(AppText("/Dialogs/MotionTracking/Title=Motion Tracking"), owner),
      fKind(kind),
      fDoc(doc),
      fTarget(doc, doc ? doc->SelLayer() : nullptr)
{
    fWindowName = "MotionTrackingDlog";
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(
        AppText(kind == 0 ? "/Dialogs/MotionTracking/TrackLayerMotion=Track Layer Motion"
                          : "/Dialogs/MotionTracking/TrackBoneMotion=Track Bone Motion"),
        TEXT_LEFT, kFollow, PF_App::gBoldFont));
    column->PushH(ALIGN_TOP, 8);
    column->PushV(ALIGN_RIGHT, 12);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/MotionTracking/MovieLayerToTrack=Movie layer to track:"), TEXT_LEFT, kFollow));
    column->AddChild(new PF_StaticText(
        AppText(kind == 0 ? "/Dialogs/MotionTracking/PrimaryTrackingPoint=Primary tracking point:"
                          : "/Dialogs/MotionTracking/BaseTrackingPoint=Base tracking point:"),
        TEXT_LEFT, kFollow));
    column->AddChild(new PF_StaticText(
        AppText(kind == 0 ? "/Dialogs/MotionTracking/SecondaryTrackingPoint=Secondary tracking point:"
                          : "/Dialogs/MotionTracking/TipTrackingPoint=Tip tracking point:"),
        TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_LEFT, 4);
    // The menus start empty; UpdateData(false) and FillPoints replace them with filled ones.
    fMoviePopup = Popup("Image Layers");
    fPrimary = Popup("Tracking Point");
    fSecondary = Popup("Tracking Point");
    column->AddChild(fMoviePopup);
    column->AddChild(fPrimary);
    column->AddChild(fSecondary);
    column->Pop();
    column->Pop();
    column->AddChild(new PF_StaticText(
        AppText(kind == 0 ? "/Dialogs/MotionTracking/SecondPointOptions=Secondary point tracking options:"
                          : "/Dialogs/MotionTracking/DualPointOptions=Dual point tracking options:"),
        TEXT_LEFT, kFollow));
    column->Indent(32);
    fAngle = new PF_CheckBox(AppText("/Dialogs/MotionTracking/Angle=Angle"), 0, kFollow);
    fScale = new PF_CheckBox(AppText("/Dialogs/MotionTracking/Scale=Scale"), 0, kFollow);
    column->AddChild(fAngle);
    column->AddChild(fScale);
    column->Unindent(32);
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
}

ImageLayer* MotionTrackingDlog::ChosenMovie() const
{
    // Item 8952 stands for fMovies[2]. The entry is looked up anew on each call and may answer
    // null once the layer is gone; the type is tested before the cast.
    const int index = CurrentItem(fMoviePopup) - kFirstMovie;
    ZavoLayer* movie =
        index >= 0 && index < static_cast<int>(fMovies.size()) ? fMovies[static_cast<size_t>(index)].Get() : nullptr;
    return movie && movie->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(movie) : nullptr;
}

TrackingPoint* MotionTrackingDlog::ChosenPoint(PF_PopupMenu* popup) const
{
    ImageLayer* movie = ChosenMovie();
    const int item = CurrentItem(popup);
    // kNone (8901) and the -1 of a missing menu both lie below kFirstPoint (8910), so "None" needs
    // no case of its own.
    if (!movie || item < kFirstPoint)
        return nullptr;
    return movie->GetTrackingPoint(item - kFirstPoint);
}

void MotionTrackingDlog::UpdateData(bool save)
{
    if (save) {
        ImageLayer* movie = ChosenMovie();
        TrackingPoint* primary = ChosenPoint(fPrimary);
        TrackingPoint* secondary = ChosenPoint(fSecondary);
        // The same point twice spans no distance and gives neither angle nor scale, so it counts
        // as a single point. Two "None" choices also meet here and stay null.
        if (secondary == primary)
            secondary = nullptr;
        ZavoLayer* target = fTarget.Get();
        // These checks stand before PrepUndo, so a choice that cannot be applied leaves no undo
        // step and does not mark the document changed. The layer form needs its primary point; the
        // bone form is content with either one.
        if (!movie || !target || (fKind == 0 && !primary) || (fKind == 1 && !primary && !secondary))
            return;
        // The bone command is offered for a layer bound to a rig above it as
        // well: without a rig of its own there is no bone to key.
        if (fKind == 1 && !target->IsBoneType())
            return;
        fDoc->PrepUndo(nullptr, target, false);
        fDoc->SetDirty();
        // Remembered because ApplyBone moves the target through the whole track. Setting the
        // document back to this frame at the end also brings the new keys into view.
        const int frame = fDoc->CurrentFrame();
        if (fKind == 0)
            ApplyLayer(target, movie, primary, secondary);
        else
            ApplyBone(target, movie, primary, secondary);
        fDoc->SetCurFrame(frame, true, kMuteHonoured);
        return;
    }
    fMovies.clear();
    auto* menu = new PF_Menu("Image Layers");
    for (ImageLayer* movie : CandidateMovies(fDoc, fTarget.Get())) {
        // The number is taken from the list's size before the movie is appended, so item
        // kFirstMovie + i always belongs to fMovies[i]. ChosenMovie depends on this.
        menu->AddItem(PF_MenuTextForName(movie->Name()).Buffer(), 0, kFirstMovie + static_cast<int>(fMovies.size()), 0,
                      nullptr);
        fMovies.emplace_back(fDoc, movie);
    }
    fMoviePopup->SetMenu(menu);
    Choose(fMoviePopup, kFirstMovie);
    // The first movie is announced as if the user had picked it, so opening and choosing share one
    // path into FillPoints.
    PF_Message chosen(kFirstMovie);
    HandleMessage(&chosen);
}

void MotionTrackingDlog::FillPoints()
{
    ImageLayer* movie = ChosenMovie();
    auto fill = [movie](PF_PopupMenu* popup, bool withNone) {
        auto* menu = new PF_Menu("Tracking Point");
        if (withNone)
            menu->AddItem(AppText("/Dialogs/MotionTracking/None=None"), 0, kNone, 0, nullptr);
        // At most 40 points take the numbers 8910 to 8949, just below kFirstMovie (8950). One more
        // would be read as a choice of movie in HandleMessage.
        const int count = movie ? std::min(movie->CountTrackingPoints(), kMaxPoints) : 0;
        for (int i = 0; i < count; ++i)
            menu->AddItem(PF_MenuTextForName(movie->TrackingPointAt(i)->Name().Buffer()).Buffer(), 0, kFirstPoint + i, 0, nullptr);
        popup->SetMenu(menu);
    };
    // Only the bone form offers "None" as its first point, since a tip point alone can drive the
    // chain there.
    fill(fPrimary, fKind == 1);
    Choose(fPrimary, kFirstPoint);
    fill(fSecondary, true);
    Choose(fSecondary, kNone);
    // The secondary point has just been set to "None", so both boxes are disabled. The tick in the
    // angle box has no effect until two points are chosen, as the apply methods read the boxes
    // only then.
    fAngle->SetValue(true, true, false);
    fAngle->Enable(false);
    fScale->SetValue(false, true, false);
    fScale->Enable(false);
}

void MotionTrackingDlog::UpdateOptions()
{
    bool enable = CurrentItem(fSecondary) != kNone;
    if (fKind == 1 && CurrentItem(fPrimary) == kNone)
        enable = false;
    fAngle->Enable(enable);
    fScale->Enable(enable);
}

void MotionTrackingDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // A new movie makes the point menus stale, so they are rebuilt and the message ends here.
    // Other messages first refresh the check boxes and then go on to the base class.
    if (what >= kFirstMovie && what <= kLastMovie) {
        FillPoints();
        return;
    }
    UpdateOptions();
    PF_Dialog::HandleMessage(message);
}

void MotionTrackingDlog::ApplyLayer(ZavoLayer* target, ImageLayer* movie, TrackingPoint* primary,
                                    TrackingPoint* secondary)
{
    const long long movieOffset = movie->TotalTimingOffset();
    // Leads from a movie frame to the target's key frame. With a movie offset of 10 and a target
    // offset of 4 it is -6: movie frame 30 is document frame 20 and is keyed at 24. The sums are
    // made in 64 bits and narrowed by Saturated.
    const long long shift = target->TotalTimingOffset() - movieOffset;
    const int first = Saturated(primary->StartFrame() + shift);
    // Depth, scale and rotation are read before the loop because its first key falls on this same
    // frame. Read inside the loop, they would pick up the keys just written and the changes would
    // pile up.
    const float z = target->fTranslation.GetValue(first).z;
    const PF_Vector3 scale0 = target->fScale.GetValue(first);
    const float rotation0 = target->fRotationZ.GetValue(first);
    float length0 = 0, angle0 = 0;
    if (secondary) {
        const PF_Vector2 d0 = secondary->fAnimPos.GetValue(0) - primary->fAnimPos.GetValue(0);
        length0 = Length(d0);
        angle0 = std::atan2(d0.y, d0.x);
    }
    // The translation places the layer among the movie's siblings, which the
    // camera shows alike: the point is taken without it. Only a top-level
    // movie's own transform carries the camera, when given the document.
    ZavoDoc* transformDoc = movie->Parent() || movie->IsImmuneToCamera() ? fDoc : nullptr;
    const int last = TrackedLast(primary);
    // Counted in 64 bits: a track may end on the last frame an int holds.
    for (long long frame = primary->StartFrame(); frame <= last; ++frame) {
        const int f = static_cast<int>(frame);
        const int keyFrame = Saturated(frame + shift);
        const PF_Vector2 p = primary->fAnimPos.GetValue(f);
        if (secondary) {
            const PF_Vector2 d = secondary->fAnimPos.GetValue(f) - p;
            // Pixel y runs downwards, so the current angle is subtracted from the reference. A
            // line that pointed right, (10, 0), and now points up the image, (0, -10), has the
            // angle -pi/2 and adds a quarter turn to rotation0.
            const float rotation = rotation0 + angle0 - std::atan2(d.y, d.x);
            if (fAngle->Value() && std::isfinite(rotation))
                target->fRotationZ.SetValue(keyFrame, rotation);
            // A distance grown from 50 to 75 gives 1.5, so a scale of 2 becomes 3. The quotient
            // may be infinite or no number when length0 is zero; the tests below keep such a value
            // out of the keys.
            const float ratio = Length(d) / length0;
            if (fScale->Value() && length0 >= kShortestReference && std::isfinite(ratio))
                target->fScale.SetValue(keyFrame, PF_Vector3(scale0.x * ratio, scale0.y * ratio, scale0.z * ratio));
        }
        const PF_Vector2 world = WorldPoint(movie, p, Saturated(frame - movieOffset), transformDoc);
        const PF_Vector2 origin = target->Origin();
        // The origin is taken off so that the layer's origin, not its zero point, lands on the
        // tracked point.
        if (Finite(world))
            target->fTranslation.SetValue(keyFrame, PF_Vector3(world.x - origin.x, world.y - origin.y, z));
    }
}

void MotionTrackingDlog::ApplyBone(ZavoLayer* target, ImageLayer* movie, TrackingPoint* primary,
                                   TrackingPoint* secondary)
{
    auto* layer = static_cast<BoneLayer*>(target);
    M_Skeleton* skeleton = layer->Skeleton();
    int boneID = -1;
    // The first selected bone in skeleton order is used; further selected bones are ignored.
    for (int i = 0; i < skeleton->CountBones() && boneID < 0; ++i) {
        if (skeleton->Bone(i) && skeleton->Bone(i)->fSelected)
            boneID = i;
    }
    if (boneID < 0)
        return;
    M_Bone* bone = skeleton->Bone(boneID);
    // The driver sets the span of frames. At least one of the two points is there, as UpdateData
    // has checked.
    TrackingPoint* driver = primary ? primary : secondary;
    const long long movieOffset = movie->TotalTimingOffset();
    const long long shift = target->TotalTimingOffset() - movieOffset;
    const int first = Saturated(driver->StartFrame() + shift);
    // The bone's starting angle and scale are read before the loop puts keys on these channels.
    const float angle0 = bone->fAnimAngle.GetValue(first);
    const float scale0 = bone->fAnimScale.GetValue(first);
    float length0 = 0, reference0 = 0;
    if (primary && secondary) {
        const PF_Vector2 d0 = secondary->fAnimPos.GetValue(0) - primary->fAnimPos.GetValue(0);
        length0 = Length(d0);
        reference0 = std::atan2(d0.y, d0.x);
    }
    // Starts late enough for the first key to fall on frame 1 of the target or later. With a shift
    // of -10 and a track from frame 5, the loop begins at 11 and keys frame 1.
    const long long start = std::max<long long>(driver->StartFrame(), 1 - shift);
    const int last = TrackedLast(driver);
    for (long long frame = start; frame <= last; ++frame) {
        const int f = static_cast<int>(frame);
        const int keyFrame = Saturated(frame + shift);
        const int documentFrame = Saturated(frame - movieOffset);
        // Only the rig is evaluated for each frame: the transforms are read at
        // the frame, and the whole document once per frame held a long track
        // for minutes.
        target->SetCurFrame(documentFrame, false, kMuteHonoured);
        // The rig's layer script runs with each frame and may delete the bone
        // or the movie's tracking points: the tracking ends where they went.
        if (skeleton->Bone(boneID) != bone || !HoldsPoint(movie, primary) || !HoldsPoint(movie, secondary))
            break;
        // Read after SetCurFrame, so that the transform belongs to the frame just evaluated.
        PF_Matrix shown;
        target->GetLayerTransform(documentFrame, &shown, fDoc);
        // Bone positions are in the layer's own plane. The point goes out through the movie's
        // transform and back in through the target's, both taken with the document at the same
        // frame.
        auto intoLayer = [&](TrackingPoint* point) {
            return ZavoView::OntoLayerPlane(shown, WorldPoint(movie, point->fAnimPos.GetValue(f), documentFrame, fDoc));
        };
        if (primary) {
            if (secondary) {
                const PF_Vector2 d = secondary->fAnimPos.GetValue(f) - primary->fAnimPos.GetValue(f);
                const float angle = angle0 + reference0 - std::atan2(d.y, d.x);
                if (fAngle->Value() && std::isfinite(angle))
                    bone->fAnimAngle.SetValue(keyFrame, angle);
                const float scale = scale0 * (Length(d) / length0);
                if (fScale->Value() && length0 >= kShortestReference && std::isfinite(scale))
                    bone->fAnimScale.SetValue(keyFrame, scale);
            }
            // The position is keyed even when no secondary point is set, and independently of the
            // angle and scale boxes. The frame then ends, as inverse kinematics is for a tip point
            // alone.
            if (const PF_Vector2 base = intoLayer(primary); Finite(base))
                bone->fAnimPos.SetValue(keyFrame, base);
            continue;
        }
        const PF_Vector2 tip = intoLayer(secondary);
        if (!Finite(tip))
            continue;
        // The bone's matrix is brought up to date before the solver turns the chain towards the
        // tip. The angles to key are then read from fAngle, not from the animated channel.
        skeleton->UpdateBoneMatrix(boneID);
        skeleton->IKAngleSolver(boneID, tip, 1, false, false);
        bone->fAnimAngle.SetValue(keyFrame, bone->fAngle);
        // A script may set the parents into a ring: the walk meets each bone at most once.
        int steps = skeleton->CountBones();
        for (int id = bone->fParent; id >= 0 && steps-- > 0;) {
            M_Bone* parent = skeleton->Bone(id);
            if (!parent)
                break;
            // Counts the children that follow this parent freely: those with a control parent or
            // with dynamics on at this frame are left out.
            int children = 0;
            for (int i = 0; i < skeleton->CountBones(); ++i) {
                M_Bone* child = skeleton->Bone(i);
                if (child && child->fParent == id && child->fAngleControlParent < 0 && child->fPosControlParent < 0 &&
                    child->fScaleControlParent < 0 && !child->fBoneDynamics.GetValue(keyFrame))
                    ++children;
            }
            // The walk stops before a fork, so a shared parent gets no key. In a chain of hand,
            // forearm and upper arm below a torso with two arms, the torso counts two children and
            // is left alone.
            if (children > 1)
                break;
            parent->fAnimAngle.SetValue(keyFrame, parent->fAngle);
            id = parent->fParent;
        }
    }
}
