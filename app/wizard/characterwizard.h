#pragma once
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_vector2.h"

#include <functional>
#include <vector>

class BoneLayer;
class GroupLayer;
class M_Bone;
class M_Mesh;
class M_Skeleton;
class MeshLayer;
class AnimChannel;
class PF_Message;
class ZavoDoc;
class ZavoLayer;

// The view a character is built for.
enum CharacterDirection : int {
    DIRECTION_ALL = 0,
    DIRECTION_FRONT = 1,
    DIRECTION_FRONT_34 = 2,
    DIRECTION_SIDE = 3,
    DIRECTION_BACK_34 = 4,
    DIRECTION_BACK = 5,
};

// A float parameter with the range its slider offers.
struct CharacterParameter {
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

// Everything the character wizard knows about the character it generates:
// proportions, face, clothing, colours, stroke and walk, and the builder's
// working state while it inserts a character into a document. Lengths are
// fractions of a character whose head, torso and legs measure 1 together.
// Main thread only; no Qt.
class CharacterWizard {
public:
    enum CharacterType : int { kMan = 0, kBoy = 2, kGirl = 3, kCreature = 4, kMannequin = 5 };
    enum ClothingType : int { kNoClothing = 0, kShort = 1, kLong = 2 };
    enum PresetCommand : int { kBoySpiky = 9813, kCreaturePreset = 9817, kMannequinPreset = 9818 };
    enum BoneRole : int {
        kRoot, kPelvis, kAbdomen, kTorso, kHead, kShoulderL, kUpperArmL, kForearmL, kHandL,
        kShoulderR, kUpperArmR, kForearmR, kHandR, kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
        kBoneRoles
    };
    enum PartRole : int {
        kPartPelvis, kPartTorso, kPartHead, kPartBelt, kPartUpperArmL, kPartForearmL, kPartHandL,
        kPartUpperArmR, kPartForearmR, kPartHandR, kPartThighL, kPartShinL, kPartFootL, kPartThighR,
        kPartShinR, kPartFootR, kPartRoles
    };
    static constexpr int kNameBytes = 64;  // typed preset names are cut there

    // The ranges of every parameter and the start values of a new dialog
    // before its first preset.
    CharacterWizard();

    // --- Parameters, presets and preset files ---
    // Fills the record with a built-in preset (Boy Spiky or Creature).
    void InitializePreset(int command);
    // The mannequin: its own proportions and skin, no part documents; hair,
    // clothing and the style switches stay.
    void InitializeMannequin();
    // The preset file's message of the record under `presetName`.
    void WritePreset(const char* presetName, PF_Message* message) const;
    // Reads a preset message; values are kept within their ranges and a
    // missing key, or a number that does not parse, leaves its member
    // unchanged. Part documents are looked up by file name through
    // `findDocument` (kind: "Hand", "Feet", "Head", "Mouth", "Eyes", "Nose",
    // "HeadProp"), an empty name giving none.
    using DocumentFinder = std::function<ZavoDoc*(const char* kind, const char* fileName)>;
    void ReadPreset(const PF_Message& message, const DocumentFinder& findDocument);
    // A typed preset name as it may be stored: no " / \ : ? ! * < >, at most
    // 64 bytes, never cutting a character apart.
    static PF_String CleanPresetName(const char* typed);
    // The float parameters in preset-file order, each with its key.
    struct NamedParameter {
        const char* key;
        CharacterParameter CharacterWizard::*member;
    };
    static const std::vector<NamedParameter>& FloatParameters();

    // --- Building ---
    // Builds the character into `doc` and returns its top layer, already part
    // of the document: a switch layer of the views (all of them, or one with
    // `wrapInSwitch`), or the single view named "<Name> - <view>".
    // None, with a console error, when the document has no room for it.
    ZavoLayer* InsertCharacter(ZavoDoc* doc, bool returnToMainTimeline, CharacterDirection direction, bool animate,
                               bool walkOnMainTimeline, bool wrapInSwitch, const std::vector<ZavoDoc*>* actionDocs);
    // Whether the layers a character's views make themselves fit beside the
    // document's current layer within what its file may hold; false comes
    // with a console error.
    static bool HasRoomIn(const ZavoDoc& doc, CharacterDirection direction, bool wrapInSwitch);
    // Parameter correction and derived measures, done once per character.
    void CorrectParameters();
    void ComputeMeasures(ZavoDoc* target);
    // The nineteen bones with lengths, neutral places and physics radii.
    void BuildBoneHierarchy(M_Skeleton* skeleton);
    // The view's rest pose and joint limits, then the bone matrices.
    void PoseView(CharacterDirection direction);
    void ConstrainView(CharacterDirection direction);

    // Shape primitives, drawn at frame 0 in the frame of a bone.
    void CreateShape(bool fill, M_Mesh* mesh, const rgb_color* color);
    void CreateLimbSection(MeshLayer* layer, float startWidth, float endWidth, BoneLayer* bones, int bone,
                           float muscles, bool endSection, bool mirror);
    void CreateBoneBar(MeshLayer* layer, float startWidth, float endWidth, BoneLayer* bones, int startBone,
                       float startFraction, int endBone, float endFraction, float curvature);
    void CreateCircle(MeshLayer* layer, float radius, BoneLayer* bones, int bone, float fraction);
    void ApplyStyle(ZavoLayer* layer);
    void RandomizeLineWidths(ZavoLayer* layer);
    static void AddPatchLayer(BoneLayer* bones, ZavoLayer* target, int bone, float size);
    // The six profile factors of a limb section: F0, F1, F3, B0, B1, B3.
    static void LimbProfile(float muscles, bool mirror, float factors[6]);

    // Artwork layers and bodies of one view.
    void CreateBackArtworkLayers(BoneLayer* view);
    // The Front 3/4, Side or Back 3/4 view.
    void CreateSideArtworkLayers(BoneLayer* view, CharacterDirection direction);
    void CreateFrontArtworkLayers(BoneLayer* view);
    void CreateManBody(BoneLayer* view, CharacterDirection direction);
    void CreateMannequinBody(BoneLayer* view, CharacterDirection direction);
    void CreateMannequinHead(BoneLayer* view);
    void CreateCreatureBody(BoneLayer* view, CharacterDirection direction);
    // A copy of the first top-level layer of `doc` named `name` (ASCII white space at
    // either end ignored); the caller owns it. None without a match.
    static ZavoLayer* DuplicateLayer(ZavoDoc* doc, const char* name);

    // The walk, keyed on the current skeleton.
    void CreateWalkCycle(CharacterDirection direction);
    // Copies the view's animation of an action document onto the skeleton,
    // scaled to the character; nothing when the document has no bone layer
    // of the view's name with a "Root" bone.
    void InsertAction(ZavoDoc* source, CharacterDirection direction);
    void AddBoneKey(int frame);
    void SetBoneFrame(int frame);
    void AddBoneIKKeys(int frame, int bone);
    // The walk's key frames k1 to k5 for a cycle at the target's frame rate.
    static void WalkKeyFrames(float stepsPerSecond, float fps, int keys[5]);

    // The localised text of a "key path=default" request; the default
    // unless the program installs its string tables.
    static std::function<const char*(const char*)> gLocalise;
    static const char* Text(const char* request);
    // The generator behind random line widths and the randomizer (the
    // system's random() unless a test puts in its own).
    static std::function<long()> gRandom;
    // The localised name of a view.
    static const char* ViewName(CharacterDirection direction);

    // --- The parameters ---
    int CharacterType = kBoy;
    CharacterParameter Scale, HeadHeight, TorsoHeight, LegLength, ArmLength, ShoulderWidth, BellyWidth, HipWidth,
        FootLength, HandLength;
    int PantsType = kLong;
    int ShirtType = kLong;
    ZavoDoc* fHandDoc = nullptr;  // the part documents: borrowed, none = generated
    ZavoDoc* fFeetDoc = nullptr;
    CharacterParameter ArmWidth, LegWidth, ArmMuscles, LegMuscles;
    ZavoDoc* fHeadDoc = nullptr;
    CharacterParameter TopHeadScale, MiddleHeadScale, BottomHeadScale, NeckWidth, FacialHorizontalCorrection,
        FacialVerticalCorrection;
    ZavoDoc* fMouthDoc = nullptr;
    CharacterParameter MouthSize, MouthHeight;
    ZavoDoc* fEyesDoc = nullptr;
    CharacterParameter EyeSize, EyeHeight, EyeSpacing;
    ZavoDoc* fNoseDoc = nullptr;
    CharacterParameter NoseSize, NoseHeight;
    ZavoDoc* fHeadPropDoc = nullptr;
    CharacterParameter HeadPropSize, HeadPropHeight, StepsPerSecond, StepDistance, StepHeight, ArmSwing, TorsoBend;
    ZavoDoc* fActionDoc = nullptr;  // replaces the generated walk; borrowed
    rgb_color SkinColor{203, 223, 233, 255};
    rgb_color HairColor{140, 134, 80, 255};
    rgb_color LineColor{0, 0, 0, 255};
    rgb_color PantsColor{77, 95, 115, 255};
    rgb_color ShirtColor{226, 117, 0, 255};
    float LineWidth = 1.0f;  // pixels of the target's frame, 0 to 255
    bool RandomizeLineWidth = false;
    bool ScaleCompensation = true;
    PF_String Name;

    // --- The builder's working state: the last view built ---
    ZavoDoc* fTargetDoc = nullptr;  // not owned
    float fDocLineWidth = 0.0f;
    float fTotalHeight = 1.0f;
    float fHeadFraction = 0.0f;
    float fTorsoFraction = 0.0f;
    float fLegFraction = 0.0f;
    float fArmWidths[3] = {0, 0, 0};  // shoulder, elbow, wrist
    float fLegWidths[3] = {0, 0, 0};  // hip, knee, ankle
    int fBoneIDs[kBoneRoles] = {};
    M_Skeleton* fSkeleton = nullptr;  // not owned
    M_Bone* fBones[kBoneRoles] = {};  // not owned
    MeshLayer* fPartLayers[kPartRoles] = {};  // in the view's tree; not owned
    int fViewsToBuild = 1;  // the views of the character still to build, this one included

    // The most layers one view makes itself, itself included: its body parts,
    // the holders of its hands, its Head group and the patches over its joints.
    static constexpr size_t kMostLayersOfAView = 34;

private:
    M_Bone* RoleBone(int role) const { return fBones[role]; }
    MeshLayer* MakePartLayer(PartRole role, int bone);
    // What every view's artwork builder shares: its bone layer, the joints'
    // patch sizes and whether the figure wears clothes or is a creature.
    struct ViewBuild {
        BoneLayer* view = nullptr;
        bool clothed = false;
        bool creature = false;
        float shoulder = 0, elbow = 0, wrist = 0, hip = 0, knee = 0, ankle = 0;
        float joint = 0;  // the creature's patch between pelvis and torso
    };
    ViewBuild BeginView(BoneLayer* view);
    MeshLayer* MakeRole(PartRole role);
    void Patch(const ViewBuild& build, PartRole target, int bone, float size);
    void AppendBelt(const ViewBuild& build);
    void AppendTo(GroupLayer* group, ZavoLayer* layer);
    void CreateHand(BoneLayer* view, bool left, CharacterDirection direction);
    void CreateFoot(BoneLayer* view, bool left, CharacterDirection direction);
    GroupLayer* CreateHeadGroup(BoneLayer* view, CharacterDirection direction, bool appendFirst);
    // Whether a copy of a part layer, put `levelsBelow` levels below the view
    // beside `pending` layers made for it but not in its tree yet, keeps the
    // target document within the layers its file may hold, room kept for the
    // layers the views still to build make themselves; false comes with a
    // console error.
    bool CopyFits(const ZavoLayer& part, const BoneLayer& view, size_t levelsBelow, size_t pending) const;
    void CreateGenericHand(BoneLayer* view, bool left, CharacterDirection direction);
    void CreateGenericFoot(BoneLayer* view, bool left, CharacterDirection direction);
    void CreatePelvisAndTorso(BoneLayer* view, CharacterDirection direction);
    void CreateLimbs(BoneLayer* view, CharacterDirection direction);
    void PoseLegAt(int frame, bool right, PF_Vector2 target, bool level);
    void SwingArmAt(int frame, bool right, PF_Vector2 wrist, float angle);
};
