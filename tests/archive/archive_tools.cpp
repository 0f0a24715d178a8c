/*
 * Gives archive tests their files, archives, child processes and repeatable sample data. Names
 * from scratch_path lead into one temporary folder, which a gtest listener empties as each test
 * starts. write_archive and read_archive are counterparts: one turns name and bytes pairs into an
 * archive through zip::writer, the other gets such pairs back through the KQZip C interface.
 * Failures show up as gtest assertions when writing, but as an empty list and an optional message
 * when reading.
 */
#include "archive_tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "fs/file.h"
#include "generic/writer.h"
#include "kqzip/kqzip.h"
#include "memory_streams.h"
#include "zip/writer.h"

namespace archive_test {

namespace {

// A folder of this test process alone, made fresh and removed at exit: names
// built from the process id alone met files left by an earlier process that
// had the same id.
class scratch_folder {
public:
    scratch_folder()
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string. If
        // it fails, _path stays empty, and the destructor and the cleaner both check for that
        // before deleting.
        std::string pattern = testing::TempDir() + "archive_test_XXXXXX";
        if (mkdtemp(pattern.data()))
            _path = pattern + "/";
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

const scratch_folder& scratch()
{
    static const scratch_folder folder;
    return folder;
}

// Every test starts with an empty scratch folder, so the suite can run again
// in the same process (--gtest_repeat) and in any order (--gtest_shuffle).
class scratch_cleaner : public testing::EmptyTestEventListener {
    // gtest calls this after SetUpTestSuite but before the fixture's SetUp, so files made in SetUp
    // survive, while those left in the folder by SetUpTestSuite are gone.
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code ignored;
        if (scratch().path().empty()) return;
        for (const auto& entry : std::filesystem::directory_iterator(scratch().path(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
};

// The initializer runs during static initialization, so the listener is in place before the tests
// run. Append hands its ownership to gtest.
const bool cleaner_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new scratch_cleaner);
    return true;
}();

}  // namespace

std::string scratch_path(const std::string& name)
{
    return scratch().path() + name;
}

// A file that can't be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void write_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                   const entry_settings& settings)
{
    // Clears any earlier archive, since the file is opened with create_new.
    std::remove(path.c_str());
    fs::file out(path, fs::file::create_new);
    zip::writer writer(out);
    writer.multi_compressor_spec({settings.method, settings.parameter, settings.level});
    writer.cipher_spec(generic::cipher_spec(true, settings.passphrase, settings.ciphers));
    writer.begin();
    for (const auto& [name, bytes] : entries) {
        generic::file file;
        file.name = name;
        // The time counts ten million units per second; the ull suffixes keep the product, 1.7e16,
        // in 64-bit arithmetic.
        file.second_time = fs::time::epoch_1970 + 1700000000ull * 10000000ull;
        writer.add(file);
        generic::fork fork;
        fork.name = name;
        fork.size = bytes.size();
        writer.add(fork);
        generic::fork* wanted = writer.next();
        ASSERT_NE(wanted, nullptr);
        string_input source(bytes);
        // source lives only for this loop pass, so the writer must be done with the pointer once
        // resume returns.
        wanted->source = &source;
        writer.resume();
    }
    EXPECT_EQ(writer.next(), nullptr);
    writer.end();
    out.end();
}

std::vector<std::pair<std::string, std::string>> read_archive(const std::string& path, const std::string& passphrase,
                                                              std::string* error)
{
    std::vector<std::pair<std::string, std::string>> files;
    KQZipArchiveHandle archive = nullptr;
    const bool opened = KQZipArchiveOpen(path.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(), &archive);
    bool failed = !opened;
    KQZipItemHandle item;
    while (!failed && KQZipGetNextItemHandle(archive, &item)) {
        KQZipItemInfo info;
        if (!KQZipGetItemInfo(item, &info) || info.nType != 1) continue;
        if (!KQZipFileOpen(archive, item)) {
            failed = true;
            break;
        }
        std::string bytes;
        char buffer[65536];
        int64_t got;
        while ((got = KQZipFileRead(archive, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
        // A negative count is a read error and skips the close call. The partial entry is still
        // appended below, but files.clear() then drops the whole list.
        failed = got < 0 || !KQZipFileClose(archive);
        files.emplace_back(info.szName, bytes);
    }
    // The message is fetched through the handle, so this must come before KQZipArchiveClose. On
    // success *error is left untouched.
    if (failed && error) *error = archive && KQZipGetLastErrorMessage(archive) ? KQZipGetLastErrorMessage(archive) : "cannot open";
    if (failed) files.clear();
    if (archive) KQZipArchiveClose(archive);
    return files;
}

int run_tool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    // These pointers reach into copies, which must not change again before execvp.
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        execvp(argv[0], argv.data());
        // _exit skips static destructors; a plain exit here would let the child delete the
        // parent's scratch folder. A result of 127 can thus mean the program could not be started,
        // while -1 covers a failed fork or wait and death by signal.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool tool_available(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string sample_text(std::size_t size, unsigned seed)
{
    static const char* const words[] = {"keyframe", "bone", "layer", "ease", "in", "out", "smart", "warp", "{", "}",
                                        "\"frame\":", "0.5,", "curve", "point", "shape", "\n"};
    // mt19937 yields a standard-defined sequence, and plain remainders avoid library-specific
    // distributions, so a seed gives the same text everywhere.
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += words[rng() % 16];
        s += rng() % 5 ? ' ' : static_cast<char>('0' + rng() % 10);
    }
    // The loop may overshoot: for size 10, "keyframe " and "bone " make 14 characters, cut to
    // "keyframe b".
    s.resize(size);
    return s;
}

std::string sample_noise(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    // Keeps the low byte of each draw, giving data that hardly compresses, unlike sample_text.
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

}  // namespace archive_test
