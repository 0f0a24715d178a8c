// The particle layer in JSON documents and in the legacy text format: the
// settings, the running track and the children. The particles themselves are
// simulated again after every load, once for the outermost particle layer read.
#include "particlelayer.h"

#include "channeltextio.h"
#include "legacylayerblock.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>

namespace {

using Block = LegacyLayerBlock;

// Handed to both the block reader and the child reader below, so the two name the same source.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/particlelayer";
constexpr int kVersionHidingBase = 37;  // its readers do not know "use_base_as_source"
constexpr int kFirstVersionWithBaseSource = 38;

}  // namespace

// --- JSON ---

void ParticleLayer::SaveSelf(ZavoDocWriter& w)
{
    // The keys written here have to match those in LoadSelf letter for letter, so renaming one
    // means changing both places and losing that setting from documents already saved. The order
    // of the simple values does not matter to LoadSelf, which asks for each by its key.
    w.writeValue("type", "ParticleLayer");
    w.writeValue("expanded", fExpanded);
    w.writeValue("num_particles", fNumParticles);
    w.writeValue("preview_particles", fNumPreviewParticles);
    w.writeValue("use_base_as_source", fUseBaseAsSource);
    w.writeValue("particle_lifetime", fLifetime);
    w.writeValue("seed", fRandomSeed);
    w.writeValue("orient_particles", fOrientParticles);
    w.writeValue("free_floating", fFreeFloating);
    w.writeValue("evenly_spaced", fEvenlySpaced);
    w.writeValue("random_start_time", fRandomStartTime);
    w.writeKey("source_shape");
    w.write(fSourceDimensions);
    w.writeValue("start_dir", fStartDirection);
    w.writeValue("start_spread", fStartSpread);
    w.writeValue("velocity", fVelocity);
    w.writeValue("velocity_spread", fVelocitySpread);
    w.writeValue("damping", fDamping);
    w.writeValue("accel_angle", fAccelAngle);
    w.writeValue("accel_rate", fAccelRate);
    w.writeValue("start_full", fFullSpeedStart);
    // The track writes its own value after this key, and LoadSelf enters it as an object of the
    // same name with the same two flags, true and false.
    w.writeKey("particle_activation");
    fRunningTrack.Save(w, true, false);
    SaveChildren(w);
}

// Reads over a layer that may already hold content. The result of each setting's read is dropped,
// so one that cannot be read does not stop the others, and the function returns true whatever was
// found.
bool ParticleLayer::LoadSelf(const ZavoDocReader& r)
{
    fLoading = true;
    // The children go before they are read again, even when the read fails on the way.
    if (!fShallowSnapshot)
        ForgetEveryTemplate();
    LoadCommon(r);
    // Set a second time so that the flag holds for the settings below whatever state LoadCommon
    // leaves it in.
    fLoading = true;
    (void)r.readValue("num_particles", fNumParticles, false);
    (void)r.readValue("preview_particles", fNumPreviewParticles, false);
    (void)r.readValue("use_base_as_source", fUseBaseAsSource, false);
    (void)r.readValue("particle_lifetime", fLifetime, false);
    (void)r.readValue("seed", fRandomSeed, false);
    (void)r.readValue("orient_particles", fOrientParticles, false);
    (void)r.readValue("free_floating", fFreeFloating, false);
    (void)r.readValue("evenly_spaced", fEvenlySpaced, false);
    (void)r.readValue("random_start_time", fRandomStartTime, false);
    (void)r.readValue("source_shape", fSourceDimensions, false);
    (void)r.readValue("start_dir", fStartDirection, false);
    (void)r.readValue("start_spread", fStartSpread, false);
    (void)r.readValue("velocity", fVelocity, false);
    (void)r.readValue("velocity_spread", fVelocitySpread, false);
    (void)r.readValue("damping", fDamping, false);
    (void)r.readValue("accel_angle", fAccelAngle, false);
    (void)r.readValue("accel_rate", fAccelRate, false);
    (void)r.readValue("start_full", fFullSpeedStart, false);
    (void)r.readObject("particle_activation", false, [&] { (void)fRunningTrack.Load(r, true, false); });
    fLoading = false;
    // The layer's own visibility is read after this part, its groups' after
    // their children.
    bool visible = fVisible, renderOnly = fRenderOnly;
    (void)r.readValue("visible", visible, false);
    (void)r.readValue("render_only", renderOnly, false);
    // The two flags are read ahead into locals that start from the layer's present values, and the
    // fields themselves stay untouched here. With visible true and render_only true the first
    // argument is false; only a visible layer that is not render-only passes true.
    FinalizeLoadedSettings(visible && !renderOnly, false);
    return true;
}

// --- Legacy text ---

void ParticleLayer::Save(PF_IoStream* stream)
{
    // The braces and the indentation level are paired with the LevelDown and closing brace at the
    // end; an early return in between would leave the stream one level too deep.
    Block::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    Block::Line(stream, "### particle layer values");
    Block::Bool(stream, "expanded", fExpanded);
    Block::Int(stream, "num_particles", fNumParticles);
    Block::Int(stream, "preview_particles", fNumPreviewParticles);
    // A stream of version 37 gets no such line, one of version 38 does. The hiding of the base
    // child further down covers version 37 alone.
    if (stream->fVersion >= kFirstVersionWithBaseSource)
        Block::Bool(stream, "use_base_as_source", fUseBaseAsSource);
    Block::Int(stream, "particle_lifetime", fLifetime);
    Block::Int(stream, "seed", fRandomSeed);
    Block::Bool(stream, "orient_particles", fOrientParticles);
    Block::Bool(stream, "free_floating", fFreeFloating);
    Block::Bool(stream, "evenly_spaced", fEvenlySpaced);
    Block::Bool(stream, "random_start_time", fRandomStartTime);
    // Three numbers in the order x, y, z, which LoadLegacyKeyword reads back in the same order.
    Block::Floats(stream, "source_shape", {fSourceDimensions.x, fSourceDimensions.y, fSourceDimensions.z});
    Block::Floats(stream, "start_dir", {fStartDirection});
    Block::Floats(stream, "start_spread", {fStartSpread});
    Block::Floats(stream, "velocity", {fVelocity});
    Block::Floats(stream, "velocity_spread", {fVelocitySpread});
    Block::Floats(stream, "damping", {fDamping});
    Block::Floats(stream, "accel_angle", {fAccelAngle});
    Block::Floats(stream, "accel_rate", {fAccelRate});
    Block::Bool(stream, "start_full", fFullSpeedStart);
    Block::Line(stream, "particle_activation");
    fRunningTrack.Save(stream, true, false);
    if (!fShallowSnapshot) {
        Block::Line(stream, "### sub-layers");
        // A reader of version 37 would show the base shapes: the file holds
        // the base child hidden, the open document keeps it as it is.
        const bool hideBase = stream->fVersion == kVersionHidingBase && fUseBaseAsSource && CountLayers() > 0;
        // The flag is changed on the live child only while the children are written, so its old
        // value is kept here and put back right after. Layer(0) is touched only when hideBase has
        // established that a child exists.
        const bool visible = hideBase && Layer(0)->fVisible;
        if (hideBase)
            Layer(0)->fVisible = false;
        Block::WriteChildren(stream, *this);
        if (hideBase)
            Layer(0)->fVisible = visible;
    }
    ChannelTextIo::LevelDown(stream);
    Block::Line(stream, "}");
}

bool ParticleLayer::Load(PF_IoStream* stream)
{
    fLoading = true;
    PrepGenerics();
    ClearActions();
    // Children are taken from the end, so the remaining indices stay valid, and each one removed
    // is deleted here. A shallow snapshot keeps its children, just as Save leaves them out for
    // one.
    if (!fShallowSnapshot)
        while (CountLayers() > 0)
            delete RemoveLayer(CountLayers() - 1);
    const bool read = Block::Read(stream, kSourceFile, [this, stream](const char* k) { return LoadLegacyKeyword(stream, k); });
    // On failure the settings read so far stay in place and the old children are already gone; the
    // sort and the finalizing step are skipped, but the loading flag is still cleared.
    if (!read) {
        fLoading = false;
        return false;
    }
    FullDepthSort(Doc());
    fLoading = false;
    // Unlike in LoadSelf, the fields can be used directly: the whole block, generic keywords
    // included, has been read by now.
    FinalizeLoadedSettings(fVisible && !fRenderOnly, true);
    return true;
}

// Called for one keyword at a time, so the settings may come in any order. A new setting needs an
// entry in the table of its type here, a line in Save, and its counterparts in SaveSelf and
// LoadSelf.
bool ParticleLayer::LoadLegacyKeyword(PF_IoStream* stream, const char* k)
{
    const auto is = [k](const char* word) { return std::strcmp(k, word) == 0; };
    const std::pair<const char*, bool*> flags[] = {
        {"expanded", &fExpanded},           {"use_base_as_source", &fUseBaseAsSource},
        {"orient_particles", &fOrientParticles}, {"free_floating", &fFreeFloating},
        {"evenly_spaced", &fEvenlySpaced},  {"random_start_time", &fRandomStartTime},
        {"start_full", &fFullSpeedStart},
    };
    // The right side of the || runs only when the read fails, and its value then becomes the
    // result. The tables hold pointers to the members, so a successful read lands directly in the
    // layer.
    for (const auto& [word, target] : flags)
        if (is(word))
            return stream->ReadBool(target) || CHANNEL_READ_ERROR(stream);
    const std::pair<const char*, int*> ints[] = {
        {"num_particles", &fNumParticles},
        {"preview_particles", &fNumPreviewParticles},
        {"particle_lifetime", &fLifetime},
        {"seed", &fRandomSeed},
    };
    for (const auto& [word, target] : ints)
        if (is(word))
            return stream->ReadInt(target) || CHANNEL_READ_ERROR(stream);
    const std::pair<const char*, float*> floats[] = {
        {"start_dir", &fStartDirection}, {"start_spread", &fStartSpread}, {"velocity", &fVelocity},
        {"velocity_spread", &fVelocitySpread}, {"damping", &fDamping}, {"accel_angle", &fAccelAngle},
        {"accel_rate", &fAccelRate},
    };
    for (const auto& [word, target] : floats)
        if (is(word))
            return stream->ReadFloat(target) || CHANNEL_READ_ERROR(stream);
    // The reads stop at the first failure: if y cannot be read, x already has its new value while
    // y's failure skips z.
    if (is("source_shape"))
        return (stream->ReadFloat(&fSourceDimensions.x) && stream->ReadFloat(&fSourceDimensions.y) &&
                stream->ReadFloat(&fSourceDimensions.z)) ||
               CHANNEL_READ_ERROR(stream);
    if (is("particle_activation"))
        return fRunningTrack.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
    // This keyword opens a child's block, which is read with this layer as the parent.
    if (is("layer_type"))
        return Block::ReadChild(stream, this, kSourceFile);
    // Comes last, so the layer's own keywords win over generic ones of the same name; a word is
    // reported as unknown only after LoadGeneric has turned it down.
    return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
}
