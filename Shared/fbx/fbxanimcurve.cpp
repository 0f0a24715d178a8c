/*
 * Keeps a curve's keys sorted by time, one key per tick value, and writes them as arrays. KeyAdd
 * makes or finds a key and returns the index that the setters then take; the setters ignore an
 * index out of range. WriteBody walks the keys once in time order, with one time and value per key
 * but one attribute entry per run of equal flags.
 */
#include "fbxanimcurve.h"

#include <algorithm>
#include <bit>

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

namespace {

constexpr int kInterpolationMask = 0x0e;
constexpr int kConstantMask = 0x100;
// 0x300 takes in bit 0x100, which kConstantMask covers too, so whichever of KeySetTangentMode and
// KeySetConstantMode is called later decides that bit.
constexpr int kTangentMask = 0x7c00 | 0x300;
constexpr int kDefaultFlags = int(FbxAnimCurveDef::eInterpolationCubic) | int(FbxAnimCurveDef::eTangentAuto);
// Slopes zero, both tangent weights 1/3 and no velocity, packed as the file stores them.
constexpr int32_t kDefaultWeights = 0x0d0d0d0d;

}  // namespace

FbxAnimCurve* FbxAnimCurve::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxAnimCurve>(scene, name) : nullptr;
}

FbxAnimCurve::FbxAnimCurve(FbxManager* manager, FbxScene* scene, const char* name) : FbxObject(manager, scene, name) {}

int FbxAnimCurve::KeyAdd(FbxTime time, int* lastIndex)
{
    // The binary search relies on fKeys being sorted and keeps it so. With keys at ticks 10 and
    // 30, adding 20 inserts at index 1 and moves 30 to index 2, so indices taken earlier can go
    // stale. Adding 30 again keeps its value and flags.
    auto it = std::lower_bound(fKeys.begin(), fKeys.end(), time.Get(),
                               [](const Key& k, int64_t t) { return k.ticks < t; });
    if (it == fKeys.end() || it->ticks != time.Get())
        it = fKeys.insert(it, Key{time.Get(), 0.0f, kDefaultFlags});
    const int index = int(it - fKeys.begin());
    if (lastIndex)
        *lastIndex = index;
    return index;
}

void FbxAnimCurve::KeySetValue(int index, float value)
{
    if (Valid(index))
        fKeys[index].value = value;
}

void FbxAnimCurve::KeySetInterpolation(int index, FbxAnimCurveDef::EInterpolationType type)
{
    // The old type is cleared before the new one is set: the default 0x108 changed to linear
    // becomes 0x104, with the tangent bit kept.
    if (Valid(index))
        fKeys[index].flags = (fKeys[index].flags & ~kInterpolationMask) | type;
}

void FbxAnimCurve::KeySetConstantMode(int index, FbxAnimCurveDef::EConstantMode mode)
{
    if (Valid(index))
        fKeys[index].flags = (fKeys[index].flags & ~kConstantMask) | mode;
}

void FbxAnimCurve::KeySetTangentMode(int index, FbxAnimCurveDef::ETangentMode mode)
{
    if (Valid(index))
        fKeys[index].flags = (fKeys[index].flags & ~kTangentMask) | mode;
}

FbxAnimCurveDef::EInterpolationType FbxAnimCurve::KeyGetInterpolation(int index) const
{
    return FbxAnimCurveDef::EInterpolationType(fKeys[index].flags & kInterpolationMask);
}

void FbxAnimCurve::WriteBody(FbxWriteContext& out) const
{
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<int32_t> flags, refCounts;
    std::vector<float> data;
    times.reserve(fKeys.size());
    values.reserve(fKeys.size());
    // Runs of keys with the same flags share one attribute entry.
    for (const Key& k : fKeys) {
        times.push_back(k.ticks);
        values.push_back(k.value);
        // Only neighbours merge: flags A, A, B, A give three entries with counts 2, 1, 1. The
        // counts add up to the number of keys.
        if (!flags.empty() && flags.back() == k.flags) {
            ++refCounts.back();
            continue;
        }
        flags.push_back(k.flags);
        refCounts.push_back(1);
        // Four floats per entry, so this array is four times as long as flags. The bit_cast keeps
        // the packed pattern, which a numeric conversion would change.
        data.insert(data.end(), {0.0f, 0.0f, std::bit_cast<float>(kDefaultWeights), 0.0f});
    }
    out.Leaf("Default", fKeys.empty() ? 0.0 : double(fKeys.front().value));
    out.Leaf("KeyVer", int32_t(4009));
    auto array = [&out](const char* name, auto& items) {
        out.Out().BeginNode(name);
        if constexpr (std::is_same_v<std::decay_t<decltype(items)>, std::vector<int64_t>>)
            out.Out().AddInt64Array(items);
        else if constexpr (std::is_same_v<std::decay_t<decltype(items)>, std::vector<float>>)
            out.Out().AddFloatArray(items);
        else
            out.Out().AddInt32Array(items);
        out.Out().EndNode();
    };
    array("KeyTime", times);
    array("KeyValueFloat", values);
    array("KeyAttrFlags", flags);
    array("KeyAttrDataFloat", data);
    array("KeyAttrRefCount", refCounts);
}

}  // namespace zfbx
