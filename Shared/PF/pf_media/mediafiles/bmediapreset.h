#pragma once
#include "bmediaplugin.h"

class BMediaFile;

// A named export preset of a media plug-in.
class BMediaPreset {
public:
    virtual const char* Name() = 0;
    virtual const char* FileName() = 0;
    virtual const char* Attribute(const char* name) = 0;
    virtual unsigned long NumOptions() = 0;
    virtual BMediaPresetOption* Option(unsigned long index) = 0;
    virtual BMediaPlugin* Plugin() = 0;
    // Opens the file through the preset's plug-in and hands it this preset.
    virtual BMediaFile* OpenFile(const char* path, BMediaPlugin::E_OPENMODE mode, unsigned long flags,
                                 const char* options) = 0;
    virtual bool GetVideoBitrate(unsigned long* bitrate) = 0;
    virtual bool GetAudioBitrate(unsigned long* bitrate) = 0;
    virtual bool GetVideoFramerate(double* rate) = 0;
    virtual bool GetVideoSize(unsigned long* width, unsigned long* height) = 0;
    virtual void SetPlugin(BMediaPlugin* plugin) = 0;
    virtual ~BMediaPreset() = default;
};
