/*
 * Stands in for the user interface so that controllers can be driven without windows: requests
 * land in overrides that answer from the public script fields and mostly keep a record or a count.
 * A test sets the script fields before it drives the controller and reads the records afterwards.
 * Work handed to the main thread goes to fQueue and is run when ServeMainThread drains it.
 */
#pragma once
#include "pf_alert.h"
#include "pf_mainthreadqueue.h"
#include "zavodoccontrollerhost.h"

#include <functional>
#include <string>
#include <vector>

// A controller host that answers from a script and records what it was asked:
// dialogs, alerts, save panels and timers. Installed for as long as it lives,
// with its queue as the main-thread hand-off.
class ScriptedHost : public ZavoDocControllerHost {
public:
    ScriptedHost() : fPreviousHandoff(PF_MainThreadHandoff::Installed())
    {
        Install(this);
        PF_MainThreadHandoff::Install(&fQueue);
    }
    ~ScriptedHost() override
    {
        // The destructor body runs before the members are destroyed, so the hand-off stops
        // pointing at fQueue while the queue still exists.
        PF_MainThreadHandoff::Install(fPreviousHandoff);
        Install(nullptr);
    }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    Folders SupportFolders() override { return fFolders; }
    bool FileFormatSelectionMode() override { return fFormatSelection; }
    void BeginProgress(PF_Wnd*, const char* title, const char* message) override
    {
        fEvents.push_back(std::string("begin ") + title + " | " + message);
    }
    void RunProgressSession() override { ++fSessions; }
    void RefreshProgress() override { ++fRefreshes; }
    void EndProgress() override { fEvents.push_back("end"); }
    void ServeMainThread() override
    {
        ++fServes;
        fQueue.Drain();
    }
    int Alert(PF_Wnd*, PF_AlertInfo& info) override
    {
        fAlerts.push_back(info);
        return fAlertAnswer;
    }
    bool RunSavePanel(PF_Wnd*, const SavePanel& panel, PF_String* path, int* type) override
    {
        fPanels.push_back(panel);
        // On a cancel the panel is still recorded, but path and type stay as the caller left them.
        if (fPanelPath.empty())
            return false;
        *path = fPanelPath.c_str();
        *type = fPanelType;
        return true;
    }
    uint32_t StartTimer(PF_Wnd*, double seconds, PF_Handler*, int code) override
    {
        fTimerSeconds = seconds;
        fTimerCode = code;
        // Ids count up from 1 and are not reused after StopTimer, so fRunningTimers holds just the
        // timers started and not yet stopped.
        fRunningTimers.push_back(++fLastTimer);
        return fLastTimer;
    }
    void StopTimer(PF_Wnd*, uint32_t timerID) override { std::erase(fRunningTimers, timerID); }

    Folders fFolders;
    bool fFormatSelection = false;
    int fAlertAnswer = 0;
    std::string fPanelPath;  // empty: the user cancels
    int fPanelType = 0;
    std::vector<std::string> fEvents;
    std::vector<PF_AlertInfo> fAlerts;
    std::vector<SavePanel> fPanels;
    std::vector<uint32_t> fRunningTimers;
    uint32_t fLastTimer = 0;
    double fTimerSeconds = 0;
    int fTimerCode = 0;
    int fSessions = 0;
    int fRefreshes = 0;
    int fServes = 0;
    PF_MainThreadHandoff* fPreviousHandoff;
    PF_MainThreadQueue fQueue;  // served by ServeMainThread
};
