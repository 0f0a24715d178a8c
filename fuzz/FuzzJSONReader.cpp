// Loads the input as JSON and walks everything in it: every member read as text,
// objects and arrays entered, every element read as a number and as text.
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_string.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kMaxDepth = 64;  // the walk recurses; the reader itself does not

bool WalkObject(const PF_JSONReader& reader, int depth);

void WalkElement(const PF_JSONReader& reader, int depth)
{
    double number = 0;
    PF_String text;
    reader.readValue(number, false);
    reader.readValue(text, false);
    reader.readObject(false, [&] { return WalkObject(reader, depth + 1); });
}

bool WalkObject(const PF_JSONReader& reader, int depth)
{
    if (depth > kMaxDepth)
        return true;
    for (const std::string& key : reader.keysMatchingPattern("")) {
        PF_String text;
        reader.readValue(key.c_str(), text, true);
        reader.readObject(key.c_str(), false, [&] { return WalkObject(reader, depth + 1); });
        reader.readArray(key.c_str(), false, [&](unsigned int) { WalkElement(reader, depth + 1); });
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PF_JSONReader reader;
    PF_Error* error = nullptr;
    if (!reader.load(reinterpret_cast<const char*>(data), size, &error)) {
        delete error;
        return 0;
    }
    // Each walk ends at its first failure, so walk once per way of reading.
    (void)reader.readRoot([&] { return WalkObject(reader, 0); }, &error);
    delete error;
    error = nullptr;
    (void)reader.readRoot([&] {
        WalkElement(reader, 0);
        return true;
    }, &error);
    delete error;
    return 0;
}
