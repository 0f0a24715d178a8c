// ZavoWnd: the commands of the developer menus: the scripting reference
// pages, the format tests of one document or of whole folders, the
// conversions, and the debug mode's document change.
#include "zavownd.h"

#include "apptext.h"
#include "fileformatfoldertest.h"
#include "luadocs.h"
#include "mainlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_message.h"
#include "pf_tempfile.h"
#include "zavodoc.h"

namespace {

// The conversions' open panels: prompt and patterns.
struct ConversionPanel {
    int fCommand;
    const char* fPrompt;
    const char* fPatterns;
};
constexpr ConversionPanel kConversionPanels[] = {
    {3768, "Convert Legacy files", "*.orva;*.zavobrush;*.dorv;*.glintreel"},
    {3769, "Convert Legacy files", "*.orva;*.zavobrush;*.dorv;*.glintreel"},
    {3770, "Convert Zavo file(s)", "*.zavo;*.zavoproj"},
    {3771, "Convert to JSON", "*.zavo;*.zavoproj"},
    {3772, "Convert JSON to Zavo Compressed", "*.json"},
};

// One path under "path", or a sub-message whose keys are the paths, in order.
PF_StringList ChosenPaths(PF_Message* message)
{
    PF_StringList paths;
    if (PF_Message* several = message->GetMessage("path")) {
        for (int i = 0; i < several->CountKeys(); ++i)
            paths.Add(several->GetKeyName(i));
    } else {
        paths.Add(message->GetString("path").Buffer());
    }
    return paths;
}

void OkAlert(PF_Wnd* window, const char* message, const char* explanation)
{
    PF_AlertInfo info;
    info.fKind = 0;
    info.fMessage = message;
    if (explanation)
        info.fExplanation = explanation;
    info.fButton1 = AppText("/Strings/OK=OK");
    PF_DoAlert(window, info);
}

}  // namespace

bool ZavoWnd::HandleDeveloperCommand(PF_Message* message)
{
    const int what = message->fWhat;
    const bool developer = what == 3731 || (what >= 3760 && what <= 3772) || (what >= 3800 && what <= 3804);
    // While an open, a save or a test serves the event loop for its worker,
    // a second test waits for the user again instead of nesting.
    if (developer && fBusy > 0)
        return true;
    switch (what) {
    case 3731:
        if (message->HasKey("path"))
            BuildScriptingPages(message->GetString("path"));
        else
            PF_App::OpenFileDialog(this, "Select Structure File", this, 3731, nullptr, nullptr, nullptr, false);
        return true;
    case 3760:
    case 3764:
        TestCurrentDocument(what);
        return true;
    case 3761:
        OnMessageTestRoundTrip(message);
        return true;
    case 3765:
        OnMessageTestNewFormat(message);
        return true;
    case 3762:
    case 3763:
    case 3766:
    case 3767:
        FolderTestCommand(message);
        return true;
    case 3768:
    case 3769:
    case 3770:
    case 3771:
    case 3772:
        ConvertCommand(message);
        return true;
    case 3803:
        if (MainLayer::IsDebugMode() && fDoc)
            fDoc->SetDirty();
        return true;
    case 3800:
    case 3801:
    case 3802:
    case 3804:
        return true;
    default:
        return false;
    }
}

void ZavoWnd::BuildScriptingPages(const PF_String& structureFile)
{
    PF_String error;
    if (!BuildLuaDocs(structureFile.Buffer(), &error))
        OkAlert(this, "The scripting reference pages were not all written.", error.Buffer());
}

void ZavoWnd::TestCurrentDocument(int what)
{
    if (!fDoc || fDoc->Path().IsEmpty())
        return;
    PF_Message test(what);
    test.Set("path", fDoc->Path().Buffer());
    if (what == 3760)
        OnMessageTestRoundTrip(&test);
    else
        OnMessageTestNewFormat(&test);
}

void ZavoWnd::ConvertCommand(PF_Message* message)
{
    if (message->HasKey("path")) {
        (void)ConvertFileFormat(message->fWhat, ChosenPaths(message));
        return;
    }
    for (const ConversionPanel& panel : kConversionPanels)
        if (panel.fCommand == message->fWhat)
            PF_App::OpenFileDialog(this, panel.fPrompt, this, panel.fCommand, panel.fPatterns, nullptr, nullptr, true);
}

// The report goes to the private temporary folder and opens in the desktop's
// text viewer once every document has been tested.
void ZavoWnd::FolderTestCommand(PF_Message* message)
{
    const int what = message->fWhat;
    const bool roundTrip = what == 3762 || what == 3763;
    if (!message->HasKey("path")) {
        PF_App::ChooseFolderDialog(this,
                                   roundTrip ? "Choose folder for test files"
                                             : "Choose folder for testing loading/saving new format",
                                   this, what);
        return;
    }
    FileFormatFolderTest test(roundTrip ? FileFormatFolderTest::Kind::kRoundTrip
                                        : FileFormatFolderTest::Kind::kNewFormat,
                              PF_Path(message->GetString("path")), what == 3763 || what == 3767);
    const PF_StringList documents = test.Documents();
    if (documents.Count() == 0) {
        OkAlert(this, "No files found to test.", nullptr);
        return;
    }
    const PF_Path report(PF_TempFilename() + ".ff_report.txt");
    std::atomic<bool> cancel{false};
    RunBehindProgress(
        AppText("/Windows/Main/TestingDocuments=Testing document(s)"),
        [&] {
            test.Run(documents, report, cancel);
            return 0;
        },
        &cancel);
    OpenWithDefaultApplication(report);
}
