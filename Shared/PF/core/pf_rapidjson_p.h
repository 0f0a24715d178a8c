#pragma once
// rapidjson as the JSON reader and writer use it. Include only from .cpp files:
// rapidjson never appears in a public header.
//
// Every source that uses rapidjson in our programs includes it through this
// header, so all of them instantiate its templates with the same check: a failed
// internal check throws instead of aborting the process. The reader turns such a
// throw into an error at its entry; the writer checks its own state before each
// call, so none of rapidjson's checks can fail there.

struct PFi_RapidJSONFault {
    const char* fCheck;  // the text of the failed check
};

#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : throw PFi_RapidJSONFault {#x})

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
