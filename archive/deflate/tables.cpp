#include "deflate/tables.h"

#include <array>

namespace deflate {

namespace {

// Built at compile time, so every user sees them filled, whatever the order
// in which the program's static objects are constructed.
struct length_tables {
    std::array<unsigned char, length_slots> bits{};
    std::array<std::uint16_t, length_slots> start{};
    std::array<unsigned char, 256> index{};
    unsigned covered = 0;
};

constexpr length_tables make_length_tables()
{
    length_tables t;
    unsigned start = 0;
    for (unsigned s = 0; s < 28; ++s) {
        t.bits[s] = static_cast<unsigned char>(s < 8 ? 0 : s / 4 - 1);
        t.start[s] = static_cast<std::uint16_t>(start);
        for (unsigned k = 0; k < (1u << t.bits[s]) && start + k < 256; ++k) t.index[start + k] = static_cast<unsigned char>(s);
        start += 1u << t.bits[s];
    }
    // Length 258 has a slot of its own (the last value of slot 27 would also reach it).
    t.bits[28] = 0;
    t.start[28] = 255;
    t.index[255] = 28;
    t.covered = start;
    return t;
}

struct distance_tables {
    std::array<unsigned char, distance_slots> bits{};
    std::array<std::uint32_t, distance_slots> start{};
    std::array<unsigned char, 256> index{};
    std::uint64_t covered = 0;
};

constexpr distance_tables make_distance_tables()
{
    distance_tables t;
    std::uint64_t start = 0;
    for (unsigned s = 0; s < distance_slots; ++s) {
        t.bits[s] = static_cast<unsigned char>(s < 4 ? 0 : s / 2 - 1);
        t.start[s] = static_cast<std::uint32_t>(start);
        for (std::uint64_t k = 0; k < (std::uint64_t(1) << t.bits[s]) && start + k < 256; ++k)
            t.index[start + k] = static_cast<unsigned char>(s);
        start += std::uint64_t(1) << t.bits[s];
    }
    t.covered = start;
    return t;
}

constexpr length_tables lengths = make_length_tables();
constexpr distance_tables distances = make_distance_tables();
static_assert(lengths.covered == 256, "length slots must cover 256 lengths");
static_assert(distances.covered == (std::uint64_t(1) << 25), "distance slots must cover 2^25 distances");

}  // namespace

// Address constants: initialised before any code runs.
const unsigned char* const length_slot_bits = lengths.bits.data();
const std::uint16_t* const length_slot_start = lengths.start.data();
const unsigned char* const length_slot_index = lengths.index.data();
const unsigned char* const distance_slot_bits = distances.bits.data();
const std::uint32_t* const distance_slot_start = distances.start.data();
const unsigned char* const distance_slot_index = distances.index.data();
const unsigned char secondary_map[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace deflate
