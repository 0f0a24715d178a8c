/*
 * Forwards writes to a target stream and puts a separator in front of a piece's first byte once
 * something was written earlier. BeginPiece only arms the separator and WriteBytes sends it, so
 * BeginPiece must be called before each piece's writes.
 */
#include "pendingseparatorstream.h"

#include <cstring>

PendingSeparatorStream::PendingSeparatorStream(PF_IoStream* target, const char* separator)
    : fTarget(target), fSeparator(separator)
{
    fReadOnly = target->fReadOnly;
    fVersion = target->fVersion;
    fEscapes = target->fEscapes;
    fIndent = target->fIndent;
}

const char* PendingSeparatorStream::ClassName() const
{
    return "PendingSeparatorStream";
}

bool PendingSeparatorStream::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PendingSeparatorStream") == 0 || PF_IoStream::IsSubClassOf(name));
}

void PendingSeparatorStream::BeginPiece()
{
    fSeparatorDue = fWroteAny;
}

bool PendingSeparatorStream::IsDiskFile() const { return fTarget->IsDiskFile(); }
bool PendingSeparatorStream::IsOpen() const { return fTarget->IsOpen(); }
const char* PendingSeparatorStream::Path() const { return fTarget->Path(); }

int PendingSeparatorStream::WriteBytes(const void* bytes, int count)
{
    // Tested before the separator, so that an empty write leaves it still due.
    if (fReadOnly || count <= 0)
        return 0;
    if (fSeparatorDue) {
        fSeparatorDue = false;
        (void)fTarget->WriteBytes(fSeparator.data(), static_cast<int>(fSeparator.size()));
    }
    fWroteAny = true;
    return fTarget->WriteBytes(bytes, count);
}
