// Pictures pasted or dropped on the main window become PNG files named after
// the day, and image layers; files dropped or imported become layers.
#include "mainlayercommandstest.h"

#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_smartalertlayer.h"
#include "pf_textcontrol.h"
#include "psd_builder.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

// The slashes become dashes because a slash would split the name into folders. The tests build the
// file name they expect from this, as in "Image_" + Today(), so it has to follow the same date
// form as the paste.
std::string Today()
{
    std::string date = PF_App::DateTimeString(1, 0).Buffer();
    std::replace(date.begin(), date.end(), '/', '-');
    return date;
}

// The layers by name, those inside a group after it in brackets, with the
// current one starred.
std::string Outline(const ZavoLayer* current, const std::function<int()>& count,
                    const std::function<ZavoLayer*(int)>& layer)
{
    // A document and a group are both walked through the two callbacks, which is what lets the
    // function call itself for a group's children. A layer Back followed by a group G that holds
    // the current layer A gives "Back G [ A* ] ". Every name is followed by a space or a star and
    // a space, so two outlines can be compared as plain strings.
    std::string text;
    for (int i = 0; i < count(); ++i) {
        ZavoLayer* child = layer(i);
        text += std::string(child->Name()) + (child == current ? "* " : " ");
        if (child->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(child);
            text += "[ " + Outline(current, [group] { return group->CountLayers(); },
                                   [group](int j) { return group->Layer(j); }) + "] ";
        }
    }
    return text;
}

// Without the current layer, nullptr is passed down. It equals no child, so no name gets a star
// and the outline compares the names, order and nesting alone.
std::string Outline(ZavoDoc* doc, bool withCurrent)
{
    return Outline(withCurrent ? doc->SelLayer() : nullptr, [doc] { return doc->CountLayers(); },
                   [doc](int i) { return doc->Layer(i); });
}

// A quarter second of silence as 16-bit mono PCM at 8 kHz.
void WriteSilence(const std::string& path)
{
    // Writes the low byte first, as WAV wants its numbers: 8000 is 0x1F40 and goes out in four
    // bytes as 40 1F 00 00.
    const auto put = [](std::ofstream& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    // 2000 samples at 8000 a second last 0.25 seconds and take 4000 bytes at two bytes a sample.
    const uint32_t samples = 2000;
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, and the samples bring it to 4036.
    put(out, 36 + samples * 2, 4);
    out << "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, 8000, 4);
    // Bytes a second: 8000 samples of 2 bytes. The next two fields have to agree with it: 2 bytes
    // a sample frame and 16 bits a sample.
    put(out, 16000, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out << "data";
    put(out, samples * 2, 4);
    out << std::string(samples * 2, '\0');
}

// A window whose main layer hands what is dropped on it to the window's imports.
class ImportingWnd : public TestWnd {
public:
    using TestWnd::TestWnd;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new MainLayer(rect); }
};

}  // namespace

// Every test starts with a plain 8 by 6 green picture on the clipboard, an empty folder for
// editable files, and preferences that save a paste in the library under the day's name without
// asking. A test that wants a question or the save panel changes the preference itself.
class ImagePasteTest : public MainLayerCommandsTest {
protected:
    void SetUp() override
    {
        // Runs first, before the lines below make use of At() and fApp.
        MainLayerCommandsTest::SetUp();
        // The layers panel the pasted picture's layer opens shows the shipped pictures.
        std::filesystem::create_directories(At("resources"));
        // This overload throws when the link can't be made, for instance because it already
        // exists, so a broken setup stops the test here.
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        // Each test process its own folder: CTest runs these tests side by side.
        fFolder = std::filesystem::path(::testing::TempDir()) / ("pastes-" + std::to_string(getpid()));
        // The process number is the same for all tests run in one process, and the system may use
        // it again later, so files of an earlier run could be lying here and would shift the
        // numbering of the names.
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        // The characters belong to fFolder, a member that outlasts TearDown, so they stay valid
        // for the whole test.
        ZavoGlobals::EditableFilesDir = fFolder.c_str();
        fApp->fPrefs.Set("ImagePasteSaveLocation", "LibraryPastedImages");
        fApp->fPrefs.Set("PasteImageWithDefaultName", true);
        // The size is part of the checks: the pictures that later take this one's place on the
        // clipboard are 2 by 2, so reading 8 by 6 back from a file tells which picture was
        // written.
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        QGuiApplication::clipboard()->setImage(picture);
    }
    void TearDown() override
    {
        // The clipboard and EditableFilesDir are shared by the whole process and outlive this
        // fixture. Both are reset so that the next test sees neither this picture nor a folder
        // that is about to be deleted.
        QGuiApplication::clipboard()->clear();
        ZavoGlobals::EditableFilesDir = "";
        std::filesystem::remove_all(fFolder);
        MainLayerCommandsTest::TearDown();
    }
    // SetUp doesn't create this folder. The paste makes it when it is missing, which is why tests
    // may delete it between rounds.
    std::filesystem::path PastedFolder() const { return fFolder / "Library" / "Pasted Images"; }
    std::filesystem::path fFolder;
};

TEST_F(ImagePasteTest, PastedPicturesAreNamedAfterTheDayAndNumbered)
{
    OpenCommandWindow();
    NewDocument();
    for (int i = 0; i < 3; ++i)
        Command(MainCommand::kEditPaste);
    // The first file carries no number and the count goes on from 2, so three pastes on one day
    // give the plain name, _2 and _3.
    const std::string base = "Image_" + Today();
    for (const std::string& name : {base + ".png", base + "_2.png", base + "_3.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / name)) << name;
    // A file that is missing or can't be decoded gives a null image of size 0 by 0, so the size
    // check fails in that case too.
    QImage written((PastedFolder() / (base + ".png")).c_str());
    EXPECT_EQ(written.size(), QSize(8, 6));
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(written.pixelColor(3, 3), QColor(10, 200, 30));
    // The folders the paste made are the user's alone.
    for (const auto& folder : {fFolder / "Library", PastedFolder()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        // st_mode also holds the file type. The mask leaves the permission bits, and 0700 means
        // read, write and search for the owner and nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

// A link left where a picture was counts as taken: the paste writes the next
// name, not through the link into the file it names.
TEST_F(ImagePasteTest, ANameHeldByADanglingLinkIsPassedOver)
{
    OpenCommandWindow();
    NewDocument();
    const std::string base = "Image_" + Today();
    // Made by hand here, because the link has to be in place before the first paste.
    std::filesystem::create_directories(PastedFolder());
    const std::filesystem::path target = fFolder / "elsewhere.png";
    // The target doesn't exist, so a check that follows links, as std::filesystem::exists does,
    // would report the name as free. The link itself has to be looked at to see that the name is
    // taken.
    std::filesystem::create_symlink(target, PastedFolder() / (base + ".png"));
    Command(MainCommand::kEditPaste);
    // A file here would mean that the paste had written through the link.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(PastedFolder() / (base + ".png")));
    EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / (base + "_2.png")));
}

// A typed name is the file's name: one PNG extension, and a slash, which no
// file name holds, written as a dash.
TEST_F(ImagePasteTest, ATypedNameGetsOnePngExtension)
{
    // An extension already typed isn't doubled, whatever its case: "logo.PNG" ends up as
    // "logo.png". In "logo 1/2" the slash turns into a dash and the extension is added, giving
    // "logo 1-2.png".
    const struct {
        const char* typed;
        const char* file;
    } kNames[] = {{"logo", "logo.png"}, {"logo.png", "logo.png"}, {"logo.PNG", "logo.png"}, {"logo 1/2", "logo 1-2.png"}};
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kNames) {
        SCOPED_TRACE(entry.typed);
        // Three of the rows expect the same "logo.png", so the file of the round before must be
        // gone. Otherwise the name would be taken, and the old file could pass for the new one.
        std::filesystem::remove_all(PastedFolder());
        // The answer is queued before the command because the alert runs inside the command, which
        // returns after the alert is closed. The callback finds the alert as layer 0 of the window
        // behind the modal panel. The casts are unchecked, so they rely on that arrangement.
        Answer(PF_ModalAnswer::Callback("alert", [&entry](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue(entry.typed, false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / entry.file));
        EXPECT_FALSE(std::filesystem::exists(PastedFolder() / "logo.png.png"));
    }
}

// The picture pasted is the one the clipboard held when Paste was chosen,
// whatever the clipboard holds by the time the name is given.
TEST_F(ImagePasteTest, ThePictureIsTakenBeforeItsNameIsAsked)
{
    const struct {
        const char* name;
        std::function<void(QClipboard*)> change;
    } kCases[] = {
        {"another picture", [](QClipboard* clipboard) { clipboard->setImage(QImage(2, 2, QImage::Format_ARGB32)); }},
        {"a text", [](QClipboard* clipboard) { clipboard->setText("no picture"); }},
    };
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(PastedFolder());
        // Put back in every round, since the callback of the round before left something else on
        // the clipboard.
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        QGuiApplication::clipboard()->setImage(picture);
        Answer(PF_ModalAnswer::Callback("alert", [&entry](PF_ModalRun& run) {
            // At this point Paste has been chosen but no name given yet, which is the moment the
            // test is about.
            entry.change(QGuiApplication::clipboard());
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue("logo", false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        // A paste that read the clipboard late would write the 2 by 2 picture in the first case
        // and would have no picture at all in the second.
        QImage written((PastedFolder() / "logo.png").c_str());
        EXPECT_EQ(written.size(), QSize(8, 6));
    }
}

// The user may choose or close another document's tab while the name is
// asked: the picture still goes into the document it was pasted in.
TEST_F(ImagePasteTest, ATabChosenWhileTheNameIsAskedLeavesThePasteInItsDocument)
{
    const struct {
        const char* name;
        int notice;
    } kCases[] = {{"another tab chosen", AppNotice::kDocumentActivated}, {"another tab closed", AppNotice::kDocumentClosed}};
    OpenCommandWindow();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(PastedFolder());
        // The document made first sits at index 0 and plays the other tab; the second one is
        // current and receives the paste. Both are marked unchanged so that closing them raises no
        // question about saving, which could use up the answer queued for the name.
        NewDocument()->fDirty = false;
        ZavoDoc* pasted = NewDocument();
        pasted->fDirty = false;
        ZavoDoc* other = Window()->DocumentAt(0);
        Answer(PF_ModalAnswer::Callback("alert", [&entry, other](PF_ModalRun& run) {
            PF_Message notice(entry.notice);
            notice.SetPtr("ZavoDoc", other);
            // Posted from inside the alert's callback, so the window hears of the other tab while
            // the paste is still waiting for its name.
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue("logo", false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        // Lets anything the paste or the notice left for the event loop run before the results are
        // checked.
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / "logo.png"));
        // A new document has one layer; the pasted picture is the second.
        EXPECT_EQ(pasted->CountLayers(), 2);
        // Closes what is left of this round, so that DocumentAt(0) in the next one is again the
        // first document that round makes. Clearing fDirty before each close keeps the save
        // question away, which would have no answer queued.
        while (Window()->CurrentDocument()) {
            Window()->CurrentDocument()->fDirty = false;
            PF_Message close(MainCommand::kFileClose);
            Window()->HandleMessage(&close);
        }
    }
}

// The same while the save panel asks where the picture goes.
TEST_F(ImagePasteTest, ATabChosenWhileTheSavePanelIsUpLeavesThePasteInItsDocument)
{
    const struct {
        const char* name;
        int notice;
    } kCases[] = {{"another tab chosen", AppNotice::kDocumentActivated}, {"another tab closed", AppNotice::kDocumentClosed}};
    OpenCommandWindow();
    // The default name stays switched on from SetUp, so the save panel is the one question and the
    // one answer queued in each round.
    fApp->fPrefs.Set("ImagePasteSaveLocation", "Prompt");
    const std::filesystem::path chosen = fFolder / "chosen.png";
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // A file left by the round before would satisfy the check below even if this paste wrote
        // nothing.
        std::filesystem::remove(chosen);
        NewDocument()->fDirty = false;
        ZavoDoc* pasted = NewDocument();
        pasted->fDirty = false;
        ZavoDoc* other = Window()->DocumentAt(0);
        Answer(PF_ModalAnswer::Callback("save", [&entry, other, chosen](PF_ModalRun& run) {
            PF_Message notice(entry.notice);
            notice.SetPtr("ZavoDoc", other);
            // The notice goes out before the path is chosen, so the change of tab falls within the
            // time the panel is up.
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            run.fChoosePath(chosen.c_str());
        }));
        Command(MainCommand::kEditPaste);
        ProcessEvents();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(chosen));
        EXPECT_EQ(pasted->CountLayers(), 2);
        while (Window()->CurrentDocument()) {
            Window()->CurrentDocument()->fDirty = false;
            PF_Message close(MainCommand::kFileClose);
            Window()->HandleMessage(&close);
        }
    }
}

// And while the picture is written behind its progress: the events that come
// in meanwhile, a tab chosen or closed among them, are served then. A close of
// the pasted document itself follows the paste, and asks to save it.
TEST_F(ImagePasteTest, ATabChosenWhileThePictureIsWrittenLeavesThePasteInItsDocument)
{
    const struct {
        const char* name;
        int notice;
        bool itsOwn;
    } kCases[] = {{"another tab chosen", AppNotice::kDocumentActivated, false},
                  {"another tab closed", AppNotice::kDocumentClosed, false},
                  {"its own tab closed", AppNotice::kDocumentClosed, true}};
    OpenCommandWindow();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(PastedFolder());
        NewDocument()->fDirty = false;
        ZavoDoc* pasted = NewDocument();
        pasted->fDirty = false;
        // The document the notice speaks of: the one being pasted into for the last case, the
        // first tab for the others.
        ZavoDoc* named = entry.itsOwn ? pasted : Window()->DocumentAt(0);
        bool served = false;
        // Queued now, it is served by the first events the paste lets in: the progress's.
        QTimer::singleShot(0, [&entry, named, &served] {
            PF_Message notice(entry.notice);
            notice.SetPtr("ZavoDoc", named);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            served = true;
        });
        if (entry.itsOwn)
            Answer(PF_ModalAnswer::Button("alert", 2));  // Cancel, when the close asks to save the pasted picture
        Command(MainCommand::kEditPaste);
        // Checked before ProcessEvents, which would serve the timer anyway. Being true here shows
        // that the event was let in during the paste itself.
        EXPECT_TRUE(served);
        ProcessEvents();
        // For the document's own close this also shows that the question about saving did come,
        // since its Cancel was queued and has been used.
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / ("Image_" + Today() + ".png")));
        // In each case the pasted document ends up current; its own close was cancelled. This is
        // an ASSERT because the next line uses the pointer, which must still belong to an open
        // document.
        ASSERT_EQ(Window()->CurrentDocument(), pasted);
        EXPECT_EQ(pasted->CountLayers(), 2);
        while (Window()->CurrentDocument()) {
            Window()->CurrentDocument()->fDirty = false;
            PF_Message close(MainCommand::kFileClose);
            Window()->HandleMessage(&close);
        }
    }
}

// A paste that writes no picture says so and leaves no file: without a
// picture on the clipboard, with one of no pixels, and when the disk takes no
// more than a few bytes.
TEST_F(ImagePasteTest, APasteThatWritesNoPictureIsReported)
{
    // Each row fills the clipboard and sets the largest file the process may write. RLIM_INFINITY
    // puts no new limit on it, while 16 bytes is too little for even the start of a PNG of 64 by
    // 64 pixels.
    const struct {
        const char* name;
        std::function<void(QClipboard*)> fill;
        rlim_t fileSizeLimit;
    } kCases[] = {
        {"no picture", [](QClipboard* clipboard) { clipboard->clear(); }, RLIM_INFINITY},
        {"a picture of no pixels", [](QClipboard* clipboard) { clipboard->setImage(QImage()); }, RLIM_INFINITY},
        {"a damaged picture",
         [](QClipboard* clipboard) {
             auto* data = new QMimeData;
             // The signature announces a PNG but no valid chunk follows, so the clipboard offers
             // an image format whose data can't be decoded.
             data->setData("image/png", QByteArray("\x89PNG\r\n\x1a\n cut short"));
             // The clipboard takes ownership of the data object, so it isn't deleted here.
             clipboard->setMimeData(data);
         },
         RLIM_INFINITY},
        {"the disk refuses",
         [](QClipboard* clipboard) { clipboard->setImage(QImage(64, 64, QImage::Format_ARGB32)); }, 16},
    };
    OpenCommandWindow();
    NewDocument();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        entry.fill(QGuiApplication::clipboard());
        Answer(PF_ModalAnswer::Button("alert", 0));
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, as the paste would see on a full
        // disk. It has to be ignored before the limit is lowered.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = saved;
        // A soft limit may not exceed the hard one, so RLIM_INFINITY comes down to rlim_max. The
        // hard limit is left alone, which is what allows the old soft limit to be set again
        // afterwards.
        tight.rlim_cur = std::min(entry.fileSizeLimit, saved.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        PF_Message paste(MainCommand::kPasteImage);
        paste.Set("clipboard", 0);
        Layer()->HandleMessage(&paste);
        // The limit holds for every file the process writes, the test's own output included, so it
        // is lifted before the first check can print anything.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the failure is told";
        // Nothing is written, nor is a layer made for it.
        const bool anyFile = std::filesystem::exists(PastedFolder()) && !std::filesystem::is_empty(PastedFolder());
        EXPECT_FALSE(anyFile);
        // One document serves all the rounds, so a layer added by any of them would also show in
        // the later counts.
        EXPECT_EQ(Window()->CurrentDocument()->CountLayers(), 1);
    }
}

// The save panel's answer carries only a path: the dropped picture, not
// whatever the general clipboard holds then, is written.
TEST_F(ImagePasteTest, ThePromptedPathReceivesThePictureTakenBeforeThePanel)
{
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("ImagePasteSaveLocation", "Prompt");
    const std::filesystem::path chosen = fFolder / "chosen.png";
    // While the panel is up the clipboard changes to a blue 2 by 2 picture; the file must still
    // come out 8 by 6.
    Answer(PF_ModalAnswer::Callback("save", [chosen](PF_ModalRun& run) {
        QImage other(2, 2, QImage::Format_ARGB32);
        other.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(other);  // the clipboard changes meanwhile
        run.fChoosePath(chosen.c_str());
    }));
    PF_Message paste(MainCommand::kPasteImage);
    paste.Set("clipboard", 0);
    Layer()->HandleMessage(&paste);
    QImage written(chosen.c_str());
    EXPECT_EQ(written.size(), QSize(8, 6));
}

// Without a folder of its own the picture goes where the save panel says; the
// panel proposes the name with one PNG extension.
TEST_F(ImagePasteTest, TheSavePanelProposesTheNameWithOnePngExtension)
{
    // Repeated extensions are reduced to one: "logo.png.png" is proposed as "logo.png". In the
    // "Prompt" row no name is asked for even though the default name is switched off below, and
    // the panel proposes the day's name.
    const struct {
        const char* location;
        const char* typed;  // null: no name is asked for
        std::string proposed;
    } kCases[] = {
        {"Prompt", nullptr, "Image_" + Today() + ".png"},
        {"", "logo", "logo.png"},
        {"", "logo.png", "logo.png"},
        {"", "logo.png.png", "logo.png"},
    };
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed ? entry.typed : entry.location);
        fApp->fPrefs.Set("ImagePasteSaveLocation", entry.location);
        if (const char* typed = entry.typed) {
            Answer(PF_ModalAnswer::Callback("alert", [typed](PF_ModalRun& run) {
                PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
                auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
                alert->TextField()->SetValue(typed, false, false);
                alert->OnKeyDown(-1, 0, 0);
            }));
        }
        // Stays empty if the panel never comes up, and then matches none of the expected names.
        std::string proposed;
        Answer(PF_ModalAnswer::Callback("save", [&proposed](PF_ModalRun& run) {
            auto* panel = static_cast<QFileDialog*>(run.fPanel);
            // value(0) gives an empty string when nothing is selected, where indexing would be
            // invalid. filename() drops the folder, which this test doesn't check.
            proposed = std::filesystem::path(panel->selectedFiles().value(0).toStdString()).filename();
            // The proposal is all that is wanted, so the panel is cancelled and the round chooses
            // no path.
            run.fCancel();
        }));
        PF_Message paste(MainCommand::kPasteImage);
        paste.Set("clipboard", 0);
        Layer()->HandleMessage(&paste);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(proposed, entry.proposed);
    }
}

// However many files, layers and questions a drop, an import or a paste takes,
// one Undo gives back the document from before it and one Redo the one after.
TEST_F(ImagePasteTest, EachGestureIsOneUndoStep)
{
    fWindow = new ImportingWnd(PF_Rect(0, 0, 1023, 767));
    fWindow->Show();
    ZavoDoc* doc = NewDocument();
    QList<QUrl> pictures;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(At(name).c_str()));
        pictures.append(QUrl::fromLocalFile(At(name).c_str()));
    }
    PsdBuilder layered;
    for (const char* name : {"back", "front"}) {
        PsdLayerSpec layer;
        layer.bottom = layer.right = 2;
        // Channel -1 is the transparency and 0 to 2 are red, green and blue. Four bytes a channel
        // cover the 2 by 2 pixels of the layer.
        for (int16_t channel : {-1, 0, 1, 2})
            layer.channels.push_back({channel, {200, 100, 50, 25}});
        layer.name = name;
        layered.layers.push_back(layer);
    }
    // The stream is a temporary, closed at the end of this statement. The file is therefore
    // complete before its time is set back, and no late write can make it look new again.
    std::ofstream(At("layered.psd"), std::ios::binary) << layered.Bytes();
    // A file written this moment may still be growing: its reader waits for it to settle.
    std::filesystem::last_write_time(At("layered.psd"), std::filesystem::last_write_time(At("layered.psd")) -
                                                            std::chrono::hours(1));
    WriteSilence(At("silence.wav"));
    // If each picture took a step of its own, this drop alone would fill the history. One Undo
    // must still reach the document from before it.
    QList<QUrl> many;
    for (int i = 0; i < ZavoDoc::kUndoLevels; ++i)
        many.append(pictures[i % pictures.size()]);
    const PF_Rect view = Layer()->fViews[0]->Frame();
    // The middle of the first view, shifted by the main layer's origin. With a layer at 20 and a
    // view from 100 to 500, x is 20 + 300 = 320.
    const QPoint canvas(Layer()->Frame().left + (view.left + view.right) / 2,
                        Layer()->Frame().top + (view.top + view.bottom) / 2);
    // Qt announces a drag with an enter event before the drop, and the same order is kept here.
    // sendEvent returns after the event is handled, so the data may live on the caller's stack;
    // the events don't own it.
    const auto drop = [this, canvas](QMimeData& data) {
        auto* content = static_cast<QWidget*>(Window()->fSystemWindow);
        QDragEnterEvent enter(canvas, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &enter);
        QDropEvent event(QPointF(canvas), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &event);
    };
    const auto dropFiles = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        drop(data);
    };
    const auto import = [&](int command, const QList<QUrl>& urls) {
        auto* list = new PF_Message;  // the import message takes it
        // The paths travel as the names of the entries, with an empty value for each.
        for (const QUrl& url : urls)
            list->Set(url.toLocalFile().toStdString().c_str(), "");
        PF_Message message(command);
        message.Set("path", list);
        Window()->HandleMessage(&message);
    };
    const auto typeName = [this] {
        // Switched off for this one paste and on again after it, since the other pastes in the
        // table have no answer queued for a name.
        fApp->fPrefs.Set("PasteImageWithDefaultName", false);
        Answer(PF_ModalAnswer::Callback("alert", [](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue("logo", false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        fApp->fPrefs.Set("PasteImageWithDefaultName", true);
    };
    const struct {
        const char* name;
        std::function<void()> gesture;
    } kCases[] = {
        {"a drop of three pictures", [&] { dropFiles(pictures); }},
        {"a drop of a layered file imported layer by layer",
         [&] {
             Answer(PF_ModalAnswer::Button("alert", 0));  // individually
             // A plain picture goes in with the layered file, so the question about its layers
             // falls inside a drop that also adds something else.
             dropFiles({pictures[0], QUrl::fromLocalFile(At("layered.psd").c_str())});
         }},
        {"a drop of as many pictures as the history holds steps", [&] { dropFiles(many); }},
        {"a General Import of three pictures", [&] { import(MainCommand::kImportAny, pictures); }},
        {"a General Import whose sound is cancelled midway",
         [&] {
             // Cancels the sound's decode at the first pass of its progress; the
             // bar that counts the files off is left alone.
             QTimer cancel;
             // The timer runs at every pass of the event loop, including those the progress makes
             // during the import. Widgets of other kinds, or hidden ones, give a null window, and
             // the inner loop then does nothing. The dialog is picked by its message, which is
             // checked for null before it is read. The timer is local to this case and stops when
             // the case ends.
             QObject::connect(&cancel, &QTimer::timeout, [] {
                 for (QWidget* widget : QApplication::topLevelWidgets()) {
                     auto* view = dynamic_cast<PFi_ContentView*>(widget);
                     PF_Wnd* shown = view && widget->isVisible() ? view->Window() : nullptr;
                     for (int i = 0; shown && i < shown->LayerCount(); ++i) {
                         auto* progress = dynamic_cast<PF_ProgressDialog*>(shown->LayerAt(i));
                         if (progress && progress->fCancellable && progress->fProgressMessage &&
                             std::string(progress->fProgressMessage->Buffer()) == "Reading: silence.wav") {
                             PF_Message request(PF_ProgressDialog::kCancelRequested);
                             progress->HandleMessage(&request);
                         }
                     }
                 }
             });
             cancel.start(0);
             import(MainCommand::kImportAny,
                    {pictures[0], QUrl::fromLocalFile(At("silence.wav").c_str()), pictures[1]});
             // The sound stands between two pictures. Its name must be missing from the layers,
             // while b.png, which comes after it, must be there.
             EXPECT_EQ(Outline(doc, false).find("silence"), std::string::npos);
             EXPECT_NE(Outline(doc, false).find("b.png"), std::string::npos) << "the import went on after the sound";
         }},
        {"an Import Image of three pictures", [&] { import(MainCommand::kImportImage, pictures); }},
        {"a picture pasted", [&] { Command(MainCommand::kEditPaste); }},
        {"a picture pasted under the name typed", typeName},
        {"a picture dragged from another program",
         [&] {
             // Image data without any file address, so there is no path to import and the picture
             // itself has to be taken.
             QMimeData data;
             QImage picture(4, 4, QImage::Format_ARGB32);
             picture.fill(Qt::blue);
             data.setImageData(picture);
             drop(data);
         }},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // Taken with the current layer starred, because Undo has to restore the selection as well
        // as the layers.
        const std::string before = Outline(doc, true);
        const std::string layersBefore = Outline(doc, false);
        const int steps = doc->fUndoCount;
        entry.gesture();
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        const std::string after = Outline(doc, false);
        // Without a change the Undo and Redo checks below would pass for a gesture that did
        // nothing.
        EXPECT_NE(after, layersBefore);
        EXPECT_EQ(doc->fUndoCount, steps + 1) << after;
        Command(MainCommand::kEditUndo);
        EXPECT_EQ(Outline(doc, true), before);
        Command(MainCommand::kEditRedo);
        // Compared without the star, so Redo is held to the layers and not to which of them is
        // current.
        EXPECT_EQ(Outline(doc, false), after);
        // Nothing is left to redo, so the single Redo brought back the whole gesture.
        EXPECT_FALSE(doc->IsRedoable());
        // Takes the gesture back once more, so that the next case starts from the same layers.
        Command(MainCommand::kEditUndo);
    }
}
