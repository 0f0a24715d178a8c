/*
 * Shows the welcome picture in a modal window and turns clicks on it into actions. WelcomeScreen
 * picks the picture, sizes the window and its single layer to it and runs the modal loop. The
 * layer looks up each click in a fixed table of rectangles, then opens the manual, launches a web
 * page or switches the screen off. A click elsewhere or a key press ends the loop through Close.
 */
#include "welcomewnd.h"

#include "launchproducturl.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "zavobuild.h"
#include "zavodesktop.h"
#include "zavoglobals.h"

#include <memory>
#include <sys/stat.h>

namespace {

// The code handed to EndModal by Close, whichever click or key led there.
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

// The point (100, 220) lies in the first area. The point (100, 260) falls in the gap between the
// first two, so the result is null and the click closes the window.
const Area* AreaAt(PF_Point where)
{
    for (const Area& area : kAreas)
        if (where.x >= area.left && where.x <= area.right && where.y >= area.top && where.y <= area.bottom)
            return &area;
    return nullptr;
}

bool IsFile(const PF_Path& path)
{
    struct stat info;
    // A path that cannot be examined counts as no file, and so does a folder.
    return stat(path.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode);
}

PF_Path ManualIn(const PF_Path& folder, const char* language)
{
    // Append changes the path in place, so the work is done on a copy: TutorialManual uses the
    // same folder again for the English fallback.
    PF_Path path = folder;
    path.Append("Manuals").Append(language).Append("Zavo Tutorial Manual.pdf");
    return path;
}

}  // namespace

WelcomeLayer::WelcomeLayer(const PF_image* picture) : PF_Layer(FOLLOW_LEFT | FOLLOW_TOP), fPicture(picture) {}

WelcomeLayer::~WelcomeLayer() = default;

void WelcomeLayer::HandleMessage(PF_Message* message)
{
    if (Window())
        Window()->HandleMessage(message);
}

PF_Path WelcomeLayer::TutorialManual()
{
    PF_App* app = PF_App::gApp;
    if (!app)
        return PF_Path();
    // The list belongs to this function and is freed on return. The path built from its first
    // entry is what the rest works with.
    std::unique_ptr<PF_PathList> folders(app->FactorySupportDirs(nullptr, kContentSet));
    if (!folders || folders->Count() == 0)
        return PF_Path();
    const PF_Path folder((*folders)[0]);
    const PF_Path localised = ManualIn(folder, app->LocaleEnglishName());
    // Only the localised manual is checked for existence. The English path is returned as it is,
    // so the result may name a file that is not there.
    return IsFile(localised) ? localised : ManualIn(folder, "English");
}

void WelcomeLayer::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    const Area* area = AreaAt(where);
    if (!area) {
        Close();
        return;
    }
    // The manual and the three web pages leave the window open, so several can be opened in one
    // visit. Only the last action closes it.
    switch (area->action) {
    case Action::kManual:
        ZavoDesktop::OpenFile(TutorialManual());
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
    // A further click or key can arrive while the window is already going away; the test keeps
    // EndModal from being called again for it.
    if (window && !window->IsClosing())
        window->EndModal(kClosed);
}

void WelcomeLayer::InitBackground()
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    if (fPicture)
        graphics->Blit(fPicture, 0, 0);
    PF_Font* font = PF_App::gItalicSmallFont;
    if (!font)
        return;
    const PF_Rect inset(8, 8, Width() - 9, Height() - 9);
    graphics->SetColor(0, 0, 0, 255);
    graphics->fFont = font;
    // For a text 120 wide, the left edge below is 8 + 94 - 60 = 42, which puts its middle at 102.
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
    PF_String name = "welcome/";
    name += WelcomeLayer::kContentSet;
    name += "/welcome.";
    name += app ? app->Locale() : "EN";
    const PF_image* picture = app ? app->ResourceImage(name.Buffer(), false, nullptr) : nullptr;
    // Without a picture the size is that of the initial rectangle, whose bounds are inclusive: 0
    // to 320 is 321 wide.
    const int width = picture ? picture->fWidth : 321;
    const int height = picture ? picture->fHeight : 241;
    window->SetContentSize(width, height);
    auto* layer = new WelcomeLayer(picture);
    layer->SetLocation(0, 0);
    layer->SetShape(width, height);
    window->AddLayer(layer);
    // Centring comes after SetContentSize, since the position depends on the final size.
    window->CenterOnParentScreen(false);
    return window->DoModal(false);
}
