#include "commandlinemode.h"

#include "commandlinefileformat.h"
#include "commandlinerenderer.h"
#include "m_brushloader.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_resourcesfolder.h"
#include "pf_string.h"
#include "pf_stringlist.h"

#include <clocale>
#include <csignal>
#include <cstdlib>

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
    return CommandLineMode::kNone;
}

int RunCommandLineMode(CommandLineMode mode, int argc, char** argv)
{
    // Nothing here opens a window; should a library ask the toolkit, it gets no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setlocale(LC_NUMERIC, "C");
    signal(SIGPIPE, SIG_IGN);
    PF_ImageOps::InitAlphaTables();
    const bool fonts = PF_Font::InitFreeType();
    // Brushed strokes and crayon effects draw with the shipped brushes here too.
    M_BrushLoader::LoadBrushes(PF_ResourcesFolder(), PF_Path());
    PF_StringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    int result = 0;
    switch (mode) {
    case CommandLineMode::kRender:
    case CommandLineMode::kRenderWithInterface:
        result = CommandLineRenderer(arguments, mode == CommandLineMode::kRenderWithInterface).Render();
        break;
    case CommandLineMode::kFileFormatTest:
        result = CommandLineFileFormat(arguments).Test();
        break;
    case CommandLineMode::kFileFormatConvert:
        result = CommandLineFileFormat(arguments).Convert();
        break;
    case CommandLineMode::kNone:
        break;
    }
    M_BrushLoader::UnloadBrushes();
    if (fonts)
        PF_Font::ShutdownFreeType();
    return CommandLineBase::ExitStatus(result);
}
