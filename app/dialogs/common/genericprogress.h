#pragma once
#include "pf_layer.h"

#include <vector>

class PF_ProgressBar;

// The progress of a long operation that blocks the event loop on the main
// thread: a 400 x 72 panel with a caption and a bar, laid over the middle of
// its window. The operation reports through GenericProgressProc, which draws
// the bar and pushes the window's pixels to the screen itself, since no
// events are processed meanwhile. The last progress constructed that still
// exists is the current one. Main thread only.
class GenericProgress : public PF_Layer {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 72;

    // Placed over the middle of `wnd`'s content; the caller adds it to the
    // window as an ordinary layer and redraws the window once.
    GenericProgress(const char* caption, PF_Wnd* wnd);
    ~GenericProgress() override;

    void HandleMessage(PF_Message* message) override;  // to the window's handler
    void InitBackground() override;

    // The current progress, null when none exists.
    static GenericProgress* Current() { return This; }
    PF_ProgressBar* Bar() const { return fBar; }
    // How often the window's pixels were pushed to the screen.
    int Flushes() const { return fFlushes; }

private:
    friend void GenericProgressProc(bool done, float fraction);
    void Report(bool done, float fraction);

    static GenericProgress* This;
    static std::vector<GenericProgress*> sLiving;  // in the order constructed

    PF_ProgressBar* fBar = nullptr;  // in the layer's tree
    float fFlushedFraction = 0.0f;
    int fFlushes = 0;
};

// The progress callback of long main-thread operations: draws `fraction` into
// the current progress and, once `done`, removes it from its window and
// deletes it. Does nothing without a current progress in a window.
void GenericProgressProc(bool done, float fraction);
