#pragma once

// Where the word-balloon documents live for the balloon list and the balloon
// builder: the user's content folder and the program's factory folders.
class WordBalloonFolders {
public:
    WordBalloonFolders() = delete;

    // Points the balloon model at the program's folders; the user's folder is
    // read at each use, so that a changed content folder counts at once.
    static void Install();
};
