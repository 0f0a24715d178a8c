#pragma once
#include "pf_iostream.h"

#include <string>

// Joins the pieces of a list (the layers of an HTML5 layer array) into another
// stream with a separator between pieces that wrote something: a piece that
// writes nothing gets no separator, so the list never holds an empty element.
// Every write goes on to the target, which keeps any failure. The target must
// outlive this stream.
class PendingSeparatorStream : public PF_IoStream {
public:
    PendingSeparatorStream(PF_IoStream* target, const char* separator);

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // The next piece begins: its first byte is preceded by the separator when an
    // earlier piece wrote something.
    void BeginPiece();

    bool IsDiskFile() const override;
    bool IsOpen() const override;
    const char* Path() const override;
    int WriteBytes(const void* bytes, int count) override;

private:
    PF_IoStream* fTarget;  // not owned
    std::string fSeparator;
    bool fWroteAny = false;
    bool fSeparatorDue = false;
};
