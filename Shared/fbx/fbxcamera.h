/*
 * Declares a camera attribute whose settings live in properties rather than plain fields, so that
 * the generic property writing covers them. Modes go in through typed setters, while the field of
 * view is a public property that callers set directly.
 */
#pragma once
// A camera: aperture and format modes, aspect ratio and field of view (degrees).
#include "fbxnodeattribute.h"

namespace zfbx {

class FbxCamera : public FbxNodeAttribute {
public:
    // The enumerators' positions end up in the file as integers, so inserting or reordering them
    // changes what is written.
    enum EApertureMode { eHorizAndVert, eHorizontal, eVertical, eFocalLength };
    enum EApertureFormat { eCustomAperture, e16mmTheatrical };
    enum EAspectRatioMode { eWindowSize, eFixedRatio, eFixedResolution, eFixedWidth, eFixedHeight };

    static FbxCamera* Create(FbxScene* scene, const char* name);
    FbxCamera(FbxManager* manager, FbxScene* scene, const char* name);

    EType GetAttributeType() const override { return eCamera; }
    const char* ModelSubType() const override { return "Camera"; }

    void SetApertureMode(EApertureMode mode) { fApertureMode.Set(int(mode)); }
    void SetFormat(EApertureFormat format) { fFormat.Set(int(format)); }
    void SetAspect(EAspectRatioMode mode, double width, double height);

    FbxProperty FieldOfView;

    const char* FbxObjectType() const override { return "NodeAttribute"; }
    const char* FbxObjectSubType() const override { return "Camera"; }
    void WriteBody(FbxWriteContext& out) const override;

private:
    // Handles filled in by the constructor; the inline setters above rely on that.
    FbxProperty fApertureMode, fFormat, fAspectMode, fAspectWidth, fAspectHeight;
};

}  // namespace zfbx
