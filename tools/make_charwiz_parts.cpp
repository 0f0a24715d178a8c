// Writes the part documents the character wizard ships with:
//   build/tools/make_charwiz_parts "resources/Support/Character Wizard"
// Hands, feet, a head with hair, a mouth, eyes and a nose, one layer per view
// under the names the wizard looks for. Skin is painted pure yellow, hair pure
// cyan and outlines pure black, so that the wizard gives them the character's
// colours. Hands point up from the wrist, feet hang below the ankle, heads
// stand on the neck; each part is about two units long, the wizard scales it.
#include "meshlayer.h"
#include "pf_documentformat.h"
#include "pf_path.h"
#include "toolshapes.h"
#include "zavodoc.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = ToolPoints;

constexpr rgb_color kSkin{255, 255, 0, 255};
constexpr rgb_color kHair{0, 255, 255, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};

// One layer of a part document. It is an aggregate that LimbParts and main fill by position, so
// reordering the fields changes what every brace list below means. The smooth and mirror values
// hold for all shapes of the layer, while each shape carries its own fill.
struct Part {
    std::string layer;
    std::vector<std::pair<Points, rgb_color>> shapes;
    float smooth;
    float mirror;
};

// Builds one document with a layer per Part, in the order given, and saves it as
// folder/category/file. False means that Save returned something other than 0; the result of
// CreateDir is dropped, so Save is the only step reported.
bool Write(const std::string& folder, const char* category, const char* file, const std::vector<Part>& parts)
{
    PF_Path dir(folder.c_str());
    dir.Append(category);
    (void)dir.CreateDir(false, true);
    ZavoDoc doc;
    for (const Part& part : parts) {
        auto* layer = new MeshLayer;
        layer->SetName(part.layer.c_str());
        // Shapes are added in list order, so a detail such as the thumb or the iris must follow
        // the shape it sits on.
        for (const auto& [points, fill] : part.shapes)
            AddToolShape(*layer->Mesh(), points, part.smooth, fill, kBlack, 0.002f, part.mirror);
        doc.AddLayer(layer);
    }
    PF_Path path = dir;
    path.Append(file);
    // The document type comes from the finished path, so the file name has to be appended first.
    if (doc.Save(path.Buffer(), PF_DocumentFormat::TypeForPath(path.Buffer()), {.comment = "", .pretty = true}) != 0) {
        std::fprintf(stderr, "make_charwiz_parts: cannot write %s\n", path.Buffer());
        return false;
    }
    return true;
}

const Points kMittenFront{{-0.45f, 0}, {0.45f, 0}, {0.6f, 1.2f}, {0.3f, 2.0f}, {-0.3f, 2.0f}, {-0.6f, 1.2f}};
// Starts inside the mitten so that no gap shows: at y 0.4 the mitten's straight edge is at x 0.5,
// and the thumb begins at 0.3.
const Points kThumb{{0.3f, 0.4f}, {0.9f, 0.8f}, {0.8f, 1.1f}, {0.4f, 1.0f}};
const Points kShoeFront{{-0.45f, 0}, {0.45f, 0}, {0.7f, -1.6f}, {-0.7f, -1.6f}};
// Side outlines face +x: the toe reaches 2.0 and the heel only -0.6. The side head and nose also
// reach furthest towards +x.
const Points kShoeSide{{-0.4f, 0.2f}, {0.4f, 0.2f}, {2.0f, -1.2f}, {2.0f, -1.6f}, {-0.6f, -1.6f}};
const Points kHeadFront{{0, 0}, {0.9f, 0.6f}, {1.0f, 1.4f}, {0, 2.1f}, {-1.0f, 1.4f}, {-0.9f, 0.6f}};
const Points kHeadSide{{-0.3f, 0}, {0.8f, 0.5f}, {1.05f, 1.1f}, {0.3f, 2.1f}, {-0.9f, 1.5f}, {-0.8f, 0.5f}};
// The last point is the hairline. At y 1.8 it lies below the crown of kHeadFront at 2.1, so hair
// and head overlap.
const Points kSpikesFront{{-1.05f, 1.3f}, {-1.1f, 2.2f}, {-0.6f, 1.9f}, {-0.3f, 2.6f}, {0.1f, 2.0f}, {0.5f, 2.6f},
                          {0.6f, 1.9f}, {1.1f, 2.2f}, {1.05f, 1.3f}, {0, 1.8f}};
const Points kSpikesSide{{-0.9f, 0.9f}, {-1.4f, 1.8f}, {-0.7f, 1.8f}, {-0.6f, 2.5f}, {0, 2.1f}, {0.4f, 2.6f},
                         {0.7f, 2.0f}, {1.05f, 1.5f}, {0.2f, 1.6f}};
const Points kMouth{{-1, 0.2f}, {1, 0.2f}, {0, -0.6f}};
const Points kEyeWhite{{0, -1}, {0.8f, 0}, {0, 1.2f}, {-0.8f, 0}};
const Points kIris{{0, -0.5f}, {0.45f, 0}, {0, 0.5f}, {-0.45f, 0}};
const Points kNoseFront{{-0.5f, -0.3f}, {0.5f, -0.3f}, {0, 0.8f}};
const Points kNoseSide{{0, 0.8f}, {0.9f, -0.3f}, {0, -0.3f}};

// Returns six layers, left before right within each view: "Left Front", "Right Front", "Left Side"
// and so on. Left ones get mirror -1, right ones 1. The back reuses the front outline, and the
// extra shapes go into every view.
std::vector<Part> LimbParts(const Points& front, const Points& side, const std::vector<std::pair<Points, rgb_color>>& extra,
                            rgb_color fill, float smooth)
{
    std::vector<Part> parts;
    for (const char* view : {"Front", "Side", "Back"})
        for (const auto& [sideName, mirror] : {std::pair{"Left", -1.0f}, std::pair{"Right", 1.0f}}) {
            // The view is a C string, so it is wrapped in std::string to compare text and not
            // pointers.
            Part part{std::string(sideName) + " " + view, {{std::string(view) == "Side" ? side : front, fill}}, smooth,
                      mirror};
            for (const auto& shape : extra)
                part.shapes.push_back(shape);
            parts.push_back(part);
        }
    return parts;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_charwiz_parts FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The mitten serves as both front and side, so the hand views differ only in name and mirror.
    bool ok = Write(folder, "Hands", "Cartoon Simple.orva", LimbParts(kMittenFront, kMittenFront, {{kThumb, kSkin}}, kSkin, 0.3f));
    // From here on &= is used because, unlike &&, it still runs the call after an earlier failure:
    // one unwritable file does not stop the others, yet the exit status becomes 1.
    ok &= Write(folder, "Feet", "Sneakers.orva", LimbParts(kShoeFront, kShoeSide, {}, kWhite, 0.2f));
    // The back of the head reuses the front outline. "Hair Back 3/4" is the side hair with mirror
    // -1, the only mirrored layer here.
    ok &= Write(folder, "Heads", "Boy Spiky.orva",
                {{"Front", {{kHeadFront, kSkin}}, 0.4f, 1}, {"Side", {{kHeadSide, kSkin}}, 0.4f, 1},
                 {"Back", {{kHeadFront, kSkin}}, 0.4f, 1}, {"Hair Front", {{kSpikesFront, kHair}}, 0.05f, 1},
                 {"Hair Front 3/4", {{kSpikesFront, kHair}}, 0.05f, 1}, {"Hair Side", {{kSpikesSide, kHair}}, 0.05f, 1},
                 {"Hair Back 3/4", {{kSpikesSide, kHair}}, 0.05f, -1}, {"Hair Back", {{kSpikesFront, kHair}}, 0.05f, 1}});
    ok &= Write(folder, "Mouths", "Boy Simple Mouth.orva",
                {{"Front", {{kMouth, {150, 30, 40, 255}}}, 0.3f, 1}, {"Side", {{kMouth, {150, 30, 40, 255}}}, 0.3f, 1}});
    const std::vector<std::pair<Points, rgb_color>> eye{{kEyeWhite, kWhite}, {kIris, {40, 110, 200, 255}}};
    // Both eyes share one symmetrical drawing, so neither needs mirroring, and the side view has a
    // right eye only.
    ok &= Write(folder, "Eyes", "Boy Cartoon Blue.orva",
                {{"Left Front", eye, 0.4f, 1}, {"Right Front", eye, 0.4f, 1}, {"Right Side", eye, 0.4f, 1}});
    ok &= Write(folder, "Noses", "Orvia Basic Boy.orva",
                {{"Front", {{kNoseFront, kSkin}}, 0.3f, 1}, {"Side", {{kNoseSide, kSkin}}, 0.3f, 1}});
    return ok ? 0 : 1;
}
