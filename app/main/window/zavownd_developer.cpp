// ZavoWnd: the commands of the developer menus: the scripting reference
// pages, the format tests of one document or of whole folders, the
// conversions, and the debug mode's document change, copy test and alert
// demonstration.
#include "zavownd.h"

#include "apptext.h"
#include "fileformatfoldertest.h"
#include "luadocs.h"
#include "mainlayer.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_fileop.h"
#include "pf_fileop_test.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_smartalert.h"
#include "pf_tempfile.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <memory>

namespace {

// The conversions' open panels: prompt and patterns.
struct ConversionPanel {
    // The same id finds the row in ConvertCommand and is handed to the open panel, so the user's
    // choice returns as the command that asked for it.
    int fCommand;
    const char* fPrompt;
    const char* fPatterns;
};
// One row for each of the five conversion commands that HandleDeveloperCommand sends to
// ConvertCommand. A conversion command without a row would open no panel and end silently.
constexpr ConversionPanel kConversionPanels[] = {
    {MainCommand::kConvertToCompressed, "Convert Legacy files", "*.orva;*.zavobrush;*.dorv;*.glintreel"},
    {MainCommand::kConvertToProject, "Convert Legacy files", "*.orva;*.zavobrush;*.dorv;*.glintreel"},
    {MainCommand::kConvertToLegacy, "Convert Zavo file(s)", "*.zavo;*.zavoproj"},
    {MainCommand::kConvertToJSON, "Convert to JSON", "*.zavo;*.zavoproj"},
    {MainCommand::kConvertJSONToCompressed, "Convert JSON to Zavo Compressed", "*.json"},
};

// One path under "path", or a sub-message whose keys are the paths, in order.
PF_StringList ChosenPaths(PF_Message* message)
{
    PF_StringList paths;
    // The sub-message is tried first because both forms use the same key. Only its keys are read,
    // never its values: a sub-message with the keys a.zavo and b.zavo gives a list of those two
    // paths in that order.
    if (PF_Message* several = message->GetMessage("path")) {
        for (int i = 0; i < several->CountKeys(); ++i)
            paths.Add(several->GetKeyName(i));
    } else {
        // Nothing checks here that "path" is present at all, so the caller does that first, as
        // ConvertCommand does with HasKey.
        paths.Add(message->GetString("path").Buffer());
    }
    return paths;
}

// Shows a message with a single OK button. The explanation may be null, and its field then keeps
// the value PF_AlertInfo was constructed with.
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

// The picture the image alerts show: the program's splash.
const PF_image* DemonstrationPicture()
{
    // Without an application object there is no picture, and the image alerts are then passed
    // null.
    return PF_App::gApp ? PF_App::gApp->ResourceImage("splash/zad/splash.EN", false, nullptr) : nullptr;
}

// A filled-in alert with a check box and a third button; answers the button
// and leaves the box's state in `alert`.
int DemonstrateFullAlert(PF_Wnd* parent, PF_SmartAlert& alert, int previous)
{
    alert.fAlertType = PF_ALERT_WARNING;
    alert.fTitle = "Test Four";
    alert.fMessageText = PF_String::StringWithFormat(
        "Test Four: a filled PF_SmartAlert.\nYou selected key: %d from Test three.", previous);
    alert.fExplanation =
        "This alert is filled field by field and run with DoAlert. Its explanation is long on purpose, so that "
        "it wraps over several lines and shows how the alert grows to hold it. It should have three buttons, "
        "OK, Cancel and Die, and a check box below this text.";
    alert.fCheckBoxTitle = "Tick me to see my state in the next alert";
    alert.fButton1 = AppText("/Strings/OK=OK");
    alert.fButton2 = AppText("/Strings/Cancel=Cancel");
    alert.fButton3 = "Die";
    return alert.DoAlert(parent);
}

// The same record, emptied, now asking for a line of text.
int DemonstrateTextFieldAlert(PF_Wnd* parent, PF_SmartAlert& alert, int previous)
{
    // The record still holds the title, the check box and the Die button of the full alert.
    // Without this reset they would carry over into the text field alert, which sets only some of
    // the fields.
    alert.RestoreDefaults();
    alert.fAlertType = PF_ALERT_QUESTION;
    alert.fMessageText = "What would you like to type into this field?";
    alert.fExplanation = PF_String::StringWithFormat(
        "You selected key: %d from the default QuickAlert. The field starts with a default entry; Escape keeps "
        "nothing you typed.",
        previous);
    alert.fHasTextField = true;
    alert.fEnteredText = "A default entry";
    alert.fButton2 = "Escape";
    // Buttons count from zero, so 1 names the second button, Escape, as the one that cancels.
    alert.fCancelIndex = 1;
    return alert.DoAlert(parent);
}

// Shows an alert through PF_AlertInfo and PF_DoAlert instead of a PF_SmartAlert record, and
// returns the chosen button so that the next alert can print it.
int DemonstrateCompatibilityAlert(PF_Wnd* parent, int previous)
{
    PF_AlertInfo info;
    info.fKind = PF_ALERT_INFO;
    info.fMessage = "Compatibility Test: PF_DoAlert(PF_Wnd *parent, PF_AlertInfo& alertInfo )";
    info.fExplanation = "This method allows overriding PF_Alert(PF_Wnd *parent, PF_AlertInfo& alertInfo) with "
                        "PF_SmartAlert functionality";
    info.fDetail = PF_String::StringWithFormat("You selected key: %d from the text field alert.", previous);
    info.fButton1 = AppText("/Strings/OK=OK");
    info.fButton2 = AppText("/Strings/Cancel=Cancel");
    info.fButton3 = "Apply";
    // The count covers the three buttons set above, and the cancel index below is zero-based, so 1
    // is Cancel and not OK.
    info.fButtonCount = 3;
    info.fCancelButton = 1;
    return PF_DoAlert(parent, info);
}

// Every form of alert the framework offers, one after the other; each tells
// which button was chosen in the one before.
void DemonstrateAlerts(PF_Wnd* parent)
{
    // `key` is the thread through the sequence: an answer is stored here and printed by the next
    // alert that has a text for it, so moving a call also changes which answer is reported.
    int key = PF_SmartAlert::QuickAlert(parent, "Test One: QuickAlert PF_ALERT_INFO", PF_ALERT_INFO,
                                        "This alert should have 2 buttons OK and Cancel", AppText("/Strings/OK=OK"),
                                        AppText("/Strings/Cancel=Cancel"));
    // The formatted string is a temporary that lives until the whole call has returned, so its
    // Buffer() stays valid while the alert is up. Kept in a pointer beforehand, it would dangle.
    key = PF_SmartAlert::QuickAlert(
        parent, "Test TWO: QuickAlert PF_ALERT_BLANK", PF_ALERT_BLANK,
        PF_String::StringWithFormat("You selected key: %d from Test one. This alert should have 1 button: OK.", key)
            .Buffer(),
        nullptr, nullptr);
    key = PF_SmartAlert::QuickAlert(
        parent, "Test Three: QuickAlert PF_ALERT_WARNING", PF_ALERT_WARNING,
        PF_String::StringWithFormat(
            "You selected key: %d from Test two. This alert should have 2 buttons: No Way and So What.", key)
            .Buffer(),
        "No Way", "So What");
    key = PF_SmartAlert::QuickAlert(
        parent, "Test Three: QuickAlert PF_ALERT_QUESTION", PF_ALERT_QUESTION,
        PF_String::StringWithFormat("You selected key: %d from Test three. This alert should have 1 buttons: OK", key)
            .Buffer(),
        nullptr, nullptr);
    // One record serves two alerts. The check box state must be printed after DemonstrateFullAlert
    // has run and before DemonstrateTextFieldAlert, which empties the record.
    PF_SmartAlert alert;
    key = DemonstrateFullAlert(parent, alert, key);
    key = PF_SmartAlert::QuickAlert(
        parent, "Test Five: QuickAlert PF_ALERT_INFO", PF_ALERT_INFO,
        PF_String::StringWithFormat("You selected key: %d from Test Five. The checkbbox state was: %s.", key,
                                    alert.fCheckBoxValue ? "true" : "false")
            .Buffer(),
        nullptr, nullptr);
    key = PF_SmartAlert::QuickAlert(
        parent, "Oh you'd like to know. I just bet you'd like to know. You'd all like to know, wouldn't you?",
        PF_ALERT_QUESTION,
        PF_String::StringWithFormat(
            "You selected key: %d from the last test. This explanation runs on and on so that it fills several "
            "lines under a message that is itself long enough to wrap, to show how the alert sizes both.",
            key)
            .Buffer(),
        nullptr, nullptr);
    key = PF_SmartAlert::QuickAlert(parent, "This is a default QuickAlert!", PF_ALERT_WARNING,
                                    PF_String::StringWithFormat("You selected key: %d.", key).Buffer(), nullptr,
                                    nullptr);
    key = DemonstrateTextFieldAlert(parent, alert, key);
    // The image alerts leave `key` alone, so the compatibility alert after them still reports the
    // button of the text field alert. The two calls differ only in the last flag, to show both
    // forms.
    PF_SmartAlert::DoImageAlert(parent, DemonstrationPicture(), false);
    PF_SmartAlert::DoImageAlert(parent, DemonstrationPicture(), true);
    key = DemonstrateCompatibilityAlert(parent, key);
    PF_DoAlert(parent, PF_ALERT_QUESTION, PF_String::StringWithFormat("Did you mean to choose button %d?", key).Buffer(),
               "This test calls PF_SmartAlert through a compatibility call.",
               "PF_DoAlert(PF_Wnd* parent, unsigned int kind, const char* message, const char* explanation, "
               "const char* detail, const char* button1, const char* button2, const char* button3)",
               AppText("/Strings/OK=OK"), AppText("/Strings/Cancel=Cancel"), "Done");
    PF_SmartAlert::DoImageAlert(parent, DemonstrationPicture(), false);
    PF_String text;
    PF_DoTextEntryAlert(parent, "PF_DoTextEntryAlert: Enter some text", text, false);
}

}  // namespace

bool ZavoWnd::HandleDeveloperCommand(PF_Message* message)
{
    const int what = message->fWhat;
    // The test relies on the numbering of the ids: the tests and conversions lie in one unbroken
    // range and the demonstrations in another. A developer command numbered outside both would not
    // be held back while the window is busy. A command that is held back still answers true, so
    // HandleMessage does not route it any further.
    const bool developer = what == MainCommand::kBuildLuaDocs ||
        (what >= MainCommand::kTestRoundtripThisDocument && what <= MainCommand::kConvertJSONToCompressed) ||
        (what >= MainCommand::kDoTest && what <= MainCommand::kTableDemo);
    // While an open, a save or a test serves the event loop for its worker,
    // a second test waits for the user again instead of nesting.
    if (developer && fBusy > 0)
        return true;
    // True means the id belongs here, even if nothing was done, for instance a debug command
    // outside debug mode. HandleMessage stops on true and tries its other handlers on false.
    switch (what) {
    case MainCommand::kBuildLuaDocs:
        // The command runs in two passes. From the menu it carries no path and opens the dialog
        // with this window as target and the same id; when it arrives with a path, the pages are
        // built.
        if (message->HasKey("path"))
            BuildScriptingPages(message->GetString("path"));
        else
            PF_App::OpenFileDialog(this, "Select Structure File", this, MainCommand::kBuildLuaDocs, nullptr, nullptr,
                                   nullptr, false);
        return true;
    case MainCommand::kTestRoundtripThisDocument:
    case MainCommand::kTestLoadSaveThisDocument:
        TestCurrentDocument(what);
        return true;
    case MainCommand::kTestRoundtrip:
        OnMessageTestRoundTrip(message);
        return true;
    case MainCommand::kTestLoadSaveNewFormat:
        OnMessageTestNewFormat(message);
        return true;
    // All four folder commands share one handler, which reads the kind of test and the recursion
    // back from the id.
    case MainCommand::kTestRoundtripFolder:
    case MainCommand::kTestRoundtripRecurseFolder:
    case MainCommand::kTestLoadSaveNewFormatFolder:
    case MainCommand::kTestLoadSaveNewFormatRecurseFolder:
        FolderTestCommand(message);
        return true;
    case MainCommand::kConvertToCompressed:
    case MainCommand::kConvertToProject:
    case MainCommand::kConvertToLegacy:
    case MainCommand::kConvertToJSON:
    case MainCommand::kConvertJSONToCompressed:
        ConvertCommand(message);
        return true;
    case MainCommand::kTestCopyFileAsync:
        if (MainLayer::IsDebugMode())
            TestFileCopy();
        return true;
    case MainCommand::kDirtyDocument:
        // Debug mode alone is not enough, since the window may have no document in front.
        if (MainLayer::IsDebugMode() && fDoc)
            fDoc->SetDirty();
        return true;
    case MainCommand::kTestSmartAlerts:
        if (MainLayer::IsDebugMode())
            DemonstrateAlerts(PF_App::gApp && PF_App::gApp->MainWnd() ? PF_App::gApp->MainWnd() : this);
        return true;
    case MainCommand::kDoTest:
    case MainCommand::kTableDemo:
        return true;
    default:
        return false;
    }
}

// The copy test handler asks for the destination itself and goes when it has
// reported; a choice the user dismisses ends it here.
void ZavoWnd::TestFileCopy()
{
    // The unique_ptr owns the handler until a source has been chosen. On every other way out of
    // this method it deletes the handler.
    auto tester = std::make_unique<PF_FileOp_Test>();
    PF_NotificationCenter::DefaultCenter()->AddObserver(tester.get(), PF_MessageId::kFileOpProgress);
    PF_AlertInfo info;
    info.fKind = 2;
    info.fMessage = "Would you like to test COPYING a file or a folder?";
    info.fButton1 = "File";
    info.fButton2 = "Folder";
    info.fButton3 = "Cancel";
    info.fButtonCount = 3;
    info.fCancelButton = 2;
    // The answer is the zero-based button: 0 is File, 1 is Folder and 2 is Cancel. For 2 neither
    // branch below runs, `chosen` stays false and no copy starts.
    const int answer = PF_DoAlert(this, info);
    bool chosen = false;
    if (answer == 0)
        chosen = PF_App::OpenFileDialog(this, "Choose a file to copy", tester.get(), PF_FileOp_Test::kSourceChosen,
                                        nullptr, nullptr, nullptr, false);
    else if (answer == 1)
        chosen = PF_App::ChooseFolderDialog(this, "Choose a folder to copy", tester.get(), PF_FileOp_Test::kSourceChosen);
    if (chosen)
        tester.release();  // it deletes itself once it has reported
}

void ZavoWnd::BuildScriptingPages(const PF_String& structureFile)
{
    // A long structure file takes a while: on a worker, with Cancel.
    PF_String error;
    // The flag is shared by the progress window, which is given it for Cancel, and by BuildLuaDocs
    // on the worker, hence the atomic. The work captures it and `error` by reference, so both must
    // outlive the run.
    std::atomic<bool> cancel{false};
    // The work reports through an int: 1 when all pages were written, 0 when not.
    // RunBehindProgress hands that value back, and only then is `error` read.
    const bool built = RunBehindProgress(
        AppText("/Windows/Main/WritingScriptingPages=Writing the scripting reference pages"),
        [&] { return BuildLuaDocs(structureFile.Buffer(), &error, &cancel) ? 1 : 0; }, &cancel) != 0;
    if (!built)
        OkAlert(this, "The scripting reference pages were not all written.", error.Buffer());
}

void ZavoWnd::TestCurrentDocument(int what)
{
    // The tests work from a file on disk, so a document that has never been given a path is
    // skipped without a message.
    if (!fDoc || fDoc->Path().IsEmpty())
        return;
    // This builds the message a file panel would have sent, so the handlers for a chosen file
    // serve the current document too. They receive its path, not the document object.
    PF_Message test(what);
    test.Set("path", fDoc->Path().Buffer());
    if (what == MainCommand::kTestRoundtripThisDocument)
        OnMessageTestRoundTrip(&test);
    else
        OnMessageTestNewFormat(&test);
}

void ZavoWnd::ConvertCommand(PF_Message* message)
{
    // A message with a path is the second pass, after the panel or from a sender that already
    // knows the files. The id selects the conversion and ChosenPaths accepts one file or several.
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
    // The four ids combine two independent choices, the kind of test and whether subfolders are
    // included. kTestLoadSaveNewFormatRecurseFolder, for example, makes this false and the
    // recursion argument below true.
    const bool roundTrip =
        what == MainCommand::kTestRoundtripFolder || what == MainCommand::kTestRoundtripRecurseFolder;
    if (!message->HasKey("path")) {
        // The dialog is given the unchanged id, so kind and recursion survive the trip and the
        // command comes back with only the path added.
        PF_App::ChooseFolderDialog(this,
                                   roundTrip ? "Choose folder for test files"
                                             : "Choose folder for testing loading/saving new format",
                                   this, what);
        return;
    }
    FileFormatFolderTest test(
        roundTrip ? FileFormatFolderTest::Kind::kRoundTrip : FileFormatFolderTest::Kind::kNewFormat,
        PF_Path(message->GetString("path")),
        what == MainCommand::kTestRoundtripRecurseFolder || what == MainCommand::kTestLoadSaveNewFormatRecurseFolder);
    // A large tree takes a while to walk: the listing, too, goes behind the
    // progress window, and Cancel ends it.
    enum Outcome { kNotWritten, kWritten, kNothingFound, kCancelled };
    const PF_Path report(PF_TempFilename() + ".ff_report.txt");
    std::atomic<bool> cancel{false};
    // A report the disk could not take has been reported by its stream and
    // is not there to show.
    const int outcome = RunBehindProgress(
        AppText("/Windows/Main/TestingDocuments=Testing document(s)"),
        [&] {
            // The listing may have been cut short by Cancel, so the flag is checked before the
            // count. In the other order, a cancelled listing that had found nothing yet would be
            // announced as an empty folder.
            const PF_StringList documents = test.Documents(cancel);
            if (cancel.load())
                return kCancelled;
            if (documents.Count() == 0)
                return kNothingFound;
            return test.Run(documents, report, cancel) ? kWritten : kNotWritten;
        },
        &cancel);
    // The work only returns an outcome; the alert and the viewer are opened here, after the
    // progress window's run has ended. kCancelled and kNotWritten pass both tests and end the
    // command without a further message.
    if (outcome == kNothingFound)
        OkAlert(this, "No files found to test.", nullptr);
    else if (outcome == kWritten)
        OpenWithDefaultApplication(report);
}
