// ZavoWnd: the developer's tests of the document formats and the conversions
// between them. Each runs the command-line file-format mode inside the program,
// on a worker while a progress window shows, and reports in an alert.
#include "zavownd.h"

#include "apptext.h"
#include "commandlinefileformat.h"
#include "modalprogressrun.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_eventpump_qt.h"
#include "pf_message.h"
#include "pf_progressdialog.h"
#include "pf_progresswnd.h"
#include "zavocommands.h"

#include <functional>

namespace {

constexpr int kCancelRun = 3759;
constexpr int kJSONDocumentType = 1000;  // the plain JSON document, ".json"

// What the conversion commands make: the type and the alert of a success.
struct Conversion {
    int fCommand;
    int fType;
    const char* fDone;  // null: see ReportConversion
};
constexpr Conversion kConversions[] = {
    {MainCommand::kConvertToCompressed, 1, "%d file(s) converted to Zavo Compressed format."},
    {MainCommand::kConvertToProject, 3, "%d file(s) converted to Zavo Project format."},
    {MainCommand::kConvertToLegacy, 21, "%d file(s) converted to Zavo (Legacy) format."},
    {MainCommand::kConvertToJSON, kJSONDocumentType, nullptr},
    {MainCommand::kConvertJSONToCompressed, 1, "%d file(s) converted to Zavo Compressed format."},
};

// An alert over every window, with the one OK button.
void ApplicationAlert(const PF_String& text)
{
    if (text.IsEmpty())
        return;
    PF_AlertInfo info;
    info.fKind = 0;
    info.fMessage = text;
    info.fButton1 = AppText("/Strings/OK=OK");
    PF_DoAlert(nullptr, info);
}

// The cancel button of the progress window sets the flag the work looks at.
class CancelHandler : public PF_Handler {
public:
    explicit CancelHandler(std::atomic<bool>& cancel) : fCancel(cancel) {}
    void HandleMessage(PF_Message* message) override
    {
        if (message->fWhat == kCancelRun)
            fCancel.store(true);
    }

private:
    std::atomic<bool>& fCancel;
};

}  // namespace

// File commands wait meanwhile, as they do while a document opens; the work
// itself never touches the open documents.
int ZavoWnd::RunBehindProgress(const char* title, const std::function<int()>& work, std::atomic<bool>* cancel)
{
    std::atomic<bool> unused{false};
    CancelHandler canceller(cancel ? *cancel : unused);
    auto* progress = new PF_ProgressWnd(title, this, false, kCancelRun,
                                        cancel ? AppText("/Strings/Cancel=Cancel") : nullptr,
                                        cancel ? &canceller : nullptr);
    progress->CenterOnParentScreen(true);
    progress->Show();
    const int result = RunOnWorker(work, [] { PFi_ProcessPendingEvents(); });
    // A use may keep the window open past this call; the handler ends with it.
    progress->ForgetHandler();
    progress->Close();
    OpenDeferredFiles();
    return result;
}

// The window waits behind the dialog, which alone takes input meanwhile: the
// caller may hold on to the document's layers.
int ZavoWnd::RunBehindModalProgress(const char* title, const char* path, const std::function<int()>& work,
                                    std::atomic<bool>* cancel)
{
    ++fBusy;
    const int result = ModalProgressRun::RunBehindDialog(this, title, path, work, cancel);
    --fBusy;
    return result;
}

int ZavoWnd::RunOnWorker(const std::function<int()>& work, const std::function<void()>& pump)
{
    ++fBusy;
    const int result = ModalProgressRun::RunOnWorker(work, pump);
    --fBusy;
    return result;
}

void ZavoWnd::RunFormatTest(PF_Message* message, const char* modeWord, const char* patterns, int replyId)
{
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(this, "Open Document", this, replyId, patterns, nullptr, nullptr, false);
        return;
    }
    PF_StringList arguments;
    arguments.Add(modeWord);
    arguments.Add("-quiet");
    arguments.Add(message->GetString("path").Buffer());
    CommandLineFileFormat mode(arguments);
    // The test runs modally: the rest of the interface waits while the
    // dialog names the document under test.
    auto* progress = new PF_ProgressDialog(AppText("/Windows/Main/TestingDocuments=Testing document(s)"), this);
    progress->SetWindowMessageWithPath(AppText("/Windows/Main/Testing=Testing: "), message->GetString("path").Buffer());
    progress->StartModal();
    const int result = RunOnWorker([&] { return mode.Test(); }, [progress] { progress->Pump(); });
    progress->EndModal();  // its window goes, and the dialog with it
    OpenDeferredFiles();
    ApplicationAlert(result != 0 ? mode.fLastErrorLine : mode.fReport);
}

void ZavoWnd::OnMessageTestRoundTrip(PF_Message* message)
{
    RunFormatTest(message, "-fileformat-roundtrip", "*.orva;*.dorv;*.glintreel;*.zavobrush",
                  MainCommand::kTestRoundtrip);
}

void ZavoWnd::OnMessageTestNewFormat(PF_Message* message)
{
    RunFormatTest(message, "-fileformat-newformat", "*.zavo;*.zavoproj", MainCommand::kTestLoadSaveNewFormat);
}

int ZavoWnd::ConvertFileFormat(int command, const PF_StringList& files)
{
    const Conversion* conversion = nullptr;
    for (const Conversion& entry : kConversions)
        if (entry.fCommand == command)
            conversion = &entry;
    if (!conversion)
        return 0;
    PF_StringList arguments;
    arguments.Add("-ff-convert");
    arguments.Add(PF_DocumentFormat::FileExtensionForType(conversion->fType, false).Buffer());
    arguments.Add("-quiet");
    arguments.Add("-rename-on-conflict");
    for (int i = 0; i < files.Count(); ++i)
        arguments.Add(files[i]);
    CommandLineFileFormat mode(arguments);
    // Cancel keeps what is converted and stops before the next file; the
    // alert counts what was written.
    std::atomic<bool> cancel{false};
    mode.fCancel = &cancel;
    const int result = RunBehindProgress(AppText("/Windows/Main/ConvertingDocuments=Converting document(s)"),
                                         [&] { return mode.Convert(); }, &cancel);
    if (result != 0) {
        ApplicationAlert(mode.fLastErrorLine);
        return result;
    }
    const int converted = mode.fConvertedPaths.Count();
    if (conversion->fDone)
        ApplicationAlert(PF_String::StringWithFormat(conversion->fDone, converted));
    else if (converted == 1)
        OpenWithDefaultApplication(PF_Path(mode.fConvertedPaths[0]));
    else if (converted > 1)
        ApplicationAlert(PF_String::StringWithFormat("%d file(s) converted to JSON.", converted));
    return 0;
}
