#include "gvavfoundation.h"

#include "gvavfoundationreader.h"
#include "gvavfoundationwriter.h"

#include <cstring>
#include <memory>

GVAVFoundation AVFoundationPlugin;

GVAVFoundation::GVAVFoundation()
{
    std::strncpy(fExternalName, "AVFoundation (extenal)", sizeof fExternalName - 1);
    std::strncpy(fInternalName, "AVFoundation (internal)", sizeof fInternalName - 1);
    std::strncpy(fDescription, "AVFoundation (description)", sizeof fDescription - 1);
    fVersion[0] = fVersion[1] = 1;
    fKind = 5;
}

BMediaFile* GVAVFoundation::OpenFile(const char* path, E_OPENMODE mode, unsigned long flags, const char* options)
{
    if (mode == eOpenWrite) {
        auto writer = std::make_unique<GVAVFoundationWriter>(path, flags, options);
        return writer->Valid() ? writer.release() : nullptr;
    }
    if (mode != eOpenRead)
        return nullptr;
    auto reader = std::make_unique<GVAVFoundationReader>(path, options);
    return reader->ReadTracks() ? reader.release() : nullptr;
}
