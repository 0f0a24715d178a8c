#pragma once
#include <QImage>
#include <QRegion>

class PF_Wnd;
class QPainter;
class QWidget;

// The paint of a window's content view, for the device contexts made while
// it runs: it makes the window gDrawingWnd and offers its painter and the
// region it paints. Scopes nest; each restores the one before.
class PFi_DrawingScope {
public:
    // `scratch` holds converted pixels when the painter cannot take them
    // straight into the window's backing store; kept by the caller so that
    // paints reuse it.
    PFi_DrawingScope(PF_Wnd* window, QWidget* view, QPainter* painter, QImage* scratch, const QRegion& painted);
    ~PFi_DrawingScope();
    PFi_DrawingScope(const PFi_DrawingScope&) = delete;
    PFi_DrawingScope& operator=(const PFi_DrawingScope&) = delete;

    static PFi_DrawingScope* Current() { return sCurrent; }
    QWidget* View() const { return fView; }
    QPainter* Painter() const { return fPainter; }
    QImage* Scratch() const { return fScratch; }
    // Pixels written straight into the backing store stay inside it: the
    // toolkit leaves the rest as it was, such as the clear area it keeps
    // under an OpenGL child for that child's picture to show through.
    const QRegion& Painted() const { return fPainted; }

private:
    static PFi_DrawingScope* sCurrent;
    PFi_DrawingScope* fPrevious;
    PF_Wnd* fPreviousWnd;
    QWidget* fView;
    QPainter* fPainter;
    QImage* fScratch;
    QRegion fPainted;
};
