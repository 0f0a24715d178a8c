// The user's Custom sources in their settings file.
#include "zavodocpathresolver.h"

#include "pf_error.h"
#include "zavodocreader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own new folder and a settings path inside it. No file exists at fFile until
// a test writes or saves one, and TearDown removes whatever was left there.
class SourceRootsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/source_roots_testXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        fFile = fFolder + "/" + ZavoDocPathResolver::kSourceRootsFileName;
    }
    void TearDown() override { fs::remove_all(fFolder); }
    // Replaces the whole file and closes it within the statement, so a load that follows sees the
    // full text.
    void WriteFile(const std::string& text) { std::ofstream(fFile) << text; }
    std::string ReadFile()
    {
        std::ifstream in(fFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string fFolder;
    std::string fFile;
};

using Kind = ZavoDocPathResolver::Kind;

}  // namespace

TEST_F(SourceRootsTest, SavedSourcesComeBack)
{
    ZavoDocPathResolver sources;
    sources.addSource("/home/u/Props", ZavoDocPathResolver::kCustom, "Props");
    sources.addSource("/home/u/Rigs", ZavoDocPathResolver::kCustom, "Rigs");
    sources.addSource("/home/u/Unnamed", ZavoDocPathResolver::kCustom, "");
    sources.addSource("/usr/share/lib", ZavoDocPathResolver::kLibrary, nullptr);
    ASSERT_TRUE(sources.saveSourceRoots(fFile.c_str(), nullptr));
    // The unnamed source and the Library one are left out of the file. Rigs comes first both here,
    // where it was added after Props, and after the load below, where it is read before Props, so
    // the order is the resolver's own and not that of insertion.
    EXPECT_EQ(ReadFile(), R"({"source_roots":{"custom_roots":[)"
                          R"({"path":"/home/u/Rigs","relativeTo":"Custom","name":"Rigs"},)"
                          R"({"path":"/home/u/Props","relativeTo":"Custom","name":"Props"}]}})");

    ZavoDocPathResolver read;
    for (int pass = 0; pass < 2; ++pass)  // reading twice leaves each source once
        ASSERT_TRUE(read.loadSourceRoots(fFile.c_str(), nullptr));
    ASSERT_EQ(read.fSources.size(), 2u);
    for (const ZavoDocPathResolver::Source& source : read.fSources)
        EXPECT_EQ(source.fKind, ZavoDocPathResolver::kCustom);
    EXPECT_STREQ(read.fSources.begin()->fName.Buffer(), "Rigs");
    EXPECT_STREQ(std::next(read.fSources.begin())->fFolder.Buffer(), "/home/u/Props");
}

// An entry marked "Library" in the file must still be found as Custom, and an entry without
// "relativeTo" is accepted as well.
TEST_F(SourceRootsTest, TheKindComesFromTheCallerNotTheFile)
{
    WriteFile(R"({"source_roots": {"custom_roots": [
        {"path": "/a", "relativeTo": "Library", "name": "A"},
        {"path": "/b"}]}})");
    ZavoDocPathResolver read;
    ASSERT_TRUE(read.loadSourceRoots(fFile.c_str(), nullptr));
    ASSERT_EQ(read.fSources.size(), 2u);
    EXPECT_TRUE(read.sourceExists("/a", ZavoDocPathResolver::kCustom, nullptr));
    EXPECT_STREQ(read.fSources.begin()->fFolder.Buffer(), "/b");
    EXPECT_STREQ(read.fSources.begin()->fName.Buffer(), "");  // no name: empty, not "Custom"
}

TEST_F(SourceRootsTest, AnElementThatIsNoObjectStopsTheReadKeepingEarlierSources)
{
    const std::string text = R"({"source_roots": {"custom_roots": [
        {"path": "/first", "name": "First"}, 7, {"path": "/never", "name": "Never"}]}})";
    ZavoDocReader reader;
    ASSERT_TRUE(reader.load(text.data(), text.size(), nullptr));
    ZavoDocPathResolver direct;
    try {
        // load expects the reader to stand inside the "source_roots" object already, so the caller
        // opens it. The mismatch passes out through readObject to the catch below.
        reader.readObject("source_roots", false, [&] { direct.load(reader); });
        FAIL() << "no type mismatch";
    } catch (const PF_DocumentReader::TypeMismatch& mismatch) {
        EXPECT_STREQ(mismatch.fExpected.Buffer(), "OBJECT");
    }
    EXPECT_EQ(direct.fSources.size(), 1u);

    WriteFile(text);
    ZavoDocPathResolver read;
    PF_Error* error = nullptr;
    // Through the file the same mismatch arrives as a false result and an error, which the caller
    // deletes. "/first" stays in the list although the load failed.
    EXPECT_FALSE(read.loadSourceRoots(fFile.c_str(), &error));
    ASSERT_NE(error, nullptr);
    delete error;
    ASSERT_EQ(read.fSources.size(), 1u);
    EXPECT_TRUE(read.sourceExists("/first", ZavoDocPathResolver::kCustom, nullptr));
}

TEST_F(SourceRootsTest, DamagedOrMissingFilesGiveErrors)
{
    ZavoDocPathResolver read;
    // One resolver goes through all the failures, so the final count shows that none of them
    // removed this source or added another.
    read.addSource("/kept", ZavoDocPathResolver::kCustom, "Kept");
    for (const char* text : {"{\"source_roots\": {\"custom_roots\": [", "", "{\"source_roots\": 3}"}) {
        WriteFile(text);
        // Starts as null in each pass, so an error from an earlier text cannot satisfy the check.
        PF_Error* error = nullptr;
        EXPECT_FALSE(read.loadSourceRoots(fFile.c_str(), &error)) << text;
        EXPECT_NE(error, nullptr) << text;
        delete error;
    }
    PF_Error* error = nullptr;
    EXPECT_FALSE(read.loadSourceRoots((fFolder + "/absent.json").c_str(), &error));
    EXPECT_NE(error, nullptr);
    delete error;
    EXPECT_EQ(read.fSources.size(), 1u);
    // A file without the object is fine and adds nothing.
    WriteFile("{}");
    EXPECT_TRUE(read.loadSourceRoots(fFile.c_str(), nullptr));
    EXPECT_EQ(read.fSources.size(), 1u);
}

TEST_F(SourceRootsTest, AFailedSaveKeepsThePreviousFile)
{
    ZavoDocPathResolver sources;
    sources.addSource("/old", ZavoDocPathResolver::kCustom, "Old");
    ASSERT_TRUE(sources.saveSourceRoots(fFile.c_str(), nullptr));
    const std::string before = ReadFile();
    // Each path has at least 35 characters, so 200 of them need over 7000 bytes, well above the
    // 4096 allowed below.
    for (int i = 0; i < 200; ++i)
        sources.addSource(("/a/rather/long/folder/name/number/" + std::to_string(i)).c_str(),
                          ZavoDocPathResolver::kCustom, "Name");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit and leaves the hard one, so the old value can be set again without
    // privileges.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    PF_Error* error = nullptr;
    const bool saved_ok = sources.saveSourceRoots(fFile.c_str(), &error);
    // Both settings go back before any check runs, since they hold for the whole process, the test
    // runner's own output included. The limit goes first, so that the signal is still ignored
    // while the limit is low.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error, nullptr);
    delete error;
    EXPECT_EQ(ReadFile(), before);
}
