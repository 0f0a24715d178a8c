/*
 * Holds a curve's keys in one vector and addresses them by index. The enum values are bits that
 * are ORed into a single int per key, which the setters change one group at a time.
 */
#pragma once
// A curve of keys: time, value and interpolation of each.
#include <vector>

#include "fbxobject.h"

namespace zfbx {

class FbxAnimCurveDef {
public:
    enum EInterpolationType { eInterpolationConstant = 2, eInterpolationLinear = 4, eInterpolationCubic = 8 };
    // eConstantNext has the same value as eTangentAuto, so the bit alone does not tell which of
    // the two was set.
    enum EConstantMode { eConstantStandard = 0, eConstantNext = 0x100 };
    enum ETangentMode {
        eTangentAuto = 0x100,
        eTangentUser = 0x400,
        eTangentGenericBreak = 0x800,
        eTangentGenericClamp = 0x1000,
    };
};

class FbxAnimCurve : public FbxObject {
public:
    static FbxAnimCurve* Create(FbxScene* scene, const char* name);
    FbxAnimCurve(FbxManager* manager, FbxScene* scene, const char* name);

    // Neither call does anything: key changes take effect at once, with or without this bracket.
    void KeyModifyBegin() {}
    void KeyModifyEnd() {}
    // Index of the key at that time; a key already there is reused.
    int KeyAdd(FbxTime time, int* lastIndex = nullptr);
    int KeyGetCount() const { return int(fKeys.size()); }
    void KeySetValue(int index, float value);
    void KeySetInterpolation(int index, FbxAnimCurveDef::EInterpolationType type);
    void KeySetConstantMode(int index, FbxAnimCurveDef::EConstantMode mode);
    void KeySetTangentMode(int index, FbxAnimCurveDef::ETangentMode mode);
    // The getters by index read fKeys unchecked, so the index must lie in 0 to KeyGetCount() - 1.
    FbxTime KeyGetTime(int index) const { return FbxTime(fKeys[index].ticks); }
    float KeyGetValue(int index) const { return fKeys[index].value; }
    FbxAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) const;
    int KeyGetFlags(int index) const { return fKeys[index].flags; }

    const char* FbxObjectType() const override { return "AnimationCurve"; }
    const char* FbxNamePrefix() const override { return "AnimCurve"; }
    void WriteBody(FbxWriteContext& out) const override;

private:
    struct Key {
        int64_t ticks;
        float value;
        int flags;  // interpolation | constant mode | tangent mode
    };
    bool Valid(int index) const { return index >= 0 && index < KeyGetCount(); }
    // Sorted by ticks, without duplicates. KeyAdd searches on that order, so anything else that
    // inserts keys or changes ticks must preserve it.
    std::vector<Key> fKeys;
};

}  // namespace zfbx
