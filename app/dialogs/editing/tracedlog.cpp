/*
 * Traces the picture of an image layer into vector shapes laid over it. The constructor copies the
 * picture, scaled down if needed, into fSource; each change of mode or slider rebuilds fTracing
 * from it, which the preview shows. On OK, OnEndDialog traces fTracing once, or one mask per
 * palette entry in colour mode, by writing an EPS file with an external or the built-in tracer and
 * importing it into the document. FinishTracedLayer then gives the new layer the picture's
 * placement. The layer is looked up again at each stage, since it can be deleted while the dialog
 * runs.
 */
#include "tracedlog.h"
#include "dialogtext.h"
#include "genericprogress.h"

#include "grouplayer.h"
#include "imagepreview.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_checkbox.h"
#include "pf_dynamictext.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_pathlist.h"
#include "pf_radiobutton.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_tracer.h"
#include "pf_wnd.h"
#include "zavocommands.h"
#include "zavodiscfilter.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the child's environment as an argument; handing over this one lets the tracer
// run with the application's own.
extern char** environ;

namespace {

// How the built-in tracer fits its outlines: its defaults but for an error
// threshold of 0.5, and no speck left out, so that every dark dot of the
// picture is traced.
constexpr PF_TraceFitting kFitting{.errorThreshold = 0.5f, .speckArea = 0};

// potrace's outlines come in tenths of a pixel, its default unit.
constexpr float kExternalTracerUnit = 10.0f;
constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kWhite = 255;

// Halves away from zero.
int Nearest(double t)
{
    return t > 0 ? static_cast<int>(t + 0.5) : -static_cast<int>(0.5 - t);
}

// Bytes a, r, g, b of the pixel.
uint8_t* PixelAt(const PF_image& image, int x, int y)
{
    // The step between rows is fRowBytes, not the width times 4, so rows may end in padding. The
    // products are formed in ptrdiff_t because they can exceed an int. With 40 bytes a row, pixel
    // (2, 3) starts at byte 3 * 40 + 2 * 4 = 128.
    return image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + static_cast<ptrdiff_t>(x) * 4;
}

// Runs the work row by row on images of 4 bytes a pixel. The pointer it passes is writable even
// though the image is const, so work that reads neighbours must take them from a copy, as the
// fattening in TraceBlackAndWhite does.
template <class Work>
void ForEachPixel(const PF_image& image, Work&& work)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            work(PixelAt(image, x, y), x, y);
}

// Leaves the alpha byte alone. The value is cut to a byte without clamping, so callers pass 0 to
// 255.
void SetGrey(uint8_t* p, int value)
{
    p[1] = p[2] = p[3] = static_cast<uint8_t>(value);
}

// Brightness times 100, from 0 to 25500, kept undivided so that callers can compare without
// rounding: a grey of 128 gives 12800.
int Weighted(const uint8_t* p)
{
    return 40 * p[1] + 40 * p[2] + 20 * p[3];
}

bool IsEmpty(const PF_BaseImage& image)
{
    return !image.fPixels || image.fWidth < 1 || image.fHeight < 1;
}

// A 3 by 3 kernel of divisor 1; the rest of its table stays zero.
std::unique_ptr<PF_filterKernel> Kernel(const int (&weights)[3][3])
{
    auto kernel = std::make_unique<PF_filterKernel>();
    std::memset(kernel.get(), 0, sizeof(PF_filterKernel));
    kernel->fRadius = 1;
    kernel->fTotal = 1;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            kernel->fWeights[y][x] = weights[y][x];
    return kernel;
}

bool IsExecutableFile(const std::string& path)
{
    // stat follows links, so a link to a program counts. The test for a regular file keeps out
    // folders, which usually carry the execute permission as well.
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Runs the program named by the first argument and blocks until it ends. posix_spawn searches no
// PATH, so that argument has to be a path, and no shell is involved, so spaces in file names need
// no quoting.
bool SpawnAndWait(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    // The array borrows the strings' own buffers, so the arguments must stay unchanged until the
    // spawn; the null pointer added below marks its end.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait while the child still runs. Only that case is tried again;
    // other errors end the wait as a failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A child killed by a signal has no exit code and counts as failed, like one that returns
    // anything but 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of this run alone (mode 0700), removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = std::string(PF_App::TempDir().Buffer()) + "/zavo-trace-XXXXXX";
        if (PF_App::TempDir().IsEmpty())
            pattern = "/tmp/zavo-trace-XXXXXX";
        // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy of
        // the pattern. If it fails, fPath stays empty, IsMade answers false and OnEndDialog traces
        // nothing.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            fPath = name.data();
    }
    ~PrivateFolder()
    {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program; a folder that cannot be removed is left behind silently.
        std::error_code error;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, error);
    }
    // A copy would share the path, and the first of the two to be destroyed would delete the
    // folder under the other.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    PF_Path File(const char* name) const
    {
        PF_Path path(fPath.c_str());
        path.Append(name);
        return path;
    }
    bool IsMade() const { return !fPath.empty(); }

private:
    std::string fPath;
};

}  // namespace

// The last accepted choices, shared by the dialogs of this run: UpdateData shows them on opening
// and stores them again on OK.
int TraceDlog::gTraceMode = kBlackAndWhite;
bool TraceDlog::gOutlines = true;
int TraceDlog::gThreshold = 128;
int TraceDlog::gNoiseReduction = 0;
int TraceDlog::gMinMax = 0;
// RunExternalTracer starts the program through this function object, so another runner can be put
// in its place. It gets the program's path first, then the arguments, and returns true on success.
std::function<bool(const std::vector<std::string>&)> TraceDlog::sRunProgram = SpawnAndWait;

TraceDlog::TraceDlog(ZavoDoc* doc, ImageLayer* layer, PF_Wnd* owner)
    : PF_Dialog(DialogText("/Dialogs/TraceDlog/Title=Trace Image"), owner), fDoc(doc), fLayer(doc, layer)
{
    fWindowName = "TraceDlog";
    fTracer = TracerPath();
    // The order matters: BuildControls takes the preview's shape from fTracing, which
    // MakeSourceImage fills.
    MakeSourceImage();
    BuildControls();
}

TraceDlog::~TraceDlog() = default;

PF_Point TraceDlog::FittedSize(int width, int height)
{
    // Pictures within the limit keep their size and are never enlarged. Otherwise the longer side
    // becomes kLongestSide and the other shrinks in proportion, so a picture twice too wide is
    // halved both ways.
    if (width <= kLongestSide && height <= kLongestSide)
        return PF_Point(width, height);
    // A picture a few pixels thin keeps at least one row or column, or nothing would be traced.
    const auto shorter = [](int side, int longer) {
        return std::max(1, Nearest(static_cast<double>(side) * kLongestSide / longer));
    };
    if (width >= height)
        return PF_Point(kLongestSide, shorter(height, width));
    return PF_Point(shorter(width, height), kLongestSide);
}

// A shipped copy of potrace wins over one found on the PATH. An empty result is a valid answer: it
// selects the built-in tracer in TraceInto and the scale of the points in FinishTracedLayer.
PF_Path TraceDlog::TracerPath()
{
    if (PF_App::gApp) {
        std::unique_ptr<PF_PathList> tools(PF_App::gApp->FactorySupportDirs("Tools", nullptr));
        if (tools && tools->Count() > 0) {
            PF_Path shipped((*tools)[0]);
            shipped.Append("potrace");
            shipped.Append("linux");
            shipped.Append("potrace");
            if (IsExecutableFile(shipped.Buffer()))
                return shipped;
        }
    }
    const char* search = getenv("PATH");
    std::string folders(search ? search : "");
    // Only absolute folders: an empty or relative entry names the working
    // folder, which may be a downloaded document's.
    for (size_t start = 0; start <= folders.size();) {
        // Without a further colon find gives npos, which min turns into the end of the text.
        // "/usr/bin::bin" yields "/usr/bin", an empty entry and "bin", of which only the first can
        // pass the test below.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/potrace";
        if (end > start && folders[start] == '/' && IsExecutableFile(candidate))
            return PF_Path(candidate.c_str());
        start = end + 1;
    }
    return PF_Path();
}

void TraceDlog::MakeSourceImage()
{
    const ImageLayer* image = TracedImage();
    // The stand-in for a picture that could not be read is no picture to trace.
    const PF_BaseImage* picture = image && !image->ShowsPlaceholder() ? image->Image() : nullptr;
    // The pixel helpers assume 4 bytes a pixel. On any early return here fSource stays empty,
    // which UpdateTracingImage, PadForAlpha and OnEndDialog each test for before they work.
    if (!picture || !picture->fPixels || picture->fBytesPerPixel != 4 || picture->fWidth < 1 || picture->fHeight < 1)
        return;
    const PF_Point size = FittedSize(picture->fWidth, picture->fHeight);
    if (fSource.Initialize(size.x, size.y, 32) != PF_BaseImage::kOK || !fSource.fPixels)
        return;
    if (size.x != picture->fWidth || size.y != picture->fHeight)
        PF_ImageOps::StretchBlit(picture, &fSource, 0, 0, size.x, size.y, true);
    else
        PF_ImageOps::Blit(picture, &fSource, 0, 0);
    fTracing = fSource;
    (void)fIndexImage.Initialize(size.x, size.y, 8);
}

void TraceDlog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/TraceDlog/Preview=Preview:"), TEXT_LEFT, kFollow));
    column->PushH(ALIGN_LEFT, 8);
    fPreview = new ImagePreview;
    // With no picture the size is 0 by 0, so the shape falls back to 1 by 1. The preview keeps a
    // pointer to fTracing itself, so later rebuilds show after a Refresh without being handed over
    // again.
    fPreview->SetShape(std::max(fTracing.fWidth, 1), std::max(fTracing.fHeight, 1));
    fPreview->fImage = &fTracing;
    column->AddChild(fPreview);
    column->PushV(ALIGN_LEFT, 8);
    column->PushH(ALIGN_LEFT, 8);
    // The position in this list is the mode's number: Mode() returns the index of the button that
    // is set, so the order has to agree with the mode constants.
    const char* modes[] = {"/Dialogs/TraceDlog/BlackAndWhite=Black and white", "/Dialogs/TraceDlog/Color=Color",
                           "/Dialogs/TraceDlog/PhotoEdges=Photo edges", "/Dialogs/TraceDlog/Alpha=Alpha"};
    for (int i = 0; i < 4; ++i) {
        fModeButtons[i] = new PF_RadioButton(DialogText(modes[i]), kModeChosen, kFollow);
        column->AddChild(fModeButtons[i]);
    }
    column->Pop();
    fCaption = new PF_DynamicText("Here's a big long string longer than I need.", 0, TEXT_LEFT, kFollow);
    fCaption->SetValue(DialogText("/Dialogs/TraceDlog/Threshold=Threshold:"), false, false);
    column->AddChild(fCaption);
    const auto slider = [&](int highest, bool ticks) {
        auto* made = new PF_Slider(256, false, ticks, kSliderMoved, kFollow);
        made->SetRange(0, highest);
        column->AddChild(made);
        return made;
    };
    fThreshold = slider(255, false);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/TraceDlog/DetailReduction=Detail reduction:"), TEXT_LEFT,
                                       kFollow));
    fDetail = slider(8, false);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/TraceDlog/FattenLines=Fatten Lines:"), TEXT_LEFT, kFollow));
    fFatten = slider(4, true);
    fOutlines = new PF_CheckBox(DialogText("/Dialogs/TraceDlog/Outlines=Outlines"), 0, kFollow);
    column->AddChild(fOutlines);
    column->Pop();
    column->Pop();
    AddStandardOKAndCancelButtons(column);
    AddChild(column);
}

int TraceDlog::Mode() const
{
    for (int i = 0; i < 4; ++i)
        if (fModeButtons[i]->Value())
            return i;
    return kBlackAndWhite;
}

void TraceDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what != kModeChosen && what != kSliderMoved) {
        PF_Dialog::HandleMessage(message);
        return;
    }
    const int mode = Mode();
    if (what == kModeChosen) {
        // Choosing a mode puts the threshold and detail sliders back to that mode's defaults and
        // enables just the controls it uses. Moving a slider skips this block, or the moved value
        // would be lost at once.
        fFatten->Enable(mode == kBlackAndWhite);
        fDetail->SetValue(mode == kColor ? 2 : 0, true, false);
        fDetail->Enable(mode != kPhotoEdges && mode != kAlpha);
        fThreshold->SetValue(mode == kPhotoEdges ? 216 : 128, true, false);
        fOutlines->Enable(mode == kColor);
    }
    if (mode == kColor) {
        // In colour mode the threshold slider sets the number of colours: 0 gives 2, 128 gives 5.2
        // and so 5, 255 gives 8. TraceColors uses the same formula, and the two have to stay equal
        // for the caption to match.
        const int colors = Nearest(fThreshold->Value() / 40.0 + 2);
        fCaption->SetValue((PF_String(DialogText("/Dialogs/TraceDlog/NumberOfColors=Number of colors:")) +
                            PF_String::StringWithFormat(" %d", colors))
                               .Buffer(),
                           true, false);
    } else {
        fCaption->SetValue(DialogText("/Dialogs/TraceDlog/Threshold=Threshold:"), true, false);
    }
    UpdateTracingImage();
    fPreview->Refresh();
}

void TraceDlog::UpdateData(bool fromControls)
{
    if (!fromControls) {
        for (int i = 0; i < 4; ++i)
            fModeButtons[i]->SetValue(i == std::clamp(gTraceMode, 0, 3), true, false);
        // Sent before the stored values are set, because the handler overwrites the threshold and
        // detail sliders with the mode's defaults. The slider message at the end rebuilds the
        // preview from the final values.
        SendMessage(kModeChosen);
        fOutlines->SetValue(gOutlines, true, false);
        fThreshold->SetValue(gThreshold, true, false);
        fDetail->SetValue(gNoiseReduction, true, false);
        fFatten->SetValue(gMinMax, true, false);
        SendMessage(kSliderMoved);
        return;
    }
    // Brings fTracing, and in colour mode the palette, in line with the controls as they stand
    // now, since OnEndDialog traces these.
    UpdateTracingImage();
    gTraceMode = Mode();
    gOutlines = fOutlines->Value();
    gThreshold = fThreshold->Value();
    gNoiseReduction = fDetail->Value();
    gMinMax = fFatten->Value();
}

// --- The tracing image ---

void TraceDlog::UpdateTracingImage()
{
    if (IsEmpty(fSource))
        return;
    const int t = fThreshold->Value(), d = fDetail->Value(), f = fFatten->Value();
    const int mode = Mode();
    // Each branch starts again from fSource, so repeated slider moves do not pile up. The padded
    // case occurs only after PadForAlpha: a source of 100 by 80 with margins of 10 gives a tracing
    // image of 120 by 100 with a transparent border.
    if (fPadded) {
        (void)fTracing.Initialize(fSource.fWidth + 2 * fPadX, fSource.fHeight + 2 * fPadY, 32);
        PF_ImageOps::Clear(&fTracing, rgb_color{0, 0, 0, 0});
        PF_ImageOps::Blit(&fSource, &fTracing, fPadX, fPadY);
    } else if (mode == kPhotoEdges || d < 1 || mode == kAlpha) {
        fTracing = fSource;
    } else {
        fTracing = fSource;
        PF_ImageOps::MedianFilter(&fSource, &fTracing, d);
    }
    switch (mode) {
    case kPhotoEdges:
        TracePhotoEdges(t);
        return;
    case kColor:
        TraceColors(t);
        return;
    case kAlpha:
        TraceAlpha(t);
        return;
    default:
        TraceBlackAndWhite(t, f);
        return;
    }
}

// Strong edges in every direction turn black.
void TraceDlog::TracePhotoEdges(int t)
{
    // Maps inverted edge strength to black or white through a ramp of four steps. With t = 216,
    // entries up to 216 are 0, then 64, 128, 191 and 255 follow; the cut at 127 below makes 217
    // black and 218 white. With t = 0 everything is white.
    int table[256];
    for (int i = 0; i < 256; ++i) {
        if (t == 0)
            table[i] = kWhite;
        else if (i < t)
            table[i] = 0;
        else if (i > t + 4)
            table[i] = kWhite;
        else
            table[i] = std::clamp(Nearest((i - t) / 4.0 * 255), 0, 255);
    }
    PF_BaseImage smoothed;
    smoothed = fSource;
    PF_ImageOps::MedianFilter(&fSource, &smoothed, 5);
    // The first filter fills fTracing and the three after it add to the result. The kernels come
    // in pairs of opposite sign, so a step from dark to light and one from light to dark each give
    // a positive sum in one of the two.
    PF_ImageOps::FilterImage(&smoothed, &fTracing, Kernel({{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}).get(), true, false);
    for (const auto& weights : {std::to_array<std::array<int, 3>>({{{1, 2, 1}}, {{0, 0, 0}}, {{-1, -2, -1}}}),
                                std::to_array<std::array<int, 3>>({{{-1, 0, 1}}, {{-2, 0, 2}}, {{-1, 0, 1}}}),
                                std::to_array<std::array<int, 3>>({{{1, 0, -1}}, {{2, 0, -2}}, {{1, 0, -1}}})}) {
        int plain[3][3];
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                plain[y][x] = weights[static_cast<size_t>(y)][static_cast<size_t>(x)];
        PF_ImageOps::FilterAddImage(&smoothed, &fTracing, Kernel(plain).get());
    }
    // The filters count what lies outside the picture as nothing, so its own
    // border would read as a strong edge and trace as a frame round every photo.
    const int right = fTracing.fWidth - 1;
    const int bottom = fTracing.fHeight - 1;
    ForEachPixel(fTracing, [&](uint8_t* p, int x, int y) {
        // Inverted brightness, so a strong edge gives a small v and turns black, while a flat area
        // gives 255 and turns white. With t = 216 an edge sum of grey 38 or more (255 - 217) is
        // drawn.
        const int v = std::min(255, (40 * (255 - p[1]) + 40 * (255 - p[2]) + 20 * (255 - p[3])) / 100);
        const bool border = x == 0 || y == 0 || x == right || y == bottom;
        SetGrey(p, border || table[v] > 127 ? kWhite : 0);
    });
}

// The picture reduced to a few colours; the source's transparency kept.
void TraceDlog::TraceColors(int t)
{
    fPalette.InitializeAdaptive(&fTracing, Nearest(t / 40.0 + 2));
    // The adaptive palette starts with black and white whether the picture
    // has them or not: only the colours found in the picture are traced.
    std::vector<rgb_color> found;
    for (int i = 2; i < fPalette.fCount; ++i) {
        const auto* entry = reinterpret_cast<const uint8_t*>(&fPalette.fColors[i]);
        found.push_back(rgb_color{entry[1], entry[2], entry[3], 255});
    }
    // If nothing follows the first two entries, the palette keeps them, so there is still
    // something to trace.
    if (!found.empty())
        fPalette.InitializeFromColors(static_cast<int>(found.size()), found.data());
    fColorCount = fPalette.fCount;
    PF_ImageOps::Dither32To8(&fTracing, &fIndexImage, false, &fPalette, -1);
    ForEachPixel(fTracing, [&](uint8_t* p, int x, int y) {
        const uint8_t index = fIndexImage.fPixels[static_cast<ptrdiff_t>(y) * fIndexImage.fRowBytes + x];
        // Writing the palette's own bytes back lets MakeColorMask find a colour by exact
        // comparison later. The copy also overwrites the alpha byte, which is why the source's is
        // restored after it.
        std::memcpy(p, &fPalette.fColors[index], 4);
        p[0] = PixelAt(fSource, x, y)[0];
    });
}

// The silhouette, grown with the threshold, black on white.
void TraceDlog::TraceAlpha(int t)
{
    // Growth in pixels, up to a tenth of the mean of the two sides: 400 by 200 with t = 128 gives
    // 128 / 255 * 300 / 10, about 15. PadForAlpha repeats this formula to size its margin.
    const int n = Nearest(t / 255.0 * ((fSource.fWidth + fSource.fHeight) / 2.0) / 10);
    if (n > 0) {
        PF_BaseImage grown;
        grown = fPadded ? fTracing : fSource;
        ZavoDiscFilter::AlphaMax(&grown, &fTracing, n);  // same size: grown copies the tracing or its source
    }
    ForEachPixel(fTracing, [](uint8_t* p, int, int) {
        // Alpha becomes the grey value, and the cut at 99 turns each pixel with an alpha of 1 or
        // more white, since its weighted sum is at least 100. The silhouette stays white until the
        // last pass inverts it.
        SetGrey(p, p[0]);
        p[0] = 255;
        SetGrey(p, Weighted(p) > 99 ? kWhite : 0);
    });
    // Larger growth is blurred and cut again at grey 128, which smooths the grown outline.
    if (n > 4) {
        PF_ImageOps::BlurQuick(&fTracing, n / 2);
        ForEachPixel(fTracing, [](uint8_t* p, int, int) { SetGrey(p, Weighted(p) > 12799 ? kWhite : 0); });
    }
    ForEachPixel(fTracing, [](uint8_t* p, int, int) { SetGrey(p, 255 - p[1]); });
}

void TraceDlog::TraceBlackAndWhite(int t, int fatten)
{
    ForEachPixel(fTracing, [&](uint8_t* p, int, int) {
        // Nearly transparent pixels count as white paper, whatever colour they hold; otherwise a
        // transparent black background would be traced as solid.
        if (p[0] < 12) {
            p[0] = 255;
            SetGrey(p, kWhite);
        }
        // A grey equal to t is white: at 128, grey 127 turns black and 128 white, and at 0 the
        // whole picture is white.
        SetGrey(p, std::min(255, Weighted(p) / 100) >= t ? kWhite : 0);
    });
    if (fatten == 0)
        return;
    // Black lines grow by r pixels: each pixel takes the darkest (or, for a
    // negative value, the lightest) of its square neighbourhood.
    const int r = std::abs(fatten);
    PF_BaseImage before;
    // Neighbours are read from this copy; reading fTracing would pick up pixels already changed
    // and let the black spread across the picture. With r = 1 a line one pixel wide becomes three
    // wide.
    before = fTracing;
    ForEachPixel(fTracing, [&](uint8_t* p, int x, int y) {
        int value = fatten > 0 ? 255 : 0;
        for (int yy = std::max(0, y - r); yy <= std::min(fTracing.fHeight - 1, y + r); ++yy)
            for (int xx = std::max(0, x - r); xx <= std::min(fTracing.fWidth - 1, x + r); ++xx)
                value = fatten > 0 ? std::min(value, int(PixelAt(before, xx, yy)[3]))
                                   : std::max(value, int(PixelAt(before, xx, yy)[3]));
        SetGrey(p, value);
    });
}

// Room around the silhouette on both axes for the growth and the blur, at
// least as much as the width alone asks for.
void TraceDlog::PadForAlpha()
{
    if (IsEmpty(fSource))
        return;
    const int t = fThreshold->Value();
    const int widthMargin = 2 * Nearest(t / 255.0 * fSource.fWidth / 10);
    const int grown = Nearest(t / 255.0 * ((fSource.fWidth + fSource.fHeight) / 2.0) / 10);
    // The second term is the growth, the blur's half of it and one spare pixel. With t = 128, a
    // 400 by 200 picture gets max(40, 15 + 7 + 1) = 40, and a 100 by 900 one max(10, 25 + 12 + 1)
    // = 38.
    const int margin = std::max(widthMargin, grown + grown / 2 + 1);
    fPadX = fPadY = margin;
    fPadded = margin > 0;
}

// --- Tracing and import ---

void TraceDlog::OnEndDialog(int endCode)
{
    PF_Dialog::OnEndDialog(endCode);
    // The picture may have been deleted while the dialog ran: nothing is traced.
    ImageLayer* image = TracedImage();
    if (endCode != kOK || !fDoc || !image || IsEmpty(fSource))
        return;
    if (PF_Wnd* window = Window())
        window->Hide();
    // The panels stay usable while the dialog runs: the outlines go into a new
    // layer beside the picture, never into a vector layer chosen meanwhile.
    const bool chosenMeanwhile = fDoc->SelLayer() != image;
    if (chosenMeanwhile)
        fDoc->SetSelLayer(image, false, false);
    // The undo step takes the picture's parent, because the traced layer is added beside the
    // picture and not inside it.
    fDoc->PrepUndo(nullptr, image->Parent(), false);
    if (Mode() == kAlpha) {
        // The margin is added only now, so the preview keeps the picture's own size; the image has
        // to be rebuilt before tracing, as the padding is applied there.
        PadForAlpha();
        UpdateTracingImage();
    }
    // Switched off during the import, since FinishTracedLayer sets the placement itself, and put
    // back before that call. Code added in between must not return early, or the setting would
    // stay off.
    const bool autoCenter = ZavoGlobals::AutoCenterNewLayers;
    ZavoGlobals::AutoCenterNewLayers = false;
    PrivateFolder folder;
    int traced = 0;
    const bool external = !fTracer.IsEmpty();
    if (folder.IsMade() && Mode() != kColor) {
        rgb_color black{0, 0, 0, 255};
        const char* caption = DialogText("/Dialogs/TraceDlog/TracingBWImage=Tracing B&W Image");
        traced += TraceInto(fTracing, folder.File(""), external ? nullptr : &black, caption) ? 1 : 0;
    } else if (folder.IsMade()) {
        const int count = fColorCount;
        // Each mask is made apart, so the tracing image stays as it is.
        for (int i = 0; i < count; ++i) {
            PF_BaseImage mask;
            MakeColorMask(i, mask);
            const PF_String caption = PF_String(DialogText("/Dialogs/TraceDlog/TracingColor=Tracing Color ")) +
                                      PF_String::StringWithFormat("%d/%d", i + 1, count);
            rgb_color fill;
            const uint8_t* entry = reinterpret_cast<const uint8_t*>(&fPalette.fColors[i]);
            fill.r = entry[1];
            fill.g = entry[2];
            fill.b = entry[3];
            fill.a = 255;
            traced += TraceInto(mask, folder.File(""), &fill, caption.Buffer()) ? 1 : 0;
        }
    }
    ZavoGlobals::AutoCenterNewLayers = autoCenter;
    // Tracing shows its progress, and the picture may go meanwhile too.
    if (ImageLayer* traceSource = TracedImage())
        FinishTracedLayer(traceSource, traced);
    // FinishTracedLayer returns before sending this message when nothing was traced, so a
    // selection changed above is announced here.
    if (chosenMeanwhile && traced == 0)
        SendMessage(AppMessage::kCurrentLayerChanged);  // the picture is current again
}

ImageLayer* TraceDlog::TracedImage() const
{
    ZavoLayer* layer = fLayer.Get();
    return layer && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

// Black where the colour is this entry or a later one, so that the stacked
// shapes leave no gaps.
void TraceDlog::MakeColorMask(int entry, PF_BaseImage& mask) const
{
    // With three colours, mask 0 covers entries 0, 1 and 2, mask 1 covers 1 and 2, and mask 2
    // covers 2 alone. OnEndDialog imports them in this order, each over the one before.
    mask = fTracing;
    ForEachPixel(mask, [&](uint8_t* p, int, int) {
        bool covered = false;
        if (p[0] >= 12) {
            // The tracing image carries the source's alpha, so the comparison uses a copy of the
            // pixel with alpha 255; a half-transparent pixel still matches its palette colour.
            uint8_t opaque[4] = {255, p[1], p[2], p[3]};
            for (int i = entry; i < fColorCount && !covered; ++i)
                covered = std::memcmp(opaque, &fPalette.fColors[i], 4) == 0;
        }
        p[0] = 255;
        SetGrey(p, covered ? 0 : kWhite);
    });
}

// Traces the image into an EPS in the folder and imports it under a progress
// with the caption; false when nothing could be traced.
bool TraceDlog::TraceInto(const PF_BaseImage& image, const PF_Path& folder, rgb_color* fill, const char* caption)
{
    fProgressCaptions.emplace_back(caption);
    PF_Path eps = folder;
    eps.Append("tracing_image.eps");
    // A file left by an earlier run must never be imported as this one's.
    (void)unlink(eps.Buffer());
    const bool written = fTracer.IsEmpty() ? RunBuiltInTracer(image, folder) : RunExternalTracer(image, folder);
    if (!written)
        return false;
    ZavoLayer* before = fDoc->SelLayer();
    // The import may add to the selected vector layer instead of making a new one, as with the
    // second mask in colour mode. The point count from before tells a successful addition from an
    // import that brought nothing.
    const int points = before && before->LayerType() == LT_VECTOR
                           ? static_cast<MeshLayer*>(before)->Mesh()->CountPoints()
                           : 0;
    // The import blocks the loop: its progress draws itself over the owner.
    PF_Wnd* owner = OwnerOfDialog();
    if (owner) {
        owner->AddLayer(new GenericProgress(caption, owner), false, false, false);
        owner->Redraw(owner->ContentBounds());
    }
    fDoc->ImportIllustrator(eps.Buffer(), false, fill, true, false, owner ? GenericProgressProc : nullptr, true);
    ZavoLayer* after = fDoc->SelLayer();
    return after && after->LayerType() == LT_VECTOR &&
           (after != before || static_cast<MeshLayer*>(after)->Mesh()->CountPoints() > points);
}

bool TraceDlog::RunExternalTracer(const PF_BaseImage& image, const PF_Path& folder)
{
    PF_Path bmp = folder, eps = folder;
    bmp.Append("tracing_image.bmp");
    eps.Append("tracing_image.eps");
    PF_BaseImage copy;
    // SaveImage takes a pointer to a non-const image, so it gets a copy and the caller's image
    // stays untouched.
    copy = image;
    if (PF_ImageIo::SaveImage(bmp.Buffer(), &copy) != 0)
        return false;
    const bool ran = sRunProgram({fTracer.Buffer(), "-e", "-c", "-q", "-k", "0.5", "-o", eps.Buffer(), bmp.Buffer()});
    struct stat info;
    // A successful exit is not enough: the file has to exist and hold something before it goes to
    // the import.
    return ran && stat(eps.Buffer(), &info) == 0 && info.st_size > 0;
}

// Pixels red, green, blue, 255 with the rows bottom up; transparent ones white.
bool TraceDlog::RunBuiltInTracer(const PF_BaseImage& image, const PF_Path& folder)
{
    const int width = image.fWidth, height = image.fHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ForEachPixel(image, [&](uint8_t* p, int x, int y) {
        // Row 0 of the picture goes last, because EPS coordinates run upwards; the import then
        // gets the outlines the right way up. In a picture 10 rows high, y = 2 is written to row
        // 7.
        uint8_t* out = pixels.data() + (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 4;
        const bool clear = p[0] < 12;
        out[0] = clear ? 255 : p[1];
        out[1] = clear ? 255 : p[2];
        out[2] = clear ? 255 : p[3];
        out[3] = 255;
    });
    // The tracer is given a pointer into the vector, which is declared first and so outlives it.
    PF_Tracer tracer(PF_TraceBitmap{height, width, pixels.data(), 4});
    PF_Path eps = folder;
    eps.Append("tracing_image.eps");
    // WriteEPS runs only if the fitting succeeded, and reports success as 0.
    return tracer.FitSplines(kFitting) &&
           tracer.WriteEPS(eps.Buffer(), "trace.eps", 0, 0, width, height) == 0;
}

void TraceDlog::FinishTracedLayer(ImageLayer* image, int traced)
{
    ZavoLayer* current = fDoc->SelLayer();
    // Only a vector layer that the import left selected is changed; in every other case the
    // picture stays visible and untouched.
    if (traced == 0 || !current || current == image || current->LayerType() != LT_VECTOR)
        return;
    auto* layer = static_cast<MeshLayer*>(current);
    image->SetVisible(false);
    layer->SetName((PF_String(image->Name()) + DialogText("/Dialogs/TraceDlog/Traced= (Traced)")).Buffer());
    layer->fRotationZ.SetValue(0, image->fRotationZ.value);
    layer->fTranslation.SetValue(0, image->fTranslation.value);
    layer->fFlipH.SetValue(0, image->fFlipH.value);
    layer->fFlipV.SetValue(0, image->fFlipV.value);
    M_Mesh* mesh = layer->Mesh();
    // Both tracers trace pixels of the traced image (potrace writes tenths of a
    // pixel): the outlines are laid over the picture, as it is placed.
    layer->fScale.SetValue(0, image->fScale.value);
    layer->fRotationX.SetValue(0, image->fRotationX.value);
    layer->fRotationY.SetValue(0, image->fRotationY.value);
    layer->fShear.SetValue(0, image->fShear.value);
    layer->fBlur.SetValue(0, image->fBlur.value);
    layer->fAlpha.SetValue(0, image->fAlpha.value);
    layer->SetBlendingMode(image->BlendingMode());
    // Traced pixels (margin included) over the picture's own size.
    const float tracedW = static_cast<float>(fTracing.fWidth), tracedH = static_cast<float>(fTracing.fHeight);
    // Both ratios are 1 unless a margin was added: 100 source pixels traced as 120 give 1.2, which
    // makes the outlines' area larger than the picture by just the margin.
    const float sx = tracedW / static_cast<float>(fSource.fWidth), sy = tracedH / static_cast<float>(fSource.fHeight);
    const float unit = fTracer.IsEmpty() ? 1.0f : kExternalTracerUnit;
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* point = mesh->Point(i);
        // Puts the middle of the traced image at the layer's origin. In the example of 120 traced
        // pixels with margins of 10, pixel 60 gives 0 and pixel 10, the picture's left edge, gives
        // 1.2 * (10 / 120 - 0.5) = -0.5 of its width. From potrace the same pixel 10 arrives as
        // 100.
        const PF_Vector2 pixel(point->fPos.x / unit, point->fPos.y / unit);
        const PF_Vector2 at(image->Width() * sx * (pixel.x / tracedW - 0.5f),
                            sy * image->Height() * (pixel.y / tracedH - 0.5f));
        // The position is written to the point and to its key at frame 0, so the two agree.
        point->fPos = at;
        point->fAnimPos.SetValue(0, at);
    }
    mesh->SelectNone();
    if (Mode() == kColor && fOutlines->Value()) {
        for (int s = 0; s < mesh->CountShapes(); ++s) {
            M_Shape* shape = mesh->Shape(s);
            shape->fHasOutline = true;
            shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
            // The width is one part of the document's height, 1/1080 at a height of 1080; the
            // lower bound of 1 avoids a division by zero.
            shape->fMyStyle.fLineWidth = 1.0f / static_cast<float>(std::max(fDoc->Height(), 1));
        }
    }
    fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
    fDoc->SetDirty();
    SendMessage(AppMessage::kRefreshPanels);
    SendMessage(AppMessage::kCurrentLayerChanged);
}
