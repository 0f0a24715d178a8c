// The archive library beside zlib and libdeflate: deflate at levels 5 and 9 on
// a generated project document and on a mixed corpus (text, programs, pictures,
// a document), inflation, CRC-32, and listing and testing an archive of 65,600
// small entries beside `unzip -t`. Prints every ratio as ours / reference.
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crc/crc32.h"
#include "deflate/input.h"
#include "deflate/output.h"
#include "kqzip/kqzip.h"
#include "zlib_codec.h"
#include "benchratio.h"

namespace {

// A document like the ones the application saves: layers of animated points with keyframes.
const std::string& Document()
{
    // Built once, on the first call, and shared afterwards. The fixed seed gives each run of the
    // same build the same text. Deflate fetches its corpus ahead of its timing loop, so the
    // building is not timed.
    static const std::string text = [] {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
        std::string s = "{\"document\": {\"version\": 14, \"layers\": [\n";
        char number[64];
        // The size is tested only between layers, so the text ends with the first layer that takes
        // it to 16 MiB or beyond, and each layer keeps its full 200 points of 4 keys.
        for (int layer = 0; s.size() < 16u * 1024 * 1024; ++layer) {
            s += "{\"name\": \"Layer " + std::to_string(layer) + "\", \"type\": \"vector\", \"mesh\": {\"points\": [\n";
            for (int point = 0; point < 200; ++point) {
                s += "{\"id\": " + std::to_string(point) + ", \"pos\": {\"keys\": [";
                for (int key = 0; key < 4; ++key) {
                    // Frames run 0, 12, 24, 36. The longest piece, frame 36 with two values such
                    // as -499.999999, has 61 characters and a terminator, which fits the 64 bytes.
                    // A longer format needs a larger buffer, or snprintf cuts the text short.
                    std::snprintf(number, sizeof number, "{\"frame\": %d, \"val\": [%.6f, %.6f], \"interp\": 1}", key * 12,
                                  coordinate(rng), coordinate(rng));
                    s += number;
                    if (key < 3) s += ", ";
                }
                s += "]}},\n";
            }
            s += "]}},\n";
        }
        s += "]}}\n";
        return s;
    }();
    return text;
}

std::string FirstBytes(const std::filesystem::path& path, std::size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    // Trims the string to what was really read: a shorter file gives its whole content, and one
    // that cannot be opened gives an empty string, so callers need no error check.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A picture as the program keeps one: a, r, g, b bytes of soft gradients with
// grain, as a photograph or a rendered frame gives.
std::string Picture(int width, int height)
{
    std::mt19937 rng(7);
    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<char>(255));
            // At width 1024 the last column gives 1023 * 255 / 1024 = 254, and a grain of 5 makes
            // 259, which the mask keeps as 3. Without the grain this byte would depend on x alone
            // and each row would repeat it, which deflate packs far too easily.
            pixels.push_back(static_cast<char>((x * 255 / width + rng() % 6) & 0xFF));
            pixels.push_back(static_cast<char>((y * 255 / height + rng() % 6) & 0xFF));
            pixels.push_back(static_cast<char>(((x + y) * 127 / width + rng() % 6) & 0xFF));
        }
    return pixels;
}

// Text, programs and libraries, a picture, and a document, in 2 to 4 MB pieces.
const std::string& Mixed()
{
    // Holds at most 17 MiB: 1 of text, 8 of programs and libraries, 4 of picture and 4 of
    // document. What the machine lacks is left out, so absolute figures compare only between runs
    // on the same system.
    static const std::string corpus = [] {
        std::string s = FirstBytes("/usr/share/common-licenses/GPL-3", 1 << 20);
        for (const char* folder : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
            std::vector<std::filesystem::path> big;
            // With an error code the iterator does not throw for a folder that is missing or
            // unreadable: it equals the end iterator, and the loop adds nothing.
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                if (entry.is_regular_file(error) && entry.file_size(error) > (2u << 20)) big.push_back(entry.path());
            // Directory order is unspecified, so sorting is what makes the same two files come up
            // each time.
            std::sort(big.begin(), big.end());
            for (std::size_t i = 0; i < big.size() && i < 2; ++i) s += FirstBytes(big[i], 2u << 20);
        }
        s += Picture(1024, 1024);
        // The cut may fall inside a record, which does not matter, as the codecs see only bytes.
        s += Document().substr(0, 4u << 20);
        return s;
    }();
    return corpus;
}

const std::string& Corpus(int which)
{
    // Any value but 0 means the mixed corpus. The numbers must agree with Levels, Name and the
    // index strings in main.
    return which == 0 ? Document() : Mixed();
}

// Feeds a string to deflate::input as its source. It keeps a reference and no copy, so the string
// must outlive the object.
class string_input : public nio::input {
public:
    explicit string_input(const std::string& bytes) : _bytes(bytes) {}
    std::size_t _read(char* buffer, std::size_t n) override
    {
        // Hands out no more than is left: with 100 bytes left and 4,096 asked for it copies 100,
        // and the next call returns 0.
        std::size_t got = std::min<std::size_t>(n, _bytes.size() - _position);
        std::memcpy(buffer, _bytes.data() + _position, got);
        _position += got;
        return got;
    }

private:
    const std::string& _bytes;
};

// Collects the compressed stream in memory. The string grows as pieces arrive, and that growth is
// part of our measured time.
class string_output : public nio::output {
public:
    void write(const char* bytes, std::size_t n) override
    {
        text.append(bytes, n);
        _position += n;
    }
    std::string text;
};

std::string OurCompress(const std::string& data, int level)
{
    string_output sink;
    deflate::output out(sink, 15, level, true);
    out.begin();
    // Feeds the compressor in pieces of 64 KiB, the last one shorter: 100,000 bytes go in as
    // 65,536 and 34,464. Empty data makes no write at all, only begin and end.
    for (std::size_t i = 0; i < data.size(); i += 65536) out.write(data.data() + i, std::min<std::size_t>(65536, data.size() - i));
    out.end();
    // Taken after end, when the stream is finished. The explicit move matters: a member of a local
    // object would otherwise be copied on return.
    return std::move(sink.text);
}

// Decodes into the memory that out already has: its size is the limit of the read, so it must be
// the full decoded size. The string is not resized; the caller gets the byte count instead.
std::size_t OurDecompress(const std::string& stream, std::string& out)
{
    string_input source(stream);
    deflate::input in(source, 15);
    in.begin();
    std::size_t got = in.read(out.data(), out.size());
    in.end();
    return got;
}

// Filled by SummaryReporter as runs are reported, under keys such as BM_OurDeflate/0/5. main
// divides the figures only after the benchmarks have ended.
std::map<std::string, double> gSeconds;
// Compressed sizes, stored by Deflate under another form of key, such as ours/document/5.
std::map<std::string, double> gSizes;

std::string LibdeflateCompress(const std::string& data, int level)
{
    // Made and freed in each call, so its setup is timed, just as the setup of our own objects is
    // in OurCompress.
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    // The bound is the most that this compressor can need for the input, so the call cannot run
    // out of room, for which it would return 0. The resize then cuts the string to the real
    // length.
    std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// Arguments: corpus (0 document, 1 mixed) and level.
std::string Name(const benchmark::State& state)
{
    return std::string(state.range(0) == 0 ? "document" : "mixed") + "/" + std::to_string(state.range(1));
}

// One body times all three compressors, each passed as a template argument. The prefix in who must
// match the ones main looks up in gSizes.
template <std::string (*Compress)(const std::string&, int)>
void Deflate(benchmark::State& state, const char* who)
{
    const std::string& data = Corpus(static_cast<int>(state.range(0)));
    std::string stream;
    for (auto _ : state) stream = Compress(data, static_cast<int>(state.range(1)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["compressed"] = static_cast<double>(stream.size());
    // The library may call this function several times while it settles the iteration count; each
    // call overwrites the same key with the size of its last stream.
    gSizes[std::string(who) + "/" + Name(state)] = static_cast<double>(stream.size());
}

void BM_OurDeflate(benchmark::State& state) { Deflate<OurCompress>(state, "ours"); }
void BM_ZlibDeflate(benchmark::State& state) { Deflate<zlib_codec::compress_raw>(state, "zlib"); }
void BM_LibdeflateDeflate(benchmark::State& state) { Deflate<LibdeflateCompress>(state, "libdeflate"); }

// The decoders write into memory allocated once, outside the timing: a fresh
// buffer per run would time the kernel's page faults as much as the codec.
template <class Decode>
void Inflate(benchmark::State& state, Decode decode)
{
    const std::string& data = Mixed();
    // zlib makes the input for all the decoders, so they work on the same bytes. Being static, it
    // is made once for each Decode type and kept for the repetitions.
    static const std::string stream = zlib_codec::compress_raw(Mixed(), 6);
    std::string out(data.size(), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(decode(stream, out));
    // Compared after the loop, so that the check is not timed. The buffer starts as zeros, so a
    // decoder that wrote nothing is reported as an error and not as a very fast one.
    if (out != data) state.SkipWithError("decompressed bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_OurInflate(benchmark::State& state) { Inflate(state, OurDecompress); }
void BM_ZlibInflate(benchmark::State& state)
{
    Inflate(state, [](const std::string& stream, std::string& out) { return zlib_codec::decompress_raw(stream, out.data(), out.size()); });
}
void BM_LibdeflateInflate(benchmark::State& state)
{
    // Made once, outside the timing, and reused by each iteration. It is freed only after Inflate
    // returns, because the lambda holds the bare pointer.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    Inflate(state, [d](const std::string& stream, std::string& out) {
        std::size_t produced = 0;
        libdeflate_deflate_decompress(d, stream.data(), stream.size(), out.data(), out.size(), &produced);
        return produced;
    });
    libdeflate_free_decompressor(d);
}

template <class Crc>
void Crc32(benchmark::State& state, Crc crc32)
{
    const std::string& data = Mixed();
    std::uint32_t crc = 0;
    for (auto _ : state) crc = crc32(data);
    // Uses the last checksum, so the compiler cannot drop it as a result nobody reads.
    benchmark::DoNotOptimize(crc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_OurCrc32(benchmark::State& state)
{
    Crc32(state, [](const std::string& d) { return crc::crc32(0, d.data(), d.size()); });
}
void BM_LibdeflateCrc32(benchmark::State& state)
{
    Crc32(state, [](const std::string& d) { return libdeflate_crc32(0, d.data(), d.size()); });
}

// 65,600 small entries (more than a 16-bit count holds), made by Python's
// zipfile: stored (argument 0) or deflated (argument 1).
const std::string& SmallEntryArchive(int deflated)
{
    // One path for each kind, kept for the whole process, so both benchmarks test the same file.
    // References into a std::map stay valid when other keys are added, so a returned one still
    // holds once the other archive is made.
    static std::map<int, std::string> paths;
    std::string& path = paths[deflated];
    // An empty path stands for no archive: a failed attempt leaves it empty, and the next call
    // tries again.
    if (!path.empty()) return path;
    std::string folder = (std::filesystem::temp_directory_path() / "archive_bench_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so folder holds the real name afterwards.
    if (!mkdtemp(folder.data())) return path;
    path = folder + (deflated ? "/deflated.zip" : "/stored.zip");
    std::string script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED if sys.argv[2] == '1' else zipfile.ZIP_STORED) as z:\n"
                         "    for i in range(65600):\n"
                         "        z.writestr('entries/%05d.json' % i, ('{\"frame\": %d, \"value\": %d}\\n' % (i, i * 7)) * 4)\n";
    pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", "-c", script.c_str(), path.c_str(), deflated ? "1" : "0", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit ends the child without flushing stdio buffers copied
        // from the parent, which would print pending output twice. The code 127 makes the parent
        // clear the path.
        _exit(127);
    }
    int status = 0;
    // Success needs a child that started, was waited for, exited by itself and returned 0. A
    // killed child has no exit code, so WIFEXITED is asked ahead of WEXITSTATUS.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) path.clear();
    return path;
}

void BM_OurListAndTest(benchmark::State& state)
{
    const std::string& path = SmallEntryArchive(static_cast<int>(state.range(0)));
    if (path.empty()) return state.SkipWithError("python3 could not make the archive");
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        KQZipArchiveHandle h;
        KQZipArchiveOpen(path.c_str(), nullptr, &h);
        KQZipItemHandle item;
        int64_t entries = 0;
        while (KQZipGetNextItemHandle(h, &item)) {
            if (!KQZipFileOpen(h, item)) break;
            // Reads the entry to its end and drops the bytes. A negative result also ends this
            // loop, and the entry counts only if the close below succeeds.
            while (KQZipFileRead(h, buffer.data(), buffer.size()) > 0) {
            }
            if (!KQZipFileClose(h)) break;
            ++entries;
        }
        // A break above leaves the count short of 65,600. The message is asked for through the
        // handle, so this has to come before KQZipArchiveClose.
        if (entries != 65600) state.SkipWithError(KQZipGetLastErrorMessage(h) ? KQZipGetLastErrorMessage(h) : "entries missing");
        KQZipArchiveClose(h);
    }
}

void BM_UnzipTest(benchmark::State& state)
{
    const std::string& path = SmallEntryArchive(static_cast<int>(state.range(0)));
    if (path.empty()) return state.SkipWithError("python3 could not make the archive");
    for (auto _ : state) {
        // Each iteration starts a process, so fork, exec and exit are part of unzip's figure,
        // while our library runs inside this process.
        pid_t child = fork();
        if (child == 0) {
            execlp("unzip", "unzip", "-tqq", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A missing unzip ends up here too, with exit code 127.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("unzip -t failed");
    }
}

void Levels(benchmark::internal::Benchmark* b)
{
    // Gives (0, 5), (0, 9), (1, 5) and (1, 9), which the library appends to the name, as in
    // BM_OurDeflate/1/9. main spells out the same pairs, so a level added here needs adding there.
    for (int corpus : {0, 1})
        for (int level : {5, 9}) b->Args({corpus, level});
}

BENCHMARK(BM_OurDeflate)->Apply(Levels)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ZlibDeflate)->Apply(Levels)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LibdeflateDeflate)->Apply(Levels)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Decoding takes tens of milliseconds, so a busy machine sways single runs:
// the ratio is taken from the medians of repeated runs.
BENCHMARK(BM_OurInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibdeflateInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OurCrc32)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibdeflateCrc32)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OurListAndTest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Wall-clock time is essential here: unzip works in a child process, whose processor time is not
// counted as this one's.
BENCHMARK(BM_UnzipTest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps each benchmark's time per iteration (the median of repeated ones) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints the usual table; without this call the console would show no
        // results.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Benchmarks without repetitions report iteration runs. Those with Repetitions(5) and
            // aggregates only report the mean, the median and the like, of which just the median
            // is kept.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Keyed by name and arguments, without the repetition's suffixes.
            std::string key = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            // The adjusted time is in the benchmark's own unit, milliseconds for those registered
            // here, so dividing by 1,000 gives seconds. One registered in another unit would spoil
            // its ratios.
            if (run.run_type == Run::RT_Iteration || median) gSeconds[key] = run.GetAdjustedRealTime() / 1e3;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags, such as a filter, out of argv. A benchmark that is filtered
    // out leaves no figure behind.
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time ratios ours / reference: below 1 is faster than the reference.
    // A ratio of 0 is one whose figures are missing.
    const auto goal = [](const std::string& label, double value, double limit) {
        // Without this test a missing figure, given as 0, would pass an at-most goal as a perfect
        // ratio.
        if (value <= 0.0)
            ReportGoalNotMeasured(label, "a benchmark of the ratio did not run");
        else
            ReportGoal(label, value, GoalSense::AtMost, limit, "x");
    };
    auto ratio = [](const std::string& ours, const std::string& theirs) {
        // Both keys are looked for first, because operator[] would insert a missing one as 0 and
        // the division would use it.
        return gSeconds.count(ours) && gSeconds.count(theirs) ? gSeconds[ours] / gSeconds[theirs] : 0.0;
    };
    auto size_ratio = [](const std::string& ours, const std::string& theirs) {
        return gSizes.count(ours) && gSizes.count(theirs) && gSizes[theirs] > 0 ? gSizes[ours] / gSizes[theirs] : 0.0;
    };
    std::printf("\ndocument: %zu bytes, mixed corpus: %zu bytes\n", Document().size(), Mixed().size());
    for (const char* corpus : {"document", "mixed"}) {
        for (const char* level : {"5", "9"}) {
            std::string args = std::string(corpus) + "/" + level;
            // Times are keyed by the benchmark's arguments and sizes by names, so document/9
            // becomes 0/9 here. The last branch takes whatever is left, now mixed/9, so a new
            // corpus or level needs a branch of its own.
            std::string index = args == "document/5" ? "0/5" : args == "document/9" ? "0/9" : args == "mixed/5" ? "1/5" : "1/9";
            std::printf("deflate %s level %s, ours / zlib: time %.2f, size %.3f\n", corpus, level,
                        ratio("BM_OurDeflate/" + index, "BM_ZlibDeflate/" + index), size_ratio("ours/" + args, "zlib/" + args));
            const std::string label = std::string("deflate ") + corpus + " level " + level + ", ours / libdeflate";
            // Our time may be up to 1.2 times libdeflate's, while the size goal below allows no
            // more bytes than libdeflate makes. The zlib ratios above are printed without a goal.
            goal(label + ", time", ratio("BM_OurDeflate/" + index, "BM_LibdeflateDeflate/" + index), 1.2);
            goal(label + ", size", size_ratio("ours/" + args, "libdeflate/" + args), 1.0);
        }
    }
    // A missing figure shows as 0.00 in these two lines, which have no goal.
    std::printf("inflate, ours / zlib: time %.2f\n", ratio("BM_OurInflate", "BM_ZlibInflate"));
    std::printf("inflate, ours / libdeflate: time %.2f\n", ratio("BM_OurInflate", "BM_LibdeflateInflate"));
    goal("CRC-32, ours / libdeflate, time", ratio("BM_OurCrc32", "BM_LibdeflateCrc32"), 1.5);
    goal("list and test 65,600 stored entries, ours / unzip -t, time", ratio("BM_OurListAndTest/0", "BM_UnzipTest/0"), 3.0);
    goal("list and test 65,600 deflated entries, ours / unzip -t, time", ratio("BM_OurListAndTest/1", "BM_UnzipTest/1"),
         3.0);
    // The parent of each path is the folder that mkdtemp made, so archive and folder go together.
    // This has to come last, because the cached paths stay set after the files are gone.
    for (int deflated : {0, 1})
        if (!SmallEntryArchive(deflated).empty()) std::filesystem::remove_all(std::filesystem::path(SmallEntryArchive(deflated)).parent_path());
    return 0;
}
