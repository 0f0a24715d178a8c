/*
 * Holds one export preset as a tree of XML elements and answers questions about it from their
 * attributes. AddElement and EndElement build the tree while fCurrent marks the innermost open
 * element; CheckRequiredAttributes then prunes what the running system cannot use. The getters
 * look up an element by path and convert its attribute text on each call. The list of elements
 * owns them, while the links between parent and child are plain pointers.
 */
#include "gvmediapreset.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "bmediafile.h"
#include "gvmediaplugin.h"
#include "gvmediapresetelement.h"

GVMediaPreset::GVMediaPreset() = default;

// Copies share the elements, so the plain pointers between them and in fCurrent stay valid.
// Pruning one copy therefore shows in the others. The options have a single owner and are not
// copied.
GVMediaPreset::GVMediaPreset(const GVMediaPreset& other)
    : fFileName(other.fFileName), fElements(other.fElements), fCurrent(other.fCurrent), fPlugin(other.fPlugin) {}

GVMediaPreset& GVMediaPreset::operator=(const GVMediaPreset& other) {
    if (this != &other) {
        fFileName = other.fFileName;
        fElements = other.fElements;
        // The target's own options are dropped, since they belong to the preset being replaced.
        fOptions.clear();
        fCurrent = other.fCurrent;
        fPlugin = other.fPlugin;
    }
    return *this;
}

GVMediaPreset::~GVMediaPreset() = default;

const char* GVMediaPreset::Name() {
    return Attribute("name");
}

const char* GVMediaPreset::FileName() {
    return fFileName.c_str();
}

// A missing element gives an empty string, which the getters treat as not specified.
const char* GVMediaPreset::AttributeOf(const char* path, const char* name) {
    const GVMediaPresetElement* element = FindElement(path);
    return element ? element->Attribute(name) : "";
}

const char* GVMediaPreset::Attribute(const char* name) {
    return AttributeOf("MediaPreset", name);
}

const char* GVMediaPreset::AudioAttribute(const char* name) {
    return AttributeOf("MediaPreset/audio", name);
}

const char* GVMediaPreset::VideoAttribute(const char* name) {
    return AttributeOf("MediaPreset/video", name);
}

unsigned long GVMediaPreset::NumOptions() {
    return fOptions.size();
}

BMediaPresetOption* GVMediaPreset::Option(unsigned long index) {
    return index < fOptions.size() ? fOptions[index].get() : nullptr;
}

// Takes ownership of the option.
void GVMediaPreset::AddOption(BMediaPresetOption* option) {
    fOptions.emplace_back(option);
}

BMediaPlugin* GVMediaPreset::Plugin() {
    return fPlugin;
}

void GVMediaPreset::SetPlugin(BMediaPlugin* plugin) {
    // A plug-in of another implementation leaves null here, and OpenFile then returns null.
    fPlugin = dynamic_cast<GVMediaPlugin*>(plugin);
}

BMediaFile* GVMediaPreset::OpenFile(const char* path, BMediaPlugin::E_OPENMODE mode, unsigned long flags,
                                    const char* options) {
    if (!fPlugin)
        return nullptr;
    // The file gets a pointer to this preset, so the preset must stay alive while the file uses
    // it. A file that refuses the preset is destroyed and not returned half set up.
    BMediaFile* file = fPlugin->OpenFile(path, mode, flags, options);
    if (file && file->SetPreset(this))
        return file;
    if (file)
        file->Destroy();
    return nullptr;
}

bool GVMediaPreset::GetVideoBitrate(unsigned long* bitrate) {
    return BitrateFromString(GVString(VideoAttribute("bitrate")), bitrate);
}

bool GVMediaPreset::GetAudioBitrate(unsigned long* bitrate) {
    return BitrateFromString(GVString(AudioAttribute("bitrate")), bitrate);
}

bool GVMediaPreset::GetVideoFramerate(double* rate) {
    *rate = 0.0;
    // A failed conversion resets the rate to zero, so the caller never sees a rejected number.
    // Zero itself counts as no rate.
    const GVString text(VideoAttribute("framerate"));
    // NaN, an infinity or a negative rate is no frame rate a movie can have.
    if (text.Len() > 0 && (!text.ToDouble(rate) || !std::isfinite(*rate) || *rate < 0.0))
        *rate = 0.0;
    return *rate != 0.0;
}

bool GVMediaPreset::GetVideoSize(unsigned long* width, unsigned long* height) {
    *width = 0;
    *height = 0;
    const GVString text(VideoAttribute("size"));
    if (text.Len() == 0)
        return false;
    unsigned long w = 0;
    unsigned long h = 0;
    // The scan would wrap a negative side round to a huge one, and hold one past
    // the range at the largest number.
    errno = 0;
    // For "640x480" both numbers are read and the result is 640 by 480. errno is cleared
    // beforehand because a successful scan leaves an older ERANGE in place.
    if (std::sscanf(text.c_str(), "%lux%lu", &w, &h) != 2 || errno == ERANGE || text.FindNoCase("-") >= 0)
        return false;
    *width = w;
    *height = h;
    return w != 0 && h != 0;
}

bool GVMediaPreset::BitrateFromString(const GVString& text, unsigned long* bitrate) {
    *bitrate = 0;
    if (text.Len() == 0)
        return false;
    unsigned long number = 0;
    // A plain number is taken as it is, and "128kbps" becomes 128000. The bound on the number
    // keeps the multiplication by 1000 from overflowing, and a bare "kbps" is refused by the
    // length test.
    if (text.ToULong(&number)) {
        *bitrate = number;
    } else if (text.Len() > 4 && text.Right(4) == "kbps" && text.Left(text.Len() - 4).ToULong(&number) &&
               number <= std::numeric_limits<unsigned long>::max() / 1000) {
        *bitrate = number * 1000;
    }
    return *bitrate != 0;
}

void GVMediaPreset::Clear() {
    // Reset together with the elements, since it points into them. File name, options and plug-in
    // are kept.
    fCurrent = nullptr;
    fElements.clear();
}

void GVMediaPreset::SetFileName(const GVString& name) {
    fFileName = name;
}

// The first part of the path stands for the root and is not compared with its name. For
// "MediaPreset/video" the loop drops "MediaPreset" and looks for "video" among the root's
// children; the first child of that name wins.
GVMediaPresetElement* GVMediaPreset::FindElement(const char* path) {
    if (!path || fElements.empty())
        return nullptr;
    GVMediaPresetElement* element = fElements.front().get();
    GVString rest(path);
    while (rest.FindNoCase("/") >= 0) {
        rest = rest.AfterFirst('/');
        const GVString name = rest.BeforeFirst('/');
        GVMediaPresetElement* found = nullptr;
        for (unsigned long i = 0; i < element->NumChildren() && !found; ++i)
            if (name == element->Child(i)->Name())
                found = element->Child(i);
        if (!found)
            return nullptr;
        element = found;
    }
    return element;
}

GVMediaPresetElement* GVMediaPreset::AddElement(const char* name) {
    // The new element becomes a child of the innermost open one and is then the open one itself.
    // The first element added is the root that lookups start from.
    auto element = std::make_shared<GVMediaPresetElement>(name, fCurrent);
    if (fCurrent)
        fCurrent->AddChild(element.get());
    fCurrent = element.get();
    fElements.push_back(std::move(element));
    return fCurrent;
}

// Steps back to the parent only when the name matches the open element; another name changes
// nothing.
void GVMediaPreset::EndElement(const char* name) {
    if (fCurrent && GVString(fCurrent->Name()) == name)
        fCurrent = fCurrent->Parent();
}

bool GVMediaPreset::CheckRequiredAttributes() {
    return !fElements.empty() && CheckRequiredAttributes(fElements.front().get());
}

bool GVMediaPreset::CheckRequiredAttributes(GVMediaPresetElement* element) {
    if (!element || !CheckElementAttributes(element))
        return false;
    // Without recursion, so that a deeply nested file cannot exhaust the stack:
    // list the elements whose own check passes, parents before children, then
    // settle them children first.
    std::vector<GVMediaPresetElement*> passing{element};
    // Children that fail their own check are entered as false at once and their subtrees are not
    // visited. Passing ones get their entry in the second loop, before their parent needs it.
    std::unordered_map<const GVMediaPresetElement*, bool> result;
    for (size_t at = 0; at < passing.size(); ++at) {
        GVMediaPresetElement* parent = passing[at];
        for (unsigned long i = 0; i < parent->NumChildren(); ++i) {
            GVMediaPresetElement* child = parent->Child(i);
            if (CheckElementAttributes(child))
                passing.push_back(child);
            else
                result[child] = false;
        }
    }
    for (auto it = passing.rbegin(); it != passing.rend(); ++it) {
        GVMediaPresetElement* parent = *it;
        const unsigned long count = parent->NumChildren();
        // Runs backwards so that a removal does not shift the indices still to be visited. A
        // removed child is only unlinked; the element list still owns it.
        for (unsigned long i = count; i-- > 0;)
            if (!result[parent->Child(i)])
                parent->RemoveChild(i);
        // An element that had children but lost them all fails too, so removal can climb up to the
        // root. One that had none to begin with passes.
        result[parent] = count == 0 || parent->NumChildren() > 0;
    }
    return result[element];
}

bool GVMediaPreset::CheckElementAttributes(GVMediaPresetElement* element) {
    const GVString required(element->Attribute("requiredosversion"));
    if (required.Len() == 0)
        return true;
    unsigned long major = 0;
    unsigned long minor = 0;
    // A requirement whose halves do not both convert to numbers is ignored and the element
    // accepted.
    if (!required.BeforeLast('.').ToULong(&major) || !required.AfterLast('.').ToULong(&minor))
        return true;
    const GVMediaPlugin::SystemVersion system = GVMediaPlugin::RunningSystemVersion();
    // The minor number counts only when the majors are equal: a requirement of 10.4 refuses 10.3
    // but accepts 11.0.
    return !(system.fMajor < major || (system.fMajor == major && system.fMinor < minor));
}
