// Reads the input as the JSON object of a particle layer, as a document holds
// it, evaluates the crowd forward, by a jump and backward, then writes what
// was read and reads that once more.
#include "particlelayer.h"
#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<ParticleLayer> ReadParticles(const char* data, size_t size)
{
    std::unique_ptr<ParticleLayer> layer(static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer()));
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    bool loaded = false;
    if (reader.load(data, size, &error))
        ZavoDocReader::catchReadFailures([&] { loaded = layer->Load(reader); }, &error);
    delete error;
    return loaded ? std::move(layer) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ParticleLayer> layer = ReadParticles(reinterpret_cast<const char*>(data), size);
    if (!layer)
        return 0;
    for (const int frame : {0, 1, 2, 9, 4, 0})
        layer->SetCurFrame(frame, false, kMuteHonoured);
    ZavoDocWriter writer(true);
    static_cast<ZavoLayer*>(layer.get())->Save(writer, nullptr);
    const std::string saved = writer.text();
    if (std::unique_ptr<ParticleLayer> again = ReadParticles(saved.data(), saved.size()))
        again->SetCurFrame(3, false, kMuteHonoured);
    return 0;
}
