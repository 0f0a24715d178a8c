#pragma once

// FFmpeg's libraries, opened on the first call into them. They and what they
// pull in are over half of the program's libraries, and most runs (the editor's
// start, the information mode, still renders) never touch a movie; loading them
// with the program would slow every start. The media code calls the libraries'
// functions as usual: this file's stubs of the same names forward to them.
class PF_MovieLibraries {
public:
    // The address of the libraries' function `name`; null, with one line on
    // standard error, when the libraries cannot be opened. Thread-safe.
    static void* Symbol(const char* name);
};
