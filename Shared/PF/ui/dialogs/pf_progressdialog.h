#pragma once
#include "pf_dialog.h"

#include <memory>

class PF_LayoutView;
class PF_ProgressBar;
class PF_StaticText;

// A modal progress dialog that does not block: StartModal shows the message and
// a bar (pulsing on its own window timer while indeterminate, filled from the
// minimum to the maximum when determinate) or a spinner, and returns at
// once; the caller works, keeping the loop turning (Pump), then calls EndModal,
// which closes the window and with it the dialog.
class PF_ProgressDialog : public PF_Dialog {
public:
    // What the Cancel button of a cancellable dialog sends: the caller sees
    // Cancelled(), stops its work and ends the dialog itself.
    static constexpr int kCancelRequested = -1026;
    static constexpr int kSpinning = 1;  // fStyle of a spinning indicator

    PF_ProgressDialog(const char* title, PF_Wnd* owner);
    ~PF_ProgressDialog() override;

    void HandleMessage(PF_Message* message) override;
    // From StartModal to EndModal the caller holds the dialog: a window that
    // goes meanwhile (with the owner it stands on) leaves it to EndModal.
    bool HasOwner() override;

    void StartModal();
    // The message text (none when null) followed by the path's file name alone;
    // a dialog that is up shows it at once, resized to it.
    void SetWindowMessageWithPath(const char* message, const char* path);
    // Ends the run that StartModal began and closes the window, which
    // deletes the dialog; without its window, the dialog deletes itself.
    void EndModal();
    // Lets the window draw and take input while the caller waits; call at least
    // 20 times a second.
    void Pump();

    // A determinate bar shows how far `value` stands from fMinimum to fMaximum;
    // an indeterminate or spinning indicator ignores it.
    void SetProgressValue(double value);

    // Whether Cancel was pressed since StartModal.
    bool Cancelled() const { return fCancelled; }

    bool fCancellable = false;  // StartModal adds a Cancel button
    bool fDeterminate = false;  // false: the bar pulses with no value
    int fStyle = 0;  // kSpinning, else a bar
    double fMinimum = 0;
    double fMaximum = 100;
    std::unique_ptr<PF_String> fProgressMessage;
    PF_ProgressBar* fIndicator = nullptr;  // the bar, in the dialog's tree once started; none when spinning

private:
    // The session counts among the program's modal runs while it is up: a
    // quit asked for from outside waits for its end (pressing Cancel of a
    // cancellable one) instead of closing documents the caller still works on.
    struct RunningSession;

    void ShowMessage();

    bool fCancelled = false;
    std::unique_ptr<RunningSession> fRunning;
    PF_LayoutView* fRoot = nullptr;          // in the dialog's tree once started
    PF_StaticText* fMessageView = nullptr;  // in fRoot
};
