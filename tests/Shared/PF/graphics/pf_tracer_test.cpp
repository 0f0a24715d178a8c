// Tracing dark areas into outlines, checked against the potrace program on
// the same bitmaps and against the areas of the discs drawn.
#include "pf_tracer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Centre and radius in pixel units, with y measured upwards from the bottom row.
struct Disc {
    double x, y, r;
};

// White pixels with black discs (and white holes of the radius given as a
// negative radius), rows from the bottom, red, green, blue, alpha.
struct Drawing {
    int width, height;
    std::vector<Disc> discs;
    // Samples the pixel at its centre, hence the 0.5. Discs apply in order and a later one
    // overrides an earlier one: with radii 80 then -40, pixels near the centre are first set dark,
    // then cleared. In the opposite order the hole would be painted over.
    bool Dark(int x, int y) const
    {
        bool dark = false;
        for (const Disc& d : discs) {
            const double dx = x + 0.5 - d.x, dy = y + 0.5 - d.y;
            // Squaring loses the sign of the radius, so a hole passes this test too and must leave
            // the value as it was.
            if (dx * dx + dy * dy <= d.r * d.r)
                dark = d.r > 0 ? true : dark;
            if (d.r < 0 && dx * dx + dy * dy <= d.r * d.r)
                dark = false;
        }
        return dark;
    }
    std::vector<uint8_t> Pixels() const
    {
        // Starting from 255 keeps alpha opaque, since the loop below clears just the three colour
        // bytes of a dark pixel.
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Dark(x, y))
                    for (int c = 0; c < 3; ++c)
                        pixels[static_cast<size_t>((y * width + x) * 4 + c)] = 0;
        return pixels;
    }
    // The same bitmap as a plain PBM file, whose first row is the top one.
    void WritePBM(const std::string& path) const
    {
        std::ofstream out(path);
        // P1 is the text form of PBM, in which 1 stands for black.
        out << "P1\n" << width << " " << height << "\n";
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x)
                out << (Dark(x, y) ? '1' : '0');
            out << "\n";
        }
    }
};

std::string Folder()
{
    // mkdtemp writes the chosen name over the X's, so it needs a writable array; the returned
    // string is a copy that outlives it.
    char pattern[] = "/tmp/pf_tracer_XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

// Looks the program up through PATH and waits for it to end; 127 means it could not be started.
int RunProgram(const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit keeps the child from going on with the tests and
        // from flushing the stdio buffers it inherited.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code; -1 cannot be mistaken for one, as those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The enclosed area of potrace's GeoJSON polygons: outer rings count, holes
// are taken away.
// "x, y" at `at`, read in the C locale whatever the process's is.
std::pair<double, double> ReadPoint(const std::string& text, size_t at)
{
    const char* end = text.data() + text.size();
    double x = 0, y = 0;
    const char* p = std::from_chars(text.data() + at, end, x).ptr;
    // from_chars does not skip spaces, so the separator is stepped over by hand: in "12.5, 3" the
    // first read stops at the comma and the second starts at the 3.
    while (p < end && (*p == ' ' || *p == ','))
        ++p;
    std::from_chars(p, end, y);
    return {x, y};
}

double GeoJSONArea(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    double area = 0;
    for (size_t at = text.find("\"coordinates\""); at != std::string::npos; at = text.find("\"coordinates\"", at + 1)) {
        // Depth 1 is the polygon, 2 a ring and 3 a point, so no JSON parser is needed. The ring
        // counter starts afresh for each polygon.
        int depth = 0, ring = 0;
        std::vector<std::pair<double, double>> points;
        for (size_t i = text.find('[', at); i < text.size(); ++i) {
            const char c = text[i];
            if (c == '[') {
                ++depth;
                if (depth == 3) {
                    points.push_back(ReadPoint(text, i + 1));
                }
            } else if (c == ']') {
                --depth;
                // Back at depth 1 a ring has just ended; the bracket that closes a point leads to
                // depth 2 and is passed over.
                if (depth == 1) {
                    // Shoelace sum, twice the signed area: the unit square from (0, 0)
                    // counter-clockwise gives 0 + 1 + 1 + 0 = 2.
                    double twice = 0;
                    for (size_t k = 0; k < points.size(); ++k) {
                        const auto& [x0, y0] = points[k];
                        // The modulo joins the last point to the first; if the ring already
                        // repeats its first point, that term is zero.
                        const auto& [x1, y1] = points[(k + 1) % points.size()];
                        twice += x0 * y1 - x1 * y0;
                    }
                    // The absolute value makes the ring's direction irrelevant; its position alone
                    // decides whether it adds or subtracts.
                    area += (ring++ == 0 ? 0.5 : -0.5) * std::fabs(twice);
                    points.clear();
                }
                if (depth == 0)
                    break;
            }
        }
    }
    return area;
}

double DiscArea(double r)
{
    return std::numbers::pi * r * r;
}

}  // namespace

// Our outlines enclose what the potrace program's do, and the discs' areas.
TEST(PF_Tracer, TracesTheAreasThePotraceProgramTraces)
{
    const std::string folder = Folder();
    // The discs of one drawing lie apart, so their areas simply add up. The ring has two outlines,
    // its rim and its hole, and an area of (6400 - 1600) pi, about 15080.
    const struct {
        const char* name;
        Drawing drawing;
        double expected;
        int outlines;
    } cases[] = {
        {"one disc", {200, 150, {{100, 75, 50}}}, DiscArea(50), 1},
        {"three discs", {400, 300, {{80, 80, 50}, {250, 120, 40}, {300, 240, 30}}},
         DiscArea(50) + DiscArea(40) + DiscArea(30), 3},
        {"a ring", {200, 200, {{100, 100, 80}, {100, 100, -40}}}, DiscArea(80) - DiscArea(40), 2},
        {"nothing", {50, 40, {}}, 0, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> pixels = c.drawing.Pixels();
        // Height goes before width here; the 4 matches the bytes per pixel that Pixels() writes.
        PF_Tracer tracer(PF_TraceBitmap{c.drawing.height, c.drawing.width, pixels.data(), 4});
        ASSERT_TRUE(tracer.FitSplines(PF_TraceFitting{})) << c.name;
        EXPECT_EQ(tracer.CountOutlines(), c.outlines) << c.name;
        const double ours = tracer.FittedArea();
        // Two percent, about 157 square pixels for the disc of radius 50, leaves room for its
        // stepped edge. The tiny constant keeps the tolerance above zero for the empty drawing.
        EXPECT_NEAR(ours, c.expected, 0.02 * c.expected + 1e-9) << c.name;

        const std::string pbm = folder + "/in.pbm", json = folder + "/out.json";
        c.drawing.WritePBM(pbm);
        ASSERT_EQ(RunProgram({"potrace", "-b", "geojson", "-o", json, pbm}), 0) << c.name;
        const double reference = GeoJSONArea(json);
        // Tighter than the check against the ideal discs, because both tracers start from the same
        // stepped bitmap.
        EXPECT_NEAR(ours, reference, 0.005 * reference + 1e-9) << c.name;
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The EPS file names its bounding box and draws each area with its hole as
// one fill; a file that cannot be written completely reports its error.
TEST(PF_Tracer, WritesOutlinesAsEPS)
{
    const std::string folder = Folder();
    const Drawing ring{200, 200, {{100, 100, 80}, {100, 100, -40}}};
    const std::vector<uint8_t> pixels = ring.Pixels();
    PF_Tracer tracer(PF_TraceBitmap{200, 200, pixels.data(), 4});
    ASSERT_TRUE(tracer.FitSplines(PF_TraceFitting{}));
    const std::string path = folder + "/trace.eps";
    ASSERT_EQ(tracer.WriteEPS(path.c_str(), "trace.eps", 0, 0, 200, 200), 0);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // rfind from position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(text.find("\n%%BoundingBox: 0 0 200 200\n"), std::string::npos);
    const auto count = [&](const char* word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    // Rim and hole are two subpaths under a single fill; filled separately, the hole would be
    // painted as well.
    EXPECT_EQ(count(" moveto\n"), 2u);
    EXPECT_EQ(count("closepath\n"), 2u);
    EXPECT_EQ(count("\nfill\n"), 1u);
    EXPECT_GT(count(" rcurveto\n"), 4u);

    // /dev/full opens normally but refuses data, so the error may not show until buffered output
    // is flushed.
    EXPECT_NE(tracer.WriteEPS("/dev/full", "trace.eps", 0, 0, 200, 200), 0);
    {
        // A write the disk cuts short fails too, also for root.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        // Passing the file size limit raises SIGXFSZ, which ends the process by default; with the
        // signal ignored the write returns an error instead.
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Lowering the soft limit alone lets an unprivileged process raise it again afterwards.
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The result is kept and checked after the limit is restored, since the limit would also
        // hit test output going to a file.
        const int failed = tracer.WriteEPS((folder + "/short.eps").c_str(), "trace.eps", 0, 0, 200, 200);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
        EXPECT_NE(failed, 0);
    }
    EXPECT_NE(tracer.WriteEPS((folder + "/missing/trace.eps").c_str(), "trace.eps", 0, 0, 200, 200), 0);
    // A bitmap without pixels is valid input: fitting succeeds and finds nothing.
    PF_Tracer empty(PF_TraceBitmap{});
    EXPECT_TRUE(empty.FitSplines(PF_TraceFitting{}));
    EXPECT_EQ(empty.CountOutlines(), 0);
    std::system(("rm -rf '" + folder + "'").c_str());
}
