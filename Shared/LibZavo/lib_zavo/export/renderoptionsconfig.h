#pragma once
#include "pf_path.h"    // held by value
#include "pf_string.h"  // held by value

class PF_ArrayList;
class PF_StringList;
struct ZavoRenderOptions;

// A named, saved set of render options: one JSON file in the "Render Options"
// folder of the custom content folder, named after the configuration. The same
// block of values is embedded, with the layer comp keys, in export profile
// items. Plain value type: copy it by assignment.
class RenderOptionsConfig {
public:
    // The marker for "every layer comp, rendered independently".
    static constexpr int kAllLayerComps = 20000;
    // Results of Write.
    static constexpr int kWriteOK = 0;
    static constexpr int kErrNoPath = -6;
    static constexpr int kErrWriteFailed = -7;

    RenderOptionsConfig();  // an empty path and the factory defaults

    // Takes the values over from `options` (the factory defaults when null). The
    // path is replaced only when `path` is given. With both comp lists the comp
    // index is kept when it names an entry, and its name and ID come from the lists.
    void InitWithRenderOptions(const ZavoRenderOptions* options, const PF_Path* path, const PF_StringList* compNames,
                               const PF_StringList* compIDs);
    // Writes the values into `options` (null does nothing). The frame range, save
    // path and every setting the configuration does not hold stay as they were.
    void ApplyToZavoRenderOptions(ZavoRenderOptions* options, bool resolveComps, const PF_StringList* compNames,
                                  const PF_StringList* compIDs) const;

    // The file's base name; empty for a configuration that is not stored.
    PF_String Name() const;
    // Sets one member from its key and text; unknown keys are ignored.
    void Set(const PF_String& key, const PF_String& value);
    // Appends the value lines, each started by `indent` tabs and ended by a
    // carriage return. With `withCompKeys` the block ends with the layer comp ID,
    // index and name, else with "exportAllLayerComps".
    void WriteValues(PF_String& text, int indent, bool withCompKeys) const;
    // `text` as a quoted JSON string that stays JSON whatever bytes it holds.
    static PF_String QuotedJSON(const PF_String& text);
    // Saves the configuration file at the path: kWriteOK, kErrNoPath (nothing is
    // touched) or kErrWriteFailed (an existing file stays as it was).
    [[nodiscard]] int Write() const;

    // Appends one new configuration (owned by the list's owner) for every
    // readable, visible ".json" file of `folder`, in listing order.
    static void ReadConfigsInDirectory(const PF_Path& folder, PF_ArrayList& list);

    PF_Path path;
    bool antialiasing = true;
    bool shapeEffects = true;
    bool layerEffects = true;
    bool halfSize = false;
    bool halfFps = false;
    bool reducedParticles = false;
    bool renderMutedChannels = true;
    bool extraImageQuality = true;
    bool useNTSCColors = false;
    bool dontPremultiply = false;
    bool variableWidths = false;
    int animGIF_numColors = 256;
    bool animGIF_dithering = true;
    bool animGIF_transparency = false;
    bool animGIF_frameDifferencing = true;
    bool overwriteExistingFiles = false;
    bool enableMultiThreading = true;
    PF_String outputFormatName;  // "kind|name"; empty keeps the target's format
    PF_String exportLayerCompID;
    PF_String exportLayerCompName;
    int exportLayerCompIndex = -1;  // -1 none, 0..n-1 a comp, kAllLayerComps every comp
    bool exportEntireAnimation = false;
    int startFrame = 0;
    int endFrame = 0;
    PF_String mediaPluginOptions;
};
