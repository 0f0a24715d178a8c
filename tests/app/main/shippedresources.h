#pragma once
// Needs ZAVO_SOURCE_DIR, which the suites built from the source tree define.
#include <cstdlib>
#include <string>

// The program's own pictures for the panels while it lives.
class ShippedResources {
public:
    ShippedResources() : fSaved(std::getenv("ZAVO_RESOURCES") ? std::getenv("ZAVO_RESOURCES") : "")
    {
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    }
    ~ShippedResources() { setenv("ZAVO_RESOURCES", fSaved.c_str(), 1); }
    ShippedResources(const ShippedResources&) = delete;
    ShippedResources& operator=(const ShippedResources&) = delete;

private:
    std::string fSaved;
};
