/*
 * Checks that a list of paths can be packed into one string with bars between the entries and
 * unpacked again. Texts copies a list into plain strings so that whole lists compare in one step.
 */
#include "pf_pathlist.h"

#include "pf_string.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Texts(const PF_StringList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.emplace_back(list[i]);
    return texts;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(PF_PathList, RecognisesEncodedLists)
{
    EXPECT_TRUE(PF_PathList::IsEncodedPathList("/a|/b"));
    // A bar anywhere marks an encoded list, even with no path around it.
    EXPECT_TRUE(PF_PathList::IsEncodedPathList("|"));
    EXPECT_FALSE(PF_PathList::IsEncodedPathList("/home/user/scene.zavo"));
    EXPECT_FALSE(PF_PathList::IsEncodedPathList(""));
    EXPECT_FALSE(PF_PathList::IsEncodedPathList(nullptr));
}

TEST(PF_PathList, DecodeReplacesTheContents)
{
    PF_PathList paths;
    paths.Add("/old");
    // Decoding drops "/old" first. The two adjoining bars enclose an empty entry, which is kept,
    // so four entries result.
    paths.DecodePaths("/home/a b/one.png|/tmp/two.png||/three");
    EXPECT_EQ(Texts(paths), (Strings{"/home/a b/one.png", "/tmp/two.png", "", "/three"}));
    paths.DecodePaths("/single/path");
    EXPECT_EQ(Texts(paths), (Strings{"/single/path"}));
    EXPECT_STREQ(paths.ClassName(), "PF_StringList");
}

TEST(PF_PathList, EncodeJoinsWithBarsAndRoundTrips)
{
    PF_PathList empty;
    // An empty list encodes to an empty string, not to a null pointer.
    EXPECT_STREQ(empty.EncodePaths()->Buffer(), "");

    PF_PathList paths;
    paths.Add("/a/one.png");
    // The comma and the space must pass through unchanged, since only the bar separates entries.
    paths.Add("/b/two, three.png");
    const std::unique_ptr<PF_String> encoded = paths.EncodePaths();
    EXPECT_STREQ(encoded->Buffer(), "/a/one.png|/b/two, three.png");

    PF_PathList decoded;
    decoded.DecodePaths(encoded->Buffer());
    EXPECT_EQ(Texts(decoded), Texts(paths));
}
