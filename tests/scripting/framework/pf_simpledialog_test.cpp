// Script dialogs, the script's file panels and the controls scripts make, run
// through a real script state with the harness answering the modal runs.
#include "pf_simpledialog.h"

#include "bindingruntime.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorswatch.h"
#include "pf_cursor.h"
#include "pf_image.h"
#include "pf_layoutview.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_scrollbar.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"
#include "scriptbudget.h"
#include "scriptlock.h"
#include "luachunks.h"
#include "scriptmanager.h"
#include "scriptpackages.h"
#include "zavoconsole.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

#include <lua.hpp>

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> gErrors;

void CollectError(const char* text)
{
    gErrors.emplace_back(text);
}

class PF_SimpleDialogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        gErrors.clear();
        fPreviousErrors = ZavoConsole::SetErrorSink(CollectError);
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fBoldFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall));
        fSavedFont = PF_App::gRegularFont;
        fSavedBoldFont = PF_App::gBoldFont;
        PF_App::gRegularFont = fFont.get();
        PF_App::gBoldFont = fBoldFont.get();  // the buttons' labels
        fHost = std::make_unique<ScriptManager>();
    }
    void TearDown() override
    {
        fHost.reset();
        PF_App::gRegularFont = fSavedFont;
        PF_App::gBoldFont = fSavedBoldFont;
        ZavoConsole::SetErrorSink(fPreviousErrors);
        PF_QtApplicationTest::TearDown();
    }

    lua_State* State() { return fHost->State(); }
    std::string Run(const std::string& code) { return RunChunk(State(), code); }
    std::string Eval(const std::string& expression) { return EvalToText(State(), expression); }
    template <class Object>
    Object* Global(const char* name)
    {
        ScriptLock lock;
        lua_getglobal(State(), name);
        auto* object = static_cast<Object*>(tolua_tousertype(State(), -1));
        lua_pop(State(), 1);
        return object;
    }
    // Answers the next modal run of the script dialog `name` by sending it
    // the messages; a run they leave going is then cancelled.
    void AnswerWith(const char* name, std::vector<int> whats, bool thenCancel = false)
    {
        PF_SimpleDialog* dialog = Global<PF_SimpleDialog>(name);
        ASSERT_NE(dialog, nullptr);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, whats, thenCancel](PF_ModalRun& run) {
            for (int what : whats) {
                PF_Message message(what);
                dialog->fDefaultButton->SendMessage(&message);
            }
            if (thenCancel)
                run.fCancel();
        }));
    }

    std::unique_ptr<ScriptManager> fHost;
    std::unique_ptr<PF_Font> fFont;
    std::unique_ptr<PF_Font> fBoldFont;
    PF_Font* fSavedFont = nullptr;
    PF_Font* fSavedBoldFont = nullptr;
    ZavoConsole::ErrorSink fPreviousErrors = nullptr;
};

int ShownWindows()
{
    int shown = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->isVisible() ? 1 : 0;
    return shown;
}

const char* const kDialogTable = R"lua(
calls = {}
Table = {}
function Table:OnOK() calls[#calls + 1] = "ok" end
function Table:HandleMessage(what) calls[#calls + 1] = what end
dlog = PF.GUI.SimpleDialog("Settings", Table)
field = PF.GUI.TextControl(60, "150", 0, PF.GUI.FIELD_FLOAT)
dlog:GetLayout():AddChild(field)
)lua";

TEST_F(PF_SimpleDialogTest, OkCallsOnOKAndCancelDoesNot)
{
    ASSERT_EQ(Run(kDialogTable), "");
    AnswerWith("dlog", {PF_Dialog::kOK});
    EXPECT_EQ(Eval("dlog:DoModal()"), "-1007");
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "-1007,ok");
    ASSERT_EQ(Run("calls = {}"), "");
    AnswerWith("dlog", {PF_Dialog::kCancel});
    EXPECT_EQ(Eval("dlog:DoModal()"), "-1008");
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "-1008");
    ASSERT_EQ(Run("dlog:delete()"), "");
    EXPECT_NE(Run("field:SetValue('12345678901234567890')"), "");
}

// A refusing OnValidate keeps the dialog open and OnOK unheard; the script's
// own control messages stop at the table.
TEST_F(PF_SimpleDialogTest, ValidationAndTheScriptsOwnMessages)
{
    ASSERT_EQ(Run(kDialogTable), "");
    ASSERT_EQ(Run("function dlog:OnValidate() return false end"), "");
    AnswerWith("dlog", {-35000, PF_Dialog::kOK}, true);
    EXPECT_EQ(Eval("dlog:DoModal()"), "-1008");  // the harness gave up: OK was refused
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "-35000,-1007");
    ASSERT_EQ(Run("dlog:delete()"), "");
}

TEST_F(PF_SimpleDialogTest, ValidateKeepsANumberFieldInItsRange)
{
    ASSERT_EQ(Run(kDialogTable), "");
    const struct {
        const char* text;
        const char* call;
        const char* result;
        const char* after;
    } cases[] = {
        {"150", "dlog:Validate(field, 0, 100)", "false", "100"},
        {"150 px", "dlog:Validate(field, 0, 100)", "false", "100"},
        {"", "dlog:Validate(field, 0, 100)", "true", ""},
        {"-5", "dlog:Validate(field, 0, 100)", "false", "0"},
        {"3", "dlog:Validate(field)", "false", "0"},
        {"50", "dlog:Validate(field, 0, 100)", "true", "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Run(std::string("field:SetValue('") + c.text + "')"), "");
        EXPECT_EQ(Eval(c.call), c.result);
        // Read as the C locale reads it: the binary also runs under a German one.
        const auto number = [](const std::string& text) {
            float value = 0.0f;
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        };
        EXPECT_EQ(number("0" + Eval("field:Value()")), number(std::string("0") + c.after));
    }
    ASSERT_EQ(Run("dlog:delete()"), "");
}

// Fields read the numbers they show whatever the process locale.
TEST_F(PF_SimpleDialogTest, ValidateReadsAFieldAsItShowsItsNumberUnderADecimalComma)
{
    ASSERT_EQ(Run(kDialogTable), "");
    const struct RestoreCNumbers {
        ~RestoreCNumbers() { std::setlocale(LC_NUMERIC, "C"); }
    } restore;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps generates it)";
    ASSERT_EQ(Run("field:SetValue('1.5')"), "");
    EXPECT_EQ(Eval("dlog:Validate(field, 1.25, 2)"), "true");
    EXPECT_EQ(Eval("dlog:Validate(field, 1.75, 2)"), "false");
    EXPECT_EQ(Eval("field:Value()"), "1.75");
    ASSERT_EQ(Run("dlog:delete()"), "");
}

// UpdateWidgets runs once at each start of showing; only a false from
// OnValidate keeps the dialog open: nothing, nil, another value or an error
// (reported on the console) confirms, and OnOK follows.
TEST_F(PF_SimpleDialogTest, EachShowFillsTheControlsAndOnlyFalseRefusesTheOK)
{
    ASSERT_EQ(Run(kDialogTable), "");
    ASSERT_EQ(Run("function dlog:UpdateWidgets() calls[#calls + 1] = 'widgets' end"), "");
    const struct {
        const char* body;
        bool reportsError;
    } cases[] = {
        {"", false}, {"return nil", false}, {"return 0", false}, {"return 'no'", false},
        {"error('cannot check')", true}, {"return true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        gErrors.clear();
        ASSERT_EQ(Run(std::string("calls = {} function dlog:OnValidate() ") + c.body + " end"), "");
        AnswerWith("dlog", {PF_Dialog::kOK});
        EXPECT_EQ(Eval("dlog:DoModal()"), "-1007");
        EXPECT_EQ(Eval("table.concat(calls, ',')"), "widgets,-1007,ok");
        EXPECT_EQ(gErrors.size(), c.reportsError ? 1u : 0u);
    }
    ASSERT_EQ(Run("calls = {} dlog:DoModeless()"), "");
    Advance(0.1);
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "widgets");
    ASSERT_EQ(Run("dlog:delete()"), "");
}

// Return presses a script dialog's OK and Escape its Cancel.
TEST_F(PF_SimpleDialogTest, ReturnAndEscapePressTheScriptDialogsOKAndCancel)
{
    ASSERT_EQ(Run("calls = {} keys = PF.GUI.SimpleDialog('Keys', {OnOK = function() calls[#calls + 1] = 'ok' end}) "
                  "keys:GetLayout():AddChild(PF.GUI.StaticText('Go on?'))"),
              "");
    PF_SimpleDialog* dialog = Global<PF_SimpleDialog>("keys");
    ASSERT_NE(dialog, nullptr);
    for (const int key : {-2, -1}) {
        SCOPED_TRACE(key);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, key](PF_ModalRun&) {
            dialog->DialogWindow()->OnKeyDown(key, 0, 0);
        }));
        EXPECT_EQ(Eval("keys:DoModal()"), key == -1 ? "-1007" : "-1008");
    }
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "ok");
    ASSERT_EQ(Run("keys:delete()"), "");
}

// A table that cannot be walked, or whose walk fails half-way, is the
// script's error and leaves no dialog behind that nothing could delete.
TEST_F(PF_SimpleDialogTest, ATableThatCannotBeCopiedLeavesNoDialog)
{
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    const struct {
        const char* table;
        const char* error;
    } cases[] = {
        {"5", "bad argument #1 to 'pairs'"},
        {"setmetatable({}, {__pairs = function() error('no walk') end})", "no walk"},
        {"setmetatable({}, {__pairs = function() return function(_, key) if key then error('half-way') end "
         "return 'OnOK', print end, nil, nil end})",
         "half-way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string error = Run(std::string("d = PF.GUI.SimpleDialog('x', ") + c.table + ")");
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
    }
    ASSERT_EQ(Run("d = PF.GUI.SimpleDialog('x', {[1] = 5, [true] = 2}) r = d[1] .. tostring(d[true]) d:delete()"), "");
    EXPECT_EQ(Eval("r"), "52");
}

// Names come from a count that only grows: a dialog made after another went
// never takes the global of one alive.
TEST_F(PF_SimpleDialogTest, EachDialogHasAGlobalOfItsOwn)
{
    ASSERT_EQ(Run("a = PF.GUI.SimpleDialog('a', {}) b = PF.GUI.SimpleDialog('b', {})"), "");
    const std::string nameA = Global<PF_SimpleDialog>("a")->GlobalName().Buffer();
    const std::string nameB = Global<PF_SimpleDialog>("b")->GlobalName().Buffer();
    EXPECT_NE(nameA, nameB);
    EXPECT_EQ(Eval(nameA + " == a"), "true");
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    ASSERT_EQ(Run("a:delete() c = PF.GUI.SimpleDialog('c', {})"), "");
    EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
    const std::string nameC = Global<PF_SimpleDialog>("c")->GlobalName().Buffer();
    EXPECT_NE(nameC, nameB);
    EXPECT_EQ(Eval(nameA), "nil");
    EXPECT_EQ(Eval(nameB + " == b"), "true");
    ASSERT_EQ(Run("b:delete() c:delete()"), "");
}

// A script that deletes its dialog from inside one of the dialog's own calls
// is refused with a script error: the modal run goes on with the dialog whole
// and ends as usual, and the script can delete the dialog once it is over.
TEST_F(PF_SimpleDialogTest, ADialogIsNotDeletedFromInsideItsOwnRun)
{
    // The class's collector, which scripts reach through the metatable, keeps it whole too.
    for (const char* remover : {"self.delete", "getmetatable(self)['.collector']"}) {
        for (const char* method : {"HandleMessage", "UpdateWidgets", "OnValidate", "OnOK"}) {
            SCOPED_TRACE(std::string(remover) + " in " + method);
            ASSERT_EQ(Run(kDialogTable), "");
            ASSERT_EQ(Run(std::string("function dlog:") + method + "() deleted = pcall(" + remover + ", self) "
                          "alive = PF.GUI.PF_SimpleDialog.GetLayout(self) ~= nil end"),
                      "");
            AnswerWith("dlog", {PF_Dialog::kOK});
            EXPECT_EQ(Eval("dlog:DoModal()"), "-1007");
            EXPECT_EQ(Eval("alive"), "true");
            EXPECT_EQ(Run("dlog:delete()"), "");
        }
    }
    // Nor is a dialog deleted that holds, through a pop-up button, one in its call.
    ASSERT_EQ(Run("outer = PF.GUI.SimpleDialog('outer', {})  button = PF.GUI.PopupDialog('More')"
                  "  inner = PF.GUI.SimpleDialog('inner', {})  button:SetDialog(inner)  outer:GetLayout():AddChild(button)"
                  "  function inner:HandleMessage() deleted = pcall(outer.delete, outer) end"),
              "");
    PF_Message message(-35000);
    Global<PF_SimpleDialog>("inner")->HandleMessage(&message);
    EXPECT_EQ(Eval("deleted"), "false");
    ASSERT_EQ(Run("function inner:HandleMessage() getmetatable(outer)['.collector'](outer) end"), "");
    Global<PF_SimpleDialog>("inner")->HandleMessage(&message);
    EXPECT_EQ(Run("outer:delete()"), "");
}

// A dialog asked to show again from inside its own modal run does not show:
// a second window would take it from under the first, whose run could then
// never end. DoModal answers Cancel at once and DoModeless does nothing.
TEST_F(PF_SimpleDialogTest, ADialogRunningModallyDoesNotShowAgainInsideItsRun)
{
    for (const char* again : {"inner = self:DoModal()", "self:DoModeless()"}) {
        ASSERT_EQ(Run(kDialogTable), "");
        ASSERT_EQ(Run(std::string("inner = nil  function dlog:HandleMessage(w) if w == 5 then ") + again + " end end"),
                  "");
        AnswerWith("dlog", {5, PF_Dialog::kOK});
        EXPECT_EQ(Eval("dlog:DoModal()"), "-1007") << again;
        EXPECT_EQ(Eval("inner"), again[0] == 'i' ? "-1008" : "nil") << again;
        ASSERT_EQ(Run("dlog:delete()"), "");
    }
}

// A modeless dialog showing does not show again, modally or not; deleted, it
// takes its panel with it, and closing that panel reaches no freed dialog.
TEST_F(PF_SimpleDialogTest, AModelessDialogDeletedTakesItsPanelWithIt)
{
    ASSERT_EQ(Run(kDialogTable), "");
    ASSERT_EQ(Run("dlog:DoModeless()"), "");
    Advance(0.1);
    PF_Wnd* panel = Global<PF_SimpleDialog>("dlog")->DialogWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Eval("dlog:DoModal()"), "-1008");
    ASSERT_EQ(Run("dlog:DoModeless()"), "");
    EXPECT_EQ(Global<PF_SimpleDialog>("dlog")->DialogWindow(), panel);
    const int shownBefore = ShownWindows();
    ASSERT_EQ(Run("dlog:delete()"), "");
    Advance(0.1);
    EXPECT_EQ(ShownWindows(), shownBefore - 1);
}

// A dialog whose handler shows it again while it lays itself out for its
// first show (its list's first selection notice) gets one panel: a second
// would keep the dialog after its deletion, for the next pointer move to reach.
TEST_F(PF_SimpleDialogTest, ADialogShownAgainWhileItLaysItselfOutGetsOnePanel)
{
    ASSERT_EQ(Run(R"(
shownAgain = false
Table = {}
function Table:HandleMessage(what)
  if what == 7 and not shownAgain then shownAgain = true self:DoModeless() end
end
dlog = PF.GUI.SimpleDialog("Twice", Table)
list = PF.GUI.TextList(200, 100, 7)
list:AddItem("one") list:AddItem("two")
dlog:GetLayout():AddChild(list)
)"),
              "");
    const int shownBefore = ShownWindows();
    ASSERT_EQ(Run("dlog:DoModeless()"), "");
    Advance(0.1);
    EXPECT_EQ(ShownWindows(), shownBefore + 1);
    ASSERT_EQ(Run("dlog:delete()"), "");
    Advance(0.1);
    EXPECT_EQ(ShownWindows(), shownBefore);
}

// A dialog made while another script dialog's panel was in front shows
// after that panel closed, and one shown over a panel outlives it.
TEST_F(PF_SimpleDialogTest, ADialogOutlivesThePanelInFrontWhenItWasMade)
{
    ASSERT_EQ(Run("front = PF.GUI.SimpleDialog('front', {}) front:DoModeless()"), "");
    Advance(0.1);
    ASSERT_EQ(PF_Wnd::KeyWindow(), Global<PF_SimpleDialog>("front")->DialogWindow());
    ASSERT_EQ(Run("later = PF.GUI.SimpleDialog('later', {}) over = PF.GUI.SimpleDialog('over', {}) "
                  "over:DoModeless() front:delete()"),
              "");
    Advance(0.1);
    Answer(PF_ModalAnswer::Cancel("dialog"));
    EXPECT_EQ(Eval("later:DoModal()"), "-1008");
    ASSERT_EQ(Run("over:DoModeless()"), "");
    Advance(0.1);
    ASSERT_EQ(Run("later:delete() over:delete()"), "");
}

// A dialog that no script state took still ends through its own buttons.
TEST_F(PF_SimpleDialogTest, AnUnregisteredDialogStillEnds)
{
    ASSERT_EQ(Run("plain = PF.GUI.PF_SimpleDialog:new('plain')"), "");
    AnswerWith("plain", {PF_Dialog::kOK});
    EXPECT_EQ(Eval("plain:DoModal()"), "-1007");
    ASSERT_EQ(Run("plain:delete()"), "");
    EXPECT_NE(Run("PF.GUI.SimpleDialogRegister(5)"), "");
}

// A script's layout numbers beyond any screen, NaN or past the int range give
// a dialog that runs with its rows and fields in order, none wrapped round to
// a place before the one ahead of it.
TEST_F(PF_SimpleDialogTest, ALayoutOfExtremeNumbersKeepsItsRowsInOrder)
{
    ASSERT_EQ(Run(R"lua(
huge = PF.GUI.SimpleDialog("Huge", {})
local layout = huge:GetLayout()
layout:AddPadding(2^31 - 1)
layout:AddPadding(2^31 - 1)
layout:AddPadding(0/0)
layout:AddPadding(-2^31)
layout:Indent(2^31 - 1)
layout:Indent(2^31 - 1)
layout:PushH(PF.GUI.ALIGN_FILL, 2^31 - 1)
first = PF.GUI.TextControl(60, "1")
second = PF.GUI.TextControl(60, "2")
layout:AddChild(first)
layout:AddChild(second)
layout:Pop()
)lua"), "");
    PF_SimpleDialog* dialog = Global<PF_SimpleDialog>("huge");
    ASSERT_NE(dialog, nullptr);
    bool ran = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        ran = dialog->Window() != nullptr;
        run.fCancel();
    }));
    EXPECT_EQ(Eval("huge:DoModal()"), "-1008");
    EXPECT_TRUE(ran);
    PF_LayoutView* layout = dialog->GetLayout();
    int above = INT_MIN;
    for (const PF_View* row : layout->Children()) {
        EXPECT_GE(row->Frame().top, above);
        EXPECT_GE(row->Height(), 0);
        above = row->Frame().top;
    }
    const PF_View* first = Global<PF_TextControl>("first");
    const PF_View* second = Global<PF_TextControl>("second");
    ASSERT_TRUE(first && second);
    EXPECT_GT(second->Frame().left, first->Frame().right);
    EXPECT_EQ(first->Width(), second->Width());
    ASSERT_EQ(Run("huge:delete()"), "");
}

// A dialog whose own handler asks for it again while it is up is not run a
// second time over itself: that ask is cancelled at once and the dialog keeps
// its window; shown again later, it keeps one row of buttons.
TEST_F(PF_SimpleDialogTest, ADialogAskedForAgainWhileUpRunsOnceWithOneRowOfButtons)
{
    ASSERT_EQ(Run(R"lua(
Nest = {}
inner = "none"
function Nest:HandleMessage(what) if what == -35000 then inner = nest:DoModal() end end
nest = PF.GUI.SimpleDialog("Nest", Nest)
nest:GetLayout():AddChild(PF.GUI.TextControl(60, "1"))
)lua"), "");
    PF_SimpleDialog* dialog = Global<PF_SimpleDialog>("nest");
    ASSERT_NE(dialog, nullptr);
    bool keptItsWindow = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = dialog->Window();
        PF_Message again(-35000);
        dialog->SendMessage(&again);
        keptItsWindow = window && dialog->Window() == window;
        run.fCancel();
    }));
    EXPECT_EQ(Eval("nest:DoModal()"), "-1008");
    EXPECT_EQ(Eval("inner"), "-1008");
    EXPECT_TRUE(keptItsWindow);
    const size_t rows = dialog->GetLayout()->Children().size();
    Answer(PF_ModalAnswer::Cancel("dialog"));
    EXPECT_EQ(Eval("nest:DoModal()"), "-1008");
    EXPECT_EQ(dialog->GetLayout()->Children().size(), rows) << "the buttons were added again";
    ASSERT_EQ(Run("nest:delete()"), "");
}

// A control a script adds twice, or a layout added into itself or into a
// row it holds, stays where it was: a second parent would delete it twice,
// a layout inside itself would lay itself out without end.
TEST_F(PF_SimpleDialogTest, AViewAlreadyInTheLayoutIsNotAddedAgain)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(Run(R"lua(
twice = PF.GUI.SimpleDialog("Twice", {})
local layout = twice:GetLayout()
field = PF.GUI.TextControl(60, "1")
layout:AddChild(field)
layout:AddChild(field)
layout:AddChild(layout)
layout:PushH()
layout:AddChild(field)
layout:AddChild(layout)
layout:Pop()
)lua"), "");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("AddChild refused"), std::string::npos);
    PF_SimpleDialog* dialog = Global<PF_SimpleDialog>("twice");
    ASSERT_NE(dialog, nullptr);
    const std::vector<PF_View*>& children = dialog->GetLayout()->Children();
    ASSERT_EQ(children.size(), 2u) << "the field and the row";
    EXPECT_TRUE(children[1]->Children().empty());
    Answer(PF_ModalAnswer::Cancel("dialog"));
    EXPECT_EQ(Eval("twice:DoModal()"), "-1008");
    ASSERT_EQ(Run("twice:delete()"), "");
}

TEST_F(PF_SimpleDialogTest, FilePanelsGiveThePathOrNothing)
{
    Answer(PF_ModalAnswer::Cancel("open"));
    EXPECT_EQ(Eval("PF.GUI.OpenFile('Pick one')"), "");
    const std::string path = WriteFile("chosen.txt", "x");
    Answer(PF_ModalAnswer::Path("open", path.c_str()));
    EXPECT_EQ(Eval("PF.GUI.OpenFile('Pick one')"), path);
    Answer(PF_ModalAnswer::Cancel("folder"));
    EXPECT_EQ(Eval("PF.GUI.SelectFolder()"), "");
}

// Each of the three panels shows the script's text as its message and gives
// the chosen path, or the empty text after a cancel.
TEST_F(PF_SimpleDialogTest, EachFilePanelShowsTheScriptsTextAndGivesItsChoice)
{
    const std::string chosenFile = WriteFile("picked.txt", "x");
    const struct {
        const char* call;
        const char* kind;
        std::string path;
    } cases[] = {
        {"OpenFile", "open", chosenFile},
        {"SaveFile", "save", At("written.txt")},
        {"SelectFolder", "folder", fFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string call = std::string("PF.GUI.") + c.call + "('Where to?')";
        QString title;
        AnswerNextPanel(c.kind, [&title](QFileDialog* panel) {
            title = panel->windowTitle();
            panel->reject();
        });
        EXPECT_EQ(Eval(call), "");
        EXPECT_EQ(title, "Where to?");
        Answer(PF_ModalAnswer::Path(c.kind, c.path.c_str()));
        EXPECT_EQ(Eval(call), c.path);
        Answer(PF_ModalAnswer::Cancel(c.kind));
        EXPECT_EQ(Eval(call), "") << "a cancel after a choice gives nothing";
    }
}

// A layer script runs on a worker during a render: the toolkit's windows
// belong to the main thread, so there the script gets no dialog nor panel.
TEST_F(PF_SimpleDialogTest, AScriptOnAWorkerThreadShowsNoDialogNorPanel)
{
    ASSERT_EQ(Run("shown = 0 dlog = PF.GUI.SimpleDialog('x', {UpdateWidgets = function() shown = shown + 1 end})"),
              "");
    std::string error;
    std::thread([&] {
        ScriptLock lock;
        error = Run(R"(
answers = table.concat({PF.GUI.OpenFile('a'), PF.GUI.SaveFile('b'), PF.GUI.SelectFolder('c'),
                        PF.GUI.Alert(0, 'm'), dlog:DoModal()}, ',')
dlog:DoModeless()
made = PF.GUI.SimpleDialog('made on a worker', {})
made:delete())");
    }).join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(Eval("answers"), ",,,-1,-1008");
    EXPECT_EQ(Eval("shown"), "0");
    EXPECT_EQ(gErrors.size(), 6u);
    // One shown by the main thread is closed by it alone.
    ASSERT_EQ(Run("dlog:DoModeless()"), "");
    std::thread([&] {
        ScriptLock lock;
        error = Run("dlog:delete()");
    }).join();
    EXPECT_NE(error.find("shows on the main thread"), std::string::npos) << error;
    ASSERT_EQ(Run("dlog:delete()"), "");
}

// Alerts answer with the index of the button chosen.
TEST_F(PF_SimpleDialogTest, AlertsAnswerTheButtonChosen)
{
    PFi_InstallQtAlerts();
    Answer(PF_ModalAnswer::Button("alert", 0));
    EXPECT_EQ(Eval("PF.GUI.Alert(PF.GUI.ALERT_WARNING, 'Careful')"), "0");
    Answer(PF_ModalAnswer::Button("alert", 2));
    EXPECT_EQ(Eval("PF.GUI.Alert(PF.GUI.ALERT_QUESTION, 'Which?', nil, nil, 'One', 'Two', 'Three')"), "2");
    PF_SetAlertHook(nullptr);
}

TEST_F(PF_SimpleDialogTest, ControlsShowAndReadTheirValues)
{
    ASSERT_EQ(Run(R"(
t = PF.GUI.DynamicText("x", 40)
f = PF.GUI.TextControl(60, "", 0, PF.GUI.FIELD_FLOAT)
a = PF.GUI.AngleWidget(0, true)
s = PF.GUI.Slider(100)
b = PF.GUI.ScrollBar(100)
button = PF.GUI.Button("Go")
short = PF.GUI.ShortButton("Short", 3)
)"),
              "");
    const struct {
        const char* code;
        const char* expression;
        const char* value;
    } cases[] = {
        {"t:SetValue(5)", "t_text", "5.00"},
        {"t:SetValue('7')", "t_text", "7.00"},
        {"t:SetValue('abc')", "t_text", "abc"},
        {"f:SetValue('2000000')", "f:IntValue()", "1000000"},
        {"f:SetValue('12.9')", "f:IntValue()", "12"},
        {"f:SetValue('x')", "f:IntValue()", "0"},
        {"f:SetValue('-3e7')", "f:FloatValue()", "-1000000"},
        {"f:SetValue('-1e39 m')", "f:FloatValue()", "-1000000"},
        {"a:SetValue(-math.pi / 2)", "string.format('%.6f', a:Value())", "4.712389"},
        {"s:SetValue(3) s:SetRange(10, 20)", "s:Value()", "10"},
        {"b:SetRange(0, 100) b:SetValue(25) b:SetRange(10, 20)", "b:Value()", "20"},
        {"b:SetRange(0, 100)", "select(2, b:GetRange())", "100"},
        // Numbers beyond an int hold to its ends: a far value lands at the near end.
        {"s:SetRange(0, 100) s:SetValue(-3e9)", "s:Value()", "0"},
        {"s:SetValue(3e9)", "s:Value()", "100"},
        {"b:SetRange(-3e9, 3e9) b:SetValueWithMessage(-5e9)", "b:Value() .. ' ' .. select(2, b:GetRange())",
         "-2147483648 2147483647"},
        {"b:SetStepSize(3e9, -3e9)", "b_steps", "2147483647 -2147483648"},
        {"button:SetValue(true)", "button:Value()", "true"},
        {"w0 = button:Width() button:SetLabel('A label much longer than Go', false)", "button:Width() == w0", "true"},
        {"button:SetLabel('A label much longer than Go')", "button:Width() > w0", "true"},
        {"short:SetLabel('Shorter')", "short_label", "Shorter"},
        {"", "s:IsMouseDragging()", "false"},
        {"", "s:Height() > 0", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Run(c.code), "");
        if (std::string(c.expression) == "t_text")
            EXPECT_STREQ(Global<PF_DynamicText>("t")->Value().Buffer(), c.value);
        else if (std::string(c.expression) == "b_steps")
            EXPECT_EQ(std::to_string(Global<PF_ScrollBar>("b")->LineStep()) + " " +
                          std::to_string(Global<PF_ScrollBar>("b")->PageStep()),
                      c.value);
        else if (std::string(c.expression) == "short_label")
            EXPECT_STREQ(Global<PF_ShortButton>("short")->Label().Buffer(), c.value);
        else
            EXPECT_EQ(Eval(c.expression), c.value);
    }
    // The middle button held in a view, asked for by its number and as any button.
    PF_View* held = Global<PF_DynamicText>("t");
    held->_OnMouseDown(PF_Point(1, 1), 4, 0, nullptr);
    EXPECT_EQ(Eval("t:IsMouseDragging(4)") + Eval("t:IsMouseDragging(1)") + Eval("t:IsMouseDragging()"),
              "truefalsetrue");
    held->_OnMouseUp(PF_Point(1, 1), 4, 0, nullptr);
    EXPECT_EQ(Eval("t:IsMouseDragging(4)"), "false");
    // A control of another class is refused, not used.
    EXPECT_NE(Run("PF.GUI.PF_Button.Value(s)"), "");
    EXPECT_NE(Run("PF.GUI.PF_Slider.SetRange(button, 1, 2)"), "");
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) for _, c in ipairs({t, f, a, s, b, button, short}) do "
                  "dlog:GetLayout():AddChild(c) end dlog:delete()"),
              "");
}

// The module's controls follow the left and top edges, but sliders and scroll
// bars the left edge alone unless told; a short swatch is as wide as a swatch
// and 20/11 of the interface font high.
TEST_F(PF_SimpleDialogTest, ControlsFollowTheirEdgesAndTakeTheirSizes)
{
    ASSERT_EQ(Run("slider = PF.GUI.Slider(100) bar = PF.GUI.ScrollBar(100) button = PF.GUI.Button('Go') "
                  "pinned = PF.GUI.Slider(100, true, true, 4, PF.GUI.FOLLOW_RIGHT) "
                  "swatch = PF.GUI.ColorSwatch() short = PF.GUI.ShortColorSwatch()"),
              "");
    EXPECT_EQ(Global<PF_Slider>("slider")->FollowFlags(), unsigned{FOLLOW_LEFT});
    EXPECT_EQ(Global<PF_ScrollBar>("bar")->FollowFlags(), unsigned{FOLLOW_LEFT});
    EXPECT_EQ(Global<PF_Slider>("pinned")->FollowFlags(), unsigned{FOLLOW_RIGHT});
    EXPECT_EQ(Global<PF_Button>("button")->FollowFlags(), unsigned{FOLLOW_LEFT | FOLLOW_TOP});
    EXPECT_EQ(Global<PF_Button>("button")->MessageId(), 0);
    EXPECT_EQ(Global<PF_ColorSwatch>("short")->FollowFlags(), unsigned{FOLLOW_LEFT | FOLLOW_TOP});
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"slider:Width() > slider:Height() and not slider:GetShowTicks()", "true"},
        {"pinned:Height() > pinned:Width() and pinned:GetShowTicks()", "true"},
        {"short:Width() == swatch:Width()", "true"},
        {"short:Height()", "20"},  // the interface font here is 11 pixels high
    };
    ASSERT_EQ(fFont->FontHeight(), 11);
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) for _, c in ipairs({slider, bar, button, pinned, swatch, short}) "
                  "do dlog:GetLayout():AddChild(c) end dlog:delete()"),
              "");
}

TEST_F(PF_SimpleDialogTest, MenusAndListsHoldTheScriptsChoices)
{
    ASSERT_EQ(Run(R"(
menu = PF.GUI.Menu("Pick")
menu:AddItem("Alpha", 300, 11)
menu:AddItem("Beta", 0, 12)
menu:AddItemAlphabetically("Aardvark", 0, 13)
menu:SetChecked(12, true)
popup = PF.GUI.PopupMenu(120, true)
popup:SetMenu(menu)
list = PF.GUI.TextList(200, 100, 7)
list:AddItem("one") list:AddItem("2") list:AddItem("three")
images = PF.GUI.ImageTextList(150, 80, 8)
images:AddItem("red") images:AddItemAlphabetically("blue")
empty = PF.GUI.TextList(100, 50, 9)
)"),
              "");
    auto* menu = Global<PF_Menu>("menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ItemAt(1)->fKey, 300);  // the character U+012C, not the comma of its low eight bits
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"menu:CountItems()", "3"}, {"menu:ItemLabel(13)", "Aardvark"}, {"menu:FirstCheckedMsg()", "12"},
        {"menu:FirstCheckedLabel()", "Beta"}, {"menu:IsChecked(11)", "false"}, {"popup:Menu() == menu", "true"},
        {"list:Width() .. 'x' .. list:Height()", "200x100"}, {"list:CountItems()", "3"},
        {"list:GetItem(5)", ""}, {"list:SetSelItem(2)", "true"}, {"list:SelItemLabel()", "2"},
        {"list:SetSelItem('nothing')", "false"}, {"(list:SetSelItem(2, 0))", "nil"}, {"list:SelItem()", "2"},
        {"images:GetItem(0)", "blue"}, {"images:ContainsItem('red')", "true"},
        {"images:SetSelItem('red')", "true"}, {"images:SelItemLabel()", "red"},
        // Without an argument only the index form applies, with its row 0.
        {"(list:SetSelItem())", "nil"}, {"list:SelItem()", "0"},
        {"(images:SetSelItem())", "nil"}, {"images:SelItemLabel()", "blue"},
        {"list:GetItem(-1) .. list:GetItem(list:CountItems())", ""},
        {"empty:SelItem()", "-1"}, {"empty:SelItemLabel()", ""}, {"empty:SetSelItem('x')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    ASSERT_EQ(Run("menu:UncheckAll()"), "");
    EXPECT_EQ(Eval("menu:FirstChecked()"), "-1");
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) for _, c in ipairs({popup, list, images, empty}) do "
                  "dlog:GetLayout():AddChild(c) end dlog:delete()"),
              "");
}

// A menu item keeps the key the script gives: a Latin-1 letter is not the
// function key its low eight bits as a signed character would be, and a
// number that names no key gives no shortcut rather than another key.
TEST_F(PF_SimpleDialogTest, AMenuItemKeepsTheKeyTheScriptGives)
{
    const struct {
        const char* key;
        int code;
        const char* shown;  // beside the item in the pop-up
    } cases[] = {
        {"220", 220, ""}, {"236", 236, ""}, {"65.7", 65, ""}, {"0", 0, ""}, {"PF.GUI.KEY_F4", -23, "F4"},
        {"PF.GUI.KEY_RETURN", -1, ""}, {"-292", 0, ""}, {"2^32 + 65", 0, ""}, {"0x10FFFF + 1", 0, ""}, {"0/0", 0, ""},
    };
    for (const char* call : {"AddItem('Item', %s, 5)", "AddItemAlphabetically('Item', %s, 5)",
                             "InsertItem(0, 'Item', %s, 5)"}) {
        for (const auto& c : cases) {
            char script[160];
            std::snprintf(script, sizeof script, call, c.key);
            SCOPED_TRACE(script);
            ASSERT_EQ(Run(std::string("menu = PF.GUI.Menu('Pick') menu:") + script), "");
            auto* menu = Global<PF_Menu>("menu");
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->CountItems(), 1);
            EXPECT_EQ(menu->ItemAt(0)->fKey, c.code);
            EXPECT_EQ(PF_Menu::ShortcutLabel(*menu->ItemAt(0)), c.shown);
        }
    }
}

// The fourth argument of an image-and-text list's SetSelItem adds to the
// selection, in the text form as in the index form; the third does not.
TEST_F(PF_SimpleDialogTest, AnImageListAddsToItsSelectionOnlyWhenAsked)
{
    ASSERT_EQ(Run("images = PF.GUI.ImageTextList(150, 80, 8) for i = 0, 9 do images:AddItem(tostring(i)) end "
                  "images:SetAllowsMultipleSelection(true)"),
              "");
    const struct {
        const char* code;
        const char* selected;
    } cases[] = {
        {"images:SetSelItem(2) images:SetSelItem(7, false, true)", "2 2,7"},
        {"images:SetSelItem('3')", "1 3"},
        {"images:SetSelItem('5', false, true)", "2 3,5"},
        {"images:SetSelItem(8, true)", "1 8"},
        {"images:SetSelItem(nil, true, true)", "1 8"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.code), "") << c.code;
        EXPECT_EQ(Eval("images:NumSelectedItems() .. ' ' .. table.concat({images:GetSelItem(0), images:GetSelItem(1), "
                       "images:GetSelItem(2)}, ',', 1, images:NumSelectedItems())"),
                  c.selected)
            << c.code;
    }
    EXPECT_EQ(Eval("tostring(images:IsItemSelected(8)) .. tostring(images:IsItemSelected(3))"), "truefalse");
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) dlog:GetLayout():AddChild(images) dlog:delete()"), "");
}

// A pop-up shows one menu at a time and the script keeps its menus: showing
// one again, on another pop-up or after another menu leaves each menu whole.
TEST_F(PF_SimpleDialogTest, APopUpShowsAMenuThatStaysTheScripts)
{
    ASSERT_EQ(Run(R"(
first = PF.GUI.Menu("First") first:AddItem("Alpha", 0, 11)
second = PF.GUI.Menu("Second") second:AddItem("Beta", 0, 12) second:AddItem("Gamma", 0, 13)
one = PF.GUI.PopupMenu(120, true)
two = PF.GUI.PopupMenu(120, true)
)"),
              "");
    const struct {
        const char* code;
        const char* expression;
        const char* value;
    } cases[] = {
        {"one:SetMenu(first) one:SetMenu(first)", "one:Menu() == first and first:CountItems()", "1"},
        {"two:SetMenu(first)", "two:Menu() == first and one:Menu() == nil", "true"},
        {"one:SetMenu(second) one:SetMenu(first)", "one:Menu() == first and two:Menu() == nil", "true"},
        {"one:SetMenu(second)", "first:ItemLabel(11) .. second:CountItems()", "Alpha2"},
        {"two:SetMenu(first)", "two:Menu() == first and one:Menu() == second", "true"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.code), "") << c.code;
        EXPECT_EQ(Eval(c.expression), c.value) << c.code;
    }
    EXPECT_NE(Run("one:SetMenu(nil)"), "");
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) dlog:GetLayout():AddChild(one) "
                  "dlog:GetLayout():AddChild(two) dlog:delete()"),
              "");
    // The menus went with their pop-ups: the script is told, not handed freed menus.
    EXPECT_NE(Run("first:CountItems()"), "");
    EXPECT_NE(Run("second:AddItem('Delta', 0, 14)"), "");
}

// A pop-up dialog button takes its dialog over: the script can no longer
// delete it, and it goes, global and all, with the button.
TEST_F(PF_SimpleDialogTest, APopupDialogButtonOwnsItsDialog)
{
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    ASSERT_EQ(Run(R"(
inner = PF.GUI.SimpleDialog("Inner", { answer = 42 })
popup = PF.GUI.PopupDialog("More", false, 0)
popup:SetDialog(inner)
outer = PF.GUI.SimpleDialog("Outer", {})
outer:GetLayout():AddChild(popup)
)"),
              "");
    EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive + 2);
    EXPECT_EQ(Eval("popup:Dialog() == inner"), "true");
    EXPECT_EQ(Eval("popup:Dialog().answer"), "42");
    const std::string innerName = Global<PF_SimpleDialog>("inner")->GlobalName().Buffer();
    EXPECT_NE(Run("inner:delete()"), "");  // not the script's own any more
    ASSERT_EQ(Run("outer:delete()"), "");
    EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
    EXPECT_EQ(Eval(innerName), "nil");
}

// A dialog made without registering it goes with the pop-up button that held
// it just the same: the script's value of it is a deleted object then.
TEST_F(PF_SimpleDialogTest, AnUnregisteredDialogGoneWithItsButtonIsADeletedObject)
{
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    ASSERT_EQ(Run(R"(
replaced = PF.GUI.PF_SimpleDialog:new("Replaced")
held = PF.GUI.PF_SimpleDialog:new("Held")
popup = PF.GUI.PopupDialog("More")
popup:SetDialog(replaced)
popup:SetDialog(held)
outer = PF.GUI.SimpleDialog("Outer", {})
outer:GetLayout():AddChild(popup)
)"),
              "");
    EXPECT_NE(Run("replaced:GetLayout()").find("deleted object"), std::string::npos);
    ASSERT_EQ(Run("outer:delete()"), "");
    EXPECT_NE(Run("held:DoModeless()").find("deleted object"), std::string::npos);
    EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
}

// A dialog has one pop-up button at most and never holds the button that
// shows it, and the dialog a button holds is not replaced while it runs: each
// is refused with a script error and every dialog goes once with its holder.
TEST_F(PF_SimpleDialogTest, APopupDialogButtonRefusesADialogItCannotOwnAlone)
{
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    ASSERT_EQ(Run(R"(
inner = PF.GUI.SimpleDialog("Inner", {})
one = PF.GUI.PopupDialog("One") two = PF.GUI.PopupDialog("Two")
one:SetDialog(inner)
outer = PF.GUI.SimpleDialog("Outer", {})
outer:GetLayout():AddChild(one) outer:GetLayout():AddChild(two)
other = PF.GUI.SimpleDialog("Other", {})
)"),
              "");
    const struct {
        const char* code;
        const char* error;
    } refused[] = {
        {"two:SetDialog(inner)", "not the script's own"},
        {"two:SetDialog(outer)", "holds the button"},
        {"function inner:HandleMessage() one:SetDialog(other) end", "is running"},
    };
    for (const auto& c : refused) {
        std::string error = Run(c.code);
        if (error.empty()) {  // the last case fails from inside the dialog's own call
            PF_Message message(-35000);
            Global<PF_SimpleDialog>("inner")->HandleMessage(&message);
            error = gErrors.empty() ? "" : gErrors.back();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(Eval("one:Dialog() == inner and two:Dialog() == nil"), "true");
    ASSERT_EQ(Run("outer:delete() other:delete()"), "");
    EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
}

// A pop-up dialog button given its dialog first does not go into that dialog,
// nor into one the dialog shows through a button of its own: the dialog would
// hold itself. Put into another dialog, it goes with that one, dialogs and all.
TEST_F(PF_SimpleDialogTest, APopupDialogButtonDoesNotGoIntoTheDialogItShows)
{
    const int alive = PF_SimpleDialog::gSimpleDialogCount;
    const char* const kShown[] = {
        "target = shown",
        "inner = PF.GUI.PopupDialog('Inner') shown:GetLayout():AddChild(inner) "
        "target = PF.GUI.SimpleDialog('Far', {}) inner:SetDialog(target)",
    };
    for (const char* setup : kShown) {
        SCOPED_TRACE(setup);
        ASSERT_EQ(Run(std::string("button = PF.GUI.PopupDialog('More') shown = PF.GUI.SimpleDialog('Shown', {}) "
                                  "button:SetDialog(shown) ") +
                      setup),
                  "");
        EXPECT_NE(Run("target:GetLayout():AddChild(button)").find("shows the dialog it would go in"),
                  std::string::npos);
        EXPECT_TRUE(Global<PF_SimpleDialog>("target")->GetLayout()->Children().empty());
        ASSERT_EQ(Run("holder = PF.GUI.SimpleDialog('Holder', {}) holder:GetLayout():AddChild(button) "
                      "holder:delete()"),
                  "");
        EXPECT_EQ(PF_SimpleDialog::gSimpleDialogCount, alive);
    }
}

// What the module holds, and a second registration that keeps the tables.
TEST_F(PF_SimpleDialogTest, TheModuleHoldsItsClassesConstantsAndOneVariable)
{
    ASSERT_EQ(Run(R"(
gui = PF.GUI
classes, constants, variables = 0, 0, 0
for name, value in pairs(PF.GUI) do
  if type(value) == 'table' then
    classes = classes + 1
    for _ in pairs(rawget(value, '.get') or {}) do variables = variables + 1 end
  elseif type(value) == 'number' then
    constants = constants + 1
  end
end)"),
              "");
    EXPECT_EQ(Eval("classes"), "24");
    EXPECT_EQ(Eval("constants"), "52");
    EXPECT_EQ(Eval("variables"), "1");
    EXPECT_EQ(Eval("type(PF.GUI.SimpleDialog) .. type(PF.GUI.SimpleDialogRegister)"), "functionfunction");
    {
        ScriptLock lock;
        luaopen_pkg_pf_gui(State());
        lua_settop(State(), 0);
    }
    EXPECT_EQ(Eval("PF.GUI == gui"), "true");
    EXPECT_EQ(Eval("type(PF.GUI.PF_Message)"), "table");
}

}  // namespace

// A cursor keeps its picture in native memory: an untrusted script that
// keeps making cursors is stopped at its memory ceiling.
TEST_F(PF_SimpleDialogTest, AnUntrustedScriptIsRefusedCursorsPastTheCeiling)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    auto app = std::make_unique<PF_App>("Zavo", nullptr, false);
    const std::string script = WriteFile("cursors.lua", "for i = 1, 1e9 do PF.GUI.Cursor('curs_hand.png') end");
    const size_t heapBefore = mallinfo2().uordblks;
    fHost->DoFile(script.c_str());
    ASSERT_FALSE(gErrors.empty());
    EXPECT_NE(gErrors.back().find("more memory than untrusted scripts may have"), std::string::npos)
        << gErrors.back();
    // The cursors stay (nothing frees them): they came near the ceiling, not past it many times over.
    EXPECT_LT(mallinfo2().uordblks - heapBefore, 4 * ScriptBudget::kUntrustedBytes);
}

// Controls that show the program's pictures, and cursors made from them.
TEST_F(PF_SimpleDialogTest, ImageControlsAndCursorsShowTheResourcePictures)
{
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    auto app = std::make_unique<PF_App>("Zavo", nullptr, false);
    ASSERT_EQ(Run(R"(
plain = PF.GUI.ImageButton("audio_type", "Sound", false, 31)
toggle = PF.GUI.ImageButton("bone_type", nil, true)
bare = PF.GUI.ImageButton()
pick = PF.GUI.ImagePopupMenu("image_type")
hand = PF.GUI.Cursor("curs_hand.png", 7, 6)
none = PF.GUI.Cursor()
)"),
              "");
    PF_image* audio = app->ResourceImage("audio_type", false, nullptr);
    auto* plain = Global<PF_Button>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Image(), audio);
    EXPECT_STREQ(plain->ToolTip().Buffer(), "Sound");
    struct Recorder : PF_Handler {
        void HandleMessage(PF_Message* message) override { whats.push_back(message->fWhat); }
        std::vector<int> whats;
    } recorder;
    plain->fMessageTarget = &recorder;
    plain->SimulateMouseDownInButton(false);
    EXPECT_EQ(recorder.whats, std::vector<int>{31});
    EXPECT_EQ(Eval("toggle:Value()"), "false");
    ASSERT_EQ(Run("toggle:SetValue(true)"), "");
    EXPECT_EQ(Eval("toggle:Value()"), "true");
    EXPECT_EQ(Global<PF_Button>("toggle")->Image(), app->ResourceImage("bone_type", false, nullptr));
    EXPECT_EQ(Global<PF_Button>("bare")->Image(), nullptr);
    // A layer script on a worker leaves the main thread's picture cache alone.
    std::thread([this] {
        ScriptLock lock;
        ASSERT_EQ(Run("fromWorker = PF.GUI.ImageButton('audio_type') swatchFromWorker = PF.GUI.ColorSwatch()"), "");
    }).join();
    EXPECT_EQ(Global<PF_Button>("fromWorker")->Image(), nullptr);
    const auto eyedropper = [this](const char* swatch) {
        const PF_StaticPicture* picture = Global<PF_ColorSwatch>(swatch)->Eyedropper();
        return picture ? picture->Image() : nullptr;
    };
    EXPECT_EQ(eyedropper("swatchFromWorker"), nullptr);
    ASSERT_EQ(Run("swatch = PF.GUI.ColorSwatch()"), "");
    EXPECT_NE(eyedropper("swatch"), nullptr);
    // The picture's width beside the pop-up's arrow.
    ASSERT_EQ(Run("plainPick = PF.GUI.ImagePopupMenu()"), "");
    EXPECT_EQ(Eval("pick:Width() - plainPick:Width()"),
              std::to_string(app->ResourceImage("image_type", false, nullptr)->fWidth));
    auto* hand = Global<PF_Cursor>("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->HotX(), 7);
    EXPECT_EQ(hand->HotY(), 6);
    EXPECT_EQ(std::string(hand->ImagePath().Buffer()), ZAVO_SOURCE_DIR "/resources/Images/curs_hand.png");
    EXPECT_NE(hand->SystemCursor(), nullptr);
    EXPECT_EQ(Global<PF_Cursor>("none")->SystemCursor(), nullptr);
    ASSERT_EQ(Run("plain:SetImage(nil) bare:SetImage()"), "") << "a missing image is no image";
    EXPECT_EQ(plain->Image(), nullptr);
    // Scripts own what they made; a view shows their cursor.
    ASSERT_EQ(Run("view = PF.GUI.Button('Go') view:SetCursor(hand)"), "");
    ASSERT_EQ(Run("dlog = PF.GUI.SimpleDialog('d', {}) for _, c in ipairs({plain, toggle, bare, pick, plainPick, view, fromWorker, "
                  "swatchFromWorker, swatch}) "
                  "do dlog:GetLayout():AddChild(c) end dlog:delete()"),
              "");
    // Nothing collects cursors: they are kept as long as a script wants them.
    delete hand;
    delete Global<PF_Cursor>("none");
}

