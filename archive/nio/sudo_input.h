#pragma once
// Endless pseudo-random bytes from the 48-bit generator of the drand48 family.
// Not for keys or salts: those come from the system's random source.
#include "nio/input.h"

namespace nio {

class sudo_input : public input {
public:
    explicit sudo_input(std::uint64_t seed) : _state(seed & 0xFFFFFFFFFFFFull) {}
    std::size_t _read(char* buffer, std::size_t n) override;

private:
    std::uint32_t step();
    std::uint64_t _state;
};

}  // namespace nio
