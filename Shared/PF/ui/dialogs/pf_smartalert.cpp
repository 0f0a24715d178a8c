/*
 * Fills alert records, checks that they can be shown and runs them modally. The quick, picture and
 * text-entry calls each build a temporary record on the stack, which works because the run blocks
 * until the alert closes. A run settles the parent first, then opens the window, then builds the
 * layer, so that a refusal leaves no layer behind. Run joins window and layer and returns the
 * index of the chosen button.
 */
#include "pf_smartalert.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_convertutf.h"
#include "pf_mainthreadhandoff.h"
#include "pf_screen.h"
#include "pf_smartalertlayer.h"
#include "pf_smartalertwnd.h"
#include "pf_wnd.h"

#include <algorithm>

#include <locale.h>  // newlocale, for case in every script
#include <wctype.h>

namespace {

constexpr int kUnknownScreenWidth = 1024;
constexpr int kUnknownScreenHeight = 768;
constexpr int kLastCodePoint = 0x10FFFF;

// The text-entry alert: no icon, OK and Cancel, a field that starts empty.
bool AskForText(PF_Wnd* parent, const char* message, PF_String& text, bool multiLine, const char* title)
{
    PF_SmartAlert alert;
    alert.fAlertType = PF_ALERT_BLANK;
    alert.fMessageText = message;
    alert.fButton2 = PF_AlertString("/Strings/Cancel=Cancel");
    alert.fHasTextField = true;
    alert.fMultiLine = multiLine;
    alert.fTextFieldWidth = 256;
    alert.fBeep = false;
    if (title)
        alert.fTitle = title;
    // OK is button 1, index 0. Cancel (1) and a refusal (-1) both leave the caller's text
    // untouched.
    if (alert.DoAlert(parent) != 0)
        return false;
    text = alert.fEnteredText;
    return true;
}

} // namespace

// Letters of every script, whatever locale the user runs in: the case table
// of the C.UTF-8 locale, which the system keeps beside the user's own. Without
// it, ASCII and Latin-1, whose capitals lie 0x20 below their small letters
// (the multiplication sign between them is no letter).
int PF_SmartAlert::LowerCaseLetter(int codePoint)
{
    // Created on the first call and kept for the life of the process; a failed attempt is not
    // repeated, and the fallback below then serves each call.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t {});
    if (unicode && codePoint > 0 && codePoint <= kLastCodePoint)
        return static_cast<int>(towlower_l(static_cast<wint_t>(codePoint), unicode));
    // For example 0xC9 becomes 0xE9, while 0xD7 and everything from 0xDF up come back unchanged.
    const bool capital =
        (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7);
    return capital ? codePoint + 0x20 : codePoint;
}

int PF_SmartAlert::FirstLetter(const PF_String& title)
{
    const auto* start = reinterpret_cast<const UTF8*>(title.Buffer());
    UTF32 codePoint = 0;
    UTF32* target = &codePoint;
    // The target has room for one code point, so conversion ends after the first character.
    // Whether the target pointer moved, not the return value, tells if one was written.
    ConvertUTF8toUTF32(&start, start + title.Length(), &target, target + 1);
    return target == &codePoint ? 0 : LowerCaseLetter(static_cast<int>(codePoint));  // no whole first character
}

PF_SmartAlert::PF_SmartAlert()
{
    // During construction this virtual call runs this class's version, even when a subclass
    // overrides it.
    RestoreDefaults();
}

PF_SmartAlert::~PF_SmartAlert() = default;

void PF_SmartAlert::RestoreDefaults()
{
    fAlertType = PF_ALERT_WARNING;
    // An alert may be made before the application object exists; its title is then empty.
    fTitle = PF_App::gApp ? PF_App::gApp->fAppName : PF_String();
    fMessageText = "";
    fExplanation = "";
    fButton1 = PF_AlertString("/Strings/OK=OK");
    fButton2 = fButton3 = fButton4 = "";
    fDefaultIndex = 0;
    fCancelIndex = 1;
    fAltIndex = -1;
    fCheckBoxTitle = "";
    fCheckBoxValue = false;
    fHasTextField = false;
    fMultiLine = false;
    fTextFieldWidth = 256;
    fEnteredText = "";
    fBeep = true;
    fCenterVertically = false;
}

void PF_SmartAlert::SetFrom(const PF_AlertInfo& info)
{
    fAlertType = info.fKind;
    fMessageText = info.fMessage;
    fExplanation = info.fExplanation;
    if (!info.fDetail.IsEmpty())
        fExplanation = info.fExplanation + " " + info.fDetail;
    // An empty title keeps the present one, since DoAlert refuses an alert whose first button has
    // no title.
    if (!info.fButton1.IsEmpty())
        fButton1 = info.fButton1;
    // Here the count decides, not the text: a button title beyond the record's count is ignored
    // even if it is filled in.
    if (info.fButtonCount >= 2)
        fButton2 = info.fButton2;
    if (info.fButtonCount >= 3)
        fButton3 = info.fButton3;
    fDefaultIndex = info.fDefaultButton;
    fCancelIndex = info.fCancelButton;
    fCheckBoxTitle = info.fCheckBoxTitle;
    fCheckBoxValue = info.fCheckBoxValue;
}

void PF_SmartAlert::WriteBack(PF_AlertInfo& info) const
{
    if (!info.fCheckBoxTitle.IsEmpty())
        info.fCheckBoxValue = fCheckBoxValue;
}

int PF_SmartAlert::ScreenWidthFor(PF_Wnd* window)
{
    PFScreenInfo info;
    if (!window || !PF_Screen::ScreenInfoForWnd(window, &info))
        return kUnknownScreenWidth;
    return info.visibleFrame.right - info.visibleFrame.left;  // right lies one past the last pixel
}

int PF_SmartAlert::ScreenHeightFor(PF_Wnd* window)
{
    PFScreenInfo info;
    if (!window || !PF_Screen::ScreenInfoForWnd(window, &info))
        return kUnknownScreenHeight;
    return info.visibleFrame.bottom - info.visibleFrame.top;  // bottom lies one past the last pixel
}

int PF_SmartAlert::MaxWidth(int screenWidth, int rowWidth)
{
    // A third of the screen but at least 600 pixels, and never narrower than the button row with
    // its margins: a 1920-pixel screen gives 633, a 1024-pixel one 600, and a 700-pixel row raises
    // either to 716.
    return std::max(static_cast<int>(std::max(0.33 * screenWidth, 600.0)), rowWidth + 16);
}

void PF_SmartAlert::ShortcutLetters(const PF_String* titles[4], int letters[4])
{
    for (int i = 0; i < 4; ++i)
        letters[i] = FirstLetter(*titles[i]);
    bool clash = false;
    for (int i = 1; i < 4; ++i) {
        // Zero means no letter, so several empty titles do not clash with one another.
        for (int j = 0; j < i; ++j)
            clash = clash || (letters[i] != 0 && letters[i] == letters[j]);
    }
    // One clash anywhere clears all three: with "Save", "Skip" and "Cancel", the C of "Cancel"
    // goes too, and only button 1 keeps its letter.
    if (clash)
        letters[1] = letters[2] = letters[3] = -1;
}

PF_Wnd* PF_SmartAlert::DefaultParent(PF_Wnd* parent)
{
    if (parent)
        return parent;
    if (PF_Wnd* key = PF_Wnd::KeyWindow())
        return key;
    return PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr;
}

int PF_SmartAlert::DoAlert(PF_Wnd* parent)
{
    if (!PF_MainThreadHandoff::IsMainThread() || fMessageText.IsEmpty() || fButton1.IsEmpty())
        return -1;
    // This must be settled first: the window is opened over fParentWnd, and the layer is measured
    // for the screen that shows it.
    fParentWnd = DefaultParent(parent);
    SmartAlertWnd* window = OpenWindow();
    if (!window)
        return -1;
    return Run(window, new SmartAlertLayer(*this, ScreenWidthFor(fParentWnd), ScreenHeightFor(fParentWnd)));
}

// Without an application that shows windows nobody sees the alert, and a
// run of it would end at once with the first button as its answer.
SmartAlertWnd* PF_SmartAlert::OpenWindow()
{
    auto* window = new SmartAlertWnd(*this, fParentWnd);
    if (window->fSystemWindow)
        return window;
    delete window;
    return nullptr;
}

int PF_SmartAlert::Run(SmartAlertWnd* window, SmartAlertLayer* layer)
{
    // Layout comes first because the window takes its size from the layer, and centring comes
    // after sizing because it depends on the final size.
    layer->DoLayout();
    window->SetLayer(layer);
    window->SetContentSize(layer->Width(), layer->Height());
    window->AddLayer(layer);
    window->CenterOnParentScreen(!fCenterVertically);
    return window->DoModal();  // the window closes, with its layer, when the run ends
}

int PF_SmartAlert::DoImageAlert(PF_Wnd* parent, const PF_image* image, bool centerVertically)
{
    // The checks of DoAlert cannot be used here, since they refuse an alert without a message;
    // only the thread test is repeated.
    if (!PF_MainThreadHandoff::IsMainThread())
        return -1;
    PF_SmartAlert alert;
    alert.fAlertType = PF_ALERT_INFO;
    // The picture layer creates button 0 alone, so Escape has to point at it; the default of 1
    // names a button that is not there.
    alert.fCancelIndex = 0;
    alert.fCenterVertically = centerVertically;
    alert.fParentWnd = DefaultParent(parent);
    SmartAlertWnd* window = alert.OpenWindow();
    if (!window)
        return -1;
    return alert.Run(window, new SmartAlertLayer(alert, image));
}

bool PF_SmartAlert::DoTextEntryAlert(PF_Wnd* parent, const char* message, PF_String& text, bool, const char* title)
{
    return AskForText(parent, message, text, false, title);
}

bool PF_DoTextEntryAlert(PF_Wnd* parent, const char* message, PF_String& text, bool multiLine)
{
    return AskForText(parent, message, text, multiLine, nullptr);
}

int PF_SmartAlert::QuickAlert(PF_Wnd* parent, const char* message, int kind, const char* explanation,
                              const char* button1, const char* button2)
{
    // Tested before the record is made, because its defaults read the application object.
    if (!message || !PF_MainThreadHandoff::IsMainThread())
        return -1;
    PF_SmartAlert alert;
    alert.fAlertType = kind;
    alert.fMessageText = message;
    // Each null argument keeps the default, so a call without button titles shows a single OK.
    if (explanation)
        alert.fExplanation = explanation;
    if (button1)
        alert.fButton1 = button1;
    if (button2)
        alert.fButton2 = button2;
    return alert.DoAlert(parent);
}
