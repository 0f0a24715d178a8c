// ZavoWnd: Gather Media saves a copy of the current document with every
// media file it uses into a folder, and may switch over to the copy.
#include "zavownd.h"

#include "apptext.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "pf_message.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"

#include <memory>

namespace {

constexpr int kYesAnswer = 0;

// Asked once; the answer is written at once, before the save panel opens.
void AskWhetherToSwitch(PF_Wnd* window, PF_Message& prefs)
{
    PF_String explanation(AppText("/Windows/Main/SelectYesToSwitch=Select Yes to open the new document after "
                                  "gathering and close the current document"));
    explanation += " ";
    explanation += AppText("/Windows/Main/SelectNoToGatherOnly=Select No to gather without switching. You can change "
                           "this setting in your preferences.");
    const int answer =
        PF_DoAlert(window, 2,
                   AppText("/Windows/Main/SwitchAfterGather=After gathering to a new document, would you prefer to "
                           "switch to the new document?"),
                   explanation.Buffer(), nullptr, AppText("/Strings/Yes=Yes"), AppText("/Strings/No=No"), nullptr);
    prefs.Set("OpenNewGathers", answer == kYesAnswer ? "1" : "0");
    PF_App::gApp->SaveUserPrefs();
}

}  // namespace

void ZavoWnd::GatherMediaCommand()
{
    if (!fDoc || !PF_App::gApp)
        return;
    PF_Message& prefs = PF_App::gApp->fPrefs;
    // A file handed over while the question or the panel is up opens after
    // the gather, which goes on with the document it was asked for.
    ++fBusy;
    if (!prefs.HasKey("OpenNewGathers"))
        AskWhetherToSwitch(this, prefs);
    const std::unique_ptr<PF_BaseImage> thumbnail = CanvasThumbnail();
    PF_Path gathered;
    PF_Error* rawError = nullptr;
    const bool success =
        ZavoDocController::sharedController()->gatherMedia(fDoc, this, &gathered, &rawError, thumbnail.get());
    --fBusy;
    const std::unique_ptr<PF_Error> error(rawError);
    if (error && error->Code() != ZavoDocController::kErrCancelled) {
        PF_DoAlert(this, 1, AppText("/Windows/Main/GatherMediaError=Unknown error gathering media"),
                   error->Reason().Buffer(), error->Detail().IsEmpty() ? nullptr : error->Detail().Buffer(),
                   AppText("/Strings/OK=OK"), nullptr, nullptr);
    }
    if (success && prefs.GetInt("OpenNewGathers") == 1) {
        OnFileClose();
        OnFileOpen(gathered.Buffer(), false);
    }
    OpenDeferredFiles();
}
