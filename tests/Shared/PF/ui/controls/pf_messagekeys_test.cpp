// The key texts under which controls report and take their values: fixed
// texts, compared by text (not by address) and with letter case.
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_combobox.h"
#include "pf_controls_fixture.h"
#include "pf_disclosure.h"
#include "pf_dynamictext.h"
#include "pf_placard.h"
#include "pf_progressbar.h"
#include "pf_radiobutton.h"
#include "pf_scrollbar.h"
#include "pf_segmentedbutton.h"
#include "pf_slider.h"
#include "pf_staticpicture.h"
#include "pf_tabbar.h"
#include "pf_textcontrol.h"
#include "pf_tristatecheckbox.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// The controls need the interface fonts to size themselves.
using PF_MessageKeysTest = PF_ControlsTest;

}  // namespace

TEST_F(PF_MessageKeysTest, EachKeyHasItsFixedText)
{
    // The rows hold references, so the loop reads the controls' own key strings and copies none of
    // them. EXPECT_STREQ compares the characters; == on the two pointers would compare addresses.
    const struct {
        const PF_String& key;
        const char* text;
    } cases[] = {
        {PF_BaseWidget::WidgetValueKey, "WidgetValue"},
        {PF_Button::ImageKey, "PF_ButtonImageKey"},
        {PF_Slider::SliderMaxValueKey, "SliderMaxValueKey"},
        {PF_Slider::SliderMinValueKey, "SliderMinValueKey"},
        {PF_ComboBox::MenuItemsKey, "PFComboBoxMenuItemsKey"},
        {PF_StaticPicture::ImageKey, "PF_StaticPictureImageKey"},
        {PF_StaticPicture::LabelKey, "PF_StaticPictureLabelKey"},
        {PF_StaticPicture::URLKey, "PF_StaticPictureURLKey"},
        {PF_StaticPicture::AltImageKey, "PF_StaticPictureAltImageKey"},
        {PF_StaticPicture::BadgesKey, "PF_StaticPictureBadgesKey"},
        {PF_TabBar::ActiveTabKey, "PF_TabBar_ActiveTabKey"},
        {PF_TabBar::TabOrderChangedKey, "PF_TabBar_TabOrderChangedKey"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.key.Buffer(), c.text);
}

TEST_F(PF_MessageKeysTest, EveryControlAnswersACopyOfTheValueKeyButNotAnotherCase)
{
    // The loop runs these one at a time, so a control is made, questioned and deleted before the
    // next one exists. The std::function type turns the different control pointers into
    // PF_BaseWidget*.
    const std::function<PF_BaseWidget*()> makers[] = {
        [] { return new PF_Button("Go", 1, 0, false, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_CheckBox("Check", 1, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_TriStateCheckbox("Three", 1, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_RadioButton("Radio", 1, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_Disclosure(FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_Slider(100, false, false, 1, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_ScrollBar(100, false, 1, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_SegmentedButton(1, 0, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_DynamicText("text", 50, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP, false, nullptr); },
        [] { return new PF_Placard("text", TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_ProgressBar(100, FOLLOW_LEFT | FOLLOW_TOP); },
        [] { return new PF_TextControl(50, "text", 1, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP); },
    };
    // This string has its own buffer, so its address differs from the key's and from that of the
    // literals below. A lookup that compared pointers would fail on it.
    const std::string copy = "WidgetValue";
    for (const auto& make : makers) {
        std::unique_ptr<PF_BaseWidget> control(make());
        // The same checks run for twelve controls; the trace puts the class name into a failure
        // message, which would otherwise not tell them apart.
        SCOPED_TRACE(control->ClassName());
        EXPECT_TRUE(control->SupportsKVOForKey(copy.c_str()));
        EXPECT_FALSE(control->SupportsKVOForKey("widgetValue"));
        // Twelve characters against the key's eleven: a comparison that stopped at the key's
        // length would wrongly accept this one.
        EXPECT_FALSE(control->SupportsKVOForKey("WidgetValue "));
        // The caller owns the answered message, hence the unique_ptr. The ASSERT ends the test on
        // null, because HasKey is called on the result next.
        std::unique_ptr<PF_Message> now(control->ValueForKey(copy.c_str()));
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now->HasKey("WidgetValue"));
        std::unique_ptr<PF_Message> before(control->PreviousValueForKey(copy.c_str()));
        ASSERT_NE(before, nullptr);
        EXPECT_TRUE(before->HasKey("WidgetValue"));
        // A key that does not match is answered with null, not with an empty message, so a caller
        // has to check before reading.
        EXPECT_EQ(control->ValueForKey("WIDGETVALUE"), nullptr);
    }
}

TEST_F(PF_MessageKeysTest, TheOwnKeysOfControlsAreComparedByTextAndCase)
{
    PF_TabBar bar(1, FOLLOW_LEFT | FOLLOW_TOP, 0, 0, false);
    PF_TextControlConfig config;
    // Declared before the box, so the list and the config are destroyed after it.
    PF_StringList items;
    items.Add("one");
    PF_ComboBox box(config, items, 0, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    const struct {
        PF_Object* control;
        const char* text;
    } cases[] = {
        {&bar, "PF_TabBar_ActiveTabKey"},
        {&bar, "PF_TabBar_TabOrderChangedKey"},
        {&box, "PFComboBoxMenuItemsKey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string copy = c.text;
        EXPECT_TRUE(c.control->SupportsKVOForKey(copy.c_str()));
        std::unique_ptr<PF_Message> value(c.control->ValueForKey(copy.c_str()));
        ASSERT_NE(value, nullptr);
        std::string otherCase = copy;
        // The three keys end in "y", so this gives "...KeY", which differs from the real key in
        // its last letter alone. A match on a prefix would accept it, and so would one that
        // ignores case.
        otherCase.back() = 'Y';
        EXPECT_FALSE(c.control->SupportsKVOForKey(otherCase.c_str()));
        EXPECT_EQ(c.control->ValueForKey(otherCase.c_str()), nullptr);
    }
}
