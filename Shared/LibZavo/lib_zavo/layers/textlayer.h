#pragma once

#include "zavolayer.h"

// A layer of text set in a font. So far what the layer factory needs (the
// class with its defaults and its name in JSON objects) and the legacy block
// with its text.
class TextLayer : public ZavoLayer {
public:
    TextLayer() = default;
    static ZavoLayer* newTextLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_TEXT; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    // The legacy block: the shared keywords and "text", a quoted text whose
    // inner quotes older files left unescaped. Any other keyword fails.
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    // Reads such a quoted text: from the opening quote to the last quote on its
    // line, of any length. False when no quoted text follows.
    static bool ReadUnescapedQuoteString(PF_IoStream* stream, PF_String* text);

    PF_String fText;

protected:
    TextLayer(const TextLayer& other) = default;
};
