// The workspace dialog's preview list: its rows are preview records, and each
// shows the folder or the document icon by its kind, never an image of its own.
#include "pf_app.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_staticpicture.h"
#include "pf_table.h"
#include "previewinfo.h"
#include "previewlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Checks the preview list against real icon files: the fixture copies two pictures into the
// harness's resources, builds an application object and then a list, and the tests read rows back
// through the callbacks the list gives its table. Comparing image pointers shows which shared icon
// a row uses, without comparing whole pictures. The record type's class name and starting values
// are checked separately, with no application or list behind them.
class PreviewListTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // The program's own icons, where the harness's resources are.
        std::filesystem::create_directories(At("resources/Images"));
        // copy_file throws when its target exists, so the resource folder must not hold these two
        // names yet.
        for (const char* name : {"folderImageSmall.png", "DocumentIcon.png"})
            std::filesystem::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/Images/" + name,
                                       At(std::string("resources/Images/") + name));
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fList = std::make_unique<PreviewList>(PF_Point(20, 20), 0, 15);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the list was made while the application
        // existed, so it goes first.
        fList.reset();
        fApp.reset();
        PF_QtApplicationTest::TearDown();
    }
    const PF_image* IconOf(PF_Object* item)
    {
        // The cell's value is a message that carries the image as a bare pointer under ImageKey,
        // so the result can be compared directly with the list's icons.
        auto* value = static_cast<PF_Message*>(fList->ObjectValueForColumnItem(fList->Table(), nullptr, item));
        return static_cast<const PF_image*>(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()));
    }
    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PreviewList> fList;
};

}  // namespace

TEST(PreviewInfo, NamesItsKind)
{
    PreviewInfo info;
    EXPECT_STREQ(info.ClassName(), "PreviewInfo");
    const struct {
        const char* name;
        bool is;
    } kNames[] = {{"PreviewInfo", true}, {"ImageTextInfo", true}, {"PF_Object", true}, {"PF_Message", false},
                  {nullptr, false}};
    // The last entry passes a null name, which has to answer false like an unrelated class.
    for (const auto& entry : kNames)
        EXPECT_EQ(info.IsSubClassOf(entry.name), entry.is) << (entry.name ? entry.name : "null");
    EXPECT_FALSE(info.fIsFile);
    EXPECT_TRUE(info.fPath.IsEmpty());
}

TEST_F(PreviewListTest, NamesItsOwnClassAndTheListItIs)
{
    EXPECT_STREQ(fList->ClassName(), "PreviewList");
    for (const char* name : {"PreviewList", "PF_ImageTextList", "PF_BaseWidget", "PF_Object"})
        EXPECT_TRUE(fList->IsSubClassOf(name)) << name;
    EXPECT_FALSE(fList->IsSubClassOf("PF_TextList"));
}

TEST_F(PreviewListTest, AnEmptyTemplateShowsAnEmptyList)
{
    EXPECT_EQ(fList->CountItems(), 0);
    EXPECT_EQ(fList->NumChildrenOfItem(fList->Table(), nullptr), 0);
}

TEST_F(PreviewListTest, EachRowShowsTheIconOfItsKind)
{
    ASSERT_NE(fList->FolderIcon(), nullptr);
    auto* folder = dynamic_cast<PreviewInfo*>(fList->AddItem("Scenes", false));
    ASSERT_NE(folder, nullptr);  // the list makes its own records
    PF_BaseImage own;
    ASSERT_EQ(own.Initialize(20, 20, 32), PF_BaseImage::kOK);
    // Gives the folder row an image of its own, so the check below fails if the list ever prefers
    // it to the icon of the kind.
    folder->fImage = &own;
    auto* file = static_cast<PreviewInfo*>(fList->AddItem("Walk.zavo", false));
    file->fIsFile = true;
    file->fPath = "/templates/Comic/Walk.zavo";

    EXPECT_EQ(IconOf(folder), fList->FolderIcon());  // not the row's own image
    EXPECT_EQ(IconOf(file), fList->DocumentIcon());
    auto* value = static_cast<PF_Message*>(fList->ObjectValueForColumnItem(fList->Table(), nullptr, file));
    EXPECT_EQ(value->GetString(PF_StaticPicture::LabelKey.Buffer()), "Walk.zavo");

    // The document picture is stretched to the row's 20 x 20 square.
    const PF_image* document = fList->DocumentIcon();
    ASSERT_EQ(document->fWidth, 20);
    ASSERT_EQ(document->fHeight, 20);
    // Ten rows down and ten pixels of 4 bytes across: the centre of the square. Byte 0 is alpha
    // and byte 1 is red, so the picture must be opaque and bright there.
    const uint8_t* middle = document->fPixels + 10 * document->fRowBytes + 10 * 4;
    EXPECT_EQ(middle[0], 255);
    EXPECT_GT(middle[1], 200);  // the white page
    // One template serves every cell.
    EXPECT_NE(fList->ViewTemplateForColumnItem(fList->Table(), nullptr, folder), nullptr);
    EXPECT_EQ(fList->ViewTemplateForColumnItem(fList->Table(), nullptr, folder),
              fList->ViewTemplateForColumnItem(fList->Table(), nullptr, file));
}
