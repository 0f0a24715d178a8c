#pragma once
#include "pf_rgbcolor.h"
#include "pf_wnd.h"

#include <atomic>
#include <deque>
#include <string>
#include <utility>

class PF_ScrollingView;
class PFi_ConsoleView;

// The script console: a floating panel titled "Lua Console" showing the
// newest 128 lines of script output and script errors, each in its colour,
// scrolled to the newest. It opens with the first text on the main thread,
// comes to the front with every text, and goes when closed; the next text
// opens a new, empty one where the user left the last.
class PF_LuaConsole : public PF_Wnd {
public:
    // Carries text from other threads: "text" and "color".
    static constexpr int kTextMessage = 12345;

    ~PF_LuaConsole() override;
    void HandleMessage(PF_Message* message) override;
    void OnCreate() override;
    void GetMinMaxSize(PF_Point* minimum, PF_Point* maximum) override;

    // Adds `text` (UTF-8), one console line per line of it, from any thread.
    // Off the main thread the text goes to the main thread when a console is
    // open, and is dropped otherwise; lines printed faster than the main
    // thread takes them arrive together, in order.
    static void AddMessage(const char* text, rgb_color color);
    // The colour of error lines: halfway between the text and the highlight
    // colours of the theme, with the text's alpha.
    static rgb_color ErrorColor();

    // While a window system runs, the model's console lines (script prints in
    // the text colour, errors in the error colour) come here; Uninstall sends
    // them back to the standard streams. Main thread.
    static void Install();
    static void Uninstall();

    // Lines workers printed, added at once on the main thread.
    void AddBatch(const std::deque<std::pair<std::string, rgb_color>>& lines);

    PFi_ConsoleView* ConsoleView() const { return fConsoleView; }
    PF_ScrollingView* ScrollingView() const { return fScrollingView; }

    // The open console, or null. Written on the main thread only.
    static std::atomic<PF_LuaConsole*> gConsole;
    // Shows the console, made empty when none is open. Main thread.
    static PF_LuaConsole* Open();

private:
    // The open console unless it is closing, or null. Main thread.
    static PF_LuaConsole* TakingText();
    PF_LuaConsole();
    void AddText(const char* text, rgb_color color);
    void ScrollToNewest();
    void BecomeTheConsole();

    PF_ScrollingView* fScrollingView = nullptr;  // owned by the window's layer
    PFi_ConsoleView* fConsoleView = nullptr;     // owned by the scrolling view's clip view
};
