// Draws the timeline panel of a document offscreen and writes what it shows.
//
//   tl_probe [-w WIDTH] [-h HEIGHT] [-s SCALE] [-m MODE] [-fw FRAMEWIDTH]
//            [-f FRAME] [-e EVENTS] [-o OUT] [DOCUMENT]
//
// Writes OUT.png (the panel's image), OUT.rows.json (its rows) and
// OUT.draw.txt (its drawing calls, one a line); OUT is "tl_probe" by default.
// Without DOCUMENT a new document with one vector layer is shown. MODE is 1
// channels, 2 motion graph, 3 sequencer. EVENTS is a file of lines replayed
// on the panel before the last drawing, in panel coordinates:
//   down X Y [BUTTON [MODIFIERS [double]]]   move X Y [MODIFIERS]
//   up X Y [BUTTON [MODIFIERS]]   exit   wheel DELTA X Y [MODIFIERS]
//   key CODE [MODIFIERS]   frame N [play]   command WHAT
// Each row of OUT.rows.json lists its keys and its selected keys.
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_error.h"
#include "pf_font.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "timelinewnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <QApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a timeline panel without a visible window, optionally feeds it scripted input, and records
// the result as an image, a list of rows and a drawing log. ParseArguments fills Options,
// LoadDocument supplies the document, and main places the panel inside a ProbeLayer that collects
// message codes. The panel is drawn once before Replay and once after it, and only the second
// drawing is logged. RowsJSON then reads the panel's final state, using RowTop to find where each
// row lies. The panel has to be given its surface, mode and frame width before the first drawing.
struct Options {
    int width = 800;
    int height = 300;
    int scale = 1;
    int mode = 1;
    int frameWidth = 8;
    // A negative value leaves the document at its own current frame.
    int frame = -1;
    const char* events = nullptr;
    std::string out = "tl_probe";
    const char* document = nullptr;
};

bool ParseInt(const char* text, int* value)
{
    // The number has to reach the end of the text, so "12x" is refused.
    const char* end = text + std::strlen(text);
    return std::from_chars(text, end, *value).ptr == end;
}

bool ParseArguments(int argc, char** argv, Options* o)
{
    const struct {
        const char* flag;
        int* value;
    } numbers[] = {{"-w", &o->width},          {"-h", &o->height}, {"-s", &o->scale},
                   {"-m", &o->mode},           {"-fw", &o->frameWidth}, {"-f", &o->frame}};
    for (int i = 1; i < argc; ++i) {
        bool matched = false;
        for (const auto& n : numbers) {
            // A flag in last place has no value and matches nothing here; its leading dash then
            // makes the chain below refuse it.
            if (std::strcmp(argv[i], n.flag) == 0 && i + 1 < argc) {
                if (!ParseInt(argv[++i], n.value))
                    return false;
                matched = true;
            }
        }
        if (matched)
            continue;
        // A plain word is taken as the document only while none is set, so a second one is an
        // error.
        if (std::strcmp(argv[i], "-e") == 0 && i + 1 < argc)
            o->events = argv[++i];
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            o->out = argv[++i];
        else if (argv[i][0] != '-' && !o->document)
            o->document = argv[i];
        else
            return false;
    }
    // The limits also bound the image, which is at most 8192 * 4 = 32768 pixels a side.
    return o->width > 0 && o->height > 0 && o->width <= 8192 && o->height <= 8192 && o->scale >= 1 &&
           o->scale <= 4 && o->mode >= 1 && o->mode <= 3 && o->frameWidth >= 1 && o->frameWidth <= 64;
}

// A layer of the panel's size that keeps the messages the panel sends up.
class ProbeLayer : public PF_Layer {
public:
    // Stores the code alone, so nothing here refers to the message after the call.
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

// Feeds the events to the panel in file order and stops at the first line it cannot read; the
// events before that line have already taken effect.
bool Replay(const char* path, TimelineWnd* panel, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the file.
        ++number;
        std::istringstream words(line);
        // Makes a wheel delta such as 0.5 read with a decimal point whatever the global C++ locale
        // is.
        words.imbue(std::locale::classic());
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
            continue;
        int x = 0, y = 0, a = 0;
        unsigned int modifiers = 0;
        float delta = 0.0f;
        // Words are read only once the verb matches. If a required number is missing, no later
        // branch matches either and the line ends in the error below.
        if (verb == "down" && words >> x >> y) {
            int button = 1;
            std::string click;
            // Reading past the end of the line leaves the defaults alone: "down 40 12" means
            // button 1 and modifiers 0. The words are positional, so a double click needs both
            // numbers first, as in "down 40 12 1 0 double".
            words >> button >> modifiers >> click;
            PF_Message details(0);
            details.Set("doubleclick", click == "double");
            panel->OnMouseDown(PF_Point(x, y), button, modifiers, &details);
        } else if (verb == "move" && words >> x >> y) {
            words >> modifiers;
            panel->OnMouseMove(PF_Point(x, y), modifiers, nullptr);
        } else if (verb == "up" && words >> x >> y) {
            int button = 1;
            words >> button >> modifiers;
            PF_Message details(0);
            panel->OnMouseUp(PF_Point(x, y), button, modifiers, &details);
        } else if (verb == "command" && words >> a) {
            panel->HandleCommand(a);
        } else if (verb == "wheel" && words >> delta >> x >> y) {
            words >> modifiers;
            panel->OnMouseWheel(delta, PF_Point(x, y), modifiers, nullptr);
        } else if (verb == "key" && words >> a) {
            words >> modifiers;
            // The one code from the script serves as both the first and the last argument.
            panel->OnKeyDown(a, modifiers, a);
        } else if (verb == "exit") {
            panel->OnMouseExitedWnd();
        } else if (verb == "frame" && words >> a) {
            std::string play;
            words >> play;
            panel->SetFrame(a, play == "play");
        } else {
            *error = std::string(path) + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

std::string Escaped(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Quotes and backslashes get a backslash here and are then appended below like ordinary
        // characters.
        if (*p == '"' || *p == '\\')
            out += '\\';
        if (static_cast<unsigned char>(*p) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", *p);
            out += code;
            continue;
        }
        out += *p;
    }
    return out;
}

// Where a script's pointer finds a row: the top of its band, -1 when it
// does not show.
int RowTop(TimelineWnd* panel, int row)
{
    // Asks the panel's own hit test pixel by pixel instead of adding up row heights, so the result
    // agrees with what PickChannel reports for a pointer there. The probe column lies just right
    // of the labels.
    for (int y = panel->KeyframeRect().top; y < panel->PF_View::Height(); ++y) {
        if (panel->PickChannel(PF_Point(panel->LabelWidth() + 1, y)) == row)
            return y;
    }
    return -1;
}

std::string RowsJSON(TimelineWnd* panel)
{
    int first = 0, last = 0;
    // With labels 100 wide, frame width 8 and first visible frame 10, frame 0 lies at 101 + 8 * (1
    // - 10) = 29, left of the visible frames, and frame 12 at 29 + 96 = 125.
    panel->VisibleFrameRange(&first, &last);
    // The centre of the frame 0 column; frame f lies f frame widths right.
    const int frame0 = panel->LabelWidth() + 1 + panel->fFrameWidth * (1 - first);
    std::string json = "[\n";
    for (int i = 0; i < panel->RowCount(); ++i) {
        const TimelineChannelData& row = *panel->Row(i);
        // Every row is listed, shown or not. A row without an owner gets an empty layer name.
        json += "  {\"id\": " + std::to_string(row.ChannelID()) + ", \"name\": \"" + Escaped(row.fInfo.name) +
                "\", \"layer\": \"" + Escaped(row.fOwner ? row.fOwner->Name() : "") + "\", \"dimension\": " +
                std::to_string(row.fDimension) + ", \"split\": " + (row.fSplit ? "true" : "false") +
                ", \"shown\": " + (panel->IsChannelVisible(i) ? "true" : "false") +
                ", \"mute\": " + std::to_string(row.fMuteState) + ", \"top\": " + std::to_string(RowTop(panel, i)) +
                ", \"frame0_x\": " + std::to_string(frame0) + ", \"keys\": [";
        // Collected in the same pass as the keys; both lists hold frame numbers, not key indices.
        std::string selected;
        for (int k = 0; k < row.fKeys.CountKeys(); ++k) {
            const int frame = row.fKeys.GetKeyWhen(k);
            json += (k ? ", " : "") + std::to_string(frame);
            if (const_cast<AnimVal&>(row.fKeys).IsKeySelectedByID(k))
                selected += (selected.empty() ? "" : ", ") + std::to_string(frame);
        }
        // The comma is left out after the last row, because JSON allows no trailing one.
        json += "], \"selected\": [" + selected + "]}" + (i + 1 < panel->RowCount() ? "," : "") + "\n";
    }
    return json + "]\n";
}

std::unique_ptr<ZavoDoc> LoadDocument(const char* path)
{
    auto doc = std::make_unique<ZavoDoc>();
    if (!path) {
        auto* layer = new MeshLayer;
        layer->SetName("Layer 1");
        doc->AddLayer(layer);
        doc->SetSelLayer(layer, false, true);
        return doc;
    }
    PF_Error* raw = nullptr;
    const bool loaded = doc->Load(path, true, true, &raw);
    // Takes over the error object at once, so it is freed whether or not the load succeeded.
    std::unique_ptr<PF_Error> error(raw);
    if (!loaded) {
        std::fprintf(stderr, "tl_probe: %s: %s\n", path, error ? error->Reason().Buffer() : "not loaded");
        return nullptr;
    }
    return doc;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        std::fprintf(stderr, "usage: tl_probe [-w W] [-h H] [-s SCALE] [-m MODE] [-fw WIDTH] [-f FRAME] "
                             "[-e EVENTS] [-o OUT] [DOCUMENT]\n");
        return 2;
    }
    // Has to come before QApplication, which picks its platform plugin when constructed. The last
    // argument overrides a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    ZavoGlobals::AssignFreshValues();
    PF_App app("Zavo", nullptr, false);
    // Not fatal: the run goes on and the panel is drawn without texts.
    if (!PF_Font::InitFreeType())
        std::fprintf(stderr, "tl_probe: no FreeType; texts are left out\n");
    std::unique_ptr<PF_Font> regular(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
    std::unique_ptr<PF_Font> italic(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleItalic, false));
    // The globals only borrow these pointers; the unique_ptrs above keep the fonts alive until
    // main returns.
    PF_App::gRegularFont = regular.get();
    PF_App::gBoldFont = bold.get();
    PF_App::gItalicFont = PF_App::gItalicLargeFont = italic.get();
    std::unique_ptr<ZavoDoc> doc = LoadDocument(options.document);
    if (!doc)
        return 1;
    if (options.frame >= 0)
        doc->SetCurFrame(options.frame, false, kMuteHonoured);

    // Stands in as the panel's parent so that its messages have somewhere to go.
    ProbeLayer holder;
    holder.SetShape(options.width, options.height);
    auto* panel = new TimelineWnd(nullptr, doc.get());
    holder.AddChild(panel);
    panel->SetShape(options.width, options.height);
    PF_BaseImage image;
    // The image is in device pixels, 1600 x 600 for 800 x 300 at scale 2, while events and row
    // positions stay in panel coordinates.
    if (image.Initialize(options.width * options.scale, options.height * options.scale, 32) != PF_BaseImage::kOK) {
        std::fprintf(stderr, "tl_probe: no memory for the image\n");
        return 1;
    }
    PF_ImageOps::Clear(&image, PF_ColorOps::WindowBackground);
    std::vector<std::string> log;
    panel->SetDrawingSurface(&image, options.scale);
    panel->fMode = options.mode;
    panel->fFrameWidth = options.frameWidth;
    panel->UpdatePalette(false);
    // This first drawing happens before any event is replayed and while no log is attached.
    panel->InitBackground();
    std::string error;
    if (options.events && !Replay(options.events, panel, &error)) {
        std::fprintf(stderr, "tl_probe: %s\n", error.c_str());
        return 1;
    }
    // The log is attached around this one drawing only, so earlier ones leave no entries.
    panel->SetDrawLog(&log);
    panel->InitBackground();
    panel->SetDrawLog(nullptr);

    const std::string png = options.out + ".png";
    if (PF_ImageIo::SaveImage(png.c_str(), &image) != PF_ImageIo::kOK) {
        std::fprintf(stderr, "tl_probe: cannot write %s\n", png.c_str());
        return 1;
    }
    // Read after the replay, so keys, selection and scrolling are as the events left them.
    std::ofstream(options.out + ".rows.json") << RowsJSON(panel);
    std::ofstream draw(options.out + ".draw.txt");
    // Message codes come first in the file. The list is never cleared, so it holds everything
    // received since the panel was added, not just during the replay.
    for (int code : holder.fCodes)
        draw << "message " << code << "\n";
    for (const std::string& entry : log)
        draw << entry << "\n";
    // The panel is detached before it is deleted, so the holder, which lives until main returns,
    // keeps no pointer to it.
    holder.RemoveChild(panel);
    delete panel;
    PF_Font::ShutdownFreeType();
    return 0;
}
