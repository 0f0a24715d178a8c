#pragma once

#include "animchannel.h"  // handleMuted
#include "pf_bbox.h"      // by value in Process2
#include "pf_rect.h"      // by value in Process and Process2
#include "pf_rgbcolor.h"  // by value in Edit

#include <functional>
#include <vector>

class AnimChannel;
class MeshLayer;
class M_Shape;
class PF_BaseImage;
class PF_IoStream;
class PF_Message;
class PF_Path;
class PF_SecureAccess;
class PF_StringList;
class PF_Wnd;
class XGraphics;
class ZavoDoc;
class ZavoLayer;
class ZavoDocReader;
class ZavoDocWriter;
struct PF_image;

// Style ids of the shape effects, stored in documents.
enum {
    kShapeStyleShaded = 0,
    kShapeStyleSplotchy = 1,
    kShapeStyleSoft = 2,
    kShapeStyleSpots = 3,
    kShapeStyleHalo = 4,
    kShapeStyleGradient = 5,
    kShapeStyleTexture = 6,
    kShapeStyleSketchy = 7,
    kShapeStyleAngledPen = 8,
    kShapeStyleGradient2 = 9,
    kShapeStyleTexture2 = 10,
    kShapeStyleShadow = 11,
    kShapeStyleCrayon = 12,
    kShapeStyleVertexGradient = 13,
    kShapeStyleCount = 14,
};

// A shape effect: a fill or line treatment that a style owns (up to three of
// them). Each kind answers its style id, stores itself in both document forms and
// follows the document's frame. Sizes are fractions of the document's frame
// height, angles radians. Effects hold no locks: one thread uses an effect at a
// time (render threads draw private copies of the document).
class M_ShapeStyle {
public:
    M_ShapeStyle() = default;
    virtual ~M_ShapeStyle() = default;
    M_ShapeStyle(const M_ShapeStyle&) = delete;
    M_ShapeStyle& operator=(const M_ShapeStyle&) = delete;

    // A new effect of the kind `id` in its default settings, owned by the caller;
    // null for an id outside the table.
    static M_ShapeStyle* Create(int id);

    virtual M_ShapeStyle* Clone() const = 0;  // owned by the caller; channels with all their keys
    virtual int StyleID() const = 0;

    // The legacy text form at the stream's document version. `action` is the
    // action whose keys later edits go to (null when a document is read), `path`
    // the document file's path. Load answers false at the first value that
    // cannot be read, keeping what was read before it; Save answers false when
    // the effect has no text form (the base writes nothing and answers true).
    [[nodiscard]] virtual bool Load(PF_IoStream* stream, const char* action, const char* path, ZavoDoc* doc);
    virtual bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc);
    // The JSON object: read from the reader's current object, every member
    // optional; written as the writer's next value (the base writes {}). Values of
    // the wrong kind throw the reader's exceptions.
    virtual bool Load(const ZavoDocReader& reader, const char* action, const char* path, ZavoDoc* doc);
    virtual void Save(ZavoDocWriter& writer, const char* path);

    // Evaluates the effect's channels at the frame.
    virtual void SetCurFrame(int frame, handleMuted muted);

    // Changes the shape image in place; the base does nothing.
    virtual void Process(const PF_image* shapeImage, PF_Rect area, const PF_image* scratch, ZavoDoc* doc, float scale);
    // Draws the effect with its full context; the base hands Process the shape
    // image, the area moved to the origin and the scratch image cut to the shape
    // image's size.
    virtual void Process2(XGraphics* g, const PF_image* shapeImage, PF_Rect area, PF_BBox bounds,
                          const PF_image* scratch, ZavoDoc* doc, MeshLayer* layer, float scale, M_Shape* shape,
                          bool finalPass, PF_BaseImage* renderImage);
    // Runs the effect's settings dialog: the editor that the application
    // registered for the effect's id (ShapeStyleEditors); nothing without one.
    virtual void Edit(rgb_color shapeColor, rgb_color backColor, float lineWidth, PF_Wnd* owner, ZavoDoc* doc);

    virtual int Duration();        // frame of the last key over the effect's channels
    virtual float Padding();       // reach beyond the shape, in frame heights
    virtual bool IsPositionDependent() const;  // laid out in the layer's space
    virtual bool CanDisplayOnCanvas() const;   // drawn live in the editing view
    virtual int CountChannels();
    virtual AnimChannel* GetChannel(int index);  // null outside 0 to CountChannels() - 1

    // Media; only the texture effects answer them.
    virtual void GetAllMediaUsed(PF_StringList* list);
    // Files under a folder of `keep` stay where they are. False when a copy
    // failed (that path is kept).
    virtual bool GatherMediaFiles(ZavoDoc* doc, const char* folder, const std::vector<PF_Path>& keep, bool unique);
    virtual void GatherMediaFileDescriptors(ZavoDoc* doc, std::vector<PF_Message>* list);
    virtual void MediaModifiedAtPath(PF_Path& path);
    bool IsMissingMedia();
    // Whether the effect's file is not there, as `missing` tells of a path (never an empty one).
    using MissingFileTest = std::function<bool(const PF_Path&)>;
    virtual bool HasMissingMedia(const MissingFileTest& missing);
    virtual bool ReferencesMediaOutsideDir(const char* folder);
    // Decodes the still picture the effect draws from, ahead of its first draw;
    // a movie opens at its draw.
    virtual void DecodeMedia();
    // The media path; with `access` the effect's sandbox access object too (not
    // handed over). Null without media.
    virtual const char* Path(PF_SecureAccess** access);
    virtual void SetPath(const char* path);

protected:
    // Whether the editing view draws the layer's effects dimmed towards the
    // background: the view fades unselected layers, and neither the layer nor
    // an ancestor is the document's current layer or selected.
    static bool IsFadedInEditingView(const ZavoDoc* doc, const ZavoLayer* layer);
};
