// The user tags offered by the tag menus: application-wide ones and those of a
// document and all its layers, sorted and each once.
#include "zavoapptest.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "notelayer.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

namespace {

// The caller owns the returned list, so the unique_ptr frees it once its entries are copied into
// strings that a failed comparison can print. It is dereferenced unchecked: a null document must
// still give a list, even if an empty one.
std::vector<std::string> Tags(Zavo& app, ZavoDoc* doc)
{
    std::unique_ptr<PF_StringList> list(app.GetGeneralAndDocUserTags(doc));
    std::vector<std::string> tags;
    for (int i = 0; i < list->Count(); ++i)
        tags.emplace_back((*list)[i]);
    return tags;
}

}  // namespace

using ZavoUserTags = ZavoAppTest;

TEST_F(ZavoUserTags, ApplicationAndDocumentTagsMergeSortedAndOnce)
{
    Zavo& app = MakeApp();
    EXPECT_TRUE(Tags(app, nullptr).empty());
    // Set out of order, so only a sorted result matches.
    app.fPrefs.Set("AppGeneralTags", "walk,run");
    EXPECT_EQ(Tags(app, nullptr), std::vector<std::string>({"run", "walk"}));

    ZavoDoc doc;
    doc.SetUserTags("run,idle");
    EXPECT_EQ(Tags(app, &doc), std::vector<std::string>({"idle", "run", "walk"}));

    auto* group = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    group->SetUserTags("group");
    auto* bones = static_cast<GroupLayer*>(BoneLayer::newBoneLayer());
    // The trailing comma must not add an empty tag, which would sort ahead of "deep" in the last
    // expectation.
    bones->SetUserTags("rig,");
    auto* inner = static_cast<GroupLayer*>(GroupLayer::newGroupLayer());
    // Two levels below the document, through group and bones; "walk" repeats an application-wide
    // tag and must still appear once.
    inner->SetUserTags("deep,walk");
    bones->AddLayer(inner);
    group->AddLayer(bones);
    doc.AddLayer(group);
    ZavoLayer* note = NoteLayer::newNoteLayer();
    note->SetUserTags("note,run");
    doc.AddLayer(note);
    doc.AddLayer(GroupLayer::newGroupLayer());  // no tags
    EXPECT_EQ(Tags(app, &doc), std::vector<std::string>({"deep", "group", "idle", "note", "rig", "run", "walk"}));
}
