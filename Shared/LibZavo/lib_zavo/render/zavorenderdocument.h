#pragma once
#include "pf_path.h"      // returned by value
#include "pf_rgbcolor.h"  // returned by value
#include "pf_string.h"    // returned by value

#include <cstdio>
#include <memory>

class PF_Error;
class ZavoDoc;
class ZavoLayer;
struct ZavoRenderStyle;

// Every call that the render managers, single-layer rendering and the
// command-line modes make of a document, in one place. The default answers
// from what the document holds; a program or a test may install its own
// (Install), which must outlive every render.
//
// Calls that read the document may run on render threads at the same time,
// each thread on its own document.
class ZavoRenderDocument {
public:
    // How a document file loaded.
    enum LoadResult { kLoaded = 0, kNotOpened = 107, kDamaged = 108 };

    virtual ~ZavoRenderDocument() = default;

    static ZavoRenderDocument& Get();
    // Not owned; null restores the default.
    static void Install(ZavoRenderDocument* documents);

    // Files.
    virtual LoadResult Load(ZavoDoc* doc, const char* path);
    // The same, except that a document of a newer version than this program
    // writes counts as damaged: a copy made of it would lose what this version
    // cannot read.
    virtual LoadResult LoadUpToThisVersion(ZavoDoc* doc, const char* path);
    // A private copy that another thread may evaluate and render while the
    // original is used elsewhere; null when it cannot be made.
    virtual std::unique_ptr<ZavoDoc> RenderCopy(ZavoDoc* doc);
    // Saves as a document type of the document-type table (1 compressed JSON,
    // 3 plain JSON project, 21 legacy text, 1002 plain JSON) through a
    // temporary file that replaces the target only when complete. `creator`
    // is the text the file's header names as its maker.
    virtual bool Save(ZavoDoc* doc, const char* path, int type, const char* creator, int version, bool pretty,
                      PF_String* error);
    bool Save(ZavoDoc* doc, const char* path, int type, int version, bool pretty, PF_String* error)
    {
        return Save(doc, path, type, "Zavo", version, pretty, error);
    }
    // Reads a legacy text document; false when the reader rejected it.
    virtual bool LoadLegacy(ZavoDoc* doc, const char* path, PF_String* error);

    // Settings.
    virtual int FrameWidth(const ZavoDoc* doc);
    virtual int FrameHeight(const ZavoDoc* doc);
    virtual void SetFrameSize(ZavoDoc* doc, int width, int height);
    virtual float FrameRate(const ZavoDoc* doc);
    virtual rgb_color BackColor(const ZavoDoc* doc);
    virtual int StartFrame(const ZavoDoc* doc);
    virtual int EndFrame(const ZavoDoc* doc);
    virtual int AnimDuration(ZavoDoc* doc);
    virtual int NoiseGrain(const ZavoDoc* doc);
    virtual int Pixelation(const ZavoDoc* doc);
    virtual bool Antialiasing(const ZavoDoc* doc);
    virtual int StereoMode(const ZavoDoc* doc);
    virtual float StereoSeparation(const ZavoDoc* doc);
    virtual void SetStereo(ZavoDoc* doc, int mode, float separation);
    // 0 none, 1 first view, 2 second view.
    virtual void SetRenderView(ZavoDoc* doc, int view);
    virtual ZavoRenderStyle* RenderStyle(ZavoDoc* doc);
    // Empty when the key is missing.
    virtual PF_String Metadata(const ZavoDoc* doc, const char* key);
    virtual void UseBakedPhysics(ZavoDoc* doc, bool on);

    // Frames and layers.
    virtual int CurrentFrame(const ZavoDoc* doc);
    virtual void SetCurFrame(ZavoDoc* doc, int frame, bool handleMuted);
    virtual bool DependsOnEarlierFrames(const ZavoDoc* doc);
    virtual long long SimulatedParticles(const ZavoDoc* doc);
    virtual int CountLayers(const ZavoDoc* doc);
    virtual ZavoLayer* LayerByDepth(const ZavoDoc* doc, int i);  // top-level layers in drawing order
    // A top-level layer's place in the document's own list; -1 when it is not one.
    virtual int LayerIndex(const ZavoDoc* doc, const ZavoLayer* layer);
    virtual ZavoLayer* CurrentLayer(const ZavoDoc* doc);         // the one the user works on; may be null
    virtual bool IsFullyVisible(ZavoDoc* doc, ZavoLayer* layer);
    // Movie layers anywhere in the document.
    virtual int CountMovies(ZavoDoc* doc);
    virtual int CountLayerComps(const ZavoDoc* doc);
    virtual PF_String LayerCompName(const ZavoDoc* doc, int index);
    // The comp's identifier; empty when it has none.
    virtual PF_String LayerCompID(const ZavoDoc* doc, int index);
    // Shows exactly the layers the comp lists.
    virtual void ApplyLayerComp(ZavoDoc* doc, int index);

    // Output.
    // The sound of the document's audio layers between two frames mixed into a
    // new temporary WAV file that belongs to the caller, who deletes it; empty
    // when there is none, or with *error set (the caller's) when it could not be written.
    virtual PF_Path MixSoundtrack(ZavoDoc* doc, int first, int last, PF_Error** error);
    // Writes the document at its current frame as SVG; false on failure, also
    // when a picture of the drawing was left out, whose reason goes to *failure.
    virtual bool ExportSVG(ZavoDoc* doc, FILE* file, PF_String* failure = nullptr);
};
