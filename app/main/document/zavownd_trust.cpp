// ZavoWnd: whether scripts that came with a document or a dropped file may
// run with every library. The script host keeps each trusted file's path and
// SHA-256 in the user preferences; until the user trusts a file it runs
// without the libraries that reach files and programs.
#include "zavownd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "pf_alert.h"
#include "pf_stringlist.h"
#include "scriptmanager.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>

namespace {

constexpr int kTrustAnswer = 0;

// The application's script host, which keeps what the user trusts.
ScriptManager* Scripts()
{
    return dynamic_cast<ScriptManager*>(ZavoScriptHost::Installed());
}

void CollectLayerScripts(ZavoLayer* layer, PF_StringList& scripts)
{
    if (!layer->LayerScript().IsEmpty() && layer->LayerScript().FileExists())
        scripts.AddIfUnique(layer->LayerScript().Buffer());
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CollectLayerScripts(group->Layer(i), scripts);
}

// True when the user chose to trust.
bool AskTrust(PF_Wnd* window, const char* name)
{
    PF_AlertInfo info;
    info.fKind = 1;
    PF_String message(AppText("/Windows/Main/TrustScripts=Do you trust the scripts of '%s'?"));
    message.ReplaceString("%s", name);
    info.fMessage = message;
    info.fExplanation = AppText(
        "/Windows/Main/TrustScriptsExplanation=Trusted scripts may read and write files and start programs. Scripts "
        "you do not trust run without these abilities.");
    info.fButton1 = AppText("/Windows/Main/Trust=Trust");
    info.fButton2 = AppText("/Windows/Main/DontTrust=Don't Trust");
    info.fButtonCount = 2;
    info.fDefaultButton = 1;
    info.fCancelButton = 1;
    return PF_DoAlert(window, info) == kTrustAnswer;
}

}  // namespace

void ZavoWnd::AskToTrustDocumentScripts(ZavoDoc* doc)
{
    ScriptManager* scripts = Scripts();
    if (!doc || !scripts)
        return;
    PF_StringList files;
    for (int i = 0; i < doc->CountLayers(); ++i)
        CollectLayerScripts(doc->Layer(i), files);
    PF_StringList untrusted;
    for (int i = 0; i < files.Count(); ++i) {
        if (!scripts->IsTrusted(files[i]))
            untrusted.Add(files[i]);
    }
    const std::string key = doc->Path().IsEmpty() ? doc->fDocUUID.Buffer() : doc->Path().Buffer();
    if (untrusted.Count() == 0 || std::find(fScriptTrustAsked.begin(), fScriptTrustAsked.end(), key) !=
                                      fScriptTrustAsked.end())
        return;
    fScriptTrustAsked.push_back(key);
    if (!AskTrust(this, doc->Name().Buffer()))
        return;
    for (int i = 0; i < untrusted.Count(); ++i)
        scripts->TrustFile(untrusted[i]);
}

void ZavoWnd::AskToTrustScriptFile(const char* path)
{
    ScriptManager* scripts = Scripts();
    if (!scripts || !path || scripts->IsTrusted(path))
        return;
    if (AskTrust(this, PF_Path(path).Name().Buffer()))
        scripts->TrustFile(path);
}
