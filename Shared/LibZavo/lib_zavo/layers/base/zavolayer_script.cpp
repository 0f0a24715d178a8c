// The layer script: a script file whose global function "LayerScript" runs for
// the layer whenever the layer is set to a frame or drawn. The file is run once
// per layer, and the function it defines is kept under a global name of the
// layer's own, so that layers sharing one file keep separate file-level state.
#include "zavolayer.h"

#include "bonelayer.h"
#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavoscripthost.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Gives a copy of a secure-access grant its use for as long as it lives.
class ScopedAccess {
public:
    explicit ScopedAccess(const PF_SecureAccess* grant)
        : fCopy(grant ? std::make_unique<PF_SecureAccess>(*grant) : nullptr), fInUse(fCopy && fCopy->AddUser())
    {
    }
    ~ScopedAccess()
    {
        if (fInUse)
            fCopy->RemoveUser();
    }
    ScopedAccess(const ScopedAccess&) = delete;
    ScopedAccess& operator=(const ScopedAccess&) = delete;

private:
    std::unique_ptr<PF_SecureAccess> fCopy;
    bool fInUse;
};

// The layers whose scripts run now on this thread, the innermost last. Only
// the holder of gScriptLock runs layer scripts, so a thread that holds it sees
// every running one, and any other thread none.
thread_local std::vector<const ZavoLayer*> gRunningLayerScripts;

// Marks a layer's script as running for as long as it lives.
class RunningLayerScript {
public:
    explicit RunningLayerScript(const ZavoLayer* layer) { gRunningLayerScripts.push_back(layer); }
    ~RunningLayerScript() { gRunningLayerScripts.pop_back(); }
    RunningLayerScript(const RunningLayerScript&) = delete;
    RunningLayerScript& operator=(const RunningLayerScript&) = delete;
};

}  // namespace

bool ZavoLayer::LayerScriptRunsHere()
{
    return !gRunningLayerScripts.empty();
}

bool ZavoLayer::LayerScriptRunsIn(const ZavoDoc* doc)
{
    return std::any_of(gRunningLayerScripts.begin(), gRunningLayerScripts.end(),
                       [doc](const ZavoLayer* layer) { return layer->Doc() == doc; });
}

bool ZavoLayer::ScriptIsRunning(const ZavoLayer* layer)
{
    return std::find(gRunningLayerScripts.begin(), gRunningLayerScripts.end(), layer) != gRunningLayerScripts.end();
}

void ZavoLayer::SetLayerScript(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(gScriptLock);
    // The grant opened the old file; a new file needs a grant of its own.
    if (WasHandedToScripts() && fLayerScriptBookmark)
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(fLayerScriptBookmark.get(), sizeof(PF_SecureAccess));
    fLayerScriptBookmark.reset();
    fLayerScriptPath = path;
    fLayerScriptLoaded = false;
    ForgetLayerScriptFunction();
    // Tells the layer's script, which keeps its state here, that it is new.
    fScriptData.Set("NewLayerScript", true);
}

PF_String ZavoLayer::LayerScriptFunctionName() const
{
    char name[40];
    std::snprintf(name, sizeof(name), "LS_%p", static_cast<const void*>(this));
    return PF_String(name);
}

// Each layer's alias is a global of the one script state: left behind, it
// would keep the script's functions and data for as long as the program runs.
void ZavoLayer::ForgetLayerScriptFunction()
{
    if (fLayerScriptFunction.IsEmpty())
        return;
    if (ZavoScriptHost* host = ZavoScriptHost::Installed())
        host->ForgetGlobal(fLayerScriptFunction.Buffer());
    fLayerScriptFunction = "";
}

void ZavoLayer::LoadLayerScript(ZavoScriptHost& host)
{
    ScopedAccess access(fLayerScriptBookmark.get());
    if (host.DoFile(fLayerScriptPath.Buffer()) == 0) {
        fLayerScriptFunction = LayerScriptFunctionName();
        if (!host.AliasGlobalFunction(fLayerScriptFunction.Buffer(), "LayerScript"))
            fLayerScriptFunction = "";
    }
    fLayerScriptLoaded = true;
}

void ZavoLayer::RunLayerScript()
{
    // A layer without a script leaves the script lock alone: evaluations that
    // hold a model lock (a particle layer's) set such layers to frames freely.
    if (fLayerScriptPath.IsEmpty() || (fDoc && (fDoc->fSuppressLayerScripts || fDoc->fRestoringState)))
        return;
    std::lock_guard<std::recursive_mutex> lock(gScriptLock);
    // A script that moves its document to a frame evaluates its own layer
    // again, and so may a paint while a long file still loads: that inner run
    // is left out, or the script would call itself without end.
    if (ScriptIsRunning(this))
        return;
    ZavoScriptHost* host = ZavoScriptHost::Installed();
    if (!host)
        return;
    const RunningLayerScript running(this);
    if (!fLayerScriptLoaded)
        LoadLayerScript(*host);
    if (fLayerScriptFunction.IsEmpty() || !fDoc)
        return;
    if (!host->CallLayerFunction(fLayerScriptFunction.Buffer(), fDoc, this))
        return;
    // The script may have moved bones: the skeleton's matrices follow at once.
    if (LayerType() == LT_BONE || LayerType() == LT_SWITCH)
        static_cast<BoneLayer*>(this)->fSkeleton.UpdateBoneMatrix(-1);
}
