#include "commandlinebase.h"

#include "commandlinenotes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CommandLineBase::CommandLineBase(const PF_StringList& arguments) : fArguments(arguments) {}

CommandLineBase::~CommandLineBase()
{
    CloseLog();
}

namespace {

// The format with the argument in place of each "%s"; nothing else of printf
// is interpreted, so a path holding "%" prints as it is.
PF_String Substitute(const char* format, const char* argument)
{
    PF_String message;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            message += argument;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            message += '%';
            ++p;
        } else {
            message += *p;
        }
    }
    return message;
}

// The log opened for appending. A pipe that nobody reads counts as a log that
// cannot be opened: waiting for a reader would hold the run before its first
// line, for ever.
FILE* OpenForAppending(const char* path)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "a") : nullptr;
    if (!file)
        close(fd);
    return file;
}

}  // namespace

int CommandLineBase::Error(int code, const char* format, const char* argument)
{
    const PF_String message = argument && *argument ? Substitute(format ? format : "", argument) : PF_String(format);
    fLastErrorLine = PF_String::StringWithFormat("Error (%d): %s\n", code, message.Buffer());
    Warn(fLastErrorLine.Buffer());
    return code;
}

void CommandLineBase::Warn(const char* line)
{
    if (!fQuiet) {
        fputs(line, fStandardError);
        fflush(fStandardError);
    }
    if (!fLogPath.IsEmpty()) {
        if (!fLogFile)
            fLogFile = OpenForAppending(fLogPath.Buffer());
        // A log that cannot be opened loses the line, as progress is lost:
        // the run must not end as if the log held it.
        NoteWrite(fLogFile && fputs(line, fLogFile) >= 0, fLogPath);
        CloseLog();
    }
}

void CommandLineBase::PassOn(CommandLineNotes& notes, LoadReports loadReports)
{
    using Kind = CommandLineNotes::Kind;
    for (const CommandLineNotes::Note& note : notes.Take()) {
        if (note.fKind == Kind::kScriptOutput)
            Print(note.fText.c_str());
        else if (note.fKind == Kind::kScriptError || loadReports == LoadReports::kPassedOn)
            Warn(note.fText.c_str());
    }
}

void CommandLineBase::Print(const char* text)
{
    if (fLogPath.IsEmpty()) {
        if (!fQuiet)
            NoteWrite(fputs(text, fStandardOutput) >= 0 && fflush(fStandardOutput) == 0, PF_String());
        return;
    }
    if (!fLogFile)
        fLogFile = OpenForAppending(fLogPath.Buffer());
    // A log that cannot be opened (a folder, a missing folder, a pipe nobody
    // reads) loses the line as a full one does.
    NoteWrite(fLogFile && fputs(text, fLogFile) >= 0, fLogPath);
}

void CommandLineBase::CloseLog()
{
    if (fLogFile)
        NoteWrite(fclose(fLogFile) == 0, fLogPath);
    fLogFile = nullptr;
}

void CommandLineBase::NoteWrite(bool written, const PF_String& file)
{
    if (written || fUnwrittenCause != 0)
        return;
    fUnwrittenCause = errno != 0 ? errno : EIO;
    fUnwrittenFile = file;
}

int CommandLineBase::Ended(int result)
{
    CloseLog();
    if (result != 0 || fUnwrittenCause == 0)
        return result;
    const char* cause = strerror(fUnwrittenCause);
    if (fUnwrittenFile.IsEmpty())
        return Error(kErrNotWritten, "The standard output could not be written: %s", cause);
    return Error(kErrNotWritten, (PF_String("The log file could not be written: %s: ") + cause).Buffer(),
                 fUnwrittenFile.Buffer());
}

PF_String CommandLineBase::NextValue(int& i) const
{
    ++i;
    return i < fArguments.Count() ? PF_String(fArguments[i]) : PF_String();
}

bool CommandLineBase::ParseCommonSwitch(const PF_String& word, int& i, bool consoleValue)
{
    if (word == "-v" || word == "-verbose" || word == "--v" || word == "--verbose")
        fVerbose = true;
    else if (word == "-q" || word == "-quiet" || word == "--quiet")
        fQuiet = true;
    else if (word == "-pause" || word == "--pause")
        fPause = true;
    else if (word == "-log")
        fLogPath = NextValue(i);
    else if (word == "-console" || word == "--console" || word == "-attachconsole" || word == "--attachconsole")
        fConsole = consoleValue;
    else
        return false;
    return true;
}

bool CommandLineBase::IsUnknownOption(const char* word)
{
    return word[0] == '-' && !ItemExists(word);
}

int CommandLineBase::RefuseUnknownOption(const char* word)
{
    const int code = Error(kErrUnknownOption, "Unknown option: %s", word);
    if (!fQuiet) {
        fputs("Try \"zavo --help\" for the modes and their options.\n", fStandardError);
        fflush(fStandardError);
    }
    return code;
}

int CommandLineBase::ExitStatus(int code)
{
    if (code == 0)
        return 0;
    return code >= 1 && code <= 255 ? code : 1;
}

bool CommandLineBase::ItemExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

bool CommandLineBase::IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
