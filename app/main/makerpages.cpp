#include "makerpages.h"

#include "launchproducturl.h"

bool MakerPages::Open(const char* kind, const char* detail)
{
    LaunchProductURL(kind, detail);
    return true;
}
