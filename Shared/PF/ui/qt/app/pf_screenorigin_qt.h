#pragma once
#include <QPoint>

// Our screen coordinates start at the main screen's top left, wherever the
// toolkit's desktop puts it: this is that corner in the desktop's coordinates,
// (0, 0) without a screen.
QPoint PFi_MainScreenOrigin();
