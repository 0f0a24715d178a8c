/*
 * Answers the command lines that need no document: it writes the usage text or the version line to
 * standard output, or refuses a word that names no mode. Both prints pass through Written, which
 * flushes the stream and turns a failure into an error line and a nonzero exit code. The refusal
 * writes nothing itself; it picks the word and leaves the rest to RefuseUnknownOption. The usage
 * text is one constant that Text and PrintHelp share, so the help on the terminal and the text
 * handed to other callers cannot differ. The class adds no fields to its base, and its methods
 * need no order of calls.
 */
#include "commandlineusage.h"

#include "zavobuild.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    "editor takes them over instead. The editor, the exporters and -rui need a\n"
    "display that answers (DISPLAY or WAYLAND_DISPLAY); without one, documents\n"
    "are rendered with -r. The mode is the first argument, after the common\n"
    "options at most; modes and options are read in any case, and a word that\n"
    "begins with \"-\" and names no file is refused as an unknown option.\n"
    "\n"
    "Modes:\n"
    "  -r, -render             render the DOCUMENTs without a window, then end\n"
    "  -rui, -renderui, -render-with-ui\n"
    "                          render the first DOCUMENT in a progress window\n"
    "  -exporter               open the exporter's queue with the DOCUMENTs; an\n"
    "                          exporter that runs already takes them over\n"
    "  -batchexport            open the batch export window with the DOCUMENTs\n"
    "  -i, -info               print the version, build number and architecture;\n"
    "                          the common options alone do so too (zavo -v)\n"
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
    "  --version               print the program's name and version and end\n"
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
    "  -layercomp NAME         render that layer comp; all or allcomps: each in turn,\n"
    "                          unless a comp bears that name\n"
    "  -layercompindex N       of several comps of the -layercomp NAME, the one at\n"
    "                          place N of the document's comps (from 0)\n"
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
    "Common options (-r, -rui, -info and the file-format modes, after the mode\n"
    "or before it):\n"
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
    "  108 a damaged DOCUMENT, 109 an output that could not be written (standard\n"
    "  output among them); 70 when the editor, an exporter or -rui finds no\n"
    "  display that answers.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY\n"
    "                          the X display or the Wayland compositor the windows\n"
    "                          go to; Wayland needs Qt's plug-in (qt6-wayland)\n"
    "  QT_QPA_PLATFORM         the toolkit's platform, such as offscreen, chosen\n"
    "                          instead of the display\n"
    "  XDG_CONFIG_HOME         the preferences (default ~/.config)\n"
    "  XDG_DATA_HOME           the application data (default ~/.local/share)\n"
    "  XDG_STATE_HOME          the autosaves (default ~/.local/state)\n"
    "  XDG_CACHE_HOME          the content library's index (default ~/.cache)\n"
    "  XDG_RUNTIME_DIR         where a running editor or exporter takes documents\n"
    "                          over from a second start\n"
    "  TMPDIR                  the folder of the temporary files (default /tmp)\n"
    "\n"
    "Files:\n"
    "  ~/.config/Hollin Works/Zavo/0/  preferences, read by -r too\n"
    "  ~/.local/share/Hollin Works/    the application preferences and data\n"
    "  ~/.local/state/Hollin Works/Zavo/0/Autosave/\n"
    "                                  autosaved copies of unsaved documents\n"
    "  ~/.cache/Hollin Works/Zavo/0/LibraryIndex_1.db\n"
    "                                  the content library's index, rebuilt when\n"
    "                                  it is gone\n"
    "\n"
    "Examples:\n"
    "  $ zavo -r walk.zavo -f png -start 1 -end 48 -o frames/walk.png\n"
    "  $ zavo -r walk.zavo -f mp4 -options \"MP4 (H.265-AAC)\" -o walk.mp4\n"
    "  $ zavo -ff-convert zavoproj -rename-on-conflict walk.zavo\n";

}  // namespace

// The base takes the words; RefuseFirstOption reads them again as fArguments, while the two print
// methods do not look at them.
CommandLineUsage::CommandLineUsage(const PF_StringList& arguments) : CommandLineBase(arguments) {}

// Static, so the text can be had without a command line. The pointer is to a string constant: it
// stays valid for the whole run and must not be freed. The defaults and codes in the text are
// plain words that nothing checks against the code. A change to a CommandLineRenderer initialiser,
// such as fQuality = 3 or fDepth = 24, or to a code such as kErrUnwritten = 109, has to be made in
// the text too.
const char* CommandLineUsage::Text()
{
    return kUsage;
}

namespace {

// A full disk or a closed pipe behind standard output fails the text as a
// whole, so that a script sees it.
int Written(CommandLineUsage& usage, const char* text)
{
    // Successful library calls need not reset errno, so a value left by some earlier call would
    // otherwise be named as the cause of a failure here.
    errno = 0;
    // A buffered stream may accept the text in fputs and meet the full disk only when it is
    // flushed, so the flush belongs to the test. With the short version line sent to /dev/full,
    // fputs can succeed while fflush fails with ENOSPC. ferror comes last and also catches a write
    // that failed before this call, since neither fputs nor fflush clears the stream's error flag.
    const bool written = fputs(text, usage.fStandardOutput) >= 0 && fflush(usage.fStandardOutput) == 0 &&
                         !ferror(usage.fStandardOutput);
    if (written)
        return 0;
    // Copied before anything else runs, because the work of reporting the error can change errno.
    // It is still 0 when only the older error flag failed the test; EIO then stands in, as
    // strerror(0) would describe a success.
    const int error = errno;
    return usage.Error(CommandLineUsage::kErrUnwritten, "The standard output could not be written: %s",
                       strerror(error ? error : EIO));
}

}  // namespace

// The text goes out through fputs and not as a format, so a percent sign added to the usage text
// would print as it stands.
int CommandLineUsage::PrintHelp()
{
    return Written(*this, kUsage);
}

int CommandLineUsage::PrintVersion()
{
    // The formatted string is a temporary that lives until the end of the full expression, so its
    // buffer stays valid while Written runs. Splitting the line and keeping only the pointer would
    // leave it dangling. A version text of "3.1.4" prints as "zavo 3.1.4" and a line break.
    return Written(*this, PF_String::StringWithFormat("zavo %s\n", ZavoBuild::VersionText()).Buffer());
}

// Looks only at the first character of each word, not at whether the word is a known option. The
// caller therefore has to have settled that no mode applies before it calls this.
int CommandLineUsage::RefuseFirstOption()
{
    // Goes in command line order and stops at the first match: for "walk.zavo -x -y" the word
    // refused is "-x", and "-y" is not looked at.
    for (int i = 0; i < fArguments.Count(); ++i)
        if (fArguments[i][0] == '-')
            return RefuseUnknownOption(fArguments[i]);
    // Reached when no word begins with "-", an empty list included. The refusal is still made,
    // with an empty word, so the caller gets its result on this path too.
    return RefuseUnknownOption("");
}
