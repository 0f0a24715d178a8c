#include "commandlineusage.h"

#include "commandlineinfo.h"

#include <cstdio>

namespace {

// Section titles end in ":" at the start of a line and options begin two
// spaces in: the manual page is laid out from that.
constexpr const char* kUsage =
    "Usage: zavo [DOCUMENT...]\n"
    "  or:  zavo -r DOCUMENT... [OPTION...]\n"
    "  or:  zavo -rui DOCUMENT [OPTION...]\n"
    "  or:  zavo -exporter|-batchexport [DOCUMENT...]\n"
    "  or:  zavo -info [-q] [-log FILE]\n"
    "  or:  zavo -ff-roundtrip|-ff-newformat DOCUMENT...\n"
    "  or:  zavo -ff-convert TYPE [-rename-on-conflict] DOCUMENT...\n"
    "Draw, rig and animate 2D vector characters, and render them to image\n"
    "sequences, animated GIFs and movies.\n"
    "\n"
    "Without a mode, zavo opens the editor with the DOCUMENTs given; a running\n"
    "editor takes them over instead. The editor and the exporters need a display\n"
    "(DISPLAY or WAYLAND_DISPLAY); without one, documents are rendered with -r.\n"
    "The mode is the first argument; modes and options are read in any case.\n"
    "\n"
    "Modes:\n"
    "  -r, -render             render the DOCUMENTs without a window, then end\n"
    "  -rui, -renderui, -render-with-ui\n"
    "                          render the first DOCUMENT in a progress window\n"
    "  -exporter               open the exporter's queue with the DOCUMENTs; an\n"
    "                          exporter that runs already takes them over\n"
    "  -batchexport            open the batch export window with the DOCUMENTs\n"
    "  -i, -info               print the version, build number and architecture\n"
    "  -ff-roundtrip, -fileformat-roundtrip\n"
    "                          save each legacy DOCUMENT again beside it as\n"
    "                          legacy text and through both JSON-based forms\n"
    "                          back to legacy text, to compare\n"
    "  -ff-newformat, -fileformat-newformat\n"
    "                          save each JSON-based DOCUMENT again beside it as\n"
    "                          NAME.roundtrip.zavo\n"
    "  -ff-convert, -fileformat-convert TYPE\n"
    "                          convert each DOCUMENT to TYPE: zavo (compressed),\n"
    "                          zavoproj (project), json, or orva (legacy text);\n"
    "                          the result lies beside the DOCUMENT and replaces\n"
    "                          a file of its name, but never a DOCUMENT\n"
    "  -rename-on-conflict     with -ff-convert: number the result instead of\n"
    "                          replacing a file\n"
    "  -h, --help              print this text and end\n"
    "  --version               print the version line and end\n"
    "\n"
    "Render options (-r and -rui):\n"
    "  -f, -format FORMAT      png, jpg, jpeg, bmp, tga, tif, webp, psd, svg, gif,\n"
    "                          or a movie: mp4, m4v, mov, avi, asf (default jpeg)\n"
    "  -o, -output FILE        the output of the next DOCUMENT; its extension\n"
    "                          becomes the FORMAT's, and image sequences number\n"
    "                          their frames (FILE_00001.png); a folder names the\n"
    "                          output folder of this and later DOCUMENTs\n"
    "  -outfolder FOLDER       where outputs go (default: beside each DOCUMENT)\n"
    "  -start, -startframe N   the first frame (default: the document's)\n"
    "  -end, -endframe N       the last frame (default: the document's)\n"
    "  -options PRESET         the movie preset, such as \"MP4 (MPEG4-AAC)\"\n"
    "  -videocodec NAME        the movie's video codec\n"
    "  -audiocodec NAME        the movie's audio codec\n"
    "  -quality N              the image quality, in digits (default 3)\n"
    "  -depth N                the pixel depth (default 24)\n"
    "  -layercomp NAME         render that layer comp; all or allcomps: each in turn\n"
    "  -animgif \"WORDS\"        animated GIF settings: numcolors N (2 to 256),\n"
    "                          dithering, transparency, differencing\n"
    "  -aa yes|no              anti-aliasing (default yes)\n"
    "  -shapefx yes|no         shape effects (default yes)\n"
    "  -layerfx yes|no         layer effects (default yes)\n"
    "  -halfsize yes|no        half the frame size (default no)\n"
    "  -halffps yes|no         every second frame (default no)\n"
    "  -fewparticles yes|no    fewer particles (default no)\n"
    "  -rendermutedchannels yes|no\n"
    "                          render muted channels too (default yes)\n"
    "  -extrasmooth yes|no     extra smoothing (default yes)\n"
    "  -ntscsafe yes|no        NTSC-safe colours (default no)\n"
    "  -premultiply yes|no     premultiplied alpha (default yes)\n"
    "  -variablewidths yes|no  variable line widths (default no)\n"
    "  -multithread yes|no     render on several threads, at most as many as the\n"
    "                          preference MaxRenderThreads allows (default yes)\n"
    "  -addformatsuffix [yes|no]\n"
    "                          add \"-FORMAT\" to the output's name\n"
    "  -addlayercompsuffix yes|no\n"
    "                          add \"-COMP\" to the output's name\n"
    "  -createfoldersforlayercomps yes|no\n"
    "                          write each layer comp into a folder of its name\n"
    "  -deletedocument yes|no  delete each DOCUMENT once it rendered\n"
    "\n"
    "Common options (-r, -rui, -info and the file-format modes):\n"
    "  -v, -verbose            print settings and progress\n"
    "  -q, -quiet              print nothing, not even errors\n"
    "  -log FILE               append the output and errors to FILE\n"
    "  -pause                  wait for Enter before ending (-r)\n"
    "  -console                accepted; the terminal is the console\n"
    "\n"
    "Exit status:\n"
    "  0 when every step succeeded, else the code of the first failure, as its\n"
    "  error line \"Error (CODE): ...\" says: 103 no DOCUMENT, 104 no output\n"
    "  folder, 105 unknown format, 107 a DOCUMENT or option that cannot be read,\n"
    "  108 a damaged DOCUMENT, 109 an output that could not be written; 70 when\n"
    "  the editor cannot start.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Hollin Works/Zavo/0/  preferences, read by -r too\n"
    "  ~/.local/share/Hollin Works/    the application preferences and data\n"
    "  ~/.local/state/Hollin Works/Zavo/0/Autosave/\n"
    "                                  autosaved copies of unsaved documents\n"
    "\n"
    "Examples:\n"
    "  zavo -r walk.zavo -f png -start 1 -end 48 -o frames/walk.png\n"
    "  zavo -r walk.zavo -f mp4 -options \"MP4 (H.265-AAC)\" -o walk.mp4\n"
    "  zavo -ff-convert zavoproj -rename-on-conflict walk.zavo\n";

}  // namespace

CommandLineUsage::CommandLineUsage(const PF_StringList& arguments) : CommandLineBase(arguments) {}

const char* CommandLineUsage::Text()
{
    return kUsage;
}

int CommandLineUsage::PrintHelp()
{
    Print(kUsage);
    return 0;
}

int CommandLineUsage::PrintVersion()
{
    Print(CommandLineInfo::VersionLine().Buffer());
    return 0;
}

int CommandLineUsage::RefuseUnknownOption()
{
    PF_String option;
    for (int i = 0; i < fArguments.Count() && option.IsEmpty(); ++i)
        if (fArguments[i][0] == '-')
            option = fArguments[i];
    const int code = Error(kErrUnknownOption, "Unknown option: %s", option.Buffer());
    if (!fQuiet) {
        fputs("Try \"zavo --help\" for the modes and their options.\n", fStandardError);
        fflush(fStandardError);
    }
    return code;
}
