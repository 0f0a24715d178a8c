#pragma once
// Small value types of the FBX scene layer: vectors, colours and the property data types.
#include <cstdint>

namespace zfbx {

// Data types of properties, numbered as FBX files and their tools number them.
enum EFbxType {
    eFbxUndefined = 0,
    eFbxBool = 9,
    eFbxInt = 10,
    eFbxDouble = 12,
    eFbxDouble3 = 14,
    eFbxString = 18,
    eFbxTime = 19,
};

struct FbxDouble3 {
    double x = 0, y = 0, z = 0;
    FbxDouble3() = default;
    FbxDouble3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

struct FbxVector2 {
    double u = 0, v = 0;
    FbxVector2() = default;
    FbxVector2(double au, double av) : u(au), v(av) {}
};

struct FbxVector4 {
    double x = 0, y = 0, z = 0, w = 1;
    FbxVector4() = default;
    FbxVector4(double ax, double ay, double az, double aw = 1) : x(ax), y(ay), z(az), w(aw) {}
};

struct FbxColor {
    double r = 0, g = 0, b = 0, a = 1;
    FbxColor() = default;
    FbxColor(double ar, double ag, double ab, double aa = 1) : r(ar), g(ag), b(ab), a(aa) {}
};

}  // namespace zfbx
