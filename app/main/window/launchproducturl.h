#pragma once
#include "pf_string.h"

// Every web page the program opens for the user goes through one redirect
// page of the maker's site, which decides where a destination leads for this
// product, version, platform and interface language. The page's address is
// the string table's "/Web/ProductURLSupport" entry.

// The redirect address for a destination, without a detail.
PF_String ProductBaseURL(const char* destination);
// Opens the redirect address for the destination, with "&detail=" and the
// detail when one is given, in the default web browser.
void LaunchProductURL(const char* destination, const char* detail = nullptr);
// False while the redirect page is still a placeholder: empty, or on a host
// under the reserved ".example" name, which can never be a real site.
bool ProductSiteConfigured();
