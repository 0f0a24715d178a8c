// The dock progress bar through the launcher-entry signal of the session bus,
// which task bars and docks of the free desktops listen to.
#include "pf_dockprogress.h"
#include "pf_dockprogress_qt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// The desktop file the program is installed with.
const QString kDesktopFile = QStringLiteral("example.zavo.Zavo.desktop");

QDBusConnection SessionBus()
{
    return QDBusConnection::sessionBus();
}

}  // namespace

QDBusMessage PFi_LauncherEntryUpdate(const QString& desktopFile, double percent, bool visible)
{
    // Any object path will do; listeners look at the application's address.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/zavo/launcherentry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), percent / 100.0);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << QStringLiteral("application://") + desktopFile << properties;
    return signal;
}

std::unique_ptr<PF_DockProgress> PF_DockProgress::Create()
{
    if (!QCoreApplication::instance() || !SessionBus().isConnected())
        return nullptr;
    return std::unique_ptr<PF_DockProgress>(new PF_DockProgress);
}

PF_DockProgress::~PF_DockProgress()
{
    if (fVisible)
        Hide();
}

void PF_DockProgress::SetValue(double value)
{
    fValue = std::isnan(value) ? 0 : std::clamp(value, 0.0, 100.0);
    Redraw();
}

void PF_DockProgress::Show()
{
    fVisible = true;
    Redraw();
}

void PF_DockProgress::Hide()
{
    fVisible = false;
    Redraw();
}

void PF_DockProgress::Redraw()
{
    SessionBus().send(PFi_LauncherEntryUpdate(kDesktopFile, fValue, fVisible));
}
