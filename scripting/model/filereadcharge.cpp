/*
 * Prices a media read in two parts: Steps from the file's size, before the read, and DecodedSteps
 * from what the layer holds after it.
 */
#include "filereadcharge.h"

#include "audiolayer.h"
#include "imagelayer.h"
#include "pf_audioextractor.h"

#include <filesystem>
#include <system_error>

long long FileReadCharge::Steps(const char* path)
{
    std::error_code failed;
    // With the error_code overloads a failed query is reported, not thrown, and costs only the
    // base 16.
    if (!path || !std::filesystem::is_regular_file(path, failed))
        return 16;
    const std::uintmax_t bytes = std::filesystem::file_size(path, failed);
    return 16 + (failed ? 0 : static_cast<long long>(bytes));
}

long long FileReadCharge::DecodedSteps(const AudioLayer& layer)
{
    const PF_AudioExtractor* sound = layer.Extractor();
    return sound ? static_cast<long long>(sound->fSampleCount) : 0;
}

long long FileReadCharge::DecodedSteps(ImageLayer& layer)
{
    const long long pixels = layer.PixelCount();
    // The cast picks the audio overload; without it this function would call itself without end.
    return DecodedSteps(static_cast<const AudioLayer&>(layer)) + (pixels > 0 ? pixels : 0);
}
