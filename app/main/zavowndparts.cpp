#include "zavowndparts.h"

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    return ZavoWndParts();
}
