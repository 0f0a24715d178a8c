#pragma once

// The developer modes (debug, test, file-format selection): each is on when
// its marker file lies in the application's preferences folder. Each query
// looks once per run and keeps its answer; a marker made or removed later
// counts from the next start. Main thread.
class PF_AppMode {
public:
    static bool IsDebugMode();                // "EnableDebugMenu.txt" or "EnableDebugMode.txt"
    static bool IsTestMode();                 // "EnableTestMenu.txt" or "EnableTestMode.txt"
    static bool IsFileFormatSelectionMode();  // "EnableFileFormatSelectionMode.txt"

    // Lets the next query of each mode look again; for tests.
    static void ForgetAnswers();

    // Counts the marker files looked for; for tests.
    static int sLookups;
};

// True when a file (not a folder) of that name lies in the application's
// preferences folder, which is made when absent. False without an
// application object.
bool IsModeFilePresent(const char* name);
