#pragma once
#include "pf_filestream.h"

// The file stream legacy documents are read through. The plain stream keeps
// the low 32 bits of an integer; a document's integers are sizes, counts,
// frames and ids, so one outside the int range fails its read (and so the
// load) instead of coming back as some other number.
class LegacyDocumentStream : public PF_FileStream {
public:
    bool ReadInt(int* out) override;
};
