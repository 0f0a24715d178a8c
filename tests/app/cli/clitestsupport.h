/*
 * Lets tests run the command-line modes in their own process, on documents built in memory and
 * with terminal output caught in temporary files. A test constructs FakeDocuments, which installs
 * itself for its lifetime, touches files so that the paths exist, and then builds a Renderer from
 * a word list. Loads read the public fields at the moment of the call, so a test can change size,
 * layers or comps between runs; saves and applied comps are recorded for later checks.
 */
#pragma once

#include "../../Shared/LibZavo/lib_zavo/render/rendertestsupport.h"
#include "../../Shared/PF/pf_media/media_test_support.h"
#include "commandlinerenderer.h"
#include "pf_stringlist.h"
#include "zavorenderdocument.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

// Documents as the command-line modes see them, without document files: any
// existing file loads as a document of frame layers of the set size, except
// files whose name holds "damaged"; saves write a line naming the type.
class FakeDocuments : public ZavoRenderDocument {
public:
    FakeDocuments() { Install(this); }
    ~FakeDocuments() override { Install(nullptr); }

    LoadResult Load(ZavoDoc* doc, const char* path) override
    {
        struct stat info;
        // A missing path is reported as not opened even if its name holds "damaged", because
        // existence is checked first.
        if (stat(path, &info) != 0)
            return kNotOpened;
        if (std::string(path).find("damaged") != std::string::npos)
            return kDamaged;
        doc->fWidth = fWidth;
        doc->fHeight = fHeight;
        doc->fBackCol = rgb_color{20, 40, 60, 255};
        for (int i = 0; i < fLayers; ++i) {
            auto* layer = new FrameLayer;
            // The default two layers get the offsets 0 and 16.
            layer->fOffset = 16 * i;
            doc->AddLayer(layer);
        }
        // EndFrame looks the document up in fEnds by this path, so it must be set during the load.
        doc->SetPath(path);
        return kLoaded;
    }
    LoadResult LoadUpToThisVersion(ZavoDoc* doc, const char* path) override { return Load(doc, path); }
    bool LoadLegacy(ZavoDoc* doc, const char* path, PF_String*) override
    {
        // The search also matches ".zavoproj", so of the document names used here only those like
        // "walk.orva" load this way.
        return std::string(path).find(".zavo") == std::string::npos && Load(doc, path) == kLoaded;
    }
    using ZavoRenderDocument::Save;
    bool Save(ZavoDoc*, const char* path, int type, const char*, int, bool pretty, PF_String* error) override
    {
        // A refused save returns before fSaved grows and before the file is touched.
        if (std::string(path).find("nosave") != std::string::npos) {
            if (error)
                *error = "no room";
            return false;
        }
        fSaved.push_back(path);
        return PF_String(("type " + std::to_string(type) + (pretty ? " pretty\n" : " compact\n")).c_str())
            .WriteToFile(path, true);
    }
    int StartFrame(const ZavoDoc*) override { return fStart; }
    int EndFrame(const ZavoDoc* doc) override
    {
        // The key must match the path as it was loaded; another spelling of it falls back to fEnd.
        const auto own = fEnds.find(doc->Path().Buffer());
        return own == fEnds.end() ? fEnd : own->second;
    }
    int CountLayerComps(const ZavoDoc*) override { return static_cast<int>(fComps.size()); }
    PF_String LayerCompName(const ZavoDoc*, int index) override { return fComps[static_cast<size_t>(index)].c_str(); }
    void ApplyLayerComp(ZavoDoc*, int index) override { fApplied.push_back(index); }
    PF_Path MixSoundtrack(ZavoDoc*, int, int, PF_Error**) override { return fSoundtrack.c_str(); }

    int fWidth = 48;
    int fHeight = 24;
    int fLayers = 2;
    int fStart = 1;
    int fEnd = 4;
    std::map<std::string, int> fEnds;  // the end frame of the document at a path, where it has its own
    std::vector<std::string> fComps;
    std::vector<int> fApplied;
    std::vector<std::string> fSaved;
    std::string fSoundtrack;
};

inline PF_StringList Arguments(const std::vector<std::string>& words)
{
    PF_StringList list;
    for (const std::string& word : words)
        list.Add(word.c_str());
    return list;
}

inline void Touch(const std::string& path, const std::string& text = "document")
{
    std::ofstream(path, std::ios::binary) << text;
}

inline bool FileThere(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A file that the tests give the modes as standard output or error.
class CapturedStream {
public:
    CapturedStream() : fFile(tmpfile()) {}
    ~CapturedStream()
    {
        if (fFile)
            fclose(fFile);
    }
    // A copy would close the same FILE a second time.
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    FILE* File() const { return fFile; }
    std::string Text() const
    {
        // Buffered writes must reach the file before it is read. The loop below stops at end of
        // file, so later writes append and a second call returns the whole text again.
        fflush(fFile);
        std::string text;
        rewind(fFile);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, fFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    FILE* fFile;
};

// A renderer in this process over a word list, its terminal output captured.
struct Renderer {
    explicit Renderer(const std::vector<std::string>& words) : renderer(Arguments(words), false)
    {
        renderer.fStandardOutput = out.File();
        renderer.fStandardError = err.File();
    }
    // Declared before the renderer and so destroyed after it, since it holds their FILE pointers.
    CapturedStream out, err;
    CommandLineRenderer renderer;
};
