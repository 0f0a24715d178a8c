// The stacking order of a mesh's shapes: moving shapes up and down, the animated
// order kept as text keys ("4|0|2" paints shape 4 first and shape 2 on top), and
// the upkeep of those keys when shapes come and go.
#include "m_mesh.h"

#include "m_shape.h"
#include "zavoconsole.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The ids of an order text, in order. A piece that is not a number counts as
// id 0, and the first empty piece ends the list (so "3||5" is just 3).
std::vector<int> OrderIDs(const char* text)
{
    std::vector<int> ids;
    std::string_view rest(text ? text : "");
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        std::string_view piece = rest.substr(0, bar);
        if (piece.empty())
            break;
        while (!piece.empty() && std::strchr(" \t\n\r\f\v", piece.front()))
            piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '+')
            piece.remove_prefix(1);
        int id = 0;
        if (std::from_chars(piece.data(), piece.data() + piece.size(), id).ec != std::errc())
            id = 0;
        ids.push_back(id);
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    return ids;
}

void AppendID(std::string& text, int id)
{
    if (!text.empty())
        text += '|';
    text += std::to_string(id);
}

bool IsShapeID(const M_Mesh& mesh, int id)
{
    return mesh.ShapeByID(id) != nullptr;
}

int CurrentFrame(const AnimString& channel)
{
    return channel.EditedChannel()->fCurFrame;
}

// Rewrites every key of the order channel with `rewrite`: the keys of each
// action (except an action's key at frame 0, which mirrors the main timeline)
// and then those of the main timeline.
template <class Rewrite>
void RewriteOrderKeys(AnimString& channel, Rewrite rewrite)
{
    auto rewriteKeys = [&rewrite](AnimString& keys, bool isAction) {
        for (int id = 0; id < keys.fNumKeys; ++id) {
            if (isAction && keys.fWhen[id] == 0)
                continue;
            keys.fVals[id] = rewrite(keys.fVals[id].Buffer()).c_str();
            keys.fRefClean = false;
        }
    };
    for (int a = 0; a < channel.CountActions(); ++a)
        rewriteKeys(*static_cast<AnimString*>(channel.ActionAt(a)), true);
    rewriteKeys(channel, false);
}

}  // namespace

// ---- The animated order ------------------------------------------------------------

void M_Mesh::StoreShapeOrder()
{
    if (!fAnimatedShapeOrder)
        return;
    std::string text;
    for (int s = 0; s < fNumShapes; ++s)
        AppendID(text, fShapes[s]->fShapeID);
    fShapeOrder.SetValue(CurrentFrame(fShapeOrder), text.c_str());
}

void M_Mesh::SetAnimatedShapeOrder(bool on)
{
    if (on == fAnimatedShapeOrder)
        return;
    fAnimatedShapeOrder = on;
    const int frame = CurrentFrame(fShapeOrder);
    if (on) {
        fShapeOrder.SetCurFrame(0, kMuteHonoured);
        StoreShapeOrder();
    } else {
        fShapeOrder.ClearOwnKeys(0);
    }
    fShapeOrder.SetCurFrame(frame, kMuteHonoured);
    SortShapes();
}

void M_Mesh::SortShapes()
{
    if (!fAnimatedShapeOrder)
        return;
    // The evaluated order, which a smart-bone action may have blended in
    // after the keys were read.
    const std::vector<int> ids = OrderIDs(fShapeOrder.value.Buffer());
    fSortScratch.assign(fShapes.begin(), fShapes.begin() + fNumShapes);
    int placed = 0;
    for (size_t i = 0; i < ids.size() && placed < fNumShapes; ++i) {
        M_Shape* found = nullptr;
        if (fSortScratch[placed] && fSortScratch[placed]->fShapeID == ids[i]) {
            found = fSortScratch[placed];
            fSortScratch[placed] = nullptr;
        } else {
            for (M_Shape*& entry : fSortScratch) {
                if (entry && entry->fShapeID == ids[i]) {
                    found = entry;
                    entry = nullptr;
                    break;
                }
            }
        }
        if (found)
            fShapes[placed++] = found;
    }
    for (M_Shape* entry : fSortScratch) {
        if (entry)
            fShapes[placed++] = entry;
    }
    std::fill(fSortScratch.begin(), fSortScratch.end(), nullptr);
}

void M_Mesh::AddShapeToOrdering(int index)
{
    if (!fAnimatedShapeOrder || index < 0 || index >= fNumShapes)
        return;
    const int newID = fShapes[index]->fShapeID;
    const bool atBack = index == 0 || fShapes[index - 1]->fShapeID < 0;
    RewriteOrderKeys(fShapeOrder, [&](const char* text) {
        std::string result;
        if (atBack) {
            result = std::to_string(newID);
            if (*text)
                result += std::string("|") + text;
            return result;
        }
        // Every piece counts for the position, including pieces that name no
        // shape and are dropped.
        bool inserted = false;
        const std::vector<int> ids = OrderIDs(text);
        for (size_t p = 0; p < ids.size(); ++p) {
            if (!IsShapeID(*this, ids[p]))
                continue;
            AppendID(result, ids[p]);
            if (static_cast<int>(p) == index - 1) {
                AppendID(result, newID);
                inserted = true;
            }
        }
        if (!inserted)
            AppendID(result, newID);
        return result;
    });
}

void M_Mesh::CleanupShapeOrdering()
{
    const bool refClean = fShapeOrder.fRefClean;
    RewriteOrderKeys(fShapeOrder, [this](const char* text) {
        std::string result;
        std::vector<int> named;
        for (int id : OrderIDs(text)) {
            if (!IsShapeID(*this, id) || std::find(named.begin(), named.end(), id) != named.end())
                continue;
            named.push_back(id);
            AppendID(result, id);
        }
        for (int s = 0; s < fNumShapes; ++s) {
            const int id = fShapes[s]->fShapeID;
            if (std::find(named.begin(), named.end(), id) == named.end())
                AppendID(result, id);
        }
        return result;
    });
    fShapeOrder.SetRefClean(refClean);
}

// ---- Moving shapes ---------------------------------------------------------------------

void M_Mesh::RaiseShape(int index, bool toTop)
{
    if (index < 0 || index >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:RaiseShape - out of range");
        return;
    }
    if (index == fNumShapes - 1)
        return;
    if (toTop)
        std::rotate(fShapes.begin() + index, fShapes.begin() + index + 1, fShapes.begin() + fNumShapes);
    else
        std::swap(fShapes[index], fShapes[index + 1]);
    StoreShapeOrder();
}

void M_Mesh::LowerShape(int index, bool toBottom)
{
    if (index < 0 || index >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:LowerShape - out of range");
        return;
    }
    if (index == 0)
        return;
    if (toBottom)
        std::rotate(fShapes.begin(), fShapes.begin() + index, fShapes.begin() + index + 1);
    else
        std::swap(fShapes[index], fShapes[index - 1]);
    StoreShapeOrder();
}

namespace {

// Takes the shape at `from` out of the list and puts it back at `to`.
void MoveShape(std::vector<M_Shape*>& shapes, int from, int to)
{
    if (from < to)
        std::rotate(shapes.begin() + from, shapes.begin() + from + 1, shapes.begin() + to + 1);
    else if (from > to)
        std::rotate(shapes.begin() + to, shapes.begin() + from, shapes.begin() + from + 1);
}

}  // namespace

void M_Mesh::PlaceShapeAbove(int index, int target)
{
    if (index < 0 || index >= fNumShapes || target < 0 || target >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:PlaceShapeAbove - out of range");
        return;
    }
    MoveShape(fShapes, index, std::min(index >= target ? target + 1 : target, fNumShapes - 1));
    StoreShapeOrder();
}

void M_Mesh::PlaceShapeBehind(int index, int target)
{
    if (index < 0 || index >= fNumShapes || target < 0 || target >= fNumShapes) {
        ZavoConsole::PrintError("M_Mesh:PlaceShapeBehind - out of range");
        return;
    }
    MoveShape(fShapes, index, index < target ? target - 1 : target);
    StoreShapeOrder();
}

// ---- The shape list -------------------------------------------------------------------

void M_Mesh::ExpandShapeList(int capacity)
{
    if (capacity == fShapeCapacity)
        return;
    // Shapes are never dropped to honour a smaller capacity.
    capacity = std::max(capacity, fNumShapes);
    fShapes.resize(capacity, nullptr);
    fSortScratch.assign(capacity, nullptr);
    fShapeCapacity = capacity;
}

void M_Mesh::IncrementShapeNames()
{
    // A candidate is checked against every shape, not only the earlier ones: a
    // later shape may already bear "Fill 2", and the names must end distinct.
    auto nameUsed = [this](const std::string& name) {
        for (int i = 0; i < fNumShapes; ++i) {
            if (name == fShapes[i]->Name())
                return true;
        }
        return false;
    };
    for (int s = fNumShapes - 1; s >= 1; --s) {
        const std::string name = fShapes[s]->Name();
        if (name.empty())
            continue;
        int i = 1;
        for (int k = 0; k < s; ++k) {
            if (name == fShapes[k]->Name())
                ++i;
        }
        if (i < 2)
            continue;
        std::string candidate = name + " " + std::to_string(i);
        while (nameUsed(candidate))
            candidate = name + " " + std::to_string(++i);
        fShapes[s]->fName = candidate.c_str();
    }
}
