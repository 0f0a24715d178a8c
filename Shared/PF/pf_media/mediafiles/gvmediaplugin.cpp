/*
 * Loads export presets from XML files into a plug-in and keeps settings shared by the whole
 * process. LoadPresetFile feeds the file to expat in chunks, and the callbacks pass elements and
 * text to a temporary GVMediaPresetFile. Only after a complete parse are its presets bound to this
 * plug-in and copied into the plug-in's own list. The running system version sits behind a mutex.
 */
#include "gvmediaplugin.h"

#include <expat.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "pf_error.h"
#include "pf_regularfile.h"
#include "pf_string.h"
#include "gvmediapresetfile.h"

namespace GV {

// The handlers are free functions because expat takes C callbacks; data is the pointer given to
// XML_SetUserData.
void BeginElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<GVMediaPresetFile*>(data)->StartElement(name, attributes);
}

void EndElement(void* data, const XML_Char* name) {
    static_cast<GVMediaPresetFile*>(data)->StoreElement(name);
}

void DataHandler(void* data, const XML_Char* text, int length) {
    // The text is not null-terminated, and expat may deliver one run in several calls, for
    // instance across a chunk boundary, so each piece is appended.
    static_cast<GVMediaPresetFile*>(data)->ParseString() += GVString(std::string(text, static_cast<size_t>(length)));
}

}  // namespace GV

namespace {

constexpr const char* kErrorDomain = "MediaPluginErrorDomain";
constexpr int kMalformedPresetFile = 1;
constexpr size_t kChunkSize = 1024;

// Guards both halves of the version together, so a reader cannot get the major of one version with
// the minor of another.
std::mutex gSystemVersionMutex;
GVMediaPlugin::SystemVersion gSystemVersion{std::numeric_limits<unsigned long>::max(),
                                           std::numeric_limits<unsigned long>::max()};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Runs the whole file through the parser; false after a parse error, which is
// printed and, when `error` is given, stored there.
bool ParsePresetFile(FILE* file, GVMediaPresetFile* presets, PF_Error** error) {
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return false;
    XML_SetUserData(parser.get(), presets);
    XML_SetElementHandler(parser.get(), GV::BeginElement, GV::EndElement);
    XML_SetCharacterDataHandler(parser.get(), GV::DataHandler);
    char buffer[kChunkSize];
    for (bool last = false; !last;) {
        const size_t read = std::fread(buffer, 1, kChunkSize, file);
        // A short read ends the loop, and expat needs the final flag to report an unfinished
        // document. A file of exactly 1024 bytes takes a second pass with zero bytes.
        last = read < kChunkSize;
        if (XML_Parse(parser.get(), buffer, static_cast<int>(read), last) != XML_STATUS_ERROR)
            continue;
        char message[512];
        std::snprintf(message, sizeof message, "%s at line %ld", XML_ErrorString(XML_GetErrorCode(parser.get())),
                      static_cast<long>(XML_GetCurrentLineNumber(parser.get())));
        std::fprintf(stderr, "%s\n", message);
        if (error)
            *error = PF_Error::errorWithCodeAndReason(kMalformedPresetFile, PF_String(message), kErrorDomain);
        return false;
    }
    return true;
}

}  // namespace

BMediaPlugin::LocalizationProc GVMediaPlugin::smLocalizationProc = nullptr;
void* GVMediaPlugin::smLocalizationData = nullptr;

GVMediaPlugin::GVMediaPlugin() = default;

GVMediaPlugin::~GVMediaPlugin() {
    // Destroys the presets in reverse order of loading.
    while (!fPresets.empty())
        fPresets.pop_back();
}

unsigned long GVMediaPlugin::NumPresets() {
    return fPresets.size();
}

BMediaPreset* GVMediaPlugin::Preset(unsigned long index) {
    return index < fPresets.size() ? &fPresets[index] : nullptr;
}

bool GVMediaPlugin::LoadPresetFile(const char* path) {
    return LoadPresetFile(path, nullptr);
}

bool GVMediaPlugin::LoadPresetFile(const char* path, PF_Error** error) {
    GVMediaPresetFile presets(path ? path : "");
    // Only a plain file: a FIFO would hold the reading for ever.
    std::unique_ptr<FILE, FileCloser> file(PF_RegularFile::OpenForReading(presets.FileName().c_str()));
    if (!file || !ParsePresetFile(file.get(), &presets, error) || presets.NumPresets() == 0)
        return false;
    for (unsigned long i = 0; i < presets.NumPresets(); ++i) {
        // Set before the copy, which carries the plug-in pointer along. The copy also shares the
        // elements, so they outlive the temporary object.
        presets.Preset(i)->SetPlugin(this);
        fPresets.push_back(*presets.Preset(i));
    }
    return true;
}

void GVMediaPlugin::SetLocalizationProc(LocalizationProc proc, void* data) {
    // Replaces the hook for every plug-in, not just this one.
    smLocalizationProc = proc;
    smLocalizationData = data;
}

GVMediaPlugin::SystemVersion GVMediaPlugin::RunningSystemVersion() {
    std::lock_guard<std::mutex> lock(gSystemVersionMutex);
    return gSystemVersion;
}

void GVMediaPlugin::SetRunningSystemVersion(SystemVersion version) {
    std::lock_guard<std::mutex> lock(gSystemVersionMutex);
    gSystemVersion = version;
}
