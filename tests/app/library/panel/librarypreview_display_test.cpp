// The preview pane inside a panel: the facts of an entry, the style list of a
// style document, the property table with descriptors put in by the test,
// the tags menu, revealing the file, and where the layout parks what it does
// not need.
#include "librarypaneltest.h"

#include "libraryitem.h"
#include "librarypreview.h"
#include "m_style.h"
#include "pf_button.h"
#include "pf_combobox.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_hypertextcontrol.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_scrollingview.h"
#include "pf_statictext.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace {

// Handed to ZavoDoc::Save as its second argument by StyleDocument; files saved this way are the
// ones whose styles the pane is expected to list.
constexpr int kStyleDocument = 4;

// Drives the preview pane in two ways: by message through Show and Send, as the panel's controls
// do, or by calling UpdateDisplay directly. Entries are built by hand and belong to the test, so
// they need not appear in the panel's model.
class LibraryPreviewPane : public LibraryPanelTest {
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        // The hook is a static member and outlives each test, so its value is kept here for
        // TearDown to put back.
        fSavedReveal = LibraryDockingView::sRevealInFileManager;
    }
    void TearDown() override
    {
        // Must run even when a test replaced the hook: the lambdas of the reveal test capture that
        // test's local variables by reference, and these are gone by now. It comes before the base
        // TearDown, so the panel is dropped with the original hook in place.
        LibraryDockingView::sRevealInFileManager = fSavedReveal;
        LibraryPanelTest::TearDown();
    }

    // Needs a panel, so MakePanel must come first. The reference dies with the panel: DropPanel,
    // and a second MakePanel through it, delete the object behind it.
    LibraryPreview& Pane() { return *fPanel->Preview(); }

    // An entry of the kind for the file, as the content view would make it.
    static std::unique_ptr<LibraryItem> MakeEntry(const std::string& path, int kind, bool readOnly = false)
    {
        // The caller owns the entry and must keep it alive while the pane works with it. Size and
        // times are not filled in here; a test that needs them known beforehand sets them itself.
        auto entry = std::make_unique<LibraryItem>();
        entry->fPath = PF_Path(path.c_str());
        entry->fType = kind;
        entry->fReadOnly = readOnly;
        return entry;
    }
    // Calls the handler directly, so the pane has dealt with the message on return, but a style
    // list is still to come from the reading behind it. A null entry is sent as a null pointer and
    // means "show nothing", which differs from a message without the "LibraryItem" field, which is
    // ignored.
    static void Show(LibraryPreview& pane, LibraryItem* entry, bool forceRefresh)
    {
        PF_Message message(LibraryPreview::kShowEntry);
        message.SetPtr("LibraryItem", entry);
        // The field is added only when true, so the ordinary case also checks that the pane takes
        // a missing field as false.
        if (forceRefresh)
            message.Set("forceRefresh", true);
        pane.HandleMessage(&message);
    }
    // Shows the entry and takes in what the pane reads behind it.
    void ShowRead(LibraryItem* entry, bool forceRefresh)
    {
        Show(Pane(), entry, forceRefresh);
        // WaitForListings asks the panel's own preview whether it still reads styles, so this
        // helper suits Pane() and not a second LibraryPreview made by a test.
        WaitForListings();
    }
    static void Send(LibraryPreview& pane, int what)
    {
        PF_Message message(what);
        pane.HandleMessage(&message);
    }

    // Writes a real document into the user library and returns its path. The document object ends
    // with the function, so what the pane lists later can only come from the file. A failed save
    // is reported, yet the path is still returned and the test goes on.
    std::string StyleDocument(const char* name, const std::vector<const char*>& styles)
    {
        ZavoDoc doc;
        for (const char* style : styles) {
            auto* added = new M_Style(0);
            added->fName = style;
            doc.AddStyle(added);
        }
        doc.AddLayer(ZavoLayerFactory::createObject("MeshLayer"));
        const std::string path = UserLibrary() + "/" + name;
        EXPECT_EQ(doc.Save(path.c_str(), kStyleDocument, nullptr, false, nullptr, 0, false, false), 0);
        return path;
    }

    // The panel gives its descriptors read-only, and nothing in the program
    // fills them: the test puts some in.
    PF_Message& Descriptors() { return const_cast<PF_Message&>(fPanel->LibraryProperties()); }
    // A null argument leaves its field out altogether instead of storing an empty text, which lets
    // a test see how the table treats a descriptor without a label or value. Keys must run "1",
    // "2", "3" without gaps, since the table finds row n under the key n + 1.
    void AddDescriptor(const char* key, const char* property, const char* label, const char* value)
    {
        auto* descriptor = new PF_Message;
        if (property)
            descriptor->Set("PropertyName", property);
        if (label)
            descriptor->Set("LocalizedName", label);
        if (value)
            descriptor->Set("Value", value);
        Descriptors().Set(key, descriptor);
    }

    // The hook as it was before the test, null or not.
    std::function<bool(const char*)> fSavedReveal;
};

// A text without a font of its own is measured with the application's regular font, so expected
// heights hold in both cases.
int LineHeight(PF_DynamicText* text)
{
    return (text->Font() ? text->Font() : PF_App::gRegularFont)->LineToLineHeight();
}

// Keeps "no object" apart from "an empty text": null, or anything that is not a PF_String, gives
// "(none)", while an empty PF_String gives "".
std::string Text(PF_Object* value)
{
    return value && value->IsSubClassOf("PF_String") ? static_cast<PF_String*>(value)->Buffer() : "(none)";
}

}  // namespace

TEST_F(LibraryPreviewPane, TheSizeLimitsAreThoseOfThePane)
{
    MakePanel();
    EXPECT_EQ(Pane().MinSize().x, 280);
    EXPECT_EQ(Pane().MinSize().y, 136);
    EXPECT_EQ(Pane().MaxSize().x, 8192);
    EXPECT_EQ(Pane().MaxSize().y, 8192);
}

TEST_F(LibraryPreviewPane, AStyleDocumentListsItsStylesAndAnUnreadableOneAfterItListsNone)
{
    // The percent signs are there on purpose: a name used as a format text instead of an argument
    // would come out changed, or read arguments that do not exist.
    const std::string styles = StyleDocument("Colours.zavostyle", {"Red", "50% Grey", "Style %d: %s"});
    const std::string broken = UserLibrary() + "/Broken.zavostyle";
    Touch(broken, "not a document");
    MakePanel();
    auto good = MakeEntry(styles, LibraryItem::LIBITEM_STYLE);
    auto bad = MakeEntry(broken, LibraryItem::LIBITEM_STYLE);
    // Same file as the first entry but of another kind, so a difference in what is shown can come
    // only from fType.
    auto plain = MakeEntry(styles, LibraryItem::LIBITEM_DOCUMENT);

    ShowRead(good.get(), false);
    EXPECT_EQ(std::string(Pane().StylesText().Buffer()),
              "Document styles count: 3\rStyle 1: Red\rStyle 2: 50% Grey\rStyle 3: Style %d: %s")
        << "names are shown as they are, \"%\" and all";
    PF_DynamicText* list = Pane().StylesTextView();
    EXPECT_FALSE(LibraryPreview::IsParked(list));
    // Three styles and the count line make four lines, and none of these names is long enough to
    // wrap.
    EXPECT_EQ(list->Height(), 4 * LineHeight(list)) << "a line for the count and one per style";
    EXPECT_EQ(list->Frame().left, 16);
    EXPECT_GT(Pane().SaveButton()->PF_View::Frame().top, list->Frame().bottom) << "the button comes below the list";

    // Shown right after a good document, so a list that was not cleared would still hold the three
    // names.
    ShowRead(bad.get(), false);
    EXPECT_TRUE(Pane().StylesText().IsEmpty());
    EXPECT_TRUE(LibraryPreview::IsParked(list));

    // Damaged files of every sort list no styles, and never hold up the pane.
    const std::string whole = ReadText(styles);
    // Changes one byte in 97, at offsets 40, 137, 234 and so on, leaving the first 40 bytes whole
    // so that the start of the file still looks genuine. XOR with a value other than zero changes
    // every byte it touches.
    std::string flipped = whole;
    for (size_t at = 40; at < flipped.size(); at += 97)
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
    // The two deep files open 200000 brackets and close none: a parser that calls itself for each
    // level without a limit would run out of stack.
    const struct {
        const char* name;
        std::string contents;
    } damaged[] = {
        {"Cut.zavostyle", whole.substr(0, whole.size() / 2)},
        {"Flipped.zavostyle", flipped},
        {"Empty.zavostyle", ""},
        {"Deep.zavostyle", std::string(200000, '[')},
        {"DeepObjects.zavostyle", "{\"styles\":" + std::string(200000, '{')},
    };
    std::vector<std::string> paths;
    for (const auto& file : damaged) {
        paths.push_back(UserLibrary() + "/" + file.name);
        // The stream is a temporary, closed at the end of the statement, so the contents are on
        // disk before the pane is asked to read them. Binary mode keeps the flipped bytes as they
        // are.
        std::ofstream(paths.back(), std::ios::binary) << file.contents;
    }
    paths.push_back(UserLibrary() + "/Pipe.zavostyle");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A reader that opened it like a plain file would hang, and WaitForListings would
    // run to its bound.
    ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
    paths.push_back(UserLibrary() + "/Folder.zavostyle");
    // A folder with the style suffix: the name and the entry's kind say document, but there is no
    // file to read.
    ASSERT_EQ(mkdir(paths.back().c_str(), 0700), 0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Fills the list anew before each damaged file. Without this, the list emptied by one file
        // would make the check for the next one pass by itself.
        ShowRead(good.get(), false);
        ASSERT_FALSE(Pane().StylesText().IsEmpty());
        auto entry = MakeEntry(path, LibraryItem::LIBITEM_STYLE);
        ShowRead(entry.get(), false);
        EXPECT_TRUE(Pane().StylesText().IsEmpty());
        EXPECT_TRUE(LibraryPreview::IsParked(list));
    }

    ShowRead(good.get(), false);
    EXPECT_FALSE(Pane().StylesText().IsEmpty());
    // The forced refresh makes the pane start over for a path it has just shown, now under a kind
    // that has no style list.
    ShowRead(plain.get(), true);
    EXPECT_TRUE(LibraryPreview::IsParked(list)) << "only style documents have a style list";
}

// A name wider than the pane wraps: the list grows by the lines it draws, so
// that the styles after it still show above the button.
TEST_F(LibraryPreviewPane, AStyleNameWiderThanThePaneLeavesTheStylesAfterItInSight)
{
    // Forty times six characters gives a name of 240 characters, far wider than the 400 pixel
    // pane.
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "shade ";
    const std::string styles = StyleDocument("Long.zavostyle", {longName.c_str(), "Red", "Blue"});
    MakePanel();
    auto entry = MakeEntry(styles, LibraryItem::LIBITEM_STYLE);
    ShowRead(entry.get(), false);
    PF_DynamicText* list = Pane().StylesTextView();
    ASSERT_FALSE(LibraryPreview::IsParked(list));
    // Counts the lines with the font and width the list itself uses, so the expected height
    // follows the fonts of the machine instead of a fixed number.
    const size_t drawn = PF_DynamicText::WrapText(list->Font() ? list->Font() : PF_App::gRegularFont,
                                                  Pane().StylesText().Buffer(), list->Width(), false)
                             .size();
    // Unwrapped, the text would be four lines: the count and three styles. Only a fifth line
    // proves that wrapping took place; otherwise the checks below would show nothing.
    ASSERT_GT(drawn, 4u) << "the long name takes more than one line";
    EXPECT_GE(list->Height(), static_cast<int>(drawn) * LineHeight(list)) << "every line drawn lies inside the list";
    EXPECT_GT(Pane().SaveButton()->PF_View::Frame().top, list->Frame().bottom);
}

// A style document may hold millions of styles: the count is the document's,
// the list stops at a thousand names and says how many it leaves out.
TEST_F(LibraryPreviewPane, AStyleListStopsAtAThousandNamesAndCountsTheRest)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 1003; ++i)
        names.push_back("s" + std::to_string(i));
    // These pointers borrow from the strings in names, so they are taken only after that vector
    // has stopped growing: a reallocation moves the strings and can leave earlier pointers
    // dangling.
    std::vector<const char*> styles;
    for (const std::string& name : names)
        styles.push_back(name.c_str());
    const std::string path = StyleDocument("Many.zavostyle", styles);
    MakePanel();
    auto entry = MakeEntry(path, LibraryItem::LIBITEM_STYLE);
    ShowRead(entry.get(), false);
    const std::string text = Pane().StylesText().Buffer();
    std::vector<std::string> lines;
    // Splits at '\r' and keeps the last piece, which no '\r' ends. For "a\rb" the pieces start at
    // 0 and 2; then end is 3, start becomes 4 and the loop stops. A stray '\r' at the end would
    // add an empty line and fail the count below.
    for (size_t start = 0, end; start <= text.size(); start = end + 1) {
        end = std::min(text.find('\r', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    // One count line, 1000 names and one closing line make 1002. An assertion is used because the
    // indexing below needs the lines to be there. Index 0 holds the count, so index 1000 is the
    // thousandth style, and 1003 - 1000 leaves 3 unlisted.
    ASSERT_EQ(lines.size(), 1002u) << "the count, a thousand names and the rest";
    EXPECT_EQ(lines.front(), "Document styles count: 1003");
    EXPECT_EQ(lines[1000], "Style 1000: s1000");
    EXPECT_EQ(lines.back(), "3 more styles not listed");
}

// A style document may be hundreds of megabytes of text: the pane shows at
// once and lists the styles when they are read, and only the shown entry's.
TEST_F(LibraryPreviewPane, TheStyleListComesOnceReadAndOnlyForTheEntryStillShown)
{
    const std::string colours = StyleDocument("Colours.zavostyle", {"Red"});
    const std::string shades = StyleDocument("Shades.zavostyle", {"Light", "Dark"});
    MakePanel();
    auto first = MakeEntry(colours, LibraryItem::LIBITEM_STYLE);
    auto second = MakeEntry(shades, LibraryItem::LIBITEM_STYLE);
    auto plain = MakeEntry(colours, LibraryItem::LIBITEM_DOCUMENT);
    PF_DynamicText* list = Pane().StylesTextView();

    // Nothing is delivered between this call and the checks after it, so the list must still be
    // parked however fast the worker reads.
    Show(Pane(), first.get(), false);
    EXPECT_TRUE(LibraryPreview::IsParked(list)) << "shown before the document is read";
    EXPECT_EQ(Pane().ShownPath(), colours);
    WaitForListings();
    EXPECT_EQ(std::string(Pane().StylesText().Buffer()), "Document styles count: 1\rStyle 1: Red");

    // The style document is replaced before its answer can be delivered. The entry that follows
    // has no style list of its own, so a list appearing after the wait could only be the late
    // answer.
    Show(Pane(), second.get(), false);
    Show(Pane(), plain.get(), false);
    WaitForListings();
    EXPECT_TRUE(LibraryPreview::IsParked(list)) << "the answer for an entry no longer shown is dropped";

    // Here both entries have style lists and both reads may be under way; whichever finishes
    // first, the second entry's list must be the one that stays.
    Show(Pane(), first.get(), false);
    Show(Pane(), second.get(), false);
    WaitForListings();
    EXPECT_EQ(std::string(Pane().StylesText().Buffer()), "Document styles count: 2\rStyle 1: Light\rStyle 2: Dark");

    // The panel may close while a document is being read.
    Show(Pane(), first.get(), true);
    // The pane is deleted while its read may be unfinished, and the delivery that follows must not
    // reach it. From here on list and everything else obtained from Pane() dangles.
    DropPanel();
    PF_CrossThreadMessages::Deliver();
}

// The name at the top of the pane shows the new entry's text alone: after
// "tree.png", the pane showing "No Item Selected" is what the whole panel
// drawn afresh shows.
TEST_F(LibraryPreviewPane, ANewNameIsDrawnOverAClearedRowNotOverTheOldName)
{
    Touch(UserLibrary() + "/tree.png");
    const auto pane = [&] {  // inside the pane's edges, which the divider above draws
        PF_Rect r = Pane().LayerFrame();
        r.Set(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
        const PF_image& image = fHolder->Image();
        // Gathers the rows one at a time, because fRowBytes may be larger than the visible part of
        // a row. Pixels take four bytes and both edges count, so columns 2 to 5 give 5 - 2 + 1 = 4
        // pixels, or 16 bytes. The clamps keep the reading inside the image when the pane reaches
        // beyond it.
        std::string pixels;
        for (int y = std::max(0, r.top); y <= std::min(r.bottom, image.fHeight - 1); ++y)
            pixels.append(reinterpret_cast<const char*>(image.fPixels + y * image.fRowBytes + 4 * std::max(0, r.left)),
                          4 * static_cast<size_t>(std::min(r.right, image.fWidth - 1) - std::max(0, r.left) + 1));
        return pixels;
    };
    MakePanel();
    auto tree = MakeEntry(UserLibrary() + "/tree.png", LibraryItem::LIBITEM_IMAGE);
    Show(Pane(), tree.get(), false);
    Advance(0.1);
    EXPECT_EQ(std::string(Pane().NameText().Buffer()), "tree.png");
    Show(Pane(), nullptr, false);
    Advance(0.1);
    EXPECT_EQ(std::string(Pane().NameText().Buffer()), "No Item Selected");
    // Taken after the pane has changed from one name to the other, before anything is redrawn as a
    // whole.
    const std::string shown = pane();
    // Clears the background and draws the full layer once more. This gives the reference picture,
    // in which no trace of the earlier name can remain.
    fHolder->InitBackground();
    fHolder->OnDraw(PF_Rect(0, 0, fHolder->Width() - 1, fHolder->Height() - 1));
    // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole pixel
    // buffers.
    EXPECT_TRUE(pane() == shown) << "the old name shows through";
}

TEST_F(LibraryPreviewPane, TheLayoutParksEveryRowThatHasNothingToShow)
{
    Touch(UserLibrary() + "/Walk.zavo", std::string(1500, 'x'));
    std::filesystem::create_directories(UserLibrary() + "/Folder");
    Touch(FactoryLibrary() + "/Run.zavo");
    MakePanel();
    auto file = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
    auto folder = MakeEntry(UserLibrary() + "/Folder", LibraryItem::LIBITEM_FOLDER);
    auto factory = MakeEntry(FactoryLibrary() + "/Run.zavo", LibraryItem::LIBITEM_DOCUMENT, true);
    // Shares its path with the editable file and is marked read-only, yet is expected to keep its
    // path row and lose its size row: the kind decides here, not the file.
    auto open = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_OPEN_DOCUMENT, true);
    // The three flags are the rows expected in sight. The last one stands for the save button and
    // the property table together, which are expected to appear and vanish as a pair.
    struct Case {
        const char* name;
        LibraryItem* entry;
        bool size, path, save;
    };
    // All cases run on one pane, so each must also park what the case before it had put in sight,
    // as the folder must with the file's size row.
    const Case cases[] = {
        {"editable file", file.get(), true, true, true},
        {"folder", folder.get(), false, true, false},
        {"read-only factory file", factory.get(), true, false, false},
        {"open document", open.get(), false, true, false},
        {"nothing", nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane().UpdateDisplay(c.entry, true);
        EXPECT_EQ(!LibraryPreview::IsParked(Pane().SizeLabel()), c.size);
        EXPECT_EQ(!Pane().SizeText().IsEmpty(), c.size);
        EXPECT_EQ(!LibraryPreview::IsParked(Pane().PathLink()), c.path);
        EXPECT_EQ(!LibraryPreview::IsParked(Pane().PathLabel()), c.path);
        EXPECT_EQ(!LibraryPreview::IsParked(Pane().SaveButton()), c.save);
        EXPECT_EQ(!LibraryPreview::IsParked(Pane().PropertyTable()), c.save);
        for (PF_View* media : Pane().MediaRowViews())
            EXPECT_TRUE(LibraryPreview::IsParked(media)) << "nothing fills the media rows";
        EXPECT_TRUE(LibraryPreview::IsParked(Pane().AssetsTextView())) << "nor the asset list";
        EXPECT_TRUE(LibraryPreview::IsParked(Pane().StylesTextView()));
        // The height is tied to the table only where the table is shown; a parked table's frame
        // says nothing about where the document ends.
        if (c.save) {
            EXPECT_EQ(Pane().DocumentView()->Height(), Pane().PropertyTable()->Frame().bottom + 8)
                << "the document ends below the table";
        }
        EXPECT_EQ(Pane().DocumentView()->Width(), Pane().Width() - 1);
    }
    Pane().UpdateDisplay(nullptr, true);
    EXPECT_EQ(std::string(Pane().NameText().Buffer()), "No Item Selected");
    for (const PF_String& text : {Pane().KindText(), Pane().CreatedText(), Pane().ModifiedText(), Pane().PathText()})
        EXPECT_TRUE(text.IsEmpty());
}

// Open documents never saved have no path: each is told apart by its document.
TEST_F(LibraryPreviewPane, EachUnsavedOpenDocumentShowsItsOwnName)
{
    ZavoDoc walk;
    walk.SetName("Walk");
    ZavoDoc run;
    run.SetName("Run");
    MakePanel();
    // Both documents get the same time and neither has a path, so nothing but the document itself
    // can tell the two entries apart.
    fPanel->DocumentAdded(&walk, 100.0);
    fPanel->DocumentAdded(&run, 100.0);
    ASSERT_EQ(View().OpenDocItems().size(), 2u);
    Pane().UpdateDisplay(View().OpenDocItems()[0].get(), false);
    EXPECT_EQ(std::string(Pane().NameText().Buffer()), "Walk");
    // Without a forced refresh the pane may skip an entry it already shows. Comparing paths alone
    // would find two empty ones equal and leave "Walk" standing.
    Pane().UpdateDisplay(View().OpenDocItems()[1].get(), false);
    EXPECT_EQ(std::string(Pane().NameText().Buffer()), "Run");
}

TEST_F(LibraryPreviewPane, TheSameEntryAgainWithoutARefreshAsksTheFileSystemNothing)
{
    const std::string path = UserLibrary() + "/Walk.zavo";
    Touch(path, std::string(1500, 'x'));
    MakePanel();
    auto entry = MakeEntry(path, LibraryItem::LIBITEM_DOCUMENT);
    Show(Pane(), entry.get(), false);
    // Units go by thousands: 1500 / 1000 is shown as 1.5 KB.
    EXPECT_EQ(std::string(Pane().SizeText().Buffer()), "1.5 KB");
    EXPECT_EQ(entry->fFileSize, 1500) << "asked once, kept in the entry";

    // The file doubles in size and the entry's stored facts are wiped, so any new look at the file
    // system would show up both in the text and in the entry.
    Touch(path, std::string(3000, 'x'));
    entry->fFileSize = 0;  // not asked yet, as far as the entry knows
    entry->fCreationTime = 0;
    entry->fModTime = 0;
    Show(Pane(), entry.get(), false);
    EXPECT_EQ(std::string(Pane().SizeText().Buffer()), "1.5 KB");
    EXPECT_EQ(entry->fFileSize, 0) << "the file system was not asked";
    EXPECT_EQ(entry->fModTime, 0u);

    // This message lacks the entry field altogether, unlike Show with a null entry, which empties
    // the pane.
    PF_Message noEntry(LibraryPreview::kShowEntry);
    Pane().HandleMessage(&noEntry);
    EXPECT_EQ(std::string(Pane().SizeText().Buffer()), "1.5 KB") << "a message without an entry is ignored";

    // The refresh picks up the new size because the entry's own was set back to 0; a size already
    // known is kept even on a refresh, as the unit test further down relies on.
    Show(Pane(), entry.get(), true);
    EXPECT_EQ(std::string(Pane().SizeText().Buffer()), "3.0 KB");
    EXPECT_EQ(entry->fFileSize, 3000);
}

TEST_F(LibraryPreviewPane, AMissingFileOrAFolderShownAsAFileHasTheSizeZero)
{
    Touch(UserLibrary() + "/Walk.zavo", std::string(999, 'x'));
    std::filesystem::create_directories(UserLibrary() + "/Bundle.zavo");
    MakePanel();
    // The first size is the last one written in plain bytes. The second file is never created, and
    // the third name belongs to a folder though its entry claims to be a document.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"Walk.zavo", "999 bytes"}, {"Gone.zavo", "0 bytes"}, {"Bundle.zavo", "0 bytes"}};
    for (const auto& c : cases) {
        auto entry = MakeEntry(UserLibrary() + "/" + c.name, LibraryItem::LIBITEM_DOCUMENT);
        Pane().UpdateDisplay(entry.get(), true);
        EXPECT_EQ(std::string(Pane().SizeText().Buffer()), c.shown) << c.name;
    }
}

// A strings file that translates the application's units translates the sizes shown.
TEST_F(LibraryPreviewPane, SizesAreWrittenWithTheApplicationsUnitTexts)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    fApp->DefineAppString("/Application/bytesformatmac", "%zu octets");
    fApp->DefineAppString("/Application/kbstring", "Ko");
    fApp->DefineAppString("/Application/mbstring", "Mo");
    fApp->DefineAppString("/Application/gbstring", "Go");
    // The first three cases sit at the borders and in the middle of the steps: 999 is still bytes,
    // 1000 / 1000 gives 1.0, and 1536000 / 1000000 = 1.536 is rounded to 1.54.
    const struct {
        int64_t bytes;
        const char* shown;
    } cases[] = {{999, "999 octets"}, {1000, "1.0 Ko"}, {1536000, "1.54 Mo"}, {2500000000, "2.5 Go"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto entry = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
        entry->fFileSize = c.bytes;  // known already: the file is not asked
        Show(Pane(), entry.get(), true);
        EXPECT_EQ(std::string(Pane().SizeText().Buffer()), c.shown);
    }
}

TEST_F(LibraryPreviewPane, ThePropertyTableServesThePanelsDescriptors)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    // One descriptor is complete, one lacks the value and one the label, so the cells below meet
    // each gap.
    AddDescriptor("1", "tags", "Tags", "walk");
    AddDescriptor("2", "author", "Author Name", nullptr);
    AddDescriptor("3", "notes", nullptr, "kept");
    // A second pane on the same panel. It reads the panel's descriptors too, so edits made through
    // it can be checked in Descriptors().
    LibraryPreview pane(fPanel);  // made after the descriptors, as the panel's own would be
    pane.SetShape(400, 600);
    PF_Table* table = pane.PropertyTable();
    PF_TableColumn* label = table->ColumnWithID("Label");
    PF_TableColumn* value = table->ColumnWithID("Value");
    ASSERT_TRUE(label && value);
    // The descriptor without a label adds nothing to the width; the 16 pixels come on top of the
    // widest text.
    EXPECT_EQ(label->fWidth, std::max(PF_App::gBoldFont->StringWidth("Tags", false),
                                      PF_App::gBoldFont->StringWidth("Author Name", false)) + 16)
        << "the widest label, in the bold font";
    EXPECT_EQ(table->RowPitch() - table->RowHeight(), 4);

    // The rows of the table are these very messages, not copies, which is why the pointers can be
    // compared below and an edit is seen through them.
    PF_Message* tags = Descriptors().GetMessage("1");
    PF_Message* author = Descriptors().GetMessage("2");
    PF_Message* notes = Descriptors().GetMessage("3");
    // A null parent stands for the root of the table. Descriptors are leaves, so asking for the
    // children of one gives none.
    EXPECT_EQ(pane.NumChildrenOfItem(table, nullptr), 3);
    EXPECT_EQ(pane.NumChildrenOfItem(table, tags), 0);
    EXPECT_EQ(pane.ChildOfItem(table, 0, nullptr), tags);
    EXPECT_EQ(pane.ChildOfItem(table, 2, nullptr), notes);
    EXPECT_EQ(pane.ChildOfItem(table, 3, nullptr), nullptr) << "no sub-message under \"4\"";
    EXPECT_EQ(pane.ChildOfItem(table, 0, tags), nullptr);

    PF_TableColumn other;
    other.fIdentifier = "Other";
    // A missing field in a valid cell reads as an empty text, while a cell that does not exist,
    // for want of a row or a known column, has no object at all.
    const struct {
        const char* name;
        PF_TableColumn* column;
        PF_Object* row;
        const char* shown;
    } cells[] = {
        {"label", label, tags, "Tags"},          {"value", value, tags, "walk"},
        {"no value", value, author, ""},         {"no label", label, notes, ""},
        {"other column", &other, tags, "(none)"}, {"no column", nullptr, tags, "(none)"},
        {"no row", value, nullptr, "(none)"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(Text(pane.ObjectValueForColumnItem(table, c.column, c.row)), c.shown) << c.name;

    // Only the value cell of the row whose property is "tags" gets the combo box as its template;
    // the same row's label and the other row's value get none.
    EXPECT_EQ(pane.ViewTemplateForColumnItem(table, value, tags), pane.TagsCombo());
    EXPECT_EQ(pane.ViewTemplateForColumnItem(table, label, tags), nullptr);
    EXPECT_EQ(pane.ViewTemplateForColumnItem(table, value, author), nullptr);
    EXPECT_FALSE(pane.ItemDrawsSelectionHighlight(table, tags));

    // An edit arrives as a message with the new text under the widget value key. The second
    // message has a text too, but under another key, so it must not count as an edit.
    PF_Message typed;
    typed.Set(PF_BaseWidget::WidgetValueKey.Buffer(), "run");
    PF_Message unrelated;
    unrelated.Set("Other", "run");
    pane.SetObjectValueForColumnItem(table, value, tags, &typed);
    EXPECT_EQ(tags->GetString("Value"), "walk") << "no entry shown";
    auto entry = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
    pane.UpdateDisplay(entry.get(), true);
    EXPECT_EQ(table->CountRows(), 3);
    EXPECT_EQ(table->Height(), 3 * table->RowPitch());
    // Each case spoils one thing about an edit that would otherwise be accepted. In the last one
    // the row is a message like the descriptors but not one of the panel's.
    const struct {
        const char* name;
        PF_TableColumn* column;
        PF_Object* row;
        PF_Object* edited;
    } ignored[] = {
        {"label column", label, tags, &typed},
        {"no row", value, nullptr, &typed},
        {"no value", value, tags, nullptr},
        {"no widget value", value, tags, &unrelated},
        {"a row that is no descriptor", value, &unrelated, &typed},
    };
    for (const auto& c : ignored) {
        pane.SetObjectValueForColumnItem(table, c.column, c.row, c.edited);
        EXPECT_EQ(tags->GetString("Value"), "walk") << c.name;
        EXPECT_FALSE(pane.SaveButton()->IsEnabled()) << c.name;
    }
    // The same message that was refused before an entry was shown is accepted now, so the refusals
    // above came from what each case spoiled.
    pane.SetObjectValueForColumnItem(table, value, tags, &typed);
    EXPECT_EQ(tags->GetString("Value"), "run");
    EXPECT_TRUE(pane.SaveButton()->IsEnabled());
}

TEST_F(LibraryPreviewPane, TypingInATagsCellStoresTheValueAndEnablesSaving)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    AddDescriptor("1", "author", "Author", "me");
    // Tags take the second row here, so the editor must be found by the property name and not by a
    // fixed row.
    AddDescriptor("2", "tags", "Tags", "walk");
    LibraryPreview pane(fPanel);
    pane.SetShape(400, 600);
    auto entry = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
    pane.UpdateDisplay(entry.get(), true);
    PF_Table* table = pane.PropertyTable();
    // This pane is never added to a layer and so is not drawn; the cell widgets are made by hand
    // before WidgetAt can return them.
    table->_PrepareRowViews(0, 2);
    PF_TableColumn* value = table->ColumnWithID("Value");
    auto* cell = dynamic_cast<PF_ComboBox*>(value->WidgetAt(1));
    ASSERT_NE(cell, nullptr) << "the tags value is edited in a copy of the tags editor";
    EXPECT_EQ(dynamic_cast<PF_ComboBox*>(value->WidgetAt(0)), nullptr);
    // The typed text has to travel from the field inside the cell's copy of the editor to the
    // descriptor of that row, leaving the author's value alone.
    cell->TextField()->SetValue("walk,run", true, true);
    EXPECT_EQ(Descriptors().GetMessage("2")->GetString("Value"), "walk,run");
    EXPECT_EQ(Descriptors().GetMessage("1")->GetString("Value"), "me");
    EXPECT_TRUE(pane.SaveButton()->IsEnabled());
}

TEST_F(LibraryPreviewPane, TheTagsMenuOffersTheGeneralTagsSortedAndOnce)
{
    MakePanel();
    // The preference is split at commas, sorted and freed of duplicates, but not trimmed: "walk,
    // run" yields " run" with its space. An empty preference and a missing one both give a single
    // disabled entry.
    const struct {
        const char* preference;  // null: not set at all
        std::vector<std::string> items;
        bool enabled;
    } cases[] = {
        {"b,a,b", {"a", "b"}, true},
        {"walk, run", {" run", "walk"}, true},
        {"", {"<No Tags Defined>"}, false},
        {nullptr, {"<No Tags Defined>"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference ? c.preference : "(missing)");
        if (c.preference)
            fApp->fPrefs.Set("AppGeneralTags", c.preference);
        else
            fApp->fPrefs.Remove("AppGeneralTags");
        PF_Menu menu("Tags");
        // Leftovers from an earlier opening: the procedure must empty the menu, submenus included,
        // before it fills it, or these would appear among the items.
        menu.AddItem("stale", 0, 1, 0, nullptr);
        menu.AddSubMenu("stale submenu", new PF_Menu("Sub"));
        LibraryPreview::_TagsMenuGoProc(&menu);
        std::vector<std::string> shown;
        for (int i = 0; i < menu.CountItems(); ++i) {
            shown.emplace_back(menu.ItemAt(i)->fText.Buffer());
            EXPECT_EQ(menu.ItemAt(i)->fEnabled, c.enabled);
            EXPECT_EQ(menu.ItemAt(i)->fSubmenu, nullptr);
            // The command matters only for real tags, since the combo box acts on it; the disabled
            // placeholder cannot be chosen.
            if (c.enabled) {
                EXPECT_EQ(menu.ItemAt(i)->fCommand, PF_ComboBox::kChoiceCommand);
            }
        }
        EXPECT_EQ(shown, c.items);
    }
}

TEST_F(LibraryPreviewPane, TheTagsEditorFillsItsMenuAsItOpensAndAddsAChosenTagOnce)
{
    MakePanel();
    fApp->fPrefs.Set("AppGeneralTags", "walk,run");
    PF_ComboBox* combo = Pane().TagsCombo();
    PF_Menu* menu = combo->PopupButton()->Menu();
    ASSERT_EQ(menu->CountItems(), 1) << "made without items, the menu says there are none";
    // Opening the menu is what runs the filling procedure, so a preference changed after the pane
    // was made is still picked up.
    menu->Go(fWindow.get(), PF_Point(10, 10), 0);
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_STREQ(menu->ItemAt(0)->fText.Buffer(), "run");
    EXPECT_STREQ(menu->ItemAt(1)->fText.Buffer(), "walk");
    menu->Stop();
    ProcessEvents();
    combo->TextField()->SetValue("walk", false, false);
    // Indices follow the sorted menu, so 0 is "run". The choice is appended after a comma to what
    // the field holds: "walk" becomes "walk,run".
    combo->ChooseItem(0);
    EXPECT_STREQ(combo->TextField()->Value(), "walk,run");
    combo->ChooseItem(1);
    EXPECT_STREQ(combo->TextField()->Value(), "walk,run") << "walk is there already";
}

TEST_F(LibraryPreviewPane, TheSaveButtonOnlyFollowsEditsAndTheEnablingMessage)
{
    Touch(UserLibrary() + "/Walk.zavo");
    MakePanel();
    auto entry = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
    Pane().UpdateDisplay(entry.get(), true);
    PF_Button* save = Pane().SaveButton();
    // The message is sent once with the button disabled and once with it enabled, to show that it
    // changes neither state.
    Send(Pane(), LibraryPreview::kSaveChanges);
    EXPECT_FALSE(save->IsEnabled()) << "the button's own message does nothing";
    Send(Pane(), LibraryPreview::kEnableSave);
    EXPECT_TRUE(save->IsEnabled());
    Send(Pane(), LibraryPreview::kSaveChanges);
    EXPECT_TRUE(save->IsEnabled());
    Pane().UpdateDisplay(entry.get(), false);
    EXPECT_TRUE(save->IsEnabled()) << "laying out again keeps the edit";
    // A forced refresh starts the entry over, so the button goes back to disabled.
    Pane().UpdateDisplay(entry.get(), true);
    EXPECT_FALSE(save->IsEnabled());
}

TEST_F(LibraryPreviewPane, RevealingThePathGoesThroughThePanelsHookAndBeepsWhenItCannot)
{
    Touch(UserLibrary() + "/Walk.zavo");
    Touch(FactoryLibrary() + "/Run.zavo");
    MakePanel();
    auto file = MakeEntry(UserLibrary() + "/Walk.zavo", LibraryItem::LIBITEM_DOCUMENT);
    auto factory = MakeEntry(FactoryLibrary() + "/Run.zavo", LibraryItem::LIBITEM_DOCUMENT, true);
    std::vector<std::string> revealed;
    bool succeeds = true;
    // Stands in for the desktop: it records each path and answers as the current case wants. The
    // two variables are captured by reference, so the loop can change the answer between cases.
    LibraryDockingView::sRevealInFileManager = [&](const char* path) {
        revealed.emplace_back(path);
        return succeeds;
    };
    // The hook is asked only for an editable entry, and a beep is due whenever nothing was
    // revealed. Where the hook is not asked it would have answered true, so the beep there must
    // come from the pane's own refusal.
    const struct {
        const char* name;
        LibraryItem* entry;
        bool hookAnswers;
        bool asked;
        bool beeps;
    } cases[] = {
        {"an editable file", file.get(), true, true, false},
        {"the desktop fails", file.get(), false, true, true},
        {"a read-only file", factory.get(), true, false, true},
        {"nothing shown", nullptr, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pane().UpdateDisplay(c.entry, true);
        revealed.clear();
        succeeds = c.hookAnswers;
        // The counter runs on through the test, so the difference is checked.
        const int beeps = BeepCount();
        Send(Pane(), LibraryPreview::kRevealInFileManager);
        // The entry is looked into only when the hook should be asked, which keeps the case with a
        // null entry from being dereferenced.
        EXPECT_EQ(revealed, c.asked ? std::vector<std::string> {c.entry->fPath.Buffer()} : std::vector<std::string> {});
        EXPECT_EQ(BeepCount() - beeps, c.beeps ? 1 : 0);
    }
    // A file removed after it was shown: the click finds it gone and beeps.
    Touch(UserLibrary() + "/Gone.zavo");
    auto gone = MakeEntry(UserLibrary() + "/Gone.zavo", LibraryItem::LIBITEM_DOCUMENT);
    Pane().UpdateDisplay(gone.get(), true);
    // Removed after the pane has laid out its path link, so what is shown is out of date and only
    // a check at the time of the click can notice.
    std::filesystem::remove(UserLibrary() + "/Gone.zavo");
    revealed.clear();
    succeeds = true;
    int beeps = BeepCount();
    Send(Pane(), LibraryPreview::kRevealInFileManager);
    EXPECT_TRUE(revealed.empty()) << "a file gone since it was shown";
    EXPECT_EQ(BeepCount() - beeps, 1);

    // Calling an empty std::function throws, so the pane has to test the hook before using it.
    LibraryDockingView::sRevealInFileManager = nullptr;
    Pane().UpdateDisplay(file.get(), true);
    beeps = BeepCount();
    Send(Pane(), LibraryPreview::kRevealInFileManager);
    EXPECT_EQ(BeepCount() - beeps, 1) << "without a hook nothing can show the file";

    LibraryDockingView::sRevealInFileManager = [&](const char* path) {
        revealed.emplace_back(path);
        return true;
    };
    revealed.clear();
    PF_HyperTextControl* link = Pane().PathLink();
    // Press and release at the same point inside the link make a click. Unlike the cases above, no
    // message is sent by hand: the link itself must lead to the reveal.
    link->OnMouseDown(PF_Point(1, 1), 1, 0, nullptr);
    link->OnMouseUp(PF_Point(1, 1), 1, 0, nullptr);
    EXPECT_EQ(revealed, std::vector<std::string> {UserLibrary() + "/Walk.zavo"}) << "a click on the path link";
}
