#pragma once

#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_path.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"
#include "pf_vector3.h"

#include <memory>
#include <utility>
#include <vector>

class GroupLayer;
class PF_IoStream;
class ZavoLayer;

// The animation document. So far what opening a legacy text document and the
// layer base need: the root group with the top-level layers, the current frame
// and action, the camera and marker channels, the render settings layers read,
// and the load-failure flag.
class ZavoDoc {
public:
    static constexpr float kDefaultCameraDistance = 3.7320509f;  // 1 / tan 15 degrees

    ZavoDoc();
    // Reads a legacy text document from the stream. A failure sets fLoadError
    // and leaves its message in the stream's error text; nothing is thrown. The
    // flag is not used.
    ZavoDoc(PF_IoStream* stream, bool unused);
    virtual ~ZavoDoc();
    ZavoDoc(const ZavoDoc&) = delete;
    ZavoDoc& operator=(const ZavoDoc&) = delete;

    // Reads a legacy text document file; false with fLoadError set. The path
    // becomes the document's.
    [[nodiscard]] bool Load(const char* path, PF_String* error);

    int CountLayers() const;
    // A top-level layer; null and a console line for an index out of range.
    ZavoLayer* Layer(int i) const;
    void AddLayer(ZavoLayer* layer);  // takes ownership
    GroupLayer* Root() const { return fRoot.get(); }

    int CurrentFrame() const { return fFrame; }
    // Moves to a frame: the camera channels and the top-level layers are evaluated there.
    void SetCurFrame(int frame, bool keepValues, handleMuted muted);
    // The root or any layer of the tree with that UUID; null when none.
    ZavoLayer* LayerByUUID(const char* uuid, bool recursive = true) const;
    // The layer at a depth-first index over the tree (top-level layers first in
    // list order, each followed by its descendants); null when none.
    ZavoLayer* LayerByAbsoluteID(int id) const;
    int Height() const { return fHeight; }
    const PF_Path& Path() const { return fPath; }
    void SetPath(const char* path) { fPath = PF_Path(path); }
    // Records an undo step before an edit of a layer. Undo arrives with the
    // document core; nothing is recorded yet.
    void PrepUndo(const char*, ZavoLayer*, bool) {}
    // The file name under which `source` is gathered into `folder`: the name it
    // got when it was gathered before, else its own name, made free with "_"
    // and a number when asked. The pair is recorded.
    // A media file path of the document changed: posts the media-path notification.
    void MediaPathChanged(const char* oldPath, const char* newPath);
    void MakeUniqueGatheredName(const char* source, const char* folder, PF_String& name, bool renameOnConflict);

    bool fLoadError = false;
    int fLegacyVersion = 56;  // format version of the legacy text last read

    PF_String fCurrentAction;        // the action being edited; empty for the main timeline
    PF_String fCurrentTool;          // name of the current tool
    bool fPlaying = false;           // the animation plays in the editor
    bool fModified = false;
    double fModificationTime = 0.0;
    bool fRestoringState = false;    // an undo, redo or preview state is being restored
    bool fSuppressPatchRefresh = false;
    bool fRenderMutedChannels = false;

    // Camera and markers, with their values cached at the current frame.
    AnimString fMarkers;
    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    AnimVec2 fCameraPanTilt;

    // Stereo rendering: 0 none, 1 or 2 the eye being rendered.
    int fStereoEye = 0;
    float fEyeSeparation = 0.0f;
    // The outside view of the current viewport.
    bool fOutsideView = false;
    float fOutsideAngles[2] = {0.0f, 0.0f};
    float fOutsideDistance = 1.0f;
    PF_Vector3 fOutsideTarget;

    // Render values.
    int fWidth = 240;
    int fHeight = 240;
    rgb_color fBackCol = {234, 234, 234, 255};
    bool fDepthOfField = false;
    float fFocusDistance = 2.0f;
    float fFocusRange = 1.0f;
    float fFocusBlur = 0.01f;

private:
    void LoadFromStream(PF_IoStream* stream);
    bool ReadVersion(PF_IoStream* stream, bool* seen);
    bool ReadLayer(PF_IoStream* stream);

    int fFrame = 0;
    PF_Path fPath;
    std::unique_ptr<GroupLayer> fRoot;  // top-level layers are its children
    std::vector<std::pair<PF_String, PF_String>> fGatheredFiles;  // source path, gathered name
};
