/*
 * Holds the state that the layer types share and what acts on it: defaults, copying, ties to
 * scripts, links to other layers, bone bindings and actions. A new layer runs through Init, while
 * a copy takes its channels straight from the source. Links to followed and distorting layers
 * cross a copy as UUIDs, and RelinkLayerReferences turns them back into pointers, which needs
 * SetDoc first. Bone edits arrive through DeleteParentBone and RenumberBones, which ask
 * ControllingBoneLayer whose skeleton the ids belong to. The random generator and the change
 * counter are shared by the module.
 */
#include "zavolayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "patchlayer.h"
#include "pf_notificationcenter.h"
#include "pf_secureaccess.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "zavodoc.h"
#include "zavomessageids.h"
#include "zavoscripthost.h"

#include "pf_datetime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <mutex>

thread_local ZavoDoc* gFileSaveDoc = nullptr;

namespace {

// The layer defaults that are lengths: fractions of the document height.
constexpr float kDefaultShadowAngle = 5.497787f;      // 7 pi / 4
// In a document 720 units high this comes to 24 units.
constexpr float kDefaultShadowOffset = 0.033333335f;  // 1 / 30
constexpr float kDefaultShadowBlur = 0.008230452f;    // 2 / 243
constexpr float kDefaultShadingBlur = 0.016460905f;   // 4 / 243
constexpr float kDefaultPerspectiveBlur = 0.012345679f;  // 3 / 243
constexpr float kDefaultMotionBlurRadius = 0.008333334f;  // 1 / 120
constexpr float kDefaultOutlineWidth = 0.004115226f;  // 1 / 243
constexpr float kHalfAlpha = 0.50196f;                // 128 / 255

std::atomic<uint64_t> gChangeCounter{0};

// The additive feedback generator of the C library's random(): 31 words of
// state, x[i] = x[i - 3] + x[i - 31], the output the word shifted right by one.
// Seeded as srandom does. One generator for the module, guarded, so layers made
// on any thread draw from it without touching the process-wide one.
class LayerRandom {
public:
    LayerRandom() { Seed(1); }

    void Seed(unsigned int seed)
    {
        std::lock_guard lock(fLock);
        // A zero seed would give zero for every word below and so an endless run of zeros.
        if (seed == 0)
            seed = 1;
        fState[0] = static_cast<int32_t>(seed);
        for (int i = 1; i < kDegree; ++i) {
            // 16807 x[i - 1] mod (2^31 - 1), by Schrage's method as the library does.
            const int32_t hi = fState[i - 1] / 127773;
            // Splitting by 127773 keeps the product within 32 bits: 16807 * 127772 is 2147464004,
            // just under 2^31. From a seed of 1 the words run 1, 16807, 282475249, 1622650073.
            const int32_t lo = fState[i - 1] % 127773;
            int32_t word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            fState[i] = word;
        }
        fFront = kSeparation;
        fRear = 0;
        // The first 310 outputs are thrown away to mix the seed through the state. The lock is
        // already held and is not recursive, so this calls NextLocked and not Next.
        for (int i = 0; i < kDegree * 10; ++i)
            NextLocked();
    }

    int32_t Next()
    {
        std::lock_guard lock(fLock);
        return NextLocked();
    }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;

    // The caller holds fLock. The front slot holds the word from 31 steps back and the rear slot
    // the one from 3 steps back; the sum replaces the front one. Both indices wrap at 31 and so
    // keep their distance.
    int32_t NextLocked()
    {
        // Added as unsigned numbers, because the sum is meant to wrap and signed overflow is
        // undefined. The shift in the return then leaves a result from 0 to 2^31 - 1.
        const uint32_t sum = static_cast<uint32_t>(fState[fFront]) + static_cast<uint32_t>(fState[fRear]);
        fState[fFront] = static_cast<int32_t>(sum);
        fFront = (fFront + 1) % kDegree;
        fRear = (fRear + 1) % kDegree;
        return static_cast<int32_t>(sum >> 1);
    }

    std::mutex fLock;
    int32_t fState[kDegree];
    int fFront = kSeparation;
    int fRear = 0;
};

LayerRandom& ModuleRandom()
{
    // Built on first use, which the language guards against two threads arriving at once.
    static LayerRandom generator;
    return generator;
}

// The words are padded to eight characters to line up in descriptions. Numbers outside 1 to 11,
// such as 0 or 12, give "Unknown ".
const char* TypeWord(int type)
{
    static const char* const kWords[] = {"Unknown ", "Vector  ", "Image   ", "Group   ", "Bone    ", "Switch  ",
                                         "Particle", "Note    ", "3D      ", "Audio   ", "Patch   ", "Text    "};
    return type >= 1 && type <= 11 ? kWords[type] : kWords[0];
}

void ReplaceTextKeys(AnimString* channel, const PF_String& from, const char* to)
{
    for (int id = 0; id < channel->fNumKeys; ++id)
        if (channel->fVals[id] == from)
            channel->fVals[id] = to;
    // The channel's cached value is separate from its keys and would otherwise go on naming the
    // old child.
    if (channel->value == from)
        channel->value = to;
}

// Every stored value of the switch channel and its actions, down to actions
// inside actions, that names the child.
void ReplaceSwitchValues(AnimString* channel, const PF_String& from, const char* to)
{
    ReplaceTextKeys(channel, from, to);
    for (int i = 0; i < channel->CountActions(); ++i)
        ReplaceSwitchValues(static_cast<AnimString*>(channel->ActionAt(i)), from, to);
}

}  // namespace

// Created with the module, before any thread can make a layer, and kept to the
// end of the process.
std::recursive_mutex ZavoLayer::gScriptLock;

PF_String ZavoLayer::NewUUID()
{
    return PF_Path::UniqueFileName();
}

// The add returns the count before it, hence the + 1: the first stamp is 1. Relaxed order is
// enough, since the atomic add alone keeps stamps distinct and no other data is published through
// the counter.
uint64_t ZavoLayer::NextChangeStamp()
{
    return gChangeCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint64_t ZavoLayer::CurrentChangeStamp()
{
    return gChangeCounter.load(std::memory_order_relaxed);
}

int32_t ZavoLayer::NextRandomNum()
{
    return ModuleRandom().Next();
}

void ZavoLayer::SeedRandomNum(unsigned int seed)
{
    ModuleRandom().Seed(seed);
}

ZavoPhysicsOptions::ZavoPhysicsOptions()
{
    fMotorSpeed.SetValue(0, 3.1415927f);
    fForceVector.SetValue(0, PF_Vector2(0.0f, 1.0f));
}

// The fields are listed one by one, so an option added to the class but not here would keep the
// target's old value after a layer is copied.
ZavoPhysicsOptions& ZavoPhysicsOptions::operator=(const ZavoPhysicsOptions& other)
{
    fPhysicsEnabled = other.fPhysicsEnabled;
    fStaticBody = other.fStaticBody;
    fSleeping = other.fSleeping;
    fRespawnInterval = other.fRespawnInterval;
    fInitialVelocity = other.fInitialVelocity;
    fDensity = other.fDensity;
    fFriction = other.fFriction;
    fRestitution = other.fRestitution;
    fPivotOnOrigin = other.fPivotOnOrigin;
    fEnableMotor = other.fEnableMotor;
    fMotorSpeed = other.fMotorSpeed;
    fMotorTorque = other.fMotorTorque;
    fForceObject = other.fForceObject;
    fForceVector = other.fForceVector;
    return *this;
}

ZavoLayer::ZavoLayer()
{
    Init();
}

void ZavoLayer::Init()
{
    PF_String uuid = NewUUID();
    // When no UUID could be made, fUUID keeps what it held.
    if (!uuid.IsEmpty())
        fUUID = uuid;
    fRandomNum = NextRandomNum();
    SetChannelDefaults();
    fModifiedStamp = NextChangeStamp();
}

// Defaults are keys at frame 0. Setting a key is followed by a pass that brings the cached values
// up to date, so a channel that gains a default here belongs in the list at the end as well.
void ZavoLayer::SetChannelDefaults()
{
    fScale.SetValue(0, PF_Vector3(1.0f, 1.0f, 1.0f));
    fVisibility.SetValue(0, true);
    fAlpha.SetValue(0, 1.0f);
    const PF_ColorVector halfBlack{0.0f, 0.0f, 0.0f, kHalfAlpha};
    fShadowAngle.SetValue(0, kDefaultShadowAngle);
    fShadowOffset.SetValue(0, kDefaultShadowOffset);
    fShadowBlur.SetValue(0, kDefaultShadowBlur);
    fShadowColor.SetValue(0, halfBlack);
    fShadowNoiseScale.SetValue(0, 64.0f);
    fShadingAngle.SetValue(0, kDefaultShadowAngle);
    fShadingOffset.SetValue(0, kDefaultShadowOffset);
    fShadingBlur.SetValue(0, kDefaultShadingBlur);
    fShadingColor.SetValue(0, halfBlack);
    fShadingNoiseScale.SetValue(0, 64.0f);
    fPerspectiveBlur.SetValue(0, kDefaultPerspectiveBlur);
    fPerspectiveScale.SetValue(0, 1.0f);
    fPerspectiveColor.SetValue(0, halfBlack);
    fMotionBlurSubframes.SetValue(0, true);
    fMotionBlurFrames.SetValue(0, 20.0f);
    fMotionBlurSkip.SetValue(0, 1.0f);
    fMotionBlurAlphaStart.SetValue(0, 0.3f);
    fMotionBlurAlphaEnd.SetValue(0, 0.1f);
    fMotionBlurRadius.SetValue(0, kDefaultMotionBlurRadius);
    fMotionBlurFramePercentage.SetValue(0, 1.0f);
    fOutlineWidth.SetValue(0, kDefaultOutlineWidth);
    fOutlineColor.SetValue(0, PF_ColorVector{0.0f, 0.0f, 0.0f, 1.0f});
    fLayerColor.SetValue(0, PF_ColorVector{0.0f, 0.0f, 0.0f, 1.0f});
    ApplyMarkerFixUp();
    // Bring the cached values to frame 0.
    for (AnimChannel* channel : std::initializer_list<AnimChannel*>{
             &fScale, &fVisibility, &fAlpha, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowColor,
             &fShadowNoiseScale, &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingColor,
             &fShadingNoiseScale, &fPerspectiveBlur, &fPerspectiveScale, &fPerspectiveColor, &fMotionBlurSubframes,
             &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd,
             &fMotionBlurRadius, &fMotionBlurFramePercentage, &fOutlineWidth, &fOutlineColor, &fLayerColor,
             &fPhysicsOptions.fMotorSpeed, &fPhysicsOptions.fForceVector})
        channel->SetCurFrame(0, kMuteHonoured);
}

// A new layer has no marker: the empty text at a frame long before any other,
// and no key at frame 0. No marker changes, so the markers of a reference
// layer that follow the original's still follow them.
void ZavoLayer::ApplyMarkerFixUp()
{
    const bool followsOriginal = fTimelineMarkers.fRefClean;
    fTimelineMarkers.SetValue(kMarkerDefaultFrame, "");
    // Only an empty text at frame 0 is removed; a real marker there, such as "start", keeps its
    // key.
    if (std::strlen(fTimelineMarkers.GetValue(0)) == 0)
        fTimelineMarkers.DeleteKey(0);
    fTimelineMarkers.fRefClean = followsOriginal;
}

// Clears what a load does not always overwrite. The grants and paths of the image and the script
// go together, so that no grant is left for a path that is gone.
void ZavoLayer::PrepGenerics()
{
    fHsvImageBookmark.reset();
    fLayerScriptBookmark.reset();
    fHsvImagePath = PF_Path();
    fLayerScriptPath = PF_Path();
    fUndoSerial = -1;
    // Scripts may hold messages nested in the metadata, so they are cut loose before the next line
    // replaces it.
    CutScriptsLooseFromMessages(fMetadata);
    fMetadata = PF_Message();
}

// Each channel is made straight from the source's: building a new layer's
// UUID, defaults and evaluated channels only to overwrite them was most of the
// cost of copying a document.
ZavoLayer::ZavoLayer(const ZavoLayer& other)
    : PF_Object(other),
      fName(other.fName),
      fTranslation(other.fTranslation),
      fScale(other.fScale),
      fRotationX(other.fRotationX),
      fRotationY(other.fRotationY),
      fRotationZ(other.fRotationZ),
      fFlipH(other.fFlipH),
      fFlipV(other.fFlipV),
      fShear(other.fShear),
      fFollowing(other.fFollowing),
      fPhysicsNudge(other.fPhysicsNudge),
      fVisibility(other.fVisibility),
      fBlur(other.fBlur),
      fAlpha(other.fAlpha),
      fAmbientOcclusionRadius(other.fAmbientOcclusionRadius),
      fThreshold(other.fThreshold),
      fNoise(other.fNoise),
      fPixelation(other.fPixelation),
      fLayerShadow(other.fLayerShadow),
      fShadowAngle(other.fShadowAngle),
      fShadowOffset(other.fShadowOffset),
      fShadowBlur(other.fShadowBlur),
      fShadowExpansion(other.fShadowExpansion),
      fShadowColor(other.fShadowColor),
      fShadowNoiseAmp(other.fShadowNoiseAmp),
      fShadowNoiseScale(other.fShadowNoiseScale),
      fShadowThreshold(other.fShadowThreshold),
      fShadowClipToGroup(other.fShadowClipToGroup),
      fLayerShading(other.fLayerShading),
      fShadingAngle(other.fShadingAngle),
      fShadingOffset(other.fShadingOffset),
      fShadingBlur(other.fShadingBlur),
      fShadingContraction(other.fShadingContraction),
      fShadingColor(other.fShadingColor),
      fShadingNoiseAmp(other.fShadingNoiseAmp),
      fShadingNoiseScale(other.fShadingNoiseScale),
      fShadingThreshold(other.fShadingThreshold),
      fPerspectiveShadow(other.fPerspectiveShadow),
      fPerspectiveBlur(other.fPerspectiveBlur),
      fPerspectiveScale(other.fPerspectiveScale),
      fPerspectiveShear(other.fPerspectiveShear),
      fPerspectiveColor(other.fPerspectiveColor),
      fPerspectiveThreshold(other.fPerspectiveThreshold),
      fMotionBlur(other.fMotionBlur),
      fMotionBlurSubframes(other.fMotionBlurSubframes),
      fMotionBlurFrames(other.fMotionBlurFrames),
      fMotionBlurSkip(other.fMotionBlurSkip),
      fMotionBlurAlphaStart(other.fMotionBlurAlphaStart),
      fMotionBlurAlphaEnd(other.fMotionBlurAlphaEnd),
      fMotionBlurRadius(other.fMotionBlurRadius),
      fMotionBlurFramePercentage(other.fMotionBlurFramePercentage),
      fMotionBlurExtendedFrames(other.fMotionBlurExtendedFrames),
      fLayerOutline(other.fLayerOutline),
      fOutlineWidth(other.fOutlineWidth),
      fOutlineColor(other.fOutlineColor),
      fLayerColorOn(other.fLayerColorOn),
      fLayerColor(other.fLayerColor),
      fTimelineMarkers(other.fTimelineMarkers),
      fMetadata(other.fMetadata),
      fScriptData(other.fScriptData),
      fApplicationData(other.fApplicationData)
{
    // The copy starts with the source's UUID, which lets references inside a copied group be
    // matched; DuplicateLayer gives out new ones afterwards. Document and parent are not taken
    // over here, and the caller sets them.
    fUUID = other.fUUID;
    fSecondarySelection = other.fSecondarySelection;
    fLabelCol = other.fLabelCol;
    fQualityFlags = other.fQualityFlags;
    fAnimatedLayerEffects = other.fAnimatedLayerEffects;
    fOrigin = other.fOrigin;
    fParentBone = other.fParentBone;
    fVisible = other.fVisible;
    fShownInTimeline = other.fShownInTimeline;
    fConsolidatedChannels = other.fConsolidatedChannels;
    fRenderOnly = other.fRenderOnly;
    fEditOnly = other.fEditOnly;
    fIgnoredByLayerPicker = other.fIgnoredByLayerPicker;
    fScaleCompensation = other.fScaleCompensation;
    fScaleNormalization = other.fScaleNormalization;
    fRotateToFollow = other.fRotateToFollow;
    fFaceCamera = other.fFaceCamera;
    fFaceCameraMode = other.fFaceCameraMode;
    fMasking = other.fMasking;
    fMaskExpansion = other.fMaskExpansion;
    fBlendMode = other.fBlendMode;
    fCameraImmune = other.fCameraImmune;
    fDofImmune = other.fDofImmune;
    fLocked = other.fLocked;
    fLayerRef = other.fLayerRef;
    // The reference data is copied, but not the pointer to the source layer.
    fLayerRef.fSourceLayer = nullptr;
    fFlexiBoneElbow = other.fFlexiBoneElbow;
    fFlexiBoneSubset = other.fFlexiBoneSubset;
    fHsvImagePath = other.fHsvImagePath;
    fTimingOffset = other.fTimingOffset;
    fFollowLayerID = other.fFollowLayerID;
    fFollowLayerUUID = other.fFollowLayerUUID;
    // The live pointer, if its layer is still in the document, overrides the stored UUID, which
    // RelinkLayerReferences empties once it is resolved. Only the UUID goes into the copy, so the
    // link stays open until the copy is relinked.
    if (other.fFollowingLayer && other.IsInDocument(other.fFollowingLayer))
        fFollowLayerUUID = other.fFollowingLayer->fUUID;
    fFollowCurve = other.fFollowCurve;
    fFollowBending = other.fFollowBending;
    fDistortionLayerUUID = other.fDistortionLayerUUID;
    if (other.fDistortionMeshLayer && other.IsInDocument(other.fDistortionMeshLayer))
        fDistortionLayerUUID = other.fDistortionMeshLayer->fUUID;
    fRandomNum = other.fRandomNum;
    fLayerScriptPath = other.fLayerScriptPath;
    fPhysicsOptions = other.fPhysicsOptions;
    fActions = other.fActions;
    fActionPoses = other.fActionPoses;
    fLayerUserComments = other.fLayerUserComments;
    fLayerUserTags = other.fLayerUserTags;
    // A stamp of its own, so the copy is not taken for the unchanged source.
    fModifiedStamp = NextChangeStamp();
}

ZavoLayer::~ZavoLayer()
{
    // The members are destroyed only after this body ends, so the grants and messages released
    // below still exist while the script host is told about them.
    ForgetLayerScriptFunction();
    // A group's children are gone by now, each having cut itself loose.
    if (WasHandedToScripts())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed()) {
            host->ReleaseObject(this, sizeof(ZavoLayer));
            // Scripts reach the grants through the layer's HsvImage and LayerScript.
            host->ReleaseObject(fHsvImageBookmark.get(), sizeof(PF_SecureAccess));
            host->ReleaseObject(fLayerScriptBookmark.get(), sizeof(PF_SecureAccess));
            host->ReleaseNestedMessages(fMetadata);
            host->ReleaseNestedMessages(fScriptData);
        }
}

void ZavoLayer::CutScriptsLooseFromMessages(const PF_Message& message) const
{
    if (WasHandedToScripts())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseNestedMessages(message);
}

// Scripts are cut loose from the nested message before it is removed, because afterwards the
// pointer to it would be stale. Keys that hold plain values have no nested message and are just
// removed.
void ZavoLayer::RemoveMetadataKey(const char* key)
{
    if (WasHandedToScripts())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            for (int i = 0; i < fMetadata.CountKeys(); ++i)
                if (const PF_Message* nested = fMetadata.MessageAt(i);
                    nested && std::strcmp(fMetadata.GetKeyName(i), key) == 0) {
                    // First the message itself, then the messages inside it.
                    host->ReleaseObject(nested, sizeof(PF_Message));
                    host->ReleaseNestedMessages(*nested);
                }
    fMetadata.Remove(key);
}

void ZavoLayer::CutScriptsLoose(const void* object, std::size_t size) const
{
    if (WasHandedToScripts())
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(object, size);
}

ZavoLayer* ZavoLayer::Clone() const
{
    return new ZavoLayer(*this);
}

const char* ZavoLayer::ClassName() const
{
    return "ZavoLayer";
}

bool ZavoLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "ZavoLayer") == 0 || PF_Object::IsSubClassOf(name));
}

// The text lives in the string that DescriptionString hands out, so the returned pointer lasts
// only until that string changes.
const char* ZavoLayer::Description()
{
    PF_String& text = DescriptionString();
    text = PF_String("ZavoLayer ID: ") + fUUID.Buffer() + " - Type: " + TypeWord(LayerType()) + " - Name: \"" +
           Name() + "\"";
    return text.Buffer();
}

// The caller owns the result. Every number yields a layer, which is why
// LegacyLayerBlock::ReadChild uses it without a null check.
ZavoLayer* ZavoLayer::CreateLayer(int type)
{
    switch (type) {
    case LT_IMAGE: return new ImageLayer();
    case LT_GROUP: return new GroupLayer();
    case LT_BONE: return new BoneLayer();
    case LT_SWITCH: return SwitchLayer::newSwitchLayer();
    case LT_PARTICLE: return new ParticleLayer();
    case LT_NOTE: return NoteLayer::newNoteLayer();
    case LT_3D: return new Mesh3DLayer();
    case LT_AUDIO: return new AudioLayer();
    case LT_PATCH: return new PatchLayer();
    case LT_TEXT: return new TextLayer();
    default: return new MeshLayer();  // 0, 1 and every number without a class of its own
    }
}

// Keys are four characters long, padded with spaces, and compared whole: "mul " is multiply, while
// "mul" without its space falls through to normal, like any unknown key.
int ZavoLayer::PSDToZavoBlendMode(const PF_String& key)
{
    static const struct {
        const char* key;
        int mode;
    } kModes[] = {
        {"norm", BM_NORMAL}, {"mul ", BM_MULTIPLY},  {"scrn", BM_SCREEN},     {"over", BM_OVERLAY},
        {"diff", BM_DIFFERENCE}, {"hue ", BM_HUE},  {"sat ", BM_SATURATION}, {"colr", BM_COLOR},
        {"lum ", BM_LUMINOSITY}, {"lddg", BM_ADD},  {"sLit", BM_SOFT_LIGHT}, {"div ", BM_COLOR_DODGE},
    };
    for (const auto& entry : kModes)
        if (std::strcmp(key.Buffer(), entry.key) == 0)
            return entry.mode;
    return BM_NORMAL;
}

void ZavoLayer::SetDoc(ZavoDoc* doc)
{
    fDoc = doc;
}

bool ZavoLayer::IsMyChild(ZavoLayer*)
{
    return false;
}

// Drops double quotes and cuts at the first line end, so that a name fits on one quoted line: Arm
// "L" followed by a line end and more text becomes Arm L. Null gives an empty name.
PF_String ZavoLayer::CleanedName(const char* name)
{
    std::string text;
    for (const char* c = name ? name : ""; *c; ++c)
        if (*c != '"')
            text += *c;
    for (char end : {'\n', '\r'}) {
        const size_t cut = text.find(end);
        if (cut != std::string::npos)
            text.resize(cut);
    }
    return PF_String(text.c_str());
}

void ZavoLayer::SetName(const char* name)
{
    // The switch is keyed by the name the layer ends up with, quotes and line ends taken out.
    const PF_String cleaned = CleanedName(name);
    // This has to run before fName changes, since the stored switch values are found by the old
    // name. Without it the switch would go on naming a child that no longer exists.
    if (fParent && fParent->LayerType() == LT_SWITCH)
        if (AnimString* keys = fParent->SwitchKeys())
            ReplaceSwitchValues(keys, fName, cleaned.Buffer());
    fName = cleaned;
    PF_Message message(ZavoMessageId::kLayerNameChanged);
    message.SetPtr("ZavoDoc", fDoc);
    message.SetPtr("ZavoLayer", this);
    // Layer scripts rename layers on render threads under the script locks.
    PF_NotificationCenter::DefaultCenter()->PostNotificationLater(message);
}

bool ZavoLayer::IsInDocument(const ZavoLayer* layer) const
{
    return fDoc && layer && fDoc->LayerAbsoluteID(layer) >= 0;
}

// The root is searched before the document because a fresh copy still shares its UUIDs with the
// original. A link between two layers of a copied group thus lands on the copy's layer, not on the
// original's.
ZavoLayer* ZavoLayer::FindLayerByUUID(GroupLayer* root, const char* uuid) const
{
    ZavoLayer* found = root ? root->LayerByUUID(uuid, true) : nullptr;
    if (!found && fDoc)
        found = fDoc->LayerByUUID(uuid, true);
    return found;
}

namespace {

// The distorting layer must know that it is one before the first frame is
// evaluated: only then does its evaluation make the quad maps that carry the
// distorted layer's points, so that a first visit to a frame equals any later
// one. A chain that comes back to the distorted layer distorts nothing and
// marks nothing.
void MarkDistortionMesh(ZavoLayer* distorted)
{
    ZavoLayer* mesh = distorted->fDistortionMeshLayer;
    // Only vector layers pass, which the cast to MeshLayer below relies on.
    if (!mesh || mesh == distorted || mesh->LayerType() != LT_VECTOR)
        return;
    // The set also ends loops that never touch the distorted layer: if B is distorted by C and C
    // by B, the second visit to B fails to insert and nothing is marked.
    std::unordered_set<const ZavoLayer*> seen{mesh};
    for (const ZavoLayer* l = mesh->fDistortionMeshLayer; l; l = l->fDistortionMeshLayer)
        if (l == distorted || !seen.insert(l).second)
            return;
    static_cast<MeshLayer*>(mesh)->AddDistortedLayer(distorted);
}

}  // namespace

// Without a document nothing happens and the UUIDs stay for a later call. Otherwise each is used
// once: a layer that is not found leaves a null pointer, and the UUID is cleared all the same.
// Children are searched for under the same root, not under their own group.
void ZavoLayer::RelinkLayerReferences(GroupLayer* root)
{
    if (!fDoc)
        return;
    if (!fFollowLayerUUID.IsEmpty()) {
        fFollowingLayer = FindLayerByUUID(root, fFollowLayerUUID.Buffer());
        fFollowLayerUUID = "";
        fFollowLayerID = -1;
    }
    if (!fDistortionLayerUUID.IsEmpty()) {
        fDistortionMeshLayer = FindLayerByUUID(root, fDistortionLayerUUID.Buffer());
        fDistortionLayerUUID = "";
    }
    MarkDistortionMesh(this);
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->RelinkLayerReferences(root);
    }
}

ZavoLayer* ZavoLayer::DuplicateLayer()
{
    // Set for the length of the clone only and cleared straight after; it is thread-local, so
    // copies made on other threads do not see it.
    gFileSaveDoc = fDoc;
    ZavoLayer* copy = Clone();
    gFileSaveDoc = nullptr;
    copy->SetDoc(fDoc);
    // Relinking comes before the new UUIDs below, because the references still carry the old ones.
    copy->RelinkLayerReferences(copy->IsGroupType() ? static_cast<GroupLayer*>(copy) : nullptr);
    copy->fUUID = NewUUID();
    if (copy->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(copy);
        // The children get their new UUIDs between the two conversions, so references inside the
        // group are held as pointers while the UUIDs change.
        group->RefUUIDsToPointers(group);
        group->ResetChildLayerUUIDs();
        group->RefPointersToUUIDs();
    }
    return copy;
}

// Marks each subchannel as following its original again and zeroes the reference's date, then does
// the same for the children. The undo step is taken first, while the old state is still there.
void ZavoLayer::ResyncAllChannels(ZavoDoc* doc)
{
    if (doc) {
        doc->PrepUndo(nullptr, this, false);
        doc->fDirty = true;
        doc->fModTime = PF_DateTime::currentTime();
    }
    for (int index = 0; index < NumChannels(); ++index) {
        ZavoLayerChannel info;
        // Only the number of subchannels is needed here; the channels themselves are fetched one
        // by one below.
        info.infoOnly = true;
        GetChannelInfo(index, &info, true);
        for (int sub = 0; sub < info.subChannelCount; ++sub)
            if (AnimChannel* channel = Channel(index, sub, doc, false))
                channel->SetRefClean(true);
    }
    fLayerRef.fModDate = 0;
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = 0; i < group->CountLayers(); ++i)
            group->Layer(i)->ResyncAllChannels(doc);
    }
}

void ZavoLayer::ResetAllRigging()
{
    ClearFlexiBoneSubset();
    fFlexiBoneElbow = false;
    fParentBone = -1;
    if (IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(this);
        for (int i = group->CountLayers() - 1; i >= 0; --i)
            group->Layer(i)->ResetAllRigging();
    }
}

// Climbs to the nearest ancestor whose skeleton has bones and stops there, whether or not it
// qualifies. As the direct parent it qualifies at once; further up only if it has fGrandpaBone
// set. For a layer in a plain group inside a bone layer, the flag therefore decides between that
// bone layer and null. Ancestors with empty skeletons are passed over.
ZavoLayer* ZavoLayer::ControllingBoneLayer(bool strict) const
{
    const ZavoLayer* child = this;
    for (GroupLayer* ancestor = fParent; ancestor; child = ancestor, ancestor = ancestor->Parent()) {
        const int type = ancestor->LayerType();
        if (type == LT_PARTICLE) {
            // Only the first child of a particle layer that uses its base as the source can be
            // reached by bones from above; for the others the search ends.
            if (!(ancestor->UsesBaseAsSource() && ancestor->CountLayers() > 0 && ancestor->Layer(0) == child))
                return nullptr;
            continue;
        }
        if (type == LT_BONE || type == LT_SWITCH) {
            auto* bones = static_cast<BoneLayer*>(ancestor);
            if (bones->fSkeleton.CountBones() > 0) {
                if (ancestor == fParent || bones->fGrandpaBone)
                    return bones;
                return nullptr;
            }
        }
        // In a strict search, an ancestor that is itself bound to a bone cuts off the skeletons
        // above it.
        if (strict && ancestor->fParentBone != -1)
            return nullptr;
    }
    return nullptr;
}

void ZavoLayer::DeleteParentBone(int boneID)
{
    // The search for the skeleton stops at an ancestor that is bound to a bone itself.
    auto* bones = static_cast<BoneLayer*>(ControllingBoneLayer(true));
    if (!bones)
        return;
    const M_Skeleton& skeleton = bones->fSkeleton;
    // Negative values name no bone and are left alone.
    if (fParentBone >= 0)
        fParentBone = skeleton.RemapBoneOnDelete(boneID, fParentBone);
    if (fFlexiBoneSubset.empty())
        return;
    // The subset is stored with a closing -1, which is left out here and put back at the end.
    std::vector<int> ids(fFlexiBoneSubset.begin(), fFlexiBoneSubset.end() - 1);
    const auto deleted = std::find(ids.begin(), ids.end(), boneID);
    if (deleted != ids.end()) {
        // The deleted bone leaves the list before the others are remapped. Deleting 2 from {2, 5,
        // -1} leaves only 5 to remap, and the smooth joint is switched off.
        ids.erase(deleted);
        fFlexiBoneElbow = false;
    }
    for (int& id : ids)
        id = skeleton.RemapBoneOnDelete(boneID, id);
    fFlexiBoneSubset = ids;
    fFlexiBoneSubset.push_back(-1);
    // No bones is stored as an empty list, not as a lone -1.
    if (ids.empty())
        fFlexiBoneSubset.clear();
}

// `renumber` returns a bone's new id, or a negative number if the bone is gone. Layers controlled
// by another skeleton are skipped, since their ids mean other bones.
void ZavoLayer::RenumberBones(const BoneLayer& holder, const std::function<int(int)>& renumber)
{
    if (ControllingBoneLayer() != &holder)
        return;
    if (fParentBone >= 0)
        fParentBone = renumber(fParentBone);
    if (fFlexiBoneSubset.empty())
        return;
    std::vector<int> ids;
    // The bound stops short of the closing -1. If bone 3 is gone and 4 becomes 3, {3, 4, -1} ends
    // as {3, -1}; one id plus the terminator is fewer than three entries, so the joint goes off.
    for (size_t i = 0; i + 1 < fFlexiBoneSubset.size(); ++i)
        if (const int id = renumber(fFlexiBoneSubset[i]); id >= 0)
            ids.push_back(id);
    // The smooth joint needs both of its bones.
    if (ids.size() + 1 < fFlexiBoneSubset.size())
        fFlexiBoneElbow = false;
    fFlexiBoneSubset = ids;
    fFlexiBoneSubset.push_back(-1);
    if (ids.empty())
        fFlexiBoneSubset.clear();
}

// A unit square around (0, 0), whatever the frame, for layer types without bounds of their own.
PF_BBox ZavoLayer::Bounds(int, bool)
{
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(-0.5f, -0.5f, 0.0f));
    box.AccumulatePoint(PF_Vector3(0.5f, 0.5f, 0.0f));
    return box;
}

// Ids keep their order and repeats are ignored. The closing -1 is overwritten by the new id and a
// fresh one is added, so {4, -1} with 7 becomes {4, 7, -1}; an empty list first gets a -1 to
// overwrite.
void ZavoLayer::AddToFlexiBoneSubset(int id)
{
    if (std::find(fFlexiBoneSubset.begin(), fFlexiBoneSubset.begin() + FlexiBoneCount(), id) !=
        fFlexiBoneSubset.begin() + FlexiBoneCount())
        return;
    if (fFlexiBoneSubset.empty())
        fFlexiBoneSubset.push_back(-1);
    fFlexiBoneSubset.back() = id;
    fFlexiBoneSubset.push_back(-1);
}

// "|"-separated decimal ids up to the first empty field; a field that does not
// start with a number reads as 0, as "%d" leaves it.
void ZavoLayer::ReplaceFlexiBoneSubset(const char* text)
{
    // The old subset goes even when the text is null or empty. "3|x|5||8" gives {3, 0, 5, -1}: x
    // reads as 0, and the empty field ends the list before 8.
    ClearFlexiBoneSubset();
    const char* field = text ? text : "";
    while (*field && *field != '|') {
        const char* end = std::strchr(field, '|');
        int id = 0;
        std::sscanf(field, "%d", &id);
        AddToFlexiBoneSubset(id);
        if (!end)
            break;
        field = end + 1;
    }
}

void ZavoLayer::ClearActions()
{
    // The current action's name is emptied with the list, so it cannot name an action that is
    // gone.
    fActions.clear();
    fCurrentAction = "";
    fActionPoses.fill(0);
}

void ZavoLayer::ClearPhysicsBodies()
{
    fPhysicsBody = nullptr;
    fPhysicsJoint = nullptr;
}
