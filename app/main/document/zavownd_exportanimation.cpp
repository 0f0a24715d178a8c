// ZavoWnd: exporting the document as a movie, an animated GIF or a sequence.
#include "zavownd.h"

#include "exportanimation.h"

void ZavoWnd::OnExportAnimation()
{
    StopPlayback();
    if (fDoc)
        (void)ExportAnimation::Run(this, fDoc);
}
