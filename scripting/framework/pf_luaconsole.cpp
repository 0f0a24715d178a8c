#include "pf_luaconsole.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_crossthreadmessages.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_screen.h"
#include "pf_scrollbar.h"
#include "pf_scrollingview.h"
#include "pfi_consoleview.h"
#include "zavoconsole.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

std::atomic<PF_LuaConsole*> PF_LuaConsole::gConsole {nullptr};

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 128;
constexpr int kAllEdges = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// The console's backdrop: the window background under the views.
class PFi_ConsoleLayer : public PF_Layer {
public:
    PFi_ConsoleLayer() : PF_Layer(kAllEdges) {}

    void InitBackground() override
    {
        PF_Graphics* graphics = LayerGraphics();
        if (!graphics)
            return;
        graphics->Clear(PF_ColorOps::WindowBackground);
        PF_Layer::InitBackground();
    }
};

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A line longer than the console can usefully show keeps its first
// kMaxLineBytes, cut at a character's start, and ends in an ellipsis. A
// character has at most three bytes after its first: bytes that are no text
// are cut where the limit falls rather than all dropped.
std::string ShownPart(std::string_view line)
{
    if (line.size() <= PFi_ConsoleView::kMaxLineBytes)
        return std::string(line);
    size_t end = PFi_ConsoleView::kMaxLineBytes;
    for (int step = 0; step < 3 && IsContinuationByte(line[end]); ++step)
        --end;
    if (IsContinuationByte(line[end]))
        end = PFi_ConsoleView::kMaxLineBytes;
    return std::string(line.substr(0, end)) + "\u2026";
}

// Every line feed ends a line, so "ab\n\ncd" is three lines and "abc\n" one;
// a text without a line feed is one line, even when empty. Only the newest
// kMaxLines could show, so no more are kept, however long the text.
std::deque<std::string> SplitLines(const char* text)
{
    std::deque<std::string> lines;
    std::string_view rest(text ? text : "");
    const bool hasFeed = rest.find('\n') != std::string_view::npos;
    const auto keep = [&lines](std::string_view line) {
        lines.push_back(ShownPart(line));
        if (lines.size() > PFi_ConsoleView::kMaxLines)
            lines.pop_front();
    };
    for (size_t feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
        keep(rest.substr(0, feed));
        rest.remove_prefix(feed + 1);
    }
    if (!rest.empty() || !hasFeed)
        keep(rest);
    return lines;
}

// The lines workers printed that the main thread has not taken yet. Only the
// newest kMaxLines can ever show, so no more are kept however fast workers
// print; one wake-up is posted for each batch.
struct PendingLines {
    std::mutex fLock;
    std::deque<std::pair<std::string, rgb_color>> fLines;
    bool fWakeUpPosted = false;
};

PendingLines& Pending()
{
    static PendingLines* pending = new PendingLines;  // workers may print at exit
    return *pending;
}

// Takes the wake-ups of workers' text on the main thread and hands the
// batch to the console. It is never destroyed, so a post can never find it
// gone; a batch for a console closed meanwhile is dropped, and the queue
// frees every message.
class PFi_ConsoleReceiver : public PF_Wnd {
public:
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat != PF_LuaConsole::kTextMessage)
            return;
        std::deque<std::pair<std::string, rgb_color>> lines;
        {
            std::lock_guard<std::mutex> lock(Pending().fLock);
            lines.swap(Pending().fLines);
            Pending().fWakeUpPosted = false;
        }
        if (PF_LuaConsole* console = PF_LuaConsole::gConsole.load())
            console->AddBatch(lines);
    }
};

PFi_ConsoleReceiver* Receiver()
{
    static PFi_ConsoleReceiver* receiver = new PFi_ConsoleReceiver;
    return receiver;
}

bool QuitUnderWay()
{
    return PF_App::gApp && PF_App::gApp->fTerminating;
}

void PrintLine(const char* text)
{
    PF_LuaConsole::AddMessage(text, PF_ColorOps::Text);
}

void ErrorLine(const char* text)
{
    PF_LuaConsole::AddMessage(text, PF_LuaConsole::ErrorColor());
}

void PrintToStandardOutput(const char* text)
{
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
}

}  // namespace

PF_LuaConsole::PF_LuaConsole()
    : PF_Wnd("Lua Console", PF_Rect(32, 32, 287, 159), true, 6, dynamic_cast<PF_Wnd*>(PF_Lua::gMainWnd))
{
}

// Workers test for an open console under the same lock, so a worker's text
// either comes before this and goes with it, or finds no console.
PF_LuaConsole::~PF_LuaConsole()
{
    std::lock_guard<std::mutex> lock(Pending().fLock);
    PF_LuaConsole* self = this;
    if (gConsole.compare_exchange_strong(self, nullptr))
        Pending().fLines.clear();  // they were for this console: the next one opens empty
}

// Under the workers' lock: what they printed for a console closing now
// stays out of this one.
void PF_LuaConsole::BecomeTheConsole()
{
    std::lock_guard<std::mutex> lock(Pending().fLock);
    Pending().fLines.clear();
    gConsole.store(this);
}

void PF_LuaConsole::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == kTextMessage) {
        AddMessage(message->GetString("text").Buffer(), message->GetColor("color"));
        return;
    }
    PF_Wnd::HandleMessage(message);
}

void PF_LuaConsole::OnCreate()
{
    PF_Wnd::OnCreate();
    const PF_Rect content = ContentBounds();
    const int width = content.right - content.left + 1;
    const int height = content.bottom - content.top + 1;
    auto* layer = new PFi_ConsoleLayer;
    layer->SetShape(width, height);
    AddLayer(layer, false, false, false);
    fScrollingView = new PF_ScrollingView(width, height, kAllEdges, PF_ScrollingView::kBothBars);
    fScrollingView->fDrawsFrame = false;
    fScrollingView->fDrawsBackground = false;
    layer->AddChild(fScrollingView);
    fConsoleView = new PFi_ConsoleView;
    fScrollingView->fScrolledView = fConsoleView;
    fScrollingView->fClipView->AddChild(fConsoleView);
}

void PF_LuaConsole::GetMinMaxSize(PF_Point* minimum, PF_Point* maximum)
{
    *minimum = PF_Point(128, 100);
    *maximum = PF_Point(8192, 8192);
}

rgb_color PF_LuaConsole::ErrorColor()
{
    // Mixed as colour vectors, whose rounding takes a mean that lies halfway
    // between two levels up; the text's alpha stays.
    PF_ColorVector text;
    PF_ColorVector highlight;
    text.Set(PF_ColorOps::Text);
    highlight.Set(PF_ColorOps::HighlightColor);
    return (text * 0.5f + highlight * 0.5f).AsColorStruct();
}

void PF_LuaConsole::Install()
{
    ZavoConsole::SetPrintSink(PrintLine);
    ZavoConsole::SetErrorSink(ErrorLine);
}

void PF_LuaConsole::Uninstall()
{
    ZavoConsole::SetPrintSink(nullptr);
    ZavoConsole::SetErrorSink(nullptr);
}

void PF_LuaConsole::AddMessage(const char* text, rgb_color color)
{
    if (PF_MainThreadHandoff::IsMainThread()) {
        // A quit closes the console before the scripts save their settings:
        // what they print then would open a window only to lose it as the
        // program ends, so it goes where text goes without a window system.
        if (QuitUnderWay() && !TakingText()) {
            PrintToStandardOutput(text);
            return;
        }
        Open()->AddText(text, color);
        return;
    }
    if (!gConsole.load())
        return;  // dropped unsplit
    // Split before taking the lock: the main thread takes it to show lines.
    std::deque<std::string> lines = SplitLines(text);
    bool post = false;
    {
        PendingLines& pending = Pending();
        std::lock_guard<std::mutex> lock(pending.fLock);
        if (!gConsole.load())
            return;
        for (std::string& line : lines)
            pending.fLines.emplace_back(std::move(line), color);
        while (pending.fLines.size() > PFi_ConsoleView::kMaxLines)
            pending.fLines.pop_front();
        post = !pending.fWakeUpPosted;
        pending.fWakeUpPosted = true;
    }
    if (post)
        PF_CrossThreadMessages::Post(Receiver(), new PF_Message(kTextMessage), false);
}

// A close waiting for an event of its own to end (a shortcut pressed in it
// that reloads the scripts) would take what comes now, the reload's errors,
// with it unseen.
PF_LuaConsole* PF_LuaConsole::TakingText()
{
    PF_LuaConsole* console = gConsole.load();
    return console && !console->IsClosing() ? console : nullptr;
}

PF_LuaConsole* PF_LuaConsole::Open()
{
    if (PF_LuaConsole* console = TakingText()) {
        console->Show();
        return console;
    }
    auto* console = new PF_LuaConsole;
    console->SetContentSize(kWidth, kHeight);
    PFScreenInfo screen;
    if (PF_Screen::ScreenInfoAtIndex(0, &screen))
        console->MoveTo(PF_Point(screen.visibleFrame.left + 3, screen.visibleFrame.bottom - kHeight - 32));
    console->fLocationKey = "LuaConsole";
    console->fShapeKey = "LuaConsole";
    console->BecomeTheConsole();
    console->Show();
    return console;
}

void PF_LuaConsole::AddText(const char* text, rgb_color color)
{
    if (!fConsoleView)
        return;
    for (const std::string& line : SplitLines(text))
        fConsoleView->AddLine(line.c_str(), color);
    fConsoleView->FitToLines();
    ScrollToNewest();
}

void PF_LuaConsole::AddBatch(const std::deque<std::pair<std::string, rgb_color>>& lines)
{
    if (lines.empty())
        return;
    Show();
    if (!fConsoleView)
        return;
    for (const auto& [text, color] : lines)
        fConsoleView->AddLine(text.c_str(), color);
    fConsoleView->FitToLines();
    ScrollToNewest();
}

void PF_LuaConsole::ScrollToNewest()
{
    fScrollingView->UpdateScrollbars();
    if (PF_ScrollBar* bar = fScrollingView->fVScrollBar) {
        bar->SetValue(1000000, true, true);
        PF_Message vertical(PF_ScrollingView::kVerticalMessage);
        fScrollingView->HandleMessage(&vertical);
    }
    if (PF_ScrollBar* bar = fScrollingView->fHScrollBar) {
        bar->SetValue(0, true, true);
        PF_Message horizontal(PF_ScrollingView::kHorizontalMessage);
        fScrollingView->HandleMessage(&horizontal);
    }
}
