#pragma once
#include "pf_path.h"  // returned by value

class PF_Error;
class ZavoDoc;

// The document's sound from `startFrame` to one frame past `endFrame`, mixed into
// a new 16-bit stereo WAV file at 44100 Hz in the user's temporary folder. Every
// call makes a file of its own and returns its path, which belongs to the caller:
// it deletes the file when done with it. Empty when nothing was written (no sound
// layer, an empty range, a write that failed); a failed write also sets *error,
// when given, to a record the caller owns. Any thread may call it for a document
// that it alone uses.
PF_Path PF_MixSoundtrack(ZavoDoc* doc, int startFrame, int endFrame, PF_Error** error = nullptr);
