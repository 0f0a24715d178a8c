#pragma once
#include "zavodocpathresolver.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Reads the style names of a style document on a thread of its own: a style
// document may hold a text of hundreds of megabytes, and parsing it on the main
// thread would stop the window. Only the latest request counts; `read` is
// called, on the reader's thread, when its answer waits to be taken.
class LibraryStylesReader {
public:
    // More names than this are never listed: a style document may hold
    // millions, more than a view can be high, and lines beyond that would
    // only stop the window to be wrapped and drawn out of sight.
    static constexpr int kMostNamesListed = 1000;

    struct Styles {
        std::string fPath;
        bool fReadable = false;
        int fCount = 0;                   // the styles the document holds
        std::vector<std::string> fNames;  // the first kMostNamesListed of them
    };

    explicit LibraryStylesReader(std::function<void()> read);
    ~LibraryStylesReader();  // waits for the document being read, if any
    LibraryStylesReader(const LibraryStylesReader&) = delete;
    LibraryStylesReader& operator=(const LibraryStylesReader&) = delete;

    // Replaces whatever waits with `path`, read with `sources`.
    void Request(const std::string& path, const ZavoDocPathResolver& sources);
    // Drops what waits and any answer not taken yet.
    void Forget();
    // The answer for the latest request, once read; nothing before, or after
    // another request was made.
    std::optional<Styles> Take();
    // Whether a request waits or is being read.
    bool Busy();

    // The number of styles and the first names in the document's order; not
    // readable when the file is no style document that loads.
    static Styles ReadStyles(const std::string& path, const ZavoDocPathResolver& sources);

private:
    struct Wanted {
        std::string fPath;
        ZavoDocPathResolver fSources;
        unsigned long fTicket = 0;
    };
    void Run();

    std::function<void()> fRead;
    std::mutex fLock;
    std::condition_variable fWake;
    std::optional<Wanted> fWanted;
    std::optional<Styles> fAnswer;
    unsigned long fTicket = 0;  // of the latest request
    bool fReading = false;
    bool fStopping = false;
    std::thread fThread;
};
