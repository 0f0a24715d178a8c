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

    // Scripts' lines may be left to go where they went (the script console
    // of the editor that runs a mode).
    enum class ScriptLines { kKept, kLeftAlone };
    explicit CommandLineNotes(ScriptLines scriptLines = ScriptLines::kKept);
    ~CommandLineNotes();  // drops the notes not taken; reports go where they went before
    CommandLineNotes(const CommandLineNotes&) = delete;
    CommandLineNotes& operator=(const CommandLineNotes&) = delete;

    // The notes made so far, in order.
    std::vector<Note> Take();

private:
    using Reporter = void (*)(const char*);
    Reporter fPreviousTypes;
    Reporter fPreviousKeys;
    bool fScriptsKept;
    Reporter fPreviousScriptErrors = nullptr;
    Reporter fPreviousScriptOutput = nullptr;
};
