/*
 * Draws one picture of a document's styles by loading a template drawing and rendering its first
 * layer once per style. LayoutFor turns the style count into a grid, CellCorner finds each cell's
 * place from that grid, and Draw lends the styles to the template one at a time and copies each
 * result into the picture. The count badge is painted last and relies on the grid keeping its
 * final cell free. A missing template or an image that cannot be made ends the drawing with null.
 */
#include "stylethumbnail.h"

#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_app.h"  // the resources folder
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "zavodoc.h"
#include "zavorendersinglelayer.h"
#include "zavosystemfont.h"

#include <string>

namespace {

constexpr int kEmptySize = 400;
constexpr int kBadgePoints = 48;
constexpr int kBadgeMargin = 8;

// The template's first layer shows the style: its shapes take it as their
// first inherited style, with the fill and outline the style defines.
void ShowStyle(MeshLayer& layer, M_Style* style)
{
    M_Mesh* mesh = layer.Mesh();
    for (int i = 0; i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        // Name and pointer are set as a pair so that both refer to the same style; the next style
        // drawn overwrites both.
        shape->fInheritedStyleName = style->fName;
        shape->fInheritedStyle = style;
        shape->fHasFill = style->fDefineFillCol;
        shape->fHasOutline = style->fDefineLineCol;
    }
}

// The count of the styles in red with yellow digits, centred in the eighth cell.
void DrawCountBadge(PF_BaseImage& image, const StyleThumbnail::Layout& layout, int styleCount)
{
    // Without the system's font the built-in bold one draws the number.
    std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont(ZavoSystemFont::Family().Buffer(), kBadgePoints, 1, false));
    if (!font)
        font.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldLarge));
    const std::string text = std::to_string(styleCount);
    // The margin is the total for both sides: the centred text gets 4 pixels left and right, and
    // likewise above and below.
    const int width = font->StringWidth(text.c_str(), false) + kBadgeMargin;
    const int height = font->LineToLineHeight() + kBadgeMargin;
    const int c = layout.cellSize;
    // Column 3, row 1, counted from zero. With cells of 100 and a badge 60 wide, left is 300 + 20
    // = 320 and the right edge 379.
    const int left = 3 * c + (c - width) / 2, top = c + (c - height) / 2;
    const PF_Rect badge(left, top, left + width - 1, top + height - 1);
    PF_Graphics g;
    if (g.AttachToImage(&image) != 0)
        return;
    g.BeginDraw();
    g.fFont = font.get();
    g.SetColor(255, 0, 0, 255);
    g.FillRect(badge);
    g.SetColor(255, 255, 0, 255);
    g.DrawString(text.c_str(), badge, TEXT_CENTER, TEXT_CENTER);
    g.EndDraw();
}

}  // namespace

StyleThumbnail::Layout StyleThumbnail::LayoutFor(int styleCount)
{
    Layout layout;
    // Nine styles or more draw only seven, which leaves the eighth cell to the count.
    layout.cells = styleCount <= kMaxCells ? styleCount : kMaxCells - 1;
    const int n = layout.cells;
    if (n <= 1) {
        layout.columns = 1;
        layout.cellSize = 400;
    } else if (n <= 4) {
        layout.columns = 2;
        layout.cellSize = 200;
        // Three styles leave one cell of 200 in a row of 400, so it starts at 100; two or four
        // need no shift.
        layout.secondRowOffset = n == 3 ? 100 : 0;
    } else if (n <= 6) {
        layout.columns = 3;
        layout.cellSize = 133;
        // 798 is six cells of 133. Five styles give (798 - 665) / 2 = 66, which centres the two
        // lower cells; six give 0.
        layout.secondRowOffset = (798 - 133 * n) / 2;
    } else {
        layout.columns = 4;
        layout.cellSize = 100;
        // Seven styles shift the lower three cells by 50. Above eight, n is also 7 but the row
        // starts at 0, so that the badge completes it.
        layout.secondRowOffset = styleCount <= kMaxCells ? (800 - 100 * n) / 2 : 0;
    }
    const int rows = n > layout.columns ? 2 : 1;
    layout.width = layout.columns * layout.cellSize;
    layout.height = rows * layout.cellSize;
    return layout;
}

PF_Point StyleThumbnail::CellCorner(const Layout& layout, int i)
{
    const int c = layout.cellSize, k = layout.columns;
    // The first row fills before the second. With five styles, cell 4 lies at x = 133 * 1 + 66 =
    // 199, y = 133.
    if (i < k)
        return PF_Point(c * i, 0);
    return PF_Point(c * (i - k) + layout.secondRowOffset, c);
}

PF_Path StyleThumbnail::TemplatePath()
{
    PF_Path path = PF_App::ResourcesDir();
    path.Append("ZavoFiles/style_thumb.orva");
    return path;
}

std::unique_ptr<PF_BaseImage> StyleThumbnail::Draw(const ZavoDoc& doc, const PF_Path& templatePath)
{
    auto image = std::make_unique<PF_BaseImage>();
    const int styleCount = doc.CountStyles();
    if (styleCount == 0) {
        if (image->Initialize(kEmptySize, kEmptySize, 32) != PF_BaseImage::kOK)
            return nullptr;
        PF_ImageOps::Clear(image.get(), PF_ColorOps::WindowBackground);
        return image;
    }
    ZavoDoc drawing;
    PF_String error;
    if (!drawing.Load(templatePath.Buffer(), &error))
        return nullptr;
    // The cast also gives null when the layer is of another kind, so only a layer with a mesh goes
    // on.
    auto* layer = dynamic_cast<MeshLayer*>(drawing.LayerByAbsoluteID(0));
    if (!layer)
        return nullptr;
    const Layout layout = LayoutFor(styleCount);
    if (image->Initialize(layout.width, layout.height, 32) != PF_BaseImage::kOK)
        return nullptr;
    // Gaps beside a short second row, and cells whose render fails, keep this colour.
    PF_ImageOps::Clear(image.get(), PF_ColorOps::Clear);
    for (int i = 0; i < layout.cells; ++i) {
        // The document is const and keeps its own styles; the template works with a copy.
        auto* style = new M_Style(*doc.Style(i));
        drawing.AddStyle(style);
        ShowStyle(*layer, style);
        PF_BaseImage cell;
        if (RenderSingleLayerToImage(layer, 0, &cell, layout.cellSize + 1, false, false, 0.0f, false, 0.0f) == 0) {
            const PF_Point corner = CellCorner(layout, i);
            PF_ImageOps::Blit(&cell, image.get(), corner.x, corner.y);
        }
        // The style leaves the template before it is deleted, so the template's list never holds a
        // deleted one.
        drawing.RemoveStyle(style, nullptr);  // hands the style back
        delete style;
    }
    if (styleCount > kMaxCells)
        DrawCountBadge(*image, layout, styleCount);
    return image;
}
