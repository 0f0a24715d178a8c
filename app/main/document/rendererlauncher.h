#pragma once
#include "pf_path.h"

#include <functional>

class PF_ArgumentList;
class PF_Message;
class ZavoDoc;
struct ZavoRenderOptions;

// Renders a document in a second instance of the program, so that the user
// goes on working meanwhile: saves a private copy of the document, turns the
// render options into the render mode's command line and starts the program
// again with it. The second instance renders the copy and deletes it. Filled
// by the caller and used once.
class RendererLauncher {
public:
    // The program that runs the render and export modes: this program.
    static PF_Path GetZavoExporterPath();

    // Saves the copy and starts the renderer; returns once the start is asked
    // for. A copy that cannot be reserved is logged and nothing starts; one
    // that fails to save is logged, removed and left to the renderer to report.
    void Launch();

    // The command line for a copy at `copyPath`, in the renderer's order.
    PF_ArgumentList Arguments(const char* copyPath) const;
    // Reserves a new file for the copy in the user's private render folder:
    // the document's name with the compressed document extension, " - Render "
    // and a counter on a clash. Empty when no file can be made.
    PF_Path ReserveCopyPath() const;

    ZavoDoc* fDoc = nullptr;               // not owned
    ZavoRenderOptions* fOptions = nullptr; // not owned
    PF_Message* fPrefs = nullptr;          // the user preferences; not owned; may be null

    // Starts the program; tests replace it.
    static std::function<void(const char* program, PF_ArgumentList& arguments)> sLaunch;

private:
    void AddMovieCodecSettings(PF_ArgumentList& arguments) const;
    void AddSwitches(PF_ArgumentList& arguments) const;
    void AddLayerComp(PF_ArgumentList& arguments) const;
    bool SaveCopy(const PF_Path& path) const;
};
