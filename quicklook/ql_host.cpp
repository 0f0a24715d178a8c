/*
 * Runs a preview plug-in inside the calling process: Load opens the library and keeps one
 * reference to its callbacks interface, then Thumbnail and Preview send requests through that
 * interface. The plug-in answers by calling a receiver function, which copies the bytes into an
 * ImageReceiver on the requesting method's stack. Load must succeed before a request; without it
 * both request methods return false.
 */
#include "ql_host.h"

#include "ql_shim.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZAVO_QUICKLOOK_PLUGIN_NAME
#define ZAVO_QUICKLOOK_PLUGIN_NAME "ZavoQuickLookPlugin.so"
#endif
#ifndef ZAVO_QUICKLOOK_PLUGIN_INSTALL_DIR
#define ZAVO_QUICKLOOK_PLUGIN_INSTALL_DIR "../lib/zavo"  // relative to the program's folder
#endif

namespace {

struct ImageReceiver {
    std::vector<unsigned char> bytes;
    bool answered = false;
};

void ReceiveThumbnail(void* host, const void* bytes, size_t length, const char*)
{
    // The bytes are copied here because the plug-in's image buffer is a local of its own callback
    // and is gone once the request returns.
    auto* receiver = static_cast<ImageReceiver*>(host);
    const auto* begin = static_cast<const unsigned char*>(bytes);
    receiver->bytes.assign(begin, begin + length);
    receiver->answered = true;
}

void ReceivePreview(void* host, const void* bytes, size_t length, const char*, const char*)
{
    ReceiveThumbnail(host, bytes, length, nullptr);
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the string built below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, size_t(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

QLHost::~QLHost()
{
    // The order matters: Release runs code inside the library, so the library may be closed only
    // afterwards.
    if (fInstance)
        (*Interface())->Release(fInstance);
    if (fLibrary)
        dlclose(fLibrary);
}

std::string QLHost::DefaultPluginPath()
{
    const std::string folder = ProgramFolder();
    const std::string beside = folder + "/" + ZAVO_QUICKLOOK_PLUGIN_NAME;
    if (IsFile(beside))
        return beside;
    return folder + "/" + ZAVO_QUICKLOOK_PLUGIN_INSTALL_DIR + "/" + ZAVO_QUICKLOOK_PLUGIN_NAME;
}

bool QLHost::Load(const std::string& pluginPath, std::string& error)
{
    // RTLD_NOW makes unresolved symbols fail here instead of in a later request. If a later step
    // of Load fails, the library stays in fLibrary until the destructor closes it.
    fLibrary = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fLibrary) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load the plug-in";
        return false;
    }
    auto factory = reinterpret_cast<QLS_FactoryFunction>(dlsym(fLibrary, "QuickLookGeneratorPluginFactory"));
    if (!factory) {
        error = "the plug-in has no factory";
        return false;
    }
    QLS_UUIDBytes typeID, interfaceID;
    QLS_UUIDBytesFromString(QLS_GENERATOR_TYPE_ID, &typeID);
    QLS_UUIDBytesFromString(QLS_GENERATOR_CALLBACKS_INTERFACE_ID, &interfaceID);
    void* unknown = factory(nullptr, &typeID);
    if (!unknown) {
        error = "the plug-in makes no generator";
        return false;
    }
    // The instance's first word points to the function table. The count is 1 from the factory, 2
    // after the query and 1 after the release; if the query fails, that release ends the instance.
    QLS_GeneratorInterface* table = *static_cast<QLS_GeneratorInterface**>(unknown);
    void* instance = nullptr;
    const QLS_Result result = table->QueryInterface(unknown, interfaceID, &instance);
    // The factory's reference goes; the interface holds its own.
    table->Release(unknown);
    if (result != QLS_NoError || !instance) {
        error = "the plug-in offers no generator callbacks";
        return false;
    }
    fInstance = instance;
    return true;
}

bool QLHost::Thumbnail(const std::string& documentPath, std::vector<unsigned char>& image) const
{
    if (!fInstance)
        return false;
    ImageReceiver receiver;
    QLS_ThumbnailRequest request {&receiver, ReceiveThumbnail};
    const QLS_URL url {documentPath.c_str()};
    (*Interface())->GenerateThumbnailForURL(fInstance, &request, &url, nullptr, nullptr);
    // Replaces whatever the caller had in image, so an unanswered request leaves it empty; with no
    // plug-in loaded it stays untouched.
    image = std::move(receiver.bytes);
    return receiver.answered && !image.empty();
}

bool QLHost::Preview(const std::string& documentPath, std::vector<unsigned char>& image) const
{
    if (!fInstance)
        return false;
    ImageReceiver receiver;
    QLS_PreviewRequest request {&receiver, ReceivePreview};
    const QLS_URL url {documentPath.c_str()};
    (*Interface())->GeneratePreviewForURL(fInstance, &request, &url, nullptr, nullptr);
    image = std::move(receiver.bytes);
    return receiver.answered && !image.empty();
}
