// The usable height of the screen that shows a window, for the style panel's
// docking rule.
#include "stylewnd.h"

#include "pf_wnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

bool UsableScreenHeight(PF_Wnd* window, int* height)
{
    const QScreen* screen = nullptr;
    if (auto* widget = window ? static_cast<QWidget*>(window->fSystemWindow) : nullptr)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    *height = screen->availableGeometry().height();
    return true;
}

}  // namespace

bool (*StyleWnd::sScreenHeight)(PF_Wnd* window, int* height) = UsableScreenHeight;
