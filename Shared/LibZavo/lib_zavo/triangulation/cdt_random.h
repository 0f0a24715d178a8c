#pragma once
// The random source of point location, shared by every triangulation in the
// process. Internal to the triangulation (and its tests).
#include <mutex>
#include <random>

namespace CDT::detail {

// Seeded with 9001 once at start-up and never reseeded, so the first
// triangulation of a process numbers its triangles the same on every run.
extern std::mt19937 randGen;

// Held for a whole batch of vertex insertions: triangulations built on
// different threads never interleave their draws or race on the generator.
extern std::mutex randGenMutex;

} // namespace CDT::detail
