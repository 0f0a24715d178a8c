// MainLayer: the finished preview movie goes to the desktop's player.
#include "mainlayer.h"

#include "desktoprequests.h"

void MainLayer::OpenPreviewMovie(const PF_String& path)
{
    DesktopRequests::OpenPath(path.Buffer());
}
