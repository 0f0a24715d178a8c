#pragma once
#include "fbxtypes.h"

namespace zfbx {

// An affine 4x4 matrix acting on column vectors (p' = M p); translation in the last column.
// Euler rotations are in degrees, applied X first, then Y, then Z.
class FbxAMatrix {
public:
    FbxAMatrix();  // identity
    FbxAMatrix(const FbxVector4& t, const FbxVector4& rDegrees, const FbxVector4& s);

    static FbxAMatrix Translation(double x, double y, double z);
    static FbxAMatrix RotationXYZ(double rxDeg, double ryDeg, double rzDeg);
    static FbxAMatrix Scaling(double x, double y, double z);

    double Get(int row, int col) const { return fM[row][col]; }
    void Set(int row, int col, double v) { fM[row][col] = v; }
    FbxVector4 GetT() const { return {fM[0][3], fM[1][3], fM[2][3], 1}; }
    FbxVector4 MultT(const FbxVector4& p) const;  // point (w = 1)

    FbxAMatrix operator*(const FbxAMatrix& o) const;
    FbxAMatrix Inverse() const;

    // The 16 values in file order: column after column, so the translation is at 12, 13, 14.
    void ToColumnMajor(double out[16]) const;

private:
    double fM[4][4];
};

}  // namespace zfbx
