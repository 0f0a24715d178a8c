#pragma once
#include "pf_point.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class PF_DragData;
class PF_Wnd;
struct PFi_KeyCodes;
class QEventLoop;
class QMenuBar;
class QMimeData;
class QNativeGestureEvent;
class QTabletEvent;
class QTouchEvent;

// The whole point of the window at a toolkit position, kept within the
// longest span a view may have; a position at no place (NaN) lies outside
// the window, to its top left.
PF_Point PFi_WindowPoint(const QPointF& position);

// The framework's button of a toolkit one: the primary 1 (2 with Meta, the
// Control-click), the secondary 2, the middle one 4; others 0.
unsigned int PFi_FrameworkButton(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

// The toolkit window of a PF_Wnd and its content view in one widget: it shows
// the window's layer images and hands the window every pointer, key, resize
// and close event, each inside the window's event bracket.
class PFi_ContentView final : public QWidget {
public:
    PFi_ContentView(PF_Wnd* window, unsigned int kind, bool resizable, QWidget* parent);
    ~PFi_ContentView() override;

    void Forget() { fWnd = nullptr; }  // the PF_Wnd is gone
    PF_Wnd* Window() const { return fWnd; }
    // Shows `bar` (taking ownership) over `area` of the content, the place of
    // the framework's menu-bar view, in place of any earlier one. Its width
    // follows the window's.
    void InstallMenuBar(QMenuBar* bar, QRect area);
    void RunModal();
    void StopModal();
    void CloseFromFramework();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Tablet pens, trackpad gestures and touches (pf_contentview_input_qt.cpp).
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is the framework's
    // Drops (pf_contentview_dragdrop_qt.cpp): to the window's drop targets,
    // or without any, dropped files to the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // Runs the toolkit drag of the current framework payload from a move at
    // `at` with the buttons `held` (a mouse's or a pen's); returns when it has
    // ended and the framework has seen the release the drag took.
    void RunFrameworkDrag(Qt::MouseButtons held, QPoint at, PF_Point where);
    // True while such a drag runs.
    static bool FrameworkDragRunning();
    // True when a move with the buttons `held` is to start the toolkit drag
    // of a payload this window prepared.
    static bool StartsFrameworkDrag(const PF_Wnd* window, Qt::MouseButtons held);
    // The toolkit data a framework payload drags as (file names as file
    // addresses); null for a payload of no known kind. The caller owns it.
    static QMimeData* DragMimeData(const PF_DragData& payload);
    // Shows the window's view cursor, or the arrow without one.
    void ShowViewCursor();
    // After a wheel or a gesture: shows the cursor that a view under the pointer
    // applied, as a move does; without one the cursor stays as it is.
    void ShowAppliedViewCursor();

private:
    void Press(QMouseEvent* event);
    // After a release: the editor of the field that has the focus takes the
    // keyboard back when it lost it to the click.
    static void GiveKeyboardToFocusedEditor();
    bool CountClick(QPoint point);  // true for the second press of a double click
    static int DraggedButton(Qt::MouseButtons held);
    void EndUnstartedDrag(PF_Point where);
    void EndDragMissedByPress(PF_Point where, Qt::MouseButtons otherButtons);
    void Tablet(QTabletEvent* event);
    void Gesture(QNativeGestureEvent* event);
    void Touch(QTouchEvent* event);
    void CancelTouches(unsigned int modifiers);
    void Key(QKeyEvent* event, bool release);
    void KeyDown(PF_Wnd* window, const PFi_KeyCodes& codes);
    void KeyUp(PF_Wnd* window, const PFi_KeyCodes& codes);

    PF_Wnd* fWnd;
    QImage fScratch;  // one layer area in the toolkit's pixel order
    QPointer<QEventLoop> fModalLoop;
    QPointer<QMenuBar> fMenuBar;
    double fLastPressTime = -1.0;
    QPoint fLastPressPoint;
    bool fSecondaryClick = false;  // the last primary press was a Control-click
    bool fClosingFromFramework = false;
    bool fActive = false;  // as last told to the window
    PF_Point fDragWhere;  // where the drag over this view was last
    // Where the touches under way went, and from what kind of device: a
    // cancelled sequence names no fingers and goes where they went.
    std::optional<PF_Point> fTouchWhere;
    bool fTouchScreen = false;
};
