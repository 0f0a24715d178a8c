#pragma once

// The error lines that model code reports to the user's script console, such as
// the "- out of range" reports of the channel accessors. Until the script host
// installs its console, lines go to standard output.
class ZavoConsole {
public:
    using ErrorSink = void (*)(const char* text);

    ZavoConsole() = delete;

    // Appends one error line; never fails.
    static void PrintError(const char* text);
    // Routes error lines to `sink` (null restores standard output); returns the
    // sink that was in place.
    static ErrorSink SetErrorSink(ErrorSink sink);
};
