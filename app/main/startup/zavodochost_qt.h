#pragma once
#include "zavodoccontrollerhost.h"

#include <map>
#include <memory>

class PF_App;
class PF_ProgressWnd;
class QTimer;

// The document controller's dialogs, alerts, save panel and poll timers on the
// framework's windows; the event loop serves the workers' hand-off.
class ZavoDocHost final : public ZavoDocControllerHost {
public:
    explicit ZavoDocHost(PF_App& app);
    ~ZavoDocHost() override;
    ZavoDocHost(const ZavoDocHost&) = delete;
    ZavoDocHost& operator=(const ZavoDocHost&) = delete;

    Folders SupportFolders() override;
    PF_String Text(const char* request) override;
    bool FileFormatSelectionMode() override;
    void BeginProgress(PF_Wnd* parent, const char* title, const char* message) override;
    void RunProgressSession() override;
    void RefreshProgress() override;
    void EndProgress() override;
    void ServeMainThread() override;
    // Every waiting event but input, drawing and timers among them: for waits on
    // work that leaves the open documents alone, such as exports of copies.
    void ServeWindows();
    int Alert(PF_Wnd* parent, PF_AlertInfo& info) override;
    bool RunSavePanel(PF_Wnd* parent, const SavePanel& panel, PF_String* path, int* type) override;
    uint32_t StartTimer(PF_Wnd* window, double seconds, PF_Handler* handler, int code) override;
    void StopTimer(PF_Wnd* window, uint32_t timerID) override;

private:
    PF_App& fApp;
    PF_ProgressWnd* fProgress = nullptr;  // closes and deletes itself
    std::map<uint32_t, QTimer*> fTimers;  // owned; deleted once stopped
    uint32_t fLastTimer = 0;
};
