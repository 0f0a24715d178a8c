#include "pf_ziparchive.h"

#include "pf_error.h"
#include "pf_string.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class ZipArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "ziparchiveXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fFolder = pattern + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    std::string Path(const char* name) const { return fFolder + name; }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Extract(PF_ZipArchive& archive, const char* name)
    {
        int64_t length = 0;
        std::unique_ptr<unsigned char[]> bytes(archive.extractItem(archive.itemByName(name), length));
        return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size_t(length)) : std::string();
    }

    std::string fFolder;
};

void ExpectError(PF_Error* raw, int code, const char* reason)
{
    std::unique_ptr<PF_Error> error(raw);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), code);
    EXPECT_STREQ(error->Reason().Buffer(), reason);
    EXPECT_STREQ(error->Domain().Buffer(), "PFZipArchiveError");
}

TEST_F(ZipArchiveTest, WritesEntriesInOrderThatStandardToolsRead)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", "{\"a\": 1}", 8));
        ASSERT_TRUE(archive.addToArchive("/thumbs/preview.jpg", "JPEG", 4));
    }  // the destructor completes the archive
    const std::string command = "unzip -Z1 '" + Path("doc.zip") + "' > '" + Path("list") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(Path("list")), "Project.zavoproj\nthumbs/preview.jpg\n");

    PF_ZipArchive archive;
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    EXPECT_EQ(Extract(archive, "preview.jpg"), "JPEG");
    EXPECT_EQ(Extract(archive, ".zavoproj"), "{\"a\": 1}");
    PF_Error* error = nullptr;
    EXPECT_EQ(archive.itemByName("Preview.jpg", &error), nullptr);
    EXPECT_EQ(error, nullptr);
}

TEST_F(ZipArchiveTest, ReadsArchivesOfTheStandardTool)
{
    WriteFile(Path("a.txt"), std::string(5000, 'z') + "end");
    WriteFile(Path("empty"), "");
    const std::string command = "cd '" + fFolder + "' && zip -q -9 made.zip a.txt empty";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int64_t length = -1;
    PF_Error* error = nullptr;
    std::unique_ptr<unsigned char[]> bytes(
        PF_ZipArchive::readFileFromArchive(Path("made.zip").c_str(), "a.txt", length, &error));
    ASSERT_EQ(error, nullptr);
    ASSERT_EQ(length, 5003);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), 5003), std::string(5000, 'z') + "end");

    bytes.reset(PF_ZipArchive::readFileFromArchive(Path("made.zip").c_str(), "empty", length, &error));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(error, nullptr);
}

TEST_F(ZipArchiveTest, SaveReplacesTheTargetOnlyWhenComplete)
{
    WriteFile(Path("doc.zip"), "old document");
    PF_ZipArchive archive;
    ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
    EXPECT_EQ(ReadFile(Path("doc.zip")), "old document");
    PF_Error* error = nullptr;
    EXPECT_FALSE(archive.addToArchive("", "x", 1, &error));
    ExpectError(error, -1, "failed to create an file in archive");
    error = nullptr;
    EXPECT_FALSE(archive.finish(&error));
    ExpectError(error, -1, "failed to finish the archive");
    EXPECT_EQ(ReadFile(Path("doc.zip")), "old document");

    ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
    ASSERT_TRUE(archive.addToArchive("x", "new", 3));
    ASSERT_TRUE(archive.finish());
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    EXPECT_EQ(Extract(archive, "x"), "new");
}

TEST_F(ZipArchiveTest, ReportsTheErrorsOfEachStep)
{
    PF_ZipArchive archive;
    PF_Error* error = nullptr;
    EXPECT_FALSE(archive.load(Path("missing.zip").c_str(), &error));
    ExpectError(error, ENOENT, "Failed to open zip archive");

    WriteFile(Path("short"), "PK\3");
    EXPECT_FALSE(archive.load(Path("short").c_str(), &error));
    ExpectError(error, -1, "file is not an archive");

    WriteFile(Path("damaged.zip"), std::string("PK\3\4") + std::string(40, '\xff'));
    // The directory is read on the first walk: a damaged one then yields nothing.
    if (archive.load(Path("damaged.zip").c_str(), &error))
        EXPECT_EQ(archive.itemByName("", &error), nullptr);
    else
        ExpectError(error, -1, "archive failed to open");
    error = nullptr;
    PF_ZipArchive closed;

    EXPECT_FALSE(closed.addToArchive("x", "y", 1, &error));
    ExpectError(error, -1, "archive is not open");
    EXPECT_EQ(closed.itemByName("x", &error), nullptr);
    ExpectError(error, -1, "archive is not open");

    int64_t length = 0;
    EXPECT_EQ(PF_ZipArchive::readFileFromArchive(nullptr, "x", length, &error), nullptr);
    ExpectError(error, -1, "archive path not specified");
    EXPECT_EQ(PF_ZipArchive::readFileFromArchive("p", nullptr, length, &error), nullptr);
    ExpectError(error, -1, "filename not specified");
}

TEST_F(ZipArchiveTest, CorruptEntryDataIsNotLoaded)
{
    {
        PF_ZipArchive archive;
        ASSERT_TRUE(archive.create(Path("doc.zip").c_str()));
        const std::string body(2000, 'q');
        ASSERT_TRUE(archive.addToArchive("Project.zavoproj", body.data(), body.size()));
    }
    std::string bytes = ReadFile(Path("doc.zip"));
    const size_t data = 30 + 16 + 4;  // local header, name, into the deflate stream
    ASSERT_GT(bytes.size(), data);
    bytes[data] = char(bytes[data] ^ 0x5a);
    WriteFile(Path("doc.zip"), bytes);

    PF_ZipArchive archive;
    ASSERT_TRUE(archive.load(Path("doc.zip").c_str()));
    int64_t length = 0;
    PF_Error* error = nullptr;
    EXPECT_EQ(archive.extractItem(archive.itemByName("Project.zavoproj"), length, &error), nullptr);
    std::unique_ptr<PF_Error> owned(error);
    EXPECT_NE(error, nullptr);
}

TEST(ZipArchiveNames, EndsWithComparesBytes)
{
    EXPECT_TRUE(PF_ZipArchive::endsWith("thumbs/preview.jpg", "preview.jpg"));
    EXPECT_TRUE(PF_ZipArchive::endsWith("a", ""));
    EXPECT_FALSE(PF_ZipArchive::endsWith("a", "ba"));
    EXPECT_FALSE(PF_ZipArchive::endsWith("Preview.JPG", "preview.jpg"));
}

} // namespace
