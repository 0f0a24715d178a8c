#include "pf_processentry.h"

#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_audiolibrary.h"
#include "pf_cocoaapplication_qt.h"
#include "pf_cursor.h"
#include "pf_documenthandover_qt.h"
#include "pf_font.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_imageops.h"

#include <QSurfaceFormat>

#include <FreeImage.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <syslog.h>

namespace {

bool StartFreeType()
{
    return PF_Font::InitFreeType();
}

struct BuiltinFontSlot {
    PF_Font** fFont;
    PF_BuiltinFont fWhich;
};

// In the order in which teardown deletes them.
const BuiltinFontSlot kBuiltinFonts[] = {
    {&PF_App::gRegularSmallFont, PF_BuiltinFont::kRegularSmall},
    {&PF_App::gBoldSmallFont, PF_BuiltinFont::kBoldSmall},
    {&PF_App::gItalicSmallFont, PF_BuiltinFont::kItalicSmall},
    {&PF_App::gMenuSmallFont, PF_BuiltinFont::kMenuSmall},
    {&PF_App::gRegularLargeFont, PF_BuiltinFont::kRegularLarge},
    {&PF_App::gBoldLargeFont, PF_BuiltinFont::kBoldLarge},
    {&PF_App::gItalicLargeFont, PF_BuiltinFont::kItalicLarge},
    {&PF_App::gMenuLargeFont, PF_BuiltinFont::kMenuLarge},
};

void CreateInterfaceFonts()
{
    for (const BuiltinFontSlot& slot : kBuiltinFonts)
        *slot.fFont = PF_Font::CreateBuiltinFont(slot.fWhich);
    PF_App::gRegularFont = PF_App::gRegularSmallFont;
    PF_App::gBoldFont = PF_App::gBoldSmallFont;
    PF_App::gItalicFont = PF_App::gItalicSmallFont;
    PF_App::gMenuFont = PF_App::gMenuSmallFont;
}

void DeleteInterfaceFonts()
{
    for (const BuiltinFontSlot& slot : kBuiltinFonts) {
        delete *slot.fFont;
        *slot.fFont = nullptr;
    }
    PF_App::gRegularFont = nullptr;
    PF_App::gBoldFont = nullptr;
    PF_App::gItalicFont = nullptr;
    PF_App::gMenuFont = nullptr;
}

bool HasDisplay()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// One factor of a scale setting rounded half up to a whole one, at least 1;
// anything but a number is left for the toolkit to refuse.
std::string WholeFactor(std::string_view factor)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(factor.data(), factor.data() + factor.size(), value);
    if (error != std::errc() || end != factor.data() + factor.size() || !(value > 0.0) || value > 1e6)
        return std::string(factor);
    return std::to_string(std::max(1L, std::lround(value)));
}

// A list of factors, "1.5" or "eDP-1=1.5;HDMI-1=1", each rounded.
std::string WholeFactors(std::string_view list)
{
    std::string whole;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (start > 0)
            whole += ';';
        whole += equals == std::string_view::npos
                     ? WholeFactor(entry)
                     : std::string(entry.substr(0, equals + 1)) + WholeFactor(entry.substr(equals + 1));
        start = end + 1;
    }
    return whole;
}

// The windows draw their controls and the OpenGL canvas at a whole number of
// pixels a point: at a desktop's fractional factor (1.5) the canvas showed
// magnified and cut off. The toolkit rounds the screen's own factor by the
// policy below, but not the factors given by these settings, so they are
// rounded the same way here.
void UseWholeScaleFactors()
{
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        const char* factors = getenv(name);
        if (factors && *factors)
            setenv(name, WholeFactors(factors).c_str(), 1);
    }
}

// Decided before the toolkit's application exists, which reads these settings.
void PrepareToolkit()
{
    const char* platform = getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    UseWholeScaleFactors();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    // The desktop matches the program's windows to its desktop file by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.zavo.Zavo"));
}

void OpenSystemLog(const char* programPath)
{
    // syslog keeps the pointer to its name for as long as the log is open.
    static PF_String name;
    name = PF_Path(programPath).Name();
    openlog(name.Buffer(), LOG_PID | LOG_CONS | LOG_NDELAY | LOG_PERROR, LOG_DAEMON);
}

void RecordArguments(int argc, char** argv, PF_StringList& documents)
{
    PF_App::fCommandLineArguments.Clear();
    for (int i = 0; i < argc; ++i) {
        PF_App::fCommandLineArguments.Add(argv[i]);
        if (i > 0 && argv[i][0] != '-')
            documents.Add(argv[i]);
    }
}

// A program started with documents while it runs already gives them to the
// running instance and ends.
bool HandedToRunningInstance(const PF_StringList& documents)
{
    if (documents.Count() == 0 || !PFi_DocumentHandOver::IsInteractiveLaunch(PF_App::fCommandLineArguments))
        return false;
    const PF_String program = PF_Path(PF_App::fCommandLineArguments[0]).Name();
    return PFi_DocumentHandOver::SendToRunningInstance(PFi_DocumentHandOver::SocketPath(program.Buffer()), documents);
}

// The library's notice belongs in the About box and the package's copyright
// file, not on the terminal of every start.
void StartImageLibrary()
{
    FreeImage_Initialise(TRUE);  // the built-in codecs only
}

// The texture cache stays: its textures went with the OpenGL contexts of the
// closed windows, and a holder that outlives this (a static object) gives its
// texture back later, which a forced delete would leave pointing at freed memory.
void TearDown()
{
    PF_AudioLibrary::Stop();
    DeleteInterfaceFonts();
    PF_Font::ShutdownFreeType();
    PF_ImageCache::Shutdown();
    PF_Cursor::DeleteGlobalCursors();
}

}  // namespace

int PF_ProcessEntry(int argc, char** argv, PF_AppMainProc appMain, const PF_ProcessOptions* options)
{
    PrepareToolkit();
    // The toolkit sees the program's name alone: it would take words of its own
    // ("-style", "-reverse") out of the list, and with them a document's or a
    // layer comp's name that happens to be one.
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    std::unique_ptr<PF_CocoaApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<PF_CocoaApplication>(toolkitArgc, toolkitArgv);
    // The toolkit adopts the user's locale; numbers in text stay in the C locale.
    setlocale(LC_NUMERIC, "C");

    PF_StringList documents;
    RecordArguments(argc, argv, documents);
    if (ownApplication && HandedToRunningInstance(documents))
        return 0;
    if (ownApplication)
        ownApplication->fLaunchDocuments = documents;
    signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG, which the savers and
    // writers report, instead of the process ending with the user's work.
    signal(SIGXFSZ, SIG_IGN);
    OpenSystemLog(argc > 0 ? argv[0] : "zavo");
    srand(static_cast<unsigned>(time(nullptr)));
    PF_ImageOps::InitAlphaTables();
    StartImageLibrary();
    PF_ImageIo::_ReadFormatList = "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif";

    const bool fontsStarted = options && options->startFontLibrary ? options->startFontLibrary() : StartFreeType();
    if (!fontsStarted) {
        fprintf(stderr, "%s: the font library (FreeType) could not start, so there is no interface font; stopping.\n",
                PF_Path(argc > 0 ? argv[0] : "zavo").Name().Buffer());
        TearDown();
        return kPFStartupFailedStatus;
    }
    CreateInterfaceFonts();
    // Audio starts when something first plays or records (PF_AudioLibrary).

    const int status = appMain();
    TearDown();
    return status;
}
