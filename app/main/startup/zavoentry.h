#pragma once

// The whole program: chooses the mode from the first argument and runs it; the
// process's exit status.
int ZavoEntry(int argc, char** argv);
