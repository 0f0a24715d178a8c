#pragma once
// The skeleton reference pages of the scripting classes, made from the
// structure file the binding generator prints for a package: one HTML page per
// class beside the structure file, with its member functions, their return
// values and arguments, and its member variables, each with a placeholder
// description for the writers.
#include "pf_string.h"  // held by value

#include <atomic>

class PF_IoStream;

// Writes the pages. False, with the reason in `error` when given, when the
// structure file could not be read whole, a class name would leave the
// folder, or a page could not be written; the pages that could be written are.
// A raised `cancel` stops the reading at the next line, the current page
// closed whole; that is no failure.
bool BuildLuaDocs(const char* path, PF_String* error = nullptr, const std::atomic<bool>* cancel = nullptr);

// The head of a class page; `parentClassName` may be null. False once the
// stream refuses a write.
bool ExportHeader(PF_IoStream& page, const char* className, const char* parentClassName);

// The characters strictly between the first and the last single quote of the
// line; empty without two quotes.
PF_String ExtractValue(const PF_String& line);
