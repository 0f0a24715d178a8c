/*
 * Registers a camera's properties with their defaults and writes them, followed by a block of
 * constant fields. The setters and the public FieldOfView change only the properties, so two
 * cameras differ in their bodies through WriteProperties alone.
 */
#include "fbxcamera.h"

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

FbxCamera* FbxCamera::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxCamera>(scene, name) : nullptr;
}

FbxCamera::FbxCamera(FbxManager* manager, FbxScene* scene, const char* name) : FbxNodeAttribute(manager, scene, name)
{
    fFormat = AddProperty("FilmFormatIndex", eFbxInt, "enum", "", false);
    fApertureMode = AddProperty("ApertureMode", eFbxInt, "enum", "", false);
    // Modes are stored as the number of the enumerator, here 2.
    fApertureMode.Set(int(eVertical));
    fAspectMode = AddProperty("AspectRatioMode", eFbxInt, "enum", "", false);
    fAspectWidth = AddProperty("AspectWidth", eFbxDouble, "double", "Number", false);
    fAspectHeight = AddProperty("AspectHeight", eFbxDouble, "double", "Number", false);
    // Comes after the three AddProperty calls because SetAspect sets values through the handles
    // they return.
    SetAspect(eWindowSize, 320, 200);
    FieldOfView = AddProperty("FieldOfView", eFbxDouble, "FieldOfView", "", true);
    FieldOfView.Set(25.0);
}

void FbxCamera::SetAspect(EAspectRatioMode mode, double width, double height)
{
    // Mode, width and height are replaced together and stored as given, with no check for zero or
    // negative sizes.
    fAspectMode.Set(int(mode));
    fAspectWidth.Set(width);
    fAspectHeight.Set(height);
}

void FbxCamera::WriteBody(FbxWriteContext& out) const
{
    out.WriteProperties(*this);
    out.Leaf("TypeFlags", std::string("Camera"));
    out.Leaf("GeometryVersion", int32_t(124));
    // Writes a node with three separate double properties, not an array: 3 * (1 + 8) = 27 property
    // bytes.
    auto vector = [&out](const char* name, double x, double y, double z) {
        out.Out().BeginNode(name);
        out.Out().AddDouble(x);
        out.Out().AddDouble(y);
        out.Out().AddDouble(z);
        out.Out().EndNode();
    };
    // A camera looks along its node's X axis with Y up.
    vector("Position", 0, 0, 0);
    vector("Up", 0, 1, 0);
    vector("LookAt", 1, 0, 0);
    out.Leaf("ShowInfoOnMoving", int32_t(1));
    out.Leaf("ShowAudio", int32_t(0));
    vector("AudioColor", 0, 1, 0);
    out.Leaf("CameraOrthoZoom", 1.0);
}

}  // namespace zfbx
