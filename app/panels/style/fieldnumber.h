#pragma once
#include "pf_string.h"

// Numbers typed into the fields of the style panel and the brush dialog, read
// the way "%f" reads them and written in the C locale, whatever the user's.

// The number at the start of `text` (blanks and a "+" allowed before it);
// false, leaving `value` alone, when there is none.
bool ReadFieldNumber(const char* text, float& value);
// The shortest text that reads back as `value`.
PF_String FieldNumberText(float value);
