#pragma once
// The settings dialogs on the offscreen harness: an application object whose
// custom content folder a test chooses, alerts answered from the queue.
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_contentview_qt.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_smartalertlayer.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavoglobals.h"

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The content folder as the program builds it: the named folder inside the
// custom content folder, nothing without one.
class PrefsTestApp : public PF_App {
public:
    PrefsTestApp() : PF_App("Zavo", nullptr, false) {}
    PF_Path UserSupportFilesFolder(const char* kind) override
    {
        if (fContent.empty())
            return PF_Path();
        PF_Path folder(fContent.c_str());
        if (kind)
            folder.Append(kind);
        return folder;
    }
    // The content folder hand-off (message 1011) is recorded, not acted on;
    // `fDuringHandOver` stands for what the user does while it runs.
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat != AppMessage::kAskForContentFolder) {
            PF_App::HandleMessage(message);
            return;
        }
        fContentFolderRequests.push_back(message->GetString("path").Buffer());
        if (fDuringHandOver)
            fDuringHandOver();
    }
    std::string fContent;
    std::vector<std::string> fContentFolderRequests;
    std::function<void()> fDuringHandOver;
};

class PrefsDialogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        // The toolkit's alerts bring their own beep; the harness keeps counting.
        const PF_BeepHook countingBeep = PF_SetBeepHook(nullptr);
        PFi_InstallQtAlerts();
        PF_SetBeepHook(countingBeep);
        ZavoGlobals::AssignFreshValues();
        // The controls draw the program's own pictures.
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        fApp = std::make_unique<PrefsTestApp>();
        std::filesystem::create_directories(At("content"));
        fApp->fContent = At("content");
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        fApp.reset();
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    // Answers the next alert by handing its layer to `act`, which ends it.
    static void AnswerAlertWithLayer(std::function<void(SmartAlertLayer*)> act)
    {
        Answer(PF_ModalAnswer::Callback("alert", [act](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            act(static_cast<SmartAlertLayer*>(window->LayerAt(0)));
        }));
    }
    // Answers the next alert with its button `index`, keeping its message.
    void AnswerAlert(int index)
    {
        AnswerAlertWithLayer([this, index](SmartAlertLayer* layer) {
            fAlerts.push_back(AlertText(layer));
            layer->Press(index);
        });
    }
    // Types `text` into the next text-entry alert and presses OK.
    void AnswerTextEntry(const char* text)
    {
        const std::string typed = text;
        AnswerAlertWithLayer([typed](SmartAlertLayer* layer) {
            layer->TextField()->SetValue(typed.c_str(), false, false);
            layer->Press(0);
        });
    }
    static std::string AlertText(SmartAlertLayer* layer);

    std::unique_ptr<PrefsTestApp> fApp;
    std::vector<std::string> fAlerts;  // "message | explanation" of each answered alert
    PF_AlertHook fPreviousAlerts = nullptr;
};

#include "pf_dynamictext.h"

namespace prefs_test_detail {
inline void CollectTexts(const std::vector<PF_View*>& views, std::string& out)
{
    for (PF_View* view : views) {
        if (view->IsSubClassOf("PF_DynamicText")) {
            if (!out.empty())
                out += " | ";
            out += static_cast<PF_DynamicText*>(view)->Value().Buffer();
        }
        CollectTexts(view->Children(), out);
    }
}
}  // namespace prefs_test_detail

inline std::string PrefsDialogTest::AlertText(SmartAlertLayer* layer)
{
    std::string text;
    prefs_test_detail::CollectTexts(layer->Views(), text);
    return text;
}
