/*
 * Tests a single shortcut node and the searches that run down a tree of them. Tagged entries are
 * the source: GetBinding resolves them to a key and a modifier mask, SetCustomBinding rewrites the
 * user's entries, and DescriptionWithIndent writes them out as JSON. In the masks shift is 1,
 * cmd-ctrl 2 and alt 4; key 0 stands for no key.
 */
#include "pf_keybinding.h"

#include "pf_arraylist.h"
#include "pf_keybinding_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Resolved {
    int key;
    unsigned modifiers;
    bool user;
};

Resolved Resolve(const PF_KeyBinding& action, bool ignoreUser, const char* locale)
{
    Resolved r{};
    r.user = action.GetBinding(r.key, r.modifiers, ignoreUser, PF_String(locale));
    return r;
}

TEST(PF_KeyBinding, EntriesResolveUserFirstThenLocaleThenEnglish)
{
    // A user entry with no text means that the user removed the key, so it wins over "EN a" and
    // gives 0 instead of falling back.
    std::unique_ptr<PF_KeyBinding> removed(MakeAction("/A", {"EN a", "User "}, {"EN cmd-ctrl"}));
    Resolved r = Resolve(*removed, false, "EN");
    EXPECT_EQ(r.key, 0);
    EXPECT_TRUE(r.user);
    r = Resolve(*removed, true, "EN");
    EXPECT_EQ(r.key, 'a');
    EXPECT_EQ(r.modifiers, 2u);
    // The result tells that a user entry exists, even when that entry was ignored for the key.
    EXPECT_TRUE(r.user);

    // The same entries in both orders show that the locale decides, not the position; FR has no
    // entry and falls back to English.
    std::unique_ptr<PF_KeyBinding> enFirst(MakeAction("/B", {"EN k", "DE j"}));
    std::unique_ptr<PF_KeyBinding> deFirst(MakeAction("/B", {"DE j", "EN k"}));
    for (PF_KeyBinding* action : {enFirst.get(), deFirst.get()}) {
        EXPECT_EQ(Resolve(*action, false, "DE").key, 'j');
        EXPECT_EQ(Resolve(*action, false, "FR").key, 'k');
        EXPECT_FALSE(Resolve(*action, false, "FR").user);
    }
}

TEST(PF_KeyBinding, KeyTexts)
{
    // Function keys count down from F1 at -20, so F12 is -20 - 11 = -31; the names are
    // case-sensitive and end at F20. Other text of more than one character gives 0, and a lone
    // byte that is not UTF-8 reads as its own value.
    struct Case {
        const char* text;
        int key;
    } cases[] = {
        {"", 0}, {"K", 'k'}, {"k", 'k'}, {"PF_KEY_F1", -20}, {"PF_KEY_F12", -31}, {"PF_KEY_F20", -39},
        {"pf_key_f12", 0}, {"PF_KEY_F21", 0}, {"\\u0022", '"'}, {"\\u005C", '\\'}, {"ab", 0},
        {"\xc3\xa9", 0xE9}, {"\xe2\x82\xac", 0x20AC}, {"\xc3", 0xC3}, {"\xc3\xa9x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PF_KeyBinding::KeyStringToKey(c.text), c.key);
    }
}

TEST(PF_KeyBinding, CustomBindingsAreRecordedAndRemoved)
{
    std::unique_ptr<PF_KeyBinding> action(MakeAction("/A", {"EN a"}, {"EN cmd-ctrl"}));
    action->SetCustomBinding('"', 3);
    EXPECT_TRUE(action->fIsCustom);
    // Entry 0 is still the English default. The quote is stored as an escape, and mask 3 is 1 + 2,
    // written as shift and cmd-ctrl.
    EXPECT_STREQ((*action->fKeyEntries)[1], "User \\u0022");
    EXPECT_STREQ((*action->fModifierEntries)[1], "User shift cmd-ctrl");
    EXPECT_EQ(Resolve(*action, false, "EN").key, '"');

    // A key above 127 is kept as its UTF-8 character and reads back as itself.
    action->SetCustomBinding(0xE9, 2);
    EXPECT_STREQ((*action->fKeyEntries)[1], "User \xc3\xa9");
    EXPECT_EQ(action->fKeyEntries->Count(), 2);
    EXPECT_EQ(Resolve(*action, false, "EN").key, 0xE9);

    // This equals the English default, so both user entries are dropped and the action no longer
    // counts as custom.
    action->SetCustomBinding('a', 2);
    EXPECT_FALSE(action->fIsCustom);
    EXPECT_EQ(action->fKeyEntries->Count(), 1);
    EXPECT_EQ(action->fModifierEntries->Count(), 1);

    // Key 0 has to leave an empty user entry behind, or the default would come back.
    action->SetCustomBinding(0, 2);
    EXPECT_STREQ((*action->fKeyEntries)[1], "User ");
}

TEST(PF_KeyBinding, ModifierAndPlatformWords)
{
    // Words come out in the order alt, shift, cmd-ctrl whatever the bit values. Bit 8 has no word,
    // but in 12 = 4 + 8 it still brings the separator after alt, hence the trailing space.
    struct ModifierCase {
        unsigned modifiers;
        const char* text;
    } modifierCases[] = {
        {0, ""}, {1, "shift"}, {2, "cmd-ctrl"}, {3, "shift cmd-ctrl"}, {4, "alt"}, {5, "alt shift"},
        {6, "alt cmd-ctrl"}, {7, "alt shift cmd-ctrl"}, {8, ""}, {12, "alt "},
    };
    for (const ModifierCase& c : modifierCases) {
        SCOPED_TRACE(c.modifiers);
        EXPECT_STREQ(PF_KeyBinding::ModifiersToModifiersString(c.modifiers), c.text);
    }
    // The bits are 2 for mac, 4 and 8 for the two Windows kinds and 16 for linux. 4 + 8 shrink to
    // one word, so 30 gives three words.
    struct PlatformCase {
        int platform;
        const char* text;
    } platformCases[] = {{0, ""}, {2, "mac"}, {4, "win32"}, {8, "win64"}, {12, "win"}, {18, "mac linux"},
                         {30, "mac win linux"}};
    for (const PlatformCase& c : platformCases) {
        SCOPED_TRACE(c.platform);
        EXPECT_STREQ(PF_KeyBinding::PlatformString(c.platform), c.text);
        EXPECT_EQ(PF_KeyBinding::PlatformFromString(PF_String(c.text)), c.platform);
    }
    // "All" overrides the word before it and yields 0, no restriction. Unknown words and doubled
    // spaces add nothing.
    EXPECT_EQ(PF_KeyBinding::PlatformFromString(PF_String("mac All")), 0);
    EXPECT_EQ(PF_KeyBinding::PlatformFromString(PF_String("mac  beos")), 2);
}

TEST(PF_KeyBinding, PlatformAvailability)
{
    PF_KeyBinding node(true);
    node.SetPlatform(PF_KeyBinding::PlatformFromString(PF_String("mac")), kPFRunningKeyPlatform);
    EXPECT_FALSE(node.fPlatformAvailable);
    node.SetPlatform(PF_KeyBinding::PlatformFromString(PF_String("linux")), kPFRunningKeyPlatform);
    EXPECT_TRUE(node.fPlatformAvailable);
    node.SetPlatform(PF_KeyBinding::PlatformFromString(PF_String("All")), kPFRunningKeyPlatform);
    EXPECT_TRUE(node.fPlatformAvailable);
}

TEST(PF_KeyBinding, ProductWords)
{
    // A node with words needs one that the product list supports: B is ruled out by -B and C is
    // not named, while "B A" passes through A. A node without words passes.
    struct Case {
        const char* nodeWords;
        bool supported;
    } cases[] = {{"B", false}, {"C", false}, {"B A", true}, {"", true}, {"A", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodeWords);
        PF_KeyBinding node(false);
        node.fProduct = c.nodeWords;
        node.SetIsSupportedProduct(PF_String("A -B"));
        EXPECT_EQ(node.fProductSupported, c.supported);
    }
    PF_KeyBinding node(false);
    node.fProduct = "X";
    node.SetIsSupportedProduct(PF_String());
    EXPECT_TRUE(node.fProductSupported);
}

TEST(PF_KeyBinding, GroupKinds)
{
    // [TOOL] marks an action and [TOOLGROUP] a group; [TOOL] on a group gives no kind.
    struct Case {
        bool group;
        const char* key;
        int kind;
    } cases[] = {
        {false, "/Menus", KEYGROUP_MENU}, {false, "/Menus/File/New", KEYGROUP_MENU},
        {false, "[TOOL]Brush", KEYGROUP_TOOL}, {true, "[TOOLGROUP]Draw", KEYGROUP_TOOL},
        {true, "[TOOL]Draw", KEYGROUP_NONE}, {false, "/Windows/Timeline/Play", KEYGROUP_WINDOW},
        {false, "/Dialogs/Export/Go", KEYGROUP_WINDOW}, {false, "/Other", KEYGROUP_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PF_KeyBinding node(c.group);
        (c.group ? node.fGroupKey : node.fActionKey) = c.key;
        EXPECT_EQ(node.GetKeyBindingGroup(), c.kind);
    }
}

TEST(PF_KeyBinding, AvailabilityAndSearchesSkipHiddenNodes)
{
    // Only the flag hides this action. Its key and modifiers stay set, so the searches must test
    // visibility themselves.
    PF_KeyBinding* hidden = MakeAction("/Hidden", {"EN h"}, {"EN cmd-ctrl"});
    hidden->fProductSupported = false;
    std::unique_ptr<PF_KeyBinding> root(MakeGroup("", {
        MakeGroup("/Windows", {MakeAction("/Windows/K", {"EN k"}, {"EN cmd-ctrl"}),
                               MakeAction("/Windows/K2", {"EN k"}, {"EN cmd-ctrl"})}),
        hidden,
    }));
    // Key 0 is free even though nothing can be bound to it twice. Other keys are taken only with
    // the same mask, so k with 3 stays free, and a hidden action blocks nothing.
    EXPECT_TRUE(root->IsBindingAvailable(0, 0, nullptr));
    EXPECT_FALSE(root->IsBindingAvailable('k', 2, nullptr));
    EXPECT_TRUE(root->IsBindingAvailable('k', 3, nullptr));
    EXPECT_TRUE(root->IsBindingAvailable('h', 2, nullptr));

    PF_ArrayList found;
    root->GetBindingsWithKeyAndMods('k', 2, found);
    ASSERT_EQ(found.Count(), 2);
    EXPECT_STREQ(static_cast<PF_KeyBinding*>(found.ItemAt(0))->fActionKey, "/Windows/K");
    PF_ArrayList none;
    root->GetBindingsWithKeyAndMods(0, 0, none);
    EXPECT_EQ(none.Count(), 0);

    hidden->SetCustomBinding('x', 2);
    PF_ArrayList custom;
    // Unlike the two searches above, this list includes hidden actions.
    PF_KeyBinding::GetCustomBindings(custom, *root);
    ASSERT_EQ(custom.Count(), 1);
    EXPECT_EQ(custom.ItemAt(0), hidden);
}

TEST(PF_KeyBinding, AnActionIsWrittenMemberByMember)
{
    // The escape in the user entry goes into the JSON as it stands; escaping its backslash again
    // would make it read back as six characters instead of a quote.
    std::unique_ptr<PF_KeyBinding> action(MakeAction("/Menus/File/New", {"EN n", "DE m", "User \\u0022"},
                                                     {"EN cmd-ctrl"}));
    action->fPlatform = 16;
    action->fReadOnly = true;
    EXPECT_STREQ(action->DescriptionWithIndent(1, false),
                 "\t{\n"
                 "\t\t\"modifiers\": \"cmd-ctrl\",\n"
                 "\t\t\"actionDescriptionKey\": \"/Menus/File/New\",\n"
                 "\t\t\"boundKey\": \"n\",\n"
                 "\t\t\"boundKey_DE\": \"m\",\n"
                 "\t\t\"boundKey_User\": \"\\u0022\",\n"
                 "\t\t\"platform\": \"linux\",\n"
                 "\t\t\"product\": \"\",\n"
                 "\t\t\"readonly\": true,\n"
                 "\t\t\"nodeTypeBranch\": false\n"
                 "\t}");
}

TEST(PF_KeyBinding, EveryTextIsWrittenAsValidJson)
{
    // Quotes, backslashes and tabs in keys have to be escaped by the writer; Qt's parser then
    // judges the result independently.
    std::unique_ptr<PF_KeyBinding> root(MakeGroup("/Windows/\"Quoted\" \\ group\ttab", {
        MakeAction("/Windows/a\"b\\c", {"EN \\u005C", "User \xc3\xa9"}, {"EN shift"}),
        MakeGroup("/Windows/Empty", {}),
        MakeAction("/Windows/Plain", {}),
    }));
    root->fProduct = "pro \"x\"";
    const PF_String text = root->DescriptionWithIndent(0, false);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text.Buffer(), text.Length()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text.Buffer();
    const QJsonObject group = document.object();
    EXPECT_EQ(group["groupNameKey"].toString(), QString::fromUtf8("/Windows/\"Quoted\" \\ group\ttab"));
    EXPECT_EQ(group["group_product"].toString(), QStringLiteral("pro \"x\""));
    EXPECT_TRUE(group["nodeTypeBranch"].toBool());
    const QJsonArray children = group["Bindings"].toArray();
    ASSERT_EQ(children.size(), 3);
    const QJsonObject action = children[0].toObject();
    EXPECT_EQ(action["actionDescriptionKey"].toString(), QStringLiteral("/Windows/a\"b\\c"));
    EXPECT_EQ(action["boundKey"].toString(), QStringLiteral("\\"));
    EXPECT_EQ(action["boundKey_User"].toString(), QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(action["modifiers"].toString(), QStringLiteral("shift"));
    EXPECT_TRUE(children[1].toObject()["Bindings"].toArray().isEmpty());
    // toString gives an empty string for a missing member too, so this accepts an action without
    // keys in either form.
    EXPECT_EQ(children[2].toObject()["boundKey"].toString(), QString());
}

}  // namespace
