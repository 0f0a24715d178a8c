#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The framework's own modality. While windows run modally (nested runs
// stack), user input reaches only the top modal window, the windows that
// stand on it (its pop-ups and dialogs), floating panels and pop-up windows,
// which keep working during modal runs, and widgets that are no framework
// window (the toolkit's own panels run their own modality). The toolkit's
// application modality would block the floating panels too. A press on a
// blocked window raises the modal one and is told to it, as is a press on a
// floating panel beside it, which still reaches the panel; the release of a
// press the window took before the run reaches it after the run, and fingers
// it took before the run that leave under it are cancelled. Main thread.
class PFi_ModalFilter final : public QObject {
public:
    // `window` (a framework window's toolkit window) starts or ends its run.
    static void Push(QWidget* window);
    static void Pop(QWidget* window);
    // Whether input for `target` goes through now.
    static bool Allows(const QWidget* target);
    // Brings the window of the innermost run over the others.
    static void RaiseTop();
    // Tells the window of the innermost run of a press it kept from another.
    static void TellTopOfBlockedPress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells the window of the innermost run of a press that `target` takes,
    // when it is a floating panel beside that window.
    static void TellTopOfPressOnFloatingPanel(const QWidget* target);
    static std::vector<QPointer<QWidget>>& Stack();
    static QWidget* Top();  // the window of the innermost run, or null
    // A release refused during a run goes to its window once no run blocks it.
    static void DeliverKeptReleases();
};
