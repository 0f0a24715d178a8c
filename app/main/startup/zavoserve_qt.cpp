/*
 * Waits by sleeping between polls when there is no QCoreApplication, and otherwise by running a
 * nested event loop that a timer ends.
 */
#include "zavoserve_qt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

void ZavoServeUntil(const std::function<bool()>& finished, const std::function<void()>& tick, int intervalMs)
{
    if (!QCoreApplication::instance()) {  // no loop to serve: just wait
        while (!finished()) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
        tick();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    // The first check comes one interval after the start, even for finished work.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        tick();
        if (finished())
            loop.quit();
    });
    timer.start(intervalMs);
    loop.exec();
    tick();
}
