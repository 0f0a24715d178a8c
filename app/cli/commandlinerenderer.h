#pragma once
#include "commandlinebase.h"  // the base
#include "pf_path.h"          // held by value
#include "pf_pathlist.h"      // held by value
#include "pf_rect.h"          // returned by value

class ZavoDoc;
class ZavoRenderSession;
struct ZavoRenderOptions;

// The render mode of the command line ("-r"): renders every document named on
// the command line, layer comp by layer comp, into image sequences, PSD, SVG,
// animated GIFs or movies, on the calling thread (and the render threads).
// "-rui" renders the same way until a progress window exists.
class CommandLineRenderer : public CommandLineBase {
public:
    CommandLineRenderer(const PF_StringList& arguments, bool withInterface);

    // 0 when every document rendered completely, else the code of the first
    // failure; every failure is reported through Error.
    int Render();
    // 0, or 107 or 108 at the first bad document argument.
    int ParseArguments();
    // An output format or movie preset that does not exist.
    static constexpr int kErrUnknownFormat = 105;

    // The record from the parsed settings; 0, 104 or 105.
    int SetupRenderOptions(ZavoRenderOptions* options);
    PF_Path GetOutputPath(int index, const ZavoRenderOptions* options, const char* layerComp);
    // Loads a document and fits the frame range and size to the output; 0, 107 or 108.
    // Each layer type the document names but no class has gets its line through Warn.
    int InitializeRenderer(const char* path, ZavoDoc* doc, ZavoRenderOptions* options);
    // Renders one document, as the comp `layerComp` where not null (the one at
    // `place` when that one bears the name); 0 when every frame was written,
    // else the code that was reported.
    int RenderDocument(const char* path, ZavoRenderOptions* options, const char* layerComp, int place = -1);
    // The comp at `place` when it is named `layerComp` exactly, else the first
    // of the document's comps named `layerComp`, whatever the case, becomes the
    // one to render; null or an unknown name leaves the choice.
    static void ChooseLayerComp(ZavoDoc* doc, ZavoRenderOptions* options, const char* layerComp, int place = -1);
    // The progress window's content: the frame with a margin, but at most
    // the screen's usable area less 95 pixels each way, centred on it.
    static PF_Rect ProgressWindowRect(int frameWidth, int frameHeight, int screenWidth, int screenHeight);

    bool fWithInterface;
    PF_String fFormatText = "jpeg";
    PF_PathList fOutputPaths;
    PF_Path fOutputFolder;
    PF_String fVideoCodec;
    PF_String fAudioCodec;
    int fQuality = 3;
    int fDepth = 24;
    int fStartFrame = -1;
    int fEndFrame = -1;
    bool fAntialiasing = true;
    bool fShapeEffects = true;
    bool fLayerEffects = true;
    bool fHalfSize = false;
    bool fHalfFps = false;
    bool fFewerParticles = false;
    bool fRenderMutedChannels = true;
    bool fExtraSmoothing = true;
    bool fNTSCSafe = false;
    bool fDontPremultiply = false;
    bool fVariableWidths = false;
    bool fMultithreading = true;
    int fGIFColours = 256;
    bool fGIFDithering = true;
    bool fGIFTransparency = false;
    bool fGIFFrameDifferencing = true;
    PF_String fLayerComp;
    bool fLayerCompGiven = false;  // -layercomp was on the command line, perhaps with an empty name
    int fLayerCompIndex = -1;      // -layercompindex: which of several comps of that name
    bool fAddFormatSuffix = false;
    bool fAddLayerCompSuffix = false;
    bool fFoldersForLayerComps = false;
    bool fDeleteDocuments = false;
    PF_String fMediaOptions;
    PF_PathList fDocuments;

private:
    bool ParseOption(const PF_String& word, int& i);
    bool ParseYesNoOption(const PF_String& word, int& i);
    void ParseAnimGIF(const PF_String& text);
    int MoviePresetName(const PF_String& format, PF_String* name);
    PF_String UnknownFormatLine() const;
    int AddDocument(const char* word);
    void AlertUser(const char* message, const PF_Path& path) const;
    int RenderAll();
    // Deletes every document of the list whose file no failed render names.
    void DeleteRenderedDocuments(const PF_PathList& failed);
    int OpenOutput(ZavoRenderSession& session, const ZavoRenderOptions& options);
    // Hands on the scripts' notes as the frames come.
    int RenderFrames(ZavoRenderSession& session, const ZavoRenderOptions& options, CommandLineNotes& notes);
    void PrintSummary(ZavoDoc* doc, const ZavoRenderOptions* options, const char* layerComp);
    // ZavoRenderDocument's load result.
    int LoadReportingWhatItSkips(ZavoDoc* doc, const char* path);
    void WarnOfMissingMedia();
    void WarnOfMissingFonts(ZavoDoc* doc);
    void WarnOfMissingLayerComp(const char* path, const char* layerComp, const ZavoRenderOptions* options);
    void PauseIfAsked();

    bool fRenderingEveryComp = false;  // the comps of one document, one render each
};
