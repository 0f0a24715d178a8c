#pragma once
#include "pf_string.h"

// The desktop's interface font: the installed family that fontconfig gives for
// "sans-serif"; empty when fontconfig offers none.
class ZavoSystemFont {
public:
    static PF_String Family();
};
