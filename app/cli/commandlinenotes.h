#pragma once

#include <string>
#include <vector>

// What the model tells the user while a command-line mode works: layer types
// no class has and required keys a load missed, the error lines of layer
// scripts and what they print. While the object lives these are kept, in
// order, instead of going to the standard streams, so that the mode can hand
// them on under its own switches. Any thread may report meanwhile; one object
// lives at a time.
class CommandLineNotes {
public:
    enum class Kind { kLoad, kScriptError, kScriptOutput };
    struct Note {
        std::string fText;  // ends in a newline
        Kind fKind;
    };

    CommandLineNotes();
    ~CommandLineNotes();  // drops the notes not taken; reports go where they went before
    CommandLineNotes(const CommandLineNotes&) = delete;
    CommandLineNotes& operator=(const CommandLineNotes&) = delete;

    // The notes made so far, in order.
    std::vector<Note> Take();

private:
    using Reporter = void (*)(const char*);
    Reporter fPreviousTypes;
    Reporter fPreviousKeys;
    Reporter fPreviousScriptErrors;
    Reporter fPreviousScriptOutput;
};
