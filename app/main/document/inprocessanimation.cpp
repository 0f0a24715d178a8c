#include "inprocessanimation.h"

#include "animwnd.h"
#include "zavownd.h"

InProcessAnimation::InProcessAnimation(AnimWnd* window, ZavoWnd* owner) : fWindow(window), fOwner(owner)
{
    fWindow->fOnClosed = [this](AnimWnd*) {
        if (fOwner)
            fOwner->FloaterClosed(this);
        delete this;
    };
}

// A window still rendering asks whether to stop.
bool InProcessAnimation::CloseOK()
{
    return fWindow->CloseOK();
}

// The document window has taken this record off its list already and may be
// gone by the time the window has closed.
void InProcessAnimation::Close()
{
    fOwner = nullptr;
    fWindow->CloseWhenIdle();
}
