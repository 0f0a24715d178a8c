#include "commandlinemode.h"

#include "commandlineballoonfolders.h"
#include "commandlinefileformat.h"
#include "commandlineinfo.h"
#include "commandlinedochost.h"
#include "commandlinepreferences.h"
#include "commandlinerenderer.h"
#include "commandlineusage.h"
#include "m_brushloader.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_resourcesfolder.h"
#include "pf_string.h"
#include "pf_stringlist.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

CommandLineMode CommandLineModeFor(const char* firstArgument)
{
    PF_String word(firstArgument);
    word.ToLower();
    if (word == "-r" || word == "-render")
        return CommandLineMode::kRender;
    if (word == "-rui" || word == "-renderui" || word == "-render-with-ui")
        return CommandLineMode::kRenderWithInterface;
    if (word == "-ff-roundtrip" || word == "-fileformat-roundtrip" || word == "-ff-newformat" ||
        word == "-fileformat-newformat")
        return CommandLineMode::kFileFormatTest;
    if (word == "-ff-convert" || word == "-fileformat-convert")
        return CommandLineMode::kFileFormatConvert;
    if (word.BeginsWith("-fileformat"))
        return CommandLineMode::kFileFormatOther;
    if (word == "-i" || word == "-info")
        return CommandLineMode::kInformation;
    if (word == "-exporter")
        return CommandLineMode::kExporter;
    if (word == "-batchexport")
        return CommandLineMode::kBatchExport;
    if (word == "-h" || word == "-help" || word == "--help")
        return CommandLineMode::kHelp;
    if (word == "--version" || word == "-version")
        return CommandLineMode::kVersion;
    if (word.BeginsWith("-"))
        return CommandLineMode::kUnknownOption;
    return CommandLineMode::kNone;
}

namespace {

// The position of the first word from `first` on that is no common switch
// (nor the value of one); argc when every word is.
int PastTheCommonSwitches(int argc, char** argv, int first)
{
    PF_StringList words;
    for (int i = 0; i < argc; ++i)
        words.Add(argv[i]);
    CommandLineBase switches(words);
    int i = first;
    for (; i < argc; ++i) {
        PF_String word(argv[i]);
        word.ToLower();
        if (!switches.ParseCommonSwitch(word, i, true))
            break;
    }
    return std::min(i, argc);
}

}  // namespace

void PutTheModeWordFirst(int argc, char** argv)
{
    const int word = PastTheCommonSwitches(argc, argv, 1);
    if (word > 1 && word < argc) {
        const CommandLineMode mode = CommandLineModeFor(argv[word]);
        if (mode == CommandLineMode::kNone || mode == CommandLineMode::kUnknownOption)
            return;
        // The conversion's type is the word after its switch: the switches
        // go behind it, or they would be taken for the type.
        const int end = mode == CommandLineMode::kFileFormatConvert ? std::min(word + 2, argc) : word + 1;
        std::rotate(argv + 1, argv + word, argv + end);
    }
}

CommandLineMode ProcessModeFor(int argc, char** argv)
{
    if (argc > 1 && PastTheCommonSwitches(argc, argv, 1) == argc)
        return CommandLineMode::kInformation;
    const CommandLineMode mode = argc > 1 ? CommandLineModeFor(argv[1]) : CommandLineMode::kNone;
    if (mode != CommandLineMode::kNone)
        return mode;
    for (int i = 2; i < argc; ++i)
        if (argv[i][0] == '-')
            return CommandLineMode::kUnknownOption;
    return mode;
}

// It shares the machine with the user's work: nice 10, or the lower priority
// the user started it with (a render begun at nice 19 stays there).
void LowerPriorityOfRenderWithProgress()
{
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && current >= 10)
        return;
    setpriority(PRIO_PROCESS, 0, 10);
}

bool RunsWithoutWindow(CommandLineMode mode)
{
    return mode != CommandLineMode::kNone && mode != CommandLineMode::kExporter &&
           mode != CommandLineMode::kBatchExport && mode != CommandLineMode::kRenderWithInterface;
}

namespace {

PF_StringList ModeArguments(int argc, char** argv)
{
    PF_StringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    return arguments;
}

}  // namespace

int RunCommandLineMode(CommandLineMode mode, int argc, char** argv)
{
    // Past a file-size limit the write fails with EFBIG, which the writers report
    // and clean up after, instead of the process ending without a word; the
    // information lines written to a log as well.
    signal(SIGXFSZ, SIG_IGN);
    // These read no document and need none of the libraries below.
    if (mode == CommandLineMode::kInformation) {
        CommandLineInfo info(ModeArguments(argc, argv));
        return CommandLineBase::ExitStatus(info.Ended(info.Run()));
    }
    if (mode == CommandLineMode::kHelp)
        return CommandLineBase::ExitStatus(CommandLineUsage(ModeArguments(argc, argv)).PrintHelp());
    if (mode == CommandLineMode::kVersion)
        return CommandLineBase::ExitStatus(CommandLineUsage(ModeArguments(argc, argv)).PrintVersion());
    // A file-format word that names no operation runs nothing, and says so: an
    // end without a word would read as a test or conversion that succeeded.
    if (mode == CommandLineMode::kUnknownOption || mode == CommandLineMode::kFileFormatOther)
        return CommandLineBase::ExitStatus(CommandLineUsage(ModeArguments(argc, argv)).RefuseFirstOption());
    if (mode == CommandLineMode::kRenderWithInterface)
        LowerPriorityOfRenderWithProgress();
    // Nothing here opens a window; should a library ask the toolkit, it gets no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setlocale(LC_NUMERIC, "C");
    signal(SIGPIPE, SIG_IGN);
    PF_ImageOps::InitAlphaTables();
    const bool fonts = PF_Font::InitFreeType();
    // The user's settings, the render threads' limit among them, as the editor left them.
    CommandLinePreferences::Load();
    // Documents find their file references in the folders the editor knows.
    CommandLineDocHost docHost;
    ZavoDocControllerHost::Install(&docHost);
    // Brushed strokes and crayon effects draw with the shipped brushes here too,
    // and with the user's own of the content folder the settings name.
    PF_Path userBrushes = ZavoGlobals::EditableFilesDir;
    if (!userBrushes.IsEmpty())
        userBrushes.Append("Brushes");
    M_BrushLoader::LoadBrushes(PF_ResourcesFolder(), userBrushes);
    // Text layers draw their word balloons here too, from the same folders.
    CommandLineBalloonFolders::Install();
    // A render finds a document's missing pictures and sounds in the content
    // folder's shared resources, as the editor does.
    if (mode == CommandLineMode::kRender || mode == CommandLineMode::kRenderWithInterface)
        ZavoGlobals::UpdateUserSharedResourceFoldersList(nullptr);
    const PF_StringList arguments = ModeArguments(argc, argv);
    int result = 0;
    switch (mode) {
    case CommandLineMode::kRender:
    case CommandLineMode::kRenderWithInterface: {
        CommandLineRenderer renderer(arguments, mode == CommandLineMode::kRenderWithInterface);
        result = renderer.Ended(renderer.Render());
        break;
    }
    case CommandLineMode::kFileFormatTest: {
        CommandLineFileFormat format(arguments);
        result = format.Ended(format.Test());
        break;
    }
    case CommandLineMode::kFileFormatConvert: {
        CommandLineFileFormat format(arguments);
        result = format.Ended(format.Convert());
        break;
    }
    default:
        break;
    }
    M_BrushLoader::UnloadBrushes();
    ZavoDocControllerHost::Install(nullptr);
    if (fonts)
        PF_Font::ShutdownFreeType();
    return CommandLineBase::ExitStatus(result);
}
