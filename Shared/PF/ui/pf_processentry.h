#pragma once

// The application's own main function: builds the application object, loads
// its preferences and runs its event loop; the exit status.
using PF_AppMainProc = int (*)();

// Steps of the start-up that tests replace.
struct PF_ProcessOptions {
    // Starts the font library; false when it cannot. Null: FreeType.
    bool (*startFontLibrary)() = nullptr;
};

// The process entry: prepares the argument list, the system log, the random
// seed, the image and font libraries and the toolkit's application, then calls
// `appMain` and tears the libraries down again (the audio library too, which
// starts only when something plays or records). Without a display the
// toolkit runs offscreen. When the font library cannot start there is no
// interface font: the entry says so on standard error and returns a non-zero
// status without calling `appMain`.
int PF_ProcessEntry(int argc, char** argv, PF_AppMainProc appMain, const PF_ProcessOptions* options = nullptr);

// Exit status of a start-up that could not prepare the interface.
constexpr int kPFStartupFailedStatus = 70;
