// The particle layer's class: settings, records, copying, channels, media
// descriptors and export.
#include "particlelayer.h"

#include "channeltextio.h"
#include "layermediadescriptors.h"
#include "pf_memstream.h"
#include "svgtext.h"
#include "zavodoc.h"
#include "zavolayerchannel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kRunningTrackIndex = 2;
constexpr int kOwnRows = 1;  // the running track, before the group's rows 2 and 3
constexpr int kExportSVG = 7;

}  // namespace

// --- Records ---

ParticleLayer::Particle::Particle() = default;

ParticleLayer::Particle::Particle(Particle&&) noexcept = default;
ParticleLayer::Particle& ParticleLayer::Particle::operator=(Particle&&) noexcept = default;
ParticleLayer::Particle::~Particle() = default;

void ParticleLayer::Particle::CopyStateFrom(const Particle& other)
{
    fStartPos = other.fStartPos;
    fPos = other.fPos;
    fStartVel = other.fStartVel;
    fVel = other.fVel;
    fStartInterval = other.fStartInterval;
    fAge = other.fAge;
    fTime = other.fTime;
    fSeed = other.fSeed;
    fActive = other.fActive;
    fShown = other.fShown;
    fBirthTransform = other.fBirthTransform;
    fTemplate = other.fTemplate;
    fRemovedTemplate = other.fRemovedTemplate;
    fRemovedTemplateID = other.fRemovedTemplateID;
}

void ParticleLayer::Particle::CopyWithDynamicsFrom(const Particle& other)
{
    CopyStateFrom(other);
    fDynamics.reset();
    if (other.fDynamics && other.fDynamics->IsOpen() && other.fDynamics->FileSize() > 0) {
        fDynamics = std::make_unique<PF_MemStream>();
        fDynamics->OpenWrite(other.fDynamics->FileSize());
        (void)fDynamics->WriteBytes(other.fDynamics->Data(), other.fDynamics->FileSize());
    }
}

// --- Construction and copying ---

ParticleLayer::ParticleLayer()
    : fRandomSeed(static_cast<int>(std::clock()))
{
    fRunningTrack.SetValue(0, true);
    fParticles.resize(kDefaultParticles);
    GrowRecordsAndDrawSeeds();
    SetCurFrame(LayerToDocFrame(CurFrame()), false, kMuteHonoured);
}

ParticleLayer::ParticleLayer(const ParticleLayer& other)
    : GroupLayer(other),
      fNumParticles(other.fNumParticles),
      fNumPreviewParticles(other.fNumPreviewParticles),
      fUseBaseAsSource(other.fUseBaseAsSource),
      fLifetime(other.fLifetime),
      fRandomSeed(other.fRandomSeed),
      fOrientParticles(other.fOrientParticles),
      fFreeFloating(other.fFreeFloating),
      fEvenlySpaced(other.fEvenlySpaced),
      fRandomStartTime(other.fRandomStartTime),
      fSourceDimensions(other.fSourceDimensions),
      fStartDirection(other.fStartDirection),
      fStartSpread(other.fStartSpread),
      fVelocity(other.fVelocity),
      fVelocitySpread(other.fVelocitySpread),
      fDamping(other.fDamping),
      fAccelAngle(other.fAccelAngle),
      fAccelRate(other.fAccelRate),
      fFullSpeedStart(other.fFullSpeedStart),
      fRunningTrack(other.fRunningTrack),
      fFrameRate(other.fFrameRate),
      fParticles(other.fParticles.size()),
      fRandom(other.fRandom),
      fReplaying(other.fReplaying)
{
    fLoading = other.fLoading;
    // A copy starts from the particles as the document's frame left them,
    // never from a preview's.
    const std::vector<Particle>& records = other.fPreview ? other.fPreview->kept : other.fParticles;
    fCurFrame = other.fPreview ? other.fPreview->keptFrame : other.fCurFrame;
    // A particle shows the copy's child at the place of the source's template.
    const auto childIndex = [&](const ZavoLayer* t) {
        for (int i = 0; i < other.CountLayers(); ++i)
            if (other.Layer(i) == t)
                return i;
        return -1;
    };
    for (int i = 0; i < fNumParticles && i < static_cast<int>(std::min(fParticles.size(), records.size())); ++i) {
        const Particle& from = records[static_cast<size_t>(i)];
        Particle& to = fParticles[static_cast<size_t>(i)];
        to.CopyWithDynamicsFrom(from);
        const int k = from.fTemplate ? childIndex(from.fTemplate) : -1;
        to.fTemplate = k >= 0 ? Layer(k) : nullptr;
        to.fRemovedTemplate = nullptr;  // the source's, never put into the copy
        to.fRemovedTemplateID.clear();
    }
}

ParticleLayer::~ParticleLayer()
{
    CutScriptsLoose(this, sizeof(*this));
}

ZavoLayer* ParticleLayer::newParticleLayer()
{
    return new ParticleLayer();
}

ZavoLayer* ParticleLayer::Clone() const
{
    return new ParticleLayer(*this);
}

bool ParticleLayer::AddLayer(ZavoLayer* layer, bool fullDepthSort)
{
    if (!GroupLayer::AddLayer(layer, fullDepthSort))
        return false;
    RestoreTemplate(layer);
    return true;
}

void ParticleLayer::InsertLayer(ZavoLayer* layer, ZavoLayer* reference, bool above, bool fullDepthSort)
{
    GroupLayer::InsertLayer(layer, reference, above, fullDepthSort);
    RestoreTemplate(layer);
}

bool ParticleLayer::RemoveLayer(ZavoLayer* layer, bool fullDepthSort)
{
    if (!GroupLayer::RemoveLayer(layer, fullDepthSort))
        return false;
    ForgetTemplate(layer);
    return true;
}

// The caller may delete the layer at once: no record, a preview's kept ones
// included, may point at it.
void ParticleLayer::ForgetTemplate(const ZavoLayer* layer)
{
    const EvaluationLock lock(*this);
    const std::string id(layer->UUID());
    const auto forget = [layer, &id](std::vector<Particle>& records) {
        for (Particle& p : records)
            if (p.fTemplate == layer) {
                p.fTemplate = nullptr;
                p.fRemovedTemplate = layer;
                p.fRemovedTemplateID = id;
            }
    };
    forget(fParticles);
    if (fPreview)
        forget(fPreview->kept);
}

void ParticleLayer::ForgetEveryTemplate()
{
    const EvaluationLock lock(*this);
    const auto forget = [](std::vector<Particle>& records) {
        for (Particle& p : records) {
            p.fTemplate = nullptr;
            p.fRemovedTemplate = nullptr;
            p.fRemovedTemplateID.clear();
        }
    };
    forget(fParticles);
    if (fPreview)
        forget(fPreview->kept);
}

void ParticleLayer::RestoreTemplate(ZavoLayer* layer)
{
    if (!layer || layer->Parent() != this)
        return;
    const EvaluationLock lock(*this);
    const auto restore = [layer](std::vector<Particle>& records) {
        for (Particle& p : records)
            if (!p.fTemplate && p.fRemovedTemplate == layer && p.fRemovedTemplateID == layer->UUID()) {
                p.fTemplate = layer;
                p.fRemovedTemplate = nullptr;
                p.fRemovedTemplateID.clear();
            }
    };
    restore(fParticles);
    if (fPreview)
        restore(fPreview->kept);
}

bool ParticleLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "ParticleLayer") == 0 || GroupLayer::IsSubClassOf(name));
}

// --- Settings ---

void ParticleLayer::ClampCounts()
{
    fNumParticles = std::clamp(fNumParticles, 0, kMaxParticles);
    fNumPreviewParticles = std::clamp(fNumPreviewParticles, 0, fNumParticles);
    fLifetime = std::min(fLifetime, kMaxLifetime);
}

// The records only grow; every record's seed is drawn again from the layer seed.
void ParticleLayer::GrowRecordsAndDrawSeeds()
{
    if (fNumParticles > static_cast<int>(fParticles.size())) {
        fParticles.clear();
        fParticles.resize(static_cast<size_t>(fNumParticles));
    }
    fRandom.Seed(static_cast<uint32_t>(fRandomSeed));
    for (Particle& p : fParticles)
        p.fSeed = static_cast<uint32_t>(fRandom.Next());
}

void ParticleLayer::SetNumParticles(int count, int previewCount)
{
    fNumParticles = count;
    fNumPreviewParticles = std::min(count, previewCount);
    ClampCounts();
    GrowRecordsAndDrawSeeds();
}

// Applied settings end a preview first: the particles start over and come
// back to the document's frame, not to the preview's.
void ParticleLayer::FinalizeSettings()
{
    EndPreview();
    const int back = CurDocFrame();
    const bool atZero = CurFrame() == TotalTimingOffset();
    ClampCounts();
    GrowRecordsAndDrawSeeds();
    SetCurFrame(0, false, kMuteHonoured);
    if (!atZero)
        SetCurFrame(back, false, kMuteHonoured);
}

// Read inside another particle layer's read, the layer is simulated, with all
// it holds, when the outer one is: simulating at every level as well would
// cost the square of the depth. `shows`: the layer is visible and not only
// rendered; `throughGroups`: the groups on the way are read far enough to
// tell whether they show.
void ParticleLayer::FinalizeLoadedSettings(bool shows, bool throughGroups)
{
    if (!IsSimulatedByAnOuterRead(shows, throughGroups)) {
        FinalizeSettings();
        return;
    }
    ClampCounts();
    GrowRecordsAndDrawSeeds();
}

// The outer particle layer's frame 0 reaches the layer only through groups
// that evaluate every child they show, and only if each on the way shows.
// A layer away from frame 0 would walk its templates, hidden ones too, back
// to its frame, which the outer layer's frame 0 does not repeat.
bool ParticleLayer::IsSimulatedByAnOuterRead(bool shows, bool throughGroups) const
{
    if (!shows || CurFrame() != TotalTimingOffset())
        return false;
    for (const GroupLayer* up = Parent(); up; up = up->Parent()) {
        if (up->LayerType() == LT_PARTICLE)
            return up->fLoading;
        if (!throughGroups || up->LayerType() != LT_GROUP || !up->fVisible || up->fRenderOnly)
            return false;
    }
    return false;
}

// The walk back to the frame starts over a lifetime before it when the frame
// lies too far out, and leaps ahead when the records allow (WalkTo).
long long ParticleLayer::ReplayWork() const
{
    const long long longest = LongestWalk();
    const long long span = std::clamp(fLifetime, 1, kMaxLifetime) + 1LL;
    long long frames = std::llabs(static_cast<long long>(CurDocFrame()));
    if (frames > span && CanLeapAhead())
        frames = span;
    else if (frames > longest)
        frames = std::min(span, longest);
    return (frames + 1) * (fNumParticles + 1LL);
}

void ParticleLayer::SetRandomSeed(int seed)
{
    EndPreview();
    const int back = CurDocFrame();
    const bool atZero = CurFrame() == TotalTimingOffset();
    fRandomSeed = seed;
    SetCurFrame(0, false, kMuteHonoured);
    if (!atZero)
        SetCurFrame(back, false, kMuteHonoured);
}

int ParticleLayer::AnimDuration()
{
    return std::max(fRunningTrack.Duration(), ZavoLayer::AnimDuration());
}

// --- Channels ---

int ParticleLayer::NumChannels()
{
    return GroupLayer::NumChannels() + kOwnRows;
}

void ParticleLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    if (index != kRunningTrackIndex) {
        GroupLayer::GetChannelInfo(index < kRunningTrackIndex ? index : index - kOwnRows, info, includeDetail);
        return;
    }
    // Set up as the group's on/off row for physics.
    GroupLayer::GetChannelInfo(kRunningTrackIndex + 1, info, includeDetail);
    info->channelID = kRunningTrackID;
    if (!info->infoOnly) {
        info->icon = "lib_zavo/channel_particle";
        info->name = ZavoLayerChannel::Text("/Animation/Channels/ParticlesOnOff=Particles On/Off");
        info->groupName = ZavoLayerChannel::Text("/Animation/Channels/ParticlesGroup=Particles");
    }
}

AnimChannel* ParticleLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    if (index == kRunningTrackIndex)
        return &fRunningTrack;
    return GroupLayer::Channel(index < kRunningTrackIndex ? index : index - kOwnRows, sub, doc, includeDetail);
}

void ParticleLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_PARTICLE, [this] { return PF_String(Name()); }, [&] { GroupLayer::GatherMediaFileDescriptors(list); });
}

// --- Export ---

void ParticleLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    if (fEditOnly)
        return;
    if (type != kExportSVG) {
        GroupLayer::Export(stream, type, message);
        return;
    }
    // Every live particle is its template, prepared as for drawing and
    // written in its place; the copies' ids are kept apart.
    if (!Doc() || !IsFullyVisible(Doc(), true, false, -1, false))
        return;
    PF_Matrix unplaced;
    if (fFreeFloating) {
        GetFullTransform(Doc()->CurrentFrame(), &unplaced, Doc());
        unplaced.Invert();
    }
    ChannelTextIo::WriteText(stream, ("<g id=\"" + SVGText::Id(Name(), UUID()) + "\"" +
                                      SVGText::OpacityAttribute(fAlpha.value) + ">\n")
                                         .c_str());
    ChannelTextIo::LevelUp(stream);
    for (int i = 0; i < fNumParticles && i < ParticleCapacity(); ++i) {
        Particle& p = fParticles[static_cast<size_t>(i)];
        ZavoLayer* t = p.fTemplate;
        if (!p.fActive || !t || !t->fVisible || t->fEditOnly || !t->fVisibility.GetValue(p.fTime))
            continue;
        const PlacingScope placing(*this, p);
        EvaluateTemplate(i, t, p.fTime > 1);
        if (!t->SupportsExportType(type))
            continue;
        const Particle& evaluated = fParticles[static_cast<size_t>(i)];
        const PF_Matrix placed = t->fPlacementMatrix;
        if (fFreeFloating) {
            // Born where the layer then was, the particle stays there.
            t->fPlacementMatrix = unplaced;
            t->fPlacementMatrix.Multiply(evaluated.fBirthTransform);
            t->fPlacementMatrix.Multiply(placed);
        }
        const SVGText::CopyScope copy(i);
        t->Export(stream, type, message);
        t->fPlacementMatrix = placed;
    }
    ChannelTextIo::LevelDown(stream);
    ChannelTextIo::WriteText(stream, "</g>\n");
}
