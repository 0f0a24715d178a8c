/*
 * Checks how a layer describes its timeline channels: GetChannelInfo fills a description for a row
 * index, and Channel returns the animation channel behind a row and sub-channel. Row 27 gathers
 * sub-channels from the other rows, so its total depends on the global master channel flag, which
 * MasterChannel pins for one scope. The walk of ForEachChannel is held against that same row. The
 * last test replaces the global string lookup with one that echoes its request, which shows
 * whether names and headings went through the tables.
 */
#include "zavolayer.h"

#include "layertestsupport.h"
#include "pf_alert.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Sets the global flag for one scope and puts the earlier value back on leaving, so tests that run
// later don't inherit it.
class MasterChannel {
public:
    explicit MasterChannel(bool on) : fSaved(ZavoGlobals::UseMasterAnimChannel) { ZavoGlobals::UseMasterAnimChannel = on; }
    ~MasterChannel() { ZavoGlobals::UseMasterAnimChannel = fSaved; }

private:
    bool fSaved;
};

}  // namespace

TEST(ZavoLayerChannels, EntriesDescribeTheirChannels)
{
    ZavoLayer layer;
    EXPECT_EQ(layer.NumChannels(), 32);
    ZavoLayerChannel info;
    layer.GetChannelInfo(2, &info, false);
    EXPECT_EQ(info.channelID, 10000);
    EXPECT_EQ(info.subChannelCount, 1);
    EXPECT_TRUE(info.separableDimensions);
    EXPECT_STREQ(info.name.Buffer(), "Layer Translation");
    EXPECT_STREQ(info.groupName.Buffer(), "Layer Transforms");
    EXPECT_STREQ(info.icon, "lib_zavo/channel_layer_t");

    // The shadow row bundles nine sub-channels, so its sub-indices run from 0 to 8 and 9 gives
    // null. Row 4 below behaves differently: it returns its channel even for sub-index 7.
    ZavoLayerChannel shadow;
    layer.GetChannelInfo(21, &shadow, false);
    EXPECT_EQ(shadow.subChannelCount, 9);
    EXPECT_FALSE(shadow.singleChannel);
    EXPECT_TRUE(shadow.showsOnOff);
    EXPECT_EQ(layer.Channel(21, 5, nullptr, false), &layer.fShadowColor);
    EXPECT_EQ(layer.Channel(21, 9, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(4, 7, nullptr, false), &layer.fRotationZ);

    ZavoDoc doc;
    // This channel belongs to the document and not to the layer, so without a document the row has
    // nothing to return.
    EXPECT_EQ(layer.Channel(28, 0, nullptr, false), nullptr);
    EXPECT_EQ(layer.Channel(28, 0, &doc, false), &doc.fCameraTrack);

    // Index 40 lies past the last row, 31. The description then keeps id 0, one sub-channel and an
    // empty name.
    ZavoLayerChannel outside;
    layer.GetChannelInfo(40, &outside, false);
    EXPECT_EQ(outside.channelID, 0);
    EXPECT_EQ(outside.subChannelCount, 1);
    EXPECT_TRUE(outside.name.IsEmpty());

    ZavoLayerChannel bare;
    // An input, set before the call: id and flags are still filled in, while name and icon stay
    // empty.
    bare.infoOnly = true;
    layer.GetChannelInfo(31, &bare, false);
    EXPECT_EQ(bare.channelID, 10134);
    EXPECT_TRUE(bare.name.IsEmpty());
    EXPECT_EQ(bare.icon, nullptr);
    EXPECT_TRUE(bare.isAngle && bare.separableDimensions && bare.lastInGroup);
}

TEST(ZavoLayerChannels, AllChannelsCountsEveryKeptSubChannel)
{
    ZavoLayer layer;
    ZavoDoc doc;
    {
        MasterChannel off(false);
        ZavoLayerChannel all;
        layer.GetChannelInfo(27, &all, false);
        EXPECT_EQ(all.subChannelCount, 58);
        EXPECT_EQ(layer.Channel(27, 0, &doc, false), &layer.fTimelineMarkers);
        EXPECT_EQ(layer.Channel(27, 57, &doc, false), &layer.fLayerColor);
        EXPECT_EQ(layer.Channel(27, 58, &doc, false), nullptr);
    }
    {
        // The flag adds five sub-channels, 63 against 58, and changes the ends of the list: the
        // document's markers come first and its camera pan and tilt last.
        MasterChannel on(true);
        ZavoLayerChannel all;
        layer.GetChannelInfo(27, &all, false);
        EXPECT_EQ(all.subChannelCount, 63);
        EXPECT_EQ(layer.Channel(27, 0, &doc, false), &doc.fTimelineMarkers);
        EXPECT_EQ(layer.Channel(27, 62, &doc, false), &doc.fCameraPanTilt);
    }
    ZavoLayerChannel unCounted;
    // Also an input: row 27 then reports a count of 1 in place of the total.
    unCounted.noTotal = true;
    layer.GetChannelInfo(27, &unCounted, false);
    EXPECT_EQ(unCounted.subChannelCount, 1);
}

// The linear walk visits exactly the channels that "All Channels" lists.
TEST(ZavoLayerChannels, WalkVisitsWhatAllChannelsLists)
{
    // The count of 58 used below holds only with the flag off.
    MasterChannel off(false);
    ZavoLayer layer;
    ZavoDoc doc;
    std::vector<AnimChannel*> walked;
    layer.ForEachChannel(&doc, false, [&](AnimChannel* c, const ZavoLayerChannel&, int) { walked.push_back(c); });
    std::reverse(walked.begin(), walked.end());
    std::vector<AnimChannel*> listed;
    for (int sub = 0; sub < 58; ++sub)
        listed.push_back(layer.Channel(27, sub, &doc, false));
    // The walk goes from the last entry to the first, sub-channels in order.
    std::vector<AnimChannel*> sortedWalk = walked, sortedList = listed;
    // Sorting both lists makes the comparison ignore order, yet a channel that is left out or
    // visited twice still shows.
    std::sort(sortedWalk.begin(), sortedWalk.end());
    std::sort(sortedList.begin(), sortedList.end());
    EXPECT_EQ(sortedWalk, sortedList);
}

namespace {

// A string table that marks every text it is asked for with its whole request.
class MarkingStringTable {
public:
    MarkingStringTable()
    {
        fPrevious = PF_SetAlertStringLookup([](const char* request) {
            // The lookup hands back a bare pointer, so the text has to outlive the call. It stays
            // valid until the next request on the same thread.
            thread_local std::string text;
            text = std::string("<") + request + ">";
            return text.c_str();
        });
    }
    ~MarkingStringTable() { PF_SetAlertStringLookup(fPrevious); }

private:
    PF_AlertStringLookup fPrevious = nullptr;
};

// Accepts texts of the form "</path=default>": the added bracket meets the slash that starts the
// key path, and an equals sign precedes the default text. A name written straight into the code
// has no brackets and fails.
bool IsMarkedRequest(const PF_String& text)
{
    const std::string t = text.Buffer();
    return t.size() > 3 && t.rfind("</", 0) == 0 && t.back() == '>' && t.find('=') != std::string::npos;
}

}  // namespace

// The timeline shows channel names and their headings in the user's language:
// every layer kind asks the string tables for each by its key path.
TEST(ZavoLayerChannels, NamesAndHeadingsComeFromTheStringTables)
{
    // Installed before any layer is made, so text fetched during construction is marked too.
    const MarkingStringTable table;
    const int kinds[] = {LT_UNKNOWN, LT_VECTOR, LT_IMAGE, LT_GROUP, LT_BONE, LT_SWITCH, LT_PARTICLE,
                         LT_NOTE,    LT_3D,     LT_AUDIO, LT_PATCH, LT_TEXT};
    for (const int kind : kinds) {
        // LT_UNKNOWN stands for the plain base class, which is built directly; the other kinds
        // come from the factory.
        const std::unique_ptr<ZavoLayer> layer(kind == LT_UNKNOWN ? new ZavoLayer : ZavoLayer::CreateLayer(kind));
        int named = 0;
        for (int index = 0; index < layer->NumChannels(); ++index) {
            ZavoLayerChannel info;
            layer->GetChannelInfo(index, &info, false);
            for (const PF_String* text : {&info.name, &info.groupName}) {
                if (text->IsEmpty())
                    continue;
                ++named;
                EXPECT_TRUE(IsMarkedRequest(*text)) << "kind " << kind << " row " << index << ": " << text->Buffer();
            }
        }
        // Empty texts are skipped above, so without this check a kind with no names at all would
        // pass.
        EXPECT_GT(named, 0) << "kind " << kind;
    }
    ZavoLayerChannel cadet;
    // Row 32 is the first one past the 32 rows of the base class. The layer is gone when this
    // statement ends, so the name checked next has to outlive it.
    std::unique_ptr<ZavoLayer>(ZavoLayer::CreateLayer(LT_BONE))->GetChannelInfo(32, &cadet, false);
    EXPECT_STREQ(cadet.name.Buffer(), "</Animation/Channels/CadetBlueBoneAngle=Cadet Blue Bone Angle>");
}
