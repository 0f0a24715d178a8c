/*
 * Pins the mapping from type numbers to file extensions, where the flag adds a leading dot, and
 * the exact matching of main document extensions.
 */
#include "pf_documentformat.h"

#include <gtest/gtest.h>

TEST(PF_DocumentFormat, ExtensionsByTypeNumber)
{
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(5, false), "zavoexport");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(14, false), "orviaexport");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(1, true), ".zavo");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(22, false), "orva");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(1002, true), ".json");
    // An unknown number gives an empty string even with the dot asked for, never a lone ".".
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(200, true), "");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(0, false), "");
}

TEST(PF_DocumentFormat, MainDocumentExtensionsAreExact)
{
    for (const char* extension : {"zavo", "zavox", "zavoproj", "orvia", "orviax", "orviaproj", "orva"}) {
        SCOPED_TRACE(extension);
        EXPECT_TRUE(PF_DocumentFormat::IsOrviaStudioExtension(extension));
    }
    // Capitals, a leading dot or a longer name such as "zavostyle", which begins with "zavo", must
    // not match.
    for (const char* extension : {"ZAVO", ".zavo", "zavostyle", "dorv", "json", ""}) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(PF_DocumentFormat::IsOrviaStudioExtension(extension));
    }
}
