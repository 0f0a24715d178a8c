#pragma once

#include <string>
#include <vector>

// What a document load met but could not read (layer types no class has,
// required keys it missed), kept as lines while the object lives instead of
// going to standard error, so that a command-line mode can report them under
// its own switches. A load on any thread reports here meanwhile; one object
// lives at a time.
class CommandLineLoadNotes {
public:
    CommandLineLoadNotes();
    ~CommandLineLoadNotes();  // drops the lines not taken; reports go where they went before
    CommandLineLoadNotes(const CommandLineLoadNotes&) = delete;
    CommandLineLoadNotes& operator=(const CommandLineLoadNotes&) = delete;

    // The lines met so far, in order, each ending in a newline.
    std::vector<std::string> Take();

private:
    using Reporter = void (*)(const char*);
    Reporter fPreviousTypes;
    Reporter fPreviousKeys;
};
