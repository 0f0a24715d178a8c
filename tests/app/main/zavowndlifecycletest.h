#pragma once
// The document window's life cycle on the harness: the application's own
// document host (progress, save panel, alerts through the framework), alerts
// recorded with their texts and answered from a list, and documents written
// to the scratch folder.
#include "zavocommands.h"
#include "zavodochost_qt.h"
#include "zavowndtest.h"

#include <deque>
#include <functional>
#include <utility>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

// The alerts shown, in order, and the answers they get: a button index and
// the check box's state. Without an answer an alert takes its default button.
struct AlertRecord {
    std::string fMessage, fExplanation, fDetail;
    int fEscapeButton = 1;
};
inline std::vector<AlertRecord> gAlerts;
inline std::deque<std::pair<int, bool>> gAlertAnswers;
// An answer that presses the alert's Escape button, whichever it is.
inline constexpr int kEscapeAnswer = -100;
// Runs once, while the next alert is shown.
inline std::function<void()> gWhileAlertShows;

// The window's requests for the application's quit, counted instead of posted
// while it lives.
struct QuitRequests {
    std::function<void()> fPrevious = ZavoWnd::sPostQuitRequest;
    int fCount = 0;
    QuitRequests() { ZavoWnd::sPostQuitRequest = [this] { ++fCount; }; }
    ~QuitRequests() { ZavoWnd::sPostQuitRequest = fPrevious; }
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;
};

inline int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.push_back({info.fMessage.Buffer(), info.fExplanation.Buffer(), info.fDetail.Buffer(), info.fCancelButton});
    if (gWhileAlertShows)
        std::exchange(gWhileAlertShows, nullptr)();
    if (gAlertAnswers.empty())
        return info.fDefaultButton;
    const auto [button, box] = gAlertAnswers.front();
    gAlertAnswers.pop_front();
    info.fCheckBoxValue = box;
    return button == kEscapeAnswer ? info.fCancelButton : button;
}

class ZavoWndLifeTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        PF_SetAlertHook(&RecordAlert);
        gAlerts.clear();
        gAlertAnswers.clear();
        gWhileAlertShows = nullptr;
        fHost = std::make_unique<ZavoDocHost>(*fApp);
        ZavoDocControllerHost::Install(fHost.get());
        ZavoGlobals::ZavoDocumentFileFormat = 1;
        RegisterDocumentTypes();
    }
    // The types the program registers at start-up, once per process.
    static void RegisterDocumentTypes()
    {
        ZavoDocController* controller = ZavoDocController::sharedController();
        if (!controller->fDocumentTypes.empty())
            return;
        for (const auto& [description, type, isDefault] :
             {std::tuple{"Zavo (Compressed)", 1, true}, std::tuple{"Zavo (Project)", 3, false},
              std::tuple{"Orvia Studio (Compressed)", 10, true}, std::tuple{"Orvia Studio (Project)", 12, false},
              std::tuple{"Orvia Studio (Legacy)", 20, false}})
            controller->registerDocumentType(description, PF_DocumentFormat::FileExtensionForType(type, false).Buffer(),
                                             type, isDefault);
    }
    void TearDown() override
    {
        ZavoWndTest::TearDown();
        ZavoDocControllerHost::Install(nullptr);
        fHost.reset();
    }
    // The window with its autosave folder in the scratch folder.
    void Open()
    {
        OpenWindow();
        Window()->SetAutosaveFolder(PF_Path(At("autosave").c_str()));
        Window()->fCommandSink = &fSink;
    }
    // A new document saved under `name` in the scratch folder; its path.
    std::string SavedDocument(const std::string& name)
    {
        Send(MainCommand::kFileNew);
        const std::string path = At(name);
        EXPECT_TRUE(SaveCurrentDocument(path));
        Window()->CurrentDocument()->SetPath(path.c_str());
        Window()->CurrentDocument()->SetName(PF_Path(path.c_str()).Name().Buffer());
        return path;
    }
    void SendWithPath(int what, const std::string& path)
    {
        PF_Message message(what);
        message.Set("path", path.c_str());
        Window()->HandleMessage(&message);
    }
    static void AnswerAlert(int button, bool box = false) { gAlertAnswers.emplace_back(button, box); }
    static std::string Messages()
    {
        std::string text;
        for (const AlertRecord& alert : gAlerts)
            text += (text.empty() ? "" : " | ") + alert.fMessage;
        return text;
    }
    std::string CurrentName() const
    {
        return Window()->CurrentDocument() ? Window()->CurrentDocument()->Name().Buffer() : "(none)";
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Window()->DocumentCount(); ++i)
            names.emplace_back(Window()->DocumentAt(i)->Name().Buffer());
        return names;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // What reached the commands of later parts.
    class Sink : public PF_Handler {
    public:
        void HandleMessage(PF_Message* message) override
        {
            fSeen.push_back(std::to_string(message->fWhat) + " " + message->GetString("path").Buffer());
        }
        std::vector<std::string> fSeen;
    };
    Sink fSink;
    std::unique_ptr<ZavoDocHost> fHost;
};
