// PF_Screen on the toolkit's screens.
#include "pf_screen.h"
#include "pf_screenorigin_qt.h"

#include "pf_wnd.h"

#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cmath>

namespace {


// Right and bottom are the far edges, one past the last pixel. With the main screen at (1920, 0)
// on the desktop, a 1920 by 1080 screen at (0, 0) becomes left -1920, top 0, right 0, bottom 1080.
PF_Rect FrameworkRect(const QRect& r)
{
    const QPoint origin = PFi_MainScreenOrigin();
    return PF_Rect(r.x() - origin.x(), r.y() - origin.y(), r.x() - origin.x() + r.width(),
                   r.y() - origin.y() + r.height());
}

// The offscreen platform has no picture of the screen: it composes a grab
// from its windows' own pictures and leaves every other pixel undefined.
bool CanReadScreenAt(QPoint where)
{
    return QGuiApplication::platformName() != QLatin1String("offscreen") || QGuiApplication::topLevelAt(where);
}

// Cuts 0..1 into 256 equal steps by truncation: 0.5 gives 127 and 1.0 gives 255. A factor of 256
// would turn 1.0 into 256, which wraps to 0 in the byte it is stored in.
int Channel(float component)
{
    return static_cast<int>(component * 255.99998474121094f);
}

}  // namespace

QPoint PFi_MainScreenOrigin()
{
    const QScreen* main = QGuiApplication::primaryScreen();
    return main ? main->geometry().topLeft() : QPoint();
}

bool PF_Screen::ScreenInfoAtIndex(int index, PFScreenInfo* info)
{
    // The cast also refuses a plain core application, which has no screens.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !info)
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return false;
    const QScreen* screen = screens.at(index);
    info->depth = 32;
    info->bytesPerPixel = 4;
    info->frame = FrameworkRect(screen->geometry());
    info->visibleFrame = FrameworkRect(screen->availableGeometry());
    info->isMain = screen == QGuiApplication::primaryScreen();
    const double millimetres = screen->physicalSize().height();
    // Some screens report no physical size; dpi then keeps the value the caller put there.
    // Otherwise it counts device pixels, not points: 1080 points at ratio 2 on 340 mm are 2160 /
    // 340 * 25.4, rounded to 161.
    if (millimetres > 0) {
        const double pixels = screen->geometry().height() * screen->devicePixelRatio();
        info->dpi = static_cast<int>(std::lround(pixels / millimetres * 25.4));
    }
    info->valid = true;
    return true;
}

bool PF_Screen::ScreenInfoForWnd(PF_Wnd* window, PFScreenInfo* info)
{
    const auto* view = window ? static_cast<const QWidget*>(window->fSystemWindow) : nullptr;
    if (!view || !info)
        return false;
    // The window's top left corner alone decides its screen, however much of the window lies on
    // another. It is moved to our coordinates first, because the frames it is compared with are in
    // them. On false, info may still hold the last screen tried.
    const QPoint corner = view->mapToGlobal(QPoint(0, 0)) - PFi_MainScreenOrigin();
    const int count = static_cast<int>(QGuiApplication::screens().size());
    for (int i = 0; i < count; ++i) {
        if (!ScreenInfoAtIndex(i, info))
            continue;
        const PF_Rect& f = info->frame;
        if (f.left <= corner.x() && corner.x() <= f.right && f.top <= corner.y() && corner.y() <= f.bottom)
            return true;
    }
    return false;
}

bool PF_Screen::ColorAtMouseLocation(rgb_color* color)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !color)
        return false;
    const QPoint where = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(where);
    if (!screen || !CanReadScreenAt(where))
        return false;
    // The grab counts from the screen's own corner, while the cursor position is in desktop
    // coordinates.
    const QPoint local = where - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1)
        return false;
    const QColor read = pixel.pixelColor(0, 0).toRgb();
    color->r = static_cast<uint8_t>(Channel(read.redF()));
    color->g = static_cast<uint8_t>(Channel(read.greenF()));
    color->b = static_cast<uint8_t>(Channel(read.blueF()));
    color->a = static_cast<uint8_t>(Channel(read.alphaF()));
    return true;
}
