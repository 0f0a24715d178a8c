/*
 * Streams a WAV file front to back without seeking, as the sample count fixes both size fields
 * beforehand.
 */
#pragma once
// A square wave for the sound tests: `samples` samples, 16-bit mono at 44100 Hz.
#include <cstdint>
#include <fstream>
#include <string>

inline void WriteSquareTone(const std::string& path, uint32_t samples)
{
    constexpr uint32_t kRate = 44100;
    std::ofstream out(path, std::ios::binary);
    // Bytes go out in host order, which matches WAV only on a little-endian machine.
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // Counts the bytes after this field: 4410 samples give 36 + 8820 = 8856.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // A period of 100 samples makes 441 Hz.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>((i % 100 < 50) ? 8000 : -8000)));
}
