#pragma once
// The scene's axes, units, ambient colour, default camera and frame rate.
#include <string>

#include "fbxobject.h"

namespace zfbx {

class FbxGlobalSettings : public FbxObject {
public:
    FbxGlobalSettings(FbxManager* manager, FbxScene* scene);

    void SetAmbientColor(const FbxColor& color);
    void SetDefaultCamera(const char* name);
    void SetCustomFrameRate(double fps);
    void SetTimelineDefaultTimeSpan(const FbxTime& start, const FbxTime& stop);
    double GetCustomFrameRate() const;

    // Written as the file's "GlobalSettings" record, not among the objects.
    void WriteGlobalSettings(FbxWriteContext& out) const;

private:
    FbxProperty fAmbient, fDefaultCamera, fTimeMode, fFrameRate, fSpanStart, fSpanStop;
};

}  // namespace zfbx
