#pragma once
#include "pf_string.h"      // held by value
#include "pf_stringlist.h"  // held by value

#include <cstdio>

class CommandLineNotes;

// The common core of the command-line modes: the argument list, the output
// switches, the optional log file and the numbered error lines.
class CommandLineBase {
public:
    explicit CommandLineBase(const PF_StringList& arguments);
    ~CommandLineBase();  // closes the log file when one is open
    CommandLineBase(const CommandLineBase&) = delete;
    CommandLineBase& operator=(const CommandLineBase&) = delete;

    // Reports a failure as one line "Error (code): message" on standard error
    // (not when quiet) and in the log, and returns the code. With a non-empty
    // argument every "%s" of the format becomes the argument and "%%" a "%";
    // without one the format is printed as it stands.
    int Error(int code, const char* format, const char* argument);
    // The codes of the error lines, which the process also exits with (the usage
    // text lists them).
    static constexpr int kErrNoDocument = 103;       // no document was named
    static constexpr int kErrNoOutputFolder = 104;   // the output folder does not exist
    static constexpr int kErrUnreadable = 107;       // a document or option that cannot be read
    static constexpr int kErrDamaged = 108;          // a damaged document
    static constexpr int kErrNotWritten = 109;       // an output that could not be written
    static constexpr int kErrNotConverted = 110;     // a damaged document given for conversion
    // A line about something the mode works around, the way of the error lines
    // (standard error unless quiet, and the log) but with no code.
    void Warn(const char* line);
    // Hands on what the model told meanwhile: its warnings the way of the
    // error lines, what scripts print the way of the progress.
    enum class LoadReports { kPassedOn, kDropped };
    void PassOn(CommandLineNotes& notes, LoadReports loadReports = LoadReports::kPassedOn);

    // Progress and summaries: to the log when one is set, else to standard
    // output unless quiet. The log stays open until CloseLog.
    void Print(const char* text);
    void CloseLog();
    // What a mode that returned `result` exits with: a failure stays; a success
    // whose progress or log could not be written becomes kErrNotWritten, with
    // its error line. Closes the log.
    int Ended(int result);

    // Recognises one of the common switches at fArguments[i] (`word` lower-cased)
    // and moves i past its value; true when it was one. The console switches
    // set the console flag to `consoleValue`.
    bool ParseCommonSwitch(const PF_String& word, int& i, bool consoleValue);
    // The word after position i (empty at the end), i moved onto it.
    PF_String NextValue(int& i) const;

    // A word that begins with "-" and names nothing on disk is an option the
    // mode does not know: a file of that name is still a document.
    static bool IsUnknownOption(const char* word);
    // The refusal of such a word: one error line, then, unless quiet, the hint
    // to the usage text on standard error; kErrUnknownOption.
    int RefuseUnknownOption(const char* word);
    // The code of that refusal: that of every other word a mode cannot read.
    static constexpr int kErrUnknownOption = kErrUnreadable;

    // Anything at the path (a file or a folder); a folder.
    static bool ItemExists(const char* path);
    static bool IsFolder(const char* path);

    // The process status of a mode's result: 0 stays 0, codes from 1 to 255
    // stay, every other code becomes 1.
    static int ExitStatus(int code);

    PF_String fLogPath;  // empty: no log
    FILE* fLogFile = nullptr;  // open while a stretch of output goes to the log
    bool fVerbose = false;
    bool fQuiet = false;
    bool fConsole = true;
    bool fPause = false;
    PF_StringList fArguments;  // without the program path: the mode switch first
    PF_String fLastErrorLine;  // newline included
    // Where the terminal output goes; tests give files.
    FILE* fStandardOutput = stdout;
    FILE* fStandardError = stderr;

private:
    // Remembers the first output that could not be written: the log file, or
    // standard output when `file` is empty.
    void NoteWrite(bool written, const PF_String& file);

    int fUnwrittenCause = 0;  // errno of that write
    PF_String fUnwrittenFile;
};
