#pragma once
#include <pthread.h>

// The body of a framework worker thread; its result is ignored.
typedef long (*PFThreadFunction)(void* userData);

// What a framework worker thread runs. Made with new by the starter; from the
// moment the thread exists it belongs to the thread, which deletes it.
struct PFi_ThreadRecord {
    PFThreadFunction fFunction;
    void* fUserData;
};

// The entry of every framework worker thread (a pthread start routine): runs the
// record's function with its user data, deletes the record and returns null.
extern "C" void* PFi_ThreadProc(void* record);

// Starts a joinable worker thread running `function(userData)`. Returns its
// handle, or 0 when the thread cannot be made (the function is then never run).
pthread_t PF_StartThread(PFThreadFunction function, void* userData);
