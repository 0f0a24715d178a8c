#include "fbxglobalsettings.h"

#include "fbxwritecontext.h"

namespace zfbx {

namespace {

constexpr int kTimeModeCustom = 14;

}  // namespace

FbxGlobalSettings::FbxGlobalSettings(FbxManager* manager, FbxScene* scene)
    : FbxObject(manager, scene, "GlobalSettings")
{
    // Y up, Z towards the viewer, X to the right, lengths in centimetres.
    const struct {
        const char* name;
        int value;
    } axes[] = {{"UpAxis", 1}, {"UpAxisSign", 1}, {"FrontAxis", 2}, {"FrontAxisSign", 1},
                {"CoordAxis", 0}, {"CoordAxisSign", 1}, {"OriginalUpAxis", 1}, {"OriginalUpAxisSign", 1}};
    for (const auto& a : axes)
        AddProperty(a.name, eFbxInt, "int", "Integer", false).Set(a.value);
    AddProperty("UnitScaleFactor", eFbxDouble, "double", "Number", false).Set(1.0);
    AddProperty("OriginalUnitScaleFactor", eFbxDouble, "double", "Number", false).Set(1.0);
    fAmbient = AddProperty("AmbientColor", eFbxDouble3, "ColorRGB", "Color", false);
    fDefaultCamera = AddProperty("DefaultCamera", eFbxString, "KString", "", false);
    fDefaultCamera.Set("Producer Perspective");
    fTimeMode = AddProperty("TimeMode", eFbxInt, "enum", "", false);
    fTimeMode.Set(kTimeModeCustom);
    fSpanStart = AddProperty("TimeSpanStart", eFbxTime, "KTime", "Time", false);
    fSpanStop = AddProperty("TimeSpanStop", eFbxTime, "KTime", "Time", false);
    fFrameRate = AddProperty("CustomFrameRate", eFbxDouble, "double", "Number", false);
    fFrameRate.Set(24.0);
}

void FbxGlobalSettings::SetAmbientColor(const FbxColor& c)
{
    fAmbient.Set(FbxDouble3(c.r, c.g, c.b));
}

void FbxGlobalSettings::SetDefaultCamera(const char* name)
{
    fDefaultCamera.Set(name);
}

void FbxGlobalSettings::SetCustomFrameRate(double fps)
{
    if (fps > 0)
        fFrameRate.Set(fps);
}

void FbxGlobalSettings::SetTimelineDefaultTimeSpan(const FbxTime& start, const FbxTime& stop)
{
    fSpanStart.Set(start);
    fSpanStop.Set(stop);
}

double FbxGlobalSettings::GetCustomFrameRate() const
{
    return fFrameRate.GetDouble();
}

void FbxGlobalSettings::WriteGlobalSettings(FbxWriteContext& out) const
{
    out.Out().BeginNode("GlobalSettings");
    out.Leaf("Version", int32_t(1000));
    out.WriteProperties(*this);
    out.Out().EndNode();
}

}  // namespace zfbx
