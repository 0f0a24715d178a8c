#pragma once

#include "zavoglobals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <string>

// A widget application on the offscreen platform, for a test that opens
// windows and draws them without OpenGL. At its end the deletions its windows
// posted are carried out and the OpenGL switch is put back.
class OffscreenWindowApplication {
public:
    explicit OffscreenWindowApplication(const char* name) : fName(name), fApplication(Offscreen(fArgc), fArgv)
    {
        ZavoGlobals::DisableAllOpenGL = true;
    }
    ~OffscreenWindowApplication()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZavoGlobals::DisableAllOpenGL = fOpenGL;
    }
    OffscreenWindowApplication(const OffscreenWindowApplication&) = delete;
    OffscreenWindowApplication& operator=(const OffscreenWindowApplication&) = delete;

private:
    static int& Offscreen(int& argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    int fArgc = 1;
    std::string fName;
    char* fArgv[2] {fName.data(), nullptr};
    const bool fOpenGL = ZavoGlobals::DisableAllOpenGL;
    QApplication fApplication;
};
