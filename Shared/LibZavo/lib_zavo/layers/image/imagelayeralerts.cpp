#include "imagelayeralerts.h"

#include "pf_alert.h"
#include "pf_mainthreadhandoff.h"
#include "pf_string.h"

#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

std::atomic<bool> ImageLayerAlerts::gAllowPSDAlerts{false};

namespace {

struct AlertText {
    int code;
    const char* message;
    const char* explanation;
};

constexpr AlertText kTexts[] = {
    {-25, "/Dialogs/Loading/InvalidPSDLabFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDLabFileMsg=Lab Photoshop file is unsupported. File: "},
    {-24, "/Dialogs/Loading/InvalidPSDDuoToneFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDDuoToneFileMsg=DuoTone Photoshop file is unsupported. File: "},
    {-23, "/Dialogs/Loading/InvalidPSDMultiChanFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDMultiChanFileMsg=MultiChannel Photoshop file is unsupported. File: "},
    {-22, "/Dialogs/Loading/InvalidPSDGreyscaleFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDGrayscaleFileMsg=Greyscale Photoshop file is unsupported. File: "},
    {-21, "/Dialogs/Loading/InvalidPSDBitmapFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDBitmapFileMsg=Bitmapped Photoshop file is unsupported. File: "},
    {-20, "/Dialogs/Loading/InvalidPSDCMYKFile=Invalid Photoshop File",
     "/Dialogs/Loading/InvalidPSDCMYKFileMsg=CMYK Photoshop file is unsupported. Try RGB. File: "},
};
constexpr AlertText kUnknown{0, "/Dialogs/Loading/InvalidPSDFile=Invalid Photoshop File",
                             "/Dialogs/Loading/InvalidPSDFileMsg=Could not read Photoshop file. Unknown error. File: "};
constexpr const char* kNoMore = "/Dialogs/Loading/NoPSDErrors=Do not display additional Photoshop format errors.";

// Shows one alert; its ticked check box turns the later ones off.
void Show(PF_AlertInfo info)
{
    if (!ImageLayerAlerts::gAllowPSDAlerts)
        return;
    (void)PF_DoAlert(nullptr, info);
    if (info.fCheckBoxValue)
        ImageLayerAlerts::gAllowPSDAlerts = false;
}

class ShowTask : public PF_MainThreadTask {
public:
    explicit ShowTask(const PF_AlertInfo& info) : fInfo(info) {}
    void Run() override { Show(fInfo); }

private:
    PF_AlertInfo fInfo;
};

std::thread StartStdThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

ImageLayerAlerts::ThreadStarter sStarter = &StartStdThread;

struct Courier;

// The courier's round, run by the main loop when no courier thread could start.
class DeliverTask : public PF_MainThreadTask {
public:
    explicit DeliverTask(Courier& courier) : fCourier(courier) {}
    void Run() override;

private:
    Courier& fCourier;
};

// Alerts from other threads, shown one after the other by a courier thread that
// lives while there are some. Never destroyed: a courier may outlast main().
struct Courier {
    std::mutex lock;
    std::deque<PF_AlertInfo> pending;
    bool running = false;

    void Hand(const PF_AlertInfo& info)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            pending.push_back(info);
            if (running)
                return;
            running = true;
            try {
                sStarter([this] { Deliver(); }).detach();
                return;
            } catch (const std::system_error&) {
            }
        }
        // No courier: the main loop delivers them itself, one after the other.
        PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed();
        if (!handoff || !handoff->RunLater(std::make_unique<DeliverTask>(*this)))
            Drop();
    }

    // No main loop: nobody is shown them.
    void Drop()
    {
        std::lock_guard<std::mutex> hold(lock);
        pending.clear();
        running = false;
    }

    void Deliver()
    {
        for (;;) {
            PF_AlertInfo info;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (pending.empty()) {
                    running = false;
                    return;
                }
                info = pending.front();
            }
            ShowTask task(info);
            if (PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed())
                (void)handoff->RunAndWait(task);  // no main loop: nobody is shown it
            std::lock_guard<std::mutex> hold(lock);
            pending.pop_front();
        }
    }
};

void DeliverTask::Run()
{
    fCourier.Deliver();
}

Courier& TheCourier()
{
    static Courier* courier = new Courier;
    return *courier;
}

}  // namespace

void ImageLayerAlerts::ReportPSDFailure(int code, const char* fileName)
{
    if (code == -26 || code == -2 || !gAllowPSDAlerts)
        return;
    const AlertText* text = &kUnknown;
    for (const AlertText& entry : kTexts)
        if (entry.code == code)
            text = &entry;
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = PF_AlertString(text->message);
    info.fExplanation = PF_String(PF_AlertString(text->explanation)) + (fileName ? fileName : "");
    info.fButton1 = PF_AlertString("/Strings/OK=OK");
    info.fButtonCount = 1;
    info.fCheckBoxTitle = PF_AlertString(kNoMore);
    // On the main thread too the courier takes it while a main loop runs: the
    // load may be inside a paint, and the alert's own event loop could let the
    // layer go while it is still loading. The main loop shows it once the load
    // is over. Without a main loop it is shown now.
    if (PF_MainThreadHandoff::IsMainThread() && !PF_MainThreadHandoff::Installed())
        Show(info);
    else
        TheCourier().Hand(info);
}

int ImageLayerAlerts::PendingCount()
{
    Courier& courier = TheCourier();
    std::lock_guard<std::mutex> hold(courier.lock);
    return static_cast<int>(courier.pending.size());
}

void ImageLayerAlerts::SetCourierStarter(ThreadStarter starter)
{
    sStarter = starter ? starter : &StartStdThread;
}
