// ZavoWnd: the autosave tick. Once a second the window decides whether the
// current document should be saved in the background into its autosave file.
#include "zavownd.h"

#include "mainlayer.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"

#include <cmath>

namespace {

constexpr float kAutosaveInterval = 30.0f;

bool DiffersFromAutosaved(double modTime, double autosaved)
{
    return std::isnan(modTime) || std::isnan(autosaved) || modTime != autosaved;
}

// The bone tools at frame 0 change the rest pose: no copy is taken meanwhile.
bool EditsRestPose(const ZavoDoc& doc)
{
    return doc.CurrentFrame() == 0 &&
           (doc.fCurrentTool == "PF_ManipulateBones" || doc.fCurrentTool == "PF_BoneStrength");
}

}  // namespace

// Modification times are whole seconds: another document changed in the
// same second as the one saved last is still a change to save.
bool ZavoWnd::MayAutosave()
{
    return fDoc && ZavoGlobals::AutoSave && fDoc->fDirty && !(fMainLayer && fMainLayer->fPlaying) &&
           !AnyMouseButtonDown() && !fPreviewRunning && !EditsRestPose(*fDoc) && !fAutosavePath.IsEmpty() &&
           (!(fDoc->fDocUUID == fAutosavedDocID) || DiffersFromAutosaved(fDoc->fModTime, fAutosavedModTime)) &&
           ZavoDocController::sharedController()->fAutosaveDocument.load() == nullptr;
}

// The controller writes a private copy through a temporary file renamed over
// the previous autosave, so a crash mid-write keeps the last good one.
void ZavoWnd::OnAutosaveTick()
{
    if (fActivityWatch.ElapsedTime() <= kAutosaveInterval || fBusy > 0 || !MayAutosave())
        return;
    ZavoDocController::sharedController()->autoSave(fDoc, fAutosavePath.Buffer(), this);
    fAutosavedModTime = fDoc->fModTime;
    fAutosavedDocID = fDoc->fDocUUID;
    fActivityWatch.Start();
}
