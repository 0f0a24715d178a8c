#pragma once

#include "pf_string.h"
#include "pf_view.h"

// A script dialog's sample of a text in a named font, in the colour new
// shapes are filled with, on a background that contrasts with it.
class PF_FontPreview : public PF_View {
public:
    PF_FontPreview();

    // Null empties the text or the name; nothing is redrawn.
    void SetPreviewText(const char* text) { fPreviewText = text ? text : ""; }
    void SetFontName(const char* name) { fFontName = name ? name : ""; }
    const PF_String& PreviewText() const { return fPreviewText; }
    const PF_String& FontName() const { return fFontName; }

    // Draws, then shows the view's area of its layer.
    void Refresh() override;
    void InitBackground() override;
    void DrawMe();

private:
    PF_String fPreviewText;
    PF_String fFontName;
};
