#pragma once

#include <cstring>

// The keys a message's saved text spends on its own structure. An entry under
// one of them does not come back from a save, and may end the load early.
namespace PF_MessageKeys {

constexpr const char* kWhat = "what";
constexpr const char* kSubMessage = "PF_Message_submessage";
constexpr const char* kEnd = "PF_Message_end";

inline bool IsFileStructureKey(const char* key)
{
    return key && (std::strcmp(key, kWhat) == 0 || std::strcmp(key, kSubMessage) == 0 || std::strcmp(key, kEnd) == 0);
}

}  // namespace PF_MessageKeys
