// The body-part layers of each view, stacked so that the parts overlap as
// the view shows them: generated empty layers the bodies draw into, copies
// of part documents fitted to the skeleton, and patches over the joints.
#include "characterwizard.h"
#include "characterwizard_p.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavodoclimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using CharacterGeometry::Affine;
using CharacterGeometry::Project;

namespace {

using Names = std::vector<std::string>;

// Bytes of 128 and above are never white space: they belong to UTF-8 characters.
constexpr const char* kAsciiWhiteSpace = " \t\n\v\f\r";

// One row of the part table: a "key path=default" request for the layer's name and the bone the
// layer follows. With -1 the layer gets no parent bone of its own, because the group or switch
// around it carries the bone.
struct PartSpec {
    const char* name;
    int bone;  // a bone role, or -1
};

// Indexed by PartRole, so the rows must stay in the order of that enum; a row out of place would
// give a part another part's name and bone. The pelvis and the belt both follow the abdomen bone.
const PartSpec kParts[CharacterWizard::kPartRoles] = {
    {"/CharacterWizard/Pelvis=Pelvis", CharacterWizard::kAbdomen},
    {"/CharacterWizard/Torso=Torso", CharacterWizard::kTorso},
    {"/CharacterWizard/Head=Head", -1},
    {"/CharacterWizard/Belt=Belt", CharacterWizard::kAbdomen},
    {"/CharacterWizard/UpperArmL=Upper Arm L", CharacterWizard::kUpperArmL},
    {"/CharacterWizard/ForearmL=Forearm L", CharacterWizard::kForearmL},
    {"/CharacterWizard/HandL=Hand L", -1},
    {"/CharacterWizard/UpperArmR=Upper Arm R", CharacterWizard::kUpperArmR},
    {"/CharacterWizard/ForearmR=Forearm R", CharacterWizard::kForearmR},
    {"/CharacterWizard/HandR=Hand R", -1},
    {"/CharacterWizard/ThighL=Thigh L", CharacterWizard::kThighL},
    {"/CharacterWizard/ShinL=Shin L", CharacterWizard::kShinL},
    {"/CharacterWizard/FootL=Foot L", CharacterWizard::kFootL},
    {"/CharacterWizard/ThighR=Thigh R", CharacterWizard::kThighR},
    {"/CharacterWizard/ShinR=Shin R", CharacterWizard::kShinR},
    {"/CharacterWizard/FootR=Foot R", CharacterWizard::kFootR},
};

// The layer names a part document is searched for, by view (1 to 5).
Names LimbNames(const char* side, CharacterDirection d)
{
    // The order of the names is the order of preference. For the left limb in Front 3/4 that is
    // "Left Front 3/4", then "Left Side", then "Left Front", and the first one present in the
    // document is taken.
    const auto n = [side](const char* view) { return std::string(side) + " " + view; };
    switch (d) {
    case DIRECTION_FRONT: return {n("Front")};
    case DIRECTION_FRONT_34: return {n("Front 3/4"), n("Side"), n("Front")};
    case DIRECTION_SIDE: return {n("Side"), n("Front")};
    case DIRECTION_BACK_34: return {n("Back 3/4"), n("Side"), n("Front")};
    default: return {n("Back")};
    }
}

Names HeadNames(CharacterDirection d)
{
    switch (d) {
    case DIRECTION_FRONT: return {"Front", "Side"};
    case DIRECTION_FRONT_34: return {"Front 3/4", "Side", "Front"};
    case DIRECTION_SIDE: return {"Side", "Front"};
    case DIRECTION_BACK_34: return {"Back 3/4", "Side", "Front"};
    default: return {"Back", "Front", "Side"};
    }
}

const char* HairName(CharacterDirection d)
{
    // Indexed directly by the view, so the array must keep the numbering of CharacterDirection and
    // d must lie within 0 to 5. Hair has one name per view and no fallback, so a document without
    // that name gives no hair.
    const char* names[] = {"", "Hair Front", "Hair Front 3/4", "Hair Side", "Hair Back 3/4", "Hair Back"};
    return names[d];
}

Names FaceNames(CharacterDirection d, bool nose)
{
    switch (d) {
    case DIRECTION_FRONT: return {"Front"};
    case DIRECTION_FRONT_34: return {"Front 3/4", "Side", "Front"};
    case DIRECTION_SIDE: return {"Side", "Front"};
    // A nose does not fall back to its back drawing here, while a mouth does: without a "Back 3/4"
    // layer the nose is left out.
    case DIRECTION_BACK_34: return nose ? Names{"Back 3/4"} : Names{"Back 3/4", "Back"};
    default: return {"Back"};
    }
}

Names EyeNames(const char* side, CharacterDirection d)
{
    const bool left = std::strcmp(side, "Left") == 0;
    switch (d) {
    case DIRECTION_FRONT: return {left ? "Left Front" : "Right Front"};
    case DIRECTION_FRONT_34:
        return left ? Names{"Left Front 3/4", "Left Side", "Left Front"}
                    : Names{"Right Front 3/4", "Right Side", "Right Front"};
    // In profile one eye shows, the right one. The empty list for the left eye makes the search
    // find nothing, which leaves that eye out.
    case DIRECTION_SIDE: return left ? Names{} : Names{"Right Side", "Right Front"};
    case DIRECTION_BACK_34: return left ? Names{"Left Back 3/4", "Left Back"} : Names{"Right Back 3/4", "Right Back"};
    default: return {left ? "Left Back" : "Right Back"};
    }
}

Names PropNames(CharacterDirection d)
{
    switch (d) {
    case DIRECTION_FRONT: return {"Front"};
    case DIRECTION_FRONT_34: return {"Front 3/4", "Side", "Front"};
    case DIRECTION_SIDE: return {"Side", "Front"};
    case DIRECTION_BACK_34: return {"Back 3/4", "Side", "Front"};
    default: return {"Back", "Front"};
    }
}

// The first top-level layer of `doc` named `name`, ASCII white space at
// either end of its own name ignored.
ZavoLayer* FindPartLayer(ZavoDoc* doc, const char* name)
{
    // A null document counts as "not found", so callers can pass a part document that was not
    // chosen without testing it first.
    if (!doc || !name)
        return nullptr;
    for (int i = 0; i < doc->CountLayers(); ++i) {
        ZavoLayer* layer = doc->Layer(i);
        std::string own = layer->Name();
        const size_t first = own.find_first_not_of(kAsciiWhiteSpace);
        const size_t last = own.find_last_not_of(kAsciiWhiteSpace);
        // A name of nothing but white space has no first character to keep, and substr would throw
        // on npos, so it becomes an empty string. The comparison that follows is exact, including
        // upper and lower case.
        own = first == std::string::npos ? std::string() : own.substr(first, last - first + 1);
        if (own == name)
            return layer;
    }
    return nullptr;
}

// A copy of the first layer found by the names; none when none is found or
// when the copy does not fit, so that the part is left out.
ZavoLayer* FirstFound(ZavoDoc* doc, const Names& names, const std::function<bool(const ZavoLayer&)>& fits)
{
    // The first name that matches settles the search: if that layer does not fit, the later names
    // are not tried. The fit is tested before duplicating, so a refusal leaves no copy to delete.
    // The caller owns the copy that is returned.
    for (const std::string& name : names)
        if (ZavoLayer* part = FindPartLayer(doc, name.c_str()))
            return fits(*part) ? part->DuplicateLayer() : nullptr;
    return nullptr;
}

// A copy's translation is cleared to one key and set at frame 0; its scale
// grows by the factor.
void PlaceCopy(ZavoLayer* copy, PF_Vector3 at, float factor)
{
    // Subtracting the layer's origin puts the origin itself, not the layer's zero point, on the
    // target. With an origin of (0.1, 0) and a target of (0.5, 0.2) the translation becomes (0.4,
    // 0.2).
    const PF_Vector2 origin = copy->Origin();
    copy->fTranslation.Clear(0);
    copy->fTranslation.SetValue(0, PF_Vector3(at.x - origin.x, at.y - origin.y, at.z));
    // The factor multiplies the scale the artwork already has, so a layer saved at 2 and placed
    // with a factor of 0.05 ends at 0.1.
    const PF_Vector3 scale = copy->fScale.GetValue(0);
    copy->fScale.SetValue(0, PF_Vector3(scale.x * factor, scale.y * factor, scale.z * factor));
}

}  // namespace

// Unlike the part copies made while building, this one is not checked against the layer limits,
// and it keeps its own name, position and scale.
ZavoLayer* CharacterWizard::DuplicateLayer(ZavoDoc* doc, const char* name)
{
    ZavoLayer* part = FindPartLayer(doc, name);
    return part ? part->DuplicateLayer() : nullptr;
}

// Adds up what the tree will hold if the copy goes in, then compares the count and the depth with
// the limits. It must be asked before each copy is made, since each answer depends on the layers
// already in the tree or pending.
bool CharacterWizard::CopyFits(const ZavoLayer& part, const BoneLayer& view, size_t levelsBelow,
                               size_t pending) const
{
    // The character is not in the document yet: its top layer goes in beside
    // the current layer.
    const ZavoLayer* top = &view;
    // The view is at level 1 when it stands alone and at level 2 inside a switch layer. The loop
    // also leaves `top` at the root, whose whole tree, with the views built so far, is counted
    // below.
    size_t viewLevel = 1;
    for (; top->Parent(); top = top->Parent())
        ++viewLevel;
    const ZavoDoc::LayerTreeShape copied = ZavoDoc::MeasureLayerTree(part);
    // The full allowance is reserved for the current view too, although some of its layers may
    // already be in the tree, so the estimate errs on the high side. With five views left it
    // reserves 5 * 34 = 170 layers. A new layer or patch in a view builder may require raising
    // kMostLayersOfAView.
    const size_t generated = kMostLayersOfAView * static_cast<size_t>(std::max(fViewsToBuild, 1));
    const size_t added = ZavoDoc::MeasureLayerTree(*top).count + pending + copied.count + generated;
    // For a face part in a view inside a switch this is 2 + 1 + 1 = 4 when the copy is a single
    // layer: switch, view, head group, copy.
    const size_t height = viewLevel + levelsBelow + copied.height;
    if (!fTargetDoc)
        return added <= ZavoDocLimits::kMaxLayers && height <= ZavoDocLimits::kMaxLayerDepth;
    const ZavoLayer* current = fTargetDoc->SelLayer();
    // The character becomes a sibling of the current layer and so starts at that layer's level.
    // Without a current layer, or with one at the top of the document, it starts at level 1.
    const size_t level = current && current->Parent() ? ZavoDoc::LevelOf(*current) : 1;
    return fTargetDoc->MayTakeLayers(added, height, level, "CharacterWizard:CopyPart");
}

// Makes an empty layer, records it under its role for later steps to find, and replaces the
// pointer left by the previous view. It is not in the tree yet: the caller must append it. `bone`
// is a bone role, which fBoneIDs turns into the skeleton's own ID.
MeshLayer* CharacterWizard::MakePartLayer(PartRole role, int bone)
{
    auto* layer = new MeshLayer;
    layer->SetScaleCompensation(ScaleCompensation);
    if (bone >= 0)
        layer->SetLayerParentBone(fBoneIDs[bone]);
    layer->SetName(Text(kParts[role].name));
    fPartLayers[role] = layer;
    return layer;
}

void CharacterWizard::AppendTo(GroupLayer* group, ZavoLayer* layer)
{
    // With no neighbour given, the layer goes on top of those already in the group, so the order
    // of the calls in the view builders is the stacking order.
    group->InsertLayer(layer, nullptr, false, true);
}

void CharacterWizard::CreateHand(BoneLayer* view, bool left, CharacterDirection direction)
{
    const PartRole role = left ? kPartHandL : kPartHandR;
    const int bone = left ? kHandL : kHandR;
    const char* name = Text(kParts[role].name);
    if (fHandDoc) {
        // A copied hand is not a layer to draw into, so the role is emptied. Otherwise it would
        // still point at the layer of an earlier view. It stays empty when no copy is found.
        fPartLayers[role] = nullptr;
        ZavoLayer* copy = FirstFound(fHandDoc, LimbNames(left ? "Left" : "Right", direction),
                                     [&](const ZavoLayer& part) { return CopyFits(part, *view, 0, 0); });
        if (!copy)
            return;
        const M_Bone* b = fBones[bone];
        const PF_Vector2 base = Project(b->fRestMatrix, 0, 0);
        const PF_Vector2 tip = Project(b->fRestMatrix, b->fLength, 0);
        // Turns artwork drawn pointing up onto the direction of the bone, on top of any rotation
        // it has. A bone pointing straight up gives atan2(0, 1) = 0; one pointing along +x gives
        // atan2(-1, 0), a quarter turn clockwise.
        copy->fRotationZ.SetValue(0, copy->fRotationZ.GetValue(0) + std::atan2(-(tip.x - base.x), tip.y - base.y));
        // The factor of one half makes artwork 2 units long come out exactly HandLength long,
        // provided its own scale is 1.
        PlaceCopy(copy, PF_Vector3(base.x, base.y, 0), 0.5f * HandLength.value);
        copy->SetLayerParentBone(fBoneIDs[bone]);
        copy->SetName(name);
        AppendTo(view, copy);
        ApplyStyle(copy);
        return;
    }
    // The generated hand sits in a switch layer that follows the bone, so the mesh itself gets
    // none. Both carry the same name.
    MeshLayer* hand = MakePartLayer(role, -1);
    auto* holder = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    holder->SetName(name);
    holder->SetLayerParentBone(fBoneIDs[bone]);
    AppendTo(holder, hand);
    // The switch picks its child by name, so the mesh is named and inserted before it is selected
    // at frame 0.
    holder->SetValue(0, hand->Name());
    AppendTo(view, holder);
}

void CharacterWizard::CreateFoot(BoneLayer* view, bool left, CharacterDirection direction)
{
    const PartRole role = left ? kPartFootL : kPartFootR;
    const int bone = left ? kFootL : kFootR;
    if (fFeetDoc) {
        fPartLayers[role] = nullptr;
        ZavoLayer* copy = FirstFound(fFeetDoc, LimbNames(left ? "Left" : "Right", direction),
                                     [&](const ZavoLayer& part) { return CopyFits(part, *view, 0, 0); });
        if (!copy)
            return;
        // The back view lays its ankle patch on the foot instead of the shin, so it needs the copy
        // recorded as a mesh layer. The type test makes the cast valid; for other types the role
        // stays empty and that patch is skipped.
        if (direction == DIRECTION_BACK && copy->LayerType() == LT_VECTOR)
            fPartLayers[role] = static_cast<MeshLayer*>(copy);
        // Only position and size are fitted. Unlike a hand, a foot keeps the rotation it was drawn
        // with.
        const PF_Vector2 base = Project(fBones[bone]->fRestMatrix, 0, 0);
        PlaceCopy(copy, PF_Vector3(base.x, base.y, 0), 0.5f * FootLength.value);
        copy->SetLayerParentBone(fBoneIDs[bone]);
        copy->SetName(Text(kParts[role].name));
        AppendTo(view, copy);
        ApplyStyle(copy);
        return;
    }
    AppendTo(view, MakePartLayer(role, bone));
}

// Gathers face parts, head, hair and prop in one group that follows a single bone. The copies are
// made first and stacked afterwards, because their order depends on the view. `appendFirst`
// decides whether the group enters the view before or after it is filled, which also changes how
// its layers are counted in `fits`.
GroupLayer* CharacterWizard::CreateHeadGroup(BoneLayer* view, CharacterDirection d, bool appendFirst)
{
    auto* group = new GroupLayer;
    group->SetName(Text("/CharacterWizard/Head=Head"));
    group->SetScaleCompensation(ScaleCompensation);
    const bool creature = CharacterType == kCreature;
    if (appendFirst)
        AppendTo(view, group);
    fPartLayers[kPartHead] = nullptr;
    if (creature) {
        group->SetLayerParentBone(fBoneIDs[kTorso]);
        // A creature has no separate head, so its group hangs on the torso and is shifted along
        // it. With a head fraction of 0.3 and a torso of 0.4 the shift is 0.3 - 0.1 = 0.2.
        group->fTranslation.SetValue(0, PF_Vector3(0, fHeadFraction - 0.25f * fBones[kTorso]->fLength, 0));
    } else {
        group->SetLayerParentBone(fBoneIDs[kHead]);
    }
    // The face runs along the head, or along the torso of a creature.
    const M_Bone* face = fBones[creature ? kTorso : kHead];
    // Lengths along the face are measured against the reach and most sideways ones against the
    // width. For a normal head both equal the head bone's length. A creature with shoulders 0.4,
    // arms 0.05 and belly 0.6 gets a width of 1.5 * max(0.25, 0.3) = 0.45.
    const float reach = creature ? face->fLength + fHeadFraction : face->fLength;
    const float faceWidth = creature ? 1.5f * std::max(0.5f * ShoulderWidth.value + ArmWidth.value,
                                                       0.5f * BellyWidth.value)
                                     : face->fLength;
    const float sizeFactor = creature ? fTorsoFraction : fHeadFraction;
    const float E = EyeSpacing.value, C = FacialHorizontalCorrection.value, Wf = faceWidth, Lf = reach;
    // Height 0 is the base of the face and 1 its top, with the point found by interpolation. For a
    // base at y 0.8, a top at 1.0 and height 0.25 it is 0.85; a vertical correction of 0.1 then
    // adds 0.1 * 0.2, giving 0.87.
    const auto placeFace = [&](ZavoLayer* copy, float height, float size, PF_Vector2 offset) {
        const PF_Vector3 b = Affine(face->fRestMatrix, 0, 0);
        const PF_Vector3 t = Affine(face->fRestMatrix, Lf, 0);
        const PF_Vector3 P(b.x + height * (t.x - b.x), b.y + height * (t.y - b.y), b.z + height * (t.z - b.z));
        PlaceCopy(copy, PF_Vector3(P.x + offset.x, P.y + offset.y + Lf * FacialVerticalCorrection.value, P.z),
                  size * sizeFactor);
    };
    const bool turned = d == DIRECTION_FRONT_34 || d == DIRECTION_BACK_34;
    // The horizontal correction acts in the turned and side views. In the straight front and back
    // views the face stays centred.
    const float shift = turned ? 0.475f * C * Wf : (d == DIRECTION_SIDE ? C * Wf : 0.0f);
    // `side` matters in profile alone: the nose is given 0.45 and the mouth 0.4, so the nose sits
    // further out. In 3/4 views both use 0.19 of the width.
    const auto mouthOffset = [&](float side) -> PF_Vector2 {
        if (turned) return {0.19f * Wf + shift, 0};
        if (d == DIRECTION_SIDE) return {side * Wf + shift, 0};
        return {0, 0};
    };
    // The character's left eye lies at +x from the front and at -x from the back. With spacing 0.4
    // and reach 0.2 the eyes sit 0.04 either side of the middle. The 3/4 views measure the spacing
    // by the width and tilt the pair slightly, in opposite directions front and back.
    const auto eyeOffset = [&](bool left) -> PF_Vector2 {
        const float sign = left ? 1.0f : -1.0f;
        switch (d) {
        case DIRECTION_FRONT: return {sign * 0.5f * E * Lf, 0};
        case DIRECTION_FRONT_34: return {0.17f * Wf + sign * 0.5f * E * Wf + shift, sign * 0.03f * E * Lf};
        // Ignores `left`, since the left eye has no names in this view. A wider spacing moves the
        // remaining eye back from the front edge of the face.
        case DIRECTION_SIDE: return {0.475f * Wf - 0.5f * E * Wf + shift, 0};
        case DIRECTION_BACK_34: return {0.17f * Wf + sign * 0.5f * E * Wf + shift, -sign * 0.03f * E * Lf};
        default: return {-sign * 0.5f * E * Lf, 0};
        }
    };
    // A creature's face lies on its torso, so it is left out altogether when seen from behind.
    const bool faceLooked = !(creature && (d == DIRECTION_BACK || d == DIRECTION_BACK_34));
    std::vector<ZavoLayer*> faceParts;
    ZavoLayer* head = nullptr;
    ZavoLayer* hair = nullptr;
    // Copies wait outside the group until they are stacked, and the group
    // outside the view until it is appended.
    const auto fits = [&](const ZavoLayer& part) {
        // Layers that already have a parent are reached from the view or the group and must not be
        // counted twice. The sum therefore takes the group while it is outside the view, and those
        // copies still waiting. The lambda captures by reference, so it sees copies added after it
        // was defined.
        size_t pending = group->Parent() ? 0 : ZavoDoc::MeasureLayerTree(*group).count;
        for (const ZavoLayer* waiting : faceParts)
            pending += waiting->Parent() ? 0 : ZavoDoc::MeasureLayerTree(*waiting).count;
        if (head && !head->Parent())
            pending += ZavoDoc::MeasureLayerTree(*head).count;
        return CopyFits(part, *view, 1, pending);
    };
    const auto addFace = [&](ZavoDoc* doc, const Names& names, const char* key, float height, float size,
                             PF_Vector2 offset) {
        ZavoLayer* copy = faceLooked ? FirstFound(doc, names, fits) : nullptr;
        if (!copy)
            return;
        copy->SetName(Text(key));
        placeFace(copy, height, size, offset);
        // From here the list alone holds the copy until stacking, so a return between these calls
        // and the stacking would leak it.
        faceParts.push_back(copy);
    };
    // The order of these four calls is the stacking order of the face: mouth, left eye, nose,
    // right eye, each above the one before.
    addFace(fMouthDoc, FaceNames(d, false), "/CharacterWizard/Mouth=Mouth", MouthHeight.value, MouthSize.value,
            mouthOffset(0.4f));
    addFace(fEyesDoc, EyeNames("Left", d), "/CharacterWizard/EyeL=Eye L", EyeHeight.value, EyeSize.value,
            eyeOffset(true));
    addFace(fNoseDoc, FaceNames(d, true), "/CharacterWizard/Nose=Nose", NoseHeight.value, NoseSize.value,
            mouthOffset(0.45f));
    addFace(fEyesDoc, EyeNames("Right", d), "/CharacterWizard/EyeR=Eye R", EyeHeight.value, EyeSize.value,
            eyeOffset(false));

    if (!creature) {
        const PF_Vector3 at = Affine(fBones[kHead]->fRestMatrix, 0, 0);
        if (fHeadDoc) {
            head = FirstFound(fHeadDoc, HeadNames(d), fits);
            // The head found just before is still outside the group, which is why `fits` counts it
            // while the hair is being checked.
            hair = FirstFound(fHeadDoc, Names{HairName(d)}, fits);
            for (ZavoLayer* copy : {head, hair})
                if (copy)
                    PlaceCopy(copy, at, 0.5f * fHeadFraction);
            if (head)
                head->SetName(Text("/CharacterWizard/Head=Head"));
            if (hair)
                hair->SetName(Text("/CharacterWizard/Hair=Hair"));
        } else {
            // The mesh gets no bone because the group already follows the head bone.
            head = MakePartLayer(kPartHead, -1);
        }
    }
    const auto appendStyled = [&](ZavoLayer* layer) {
        AppendTo(group, layer);
        ApplyStyle(layer);
    };
    // From the front the face lies over the head; from behind the head is stacked last and covers
    // it.
    if (d == DIRECTION_FRONT) {
        if (head) appendStyled(head);
        for (ZavoLayer* part : faceParts) appendStyled(part);
    } else if (d == DIRECTION_BACK || d == DIRECTION_BACK_34) {
        for (ZavoLayer* part : faceParts) appendStyled(part);
        if (head) appendStyled(head);
    } else {
        for (ZavoLayer* part : faceParts) appendStyled(part);
        if (head) {
            // Placed by the first face part instead of at the end of the group. Without face parts
            // the neighbour is null and the head is simply appended.
            group->InsertLayer(head, group->CountLayers() > 0 ? group->Layer(0) : nullptr, false, true);
            ApplyStyle(head);
        }
    }
    if (hair)
        appendStyled(hair);
    // By now all other copies are in the group, so `fits` counts them through it. The prop goes on
    // top of them, and a creature gets one even in views that leave out its face.
    if (ZavoLayer* prop = FirstFound(fHeadPropDoc, PropNames(d), fits)) {
        const M_Bone* bone = fBones[creature ? kTorso : kHead];
        float Sp = fHeadFraction, Lp = bone->fLength;
        if (creature) {
            const float r = std::max(0.5f * ShoulderWidth.value + ArmWidth.value, 0.5f * BellyWidth.value);
            const float Lt = bone->fLength;
            // The top of the torso outline, summed as the outline sums it.
            Sp = fHeadFraction + r < Lt ? (Lt - r) + r : fHeadFraction + r;
            // The prop sits inside the group, whose own upward shift must be taken off again. With
            // an outline top of 0.55 and a shift of -0.025 the reach is 0.575.
            Lp = Sp - group->fTranslation.GetValue(0).y;
        }
        const PF_Vector3 b = Affine(bone->fRestMatrix, 0, 0), t = Affine(bone->fRestMatrix, Lp, 0);
        const float h = HeadPropHeight.value;
        prop->SetName(Text("/CharacterWizard/HeadProp=Head Prop"));
        PlaceCopy(prop, PF_Vector3(b.x + h * (t.x - b.x), b.y + h * (t.y - b.y), b.z + h * (t.z - b.z)),
                  HeadPropSize.value * Sp);
        appendStyled(prop);
    }
    if (!appendFirst)
        AppendTo(view, group);
    return group;
}

// Starts each view: the measures and the skeleton must be ready, because the patch sizes and the
// placement of the copies are read from them.
CharacterWizard::ViewBuild CharacterWizard::BeginView(BoneLayer* view)
{
    // A figure without clothes, or a creature, makes no belt, so the pointer from an earlier view
    // must not survive.
    fPartLayers[kPartBelt] = nullptr;
    fSkeleton->UpdateBoneMatrix(-1);
    ViewBuild build;
    build.view = view;
    build.clothed = PantsType != 0 || ShirtType != 0;
    build.creature = CharacterType == kCreature;
    // Patches are half as large again as the limb width at the joint: a shoulder width of 0.04
    // gives 0.06.
    build.shoulder = 1.5f * fArmWidths[0];
    build.elbow = 1.5f * fArmWidths[1];
    build.wrist = 1.5f * fArmWidths[2];
    build.hip = 1.5f * fLegWidths[0];
    build.knee = 1.5f * fLegWidths[1];
    build.ankle = 1.5f * fLegWidths[2];
    build.joint = std::max({0.5f * ShoulderWidth.value + ArmWidth.value, fBones[kAbdomen]->fLength,
                            fBones[kTorso]->fLength});
    return build;
}

MeshLayer* CharacterWizard::MakeRole(PartRole role)
{
    return MakePartLayer(role, kParts[role].bone);
}

// The target role must have been made in this view, but it need not be in the tree yet. Usually it
// is the lower of the two parts that meet at the joint.
void CharacterWizard::Patch(const ViewBuild& build, PartRole target, int bone, float size)
{
    AddPatchLayer(build.view, fPartLayers[target], fBoneIDs[bone], size);
}

void CharacterWizard::AppendBelt(const ViewBuild& build)
{
    if (!build.creature && build.clothed)
        AppendTo(build.view, MakeRole(kPartBelt));
}

void CharacterWizard::CreateBackArtworkLayers(BoneLayer* view)
{
    const ViewBuild b = BeginView(view);
    const CharacterDirection d = DIRECTION_BACK;
    MeshLayer* pelvis = MakeRole(kPartPelvis);
    MeshLayer* torso = MakeRole(kPartTorso);
    for (bool left : {false, true}) {
        MeshLayer* upper = MakeRole(left ? kPartUpperArmL : kPartUpperArmR);
        // From behind, the hand and forearm lie under the upper arm, so the elbow patch takes the
        // forearm as its target and comes after the upper arm is appended.
        AppendTo(view, MakeRole(left ? kPartForearmL : kPartForearmR));
        CreateHand(view, left, d);
        Patch(b, left ? kPartForearmL : kPartForearmR, left ? kHandL : kHandR, b.wrist);
        AppendTo(view, upper);
        Patch(b, left ? kPartForearmL : kPartForearmR, left ? kForearmL : kForearmR, b.elbow);
    }
    // Stacked before the pelvis and torso, so that the torso overlaps the base of the head.
    CreateHeadGroup(view, d, false);
    for (bool left : {false, true}) {
        MeshLayer* thigh = MakeRole(left ? kPartThighL : kPartThighR);
        MeshLayer* shin = MakeRole(left ? kPartShinL : kPartShinR);
        CreateFoot(view, left, d);
        AppendTo(view, shin);
        const PartRole foot = left ? kPartFootL : kPartFootR;
        // Empty when the foot document has no matching layer or its layer is not a vector layer.
        if (fPartLayers[foot])
            Patch(b, foot, left ? kFootL : kFootR, b.ankle);
        AppendTo(view, thigh);
        Patch(b, left ? kPartShinL : kPartShinR, left ? kShinL : kShinR, b.knee);
    }
    AppendTo(view, pelvis);
    AppendTo(view, torso);
    if (b.creature)
        Patch(b, kPartPelvis, kTorso, b.joint);
    // Hip and shoulder patches wait until the pelvis and torso are in place, because they must lie
    // above them.
    Patch(b, kPartThighR, kThighR, b.hip);
    Patch(b, kPartThighL, kThighL, b.hip);
    if (!b.creature) {
        Patch(b, kPartPelvis, kTorso, 0.25f);
        AppendBelt(b);
    }
    Patch(b, kPartUpperArmR, kUpperArmR, b.shoulder);
    Patch(b, kPartUpperArmL, kUpperArmL, b.shoulder);
}

void CharacterWizard::CreateFrontArtworkLayers(BoneLayer* view)
{
    const ViewBuild b = BeginView(view);
    const CharacterDirection d = DIRECTION_FRONT;
    MeshLayer* pelvis = MakeRole(kPartPelvis);
    MeshLayer* torso = MakeRole(kPartTorso);
    for (bool left : {true, false}) {
        AppendTo(view, MakeRole(left ? kPartThighL : kPartThighR));
        AppendTo(view, MakeRole(left ? kPartShinL : kPartShinR));
        Patch(b, left ? kPartThighL : kPartThighR, left ? kShinL : kShinR, b.knee);
        CreateFoot(view, left, d);
        Patch(b, left ? kPartShinL : kPartShinR, left ? kFootL : kFootR, b.ankle);
    }
    AppendTo(view, pelvis);
    AppendTo(view, torso);
    Patch(b, kPartThighL, kThighL, b.hip);
    Patch(b, kPartThighR, kThighR, b.hip);
    Patch(b, kPartPelvis, kTorso, b.creature ? b.joint : 0.25f);
    AppendBelt(b);
    // The group enters the view before it is filled, above the torso and below the arms that
    // follow.
    CreateHeadGroup(view, d, true);
    for (bool left : {true, false}) {
        AppendTo(view, MakeRole(left ? kPartUpperArmL : kPartUpperArmR));
        Patch(b, kPartTorso, left ? kUpperArmL : kUpperArmR, b.shoulder);
        AppendTo(view, MakeRole(left ? kPartForearmL : kPartForearmR));
        Patch(b, left ? kPartUpperArmL : kPartUpperArmR, left ? kForearmL : kForearmR, b.elbow);
        CreateHand(view, left, d);
        Patch(b, left ? kPartForearmL : kPartForearmR, left ? kHandL : kHandR, b.wrist);
    }
}

// Stacks from the far side to the near one: left arm and leg, trunk, head, right leg, right arm. A
// clothed, fully generated 3/4 view reaches the allowance exactly: 20 layers, counting the view,
// the head group and two hand holders, plus 14 patches make 34.
void CharacterWizard::CreateSideArtworkLayers(BoneLayer* view, CharacterDirection d)
{
    const ViewBuild b = BeginView(view);
    const bool side = d == DIRECTION_SIDE;
    // Made before the far limbs although they are appended after them, because the side view's
    // shoulder and hip patches already use them as targets.
    MeshLayer* pelvis = MakeRole(kPartPelvis);
    MeshLayer* torso = MakeRole(kPartTorso);
    AppendTo(view, MakeRole(kPartUpperArmL));
    if (side)
        Patch(b, kPartTorso, kUpperArmL, b.shoulder);
    AppendTo(view, MakeRole(kPartForearmL));
    Patch(b, kPartUpperArmL, kForearmL, b.elbow);
    CreateHand(view, true, d);
    Patch(b, kPartForearmL, kHandL, b.wrist);
    AppendTo(view, MakeRole(kPartThighL));
    if (side)
        Patch(b, kPartPelvis, kThighL, b.hip);
    AppendTo(view, MakeRole(kPartShinL));
    Patch(b, kPartThighL, kShinL, b.knee);
    CreateFoot(view, true, d);
    Patch(b, kPartShinL, kFootL, b.ankle);
    AppendTo(view, pelvis);
    AppendTo(view, torso);
    if (b.creature)
        Patch(b, kPartPelvis, kTorso, b.joint);
    if (!side) {
        // In 3/4 views the far hip and shoulder are patched above the trunk with the limb as
        // target. In profile they were patched below it, with the trunk as target.
        Patch(b, kPartThighL, kThighL, b.hip);
        if (!b.creature)
            Patch(b, kPartPelvis, kTorso, 0.25f);
        Patch(b, kPartUpperArmL, kUpperArmL, b.shoulder);
    }
    CreateHeadGroup(view, d, false);
    AppendTo(view, MakeRole(kPartThighR));
    Patch(b, kPartPelvis, kThighR, b.hip);
    if (!b.creature) {
        // Laid again in the 3/4 views, since the right thigh and its hip patch have been stacked
        // over the first one. The belt then goes above it.
        Patch(b, kPartPelvis, kTorso, 0.25f);
        AppendBelt(b);
    }
    AppendTo(view, MakeRole(kPartShinR));
    Patch(b, kPartThighR, kShinR, b.knee);
    CreateFoot(view, false, d);
    Patch(b, kPartShinR, kFootR, b.ankle);
    AppendTo(view, MakeRole(kPartUpperArmR));
    Patch(b, kPartTorso, kUpperArmR, b.shoulder);
    AppendTo(view, MakeRole(kPartForearmR));
    Patch(b, kPartUpperArmR, kForearmR, b.elbow);
    CreateHand(view, false, d);
    Patch(b, kPartForearmR, kHandR, b.wrist);
}
