#include "zavodoc.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "grouplayer.h"
#include "pf_filestream.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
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

ZavoDoc::ZavoDoc()
    : fRoot(std::make_unique<GroupLayer>())
{
    fRoot->fDocumentRoot = true;
    fRoot->SetDoc(this);
    fCameraTrack.SetValue(0, PF_Vector3(0.0f, 0.0f, kDefaultCameraDistance));
    fCameraZoom.SetValue(0, 1.0f);
    fMarkers.SetValue(ZavoLayer::kMarkerDefaultFrame, "");
    fMarkers.DeleteKey(0);
    SetCurFrame(0, false, kMuteHonoured);
}

ZavoDoc::ZavoDoc(PF_IoStream* stream, bool)
    : ZavoDoc()
{
    LoadFromStream(stream);
}

ZavoDoc::~ZavoDoc() = default;

bool ZavoDoc::Load(const char* path, PF_String* error)
{
    PF_FileStream stream;
    if (stream.Open(path, "rb") != 0) {
        fLoadError = true;
        if (error)
            *error = PF_String("Cannot open ") + path;
        return false;
    }
    SetPath(path);
    LoadFromStream(&stream);
    if (fLoadError) {
        if (error)
            *error = stream.fError;
        return false;
    }
    fRoot->UpdateExternalDependencies(true);
    return true;
}

int ZavoDoc::CountLayers() const
{
    return fRoot->CountLayers();
}

ZavoLayer* ZavoDoc::Layer(int i) const
{
    if (i < 0 || i >= CountLayers()) {
        ZavoConsole::PrintError("ZavoDoc:Layer - out of range");
        return nullptr;
    }
    return fRoot->Layer(i);
}

void ZavoDoc::AddLayer(ZavoLayer* layer)
{
    fRoot->AddLayer(layer);
}

void ZavoDoc::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    fFrame = frame;
    fCameraTrack.SetCurFrame(frame, muted);
    fCameraZoom.SetCurFrame(frame, muted);
    fCameraRoll.SetCurFrame(frame, muted);
    fCameraPanTilt.SetCurFrame(frame, muted);
    fMarkers.SetCurFrame(frame, muted);
    for (int i = 0; i < CountLayers(); ++i)
        fRoot->Layer(i)->SetCurFrame(frame, keepValues, muted);
}

ZavoLayer* ZavoDoc::LayerByUUID(const char* uuid, bool recursive) const
{
    if (!uuid || !*uuid)
        return nullptr;
    if (fRoot->fUUID == uuid)
        return fRoot.get();
    return fRoot->LayerByUUID(uuid, recursive);
}

namespace {

ZavoLayer* LayerAtDepthFirst(const GroupLayer* group, int* id)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        if ((*id)-- == 0)
            return layer;
        if (layer->IsGroupType())
            if (ZavoLayer* found = LayerAtDepthFirst(static_cast<GroupLayer*>(layer), id))
                return found;
    }
    return nullptr;
}

}  // namespace

ZavoLayer* ZavoDoc::LayerByAbsoluteID(int id) const
{
    if (id < 0)
        return nullptr;
    return LayerAtDepthFirst(fRoot.get(), &id);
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
    fRoot->AddLayer(layer.release());
    return true;
}

void ZavoDoc::MakeUniqueGatheredName(const char* source, const char* folder, PF_String& name, bool renameOnConflict)
{
    for (const auto& [gathered, given] : fGatheredFiles)
        if (gathered == source) {
            name = given;
            return;
        }
    name = PF_Path(source).Name();
    if (renameOnConflict) {
        PF_Path target(folder);
        target.Append(name.Buffer());
        name = target.RenameOnConflict("_").Name();
    }
    fGatheredFiles.emplace_back(PF_String(source), name);
}

void ZavoDoc::MediaPathChanged(const char* oldPath, const char* newPath)
{
    PF_Message message(-100963);
    message.SetPtr("ZavoDoc", this);
    message.Set("oldPath", oldPath ? oldPath : "");
    message.Set("newPath", newPath ? newPath : "");
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}
