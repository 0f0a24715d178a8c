#include "pf_endgrid.h"

#include <bit>
#include <cmath>

namespace {

bool Finite(PF_Vector2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Cell numbers are whole doubles, whose low bits are all zero: spread them.
uint64_t Mix(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    return v ^ (v >> 33);
}

}  // namespace

PF_EndGrid::PF_EndGrid(float meetSquared)
    : fMeetSquared(meetSquared), fCellsPerUnit(0.5 / std::sqrt(static_cast<double>(meetSquared)))
{
}

size_t PF_EndGrid::CellHash::operator()(const Cell& cell) const
{
    return static_cast<size_t>(Mix(std::bit_cast<uint64_t>(cell.x) ^ Mix(std::bit_cast<uint64_t>(cell.y))));
}

// In double, where a float coordinate times the scale stays exact enough and
// finite; adding zero turns -0 into +0, so equal cells hash alike.
PF_EndGrid::Cell PF_EndGrid::CellOf(PF_Vector2 p) const
{
    return Cell{std::floor(p.x * fCellsPerUnit) + 0.0, std::floor(p.y * fCellsPerUnit) + 0.0};
}

void PF_EndGrid::Insert(PF_Vector2 p, size_t number)
{
    if (Finite(p))
        fCells[CellOf(p)].emplace(number, p);
}

void PF_EndGrid::Erase(PF_Vector2 p, size_t number)
{
    if (!Finite(p))
        return;
    const auto cell = fCells.find(CellOf(p));
    if (cell == fCells.end())
        return;
    cell->second.erase(number);
    if (cell->second.empty())
        fCells.erase(cell);
}

size_t PF_EndGrid::First(PF_Vector2 p) const
{
    if (!Finite(p))
        return kNone;
    // Where cell numbers pass 2^53 a neighbour may round to the cell itself;
    // floats that far out meet only when equal, in one cell.
    const Cell centre = CellOf(p);
    size_t first = kNone;
    for (double dy = -1.0; dy <= 1.0; dy += 1.0)
        for (double dx = -1.0; dx <= 1.0; dx += 1.0) {
            const auto cell = fCells.find(Cell{centre.x + dx, centre.y + dy});
            if (cell == fCells.end())
                continue;
            for (const auto& [number, q] : cell->second) {
                if (number >= first)
                    break;
                if ((q - p).SquaredMag() < fMeetSquared) {
                    first = number;
                    break;
                }
            }
        }
    return first;
}
