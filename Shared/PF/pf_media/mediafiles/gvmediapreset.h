#pragma once
#include <memory>
#include <vector>

#include "bmediapreset.h"
#include "gvstring.h"

class GVMediaPlugin;
class GVMediaPresetElement;

// A preset read from an XML preset file: a tree of elements whose attributes give
// the video and audio settings. Copies share the elements; the copy's option list
// starts empty.
class GVMediaPreset : public BMediaPreset {
public:
    GVMediaPreset();
    GVMediaPreset(const GVMediaPreset& other);
    GVMediaPreset& operator=(const GVMediaPreset& other);
    ~GVMediaPreset() override;

    const char* Name() override;
    const char* FileName() override;
    const char* Attribute(const char* name) override;
    unsigned long NumOptions() override;
    BMediaPresetOption* Option(unsigned long index) override;
    BMediaPlugin* Plugin() override;
    BMediaFile* OpenFile(const char* path, BMediaPlugin::E_OPENMODE mode, unsigned long flags,
                         const char* options) override;
    bool GetVideoBitrate(unsigned long* bitrate) override;
    bool GetAudioBitrate(unsigned long* bitrate) override;
    bool GetVideoFramerate(double* rate) override;
    bool GetVideoSize(unsigned long* width, unsigned long* height) override;
    // Keeps the plug-in only when it is one of ours.
    void SetPlugin(BMediaPlugin* plugin) override;

    virtual void Clear();
    virtual void SetFileName(const GVString& name);
    virtual const char* AudioAttribute(const char* name);
    virtual const char* VideoAttribute(const char* name);
    // The element reached from the root by the names of a "/"-separated path; the
    // first name stands for the root whatever it says.
    virtual GVMediaPresetElement* FindElement(const char* path);
    virtual GVMediaPresetElement* AddElement(const char* name);
    virtual void EndElement(const char* name);
    // The preset takes the option over.
    virtual void AddOption(BMediaPresetOption* option);
    // Whether the running system meets the version requirements of the whole tree.
    virtual bool CheckRequiredAttributes();
    // Checks `element` and its subtree, removing the children that fail; false when
    // the element fails or every one of its children does.
    virtual bool CheckRequiredAttributes(GVMediaPresetElement* element);
    virtual bool CheckElementAttributes(GVMediaPresetElement* element);
    // A whole number of bits per second, or one followed by "kbps"; true when not 0.
    virtual bool BitrateFromString(const GVString& text, unsigned long* bitrate);

private:
    const char* AttributeOf(const char* path, const char* name);

    GVString fFileName;
    std::vector<std::shared_ptr<GVMediaPresetElement>> fElements;
    std::vector<std::shared_ptr<BMediaPresetOption>> fOptions;
    GVMediaPresetElement* fCurrent = nullptr;
    GVMediaPlugin* fPlugin = nullptr;
};
