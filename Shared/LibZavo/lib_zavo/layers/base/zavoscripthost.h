#pragma once

#include <atomic>
#include <cstddef>

class PF_Message;
class ZavoDoc;
class ZavoLayer;

// What the layers need of the application's script host, which lives in the
// scripting library above the model: the model owns this interface and the
// host implements it, so the model never links the script engine. Every
// operation takes the host's own lock itself; callers that hold
// ZavoLayer::gScriptLock take it first.
class ZavoScriptHost {
public:
    virtual ~ZavoScriptHost();

    // Runs a document's script file in the one script state; 0 on success.
    // Errors go to the script console. The file is loaded as text only and,
    // unless the user trusts it, runs without the libraries that reach files,
    // programs and the state's internals.
    virtual int DoFile(const char* path) = 0;
    // Makes the global `alias` hold the function `name` that the file last run
    // by DoFile defined. False when there is no such function.
    virtual bool AliasGlobalFunction(const char* alias, const char* name) = 0;
    // Drops a global an alias made, so that the function and what it keeps
    // can be collected once the layer that called it is gone.
    virtual void ForgetGlobal(const char* name) = 0;
    // Calls the global function `function` with a script interface for `layer`
    // of `doc` and no view. False, without a call, when the global is not a
    // function; errors inside the call go to the script console.
    virtual bool CallLayerFunction(const char* function, ZavoDoc* doc, ZavoLayer* layer) = 0;
    // Cuts scripts loose from an object about to be destroyed, and from every
    // member of it they reached: the [object, object + size) range. Objects
    // that were handed to scripts call it from their destructors.
    virtual void ReleaseObject(const void* object, std::size_t size) = 0;
    // Cuts scripts loose from the messages nested in `message`, however deep:
    // they live apart from its bytes, and go when it goes.
    void ReleaseNestedMessages(const PF_Message& message);

    // The application's host; null until the application makes one at
    // start-up, and in programs without scripts. The installed host must
    // outlive every layer that may still run a script.
    static void Install(ZavoScriptHost* host);
    static ZavoScriptHost* Installed();
};

// Kept by a model object that scripts may hold: the host marks it when it
// first hands the object to scripts, and the object's destructor calls
// Release, which cuts scripts loose from its bytes only when marked. Copies
// start unmarked.
class ZavoScriptMark {
public:
    ZavoScriptMark() = default;
    ZavoScriptMark(const ZavoScriptMark&) {}
    ZavoScriptMark& operator=(const ZavoScriptMark&) { return *this; }

    void Set() { fHanded.store(true, std::memory_order_release); }
    bool IsSet() const { return fHanded.load(std::memory_order_acquire); }
    void Release(const void* object, std::size_t size) const;

private:
    std::atomic<bool> fHanded{false};
};
