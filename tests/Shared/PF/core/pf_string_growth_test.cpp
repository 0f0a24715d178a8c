// A long text built by many small appends: growth keeps the text whole, also
// when a piece comes from the string's own buffer while that buffer moves, and
// the capacity stays exactly the length plus one.
#include "pf_string.h"

#include <string>

#include <gtest/gtest.h>

TEST(PF_StringGrowth, ManySmallAppendsBuildTheSameTextAsTheStandardString)
{
    PF_String ours("start");
    std::string reference("start");
    for (int i = 0; i < 20000; ++i) {
        SCOPED_TRACE(i);
        if (i % 97 == 96) {
            // A piece of our own text: read from the buffer that the append grows.
            const int from = ours.Length() / 3;
            ours.Append(ours.Buffer() + from, 7);
            reference.append(reference, static_cast<size_t>(from), 7);
        } else {
            const std::string piece = std::to_string(i) + (i % 2 ? "," : ";");
            ours += piece.c_str();
            reference += piece;
        }
        ASSERT_EQ(ours.Length(), static_cast<int>(reference.size()));
        ASSERT_EQ(ours.Capacity(), ours.Length() + 1);
    }
    EXPECT_EQ(std::string(ours.Buffer()), reference);
    ours.InsertStrAt(3, ours.Buffer() + 1);
    reference.insert(3, reference.substr(1));
    EXPECT_EQ(std::string(ours.Buffer()), reference);
    ours.Free();
    EXPECT_EQ(ours.Length(), 0);
    ours += "again";
    EXPECT_STREQ(ours.Buffer(), "again");
    EXPECT_EQ(ours.Capacity(), 6);
}
