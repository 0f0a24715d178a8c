#pragma once
#include <deque>
#include <functional>
#include <string>

// One modal run as it starts its loop: its kind ("alert", "save", "open",
// "folder", "dialog") and the ways to end it from inside the loop.
struct PF_ModalRun {
    std::string fKind;
    void* fPanel = nullptr;                       // the toolkit's window of the run
    std::function<void(int index)> fPressButton;  // alerts: the button with that index
    std::function<void(const char* path)> fChoosePath;  // file panels: accept this path
    std::function<void()> fCancel;
    std::function<void(int code)> fEnd;           // dialogs: end with this code
    // Ends the run as the user's Escape would; none: fCancel does. A quit from
    // outside ends open runs this way.
    std::function<void()> fDismiss;
};

// How a test answers the next modal run.
struct PF_ModalAnswer {
    enum class Action { Button, Path, Cancel, EndCode, Callback };
    std::string fKind;  // the kind of run it expects
    Action fAction = Action::Cancel;
    int fNumber = 0;    // the button index or the end code
    std::string fPath;
    std::function<void(PF_ModalRun&)> fCallback;  // runs in the loop; ends the run itself

    static PF_ModalAnswer Button(const char* kind, int index);
    static PF_ModalAnswer Path(const char* kind, const char* path);
    static PF_ModalAnswer Cancel(const char* kind);
    static PF_ModalAnswer EndCode(const char* kind, int code);
    static PF_ModalAnswer Callback(const char* kind, std::function<void(PF_ModalRun&)> callback);
};

// The answers tests queue for modal runs. Empty and inactive in production:
// every modal run then waits for the user. Once a test activates the queue,
// each run takes the next answer on its loop's first turn; a run that finds no
// answer, or one for another kind, is reported through the complaint and
// cancelled at once, so nothing waits for a user who is not there. Main thread.
class PF_ModalAnswers {
public:
    using Complaint = std::function<void(const std::string& text)>;

    // Activates the queue with its complaint (null deactivates and empties it).
    static void Activate(Complaint complaint);
    static bool IsActive();
    // A start-up splash shows itself unasked, and so would meet no answer: it
    // stays away while the queue is active, unless a test lets it show to
    // answer it. Activating the queue keeps it away again.
    static void LetSplashShow(bool show);
    static bool SplashShows();
    static void Push(PF_ModalAnswer answer);
    static size_t Pending();

    // Called by every modal run once its loop runs; does nothing while inactive.
    static void Answer(PF_ModalRun& run);
};
