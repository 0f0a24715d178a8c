/*
 * Brings the process up, runs the program's main function and takes the libraries down again.
 * PF_ProcessEntry settles the toolkit settings, makes an application object if there is none,
 * records the arguments, and starts logging, images, fonts and audio before it calls appMain. A
 * font library failure ends the start early with kPFStartupFailedStatus, while failed audio only
 * leaves gAudioAvailable false. TearDown runs on both ways out and uses sFontLibrary and
 * gAudioAvailable to tell what there is to release.
 */
#include "pf_processentry.h"

#include "pf_app.h"
#include "pf_appdelegate.h"
#include "pf_cocoaapplication_qt.h"
#include "pf_cursor.h"
#include "pf_imageops.h"

#include <QSurfaceFormat>

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <portaudio.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <syslog.h>

namespace {

// The process's one FreeType library, until the font layer owns it.
FT_Library sFontLibrary = nullptr;

bool StartFreeType()
{
    return FT_Init_FreeType(&sFontLibrary) == 0;
}

bool HasDisplay()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Decided before the toolkit's application exists, which reads these settings.
void PrepareToolkit()
{
    const char* platform = getenv("QT_QPA_PLATFORM");
    // A platform chosen in the environment is kept; setenv overwrites because the variable may
    // exist and be empty.
    if ((!platform || !*platform) && !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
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
        // The program name at index 0 and anything starting with a dash are recorded but are not
        // documents.
        if (i > 0 && argv[i][0] != '-')
            documents.Add(argv[i]);
    }
}

void StartImageLibrary()
{
    FreeImage_Initialise(TRUE);  // the built-in codecs only
    printf("FreeImage: %s\n%s\n", FreeImage_GetVersion(), FreeImage_GetCopyrightMessage());
    fflush(stdout);
}

void StartAudio()
{
    const PaError status = Pa_Initialize();
    // Pa_Terminate may only follow a successful start, so TearDown relies on this flag.
    gAudioAvailable = status == paNoError;
}

void TearDown()
{
    if (gAudioAvailable) {
        Pa_Terminate();
        gAudioAvailable = false;
    }
    // Null when the caller's startFontLibrary was used, so only a library made by StartFreeType is
    // released here.
    if (sFontLibrary) {
        FT_Done_FreeType(sFontLibrary);
        sFontLibrary = nullptr;
    }
    PF_Cursor::DeleteGlobalCursors();
}

}  // namespace

int PF_ProcessEntry(int argc, char** argv, PF_AppMainProc appMain, const PF_ProcessOptions* options)
{
    PrepareToolkit();
    std::unique_ptr<PF_CocoaApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<PF_CocoaApplication>(argc, argv);
    // The toolkit adopts the user's locale; numbers in text stay in the C locale.
    setlocale(LC_NUMERIC, "C");

    PF_StringList documents;
    RecordArguments(argc, argv, documents);
    if (ownApplication)
        ownApplication->fLaunchDocuments = documents;
    // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    OpenSystemLog(argc > 0 ? argv[0] : "zavo");
    srand(static_cast<unsigned>(time(nullptr)));
    PF_ImageOps::InitAlphaTables();
    StartImageLibrary();

    const bool fontsStarted = options && options->startFontLibrary ? options->startFontLibrary() : StartFreeType();
    if (!fontsStarted) {
        fprintf(stderr, "%s: the font library (FreeType) could not start, so there is no interface font; stopping.\n",
                PF_Path(argc > 0 ? argv[0] : "zavo").Name().Buffer());
        TearDown();
        return kPFStartupFailedStatus;
    }
    StartAudio();

    const int status = appMain();
    // Runs while ownApplication still exists; that object is destroyed on return.
    TearDown();
    return status;
}
