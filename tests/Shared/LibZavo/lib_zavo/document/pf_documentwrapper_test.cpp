/*
 * Checks how a project is saved and loaded in two forms: as an item in a zip container, optionally
 * beside an extra file, and as a plain JSON file. Each test works in its own temporary folder. The
 * saves go through a ZavoDocWriter that the FillProject callback fills, and the loads leave the
 * bytes in the wrapper, where Loaded reads them. The failing cases check the error's domain, code
 * and reason, and that a failed save leaves the earlier document in place.
 */
#include "pf_documentwrapper.h"

#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_ziparchive.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class DocumentWrapperTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "docwrapperXXXXXX";
        // mkdtemp replaces the six X characters in the string itself, so it needs the writable
        // buffer. The slash added below lets Path simply append a name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fFolder = pattern + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }
    std::string Path(const char* name) const { return fFolder + name; }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Loaded(const PF_DocumentWrapper& wrapper)
    {
        return std::string(reinterpret_cast<const char*>(wrapper.data()), size_t(wrapper.size()));
    }
    // Returns 0 for success. Another value makes the save fail and becomes the error's code, as
    // the callback returning 42 shows further down.
    static int FillProject(ZavoDocWriter& writer)
    {
        writer.startObject();
        writer.writeValue("version", 1040);
        writer.endObject();
        return 0;
    }

    std::string fFolder;
};

// Takes ownership of the error and deletes it, so the caller must not use the pointer again. A
// failed ASSERT returns from this helper only; the calling test goes on.
void ExpectError(PF_Error* raw, const char* domain, int code, const char* reason)
{
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->Domain().Buffer(), domain);
    EXPECT_EQ(error->Code(), code);
    EXPECT_STREQ(error->Reason().Buffer(), reason);
}

TEST_F(DocumentWrapperTest, SavesAndLoadsBothForms)
{
    WriteFile(Path("preview.jpg"), "JPEGDATA");
    PF_DocumentWrapper saver;
    saver.addProjectFilename("Project.zavoproj");
    // This is the item's name inside the container; the file its bytes come from is the path
    // passed to save.
    saver.fExtraFilename = "preview.jpg";
    ZavoDocWriter zipWriter(Path("Scene.zavo").c_str(), nullptr, false);
    ASSERT_TRUE(saver.save(Path("Scene.zavo").c_str(), true, Path("preview.jpg").c_str(), zipWriter, nullptr,
                           FillProject));
    ZavoDocWriter plainWriter(Path("Scene.zavoproj").c_str(), nullptr, true);
    // The plain form is written to the path the writer was made with, so the file appears as
    // Scene.zavoproj although save is given another name.
    ASSERT_TRUE(saver.save(Path("ignored").c_str(), false, nullptr, plainWriter, nullptr, FillProject));
    EXPECT_EQ(ReadFile(Path("Scene.zavoproj")), "{\n  \"version\": 1040\n}");

    PF_DocumentWrapper loader;
    loader.addProjectFilename("Project.zavoproj");
    loader.addProjectFilename("Project.orviaproj");
    // The same load takes both forms. The text from the container is compact and the plain one is
    // indented, following the last argument of the two writers.
    ASSERT_TRUE(loader.load(Path("Scene.zavo").c_str()));
    EXPECT_EQ(Loaded(loader), "{\"version\":1040}");
    ASSERT_TRUE(loader.load(Path("Scene.zavoproj").c_str()));
    EXPECT_EQ(Loaded(loader), "{\n  \"version\": 1040\n}");

    PF_ZipArchive archive;
    ASSERT_TRUE(archive.load(Path("Scene.zavo").c_str()));
    int64_t length = 0;
    std::unique_ptr<unsigned char[]> preview(archive.extractItem(archive.itemByName("preview.jpg"), length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(preview.get()), size_t(length)), "JPEGDATA");
}

TEST_F(DocumentWrapperTest, LoadsTheOlderProjectNameAndShortOrEmptyFiles)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("old.orvia").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.orviaproj", "{}", 2));
        ASSERT_TRUE(archive.finish());
    }
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("Project.zavoproj");
    wrapper.addProjectFilename("Project.orviaproj");
    ASSERT_TRUE(wrapper.load(Path("old.orvia").c_str()));
    EXPECT_EQ(Loaded(wrapper), "{}");

    // "PK" starts a zip signature, but two bytes are too few for a whole one, so the file is
    // loaded as plain text.
    WriteFile(Path("short"), "PK");
    ASSERT_TRUE(wrapper.load(Path("short").c_str()));
    EXPECT_EQ(Loaded(wrapper), "PK");
    WriteFile(Path("empty"), "");
    // An empty file loads successfully with size 0; it is not an error at this level.
    ASSERT_TRUE(wrapper.load(Path("empty").c_str()));
    EXPECT_EQ(wrapper.size(), 0u);
}

TEST_F(DocumentWrapperTest, DamagedOrIncompleteContainersFail)
{
    PF_DocumentWrapper wrapper;
    wrapper.addProjectFilename("Project.zavoproj");
    PF_Error* error = nullptr;
    EXPECT_FALSE(wrapper.load(Path("missing").c_str(), &error));
    ExpectError(error, "PF_DocumentWrapperError", ENOENT, "Failed to open project.");

    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("other.zavo").c_str()));
        ASSERT_TRUE(archive.addToArchive("readme.txt", "x", 1));
        ASSERT_TRUE(archive.finish());
    }
    // The container itself is intact but holds no item under a registered project name, which
    // gives its own reason, distinct from a damaged item.
    EXPECT_FALSE(wrapper.load(Path("other.zavo").c_str(), &error));
    ExpectError(error, "PF_DocumentWrapperError", -1, "Project file not found.");

    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("broken.zavo").c_str()));
        const std::string body(3000, 'j');
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", body.data(), body.size()));
        ASSERT_TRUE(archive.finish());
    }
    std::string bytes = ReadFile(Path("broken.zavo"));
    // A zip local header has 30 fixed bytes, followed by the name, here the 16 characters of
    // "Project.zavoproj". Offset 50 is therefore the fifth byte of the item's data, and the XOR
    // with a nonzero value is sure to change it.
    bytes[30 + 16 + 4] = char(bytes[30 + 16 + 4] ^ 0x33);
    WriteFile(Path("broken.zavo"), bytes);
    EXPECT_FALSE(wrapper.load(Path("broken.zavo").c_str(), &error));
    ExpectError(error, "PF_DocumentWrapperError", -1, "Failed to extract Project file.");
}

TEST_F(DocumentWrapperTest, FailedSavesReportAndKeepTheOldDocument)
{
    WriteFile(Path("Scene.zavo"), "old");
    // With no project name registered there is nothing to call the item in the container, so the
    // compressed save fails with code -1.
    PF_DocumentWrapper unnamed;
    ZavoDocWriter writer(Path("Scene.zavo").c_str(), nullptr, false);
    PF_Error* error = nullptr;
    EXPECT_FALSE(unnamed.save(Path("Scene.zavo").c_str(), true, nullptr, writer, &error, FillProject));
    ExpectError(error, "PF_DocumentWrapperError", -1, "Failed to write compressed project.");

    PF_DocumentWrapper named;
    named.addProjectFilename("Project.zavoproj");
    ZavoDocWriter failing(Path("Scene.zavo").c_str(), nullptr, false);
    EXPECT_FALSE(named.save(Path("Scene.zavo").c_str(), true, nullptr, failing, &error,
                            [](ZavoDocWriter&) { return 42; }));
    ExpectError(error, "PF_DocumentWrapperError", 42, "Failed to write compressed project.");
    // Covers both failed saves above, as both were aimed at this file.
    EXPECT_EQ(ReadFile(Path("Scene.zavo")), "old");

    // This writer has no path, and the plain form depends on the writer's own, so the save fails
    // even though a path is passed to save.
    ZavoDocWriter memory(false);
    EXPECT_FALSE(named.save(Path("Scene.zavoproj").c_str(), false, nullptr, memory, &error, FillProject));
    ExpectError(error, "PF_DocumentWrapperError", -6, "Failed to write stand-alone project.");

    PF_DocumentWrapper twice;
    twice.addProjectFilename("a");
    twice.addProjectFilename("a");
    // Adding a name twice keeps both entries; the list is not checked for duplicates.
    EXPECT_EQ(twice.fProjectFilenames.size(), 2u);
    EXPECT_STREQ(twice.fProjectFilename.Buffer(), "a");
}

// A full disk, as a file size limit gives it: the error carries the system's
// reason, and the document saved before stays as it was.
TEST_F(DocumentWrapperTest, APlainSaveOnAFullDiskSaysWhy)
{
    WriteFile(Path("Scene.zavoproj"), "old");
    PF_DocumentWrapper wrapper;
    ZavoDocWriter writer(Path("Scene.zavoproj").c_str(), nullptr, false);
    PF_Error* error = nullptr;
    bool saved = true;
    {
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with EFBIG instead, which the wrapper can report.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        // The compact project {"version":1040} has 16 bytes, so 4 are too few. Only the soft limit
        // is lowered, so the process may raise it again.
        limit.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &limit);
        saved = wrapper.save(Path("Scene.zavoproj").c_str(), false, nullptr, writer, &error, FillProject);
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // write output of their own.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
    }
    EXPECT_FALSE(saved);
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_NE(owned, nullptr);
    const std::string reason = owned->Reason().Buffer();
    // rfind with position 0 finds the text only at the very start, so this tests the beginning of
    // the reason; the system's message may follow anywhere after it.
    EXPECT_EQ(reason.rfind("Failed to write stand-alone project.", 0), 0u) << reason;
    EXPECT_NE(reason.find(std::strerror(EFBIG)), std::string::npos) << reason;
    EXPECT_EQ(ReadFile(Path("Scene.zavoproj")), "old");
}

// A project far above the JSON size limit is refused before it is read: this
// one is sparse, 3 GiB long.
TEST_F(DocumentWrapperTest, ProjectsAboveTheJSONLimitAreNotRead)
{
    WriteFile(Path("Huge.zavoproj"), "{");
    // The cast comes first so that the shift is done in off_t: 3 << 30 is 3221225472, too large
    // for a 32-bit int.
    ASSERT_EQ(truncate(Path("Huge.zavoproj").c_str(), off_t(3) << 30), 0);
    PF_DocumentWrapper wrapper;
    PF_Error* error = nullptr;
    EXPECT_FALSE(wrapper.load(Path("Huge.zavoproj").c_str(), &error));
    std::unique_ptr<PF_Error> owned(error);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->Code(), EFBIG);
}

// A project the reader would refuse is not written in either form: the file
// saved before stays, and the error says why.
TEST_F(DocumentWrapperTest, ProjectsAboveTheJSONLimitAreNotSaved)
{
    const size_t limit = PF_JSONReader::MaximumTextSize();
    // The limit is shared by all readers, so it is put back after the loop. The project's 16 bytes
    // exceed 8. The checks in between do not leave the test early, so the reset is reached.
    PF_JSONReader::SetMaximumTextSize(8);
    for (const char* name : {"Scene.zavo", "Scene.zavoproj"}) {
        SCOPED_TRACE(name);
        WriteFile(Path(name), "old");
        PF_DocumentWrapper wrapper;
        wrapper.addProjectFilename("Project.zavoproj");
        // "Scene.zavoproj" contains ".zavo" but does not end with it, so only the first name takes
        // the compressed form.
        const bool compressed = std::string(name).ends_with(".zavo");
        ZavoDocWriter writer(Path(name).c_str(), nullptr, false);
        PF_Error* error = nullptr;
        EXPECT_FALSE(wrapper.save(Path(name).c_str(), compressed, nullptr, writer, &error, FillProject));
        ExpectError(error, "PF_DocumentWrapperError", EFBIG,
                    "The project is larger than the limit for JSON texts and could not be opened again, so it was "
                    "not saved.");
        EXPECT_EQ(ReadFile(Path(name)), "old");
    }
    PF_JSONReader::SetMaximumTextSize(limit);
}

} // namespace
