#pragma once
// The timeline panel under test: a document with one current vector layer,
// the program's own resource images, DejaVu interface fonts, and the panel
// drawing into an image of its own (panel size times the pixel scale) with a
// draw log. Messages the panel sends up land in a logging layer.
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_scrollbar.h"
#include "savedtextdates.h"
#include "timelinechannelshow.h"
#include "timelinewnd.h"
#include "zavodoc.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Collects the what codes that climb to it.
class TimelineLoggingLayer : public PF_Layer {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

// One entry of the draw log, split into its words ("line", "10", "4", ...);
// a quoted text is one word without its quotes.
inline std::vector<std::string> Words(const std::string& entry)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : entry) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) {
            words.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    words.push_back(word);
    return words;
}

class TimelineTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fSavedResources = std::getenv("ZAVO_RESOURCES") ? std::getenv("ZAVO_RESOURCES") : "";
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        TimelineChannelShow::ResetForTesting();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        ASSERT_TRUE(PF_Font::InitFreeType());
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        fItalic.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleItalic, false));
        ASSERT_TRUE(fRegular && fBold && fItalic) << "the DejaVu fonts are needed";
        fSavedFonts = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gItalicFont, PF_App::gItalicLargeFont};
        PF_App::gRegularFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        PF_App::gItalicFont = PF_App::gItalicLargeFont = fItalic.get();
        fDoc = std::make_unique<ZavoDoc>();
        fLayer = AddVectorLayer("Layer 1");
        fDoc->SetSelLayer(fLayer, false, true);
    }
    void TearDown() override
    {
        DropPanel();
        fDoc.reset();
        PF_App::gRegularFont = fSavedFonts[0];
        PF_App::gBoldFont = fSavedFonts[1];
        PF_App::gItalicFont = fSavedFonts[2];
        PF_App::gItalicLargeFont = fSavedFonts[3];
        fApp.reset();
        setenv("ZAVO_RESOURCES", fSavedResources.c_str(), 1);
        PF_QtApplicationTest::TearDown();
    }

    MeshLayer* AddVectorLayer(const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        fDoc->AddLayer(layer);
        return layer;
    }

    void DropPanel()
    {
        if (fPanel && fHolder)
            fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        fHolder.reset();
    }
    // The panel (width x height) at the pixel scale, in a layer of its own;
    // a panel made before goes. The panel passes what it does not handle to `owner`.
    TimelineWnd* MakePanel(int width = 640, int height = 320, int scale = 1, PF_Wnd* owner = nullptr)
    {
        DropPanel();
        fHolder = std::make_unique<TimelineLoggingLayer>();
        fHolder->SetShape(width, height);
        fPanel = new TimelineWnd(owner, fDoc.get());
        fHolder->AddChild(fPanel);
        fPanel->SetShape(width, height);
        UseSurface(scale);
        fPanel->SetDrawLog(&fLog);
        fPanel->UpdatePalette(false);
        return fPanel;
    }
    void UseSurface(int scale)
    {
        fSurface.Free();
        ASSERT_EQ(fSurface.Initialize(fPanel->PF_View::Width() * scale, fPanel->PF_View::Height() * scale, 32),
                  PF_BaseImage::kOK);
        PF_ImageOps::Clear(&fSurface, PF_ColorOps::WindowBackground);
        fPanel->SetDrawingSurface(&fSurface, scale);
    }
    void Redraw()
    {
        fLog.clear();
        fPanel->DrawMe(false);
    }
    // Rows whose channel id is `id`.
    std::vector<TimelineChannelData*> RowsWithID(int id) const
    {
        std::vector<TimelineChannelData*> rows;
        for (int i = 0; i < fPanel->RowCount(); ++i) {
            if (fPanel->Row(i)->ChannelID() == id)
                rows.push_back(fPanel->Row(i));
        }
        return rows;
    }
    int RowIndex(int id, int dimension = 0) const
    {
        for (int i = 0; i < fPanel->RowCount(); ++i) {
            if (fPanel->Row(i)->ChannelID() == id && fPanel->Row(i)->fDimension == dimension)
                return i;
        }
        return -1;
    }
    // Log entries of a kind ("line", "text", "image", ...), split into words.
    std::vector<std::vector<std::string>> Entries(const char* kind) const
    {
        std::vector<std::vector<std::string>> found;
        for (const std::string& entry : fLog) {
            std::vector<std::string> words = Words(entry);
            if (words[0] == kind)
                found.push_back(words);
        }
        return found;
    }

    // Blur keys of the current layer at the frames (besides the one at 0),
    // those in `selected` selected; the panel made when there is none yet.
    // Returns the blur row.
    int KeyBlur(const std::vector<int>& frames, const std::vector<int>& selected)
    {
        for (int f : frames)
            fLayer->fBlur.SetValue(f, static_cast<float>(f));
        for (int f : selected)
            fLayer->fBlur.SetKeySelected(f, true);
        if (!fPanel)
            MakePanel();
        fPanel->UpdatePalette(false);
        return RowIndex(10013);
    }

    // --- Gestures: points over frames and rows, presses, moves, releases ---
    int FrameX(int frame) const
    {
        const int first = fPanel->fHScroll ? fPanel->fHScroll->Value() : 0;
        return fPanel->LabelWidth() + 1 + fPanel->fFrameWidth * (frame - first + 1);
    }
    // A point inside the row's band, -1 when the row does not show.
    int RowY(int row) const
    {
        for (int y = fPanel->KeyframeRect().top; y < fPanel->PF_View::Height(); ++y) {
            if (fPanel->PickChannel(PF_Point(FrameX(0), y)) == row)
                return y + 6;
        }
        return -1;
    }
    PF_Point KeyPoint(int row, int frame) const { return PF_Point(FrameX(frame), RowY(row)); }
    void Press(PF_Point where, int button = 1, unsigned int modifiers = 0, bool doubleClick = false)
    {
        PF_Message details(0);
        if (doubleClick)
            details.Set("doubleclick", true);
        fPanel->OnMouseDown(where, button, modifiers, &details);
    }
    void Move(PF_Point where, unsigned int modifiers = 0) { fPanel->OnMouseMove(where, modifiers, nullptr); }
    void Release(PF_Point where, int button = 1, unsigned int modifiers = 0)
    {
        PF_Message details(0);
        fPanel->OnMouseUp(where, button, modifiers, &details);
    }
    void Drag(PF_Point from, PF_Point to, int button = 1, unsigned int modifiers = 0)
    {
        Press(from, button, modifiers);
        Move(to, modifiers);
        Release(to, button, modifiers);
    }
    // The frames of a channel's keys, in key order.
    static std::vector<int> Frames(AnimChannel& channel)
    {
        std::vector<int> frames;
        for (int i = 0; i < channel.CountKeys(); ++i)
            frames.push_back(channel.GetKeyWhen(i));
        return frames;
    }
    static std::vector<int> SelectedFrames(AnimChannel& channel)
    {
        std::vector<int> frames;
        for (int i = 0; i < channel.CountKeys(); ++i) {
            if (channel.IsKeySelectedByID(i))
                frames.push_back(channel.GetKeyWhen(i));
        }
        return frames;
    }
    // The document as its JSON, dates pinned, with sorted keys by jq.
    std::string SavedJSON()
    {
        ZavoDocWriter writer(false);
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        const std::string text = WithDatesPinned(std::string(writer.text(), writer.length()));
        const std::string path = "/tmp/timeline-json-" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << text;
        std::string sorted;
        if (FILE* jq = popen(("jq -S . '" + path + "' 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, jq)) > 0;)
                sorted.append(buffer, n);
            pclose(jq);
        }
        std::remove(path.c_str());
        return sorted.empty() ? text : sorted;
    }

    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Font> fRegular, fBold, fItalic;
    std::vector<PF_Font*> fSavedFonts;
    std::string fSavedResources;
    std::unique_ptr<ZavoDoc> fDoc;
    MeshLayer* fLayer = nullptr;  // owned by the document
    std::unique_ptr<TimelineLoggingLayer> fHolder;
    TimelineWnd* fPanel = nullptr;  // owned here, taken out of the holder first
    PF_BaseImage fSurface;
    std::vector<std::string> fLog;
};
