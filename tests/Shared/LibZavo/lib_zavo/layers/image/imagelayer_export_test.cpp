// The image layer's HTML5 object and picture files (read back by Python's
// json and ffprobe) and its SVG element (checked by xmllint and Python).
#include "imagelayertestsupport.h"

#include "filesizelimit.h"

#include "pf_arraylist.h"
#include "pf_filestream.h"
#include "pf_imageops.h"
#include "pf_message.h"
#include "zavodoc.h"
#include "zavoexporttype.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Runs a command and gives back what it printed.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// A document of 1280 x 720 whose image layers export into a folder.
struct ExportScene {
    ExportScene()
    {
        doc.fWidth = 1280;
        doc.fHeight = 720;
        exportFolder = folder.File("export");
        std::filesystem::create_directory(exportFolder);
        options.Set("htmlFolderPath", exportFolder.c_str());
    }
    ~ExportScene()
    {
        for (int i = 0; i < destinations.Count(); ++i)
            delete static_cast<PF_Path*>(destinations.ItemAt(i));
    }
    ImageLayer* AddLayer(const char* name, const std::string& picture)
    {
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(picture.c_str());
        layer->SetName(name);
        return layer;
    }
    void UseRunLists()
    {
        options.SetPtr("imageSourceList", &sources);
        options.SetPtr("imageDestinationList", &destinations);
    }
    // The layer's HTML5 object through a file stream, read back by Python's
    // json as the document export's script literal; "FAILED ..." when it is no JSON.
    std::string HTML5(ImageLayer* layer, const char* keys)
    {
        const std::string script = folder.File("layer.js");
        {
            PF_FileStream stream;
            EXPECT_EQ(stream.Open(script.c_str(), "w"), 0);
            const char* head = "var docStr = '";
            (void)stream.WriteBytes(head, static_cast<int>(std::strlen(head)));
            layer->Export(&stream, ET_HTML5, options);
            (void)stream.WriteBytes("';\n\n", 4);
            EXPECT_TRUE(stream.Close(nullptr));
        }
        const std::string probe = folder.File("probe.py");
        std::ofstream(probe) << "import json, sys\nd = json.load(sys.stdin)\nprint(" << keys << ")\n";
        const std::string command = Python() + " '" + ZAVO_SOURCE_DIR +
                                    "/tests/Shared/LibZavo/lib_zavo/export/html5_docstr.py' '" + script + "' | " +
                                    Python() + " '" + probe + "' 2>&1";
        return Output(command);
    }
    std::string Media(const std::string& name) const { return exportFolder + "/images/" + name; }

    ScratchFolder folder;
    std::string exportFolder;
    ZavoDoc doc;
    PF_Message options;
    PF_ArrayList sources, destinations;
};

// A picture of w x h in the pattern, opaque or with one half-transparent pixel.
std::string Picture(const ScratchFolder& folder, const std::string& name, int w, int h, bool opaque)
{
    PF_BaseImage image;
    FillPattern(image, w, h);
    if (!opaque)
        image.fPixels[0] = 100;  // the alpha byte of the first pixel
    const std::string path = folder.File(name);
    EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
    return path;
}

// "w,h" of a picture file, as ffprobe reads it.
std::string PictureSize(const std::string& path)
{
    return Output("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + path + "'");
}

}  // namespace

// A movie layer goes only into SVG, as the picture it shows.
TEST(ImageLayerExport, SupportedTypes)
{
    ImageLayer layer;
    EXPECT_TRUE(layer.SupportsExportType(ET_HTML5));
    EXPECT_TRUE(layer.SupportsExportType(ET_FBX));
    EXPECT_TRUE(layer.SupportsExportType(ET_SVG));
    EXPECT_FALSE(layer.SupportsExportType(ET_OBJ));
    EXPECT_FALSE(layer.SupportsExportType(ET_SPINE));
    ImageLayer movie;
    movie.fImagePath = PF_Path("clip.mp4");
    ASSERT_TRUE(movie.IsMovieLayer());
    EXPECT_FALSE(movie.SupportsExportType(ET_HTML5));
    EXPECT_FALSE(movie.SupportsExportType(ET_FBX));
    EXPECT_TRUE(movie.SupportsExportType(ET_SVG));
}

// Each picture placed once under a unique name: ".jpg" when opaque, ".png"
// otherwise; the running image number grows by one a layer.
TEST(ImageLayerExport, HTML5PlacesEachPictureUnderAUniqueName)
{
    ExportScene scene;
    ImageLayer* first = scene.AddLayer("Sky", Picture(scene.folder, "a.png", 40, 30, true));
    ImageLayer* second = scene.AddLayer("Sky", Picture(scene.folder, "b.png", 20, 10, true));
    ImageLayer* clear = scene.AddLayer("Cloud", Picture(scene.folder, "c.png", 8, 8, false));
    EXPECT_EQ(scene.HTML5(first, "d['_pfType_'], d['imgSrc'], d['pixelWidth'], d['pixelHeight'], d['isVideo']"),
              "ImageLayer images/Sky.jpg 40 30 False");
    EXPECT_EQ(scene.HTML5(second, "d['imgSrc'], d['pixelWidth'], d['pixelHeight']"), "images/Sky_1.jpg 20 10");
    EXPECT_EQ(scene.HTML5(clear, "d['imgSrc']"), "images/Cloud.png");
    EXPECT_EQ(scene.options.GetInt("imageID"), 3);
    EXPECT_EQ(PictureSize(scene.Media("Sky.jpg")), "40,30");
    EXPECT_EQ(PictureSize(scene.Media("Sky_1.jpg")), "20,10");
    EXPECT_EQ(PictureSize(scene.Media("Cloud.png")), "8,8");
    EXPECT_TRUE(first->fExportedImagePath.IsEmpty()) << "forgotten after a run that is not a preview";

    // A hidden or edit-only layer writes nothing and counts no image.
    second->fVisible = false;
    clear->fEditOnly = true;
    for (ImageLayer* silent : {second, clear}) {
        PF_MemStream stream;
        stream.OpenWrite(1024);
        silent->Export(&stream, ET_HTML5, scene.options);
        EXPECT_EQ(stream.FileSize(), 0);
    }
    EXPECT_EQ(scene.options.GetInt("imageID"), 3);

    // A picture of one Photoshop layer, with no name of its own, is placed under that layer's name.
    ImageLayer* unnamed = scene.AddLayer("", Picture(scene.folder, "d.png", 8, 8, true));
    unnamed->fPSDLayerIdentifier = "3|17|Sky/Rain";
    EXPECT_EQ(scene.HTML5(unnamed, "d['imgSrc']"), "images/Rain.jpg");
}

// Names made from layer names stay inside the media folder.
TEST(ImageLayerExport, HTML5FileNamesStayInTheMediaFolder)
{
    ExportScene scene;
    const std::string picture = Picture(scene.folder, "a.png", 8, 8, true);
    const std::string kLongName(300, 'n'), kLongFile = "images/" + std::string(100, 'n') + ".jpg";
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"../x", "images/.._x.jpg"}, {"a/b", "images/a_b.jpg"}, {"..", "images/image.jpg"},
        {"\xC3\xA9\xC3\xA9", "images/image_1.jpg"}, {kLongName.c_str(), kLongFile.c_str()},
        // Nothing the page's address would cut at or drop.
        {"Who?", "images/Who_.jpg"}, {"a\tb\x7F", "images/a_b_.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene.HTML5(scene.AddLayer(c.name, picture), "d['imgSrc']"), c.file);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scene.folder.Path()))
        files += entry.is_regular_file() && entry.path().extension() == ".jpg";
    EXPECT_EQ(files, 7) << "all of them in the media folder";
    EXPECT_FALSE(std::filesystem::exists(scene.folder.File("x.jpg")));
}

// The run's lists: a source placed once is named again, never written twice.
TEST(ImageLayerExport, HTML5ReusesASourceWithinARun)
{
    ExportScene scene;
    scene.UseRunLists();
    const std::string picture = Picture(scene.folder, "a.png", 16, 16, true);
    ImageLayer* a = scene.AddLayer("One", picture);
    ImageLayer* b = scene.AddLayer("Two", picture);
    EXPECT_EQ(scene.HTML5(a, "d['imgSrc']"), "images/One.jpg");
    EXPECT_EQ(scene.HTML5(b, "d['imgSrc'], d['pixelWidth']"), "images/One.jpg 0");
    EXPECT_EQ(scene.sources.Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(scene.Media("Two.jpg")));
}

// "scaleImages" only ever shrinks; half, quarter and eighth copies follow.
TEST(ImageLayerExport, HTML5ScaledPicturesOnlyShrink)
{
    ExportScene scene;
    scene.options.Set("scaleImages", true);
    ImageLayer* square = scene.AddLayer("Square", Picture(scene.folder, "a.png", 1024, 1024, true));
    EXPECT_EQ(scene.HTML5(square, "d['pixelWidth'], [(s['name'], s['width'], s['height']) for s in d['scaledImages']]"),
              "1024 [('images/Square_half.jpg', 512, 512), ('images/Square_quarter.jpg', 256, 256), "
              "('images/Square_eighth.jpg', 128, 128)]");
    EXPECT_EQ(PictureSize(scene.Media("Square.jpg")), "1024,1024");
    EXPECT_EQ(PictureSize(scene.Media("Square_quarter.jpg")), "256,256");

    // Between one and two times the allowed area the picture was once enlarged:
    // it stays as it is now. 1700 x 1700 is 2,890,000 pixels: a small copy follows.
    ImageLayer* large = scene.AddLayer("Large", Picture(scene.folder, "b.png", 1700, 1700, true));
    EXPECT_EQ(scene.HTML5(large, "d['pixelWidth'], d['pixelHeight']"), "1700 1700");
    EXPECT_EQ(PictureSize(scene.Media("Large.jpg")), "1700,1700");
    EXPECT_EQ(PictureSize(scene.Media("Large_small.jpg")), "1581,1581");

    // Beyond twice the area it is reduced by 2 / r.
    scene.doc.fWidth = 100;
    scene.doc.fHeight = 100;
    ImageLayer* big = scene.AddLayer("Big", Picture(scene.folder, "c.png", 300, 300, true));
    EXPECT_EQ(scene.HTML5(big, "d['pixelWidth'], 'scaledImages' in d"), "200 False");
    EXPECT_EQ(PictureSize(scene.Media("Big.jpg")), "200,200");
    // A strip reduced that far keeps one pixel across.
    scene.doc.fWidth = 1;
    scene.doc.fHeight = 1;
    ImageLayer* strip = scene.AddLayer("Strip", Picture(scene.folder, "d.png", 3000, 1, true));
    EXPECT_EQ(scene.HTML5(strip, "d['pixelWidth'], d['pixelHeight']"), "6 1");
    EXPECT_EQ(PictureSize(scene.Media("Strip.jpg")), "6,1");
}

// A reduced copy whose name another layer's picture of the run already took
// goes under a numbered name: the other picture stays as it was.
TEST(ImageLayerExport, HTML5ReducedCopiesLeaveOtherPicturesAlone)
{
    ExportScene scene;
    scene.options.Set("scaleImages", true);
    ImageLayer* taken = scene.AddLayer("Sky_half", Picture(scene.folder, "a.png", 8, 8, true));
    ImageLayer* sky = scene.AddLayer("Sky", Picture(scene.folder, "b.png", 256, 256, true));
    EXPECT_EQ(scene.HTML5(taken, "d['imgSrc']"), "images/Sky_half.jpg");
    EXPECT_EQ(scene.HTML5(sky, "d['imgSrc'], [(s['name'], s['width']) for s in d['scaledImages']]"),
              "images/Sky.jpg [('images/Sky_half_1.jpg', 128)]");
    EXPECT_EQ(PictureSize(scene.Media("Sky_half.jpg")), "8,8");
    EXPECT_EQ(PictureSize(scene.Media("Sky_half_1.jpg")), "128,128");
}

// A picture that cannot be written is not named; a memory stream places none.
TEST(ImageLayerExport, HTML5NamesOnlyFilesWritten)
{
    ExportScene scene;
    ImageLayer* layer = scene.AddLayer("Sky", Picture(scene.folder, "a.png", 8, 8, true));
    std::ofstream(scene.exportFolder + "/images") << "a file where the media folder goes";
    EXPECT_EQ(scene.HTML5(layer, "d['imgSrc'], d['pixelWidth'], d['pixelHeight']"), "images/image1 0 0");
    EXPECT_TRUE(layer->fExportedImagePath.IsEmpty());
    // The run is told which picture is missing, so that it is not reported as a success.
    EXPECT_NE(scene.options.GetString(ImageLayer::kPictureErrorKey).Find("\"Sky\""), -1);
    scene.options.Remove(ImageLayer::kPictureErrorKey);

    PF_MemStream memory;
    memory.OpenWrite(1024);
    layer->Export(&memory, ET_HTML5, scene.options);
    const std::string text(memory.Data(), static_cast<size_t>(memory.FileSize()));
    EXPECT_NE(text.find("\"imgSrc\":\"images/image2\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"pixelWidth\":0"), std::string::npos) << text;
    EXPECT_FALSE(scene.options.HasKey(ImageLayer::kPictureErrorKey)) << "placing none is no failure";

    // The running number stops at the end of the int range rather than wrapping.
    scene.options.Set("imageID", std::numeric_limits<int>::max());
    PF_MemStream last;
    last.OpenWrite(1024);
    layer->Export(&last, ET_HTML5, scene.options);
    const std::string lastText(last.Data(), static_cast<size_t>(last.FileSize()));
    EXPECT_NE(lastText.find("\"imgSrc\":\"images/image2147483647\""), std::string::npos) << lastText;
    EXPECT_EQ(scene.options.GetInt("imageID"), std::numeric_limits<int>::max());
}

// The SVG element: well-formed, the picture as PNG data, and the layer's turn
// (counter-clockwise, y up) as a negative SVG rotation.
TEST(ImageLayerExport, SVGElementEmbedsThePicture)
{
    ExportScene scene;
    scene.doc.fWidth = 200;
    scene.doc.fHeight = 100;
    ImageLayer* layer = scene.AddLayer("Sky", Picture(scene.folder, "a.png", 40, 20, false));
    layer->fRotationZ.SetValue(0, 1.5707964f);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    PF_MemStream stream;
    stream.OpenWrite(1024);
    layer->Export(&stream, ET_SVG, scene.options);
    const std::string element(stream.Data(), static_cast<size_t>(stream.FileSize()));
    ASSERT_EQ(element.rfind("<image transform=\"translate(", 0), 0u) << element;
    EXPECT_NE(element.find("rotate(-90.0000"), std::string::npos) << element.substr(0, 120);
    EXPECT_NE(element.find("width=\"40\" height=\"20\""), std::string::npos);

    const std::string svg = scene.folder.File("layer.svg");
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"200\" height=\"100\">\n"
                       << element << "</svg>\n";
    EXPECT_EQ(Output("xmllint --noout '" + svg + "' 2>&1; echo $?"), "0");
    // The embedded data is a PNG of the picture's size.
    const std::string check =
        Python() + " -c \"import base64,re,struct,sys; t=open(sys.argv[1]).read(); "
                   "b=base64.b64decode(re.search(r'base64,([^\\\"]+)', t).group(1)); "
                   "print(b[:8]==b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n', *struct.unpack('>II', b[16:24]))\" '" +
        svg + "'";
    EXPECT_EQ(Output(check), "True 40 20");

    EXPECT_FALSE(scene.options.HasKey(ImageLayer::kPictureErrorKey));
    // A turn that is not a number leaves numbers SVG readers take.
    layer->fRotationZ.SetValue(0, std::nanf(""));
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    PF_MemStream unturned;
    unturned.OpenWrite(1024);
    layer->Export(&unturned, ET_SVG, scene.options);
    const std::string placed(unturned.Data(), static_cast<size_t>(unturned.FileSize()));
    EXPECT_EQ(placed.substr(0, placed.find("xlink")).find("nan"), std::string::npos) << placed.substr(0, 160);
    {
        // The embedded picture goes through a temporary file that a full disk refuses.
        const FileSizeLimit limit(40);
        PF_MemStream full;
        full.OpenWrite(1024);
        layer->Export(&full, ET_SVG, scene.options);
        EXPECT_EQ(full.FileSize(), 0);
    }
    EXPECT_NE(scene.options.GetString(ImageLayer::kPictureErrorKey).Find("\"Sky\""), -1);

    layer->fVisible = false;
    PF_MemStream hidden;
    hidden.OpenWrite(1024);
    layer->Export(&hidden, ET_SVG, scene.options);
    EXPECT_EQ(hidden.FileSize(), 0);
}

// A cropped layer's SVG element embeds only the pixels the crop shows, each
// where it is drawn: the same pixel size as without the crop, the element moved
// to the crop's corner. A crop reaching past the picture shows its part within.
TEST(ImageLayerExport, SVGOfACroppedLayerEmbedsTheShownPixels)
{
    ExportScene scene;
    scene.doc.fWidth = 200;
    scene.doc.fHeight = 100;
    const std::string picture = Picture(scene.folder, "a.png", 40, 20, true);
    ImageLayer* layer = scene.AddLayer("Sky", picture);
    scene.doc.SetCurFrame(0, false, kMuteHonoured);
    struct Placed {
        float x = 0, y = 0, sx = 0, sy = 0;
        int width = 0, height = 0;
        std::string element;
    };
    const auto place = [&] {
        PF_MemStream stream;
        stream.OpenWrite(1024);
        layer->Export(&stream, ET_SVG, scene.options);
        Placed placed;
        placed.element.assign(stream.Data(), static_cast<size_t>(stream.FileSize()));
        float turn = 0;
        // The element's numbers are in C form, whatever the user's locale.
        const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        const locale_t previous = uselocale(c);
        const int read = std::sscanf(placed.element.c_str(),
                                     "<image transform=\"translate(%f, %f) rotate(%f) scale(%f, %f)\" "
                                     "width=\"%d\" height=\"%d\"",
                                     &placed.x, &placed.y, &turn, &placed.sx, &placed.sy, &placed.width, &placed.height);
        uselocale(previous);
        freelocale(c);
        EXPECT_EQ(read, 7) << placed.element.substr(0, 160);
        return placed;
    };
    const Placed whole = place();
    const struct {
        float minX, minY, maxX, maxY;
        int left, top, width, height;
    } kCases[] = {
        {0.25f, 0.5f, 0.75f, 1.0f, 10, 10, 20, 10},
        {-0.5f, 0.0f, 0.5f, 1.0f, 0, 0, 20, 20},
    };
    for (const auto& c : kCases) {
        PF_BBox crop;
        crop.fMin = PF_Vector3(c.minX, c.minY, 0.0f);
        crop.fMax = PF_Vector3(c.maxX, c.maxY, 0.0f);
        layer->SetCroppingBounds(crop);
        const Placed cropped = place();
        EXPECT_EQ(cropped.width, c.width);
        EXPECT_EQ(cropped.height, c.height);
        EXPECT_NEAR(cropped.sx, whole.sx, 1e-4f);
        EXPECT_NEAR(cropped.sy, whole.sy, 1e-4f);
        EXPECT_NEAR(cropped.x, whole.x + static_cast<float>(c.left) * whole.sx, 1e-3f);
        EXPECT_NEAR(cropped.y, whole.y + static_cast<float>(c.top) * whole.sy, 1e-3f);
        // The embedded pixels are those of the picture there, as FFmpeg crops it.
        const std::string embedded = scene.folder.File("embedded.png");
        const std::string data = cropped.element.substr(cropped.element.find("base64,") + 7);
        std::ofstream(scene.folder.File("embedded.b64")) << data.substr(0, data.find('"'));
        (void)Output("base64 -d '" + scene.folder.File("embedded.b64") + "' > '" + embedded + "'");
        const auto rgba = [](const std::string& file, const std::string& filter) {
            return Output("ffmpeg -v error -i '" + file + "' " + filter +
                          " -f rawvideo -pix_fmt rgba - | md5sum");
        };
        EXPECT_EQ(rgba(embedded, ""), rgba(picture, PF_String::StringWithFormat("-vf crop=%d:%d:%d:%d", c.width,
                                                                                  c.height, c.left, c.top)
                                                         .Buffer()));
    }
}

// A temporary folder whose path leaves no room for a file name gives no
// temporary file: the picture is left out, and a ".png" of the working folder
// is neither written over nor deleted.
TEST(ImageLayerExport, SVGWithoutATemporaryFileLeavesTheWorkingFolderAlone)
{
    ExportScene scene;
    ImageLayer* layer = scene.AddLayer("Sky", Picture(scene.folder, "a.png", 8, 8, true));
    std::string deep = scene.folder.Path();
    while (deep.size() < 2100)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string working = scene.folder.File("working");
    std::filesystem::create_directory(working);
    std::ofstream(working + "/.png") << "the user's";
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdir = tmpdir ? tmpdir : "";
    const std::filesystem::path savedWorking = std::filesystem::current_path();
    setenv("TMPDIR", deep.c_str(), 1);
    std::filesystem::current_path(working);
    PF_MemStream stream;
    stream.OpenWrite(1024);
    layer->Export(&stream, ET_SVG, scene.options);
    std::filesystem::current_path(savedWorking);
    if (tmpdir)
        setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(stream.FileSize(), 0);
    EXPECT_NE(scene.options.GetString(ImageLayer::kPictureErrorKey).Find("\"Sky\""), -1);
    std::ifstream kept(working + "/.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's");
}

// A still shadow is baked into the exported picture: the layer rendered with
// its effects, its size that of the cached picture; the run's lists are not used.
TEST(ImageLayerExport, HTML5BakesStillEffects)
{
    ExportScene scene;
    scene.UseRunLists();
    ImageLayer* layer = scene.AddLayer("Shade", Picture(scene.folder, "a.png", 64, 32, true));
    layer->fLayerShadow.SetValue(0, true);
    layer->fLayerShadow.value = true;
    const std::string out = scene.HTML5(layer, "d['imgSrc'], d['width'] > 0.5 * 64 / 360, d['pixelWidth']");
    EXPECT_EQ(out.rfind("images/Shade.png True ", 0), 0u) << out;
    EXPECT_EQ(scene.sources.Count(), 0);
    EXPECT_FALSE(layer->HasCachedImage()) << "released after the export";
    // The baked picture is the layer rendered with its margin for the shadow,
    // not the plain picture, and shows transparency: a PNG.
    const std::string size = PictureSize(scene.Media("Shade.png"));
    EXPECT_FALSE(size.empty());
    EXPECT_NE(size, "64,32");
}
