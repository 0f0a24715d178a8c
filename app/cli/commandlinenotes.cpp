/*
 * Collects load reports and, if wanted, script lines by standing in for the reporters and console
 * sinks while an object lives. Each callback tags its text with a kind and adds it to one locked
 * list, which keeps the different kinds in the order they came. Take empties that list, and the
 * destructor restores what was installed before.
 */
#include "commandlinenotes.h"

#include "zavoconsole.h"
#include "zavodocreader.h"
#include "zavolayerfactory.h"

#include <mutex>

namespace {

std::mutex gNotesLock;
std::vector<CommandLineNotes::Note> gNotes;

using Kind = CommandLineNotes::Kind;

void Add(const char* text, Kind kind)
{
    // A null text becomes a bare newline, since building a std::string from null is undefined.
    std::string line = text ? text : "";
    line += '\n';
    const std::lock_guard<std::mutex> hold(gNotesLock);
    gNotes.push_back({std::move(line), kind});
}

void NoteUnknownType(const char* name)
{
    Add(("Unknown layer type \"" + std::string(name) + "\"").c_str(), Kind::kLoad);
}

void NoteMissingKey(const char* where)
{
    Add(where, Kind::kLoad);
}

void NoteScriptError(const char* text)
{
    Add(text, Kind::kScriptError);
}

void NoteScriptOutput(const char* text)
{
    Add(text, Kind::kScriptOutput);
}

}  // namespace

CommandLineNotes::CommandLineNotes(ScriptLines scriptLines)
    : fPreviousTypes(ZavoLayerFactory::setReporter(&NoteUnknownType)),
      fPreviousKeys(ZavoDocReader::setMissingKeyReporter(&NoteMissingKey)),
      fScriptsKept(scriptLines == ScriptLines::kKept)
{
    if (!fScriptsKept)
        return;
    fPreviousScriptErrors = ZavoConsole::SetErrorSink(&NoteScriptError);
    fPreviousScriptOutput = ZavoConsole::SetPrintSink(&NoteScriptOutput);
}

CommandLineNotes::~CommandLineNotes()
{
    // With kLeftAlone the saved sinks are still null, and restoring them would replace the
    // console's own.
    if (fScriptsKept) {
        ZavoConsole::SetPrintSink(fPreviousScriptOutput);
        ZavoConsole::SetErrorSink(fPreviousScriptErrors);
    }
    ZavoDocReader::setMissingKeyReporter(fPreviousKeys);
    ZavoLayerFactory::setReporter(fPreviousTypes);
    (void)Take();
}

std::vector<CommandLineNotes::Note> CommandLineNotes::Take()
{
    std::vector<Note> notes;
    const std::lock_guard<std::mutex> hold(gNotesLock);
    notes.swap(gNotes);
    return notes;
}
