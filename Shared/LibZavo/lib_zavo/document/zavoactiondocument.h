#pragma once
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_path.h"
#include "pf_string.h"

#include <memory>

class PF_Error;
class ZavoDoc;
class ZavoDocReader;
class ZavoLayer;

// An action file: one layer with the action's keys, and the camera channels and
// timeline markers of the document it came from. Lives for one import or export.
class ZavoActionDocument {
public:
    static constexpr const char* kErrorDomain = "ActionDocumentErrorDomain";
    static constexpr int kErrNewerVersion = -19;
    static constexpr int kErrNoLayer = -9;

    ZavoActionDocument();
    ~ZavoActionDocument();
    ZavoActionDocument(const ZavoActionDocument&) = delete;
    ZavoActionDocument& operator=(const ZavoActionDocument&) = delete;

    // Reads an action file (bare JSON or a zip container). A value of the wrong
    // JSON kind throws the reader's exception; other failures give false and,
    // when `error` is given, a record the caller owns.
    [[nodiscard]] bool load(const char* path, PF_Error** error);
    // Told of each file as its reading starts, on the thread that reads it, so
    // a caller can see where reads run; returns the previous one.
    using ReadObserver = void (*)(const char* path);
    static ReadObserver SetReadObserver(ReadObserver observer);
    // Copies the keys of the action's layer into `layer`, by channel rows shared
    // by both layers' classes; `relative` keeps the target's current values as
    // the base of the copied motion. Keys at frame 0 are never copied.
    void copyChannels(ZavoLayer* layer, bool relative);
    // Writes an action file of the document's current layer with its actions and
    // the document's camera channels and timeline markers, through a temporary
    // file that replaces `path` only when complete. False with the wrapper's
    // record (or -9 when the document has no current layer).
    [[nodiscard]] bool save(const char* path, ZavoDoc* document, const char* actionName, PF_Error** error);

    const PF_String& ActionName() const { return fActionName; }
    ZavoLayer* Layer() const { return fLayer.get(); }
    double FileTime() const { return fFileTime; }

    PF_String fComment;  // written to files, never read back
    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    AnimVec2 fCameraPanTilt;
    AnimString fTimelineMarkers;

private:
    bool ReadContent(const ZavoDocReader& reader, PF_Error** error);
    void CopyChannelRows(ZavoLayer* target, bool relative);
    // Bone and switch layers: the bones with selected keys paired with the
    // target's selected bones (as chains, in order) or else by name.
    void CopyBonePairs(ZavoLayer* target, bool relative);

    PF_String fActionName;
    double fFileTime = 0.0;  // whole seconds; 0 when new or unknown
    std::unique_ptr<ZavoLayer> fLayer;
};
