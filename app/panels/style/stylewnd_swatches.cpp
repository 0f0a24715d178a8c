// StyleWnd: the swatch palette: the menu of swatch pictures, the palette's
// place and drawing, colour picking and showing or hiding the palette.
#include "stylewnd.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_dockingwnd.h"
#include "pf_filelister.h"
#include "pf_graphics.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_padview.h"
#include "pf_pathlist.h"
#include "pf_popupmenu.h"
#include "pf_regularfile.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Lists the picture files of the factory and user folders in a menu, loads the chosen one into the
// palette image shared by the panels, and turns presses on it into fill or line colours. Each load
// raises sPaletteGeneration, which tells a panel that its scaled copy is out of date. PaletteRect
// both places the picture and stores its scale, so picking calls it before turning a point into a
// pixel. A picked colour goes into a colour swatch and is then announced by a message.
constexpr int kMaxSwatches = 499;
// A swatch picture is a small grid of colours; anything far larger is not one.
constexpr long long kMaxSwatchFileBytes = 64LL * 1024 * 1024;

// A null, empty or missing path counts as no folder. Since stat follows links, a link to a folder
// is accepted.
bool IsFolder(const char* path)
{
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

// Without an application object or a stored value the answer is false.
bool PreferenceBool(const char* key)
{
    return PF_App::gApp && PF_App::gApp->fPrefs.HasKey(key) && PF_App::gApp->fPrefs.GetBool(key);
}

}  // namespace

bool StyleWnd::IsSwatchPictureFile(const char* path)
{
    struct stat info {};
    if (!path || !*path || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Empty and very large files are turned away by size alone, before an image decoder reads
    // them. Exactly 64 MiB is still accepted.
    if (info.st_size <= 0 || info.st_size > kMaxSwatchFileBytes)
        return false;
    return PF_Path(path).Supertype() == "image";
}

// A document names a listed swatch by its file name and a custom picture by
// its full path: a bare name never resolves against the working folder.
bool StyleWnd::IsCustomSwatchName(const PF_String& name)
{
    // The leading slash is what tells a full path from a listed name.
    return name.Buffer() && name.Buffer()[0] == '/' && IsSwatchPictureFile(name.Buffer());
}

// The picture goes into the shared palette image; a picture that does not load
// leaves the palette as it was.
bool StyleWnd::LoadSwatch(const char* path)
{
    if (!IsSwatchPictureFile(path))
        return false;
    // Decoded into a local image first, so a broken file is noticed before the shared image is
    // touched.
    PF_BaseImage loaded;
    if (PF_ImageIo::LoadImage(path, &loaded, 0, true, nullptr, true) != 0 || !loaded.fPixels)
        return false;
    if (fPaletteImg.Initialize(loaded.fWidth, loaded.fHeight, 32) != 0)
        return false;
    PF_ImageOps::Blit(&loaded, &fPaletteImg, 0, 0);
    // Makes the scaled copies of the previous picture stale, even if the new one has the same
    // size.
    ++sPaletteGeneration;
    // The image is shared, so each open panel is redrawn. The right and bottom edges are
    // inclusive, hence the minus one.
    for (StyleWnd* panel : sPanels) {
        panel->InitBackground();
        if (PF_Layer* layer = panel->Layer())
            layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
    return true;
}

// Leaves exactly this command checked and redraws the pop-up of each panel, so they show the same
// choice.
void StyleWnd::CheckSwatchItem(int command)
{
    if (!fSwatchMenu)
        return;
    fSwatchMenu->UncheckAll();
    fSwatchMenu->SetChecked(command, true);
    for (StyleWnd* panel : sPanels)
        if (panel->fSwatchPopup)
            panel->fSwatchPopup->RedrawWidget();
}

// --- The menu ---

void StyleWnd::AddSwatchesToSwatchesMenu(bool select)
{
    bool hideFactory = PreferenceBool("StyleWnd_HideFactorySwatches");
    const PF_String swatchName = fDoc ? fDoc->SwatchName() : PF_String();
    const bool custom = IsCustomSwatchName(swatchName);
    fSwatchMenu->RemoveAllItems();

    std::vector<PF_Path> factory;
    PF_Path user;
    if (PF_App::gApp) {
        std::unique_ptr<PF_PathList> dirs(PF_App::gApp->FactorySupportDirs("Swatches", nullptr));
        for (int i = 0; dirs && i < dirs->Count(); ++i)
            factory.emplace_back((*dirs)[i]);
        user = PF_App::gApp->UserSupportFilesFolder("Swatches");
    }
    // One counter serves both the factory and the user folders, so command numbers do not repeat
    // between them.
    int n = 0;
    bool userHasSwatches = false;
    auto list = [&](const PF_Path& folder, bool isUser) {
        if (!IsFolder(folder.Buffer()))
            return;
        PF_FileLister lister(folder.Buffer(), true);
        while (const char* name = lister.GetNextFile()) {
            // Pictures get the commands kNoSwatch + 1 to kNoSwatch + 499; further files are left
            // out.
            if (n >= kMaxSwatches)
                return;
            PF_Path file(folder);
            file.Append(name);
            // A FIFO named like a picture is no swatch.
            if (file.Supertype() != "image" || !PF_RegularFile::Exists(file.Buffer()))
                continue;
            userHasSwatches = userHasSwatches || isUser;
            ++n;
            // The number follows the order in which files are found, not the place in the menu.
            // The second file found gets kNoSwatch + 2 even if its name sorts first.
            fSwatchMenu->AddItemAlphabetically(name, 0, StyleCommand::kNoSwatch + n, 0, nullptr);
            // The first picture that loads fills a palette that is still empty, so there is
            // something to show before a choice is made.
            if (!fPaletteImg.fPixels && IsSwatchPictureFile(file.Buffer())) {
                PF_BaseImage loaded;
                if (PF_ImageIo::LoadImage(file.Buffer(), &loaded, 0, true, nullptr, true) == 0 && loaded.fPixels &&
                    fPaletteImg.Initialize(loaded.fWidth, loaded.fHeight, 32) == 0) {
                    PF_ImageOps::Blit(&loaded, &fPaletteImg, 0, 0);
                    ++sPaletteGeneration;
                }
            }
        }
    };
    if (!hideFactory)
        for (const PF_Path& folder : factory)
            list(folder, false);
    if (!user.IsEmpty())
        list(user, true);
    // Hiding the factory pictures never leaves the menu without any.
    if (hideFactory && !userHasSwatches) {
        if (PF_App::gApp)
            PF_App::gApp->fPrefs.Set("StyleWnd_HideFactorySwatches", false);
        for (const PF_Path& folder : factory)
            list(folder, false);
    }
    fSwatchMenu->AddItem("", 0, 0, 0, nullptr);
    fSwatchMenu->AddItem(AppText("/Windows/Style/CustomImage=Custom Image..."), 0, StyleCommand::kCustomSwatch, 0, nullptr);
    if (userHasSwatches)
        fSwatchMenu->AddItem(hideFactory ? AppText("/Windows/Style/ShowFactorySwatches=Show Factory Swatches")
                                         : AppText("/Windows/Style/HideFactorySwatches=Hide Factory Swatches"),
                             0, StyleCommand::kFactorySwatches, 0, nullptr);
    // Inserted after the sorted names, so sorting cannot move it from the top. With the separator
    // at index 1, the first picture stands at index 2.
    fSwatchMenu->InsertItem(0, AppText("/Windows/Style/None2=None"), 0, StyleCommand::kNoSwatch, 0, nullptr);
    fSwatchMenu->InsertItem(1, "", 0, 0, 0, nullptr);
    if (!select)
        return;
    fSwatchMenu->UncheckAll();
    // Stays -1 for a custom picture, which has no listed item to return to.
    fSwatchItem = -1;
    if (custom) {
        CheckSwatchItem(StyleCommand::kCustomSwatch);
        return;
    }
    int chosen = 0;
    // The empty name is excluded because it would match a separator. The search ends at the first
    // item with a command.
    for (int i = 0; !swatchName.IsEmpty() && i < fSwatchMenu->CountItems() && !chosen; ++i) {
        const PF_MenuItem* item = fSwatchMenu->ItemAt(i);
        if (item->fText == swatchName && item->fCommand != -1)
            chosen = item->fCommand;
    }
    if (!chosen && fSwatchMenu->ItemAt(2))
        chosen = fSwatchMenu->ItemAt(2)->fCommand;
    if (chosen <= 0)
        return;  // no swatch pictures: the separator at index 2 chooses nothing
    fSwatchItem = chosen;
    CheckSwatchItem(chosen);
    SendMessage(chosen);
}

// --- The palette ---

PF_Rect StyleWnd::PaletteRect()
{
    if (fHideSwatches || !fPalettePad)
        return PF_Rect(0, 0, 0, 0);
    const PF_Rect pad = fPalettePad->LayerFrame();
    const PF_Rect panel = LayerFrame();
    PF_Rect r(pad.left - panel.left, pad.top - panel.top, pad.right - panel.left, pad.bottom - panel.top);
    fPaletteScale = 1.0f;
    if (!fPaletteImg.fPixels)
        return r;
    const int W = r.right - r.left + 1, H = r.bottom - r.top + 1;
    const int iw = fPaletteImg.fWidth, ih = fPaletteImg.fHeight;
    // A picture that fits is not enlarged. It is centred across and kept at the top: 100 wide in a
    // pad of 200 starting at 10, it runs from 60 to 159.
    if (W >= iw && H >= ih) {
        r.left += (W - iw) / 2;
        r.right = r.left + iw - 1;
        r.bottom = r.top + ih - 1;
        return r;
    }
    float scale;
    // The tighter direction sets the scale. A 400 by 100 picture in a 200 by 100 pad has ratio 4
    // against 2, so the width decides: scale 0.5, height 50, and the top moves down by 25.
    if (static_cast<float>(iw) / static_cast<float>(ih) > static_cast<float>(W) / static_cast<float>(H)) {
        scale = static_cast<float>(W) / static_cast<float>(iw);
        r.top += RoundHalfAway((H - ih * scale) * 0.5);
        r.bottom = r.top + RoundHalfAway(ih * scale);
    } else {
        scale = static_cast<float>(H) / static_cast<float>(ih);
        r.left += RoundHalfAway((W - iw * scale) * 0.5);
        r.right = r.left + RoundHalfAway(iw * scale);
    }
    fPaletteScale = scale;
    return r;
}

// A large picture is scaled once for the area it is shown in, not on every
// redraw of the panel.
void StyleWnd::DrawPalette()
{
    PF_Graphics* graphics = !fHideSwatches && fPaletteImg.fPixels ? ViewGraphics() : nullptr;
    if (!graphics)
        return;
    const PF_Rect r = PaletteRect();
    graphics->SetColor(PF_ColorOps::WindowBackground);
    graphics->FillRect(r);
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    const PF_image* shown = &fPaletteImg;
    if (w != fPaletteImg.fWidth || h != fPaletteImg.fHeight) {
        if (fScaledGeneration != sPaletteGeneration || fScaledPalette.fWidth != w || fScaledPalette.fHeight != h) {
            // Marked stale before the memory is requested, so a failure here is not taken for a
            // finished copy at the next redraw.
            fScaledGeneration = -1;
            if (fScaledPalette.Initialize(w, h, 32) != 0)
                return;
            PF_ImageOps::StretchBlit(&fPaletteImg, &fScaledPalette, 0, 0, w, h, true);
            fScaledGeneration = sPaletteGeneration;
        }
        shown = &fScaledPalette;
    }
    if (PixelScale() == 1)
        graphics->Blit(shown, static_cast<float>(r.left), static_cast<float>(r.top));
    else
        graphics->StretchBlit(shown, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(w),
                              static_cast<float>(h), true);
    // The frame is drawn last, over the outermost pixels of the picture.
    graphics->SetColor(PF_ColorOps::Black);
    graphics->DrawLine(r.left, r.top, r.right, r.top);
    graphics->DrawLine(r.left, r.bottom, r.right, r.bottom);
    graphics->DrawLine(r.left, r.top, r.left, r.bottom);
    graphics->DrawLine(r.right, r.top, r.right, r.bottom);
}

// --- Picking ---

void StyleWnd::StartPicking(PF_Point where, unsigned int modifiers, int button)
{
    // A press outside the palette starts nothing, and fSampling then keeps later calls of Pick
    // from choosing a colour.
    if (!PaletteRect().Contains(where) || !fPaletteImg.fPixels)
        return;
    fSampling = true;
    // Undo is prepared once at the press and not in Pick, so dragging across many colours is
    // undone in one step.
    if (fDoc)
        fDoc->PrepUndo(nullptr, DrawingLayer(), false);
    Pick(where, modifiers, button);
}

void StyleWnd::Pick(PF_Point where, unsigned int modifiers, int button)
{
    if (fBrushPressed || fHideSwatches || !fSampling || !fPaletteImg.fPixels)
        return;
    // Also refreshes fPaletteScale, which the conversion below divides by.
    const PF_Rect r = PaletteRect();
    if (!r.Contains(where))
        return;
    // Dividing by the scale leads back to the full picture: at scale 0.5, 30 across gives column
    // 60. At the edge rounding can pass the end, as 50 down in a picture 100 high gives 100, which
    // is held to 99.
    const int x = std::clamp(RoundHalfAway((where.x - r.left) / fPaletteScale), 0, fPaletteImg.fWidth - 1);
    const int y = std::clamp(RoundHalfAway((where.y - r.top) / fPaletteScale), 0, fPaletteImg.fHeight - 1);
    rgb_color picked{};
    if (!fPaletteImg.ReadColor(x, y, &picked))
        return;
    constexpr unsigned int kOption = 4;
    // Option is tested as a bit and comes first, so it wins over the line choice whatever else is
    // held. The colour goes out fully opaque and neither swatch changes.
    if (modifiers & kOption) {
        PF_Message points(StyleCommand::kColorPoints);
        points.Set("color", rgb_color{picked.r, picked.g, picked.b, 255});
        SendMessage(&points);
        return;
    }
    // The secondary button held beside the primary one still picks the line.
    const bool line = modifiers != 0 || button == 2 || IsButtonHeld(2);
    // Without a modifier only the primary button picks the fill colour.
    if (!line && button != 1)
        return;
    PF_ColorSwatch* swatch = line ? fLineSwatch : fFillSwatch;
    if (!swatch)
        return;
    // Only red, green and blue come from the picture. The swatch keeps its own alpha, so a
    // half-transparent fill stays half transparent.
    swatch->SetValue(rgb_color{picked.r, picked.g, picked.b, swatch->Value().a}, true, false);
    SendMessage(line ? StyleCommand::kLineColor : StyleCommand::kFillColor);
}

// --- Showing and hiding ---

void StyleWnd::ShowHideSwatches(bool hide)
{
    // Asking for the present state does nothing, which saves rebuilding the layout.
    if (hide == fHideSwatches)
        return;
    // Set before SwitchLayout, so the new layout and PaletteRect already go by the new state.
    fHideSwatches = hide;
    if (PF_App::gApp)
        PF_App::gApp->fPrefs.Set("StyleWndHideSwatches", hide);
    SwitchLayout();
    SendMessage(AppMessage::kRefreshPanels);
}
