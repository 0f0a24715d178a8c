#pragma once

// The lines that the user's script console shows: error lines that model code
// reports, such as the "- out of range" reports of the channel accessors, and
// what scripts print. Until the script host installs its console, both go to
// standard output.
class ZavoConsole {
public:
    using ErrorSink = void (*)(const char* text);

    ZavoConsole() = delete;

    // Appends one error line; never fails.
    static void PrintError(const char* text);
    // Routes error lines to `sink` (null restores standard output); returns the
    // sink that was in place.
    static ErrorSink SetErrorSink(ErrorSink sink);
    // Appends one line of a script's ordinary output; never fails.
    static void Print(const char* text);
    // Routes ordinary output to `sink` (null restores standard output); returns
    // the sink that was in place.
    static ErrorSink SetPrintSink(ErrorSink sink);
};
