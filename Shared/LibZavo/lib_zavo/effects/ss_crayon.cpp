#include "ss_crayon.h"

#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <mutex>

namespace {

constexpr int kVersionReduceRandomization = 29;
constexpr int kVersionRandSeed = 31;

// The one source of the seeds of new effects: effects are made on the main
// thread and on render threads alike.
class SeedSource {
public:
    static SeedSource& Shared()
    {
        static SeedSource source;
        return source;
    }
    void Seed(uint32_t seed)
    {
        std::lock_guard<std::mutex> hold(fLock);
        fGenerator.Seed(seed);
    }
    uint32_t Next()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fGenerator.genrand_int32();
    }

private:
    std::mutex fLock;
    PF_RandomNumberGenerator fGenerator;  // clock-seeded until a test seeds it
};

}  // namespace

SS_Crayon::SS_Crayon()
{
    fLineWidth.SetValue(0, 0.020576132f);
    fDensity.SetValue(0, 0.9f);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fLineWidth, &fDensity});
    SeedSource& seeds = SeedSource::Shared();
    fRandSeed = static_cast<int>(seeds.Next() >> 1);
    fRandom.Seed(seeds.Next());
}

void SS_Crayon::SeedNewEffects(uint32_t seed)
{
    SeedSource::Shared().Seed(seed);
}

M_ShapeStyle* SS_Crayon::Clone() const
{
    SS_Crayon* copy = new SS_Crayon();
    copy->fLineWidth = fLineWidth;
    copy->fDensity = fDensity;
    copy->fClearBackground = fClearBackground;
    copy->fReduceRandomization = fReduceRandomization;
    copy->fRandSeed = fRandSeed;
    copy->fHatched = fHatched;
    copy->fBrushStrokes = fBrushStrokes;
    copy->fStrokeOpacity = fStrokeOpacity;
    copy->fPenStrokes = fPenStrokes;
    return copy;
}

void SS_Crayon::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    ShapeStyleIo::Evaluate(frame, muted, {&fLineWidth, &fDensity});
    fLastFrame = frame;
}

AnimChannel* SS_Crayon::GetChannel(int index)
{
    return ShapeStyleIo::ChannelAt(index, {&fLineWidth, &fDensity});
}

bool SS_Crayon::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteChannel(stream, fLineWidth);
    ShapeStyleIo::WriteChannel(stream, fDensity);
    ShapeStyleIo::WriteBool(stream, fClearBackground);
    ShapeStyleIo::WriteBool(stream, fReduceRandomization);
    ShapeStyleIo::WriteInt(stream, fRandSeed);
    return true;
}

bool SS_Crayon::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    const int version = stream->fVersion;
    if (!ShapeStyleIo::ReadChannel(stream, fLineWidth) || !ShapeStyleIo::ReadChannel(stream, fDensity) ||
        !stream->ReadBool(&fClearBackground))
        return false;
    fReduceRandomization = false;
    if (version >= kVersionReduceRandomization && !stream->ReadBool(&fReduceRandomization))
        return false;
    if (version >= kVersionRandSeed && !stream->ReadInt(&fRandSeed))
        return false;
    ShapeStyleIo::MakeActive(action, {&fLineWidth, &fDensity});
    fLastFrame = -1;
    return true;
}

void SS_Crayon::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Crayon");
    ShapeStyleIo::WriteChannel(writer, "line_width", fLineWidth);
    ShapeStyleIo::WriteChannel(writer, "density", fDensity);
    writer.writeValue("clear_background", fClearBackground);
    writer.writeValue("reduce_randomization", fReduceRandomization);
    writer.writeValue("rand_seed", fRandSeed);
    writer.endObject();
}

bool SS_Crayon::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    ShapeStyleIo::ReadChannel(reader, "line_width", fLineWidth);
    ShapeStyleIo::ReadChannel(reader, "density", fDensity);
    reader.readValue("clear_background", fClearBackground, false);
    reader.readValue("reduce_randomization", fReduceRandomization, false);
    reader.readValue("rand_seed", fRandSeed, false);
    ShapeStyleIo::MakeActive(action, {&fLineWidth, &fDensity});
    fLastFrame = -1;
    return true;
}
