#pragma once
#include <cstdint>

// The descriptor record every plug-in starts with; the media layer reads none of it.
class BPlugin {
public:
    virtual ~BPlugin() = default;

    void* fReserved[2] = {nullptr, nullptr};
    char fExternalName[256] = {};
    uint64_t fVersion[2] = {0, 0};
    char fInternalName[256] = {};
    char fDescription[1024] = {};
    int32_t fKind = 0;
    void* fReservedLast = nullptr;
};
