#include "librarystylesreader.h"

#include "m_style.h"
#include "zavodoc.h"

#include <algorithm>
#include <system_error>

LibraryStylesReader::LibraryStylesReader(std::function<void()> read) : fRead(std::move(read)) {}

LibraryStylesReader::~LibraryStylesReader()
{
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
}

// The thread starts with the first request: a pane that never shows a style
// document reads nothing.
void LibraryStylesReader::Request(const std::string& path, const ZavoDocPathResolver& sources)
{
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fWanted = Wanted {path, sources, ++fTicket};
        fAnswer.reset();
        if (!fThread.joinable()) {
            try {
                fThread = std::thread(&LibraryStylesReader::Run, this);
            } catch (const std::system_error&) {
                fWanted.reset();  // the pane shows no style list
                return;
            }
        }
    }
    fWake.notify_one();
}

void LibraryStylesReader::Forget()
{
    const std::lock_guard<std::mutex> hold(fLock);
    ++fTicket;
    fWanted.reset();
    fAnswer.reset();
}

std::optional<LibraryStylesReader::Styles> LibraryStylesReader::Take()
{
    const std::lock_guard<std::mutex> hold(fLock);
    std::optional<Styles> answer = std::move(fAnswer);
    fAnswer.reset();
    return answer;
}

bool LibraryStylesReader::Busy()
{
    const std::lock_guard<std::mutex> hold(fLock);
    return fWanted || fReading;
}

LibraryStylesReader::Styles LibraryStylesReader::ReadStyles(const std::string& path, const ZavoDocPathResolver& sources)
{
    Styles styles;
    styles.fPath = path;
    // Only the styles are read: a style document's layers, and the scripts
    // they might run, stay unopened.
    ZavoDoc document;
    document.fPathSources = sources;
    if (!document.LoadStyles(path.c_str(), false, nullptr))
        return styles;
    styles.fReadable = true;
    styles.fCount = document.CountStyles();
    for (int i = 0; i < std::min(styles.fCount, kMostNamesListed); ++i)
        styles.fNames.emplace_back(document.Style(i)->fName.Buffer());
    return styles;
}

void LibraryStylesReader::Run()
{
    for (;;) {
        Wanted wanted;
        {
            std::unique_lock<std::mutex> hold(fLock);
            fWake.wait(hold, [this] { return fStopping || fWanted; });
            if (fStopping)
                return;
            wanted = std::move(*fWanted);
            fWanted.reset();
            fReading = true;
        }
        Styles styles = ReadStyles(wanted.fPath, wanted.fSources);
        bool latest = false;
        {
            const std::lock_guard<std::mutex> hold(fLock);
            latest = wanted.fTicket == fTicket;
            if (latest)
                fAnswer = std::move(styles);
        }
        if (latest && fRead)
            fRead();
        // Busy until the answer is on its way, so that a waiter sees it arrive.
        const std::lock_guard<std::mutex> hold(fLock);
        fReading = false;
    }
}
