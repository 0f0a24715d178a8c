#pragma once

class QDBusMessage;
class QString;

// The launcher-entry signal that shows `percent` (0 to 100) of progress on the
// icon of the application whose desktop file is `desktopFile`, or hides it.
QDBusMessage PFi_LauncherEntryUpdate(const QString& desktopFile, double percent, bool visible);
