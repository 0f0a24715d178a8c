/*
 * Swaps its own functions in as the reporters of the layer factory and the document reader, and
 * puts the previous ones back at the end. The reporters are plain function pointers that carry no
 * object, so the lines gather in one list for the whole process, under a lock.
 */
#include "commandlineloadnotes.h"

#include "zavodocreader.h"
#include "zavolayerfactory.h"

#include <mutex>

namespace {

std::mutex gNotesLock;
std::vector<std::string> gNotes;

void Note(std::string line)
{
    const std::lock_guard<std::mutex> hold(gNotesLock);
    gNotes.push_back(std::move(line));
}

void NoteUnknownType(const char* name)
{
    Note("Unknown layer type \"" + std::string(name) + "\"\n");
}

void NoteMissingKey(const char* where)
{
    Note(std::string(where) + "\n");
}

}  // namespace

CommandLineLoadNotes::CommandLineLoadNotes()
    : fPreviousTypes(ZavoLayerFactory::setReporter(&NoteUnknownType)),
      fPreviousKeys(ZavoDocReader::setMissingKeyReporter(&NoteMissingKey))
{
}

CommandLineLoadNotes::~CommandLineLoadNotes()
{
    ZavoDocReader::setMissingKeyReporter(fPreviousKeys);
    ZavoLayerFactory::setReporter(fPreviousTypes);
    (void)Take();
}

std::vector<std::string> CommandLineLoadNotes::Take()
{
    std::vector<std::string> lines;
    const std::lock_guard<std::mutex> hold(gNotesLock);
    // The swap empties the shared list, so a second call returns only lines noted since the first.
    lines.swap(gNotes);
    return lines;
}
