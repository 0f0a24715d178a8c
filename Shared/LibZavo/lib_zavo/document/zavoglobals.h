#pragma once

#include "pf_arraylist.h"  // the brush list, held by value
#include "pf_rgbcolor.h"

class M_Shape;
class PF_Path;
class ZavoDoc;

// Application-wide settings of the document model that the channels read when
// they make new keys. The preferences and the timeline change them.
class ZavoGlobals {
public:
    ZavoGlobals() = delete;

    // Interpolation mode given to new keys (0 to 11); a negative value makes a new
    // key continue the setting of the key before it.
    static int DefaultInterp;
    // Sampling interval given to new interpolation settings.
    static int DefaultInterval;
    // Defaults of new shapes and points: fill colour, line colour, line width.
    static rgb_color FillCol;
    static rgb_color LineCol;
    static float LineWidth;
    // Curve interpretation of new meshes: 0 legacy tangents, 1 the current rule.
    static int CurveInterpretation;
    // The loaded image brushes (M_Brush pointers) in loading order; filled by the
    // brush loader, which owns them for the rest of the run.
    static PF_ArrayList BrushList;
    // Shapes added without a name are named "S<n>" while this is on.
    static bool AutoNaming;
    // The timeline's key selection is the active selection (cleared by point edits).
    static bool ActiveSelectionIsKeyframes;
    // The shape whose style new shapes copy (may belong to a mesh; not owned),
    // and the stand-alone template that takes over when that shape is deleted
    // (owned here, null until first needed).
    static M_Shape* NewShapeProperties;
    static M_Shape* NewShapePropertiesWhenNULL;
    // The document marker and camera entries take part in "All Channels".
    static bool UseMasterAnimChannel;
    // The timeline shows angle entries in degrees.
    static bool UseDegreesInTimeline;
    // While set, layer transforms leave out following, flexible whole-layer
    // binding and the shears.
    static bool FBXPreviewMode;
    // Missing media may raise alerts (off while a referenced document loads).
    static bool AllowMissingMediaAlerts;
    // An already loaded source document that reference updates reuse; not owned.
    static ZavoDoc* ReferencedDocument;
    // When nothing exists at `path`, looks for a file of the same name beside the
    // document and replaces `path` by it; `path` stays as it was otherwise.
    static void LocateMissingMedia(PF_Path& path, const char* documentPath, ZavoDoc* doc);
};
