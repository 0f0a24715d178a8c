/*
 * Tests how ZavoDocController opens, saves, autosaves and gathers documents. ScriptedHost gives
 * the answers of panels and alerts and records the dialogs, timers and serving rounds the
 * controller asks for, while a Folder per test holds the files. Loading and writing happen on
 * worker threads as the main thread serves them, so many checks count those rounds or wait for a
 * worker to end. Results are judged by the bytes on disk, by Python's zipfile or by loading them
 * into a fresh ZavoDoc. Error records come back through raw out pointers, which Adopt takes over.
 */
#include "zavodoccontroller.h"

#include "controllertestsupport.h"
#include "filesizelimit.h"
#include "imagelayeralerts.h"
#include "pf_error.h"
#include "pf_handler.h"
#include "pf_message.h"
#include "pf_mainthreadhandoff.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owns a new temporary directory and removes it with all its content. Tests declare it first, so
// it is destroyed last, after the controller and documents that use files in it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the final name over the X characters, so it needs a writable array and
        // not a string literal.
        char pattern[] = "/tmp/zavo-docfiles-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    // remove_all deletes symbolic links without following them, so the tests may link the folder
    // into itself.
    ~Folder() { fs::remove_all(fPath); }
    // Joins names only. Nothing is created, and the name may lead through subfolders that do not
    // exist yet.
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// The bytes of a file. One that does not exist reads as an empty string, so comparing with
// non-empty text also proves that the file is there.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text)
{
    // An output stream creates the file but not its folders, so these come first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The document takes the layer in; the returned pointer is for setting further properties on it
// and must not be deleted by the caller.
ZavoLayer* AddLayer(ZavoDoc& doc, const char* name)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
    layer->fName = name;
    doc.AddLayer(layer);
    return layer;
}

// A document of `layers` vector layers, saved as a bare project at `path`.
void SaveDocument(const std::string& path, int layers = 2)
{
    ZavoDoc doc;
    for (int i = 0; i < layers; ++i)
        AddLayer(doc, ("Layer " + std::to_string(i)).c_str());
    // A fatal assertion in a helper ends only the helper. The calling test goes on and fails at
    // its own checks.
    ASSERT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
}

// The start-up registrations of the application.
void RegisterStartUpTypes(ZavoDocController& controller)
{
    // Type 2 is left out, which UnregisteredTypeWritesACopy relies on, and the five entries are
    // the five types SaveAsOutcomes counts in the panel.
    for (int type : {1, 3, 10, 12, 20})
        controller.registerDocumentType("type", PF_DocumentFormat::FileExtensionForType(type, false).Buffer(), type,
                                        type == 1 || type == 10);
}

// Takes ownership of a record handed out through a raw pointer, so that it is freed even when an
// assertion ends the test. Null stays null.
std::unique_ptr<PF_Error> Adopt(PF_Error* error)
{
    return std::unique_ptr<PF_Error>(error);
}

// Names of the entries of a zip, as Python's zipfile reads them.
std::string ZipNames(const std::string& path)
{
    // The path goes to Python as an argument in single quotes, so spaces in it do no harm, but it
    // must not hold a single quote itself. print ends the list with a newline, which expected
    // values include.
    const std::string command =
        "python3 -c 'import sys, zipfile; print(\",\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

// Answers the missing-media question on the main thread, pointing at `fFound`.
class MissingMediaAnswer : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        ++fAsked;
        // Noted while the question is being handled, because the test's own checks run later on
        // the main thread and could not tell.
        fOnMainThread = PF_MainThreadHandoff::IsMainThread();
        // The answer travels back through a pointer in the message: the asking side owns the path
        // and reads it after this returns.
        if (auto* path = static_cast<PF_Path*>(message->GetPtr("locatePath")))
            *path = fFound.c_str();
    }
    std::string fFound;
    int fAsked = 0;
    bool fOnMainThread = false;
};

// The first entry of a zip, as Python's zipfile reads it.
std::string ZipFirstEntry(const std::string& path)
{
    // The entry goes out through the binary side of stdout, so Python neither re-encodes the bytes
    // nor adds a newline.
    const std::string command = "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                "sys.stdout.buffer.write(z.read(z.namelist()[0]))' '" +
                                path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n = 0;
    // Counted reads keep zero bytes, which the line reading in ZipNames would cut at.
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (pipe)
        pclose(pipe);
    return out;
}

// Returns when the controller has no autosave document any more. The worker clears that pointer
// shortly before its task ends, so a test that needs the task finished also waits for fResult.
// There is no time limit: a worker that hangs hangs the test.
void WaitForAutosave(const ZavoDocController& controller)
{
    while (controller.fAutosaveDocument.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The loader settings are application-wide: every test gives them back as it found them.
class LoaderSettingsKept : public ::testing::Test {
protected:
    // Runs after a fatal assertion too, so a failing test does not pass its settings on to the
    // next one.
    void TearDown() override
    {
        ZavoGlobals::AllowMissingMediaAlerts = fAllowMissingMediaAlerts;
        ZavoGlobals::DocumentSearchPath = fDocumentSearchPath;
        ZavoGlobals::AdditionalSearchPaths = fAdditionalSearchPaths;
        ImageLayerAlerts::gAllowPSDAlerts = fAllowPSDAlerts;
    }

private:
    // The members are initialized when the fixture is constructed. GoogleTest builds a new one for
    // each test, so they hold the values from just before the test body.
    bool fAllowPSDAlerts = ImageLayerAlerts::gAllowPSDAlerts;
    bool fAllowMissingMediaAlerts = ZavoGlobals::AllowMissingMediaAlerts;
    PF_Path fDocumentSearchPath = ZavoGlobals::DocumentSearchPath;
    int fAdditionalSearchPaths = ZavoGlobals::AdditionalSearchPaths;
};

using ZavoDocControllerOpen = LoaderSettingsKept;
using ZavoDocControllerSave = LoaderSettingsKept;
using ZavoDocControllerAutosave = LoaderSettingsKept;
using ZavoDocControllerGather = LoaderSettingsKept;

}  // namespace

// ---- Opening ----

TEST_F(ZavoDocControllerOpen, LoadsOnAWorkerWhileTheMainThreadAnswersQuestions)
{
    // The saved document names an image that is then deleted, while the same content lies under
    // another path. The load can finish with the new path only if the worker's question gets an
    // answer.
    Folder folder;
    const std::string image = folder.File("media/face.png");
    Write(image, "png");
    const std::string path = folder.File("Scene.zavoproj");
    {
        ZavoDoc doc;
        AddLayer(doc, "face")->fHsvImagePath = image.c_str();
        ASSERT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    }
    const std::string moved = folder.File("elsewhere/face2.png");
    Write(moved, "png");
    fs::remove(image);

    ScriptedHost host;
    MissingMediaAnswer answer;
    answer.fFound = moved;
    ZavoGlobals::SetMissingMediaHandler(&answer);
    ZavoDocController controller;
    // Starts as true so that the false expected below shows the call wrote it.
    bool checkForUpdates = true;
    PF_Error* raw = nullptr;
    ImageLayerAlerts::gAllowPSDAlerts = false;  // as the user's ticked check box leaves it
    // No window, so no dialog: the question must still reach the main thread.
    std::unique_ptr<ZavoDoc> doc(controller.openDocumentInternal(PF_Path(path.c_str()), nullptr, &checkForUpdates, &raw));
    // The handler is a local object behind a global pointer, so the pointer is cleared before any
    // assertion can leave the test.
    ZavoGlobals::SetMissingMediaHandler(nullptr);
    EXPECT_EQ(raw, nullptr);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->fLoadError);
    EXPECT_FALSE(checkForUpdates);
    EXPECT_EQ(answer.fAsked, 1);
    EXPECT_TRUE(answer.fOnMainThread);
    // At least one round of serving the worker took place, which is how the question got across.
    EXPECT_GT(host.fServes, 0);
    // The answer replaced the stored path in the layer; the document is not merely loaded with a
    // dead one.
    EXPECT_EQ(doc->Layer(0)->fHsvImagePath, PF_Path(moved.c_str()));
    EXPECT_TRUE(host.fEvents.empty());
    EXPECT_TRUE(host.fAlerts.empty());
    ASSERT_FALSE(controller.fDocuments.empty());
    // An opened document is entered in the controller's list, while the caller holds the owning
    // pointer.
    EXPECT_EQ(controller.fDocuments.back(), doc.get());
    // The loader settings are reset after the open; Photoshop alerts are back on.
    EXPECT_FALSE(ZavoGlobals::AllowMissingMediaAlerts);
    EXPECT_TRUE(ZavoGlobals::DocumentSearchPath.IsEmpty());
    EXPECT_TRUE(ImageLayerAlerts::gAllowPSDAlerts);
}

// The worker is still running when the idle work fails: the main thread goes on
// serving it until it ends, then reports the failure.
TEST_F(ZavoDocControllerOpen, AFailingIdleWaitsForTheWorker)
{
    // Three things must hold together: the exception from the idle work reaches the caller, it
    // does so only after the worker has ended, and the worker still gets its answer in between.
    Folder folder;
    const std::string path = folder.File("Scene.zavoproj");
    {
        ZavoDoc doc;
        AddLayer(doc, "face")->fHsvImagePath = folder.File("missing.png").c_str();
        ASSERT_EQ(doc.Save(path.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    }
    ScriptedHost host;
    MissingMediaAnswer answer;  // the worker waits for this answer
    ZavoGlobals::SetMissingMediaHandler(&answer);
    // openDocumentAsync is called directly here, so the test switches the question on itself.
    // TearDown puts the setting back.
    ZavoGlobals::AllowMissingMediaAlerts = true;
    ZavoDocController controller;
    int idles = 0;
    EXPECT_THROW(controller.openDocumentAsync(PF_Path(path.c_str()), false,
                                              [&] {
                                                  // Only the first round throws. Later rounds return
                                                  // normally, so the exception that arrives is the one
                                                  // kept from the first.
                                                  if (++idles == 1)
                                                      throw std::runtime_error("idle failed");
                                              }),
                 std::runtime_error);
    ZavoGlobals::SetMissingMediaHandler(nullptr);
    // The worker cannot end without this answer, so a count of one shows that the main thread went
    // on serving after the failure.
    EXPECT_EQ(answer.fAsked, 1);
    EXPECT_GE(idles, 1);
}

TEST_F(ZavoDocControllerOpen, WithAWindowTheProgressDialogRuns)
{
    Folder folder;
    const std::string path = folder.File("Big.zavoproj");
    SaveDocument(path, 400);
    ScriptedHost host;
    ZavoDocController controller;
    PF_Wnd* window = reinterpret_cast<PF_Wnd*>(&host);  // only passed through
    bool checkForUpdates = false;
    std::unique_ptr<ZavoDoc> doc(controller.openDocumentInternal(PF_Path(path.c_str()), window, &checkForUpdates, nullptr));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->CountLayers(), 400);
    // One begin and one end: the dialog is opened once and closed again.
    ASSERT_EQ(host.fEvents.size(), 2u);
    EXPECT_EQ(host.fEvents[0], "begin Opening document | Opening: Big.zavoproj");  // the file's name alone
    EXPECT_EQ(host.fEvents[1], "end");
    EXPECT_EQ(host.fServes, host.fSessions);  // every round serves the hand-off and the dialog
}

TEST_F(ZavoDocControllerOpen, NewerVersionQuestion)
{
    Folder folder;
    const std::string path = folder.File("newer.zavoproj");
    // Version 1041 brings the question up, while the file with version 1040 in the next test
    // causes no alert.
    Write(path, R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1041,"layers":[{"type":"MeshLayer","name":"a"}]})");
    const struct {
        const char* name;
        int answer;
        bool failed;
        bool checkForUpdates;
    } cases[] = {
        {"continue", 0, false, false},
        {"check for updates", 1, true, true},
        {"cancel", 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.fAlertAnswer = c.answer;
        ZavoDocController controller;
        // Starts as the opposite of the expected value, so a call that leaves it alone fails in
        // every case.
        bool checkForUpdates = !c.checkForUpdates;
        // A non-null marker that is never dereferenced. Finding null afterwards proves that the
        // call cleared the pointer, even for the answers that fail the load.
        PF_Error* raw = reinterpret_cast<PF_Error*>(1);
        std::unique_ptr<ZavoDoc> doc(controller.openDocumentInternal(PF_Path(path.c_str()), nullptr, &checkForUpdates, &raw));
        EXPECT_EQ(raw, nullptr);
        // A refused load still hands back a document; fLoadError tells it from a usable one.
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->fLoadError, c.failed);
        EXPECT_EQ(checkForUpdates, c.checkForUpdates);
        ASSERT_EQ(host.fAlerts.size(), 1u);
        // The buttons are numbered from 0 in the order of the cases: continue, check for updates,
        // cancel.
        EXPECT_EQ(host.fAlerts[0].fButtonCount, 3);
        EXPECT_EQ(host.fAlerts[0].fMessage, "File version is newer.");
        EXPECT_EQ(host.fAlerts[0].fButton2, "Check For Updates...");
        // Only the returned document is listed; the first one of a Continue is gone.
        EXPECT_EQ(controller.fDocuments, std::vector<ZavoDoc*>{doc.get()});
        if (!c.failed) {
            EXPECT_EQ(doc->CountLayers(), 1);
        }
    }
}

TEST_F(ZavoDocControllerOpen, OtherFailuresComeBackWithoutAnAlert)
{
    // Each broken file is loaded twice, once by a plain ZavoDoc and once through the controller.
    // Both must give the same record, so the controller passes the model's error on unchanged and
    // leaves showing it to the caller.
    Folder folder;
    const std::string good = folder.File("good.zavo");
    {
        ZavoDoc doc;
        AddLayer(doc, "a");
        ASSERT_EQ(doc.Save(good.c_str(), 1, nullptr, false, nullptr, 0, false, false), 0);
    }
    std::string truncated = Read(good);
    // The front half of a valid file: the beginning looks right, but the rest is gone.
    truncated.resize(truncated.size() / 2);
    Write(folder.File("truncated.zavo"), truncated);
    std::string flipped = Read(good);
    // Damages bytes 40, 47, 54 and so on and leaves the first 40 alone. XOR with a non-zero value
    // changes every byte it touches, and the length stays the same.
    for (size_t i = 40; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    Write(folder.File("flipped.zavo"), flipped);
    Write(folder.File("bad.zavoproj"), "{\"mime_type\": ");
    // Well-formed JSON of a known version that fails only because it has no layers.
    Write(folder.File("nolayers.zavoproj"), R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1040,"layers":[]})");

    for (const char* name : {"missing.zavo", "truncated.zavo", "flipped.zavo", "bad.zavoproj", "nolayers.zavoproj"}) {
        SCOPED_TRACE(name);
        ScriptedHost host;
        ZavoDocController controller;
        const PF_Path path(folder.File(name).c_str());
        // The record the model gives for this file, read directly.
        ZavoDoc direct;
        PF_Error* directRaw = nullptr;
        // Fatal, because without a failing direct load there would be no record to compare with.
        ASSERT_FALSE(direct.Load(path.Buffer(), true, false, &directRaw));
        const auto expected = Adopt(directRaw);
        ASSERT_TRUE(expected);

        bool checkForUpdates = true;
        PF_Error* raw = nullptr;
        std::unique_ptr<ZavoDoc> doc(controller.openDocumentInternal(path, nullptr, &checkForUpdates, &raw));
        const auto error = Adopt(raw);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->fLoadError);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), expected->Code());
        EXPECT_EQ(error->Domain(), expected->Domain());
        EXPECT_EQ(error->Reason(), expected->Reason());
        EXPECT_TRUE(host.fAlerts.empty());
        EXPECT_FALSE(checkForUpdates);
        // A document that failed to load is still on the list until it is closed. Closing takes it
        // off, and the unique_ptr remains the owner.
        controller.closeDocument(doc.get());
        EXPECT_TRUE(controller.fDocuments.empty());
    }
}

// ---- Saving ----

// The worker writes the document the windows draw: while it runs, the dialog
// is drawn and the windows' events wait.
TEST_F(ZavoDocControllerSave, DialogOnlyAfterASlowSave)
{
    // The duration of the last save, kept in fSaveTime, decides whether a dialog appears. The
    // values lie on both sides of the limit: 2 gives none, 3 gives one.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    for (int lastSave : {0, 2, 3, 10}) {
        SCOPED_TRACE(lastSave);
        // The host is shared by the four rounds, so its records are emptied for each.
        host.fEvents.clear();
        host.fServes = host.fSessions = host.fRefreshes = 0;
        ZavoDoc doc;
        for (int i = 0; i < 400; ++i)
            AddLayer(doc, "a");
        doc.fSaveTime = lastSave;
        doc.SetDirty();
        const std::string path = folder.File("Scene" + std::to_string(lastSave) + ".zavo");
        ASSERT_TRUE(controller.saveDocument(&doc, nullptr, path.c_str(), 1, "", false, nullptr, 0, false, nullptr));
        EXPECT_EQ(host.fEvents.size(), lastSave >= 3 ? 2u : 0u);
        if (lastSave >= 3) {
            EXPECT_EQ(host.fEvents[0], "begin Saving document | Saving: Scene" + std::to_string(lastSave) + ".zavo");
        }
        // A session would let the windows' events run and change the document under the worker.
        // Opening differs: there every serving round also runs a session.
        EXPECT_EQ(host.fSessions, 0);
        // With a dialog every serving round redraws it; without one nothing is drawn at all.
        EXPECT_EQ(host.fRefreshes, lastSave >= 3 ? host.fServes : 0);
        EXPECT_EQ(doc.Path(), PF_Path(path.c_str()));
        EXPECT_FALSE(doc.fDirty);
        // The duration stored in the metadata is the same one the document now holds, which the
        // next save goes by.
        EXPECT_EQ(doc.Metadata().GetInt("save_time"), doc.fSaveTime);
        ZavoDoc back;
        EXPECT_TRUE(back.Load(path.c_str(), true, false, nullptr));
    }
}

// A copy (the one a second renderer reads) is written on the worker as a save
// is, with the same progress rule, and the document stays what it was.
TEST_F(ZavoDocControllerSave, ACopyIsWrittenOnTheWorkerAndLeavesTheDocumentAsItWas)
{
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 400; ++i)
        AddLayer(doc, "a");
    // A path that is never written to; it only has to be unchanged at the end.
    doc.SetPath("/somewhere/Original.zavo");
    doc.fSaveTime = 10;
    doc.SetDirty();
    const std::string copy = folder.File("Original - Render 1.zavo");
    ASSERT_TRUE(controller.saveCopy(&doc, nullptr, copy.c_str(), 1, "Rendersave"));
    // The document's fSaveTime of 10 is over the limit, so the copy gets its dialog: one begin and
    // one end.
    ASSERT_EQ(host.fEvents.size(), 2u);
    EXPECT_EQ(host.fEvents[0], "begin Saving document | Saving: Original - Render 1.zavo");
    EXPECT_EQ(host.fRefreshes, host.fServes);
    EXPECT_EQ(doc.Path(), "/somewhere/Original.zavo");
    // Writing a copy does not count as a save of the document, so the duration measured for it is
    // not taken over.
    EXPECT_EQ(doc.fSaveTime, 10);
    ZavoDoc back;
    EXPECT_TRUE(back.Load(copy.c_str(), true, false, nullptr));
}

TEST_F(ZavoDocControllerSave, UnregisteredTypeWritesACopy)
{
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    AddLayer(doc, "a");
    doc.SetPath("/somewhere/Original.zavo");
    const std::string copy = folder.File("Copy.zavox");
    // Type 2 is not registered, so the file is written but the document does not move to it,
    // unlike the saves with type 1 in the other tests.
    ASSERT_TRUE(controller.saveDocument(&doc, nullptr, copy.c_str(), 2, "", false, nullptr, 0, false, nullptr));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(doc.Path(), "/somewhere/Original.zavo");
}

TEST_F(ZavoDocControllerSave, FailuresKeepThePreviousFile)
{
    // A good file is saved first, then the document grows, so a failed save that touched the file
    // would show as a difference in its bytes.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    const std::string path = folder.File("Scene.zavo");
    ZavoDoc doc;
    for (int i = 0; i < 50; ++i)
        AddLayer(doc, "layer");
    ASSERT_TRUE(controller.saveDocument(&doc, nullptr, path.c_str(), 1, "", false, nullptr, 0, false, nullptr));
    const std::string good = Read(path);
    for (int i = 0; i < 200; ++i)
        AddLayer(doc, "more");
    doc.SetDirty();

    const struct {
        const char* name;
        // The full disk case aims at the good file itself; the other two aim at places where
        // nothing can be created.
        std::string path;
        rlim_t limit;  // 0: none
    } failures[] = {
        {"full disk", path, 2000},
        {"read-only file system", "/proc/zavo-controller-test/Scene.zavo", 0},
        {"missing folder", folder.File("no/such/folder/Scene.zavo"), 0},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        PF_Error* raw = nullptr;
        bool saved = true;
        {
            // The limit applies to the whole process, so it is held just for the save. Cases with
            // 0 create none.
            std::unique_ptr<FileSizeLimit> limit;
            if (failure.limit)
                limit = std::make_unique<FileSizeLimit>(failure.limit);
            saved = controller.saveDocument(&doc, nullptr, failure.path.c_str(), 1, "", false, nullptr, 0, false, &raw);
        }
        const auto error = Adopt(raw);
        EXPECT_FALSE(saved);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), 1);
        EXPECT_EQ(error->Domain(), "ZavoDocControllerErrorDomain");
        EXPECT_EQ(error->Reason(),
                  "The file may be marked read-only, or you may be trying to save to a read-only disk.");
        // The changes are still unsaved, and the document keeps the path of its last good save, so
        // the user can try again.
        EXPECT_TRUE(doc.fDirty);
        EXPECT_EQ(doc.Path(), PF_Path(path.c_str()));
        EXPECT_EQ(Read(path), good);
        // In the full disk case the target is the earlier file, which must exist; at any other
        // path nothing may have appeared.
        EXPECT_FALSE(fs::exists(failure.path) && failure.path != path);
    }
    // The earlier file is the only entry, so the failed saves left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(ZavoDocControllerSave, SaveAsRefusesThePathOfAnOpenDocument)
{
    // Neither path exists on disk. The refusal rests on the paths the open documents hold, not on
    // a file being there.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc other;
    other.SetPath(folder.File("Other.zavo").c_str());
    ZavoDoc doc;
    AddLayer(doc, "a");
    doc.SetPath(folder.File("Mine.zavo").c_str());
    doc.SetName("Mine.zavo");
    controller.fDocuments = {&other, &doc};
    // The document's own path is refused as well, since the document itself is on the list of open
    // ones.
    for (const char* name : {"Other.zavo", "Mine.zavo"}) {
        SCOPED_TRACE(name);
        host.fAlerts.clear();
        host.fPanelPath = folder.File(name);
        PF_Error* raw = nullptr;
        EXPECT_FALSE(controller.saveAs(&doc, nullptr, "", nullptr, &raw));
        const auto error = Adopt(raw);
        ASSERT_TRUE(error);
        // The same code as a cancelled panel: to the caller the save did not take place, and the
        // alert has already given the reason.
        EXPECT_EQ(error->Code(), -17);
        EXPECT_EQ(error->Reason(), "Save cancelled");
        ASSERT_EQ(host.fAlerts.size(), 1u);
        EXPECT_EQ(host.fAlerts[0].fMessage, "This document could not be saved!");
        EXPECT_EQ(host.fAlerts[0].fExplanation,
                  PF_String("An existing document named \"") + name + "\" is currently open.");
        EXPECT_FALSE(fs::exists(folder.File(name)));
        EXPECT_EQ(doc.Path(), PF_Path(folder.File("Mine.zavo").c_str()));
    }
    // Nothing may stay pending for a save that was refused.
    EXPECT_FALSE(controller.fSaveAsCompletion);
}

// Another spelling of an open document's file is still that document: a link to it,
// a link to its folder, "." or a doubled slash. Neither its file nor the saved
// document changes, saved or not yet saved.
TEST_F(ZavoDocControllerSave, SaveAsKnowsAnOpenDocumentByAnyName)
{
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    const std::string other = folder.File("b.zavo");
    SaveDocument(other, 1);
    const std::string otherFile = Read(other);
    ZavoDoc saved;
    saved.SetPath(other.c_str());
    ZavoDoc unsaved;
    // This document has a path but no file. The last two spellings lead to it, so they can only be
    // recognized by their folder and name, not by comparing existing files.
    unsaved.SetPath(folder.File("new.zavo").c_str());
    ZavoDoc doc;
    AddLayer(doc, "a");
    doc.SetPath(folder.File("a.zavo").c_str());
    controller.fDocuments = {&saved, &unsaved, &doc};
    fs::create_symlink(other, folder.File("link.zavo"));
    // The link leads back to the folder that holds it, so "linked folder/b.zavo" is b.zavo itself.
    fs::create_directory_symlink(folder.Path(), folder.File("linked folder"));

    const std::string spellings[] = {
        folder.File("link.zavo"),       folder.Path() + "/./b.zavo",        folder.Path() + "//b.zavo",
        folder.File("linked folder/b.zavo"), folder.Path() + "/./new.zavo", folder.File("linked folder/new.zavo"),
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        host.fAlerts.clear();
        host.fPanelPath = spelling;
        PF_Error* raw = nullptr;
        EXPECT_FALSE(controller.saveAs(&doc, nullptr, "", nullptr, &raw));
        const auto error = Adopt(raw);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), -17);
        ASSERT_EQ(host.fAlerts.size(), 1u);
        EXPECT_EQ(host.fAlerts[0].fMessage, "This document could not be saved!");
        // The refusal came before any writing: the other document's bytes are the same.
        EXPECT_EQ(Read(other), otherFile);
        EXPECT_FALSE(fs::exists(folder.File("new.zavo")));
        EXPECT_EQ(doc.Path(), PF_Path(folder.File("a.zavo").c_str()));
    }

    // A name beside them that no open document has is saved.
    host.fAlerts.clear();
    // The "/./" form again, this time with a free name, which shows that the refusals above are
    // due to the document and not to the spelling.
    host.fPanelPath = folder.Path() + "/./c.zavo";
    EXPECT_TRUE(controller.saveAs(&doc, nullptr, "", nullptr, nullptr));
    EXPECT_TRUE(host.fAlerts.empty());
    EXPECT_TRUE(fs::exists(folder.File("c.zavo")));
    EXPECT_EQ(Read(other), otherFile);
}

TEST_F(ZavoDocControllerSave, SaveAsOutcomes)
{
    // One document goes through the outcomes in turn: cancelled, failed, saved with a chosen type,
    // saved by its extension, and no document. The order matters, because each step starts from
    // the path and name the one before left.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 100; ++i)
        AddLayer(doc, "layer");
    const std::string original = folder.File("Scene.zavo");
    ASSERT_TRUE(controller.saveDocument(&doc, nullptr, original.c_str(), 1, "", false, nullptr, 0, false, nullptr));
    doc.SetName("Scene.zavo");
    doc.SetDirty();

    // Cancelled: nothing changes.
    PF_Error* raw = nullptr;
    // No panel path has been scripted yet, and the host answers that as a cancelled panel.
    EXPECT_FALSE(controller.saveAs(&doc, nullptr, "", nullptr, &raw));
    EXPECT_EQ(Adopt(raw)->Code(), -17);
    ASSERT_EQ(host.fPanels.size(), 1u);
    // The panel proposes the document's present name.
    EXPECT_EQ(host.fPanels[0].fName, "Scene.zavo");
    // Without the format choice the panel is offered no types.
    EXPECT_TRUE(host.fPanels[0].fTypes.empty());

    // Failed (a clean document too): confirmed, the record tells, and the
    // document keeps its path and name.
    host.fPanelPath = folder.File("Renamed.zavo");
    for (bool dirty : {true, false}) {
        SCOPED_TRACE(dirty ? "dirty" : "clean");
        doc.fDirty = dirty;
        raw = nullptr;
        bool confirmed = false;
        {
            const FileSizeLimit limit(1000);
            // The return value tells whether the user confirmed the panel, not whether the file
            // was written. A failed write therefore gives true together with an error record, and
            // callers have to look at both.
            confirmed = controller.saveAs(&doc, nullptr, "", nullptr, &raw);
        }
        const auto error = Adopt(raw);
        EXPECT_TRUE(confirmed);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Code(), 1);
        EXPECT_EQ(doc.Path(), PF_Path(original.c_str()));
        EXPECT_EQ(doc.Name(), "Scene.zavo");
        EXPECT_FALSE(fs::exists(host.fPanelPath));
    }

    // With the format choice the type picked in the panel is written.
    host.fFormatSelection = true;
    host.fPanelPath = folder.File("Picked.zavoproj");
    host.fPanelType = 3;
    raw = nullptr;
    EXPECT_TRUE(controller.saveAs(&doc, nullptr, "", nullptr, &raw));
    EXPECT_EQ(raw, nullptr);
    // All five types that RegisterStartUpTypes enters are offered.
    EXPECT_EQ(host.fPanels.back().fTypes.size(), 5u);
    EXPECT_EQ(doc.Path(), PF_Path(host.fPanelPath.c_str()));
    EXPECT_EQ(doc.Name(), "Picked.zavoproj");
    // A project is plain JSON text and starts with a brace; a compressed document is a zip and
    // starts with "PK".
    EXPECT_EQ(Read(host.fPanelPath).substr(0, 1), "{");

    // The extension typed decides the form over the type the panel shows, with
    // or without the format choice: a project name holds the project's text, a
    // compressed name a zip.
    const struct {
        bool formatSelection;
        const char* name;
        int panelType;
        const char* firstBytes;
    } kTyped[] = {
        {false, "Typed.zavoproj", 0, "{"}, {true, "Picked.ZAVOPROJ", 1, "{"}, {true, "Zipped.zavo", 3, "PK"}};
    // The second case has its extension in capitals and the compressed type in the panel, and must
    // still give JSON. The third has them the other way round: project type 3 in the panel, a
    // .zavo name, and a zip as the result.
    for (const auto& t : kTyped) {
        SCOPED_TRACE(t.name);
        host.fFormatSelection = t.formatSelection;
        host.fPanelPath = folder.File(t.name);
        host.fPanelType = t.panelType;
        raw = nullptr;
        EXPECT_TRUE(controller.saveAs(&doc, nullptr, "", nullptr, &raw));
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(doc.Path(), PF_Path(host.fPanelPath.c_str()));
        EXPECT_EQ(Read(host.fPanelPath).substr(0, std::strlen(t.firstBytes)), t.firstBytes);
    }

    // No document.
    raw = nullptr;
    EXPECT_FALSE(controller.saveAs(nullptr, nullptr, "", nullptr, &raw));
    // A call without a document has a code of its own, apart from the -17 of a cancelled one.
    EXPECT_EQ(Adopt(raw)->Code(), -1);
}

// ---- Autosave ----

TEST_F(ZavoDocControllerAutosave, WritesAPrivateCopyOnAWorker)
{
    // Follows one autosave from the call to the tidying up: the worker writes, a timer is left
    // running, and the poll message takes the finished operation off the list.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 300; ++i)
        AddLayer(doc, "layer");
    doc.SetPath(folder.File("Mine.zavo").c_str());
    doc.SetDirty();
    const std::string autosave = folder.File("Autosave/Folder/Mine.orvia");  // the folder is made

    PF_Wnd* window = reinterpret_cast<PF_Wnd*>(&folder);  // only passed through
    controller.autoSave(&doc, autosave.c_str(), window);
    // Only one autosave runs at a time.
    controller.autoSave(&doc, folder.File("second.orvia").c_str(), window);
    WaitForAutosave(controller);
    EXPECT_FALSE(fs::exists(folder.File("second.orvia")));
    // An operation on the list has a timer, and without operations none runs.
    EXPECT_EQ(host.fRunningTimers.size(), controller.fPendingOperations.size());
    if (!host.fRunningTimers.empty()) {
        EXPECT_EQ(host.fTimerSeconds, 1.0);
        EXPECT_EQ(host.fTimerCode, 2000);
        EXPECT_EQ(controller.fPendingOperations[0].fWindow, window);
    }
    // The test sends the message itself, since no real timer runs here. An operation is dropped
    // only when its result is ready, so the loop below waits for that first.
    PF_Message poll(ZavoDocController::kPollMessage);
    // The worker clears the pointer just before its task ends.
    while (!controller.fPendingOperations.empty() &&
           controller.fPendingOperations[0].fResult.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }
    controller.HandleMessage(&poll);
    EXPECT_TRUE(controller.fPendingOperations.empty());
    // The timer stops with the last operation.
    EXPECT_TRUE(host.fRunningTimers.empty());

    // Type 10: a compressed document whose project item is named for that family.
    EXPECT_EQ(ZipNames(autosave), "Project.orviaproj\n");
    ZavoDoc back;
    ASSERT_TRUE(back.Load(autosave.c_str(), true, false, nullptr));
    EXPECT_EQ(back.CountLayers(), 300);
    // The live document is untouched.
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.Path(), PF_Path(folder.File("Mine.zavo").c_str()));
    EXPECT_FALSE(fs::exists(folder.File("Mine.zavo")));
}

// The recovery file holds what saving the document itself writes, for keys of
// every channel class: many keys, eased and stepped keys, actions, split
// channels and a channel cut back to one key.
TEST_F(ZavoDocControllerAutosave, WritesWhatASaveOfTheDocumentWrites)
{
    // Two files are written from the same unchanged document, one by autoSave and one by Save, and
    // their project text is compared. A channel class that the autosave's copy lost or altered
    // would show as a difference.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 60; ++i) {
        ZavoLayer* layer = AddLayer(doc, ("Layer " + std::to_string(i)).c_str());
        for (int frame = 1; frame <= 40; ++frame) {
            // The spacing of the keys depends on the layer: 1, 2 or 3 frames apart. Every layer
            // has 40 of them, the last at frame 40, 80 or 120.
            layer->fTranslation.SetValue(frame * (i % 3 + 1), PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.25f));
            layer->fRotationZ.SetValue(frame * 2, 0.1f * frame * i);
        }
        // Frame 6 is a key in every layer, as 6 * 1, 3 * 2 or 2 * 3. The rotation keys lie on even
        // frames, so 8 is one too.
        layer->fTranslation.SetKeyInterp(6, INTERP_EASE, 0.2f, 0.7f);
        layer->fRotationZ.SetKeyInterp(8, INTERP_STEP, 0.1f, 0.5f);
        layer->fAlpha.SetValue(5, 0.5f);
        layer->fAlpha.DeleteKey(5);  // one key left, in arrays of its own
        layer->fShadowColor.SetValue(7, PF_ColorVector{0.1f, 0.2f, 0.3f, 0.4f});
        layer->fLayerShadow.SetValue(9, i % 2 == 0);
        layer->fTimelineMarkers.SetValue(11, ("mark " + std::to_string(i)).c_str());
        if (i % 4 == 0)
            layer->fScale.SplitDimensions(true);
        if (i % 5 == 0) {
            layer->fActions.emplace_back("wave");
            // The rotation key is set while the pose is active, and the pose is left again before
            // the document is written.
            layer->ActivatePose("wave", true);
            layer->fRotationZ.SetValue(10, 1.5f + i);
            layer->ActivatePose(nullptr, false);
        }
    }
    doc.SetDirty();
    const std::string autosave = folder.File("Recovery.orvia");
    controller.autoSave(&doc, autosave.c_str(), nullptr);
    WaitForAutosave(controller);
    for (auto& operation : controller.fPendingOperations)
        operation.fResult.wait();
    const std::string saved = folder.File("Saved.orvia");
    ASSERT_EQ(doc.Save(saved.c_str(), 10, {.comment = "Autosave"}), 0);

    // The two writes may fall in different seconds of the clock.
    const auto withoutDates = [](const std::string& text) {
        // Empties the values but keeps the names: "created_date":"..." becomes "created_date":"".
        // A date missing on one side would still be found.
        static const std::regex dates("\"(created|modified)_date\":\"[^\"]*\"");
        return std::regex_replace(text, dates, "\"$1_date\":\"\"");
    };
    const std::string recovered = withoutDates(ZipFirstEntry(autosave));
    // ZipFirstEntry gives an empty string when Python or the file fails, and two empty strings
    // would be equal. The lower bound rules that out.
    ASSERT_GT(recovered.size(), 100000u);
    // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both texts of over
    // 100000 characters on failure.
    EXPECT_TRUE(recovered == withoutDates(ZipFirstEntry(saved)));
}

// Quitting waits for the autosave under way: its file is whole and its
// worker and timer are gone.
TEST_F(ZavoDocControllerAutosave, FinishingWaitsForTheSaveUnderWay)
{
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 300; ++i)
        AddLayer(doc, "layer");
    doc.SetDirty();
    const std::string autosave = folder.File("Mine.orvia");
    controller.autoSave(&doc, autosave.c_str(), reinterpret_cast<PF_Wnd*>(&folder));
    // Called straight after autoSave, with neither a wait nor a poll message from the test: the
    // call itself has to block until the worker ends and then clear the operation and its timer.
    controller.finishAutosaves();
    EXPECT_TRUE(controller.fPendingOperations.empty());
    EXPECT_TRUE(host.fRunningTimers.empty());
    EXPECT_EQ(controller.fAutosaveDocument.load(), nullptr);
    ZavoDoc back;
    // The file loads with all 300 layers, so the worker was not cut off half way.
    ASSERT_TRUE(back.Load(autosave.c_str(), true, false, nullptr));
    EXPECT_EQ(back.CountLayers(), 300);
}

// The user goes on editing while the worker writes: names, keys and new layers
// made after autoSave returned never reach the recovery file.
TEST_F(ZavoDocControllerAutosave, HoldsTheDocumentAsItWasWhenItStarted)
{
    // The edits begin as soon as autoSave returns, while the worker may still be writing. Whatever
    // it writes must therefore come from state that was taken before the return.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    constexpr int kLayers = 400;
    constexpr int kFrame = 12;
    // Each layer's x position equals the number in its name, so the test can tell a layer whose
    // name and keys come from different moments.
    for (int i = 0; i < kLayers; ++i)
        AddLayer(doc, ("Layer " + std::to_string(i)).c_str())
            ->fTranslation.SetValue(kFrame, PF_Vector3(static_cast<float>(i), 0.0f, 0.0f));
    doc.SetDirty();
    const std::string autosave = folder.File("Recovery.orvia");

    controller.autoSave(&doc, autosave.c_str(), nullptr);
    for (int i = 0; i < doc.CountLayers(); ++i) {
        doc.Layer(i)->fName = "Edited";
        doc.Layer(i)->fTranslation.SetValue(kFrame, PF_Vector3(-1.0f, -1.0f, -1.0f));
    }
    // If the added layers reached the file, the count below would be 500 and not 400.
    for (int i = 0; i < 100; ++i)
        AddLayer(doc, "Added later");
    doc.SetDirty();
    WaitForAutosave(controller);
    for (auto& operation : controller.fPendingOperations)
        operation.fResult.wait();

    ZavoDoc back;
    ASSERT_TRUE(back.Load(autosave.c_str(), true, false, nullptr));
    ASSERT_EQ(back.CountLayers(), kLayers);
    std::vector<bool> seen(kLayers, false);
    for (int i = 0; i < back.CountLayers(); ++i) {
        ZavoLayer* layer = back.Layer(i);
        const std::string name = layer->fName.Buffer();
        SCOPED_TRACE(name);
        // rfind with position 0 tests only the start of the string, so an "Edited" or "Added
        // later" layer stops the test here, before stoi could throw on it.
        ASSERT_EQ(name.rfind("Layer ", 0), 0u);
        // The number follows the six characters of "Layer ", so "Layer 37" gives 37.
        const int index = std::stoi(name.substr(6));
        ASSERT_TRUE(index >= 0 && index < kLayers);
        seen[index] = true;
        // Whole numbers below 400 are exact in a float, so no tolerance is needed.
        EXPECT_EQ(layer->fTranslation.GetValue(kFrame).x, static_cast<float>(index));
    }
    // Together with the count of 400 this shows that each layer is there once; a duplicate would
    // leave another index unseen.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kLayers);
}

TEST_F(ZavoDocControllerAutosave, FailuresKeepThePreviousAutosave)
{
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 50; ++i)
        AddLayer(doc, "layer");
    const std::string autosave = folder.File("Recovery.orvia");
    controller.autoSave(&doc, autosave.c_str(), nullptr);
    WaitForAutosave(controller);
    const std::string good = Read(autosave);
    // An empty first autosave would make the comparison after the failure worthless.
    ASSERT_FALSE(good.empty());

    // Eleven times the layers, so that the new file exceeds the limit, which leaves only 100 bytes
    // more than the good one has.
    for (int i = 0; i < 500; ++i)
        AddLayer(doc, "more");
    {
        const FileSizeLimit limit(good.size() + 100);
        controller.autoSave(&doc, autosave.c_str(), nullptr);
        // Both waits are inside the scope of the limit. If it ended earlier, the worker could
        // still complete the file it is meant to fail on.
        WaitForAutosave(controller);
        for (auto& operation : controller.fPendingOperations)
            operation.fResult.wait();
    }
    EXPECT_EQ(Read(autosave), good);
    // The recovery file is alone in the folder: the failed write removed what it had begun.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);

    // A file that cannot be written starts nothing.
    controller.autoSave(&doc, "/proc/zavo-autosave/Recovery.orvia", nullptr);
    // Checked without waiting: the call gave up before it entered a document, so no worker was
    // started.
    EXPECT_EQ(controller.fAutosaveDocument.load(), nullptr);
    // The user's own file is never the recovery copy.
    const std::string own = folder.File("Own.orvia");
    Write(own, "the user's file");
    doc.SetPath(own.c_str());
    controller.autoSave(&doc, own.c_str(), nullptr);
    WaitForAutosave(controller);
    EXPECT_EQ(Read(own), "the user's file");
    for (auto& operation : controller.fPendingOperations)
        operation.fResult.wait();
}

// ---- Gathering ----

TEST_F(ZavoDocControllerGather, GathersIntoAFolderOfItsOwn)
{
    // Gathers twice to the same chosen name and then once more into the folder made first. The
    // rounds differ only in the folder they end in, so one expected report serves both.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    const std::string media = folder.File("media");
    Write(media + "/face.png", "face png");
    Write(media + "/back.jpg", "back jpg");
    Write(media + "/wave.lua", "-- script");
    ZavoDoc doc;
    ZavoLayer* face = AddLayer(doc, "face");
    face->fHsvImagePath = (media + "/face.png").c_str();
    face->fLayerScriptPath = (media + "/wave.lua").c_str();
    AddLayer(doc, "back")->fHsvImagePath = (media + "/back.jpg").c_str();
    ZavoLayerRef ref;
    ref.fLayerUUID = "source";
    // The referenced document does not exist. Gathering does not need it: the report names it as
    // used but not gathered.
    ref.fDocPath = PF_Path("/projects/Parts.zavo");
    AddLayer(doc, "referring")->SetLayerRefInfo(ref);
    doc.SetPath(folder.File("work/Scene.zavo").c_str());
    doc.SetDirty();

    const std::string chosen = folder.File("a/Scene.zavo");
    fs::create_directories(folder.File("a"));
    // The folder takes its name from the chosen file. The second round finds "a/Scene" taken and
    // goes on to "a/Scene 1".
    for (const char* expectedFolder : {"a/Scene", "a/Scene 1"}) {
        SCOPED_TRACE(expectedFolder);
        // The path works in both directions: it goes in as the file the user chose, a/Scene.zavo,
        // and comes back as the file written, a/Scene/Scene.zavo.
        PF_Path path(chosen.c_str());
        ASSERT_TRUE(controller.gatherMediaToDirectory(&doc, nullptr, 0, &path, nullptr, nullptr, nullptr));
        // The live document is written on the worker: only the dialog is drawn meanwhile.
        EXPECT_EQ(host.fSessions, 0);
        EXPECT_EQ(host.fRefreshes, host.fServes);
        const std::string gathered = folder.File(expectedFolder);
        EXPECT_EQ(path, PF_Path((gathered + "/Scene.zavo").c_str()));
        EXPECT_EQ(Read(gathered + "/Images/face.png"), "face png");
        EXPECT_EQ(Read(gathered + "/Images/back.jpg"), "back jpg");
        EXPECT_EQ(Read(gathered + "/Scripts/wave.lua"), "-- script");

        // The gathered document refers to the copies.
        ZavoDoc copy;
        // Loaded from the path handed back, which proves that it names the real file.
        ASSERT_TRUE(copy.Load(path.Buffer(), true, false, nullptr));
        EXPECT_EQ(copy.Layer(0)->fHsvImagePath, PF_Path((gathered + "/Images/face.png").c_str()));
        EXPECT_EQ(copy.Layer(0)->fLayerScriptPath, PF_Path((gathered + "/Scripts/wave.lua").c_str()));
        EXPECT_EQ(copy.Layer(1)->fHsvImagePath, PF_Path((gathered + "/Images/back.jpg").c_str()));

        // The version number and the time of the report vary, so this one line is replaced before
        // the texts are compared.
        const std::regex generated("Report generated by Zavo [0-9.]+ \\(20220401\\) on [^\n]+\\.");
        const std::string report =
            std::regex_replace(Read(gathered + "/Bill of Materials.txt"), generated, "Report generated by *.");
        // The gathered copy lists its media by their places in the gather folder.
        EXPECT_EQ(report, "Bill of Materials\n"
                          "\n"
                          "Project: Scene.zavo\n"
                          "\n"
                          "Report generated by *.\n"
                          "\n"
                          "Layer Scripts\n"
                          "-------------\n"
                          "Scripts/wave.lua\n"
                          "\n\n"
                          "JPG\n"
                          "---\n"
                          "Images/back.jpg\n"
                          "\n\n"
                          "PNG\n"
                          "---\n"
                          "Images/face.png\n"
                          "\n\n"
                          "\n\n"
                          "Referenced Documents\n"
                          "-----\n"
                          "These items are used but not gathered:\n"
                          "/projects/Parts.zavo\n");
    }
    // The live document's own file was not written: its changes stay marked.
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.Path(), PF_Path(folder.File("work/Scene.zavo").c_str()));
    // Two gathers with one begin and one end each.
    EXPECT_EQ(host.fEvents.size(), 4u);

    // Into an existing gather folder: the same folder, a second report beside the first.
    PF_Path again((folder.File("a/Scene") + "/Scene.zavo").c_str());
    // This time the chosen path already lies in a folder named after the file, so no new folder is
    // made inside or beside it.
    ASSERT_TRUE(controller.gatherMediaToDirectory(&doc, nullptr, 0, &again, nullptr, nullptr, nullptr));
    EXPECT_EQ(again, PF_Path((folder.File("a/Scene") + "/Scene.zavo").c_str()));
    EXPECT_TRUE(fs::exists(folder.File("a/Scene/Bill of Materials_1.txt")));
    EXPECT_FALSE(fs::exists(folder.File("a/Scene 2")));
}

// A media file that cannot be copied (larger than the disk allows, or a folder in
// place of the picture) ends the gather in false with a record naming it; the
// files that could be copied are gathered.
TEST_F(ZavoDocControllerGather, AFileThatCannotBeCopiedIsReported)
{
    // Three layers, of which only the last has a file that can be copied. The gather must go on
    // past the first two and still write the document.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    const std::string big = folder.File("media/big.png");
    const std::string notAFile = folder.File("media/folder.png");
    const std::string small = folder.File("media/small.png");
    // Twice the limit set below, while the small picture and the document stay under it.
    Write(big, std::string(200000, 'x'));
    Write(small, "small png");
    fs::create_directories(notAFile);
    ZavoDoc doc;
    AddLayer(doc, "big")->fHsvImagePath = big.c_str();
    AddLayer(doc, "folder")->fHsvImagePath = notAFile.c_str();
    AddLayer(doc, "small")->fHsvImagePath = small.c_str();
    doc.SetName("Scene");

    host.fPanelPath = folder.File("out/Scene.zavo");
    fs::create_directories(folder.File("out"));
    PF_Path result;
    PF_Error* raw = nullptr;
    bool gathered = true;
    {
        const FileSizeLimit limit(100000);
        gathered = controller.gatherMedia(&doc, nullptr, &result, &raw, nullptr);
    }
    const auto error = Adopt(raw);
    EXPECT_FALSE(gathered);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), ZavoDocController::kErrMediaNotGathered);
    EXPECT_EQ(error->Domain(), "ZavoDocControllerErrorDomain");
    // The record lists the failed files one to a line, in the order of their layers.
    EXPECT_EQ(std::string(error->Reason().Buffer()),
              "These files could not be copied into the gather folder:\n" + big + "\n" + notAFile);

    const std::string gatheredFolder = folder.File("out/Scene");
    EXPECT_EQ(Read(gatheredFolder + "/Images/small.png"), "small png");
    ZavoDoc copy;
    ASSERT_TRUE(copy.Load((gatheredFolder + "/Scene.zavo").c_str(), true, false, nullptr));
    // A file that was not copied keeps its original path in the gathered document, so the picture
    // is still found there; only copied media get the new path.
    EXPECT_EQ(copy.Layer(0)->fHsvImagePath, PF_Path(big.c_str()));
    EXPECT_EQ(copy.Layer(2)->fHsvImagePath, PF_Path((gatheredFolder + "/Images/small.png").c_str()));
    // The report lists the file where it still is.
    EXPECT_NE(Read(gatheredFolder + "/Bill of Materials.txt").find(big + "\n"), std::string::npos);
}

TEST_F(ZavoDocControllerGather, FailuresEndWithFalse)
{
    // First gatherMediaToDirectory fails for lack of a name, of a writable place and of room. Then
    // gatherMedia shows which record each way of failing gives, and at last a success.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    ZavoDoc doc;
    for (int i = 0; i < 100; ++i)
        AddLayer(doc, "layer");
    doc.SetName("Untitled");

    // Every numbered folder name is taken: nothing is written anywhere.
    fs::create_directories(folder.File("full"));
    // Takes "Scene" and "Scene 1" to "Scene 10000", which is 10001 names in all.
    for (int i = 0; i <= 10000; ++i)  // links to the folder itself are cheap to make
        fs::create_directory_symlink(".", folder.File(i == 0 ? "full/Scene" : "full/Scene " + std::to_string(i)));
    PF_Path path(folder.File("full/Scene.zavo").c_str());
    EXPECT_FALSE(controller.gatherMediaToDirectory(&doc, nullptr, 0, &path, nullptr, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(folder.File("full/Scene.zavo")));
    // A failed gather leaves the caller's path as it was.
    EXPECT_EQ(path, PF_Path(folder.File("full/Scene.zavo").c_str()));

    // A read-only place and a full disk.
    path = "/proc/zavo-gather/Scene.zavo";
    EXPECT_FALSE(controller.gatherMediaToDirectory(&doc, nullptr, 0, &path, nullptr, nullptr, nullptr));
    path = folder.File("disk/Scene.zavo").c_str();
    fs::create_directories(folder.File("disk"));
    {
        // 1000 bytes are too few for a document of 100 layers, so its file must not be left behind
        // in part.
        const FileSizeLimit limit(1000);
        EXPECT_FALSE(controller.gatherMediaToDirectory(&doc, nullptr, 0, &path, nullptr, nullptr, nullptr));
    }
    EXPECT_FALSE(fs::exists(folder.File("disk/Scene/Scene.zavo")));

    // The Gather command: a cancelled panel gives the "canceled" record, a failed gather a failed save.
    const struct {
        std::string chosen;
        int code;
        const char* reason;
    } kGathers[] = {
        {"", -17, "The gather was canceled."},
        {"/proc/zavo-gather/Scene.zavo", ZavoDocController::kErrSaveFailed,
         "The file may be marked read-only, or you may be trying to save to a read-only disk."}};
    for (const auto& gather : kGathers) {
        // An empty path makes the host cancel the panel, as in the Save As tests.
        host.fPanelPath = gather.chosen;
        PF_Path result;
        PF_Error* raw = nullptr;
        EXPECT_FALSE(controller.gatherMedia(&doc, nullptr, &result, &raw, nullptr));
        const auto error = Adopt(raw);
        ASSERT_TRUE(error) << gather.chosen;
        EXPECT_EQ(error->Code(), gather.code) << gather.chosen;
        EXPECT_EQ(error->Reason(), gather.reason) << gather.chosen;
        // The result is only filled in when the gather succeeds, so a caller can not take the
        // chosen path for a gathered file.
        EXPECT_TRUE(result.IsEmpty()) << gather.chosen;
    }
    PF_Error* raw = nullptr;
    EXPECT_FALSE(controller.gatherMedia(nullptr, nullptr, &path, &raw, nullptr));
    // No document gives -3, apart from the -17 of a cancelled panel.
    EXPECT_EQ(Adopt(raw)->Code(), -3);

    // The Gather command that succeeds hands back the gathered document's path.
    host.fPanelPath = folder.File("ok/Untitled.zavo");
    fs::create_directories(folder.File("ok"));
    PF_Path result;
    raw = nullptr;
    EXPECT_TRUE(controller.gatherMedia(&doc, nullptr, &result, &raw, nullptr));
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(result, PF_Path(folder.File("ok/Untitled/Untitled.zavo").c_str()));
}

// A document its readers would refuse is not written: the user reads why, and
// the file saved before stays.
TEST_F(ZavoDocControllerSave, ADocumentThatWouldNotReopenIsNotSaved)
{
    // The first save shows that the document is valid, so the refusal that follows comes from the
    // frame rate alone.
    Folder folder;
    ScriptedHost host;
    ZavoDocController controller;
    RegisterStartUpTypes(controller);
    const std::string path = folder.File("Scene.zavo");
    ZavoDoc doc;
    AddLayer(doc, "layer");
    ASSERT_TRUE(controller.saveDocument(&doc, nullptr, path.c_str(), 1, "", false, nullptr, 0, false, nullptr));
    const std::string good = Read(path);
    // Two million frames per second is twice the highest rate allowed. The frame of 872 x 486 is
    // within its bounds; the message names it because one check covers both.
    doc.fFps = 2.0e6f;
    doc.SetDirty();
    PF_Error* raw = nullptr;
    EXPECT_FALSE(controller.saveDocument(&doc, nullptr, path.c_str(), 1, "", false, nullptr, 0, false, &raw));
    const auto error = Adopt(raw);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), ZavoDocController::kErrWouldNotReopen);
    EXPECT_EQ(error->Reason(), "The document's frame of 872 x 486 or its rate is outside what a document may hold: "
                               "sides from 1 to 32768 pixels, rates above 0 up to 1000000 frames per second. The file "
                               "saved before is kept.");
    // The refused save leaves the changes marked as unsaved.
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(Read(path), good);
}
