// ZavoWnd: files handed to the desktop's default application as their paths' bytes:
// nothing of the path reaches a shell.
#include "zavownd.h"

#include "desktoprequests.h"

void ZavoWnd::OpenWithDefaultApplication(const PF_Path& path)
{
    DesktopRequests::OpenPath(path.Buffer());
}
