#pragma once
// The Linux side of the preview host: loads the generator plug-in the way the
// file browser's host does (open the library, call its factory for the generator
// type, ask the instance for the callbacks interface) and runs its requests.
#include <string>
#include <vector>

struct QLS_GeneratorInterface;

class QLHost {
public:
    QLHost() = default;
    ~QLHost();  // releases the interface, then closes the library
    QLHost(const QLHost&) = delete;
    QLHost& operator=(const QLHost&) = delete;

    // False with a message when the library, its factory or the interface is missing.
    [[nodiscard]] bool Load(const std::string& pluginPath, std::string& error);

    // The encoded image the plug-in handed over; false when it gave none.
    [[nodiscard]] bool Thumbnail(const std::string& documentPath, std::vector<unsigned char>& image) const;
    [[nodiscard]] bool Preview(const std::string& documentPath, std::vector<unsigned char>& image) const;

    // The plug-in beside this program, or where the install rules put it.
    static std::string DefaultPluginPath();

private:
    QLS_GeneratorInterface** Interface() const { return static_cast<QLS_GeneratorInterface**>(fInstance); }

    void* fLibrary = nullptr;
    void* fInstance = nullptr;  // the callbacks interface; one reference held
};
