#include "zavodoc.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavoconsole.h"
#include "zavolayer.h"

#include <cstring>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/zavodoc.cpp";

namespace {

constexpr const char* kHeader = "application/x-vnd.pf_zavodoc";
constexpr int kNewestVersion = 56;
constexpr int kOldestFileVersion = 11;
constexpr int kFirstEscapingVersion = 38;

bool Fail(PF_IoStream* stream, const PF_String& message)
{
    if (stream->fError.IsEmpty())
        stream->fError = message;
    return false;
}

}  // namespace

ZavoDoc::ZavoDoc(PF_IoStream* stream, bool)
{
    LoadFromStream(stream);
}

ZavoDoc::~ZavoDoc() = default;

ZavoLayer* ZavoDoc::Layer(int i) const
{
    if (i < 0 || i >= CountLayers()) {
        ZavoConsole::PrintError("ZavoDoc:Layer - out of range");
        return nullptr;
    }
    return fLayers[i].get();
}

void ZavoDoc::LoadFromStream(PF_IoStream* stream)
{
    fLegacyVersion = -1;
    char token[256] = "";
    if (!stream->ReadString(sizeof token, token) || std::strcmp(token, kHeader) != 0) {
        fLoadError = !Fail(stream, PF_String("Bad file header: ") + token);
        return;
    }
    bool versionSeen = false;
    while (stream->ReadString(sizeof token, token) && token[0] != '\0') {
        bool ok = true;
        if (token[0] == '#') {
            if (std::strcmp(token, "#escaped_quotes") == 0)
                stream->fEscapes = true;
            stream->SkipLine();
        } else if (std::strcmp(token, "version") == 0 && !versionSeen) {
            ok = ReadVersion(stream, &versionSeen);
        } else if (std::strcmp(token, "layer_type") == 0) {
            ok = ReadLayer(stream);
        } else if (std::strcmp(token, "selected_layer") == 0) {
            int index = 0;
            ok = stream->ReadInt(&index) || CHANNEL_READ_ERROR(stream);
        } else {
            ok = ChannelTextIo::UnknownKeyword(stream, token);
        }
        if (!ok) {
            fLoadError = true;
            return;
        }
    }
}

bool ZavoDoc::ReadVersion(PF_IoStream* stream, bool* seen)
{
    *seen = true;
    if (!stream->ReadInt(&fLegacyVersion))
        return CHANNEL_READ_ERROR(stream);
    if (fLegacyVersion > kNewestVersion)
        return Fail(stream, "This file is from a newer version of Zavo, and cannot be opened by this version.");
    if (fLegacyVersion < kFirstEscapingVersion)
        stream->fEscapes = false;
    if (fLegacyVersion < kOldestFileVersion && stream->IsDiskFile())
        return Fail(stream, "This file is from a very old version of Zavo, and is not supported by this version.");
    stream->fVersion = fLegacyVersion;
    return true;
}

bool ZavoDoc::ReadLayer(PF_IoStream* stream)
{
    int type = 0;
    if (!stream->ReadInt(&type))
        return CHANNEL_READ_ERROR(stream);
    std::unique_ptr<ZavoLayer> layer(ZavoLayer::CreateLayer(type));
    if (!layer) {
        PF_String message("Layers of type ");
        message += type;
        message += " cannot be read by this version.";
        return Fail(stream, message);
    }
    layer->SetDoc(this);
    if (!layer->Load(stream))
        return false;
    fLayers.push_back(std::move(layer));
    return true;
}
