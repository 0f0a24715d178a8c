// The text layer on an OpenGL canvas (a headless context): drawn from its
// cached picture, which drawing makes without marking the document changed.
#include "textlayer.h"

#include "gl_test_context.h"
#include "grouplayer.h"
#include "pf_font.h"
#include "pf_glviewstate.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 80;

}  // namespace

TEST(TextLayerGL, DrawsItsCachedPicture)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    // Declared before the document, the context is destroyed after it, so it outlives whatever the
    // document still holds.
    GLTestContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.Error();
    ZavoDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    auto* text = static_cast<TextLayer*>(TextLayer::newTextLayer());
    InsertTextParams params = text->TextParams();
    params.FontName = "DejaVu Sans";
    params.Text = "Hi";
    params.TextSize = 400;
    params.Fill = true;
    params.FillCol = rgb_color{0, 0, 0, 255};
    text->SetTextParams(&params);
    doc.AddLayer(text);
    // Building the scene may have set the flag; cleared here, it can only report what the drawing
    // does.
    doc.fDirty = false;

    // The canvas object needs an attached image, but the result is read from the context into
    // screen. Glyphs drawn in software would land in target and leave screen white.
    PF_BaseImage target, screen;
    ASSERT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
    XGraphics g;
    ASSERT_EQ(g.AttachToImage(&target), 0);
    g.SetViewMode(2);
    g.ResetTransformMatrix();
    PF_GL_SetViewport(kWidth, kHeight, 1.0);
    PF_GL_PrepareViewDrawing(kWidth, kHeight, false);
    // A white ground lets the dark pixels below stand for the glyphs.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    g.fUseOpenGL = true;
    g.BeginDraw();
    int mode = 1, status = 0;
    text->DrawMe(&doc, &g, &target, &mode, text, &status, nullptr);
    // Waits until the queued GL commands are done before the pixels are read.
    glFinish();
    EXPECT_TRUE(text->HasCachedImage());
    EXPECT_FALSE(doc.fDirty) << "the picture is no change of the document";
    context.ReadPixels(&screen);
    int dark = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            rgb_color c{};
            ASSERT_TRUE(screen.ReadColor(x, y, &c));
            // All three channels must be dark, so a strongly coloured pixel is not taken for a
            // glyph.
            dark += c.r < 128 && c.g < 128 && c.b < 128;
        }
    EXPECT_GT(dark, 30) << "the glyphs";
    EXPECT_EQ(g.fMatrixIndex, 0);

    // New text throws the picture away.
    params.Text = "Bye";
    text->SetTextParams(&params);
    EXPECT_FALSE(text->HasCachedImage());
    // Taken out of the tree first, so the document's destructor does not meet a layer that was
    // already deleted.
    doc.Root()->RemoveLayer(text, true);
    delete text;  // gives its texture back while the context is current
}
