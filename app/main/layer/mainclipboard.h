#pragma once
#include <string>

// The system clipboard as the main window's copy and paste use it: the point,
// bone and layer snapshots travel under MIME types of the program's own, so
// that another instance can paste them. Main thread only; without a graphical
// application the clipboard is empty and takes nothing.
namespace MainClipboard {

constexpr const char* kPointsType = "application/x-zavo-points+json";
constexpr const char* kPointsBoneLayerType = "application/x-zavo-points-bone-layer";
constexpr const char* kPointsBoneNamesType = "application/x-zavo-points-bone-names";  // one a line
constexpr const char* kBonesType = "application/x-zavo-bones+json";
constexpr const char* kLayerType = "application/x-zavo-layer+json";

// Empties the clipboard; it then offers an empty plain text.
void Clear();
// Adds `data` under `type` to what the clipboard holds.
void Add(const char* type, const std::string& data);
// What the clipboard holds under `type`; empty when nothing.
std::string Get(const char* type);
// Whether the clipboard offers `type`, without taking its data.
bool Holds(const char* type);

}  // namespace MainClipboard
