#include "aboutlayer.h"

#include "pf_app.h"
#include "pf_clock.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "pf_regularfile.h"
#include "zavobuild.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kTickMessage = -1004;
constexpr int kDismissed = -1007;
constexpr float kTickSeconds = 0.04f;

PF_String Trimmed(const char* text)
{
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n')
        ++begin;
    const char* end = begin + strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return PF_String(std::string(begin, end).c_str());
}

}  // namespace

AboutLayer::AboutLayer(const PF_image* picture, int seconds) : fPicture(picture), fCloseAfter(seconds) {}

AboutLayer::~AboutLayer()
{
    if (fTimer && Window())
        Window()->KillTimer(fTimer);
}

std::vector<AboutLayer::CreditLine> AboutLayer::ReadCredits(const char* path)
{
    std::vector<CreditLine> lines;
    // A FIFO put there would hold the window's creation until a writer came.
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file)
        return lines;
    // Read whole, however long: a long line is one credit, not several.
    char* buffer = nullptr;
    size_t capacity = 0;
    while (getline(&buffer, &capacity, file) >= 0) {
        const PF_String line = Trimmed(buffer);
        const bool bold = line.Buffer()[0] == '.';
        lines.push_back({bold ? PF_String(line.Buffer() + 1) : line, bold});
    }
    free(buffer);
    fclose(file);
    return lines;
}

void AboutLayer::AttachedToWindow()
{
    PF_Layer::AttachedToWindow();
    fTimer = Window()->SetTimer(kTickSeconds, this, kTickMessage, nullptr);
    fStarted = PF_ClockNow();
}

int AboutLayer::LineHeight() const
{
    return PF_App::gRegularSmallFont ? PF_App::gRegularSmallFont->LineToLineHeight() : 14;
}

void AboutLayer::InitBackground()
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    if (fPicture)
        graphics->Blit(fPicture, 0, 0);
    const PF_Rect bounds(0, 0, Width() - 1, Height() - 1);
    if (AboutMode() && PF_App::gItalicSmallFont) {
        graphics->fFont = PF_App::gItalicSmallFont;
        graphics->SetColor(fTextColor);
        const PF_String version = PF_String::StringWithFormat("Version %s, Build %s (64-bit)", ZavoBuild::VersionText(),
                                                              ZavoBuild::BuildNumber());
        const PF_Rect line(bounds.left + 8, bounds.top + 8, bounds.right - 8,
                           bounds.bottom - 8 - PF_App::gItalicSmallFont->LineToLineHeight());
        graphics->DrawString(version.Buffer(), line, TEXT_RIGHT, TEXT_BOTTOM);
    }
    fCreditsArea = PF_Rect(bounds.left + 4, bounds.top + 30, bounds.right - 4, bounds.bottom - 60);
    const int width = fCreditsArea.right - fCreditsArea.left + 1;
    const int height = fCreditsArea.bottom - fCreditsArea.top + 1;
    if (width > 0 && height > 0 && fCreditsImage.Initialize(width, height, 32) == 0)
        UpdateCredits();
}

void AboutLayer::UpdateCredits()
{
    if (!AboutMode() || !fCreditsImage.fPixels)
        return;
    PF_Graphics graphics(&fCreditsImage);
    if (fPicture)
        graphics.Blit(fPicture, static_cast<float>(-fCreditsArea.left), static_cast<float>(-fCreditsArea.top));
    // The faded lines are blended over the bare picture, not over the lines of
    // the tick before, which would otherwise smear through the fades.
    PF_Graphics* layer = LayerGraphics();
    if (layer)
        layer->Blit(&fCreditsImage, static_cast<float>(fCreditsArea.left), static_cast<float>(fCreditsArea.top));
    const int height = fCreditsImage.fHeight;
    const int lineHeight = LineHeight();
    int y = height - fScrollOffset;
    for (const CreditLine& line : fCredits) {
        PF_Font* font = line.fBold ? PF_App::gBoldSmallFont : PF_App::gRegularSmallFont;
        if (font && y >= -lineHeight && y <= height + lineHeight) {
            graphics.fFont = font;
            graphics.SetColor(fShadowColor);
            graphics.MoveTo(9, static_cast<float>(y + 1));
            graphics.DrawString(line.fText.Buffer(), TEXT_RIGHT, TEXT_BOTTOM);
            graphics.SetColor(fTextColor);
            graphics.MoveTo(8, static_cast<float>(y));
            graphics.DrawString(line.fText.Buffer(), TEXT_RIGHT, TEXT_BOTTOM);
        }
        y += lineHeight;
    }
    // The lines fade in at the bottom and out at the top.
    for (int row = 0; row < height; ++row) {
        uint8_t* pixel = fCreditsImage.fPixels + static_cast<size_t>(row) * fCreditsImage.fRowBytes;
        const uint8_t alpha = row >= 8 && row <= height - 9 ? 255 : 0;
        for (int x = 0; x < fCreditsImage.fWidth; ++x, pixel += 4)
            pixel[0] = alpha;
    }
    PF_ImageOps::AlphaBlur(&fCreditsImage, 8);
    if (layer)
        layer->BlitAlpha(&fCreditsImage, static_cast<float>(fCreditsArea.left), static_cast<float>(fCreditsArea.top),
                         false);
}

void AboutLayer::Tick()
{
    UpdateCredits();
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
    ++fScrollOffset;
    const int64_t lines = static_cast<int64_t>(fCredits.size());
    if (int64_t{fCreditsImage.fHeight} - fScrollOffset + LineHeight() * lines < 0)
        fScrollOffset = 0;
    if (fCloseAfter > 0 && PF_ClockNow() - fStarted > fCloseAfter)
        Dismiss();
}

void AboutLayer::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kTickMessage && fTimer) {
        Tick();
        return;
    }
    PF_Layer::HandleMessage(message);
}

void AboutLayer::Dismiss()
{
    PF_Wnd* window = Window();
    if (fTimer && window) {
        window->KillTimer(fTimer);
        fTimer = 0;
    }
    if (window && !window->IsClosing())
        window->EndModal(kDismissed);
}

void AboutLayer::OnMouseDown(PF_Point, int, unsigned int, PF_Message*) { Dismiss(); }

void AboutLayer::OnMouseDownOutside(PF_Point, int, unsigned int, PF_Message*) { Dismiss(); }

void AboutLayer::OnKeyDown(int, unsigned int, int) { Dismiss(); }

int AboutBox(PF_Wnd* owner, int seconds)
{
    PF_App* app = PF_App::gApp;
    const char* title = app ? app->fAppMenuName.Buffer() : "";
    auto* window = new AboutWnd(title, PF_Rect(0, 0, 320, 240), false, 4, owner);
    const PF_image* picture = app ? app->ResourceImage("splash/zad/splash.EN", false, nullptr) : nullptr;
    const int width = picture ? picture->fWidth : 321;
    const int height = picture ? picture->fHeight : 241;
    window->SetContentSize(width, height);
    auto* layer = new AboutLayer(picture, seconds);
    layer->SetShape(width, height);
    PF_Path credits = PF_App::ResourcesDir();
    credits.Append("Text");
    credits.Append("thisapp_credits.txt");
    layer->fCredits = AboutLayer::ReadCredits(credits.Buffer());
    window->AddLayer(layer);
    window->CenterOnParentScreen(false);
    return window->DoModal(false);
}
