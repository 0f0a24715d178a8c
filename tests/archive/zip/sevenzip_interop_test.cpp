// Archives exchanged with 7z: what it writes with bzip2, PPMd and AES reads back here,
// and what is written here passes its test command.
#include <gtest/gtest.h>

#include "archive_tools.h"

using archive_test::entry_settings;
using archive_test::read_archive;
using archive_test::run_tool;
using archive_test::scratch_path;
using archive_test::write_archive;

namespace {

constexpr const char* passphrase = "Kiwi-7 in the frame";

// Skipping in SetUp keeps the test body from running, so the tests below need no check for 7z of
// their own. The two helpers build command lines for 7z's add and test commands.
class SevenZipInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!archive_test::tool_available("7z")) GTEST_SKIP() << "7z is not installed";
    }

    // 7z archives one file of the given bytes with the extra switches.
    std::string seven_zip(const std::string& name, const std::string& bytes, const std::vector<std::string>& switches)
    {
        const std::string source = scratch_path(name + ".txt");
        const std::string archive = scratch_path(name + ".zip");
        archive_test::write_file(source, bytes);
        // 7z's add command updates an archive that already exists, so one left by an earlier run
        // would keep its old entries and break the callers' check for exactly one file.
        std::remove(archive.c_str());
        std::vector<std::string> command = {"7z", "a", "-tzip", "-bd"};
        command.insert(command.end(), switches.begin(), switches.end());
        command.push_back(archive);
        command.push_back(source);
        // A fatal ASSERT needs a function that returns void, so a failed run is only recorded here
        // and the path is returned all the same.
        EXPECT_EQ(run_tool(command), 0);
        std::remove(source.c_str());
        return archive;
    }

    static int seven_zip_test(const std::string& archive, const std::string& password)
    {
        std::vector<std::string> command = {"7z", "t", "-bd"};
        // The switch and its value form one argument with no space between them, as 7z expects.
        // With an empty password the switch is left out.
        if (!password.empty()) command.push_back("-p" + password);
        command.push_back(archive);
        return run_tool(command);
    }
};

TEST_F(SevenZipInterop, Bzip2ArchivesGoBothWays)
{
    const std::string text = archive_test::sample_text(400000, 25);
    const std::string theirs = seven_zip("bzip2_theirs", text, {"-mm=BZip2"});
    const auto files = read_archive(theirs, "");
    ASSERT_EQ(files.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both texts of 400,000 bytes.
    EXPECT_TRUE(files[0].second == text);
    std::remove(theirs.c_str());

    const std::string ours = scratch_path("bzip2_ours.zip");
    entry_settings settings;
    // 12 is the zip format's method number for bzip2; the PPMd test below uses 98.
    settings.method = 12;
    settings.level = 9;
    write_archive(ours, {{"a.txt", text}, {"noise.bin", archive_test::sample_noise(100000, 26)}}, settings);
    EXPECT_EQ(seven_zip_test(ours, ""), 0);
    std::remove(ours.c_str());
}

TEST_F(SevenZipInterop, PPMdArchivesGoBothWays)
{
    // One MiB of model memory at high orders runs out many times over.
    const std::string text = archive_test::sample_text(1200000, 31) + archive_test::sample_noise(200000, 32);
    // The values are strings because they are spliced into switches: the second pair becomes -mo=6
    // and -mmem=16m.
    const struct {
        const char* order;
        const char* memory;
    } settings_of_theirs[] = {{"2", "1m"}, {"6", "16m"}, {"16", "1m"}};
    for (const auto& c : settings_of_theirs) {
        SCOPED_TRACE(testing::Message() << "theirs, order " << c.order << ", memory " << c.memory);
        const std::string theirs =
            seven_zip("ppmd_theirs", text, {"-mm=PPMd", std::string("-mo=") + c.order, std::string("-mmem=") + c.memory});
        const auto files = read_archive(theirs, "");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].second == text);
        std::remove(theirs.c_str());
    }

    // The memory comes first here, the other way round from the table above: {1, 16} is memory 1
    // with order 16.
    const struct {
        int memory, order;
    } settings_of_ours[] = {{1, 2}, {-1, 8}, {1, 16}};
    for (const auto& c : settings_of_ours) {
        SCOPED_TRACE(testing::Message() << "ours, order " << c.order << ", memory " << c.memory);
        const std::string ours = scratch_path("ppmd_ours.zip");
        entry_settings settings;
        settings.method = 98;
        settings.parameter = c.memory;
        // For PPMd the level field carries the model order, and parameter carries the memory.
        settings.level = c.order;
        // The small entries cover the ends of the range: one has nothing to code, and the other
        // has four bytes, fewer than the orders 8 and 16 look back.
        write_archive(ours, {{"a.txt", text}, {"empty.txt", ""}, {"x.txt", "xxxx"}}, settings);
        EXPECT_EQ(seven_zip_test(ours, ""), 0);
        std::remove(ours.c_str());
    }
}

TEST_F(SevenZipInterop, ReadsArchivesItEncryptsWithAes)
{
    const std::string text = archive_test::sample_text(150000, 27);
    for (const char* strength : {"AES128", "AES192", "AES256"}) {
        SCOPED_TRACE(strength);
        const std::string archive =
            seven_zip(std::string("aes_") + strength, text, {std::string("-p") + passphrase, std::string("-mem=") + strength});
        // The reader is given the passphrase but not the key strength, so it has to take that from
        // the archive.
        const auto files = read_archive(archive, passphrase);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].second == text);
        // The AES passphrase check is two bytes, so one wrong passphrase in 65,536
        // passes it and the authentication code or the data refuses it instead: of
        // two wrong passphrases none reads, and one at least fails the check.
        int refused_by_the_check = 0;
        for (const char* wrong : {"not the passphrase", "nor this"}) {
            // Declared inside the loop so that a message from the first passphrase cannot satisfy
            // the check for the second.
            std::string error;
            EXPECT_TRUE(read_archive(archive, wrong, &error).empty()) << wrong;
            EXPECT_FALSE(error.empty()) << wrong;
            refused_by_the_check += error == "bad zip passphrase";
        }
        EXPECT_GT(refused_by_the_check, 0);
        std::remove(archive.c_str());
    }
    // The same text under the traditional zip cipher, again without telling the reader which
    // cipher to expect.
    const std::string zip_crypto = seven_zip("zipcrypto", text, {std::string("-p") + passphrase, "-mem=ZipCrypto"});
    const auto files = read_archive(zip_crypto, passphrase);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].second == text);
    std::remove(zip_crypto.c_str());
}

TEST_F(SevenZipInterop, OurEncryptedArchivesPassItsTestWithThePassphraseOnly)
{
    const std::string text = archive_test::sample_text(150000, 28);
    // Each pair is a cipher and its key length in bytes: 2 is AES with 16, 24 or 32, and "1,0" is
    // the traditional cipher.
    for (const char* ciphers : {"2,16", "2,24", "2,32", "1,0"}) {
        SCOPED_TRACE(ciphers);
        const std::string archive = scratch_path(std::string("ours_") + ciphers + ".zip");
        entry_settings settings;
        settings.ciphers = ciphers;
        settings.passphrase = passphrase;
        write_archive(archive, {{"a.txt", text}, {"b.txt", "short"}}, settings);
        EXPECT_EQ(seven_zip_test(archive, passphrase), 0);
        // Under the traditional cipher a wrong passphrase can pass the one-byte check, but the CRC
        // of what it decrypts to then fails, so 7z still reports an error.
        EXPECT_NE(seven_zip_test(archive, "not the passphrase"), 0);
        std::remove(archive.c_str());
    }
}

}  // namespace
