#pragma once
#include "pf_vector2.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>

// Numbered points found by nearness: the smallest number whose point meets a
// given one, two points meeting when their squared distance, taken in single
// precision, is below a bound. The points sit in square cells twice as wide as
// that distance, so whatever the rounding of the test every point meeting
// another lies in its cell or in one of the eight around it. Points that are
// not finite meet nothing and are never held.
class PF_EndGrid {
public:
    static constexpr size_t kNone = SIZE_MAX;

    explicit PF_EndGrid(float meetSquared);

    void Insert(PF_Vector2 p, size_t number);
    void Erase(PF_Vector2 p, size_t number);  // p as inserted
    // The smallest number held whose point meets p; kNone when none does.
    size_t First(PF_Vector2 p) const;

private:
    struct Cell {
        double x, y;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& cell) const;
    };
    Cell CellOf(PF_Vector2 p) const;

    float fMeetSquared;
    double fCellsPerUnit;
    std::unordered_map<Cell, std::map<size_t, PF_Vector2>, CellHash> fCells;
};
