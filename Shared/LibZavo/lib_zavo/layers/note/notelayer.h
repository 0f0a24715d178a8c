#pragma once

#include "pf_rect.h"
#include "pf_string.h"
#include "zavolayer.h"

#include <memory>

class PF_Font;

// An editor note placed in the scene: one line of text in a small box at the
// layer's origin, tinted with the layer's label colour. New notes are
// edit-only; a note that renders shows a half-transparent box with its text.
// Its name, as the layers panel and the media report see it, is its text.
class NoteLayer : public ZavoLayer {
public:
    static constexpr int kLabelColours = 12;

    ~NoteLayer() override;
    // A note reading "Empty note.", shown only while editing.
    static ZavoLayer* newNoteLayer();  // owned by the caller

    const char* ClassName() const override { return "NoteLayer"; }
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_NOTE; }

    using ZavoLayer::Load;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

    // The text without its double quotes; null gives the empty text.
    void SetNoteText(const char* text);
    const char* NoteText() const { return fNoteText.Buffer(); }
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    // The canvas: the box with the text at the origin, or in the overlay pass
    // the origin marker of the current layer; nothing for onion skins.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;

    // The box colour of a label colour index: the shared label colour, entry 0
    // for indices outside 1 .. 11, the tool-tip colour for black.
    static rgb_color BoxColour(int labelColour);
    // The font notes are drawn in. It stays the same in the window and in the
    // command-line renders, which choose no interface fonts, so that a note
    // renders alike from every front end.
    static PF_String gFontName;
    static int gFontSize;

    PF_String fNoteText{"Empty note."};

protected:
    NoteLayer() = default;
    NoteLayer(const NoteLayer& other);

private:
    PF_Font* FontFor(int pixelSize);
    // The font's pixel size: the interface font's, times the zoom when notes scale.
    int FontSizeFor(const XGraphics& g) const;
    void DrawCanvasBox(XGraphics* g, PF_Font& font);
    PF_Rect BoxAt(const XGraphics& g, PF_Font& font, bool canvas) const;
    void RenderBox(const XGraphics& g, PF_Font& font, const PF_image* target, int margin) const;

    std::unique_ptr<PF_Font> fNoteFont;  // the font last drawn with
};
