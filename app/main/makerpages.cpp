#include "makerpages.h"

#include "pf_openurl.h"
#include "pf_string.h"

bool MakerPages::Open(const char* kind, const char* detail)
{
    PF_String address(kSite);
    address += kind ? kind : "";
    if (detail) {
        address += "/";
        address += detail;
    }
    return PF_OpenURL(address.Buffer());
}
