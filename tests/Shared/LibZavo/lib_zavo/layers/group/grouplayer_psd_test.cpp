// Groups that mirror a Photoshop file: the check against the "psd_layers" list.
#include "grouplayer.h"

#include "imagelayer.h"
#include "layertestsupport.h"
#include "pf_baseimage.h"
#include "pf_psdwriter.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct PsdLayer {
    const char* name;
    int id;  // -2: none
};

// A 40 x 20 file whose layer i is an opaque 4 x 4 square at (4 i, 8).
void WritePSD(const std::string& path, const std::vector<PsdLayer>& layers)
{
    PF_PsdWriter writer;
    ASSERT_EQ(writer.Create(path.c_str(), 40, 20), 0);
    for (const PsdLayer& layer : layers)
        writer.WriteLayerInfo(layer.name, "norm", 255, layer.id);
    for (size_t i = 0; i < layers.size(); ++i) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(40, 20, 32), 0);
        for (int row = 8; row < 12; ++row)
            for (int column = 4 * static_cast<int>(i); column < 4 * static_cast<int>(i) + 4; ++column)
                reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(row) * image.fRowBytes)[column] =
                    PF_image::PixelValue32(rgb_color{200, 100, 50, 255});
        for (int channel = -1; channel <= 2; ++channel)
            writer.WriteCompressedChannel(&image, channel);
        ++writer.fChannelLayer;
    }
    ASSERT_EQ(writer.Finish(), 0);
    // A file written this second would make an unforced check wait for the writer.
    utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &old), 0);
}

struct PsdGroupRig {
    PsdGroupRig()
    {
        char pattern[] = "/tmp/zavo_psdgroup_XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/art.psd";
        doc.fHeight = 20;
        group = new GroupLayer;
        doc.AddLayer(group);
    }
    ~PsdGroupRig() { std::filesystem::remove_all(folder); }
    ImageLayer* AddChild(GroupLayer* parent, const char* identifier)
    {
        auto* child = new ImageLayer;
        child->SetDoc(&doc);
        child->SetSourceImage((path + "*" + identifier + "*").c_str());
        parent->AddLayer(child);
        return child;
    }
    // The PSD identifier text of each child, bottom first ("group" for a group).
    std::vector<std::string> Children(const GroupLayer* g) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < g->CountLayers(); ++i) {
            const ZavoLayer* child = g->Layer(i);
            names.push_back(child->LayerType() == LT_IMAGE
                                ? static_cast<const ImageLayer*>(child)->fPSDLayerIdentifier.Buffer()
                                : "group");
        }
        return names;
    }
    std::string List() const { return group->fMetadata.GetString("psd_layers").Buffer(); }

    std::string folder, path;
    ZavoDoc doc;
    GroupLayer* group;
};

TEST(GroupPSD, AForcedCheckAddsPlacesKeepsAndRemovesChildren)
{
    PsdGroupRig rig;
    WritePSD(rig.path, {{"L0", 10}, {"L1", 11}});
    rig.AddChild(rig.group, "0|10|L0");
    auto* inner = new GroupLayer;  // the user moved L1's child into a group
    rig.group->AddLayer(inner);
    ImageLayer* l1 = rig.AddChild(inner, "1|11|L1");
    l1->SetName("renamed");
    rig.group->fMetadata.Set("psd_layers", "0|10|L0~1|11|L1");

    // A layer inserted above L0 and one on top.
    WritePSD(rig.path, {{"L0", 10}, {"New", 13}, {"L1", 11}, {"Top", 12}});
    rig.group->LoadNewPSDLayers(true, false);
    EXPECT_FALSE(rig.doc.fDirty);
    EXPECT_EQ(rig.Children(rig.group), (std::vector<std::string>{"0|10|L0", "1|13|New", "group", "3|12|Top"}));
    EXPECT_EQ(rig.Children(inner), (std::vector<std::string>{"1|11|L1"}));
    EXPECT_STREQ(l1->Name(), "renamed");
    EXPECT_EQ(rig.List(), "0|10|L0~1|13|New~2|11|L1~3|12|Top");
    EXPECT_EQ(rig.group->fModificationDate, 1000000000u);

    // L0 left the file; the user deleted the child of "Top", which stays gone.
    delete rig.group->RemoveLayer(3);
    WritePSD(rig.path, {{"New", 13}, {"L1", 11}, {"Top", 12}});
    rig.group->LoadNewPSDLayers(true, true);
    EXPECT_EQ(rig.group->CountLayers(), 2);
    EXPECT_EQ(rig.Children(inner).size(), 1u);
    EXPECT_EQ(rig.List(), "0|13|New~1|11|L1~2|12|Top");
    EXPECT_FALSE(rig.doc.fDirty);  // nothing was added
}

TEST(GroupPSD, NewLayersAtTheBottomAndTopOfTheGroup)
{
    PsdGroupRig rig;
    WritePSD(rig.path, {{"Mid", 5}});
    rig.AddChild(rig.group, "0|5|Mid");
    rig.group->fMetadata.Set("psd_layers", "0|5|Mid~");
    WritePSD(rig.path, {{"Low", 4}, {"Mid", 5}, {"High", 6}});
    rig.group->LoadNewPSDLayers(true, true);
    EXPECT_TRUE(rig.doc.fDirty);
    EXPECT_EQ(rig.Children(rig.group), (std::vector<std::string>{"0|4|Low", "0|5|Mid", "2|6|High"}));
}

TEST(GroupPSD, AOneItemListStaysInTheCurrentForm)
{
    // A layer without an id: its item "0|-2|Only" read as an old-form list
    // would be layer id 0, found nowhere, and every check would add a copy.
    PsdGroupRig rig;
    WritePSD(rig.path, {{"Only", -2}});
    rig.AddChild(rig.group, "0");
    rig.group->fMetadata.Set("psd_layers", "999");  // an old-form list naming no layer of the file
    rig.group->LoadNewPSDLayers(true, false);
    EXPECT_EQ(rig.group->CountLayers(), 2);
    EXPECT_EQ(rig.List(), "0|-2|Only~");
    for (int check = 0; check < 2; ++check)
        rig.group->LoadNewPSDLayers(true, false);
    EXPECT_EQ(rig.group->CountLayers(), 2);
    EXPECT_EQ(rig.List(), "0|-2|Only~");
    EXPECT_EQ(GroupLayer::JoinPSDList({"a", "b"}), "a~b");
    EXPECT_EQ(GroupLayer::JoinPSDList({}), "");
}

TEST(GroupPSD, ChecksThatChangeNothing)
{
    PsdGroupRig rig;
    WritePSD(rig.path, {{"A", 1}, {"B", 2}});
    rig.AddChild(rig.group, "0|1|A");
    // An old-form list of ids: B is new.
    rig.group->fMetadata.Set("psd_layers", "1");
    rig.group->fModificationDate = 1000000000u;
    rig.group->LoadNewPSDLayers(false, true);  // the file has not changed since
    EXPECT_EQ(rig.group->CountLayers(), 1);
    EXPECT_EQ(rig.List(), "1");

    rig.group->fMetadata.Set("psd_layers", "");
    rig.group->LoadNewPSDLayers(true, true);  // no list: not a group built from a file
    EXPECT_EQ(rig.group->CountLayers(), 1);

    rig.group->fMetadata.Set("psd_layers", "1");
    ZavoLayerRef ref;
    ref.fLayerUUID = "SOURCE";
    ref.fSameDoc = false;
    rig.group->SetLayerRefInfoSilent(ref);
    rig.group->LoadNewPSDLayers(true, true);  // a reference to another document follows its source
    EXPECT_EQ(rig.group->CountLayers(), 1);

    rig.group->SetLayerRefInfoSilent(ZavoLayerRef());
    rig.group->LoadNewPSDLayers(true, true);
    EXPECT_EQ(rig.group->CountLayers(), 2);
    EXPECT_EQ(rig.List(), "0|1|A~1|2|B");
}

}  // namespace
