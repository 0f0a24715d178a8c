#include "welcomewnd.h"

#include "launchproducturl.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "zavobuild.h"
#include "zavodesktop.h"
#include "zavoglobals.h"

namespace {

constexpr int kClosed = -1007;

enum class Action { kManual, kForum, kSocial, kShop, kDontShowAgain };

// Laid out for the welcome picture; bounds inclusive, tested in this order.
struct Area {
    int left, top, right, bottom;
    Action action;
};

constexpr Area kAreas[] = {
    {32, 206, 282, 246, Action::kManual},
    {32, 284, 282, 324, Action::kForum},
    {32, 362, 282, 402, Action::kSocial},
    {32, 440, 282, 480, Action::kShop},
    {80, 510, 238, 538, Action::kDontShowAgain},
};

bool IsWebButton(Action action)
{
    return action == Action::kForum || action == Action::kSocial || action == Action::kShop;
}

// The web buttons are shown only while the maker's site has a real address.
bool Shown(const Area& area)
{
    return !IsWebButton(area.action) || ProductSiteConfigured();
}

// The web buttons and their captions, from the first caption's top to the last
// button's bottom.
constexpr int kWebTop = 258;
constexpr int kWebBottom = 484;

const Area* AreaAt(PF_Point where)
{
    for (const Area& area : kAreas)
        if (Shown(area) && where.x >= area.left && where.x <= area.right && where.y >= area.top && where.y <= area.bottom)
            return &area;
    return nullptr;
}

PF_String WelcomePictureName(const char* locale)
{
    PF_String name = "welcome/";
    name += WelcomeLayer::kContentSet;
    name += "/welcome.";
    name += locale;
    return name;
}

// A language whose table came without a picture of its own shows the English
// one, not the missing-image cross.
const PF_image* WelcomePicture(PF_App& app)
{
    PF_String name = WelcomePictureName(app.Locale());
    PF_BaseImage probe;
    if (name != WelcomePictureName("EN") && !app.LoadResourceImage(name.Buffer(), false, &probe, nullptr))
        name = WelcomePictureName("EN");
    return app.ResourceImage(name.Buffer(), false, nullptr);
}

}  // namespace

// A press on the window under it, or on a floating panel beside it, is a
// click outside the picture.
void WelcomeWnd::OnPressOnBlockedWindow()
{
    PressOutside();
}

void WelcomeWnd::OnPressOnFloatingPanel()
{
    PressOutside();
}

void WelcomeWnd::PressOutside()
{
    if (LayerCount() == 0)
        return;
    PF_Message details;
    LayerAt(LayerCount() - 1)->OnMouseDownOutside(PF_Point(-1, -1), 1, 0, &details);
}

WelcomeLayer::WelcomeLayer(const PF_image* picture) : PF_Layer(FOLLOW_LEFT | FOLLOW_TOP), fPicture(picture) {}

WelcomeLayer::~WelcomeLayer() = default;

void WelcomeLayer::HandleMessage(PF_Message* message)
{
    if (Window())
        Window()->HandleMessage(message);
}

void WelcomeLayer::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    const Area* area = AreaAt(where);
    if (!area) {
        Close();
        return;
    }
    switch (area->action) {
    case Action::kManual:
        ZavoDesktop::OpenFile(ZavoDesktop::ManualIndex());
        break;
    case Action::kForum:
        LaunchProductURL("forum");
        break;
    case Action::kSocial:
        LaunchProductURL("social");
        break;
    case Action::kShop:
        LaunchProductURL("buy_content");
        break;
    case Action::kDontShowAgain:
        ZavoGlobals::WelcomeScreen = false;
        Close();
        break;
    }
}

void WelcomeLayer::OnMouseDownOutside(PF_Point, int, unsigned int, PF_Message*)
{
    Close();
}

void WelcomeLayer::OnKeyDown(int, unsigned int, int)
{
    Close();
}

void WelcomeLayer::Close()
{
    PF_Wnd* window = Window();
    if (window && !window->IsClosing())
        window->EndModal(kClosed);
}

// The picture's background changes only from top to bottom: one column of its
// left margin, stretched across, paints the buttons out.
void WelcomeLayer::CoverWebButtons(PF_Graphics* graphics) const
{
    constexpr int kMarginColumn = 8;
    if (fPicture->fHeight <= kWebBottom || fPicture->fWidth <= kMarginColumn)
        return;
    PF_image column = *fPicture;
    column.fPixels = fPicture->fPixels + kWebTop * fPicture->fRowBytes + kMarginColumn * fPicture->fBytesPerPixel;
    column.fWidth = 1;
    column.fHeight = kWebBottom - kWebTop + 1;
    column.fHiRes = nullptr;
    graphics->StretchBlit(&column, kMarginColumn, kWebTop, fPicture->fWidth - 2 * kMarginColumn, column.fHeight, false);
}

void WelcomeLayer::InitBackground()
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    if (fPicture) {
        graphics->Blit(fPicture, 0, 0);
        if (!ProductSiteConfigured())
            CoverWebButtons(graphics);
    }
    PF_Font* font = PF_App::gItalicSmallFont;
    if (!font)
        return;
    const PF_Rect inset(8, 8, Width() - 9, Height() - 9);
    graphics->SetColor(0, 0, 0, 255);
    graphics->fFont = font;
    const PF_String version = PF_String::StringWithFormat("Version %s, Build %s (64-bit)", ZavoBuild::VersionText(),
                                                          ZavoBuild::BuildNumber());
    // Centred on x = 102 of the picture, under its title.
    const int left = inset.left + 94 - font->StringWidth(version.Buffer(), false) / 2;
    graphics->DrawString(version.Buffer(), PF_Rect(left, inset.top, inset.right, inset.bottom), TEXT_LEFT, TEXT_TOP);
}

int WelcomeScreen(PF_Wnd* parent)
{
    PF_App* app = PF_App::gApp;
    const char* title = app ? app->fAppMenuName.Buffer() : "";
    auto* window = new WelcomeWnd(title, PF_Rect(0, 0, 320, 240), false, 4, parent);
    const PF_image* picture = app ? WelcomePicture(*app) : nullptr;
    const int width = picture ? picture->fWidth : 321;
    const int height = picture ? picture->fHeight : 241;
    window->SetContentSize(width, height);
    auto* layer = new WelcomeLayer(picture);
    layer->SetLocation(0, 0);
    layer->SetShape(width, height);
    window->AddLayer(layer);
    window->CenterOnParentScreen(false);
    return window->DoModal(false);
}
