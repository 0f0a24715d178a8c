// The static picture: its size and where the image goes, values that
// replace label and badges, links opened only for web and mail addresses,
// copies of images, and a label that alone is disabled.
#include "pf_staticpicture.h"

#include "pf_controls_fixture.h"
#include "pf_openurl.h"
#include "pf_textcontrol.h"
#include "pf_tooltip.h"

#include <string>

namespace {

// Filled by RecordOpen, which SetUp installs as the opener, and emptied there, so no test sees the
// addresses of another.
std::vector<std::string> gOpened;
void RecordOpen(const char* url) { gOpened.push_back(url); }

// A square of one colour.
std::unique_ptr<PF_BaseImage> Square(int side, rgb_color colour)
{
    auto image = std::make_unique<PF_BaseImage>();
    // An image that could not be set up is returned as it is, since it has no pixels to write to.
    if (image->Initialize(side, side, 32) != PF_BaseImage::kOK)
        return image;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = image->PixelAddress(x, y);
            // A pixel is four bytes, alpha first and then red, green and blue. That is why a later
            // test finds green at index 2.
            p[0] = 255, p[1] = colour.r, p[2] = colour.g, p[3] = colour.b;
        }
    }
    return image;
}

// Values carry image records, not the image objects around them.
PF_image* Record(const std::unique_ptr<PF_BaseImage>& image) { return image.get(); }

// Logs the releases that climb to it.
class ReleaseLog : public PF_View {
public:
    // Large enough to hold a picture at (10, 10), so a click on the picture lies inside its parent
    // too.
    ReleaseLog() : PF_View(FOLLOW_LEFT | FOLLOW_TOP) { SetShape(200, 100); }
    void OnMouseUp(PF_Point, int, unsigned int, PF_Message*) override { ++fReleases; }
    int fReleases = 0;
};

const rgb_color kRed {255, 0, 0, 255}, kBlue {0, 0, 255, 255};

}  // namespace

// Installs the recording opener and makes two images that differ in both size and colour, so that
// a test can tell from a position or a pixel which of them was used.
class PF_StaticPictureTest : public PF_ControlsTest {
protected:
    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        // From here on a click on a link ends up in gOpened and not in a browser.
        PF_SetURLOpener(RecordOpen);
        gOpened.clear();
        fRed = Square(16, kRed);
        fBlue = Square(4, kBlue);
    }
    void TearDown() override
    {
        // The opener is global, so it is taken out again before the base tears down, and later
        // tests do not call into this one's recorder.
        PF_SetURLOpener(nullptr);
        PF_ControlsTest::TearDown();
    }
    // A picture points at the image it is given and makes no copy unless told to, so these must
    // stay alive as long as a picture may draw them.
    std::unique_ptr<PF_BaseImage> fRed, fBlue;
};

TEST_F(PF_StaticPictureTest, AnImageIsDrawnAtItsSizeInTheMiddle)
{
    auto* picture = new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    EXPECT_EQ(PF_Point(picture->Width(), picture->Height()), PF_Point(16, 16));
    picture->SetShape(40, 40);
    Add(picture);
    picture->RedrawWidget();
    // (40 - 16) / 2 = 12, and 12 + 16 = 28. The right and bottom of this rectangle are exclusive:
    // 27 is the last red pixel and 28 is background again.
    EXPECT_EQ(picture->GetPictRect(fRed.get()), PF_Rect(12, 12, 28, 28));
    EXPECT_EQ(PixelOf(picture, 12, 12), Opaque(kRed));
    EXPECT_EQ(PixelOf(picture, 27, 27), Opaque(kRed));
    EXPECT_NE(PixelOf(picture, 11, 12), Opaque(kRed));
    EXPECT_NE(PixelOf(picture, 28, 27), Opaque(kRed));
    // Without an image there is no place to report, and -1 on the right says so. A picture made
    // without one is still 1 x 1, never empty.
    EXPECT_EQ(picture->GetPictRect(nullptr).right, -1);
    PF_StaticPicture empty(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(PF_Point(empty.Width(), empty.Height()), PF_Point(1, 1));
}

// A value replaces in two ways. The label and the badges always follow it, so leaving them out
// clears them. The image, the alternative image and the address change only when the value names
// them.
TEST_F(PF_StaticPictureTest, AValueReplacesLabelAndBadgesAndKeepsWhatItLeavesOut)
{
    PF_TextControlConfig config;
    config.fText = "label";
    config.fEditable = false;
    auto* picture = Add(new PF_StaticPicture(fRed.get(), "tip", FOLLOW_LEFT | FOLLOW_TOP, &config));
    ASSERT_NE(picture->TextField(), nullptr);
    EXPECT_EQ(static_cast<PF_View*>(picture->TextField())->Frame().left, 16 + 4) << "the label right of the image";
    PF_Message full;
    full.SetPtr(PF_StaticPicture::AltImageKey.Buffer(), Record(fBlue));
    full.Set(PF_StaticPicture::LabelKey.Buffer(), "named");
    full.Set(PF_StaticPicture::URLKey.Buffer(), "https://example.org/");
    auto* badges = new PF_Message;
    // The record is made here and then belongs to the picture, whose Badges() holds owning
    // pointers. The image inside it stays with the fixture.
    badges->SetPtr("0", new PF_PictureBadge {fBlue.get(), PF_Point(1, 1), true});
    full.Set(PF_StaticPicture::BadgesKey.Buffer(), badges);
    picture->SetValue(&full, true, true);
    EXPECT_STREQ(picture->TextField()->Value(), "named");
    EXPECT_EQ(picture->Badges().size(), 1u);

    // Only the image is named, which separates the two groups: label and badges go, address and
    // alternative image stay.
    PF_Message imageOnly;
    imageOnly.SetPtr(PF_StaticPicture::ImageKey.Buffer(), Record(fBlue));
    picture->SetValue(&imageOnly, true, true);
    EXPECT_EQ(picture->Image(), Record(fBlue));
    EXPECT_STREQ(picture->TextField()->Value(), "");
    EXPECT_TRUE(picture->Badges().empty());
    EXPECT_EQ(picture->URL(), PF_String("https://example.org/"));
    EXPECT_EQ(picture->AltImage(), Record(fBlue));
    std::unique_ptr<PF_Message> value(picture->ValueForKey("WidgetValue"));
    EXPECT_EQ(value->GetPtr(PF_StaticPicture::ImageKey.Buffer()), Record(fBlue));
    // The previous value is the state just before the last SetValue. The first value named no
    // image, so that is still the red one.
    std::unique_ptr<PF_Message> previous(picture->PreviousValueForKey("WidgetValue"));
    EXPECT_EQ(previous->GetPtr(PF_StaticPicture::ImageKey.Buffer()), Record(fRed));
}

// Setting the label's text notifies its observers, and one of them deletes the picture in the
// middle of SetValue. After that call nothing of the picture may be read or written.
TEST_F(PF_StaticPictureTest, APictureDeletedByAnObserverOfItsLabelIsLeftAlone)
{
    PF_TextControlConfig config;
    config.fText = "label";
    auto* picture = Add(new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, &config));
    // Fitting the size to a new text would be one more step on the picture after its label has
    // changed, so it is turned on to be covered as well.
    picture->SetResizesToFit(true);
    PF_DeleteOnChange closer(picture);
    PF_Message value;
    value.SetPtr(PF_StaticPicture::ImageKey.Buffer(), Record(fBlue));
    // The value carries every part at once, so whatever SetValue still has to do when the label
    // changes has something to work on.
    value.Set(PF_StaticPicture::LabelKey.Buffer(), "renamed");
    value.Set(PF_StaticPicture::URLKey.Buffer(), "https://example.org/");
    auto* badges = new PF_Message;
    badges->SetPtr("0", new PF_PictureBadge {fBlue.get(), PF_Point(1, 1), true});
    value.Set(PF_StaticPicture::BadgesKey.Buffer(), badges);
    picture->SetValue(&value, true, true);
    // The pointer is dead by now; only the observer, which outlives the picture, can be asked.
    EXPECT_TRUE(closer.Deleted());
}

// A table stretches a picture to its cell: a label beside the image then gets
// what the image leaves, so a text set later than the first shows whole.
TEST_F(PF_StaticPictureTest, AStretchedPictureGivesItsSideLabelTheRestOfItsWidth)
{
    PF_TextControlConfig config;
    auto* picture = Add(new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, &config));
    ASSERT_NE(picture->TextField(), nullptr);
    // The width of the label before the stretch. The last check compares with it, as a label that
    // kept its first width would cut off a longer text.
    const int narrow = picture->TextField()->Width();
    picture->SetShapeForced(200, 20);
    const PF_Rect field = static_cast<PF_View*>(picture->TextField())->Frame();
    EXPECT_EQ(field.left, 16 + 4);
    // Frames include their last pixel, hence the + 1. Of 200 pixels the image takes 16 and the gap
    // 4, which leaves 180.
    EXPECT_EQ(field.right - field.left + 1, 200 - 16 - 4);
    EXPECT_GT(field.right - field.left + 1, narrow);
}

TEST_F(PF_StaticPictureTest, OnlyWebAndMailAddressesAreOpened)
{
    // The picture becomes a child of the log, so a release the picture passes on is counted there.
    auto* log = Add(new ReleaseLog(), 0, 0);
    auto* picture = new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    log->AddChild(picture);
    picture->MoveTo(10, 10);
    // The scheme is compared without regard to case and passed on as written. Spaces and bytes
    // outside ASCII are escaped one byte at a time, so the two UTF-8 bytes of one letter become
    // %C3%A9. Any other scheme, or a bare path, opens nothing.
    const struct {
        const char* url;
        const char* opened;  // null: nothing
    } cases[] = {
        {"", nullptr},
        {"https://example.org/a b", "https://example.org/a%20b"},
        {"HTTP://example.org/\xC3\xA9", "HTTP://example.org/%C3%A9"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"/usr/bin/xterm", nullptr},
    };
    int releases = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        gOpened.clear();
        PF_Message value;
        value.Set(PF_StaticPicture::URLKey.Buffer(), c.url);
        picture->SetValue(&value, false, false);
        ClickAt(InWindow(picture, 5, 5));
        EXPECT_EQ(gOpened, c.opened ? std::vector<std::string>({c.opened}) : std::vector<std::string>());
        // Counted for every row, opened or not: handling a link must not swallow the release.
        EXPECT_EQ(log->fReleases, ++releases) << "the release still reaches the parent";
    }
}

// The badges are owned, but a value carries them as bare pointers. The picture must therefore
// notice a record it has already taken, and one it already owns.
TEST_F(PF_StaticPictureTest, ItsOwnValueGivenBackKeepsEachBadgeOnce)
{
    auto* picture = Add(new PF_StaticPicture(fRed.get(), "tip", FOLLOW_LEFT | FOLLOW_TOP, nullptr));
    auto* first = new PF_PictureBadge {fBlue.get(), PF_Point(0, 0), true};
    auto* second = new PF_PictureBadge {fBlue.get(), PF_Point(8, 0), true};
    PF_Message value;
    auto* badges = new PF_Message;
    badges->SetPtr("0", first);
    badges->SetPtr("1", second);
    // The same record under a second key. With two owners it would be freed twice.
    badges->SetPtr("2", first);
    value.Set(PF_StaticPicture::BadgesKey.Buffer(), badges);
    picture->SetValue(&value, true, true);
    ASSERT_EQ(picture->Badges().size(), 2u) << "a record listed twice is taken once";

    // This value points at the very records the picture holds now. Freeing the old badges before
    // taking the new ones would leave it with dead pointers.
    std::unique_ptr<PF_Message> own(picture->ValueForKey("WidgetValue"));
    picture->SetValue(own.get(), true, true);
    ASSERT_EQ(picture->Badges().size(), 2u);
    EXPECT_EQ(picture->Badges()[0].get(), first);
    EXPECT_EQ(picture->Badges()[1].get(), second);
    // Reads through the pointer, so it checks the record itself and not only its address.
    EXPECT_EQ(picture->Badges()[1]->fOffset, PF_Point(8, 0)) << "the records were not freed";
}

TEST_F(PF_StaticPictureTest, HiddenOrImagelessBadgesStayButAreNotDrawn)
{
    auto* picture = Add(new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
    auto* badges = new PF_Message;
    // The badge image is 4 x 4, so the badges would cover x 0 to 3, x 8 to 11, and y from 8 down.
    // The pixels read below lie one in from each corner.
    badges->SetPtr("0", new PF_PictureBadge {fBlue.get(), PF_Point(0, 0), true});
    badges->SetPtr("1", new PF_PictureBadge {fBlue.get(), PF_Point(8, 0), false});
    badges->SetPtr("2", new PF_PictureBadge {nullptr, PF_Point(0, 8), true});
    PF_Message value;
    value.Set(PF_StaticPicture::BadgesKey.Buffer(), badges);
    picture->SetValue(&value, true, true);
    ASSERT_EQ(picture->Badges().size(), 3u);
    EXPECT_EQ(PixelOf(picture, 1, 1), Opaque(kBlue));
    EXPECT_EQ(PixelOf(picture, 9, 1), Opaque(kRed)) << "not visible";
    EXPECT_EQ(PixelOf(picture, 1, 9), Opaque(kRed)) << "no image";
    // A copy has no badges; with the copy flag its images outlive the given ones.
    auto green = Square(16, rgb_color {0, 255, 0, 255});
    // Set before the value, as the copy is made when the image arrives. Both the picture and its
    // clone must still have green pixels after the original is freed.
    picture->SetCopiesImages(true);
    PF_Message image;
    image.SetPtr(PF_StaticPicture::ImageKey.Buffer(), Record(green));
    picture->SetValue(&image, false, false);
    std::unique_ptr<PF_BaseWidget> copy(picture->Clone());
    green.reset();
    auto* clone = static_cast<PF_StaticPicture*>(copy.get());
    EXPECT_TRUE(clone->Badges().empty());
    ASSERT_NE(clone->Image(), nullptr);
    EXPECT_EQ(clone->Image()->PixelAddress(3, 3)[2], 255);
    EXPECT_EQ(picture->Image()->PixelAddress(3, 3)[2], 255);
}

// Disabling passes to the text field but leaves the image in its full colours.
TEST_F(PF_StaticPictureTest, DisablingDisablesTheLabelOnly)
{
    PF_TextControlConfig config;
    config.fText = "label";
    auto* picture = Add(new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, &config));
    picture->InitBackground();
    picture->RedrawWidget();
    const PF_Rect at = picture->GetPictRect(fRed.get());
    picture->Enable(false);
    picture->RedrawWidget();
    EXPECT_FALSE(picture->TextField()->IsEnabled());
    EXPECT_EQ(PixelOf(picture, at.left + 2, at.top + 2), Opaque(kRed));
    // Quotes and angle brackets are escaped as well, so an address cannot end a quoted string it
    // is put in.
    EXPECT_EQ(PF_EscapeURL("a\"b<c"), PF_String("a%22b%3Cc"));
}

// The zero delay belongs to the picture and not to the tip: it holds for a tip given in the
// constructor, for one set later and for the one a clone makes.
TEST_F(PF_StaticPictureTest, APicturesTipShowsAtOnceAndItsCopiesToo)
{
    auto* tipped = Add(new PF_StaticPicture(fRed.get(), "tip", FOLLOW_LEFT | FOLLOW_TOP, nullptr));
    ASSERT_NE(tipped->ToolTipLayer(), nullptr);
    EXPECT_EQ(tipped->ToolTipDelay(), 0.0f);
    EXPECT_EQ(tipped->ToolTipLayer()->fShowDelay, 0.0f);

    // A tip given later starts at once as well.
    auto* plain = Add(new PF_StaticPicture(fRed.get(), nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr));
    // Without a tip text there is no layer, so the delay has to be remembered until a tip is set.
    EXPECT_EQ(plain->ToolTipLayer(), nullptr);
    plain->SetToolTip("later");
    ASSERT_NE(plain->ToolTipLayer(), nullptr);
    EXPECT_EQ(plain->ToolTipLayer()->fShowDelay, 0.0f);

    std::unique_ptr<PF_BaseWidget> copy(tipped->Clone());
    ASSERT_NE(copy->ToolTipLayer(), nullptr);
    EXPECT_EQ(copy->ToolTipDelay(), 0.0f);
    EXPECT_EQ(copy->ToolTipLayer()->fShowDelay, 0.0f);

    // Any other view waits the usual pause.
    PF_View view(FOLLOW_LEFT | FOLLOW_TOP);
    view.SetToolTip("tip");
    ASSERT_NE(view.ToolTipLayer(), nullptr);
    EXPECT_EQ(view.ToolTipLayer()->fShowDelay, 0.75f);
}
