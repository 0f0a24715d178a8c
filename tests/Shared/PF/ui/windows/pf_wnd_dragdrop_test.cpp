// Drag and drop of a window: its drop targets and how the toolkit's drags
// over the content view reach them or, without targets, drop files on the
// window; and the one drag out of the process at a time.
#include "pf_wnd.h"

#include "pf_dragdata.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_stringlist.h"
#include "pf_view.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// The drop targets, the drag sources and the message view all append to this one log, so comparing
// it with an expected list checks the order of calls across several objects as well as their
// arguments. SetUp empties it, and a test clears it again wherever earlier calls would blur the
// count.
std::vector<std::string> gCalls;

// A drop target that answers as told and logs what it is asked.
class Target : public PF_Handler {
public:
    // The operation and the two yes/no answers are independent, so a target can turn down the
    // operation, the validation and the drop separately. Given only an operation, it agrees to
    // both later questions.
    Target(const char* name, int operation, bool validate = true, bool drop = true)
        : fName(name), fOperation(operation), fValidate(validate), fDrop(drop)
    {
    }
    int DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned) override
    {
        // The entry holds the operations on offer, not the answer: "t op 6 at 10,20" reads as
        // target t being offered 6 at (10, 20).
        gCalls.push_back(fName + " op " + std::to_string(info.fOperations) + " at " + std::to_string(where.x) + "," +
                         std::to_string(where.y));
        // A copy, so that a test can look at the items after the call has returned.
        fLastInfo = info;
        return fOperation;
    }
    bool DropTargetValidateDrop(const PFDragItemInfo&, PF_Point, unsigned) override
    {
        gCalls.push_back(fName + " validate");
        return fValidate;
    }
    bool DropTargetDoDrop(const PFDragItemInfo&, PF_Point, unsigned) override
    {
        gCalls.push_back(fName + " drop");
        return fDrop;
    }
    std::string fName;
    int fOperation;
    bool fValidate, fDrop;
    PFDragItemInfo fLastInfo;
};

// A drag source that makes a payload (text unless told otherwise) when allowed to.
class Source : public PF_Handler {
public:
    explicit Source(bool agrees = true, int kind = PF_DragData::kText) : fAgrees(agrees), fKind(kind) {}
    // The source keeps ownership: the caller gets a bare pointer that stays good until
    // DragSourceEndDrag resets fPayload. A source that declines returns before it touches the out
    // parameter or makes a payload.
    bool DragSourceBeginDrag(PF_Point, unsigned, PF_DragData** out) override
    {
        if (!fAgrees)
            return false;
        fPayload = std::make_unique<PF_DragData>(fKind, "");
        // The payload frees the items of the kinds it knows; an item of any
        // other kind stays the source's own.
        fPayload->AddData(fKind == PF_DragData::kText ? new PF_String("dragged") : &fUnknownItem, 0);
        *out = fPayload.get();
        return true;
    }
    void DragSourceDragMoved(PF_Point where, PF_DragData*) override
    {
        gCalls.push_back("moved " + std::to_string(where.x) + "," + std::to_string(where.y));
    }
    void DragSourceEndDrag(PF_Point, PF_DragData* data, int operation) override
    {
        // The pointers are compared before the reset below, while fPayload still holds what was
        // handed out. " own" therefore means the drag came back with the very payload this source
        // made.
        gCalls.push_back("ended " + std::to_string(operation) + (data == fPayload.get() ? " own" : " other"));
        // This frees the payload, so whoever ended the drag must not use the pointer afterwards.
        fPayload.reset();
    }
    bool fAgrees;
    int fKind;
    std::unique_ptr<PF_DragData> fPayload;
    PF_String fUnknownItem {"dragged"};
};

// A window that takes dropped files unless told to refuse one.
class FileWnd : public PF_Wnd {
public:
    FileWnd() : PF_Wnd("drop", PF_Rect(0, 0, 299, 199), false, 0, nullptr) {}
    // Compares contents, so fRefused has to be spelled as the plain local path the window is asked
    // about, not as a URL.
    bool AcceptFileDrag(const char* path) override { return fRefused != path; }
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override
    {
        // The paths are copied into the window's own strings, so the checks don't depend on how
        // long the list lives.
        for (int i = 0; i < paths.Count(); ++i)
            fDropped.push_back(paths[i]);
        fWhere = where;
        fModifiers = static_cast<int>(modifiers);
    }
    std::string fRefused;
    std::vector<std::string> fDropped;
    PF_Point fWhere;
    // -1 means no drop has arrived yet, which keeps it apart from 0, a drop with no modifier key
    // down.
    int fModifiers = -1;
};

// A window that is asked to close while it takes dropped files in.
bool gClosingWndDeleted = false;
class ClosingWnd : public FileWnd {
public:
    // The flag lives outside the object because it is read after the window is gone.
    ~ClosingWnd() override { gClosingWndDeleted = true; }
    void OnFileDrop(PF_StringList& paths, PF_Point where, unsigned int modifiers) override
    {
        // Should this call delete the window at once, the next two lines must still be valid. They
        // touch only a global and a static, and the base class, which writes members, is entered
        // only if the window still exists.
        CloseWhenIdle();
        fDeletedDuringDrop = gClosingWndDeleted;
        if (!fDeletedDuringDrop)
            FileWnd::OnFileDrop(paths, where, modifiers);
    }
    static inline bool fDeletedDuringDrop = false;
};

// Owns the window under test and plays the toolkit's part by sending hand-made events straight to
// the content view.
class WndDragDropTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, since the window's QWidget needs a
        // living QApplication around it.
        PF_QtApplicationTest::SetUp();
        gCalls.clear();
        fWindow = std::make_unique<FileWnd>();
    }
    void TearDown() override
    {
        // Does nothing for tests that released the window because its close deletes it.
        fWindow.reset();
        PF_QtApplicationTest::TearDown();
    }
    // Looks the view up on each call, so a test may swap in another window. It must not be called
    // once fWindow has been released.
    QWidget* Content() const { return static_cast<QWidget*>(fWindow->fSystemWindow); }

    // The toolkit's drag events from another program, sent to the content view.
    bool Enter(const QMimeData& data, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
               Qt::DropAction* action = nullptr)
    {
        // The event only points at the mime data, so the caller has to keep that alive for the
        // call. sendEvent runs the handler before it returns, which is why the answer can be read
        // from the event right after it.
        QDragEnterEvent event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Content(), &event);
        if (action)
            *action = event.dropAction();
        // Both are needed: an event can be accepted while its action is IgnoreAction, which still
        // means that nothing may be dropped.
        return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
    }
    bool MoveTo(const QMimeData& data, QPoint at, Qt::DropAction* action = nullptr)
    {
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Content(), &event);
        if (action)
            *action = event.dropAction();
        return event.isAccepted();
    }
    void Leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(Content(), &event);
    }
    bool Drop(const QMimeData& data, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDropEvent event(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Content(), &event);
        return event.isAccepted();
    }
    // Runs the loop until the window has files or a second has passed.
    void WaitForFiles()
    {
        // Where no files are expected, this takes the whole second before the test can say that
        // none came. It reads fDropped on each pass, so it can't serve a window that is deleted
        // while the loop runs.
        QElapsedTimer timer;
        timer.start();
        while (fWindow->fDropped.empty() && timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static std::unique_ptr<QMimeData> Files(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
    // Leaves the text of each type empty. A kNamed type is told apart by its text, so a test that
    // needs one writes the entry out.
    static std::vector<PFDragItem> Kinds(std::initializer_list<int> kinds)
    {
        std::vector<PFDragItem> types;
        for (int kind : kinds)
            types.push_back({kind, PF_String()});
        return types;
    }

    std::unique_ptr<FileWnd> fWindow;
};

TEST_F(WndDragDropTest, TheOperationIsTheFirstOfferedAndEveryTargetIsAsked)
{
    // The first answer other than 0 wins, and the later targets are still asked: {1, 0, 8} gives 1
    // after three questions. That 1 is not among the 6 on offer, so at this level the answer is
    // passed on unmasked.
    struct Case {
        std::vector<int> answers;
        int operation;
    } cases[] = {{{}, 0}, {{0, 4}, 4}, {{2, 4}, 2}, {{0, 0}, 0}, {{1, 0, 8}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        std::vector<std::unique_ptr<Target>> targets;
        for (int answer : c.answers) {
            // The name is built before the push, so the first target is t0. The temporary string
            // lasts until the end of the statement, by when the target has copied it.
            targets.push_back(std::make_unique<Target>(("t" + std::to_string(targets.size())).c_str(), answer));
            fWindow->RegisterDropTarget(targets.back().get(), Kinds({PFDragItem::kText}));
        }
        gCalls.clear();
        PFDragItemInfo info;
        info.fOperations = 6;
        EXPECT_EQ(fWindow->_DropTargetDragOpForPoint(info, PF_Point(3, 4), 0), c.operation);
        EXPECT_EQ(gCalls.size(), c.answers.size());
        // The targets die at the end of this round but the window lives on, so it must not keep
        // their pointers.
        for (const auto& target : targets)
            fWindow->UnregisterDropTarget(target.get());
    }
}

TEST_F(WndDragDropTest, ValidationAndDropStopAtTheFirstTargetThatAgrees)
{
    // Each list of answers serves for validation and for the drop. With {true, true} one target is
    // asked, with {false, true} two, and with none the result is false.
    struct Case {
        std::vector<bool> answers;
        bool result;
        size_t asked;
    } cases[] = {{{}, false, 0}, {{false, true}, true, 2}, {{true, true}, true, 1}, {{false, false}, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        std::vector<std::unique_ptr<Target>> targets;
        for (bool answer : c.answers) {
            targets.push_back(std::make_unique<Target>("t", 2, answer, answer));
            fWindow->RegisterDropTarget(targets.back().get(), Kinds({PFDragItem::kText}));
        }
        PFDragItemInfo info;
        gCalls.clear();
        EXPECT_EQ(fWindow->_DropTargetValidateDrop(info, PF_Point(), 0), c.result);
        EXPECT_EQ(gCalls.size(), c.asked);
        // Validation has logged its own calls, so without this the drop's count would include
        // them.
        gCalls.clear();
        EXPECT_EQ(fWindow->_DropTargetDoDrop(info, PF_Point(), 0), c.result);
        EXPECT_EQ(gCalls.size(), c.asked);
        for (const auto& target : targets)
            fWindow->UnregisterDropTarget(target.get());
    }
}

// A target whose answer closes another panel, which takes its target away.
class UnregisteringTarget : public Target {
public:
    // The base gets only refusing answers, so that the question has to travel on. If this target
    // agreed, validation and drop would stop here and the other target would go unasked for the
    // wrong reason.
    UnregisteringTarget(PF_Wnd* window, PF_Handler* other)
        : Target("first", 0, false, false), fWindow(window), fOther(other)
    {
    }
    int DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned modifiers) override
    {
        // Happens before the answer, so the window's list of targets changes while the window is
        // still going through it.
        fWindow->UnregisterDropTarget(fOther);
        return Target::DropTargetDragOpForPoint(info, where, modifiers);
    }
    bool DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned modifiers) override
    {
        fWindow->UnregisterDropTarget(fOther);
        return Target::DropTargetValidateDrop(info, where, modifiers);
    }
    bool DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned modifiers) override
    {
        fWindow->UnregisterDropTarget(fOther);
        return Target::DropTargetDoDrop(info, where, modifiers);
    }
    PF_Wnd* fWindow;
    PF_Handler* fOther;
};

TEST_F(WndDragDropTest, ATargetUnregisteredWhileAnotherIsAskedIsNotAsked)
{
    Target second("second", 2);
    UnregisteringTarget first(fWindow.get(), &second);
    // The default info offers 0 and the default point is (0, 0), which gives the first entry its
    // numbers.
    const std::vector<std::string> firstOnly[] = {{"first op 0 at 0,0"}, {"first validate"}, {"first drop"}};
    for (int question = 0; question < 3; ++question) {
        SCOPED_TRACE(question);
        // Both are registered anew each round because the round before took the second one off.
        // The first must come first in the list, or the second would be asked before it is
        // removed.
        fWindow->RegisterDropTarget(&first, Kinds({PFDragItem::kText}));
        fWindow->RegisterDropTarget(&second, Kinds({PFDragItem::kText}));
        gCalls.clear();
        PFDragItemInfo info;
        if (question == 0)
            EXPECT_EQ(fWindow->_DropTargetDragOpForPoint(info, PF_Point(), 0), 0);
        else if (question == 1)
            EXPECT_FALSE(fWindow->_DropTargetValidateDrop(info, PF_Point(), 0));
        else
            EXPECT_FALSE(fWindow->_DropTargetDoDrop(info, PF_Point(), 0));
        EXPECT_EQ(gCalls, firstOnly[question]);
        // Only the first is left to remove, as the second went during the question.
        fWindow->UnregisterDropTarget(&first);
    }
}

TEST_F(WndDragDropTest, TargetsAreListedOnceAndTheLastOneGoingClearsTheTypes)
{
    Target a("a", 2), b("b", 2), stranger("s", 2);
    fWindow->RegisterDropTarget(&a, Kinds({PFDragItem::kText, PFDragItem::kFiles}));
    // A target that is already listed is neither listed again nor able to add types: kImage must
    // not show up below.
    fWindow->RegisterDropTarget(&a, Kinds({PFDragItem::kImage}));
    // Of these three types only x/y is new: text is there from the first target, and kind 9 is not
    // taken in. The null target after it adds neither itself nor its type.
    fWindow->RegisterDropTarget(&b, {{PFDragItem::kText, PF_String()}, {PFDragItem::kNamed, PF_String("x/y")}, {9, PF_String()}});
    fWindow->RegisterDropTarget(nullptr, Kinds({PFDragItem::kImage}));
    EXPECT_EQ(fWindow->DropTargets(), (std::vector<PF_Handler*> {&a, &b}));
    ASSERT_EQ(fWindow->DropTypes().size(), 3u);  // text, files, x/y
    EXPECT_EQ(fWindow->DropTypes()[2].fText, PF_String("x/y"));
    // Removing a target that was never registered has to leave the list as it is.
    fWindow->UnregisterDropTarget(&stranger);
    EXPECT_EQ(fWindow->DropTargets().size(), 2u);
    fWindow->UnregisterDropTarget(&a);
    fWindow->UnregisterDropTarget(&b);
    EXPECT_TRUE(fWindow->DropTargets().empty());
    EXPECT_TRUE(fWindow->DropTypes().empty());
}

TEST_F(WndDragDropTest, OneDragOutAtATimeFromBeginThroughEnd)
{
    Source declines(false), source, other;
    // A source that declines must leave the single slot free, or the next drag could not begin.
    EXPECT_FALSE(fWindow->HandleBeginDrag(&declines, PF_Point(1, 1), 0, nullptr));
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    ASSERT_TRUE(fWindow->HandleBeginDrag(&source, PF_Point(1, 1), 0, nullptr));
    EXPECT_EQ(PF_Wnd::fCurDragData, source.fPayload.get());
    EXPECT_EQ(PF_Wnd::fCurDragSource, &source);
    EXPECT_EQ(PF_Wnd::fCurDragSourceWin, fWindow.get());
    EXPECT_FALSE(fWindow->HandleBeginDrag(&other, PF_Point(1, 1), 0, nullptr));  // one at a time
    fWindow->HandleDragMoved(PF_Point(5, 6));
    // Ending needs no window, since the source is found through the static slot.
    PF_Wnd::HandleEndDrag(PF_Point(7, 8), 2);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"moved 5,6", "ended 2 own"}));
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_EQ(PF_Wnd::fCurDragSource, nullptr);
    EXPECT_TRUE(fWindow->HandleBeginDrag(&other, PF_Point(1, 1), 0, nullptr));  // at once again
    PF_Wnd::HandleEndDrag(PF_Point(), 0);
    // The static pointer to the source window must not outlive the window.
    fWindow.reset();
    EXPECT_EQ(PF_Wnd::fCurDragSourceWin, nullptr);
}

TEST_F(WndDragDropTest, APayloadOfNoKnownKindEndsAtOnceWithNoOperationOnTheNextDragMove)
{
    fWindow->Show();
    // Kind 9 gives the toolkit nothing to carry, so the drag can be prepared but not carried out.
    Source source(true, 9);
    ASSERT_TRUE(fWindow->HandleBeginDrag(&source, PF_Point(5, 5), 0, nullptr));
    Move(Content(), QPoint(6, 6));  // no button held: no drag yet
    EXPECT_NE(PF_Wnd::fCurDragData, nullptr);
    // With the button held, this move is the one that would start the toolkit's drag. The source
    // is told of the end with operation 0, so it can free its payload.
    Move(Content(), QPoint(7, 7), Qt::LeftButton);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"ended 0 own"}));
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_EQ(PF_Wnd::fCurDragSource, nullptr);
}

// A source that, while it is asked, lets another drag begin (a question it
// asks, say, during which another panel starts one).
class NestingSource : public Source {
public:
    NestingSource(PF_Wnd& window, Source& inner) : fWindow(window), fInner(inner) {}
    bool DragSourceBeginDrag(PF_Point where, unsigned modifiers, PF_DragData** out) override
    {
        // The inner drag begins completely before the outer source has made its payload, so the
        // slot is already taken when the outer one comes back with its own.
        fInnerBegan = fWindow.HandleBeginDrag(&fInner, where, modifiers, nullptr);
        return Source::DragSourceBeginDrag(where, modifiers, out);
    }
    PF_Wnd& fWindow;
    Source& fInner;
    bool fInnerBegan = false;
};

TEST_F(WndDragDropTest, ADragBegunWhileTheSourceIsAskedGoesBackToItsOwnSource)
{
    Source inner;
    NestingSource outer(*fWindow, inner);
    ASSERT_TRUE(fWindow->HandleBeginDrag(&outer, PF_Point(1, 1), 0, nullptr));
    EXPECT_TRUE(outer.fInnerBegan);
    // The outer drag replaces the inner one, and the inner source is told so with its own payload.
    // Had the end gone to the outer source, the entry would read " other" and the inner payload
    // would be left behind.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"ended 0 own"}));
    EXPECT_EQ(inner.fPayload, nullptr);
    EXPECT_EQ(PF_Wnd::fCurDragData, outer.fPayload.get());
    EXPECT_EQ(PF_Wnd::fCurDragSource, &outer);
    // The slot is static and outlasts the test, while the sources are locals, so a drag still open
    // has to be ended here.
    PF_Wnd::HandleEndDrag(PF_Point(), 0);
}

// A release before the drag moved on ends it, so that a later press and move
// drags nothing stale and another drag may begin.
TEST_F(WndDragDropTest, APreparedDragThatIsReleasedBeforeItMovesEndsWithNoOperation)
{
    fWindow->Show();
    Source source, next;
    ASSERT_TRUE(fWindow->HandleBeginDrag(&source, PF_Point(5, 5), 0, nullptr));
    // Released without any move in between, so the toolkit's drag has not started and can't report
    // the end itself.
    Release(Content(), QPoint(6, 6));
    EXPECT_EQ(gCalls, (std::vector<std::string> {"ended 0 own"}));
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_TRUE(fWindow->HandleBeginDrag(&next, PF_Point(5, 5), 0, nullptr));
    PF_Wnd::HandleEndDrag(PF_Point(), 0);
}

// A press with no other button held ends a prepared drag whose release went
// unseen (to a menu or question that opened meanwhile): the next move would
// drag it, and no other drag could begin. A second button pressed while the
// first is still held keeps it.
TEST_F(WndDragDropTest, APreparedDragWhoseReleaseWentUnseenEndsAtTheNextPress)
{
    fWindow->Show();
    Source source, next;
    ASSERT_TRUE(fWindow->HandleBeginDrag(&source, PF_Point(5, 5), 0, nullptr));
    // Built by hand so that the event can state the left button as still down next to the right
    // one being pressed. That state is what tells this press from the one further on.
    QMouseEvent second(QEvent::MouseButtonPress, QPointF(6, 6), QPointF(6, 6), Qt::RightButton,
                       Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Content(), &second);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_NE(PF_Wnd::fCurDragData, nullptr);
    Press(Content(), QPoint(7, 7));
    EXPECT_EQ(gCalls, (std::vector<std::string> {"ended 0 own"}));
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
    EXPECT_TRUE(fWindow->HandleBeginDrag(&next, PF_Point(5, 5), 0, nullptr));
    PF_Wnd::HandleEndDrag(PF_Point(), 0);
}

TEST_F(WndDragDropTest, FilesDroppedFromAnotherProgramReachTheWindowAfterTheDrop)
{
    fWindow->Show();
    const auto data = Files({"/tmp/a b.zavo", "/tmp/c.png"});
    Qt::DropAction action = Qt::IgnoreAction;
    // Without drop targets the window takes files as a link, even though a copy is offered too.
    EXPECT_TRUE(Enter(*data, QPoint(20, 30), Qt::CopyAction | Qt::LinkAction, &action));
    EXPECT_EQ(action, Qt::LinkAction);
    EXPECT_TRUE(Drop(*data, QPoint(40, 50)));
    EXPECT_TRUE(fWindow->fDropped.empty()) << "delivered from the loop, not inside the drop";
    WaitForFiles();
    EXPECT_EQ(fWindow->fDropped, (std::vector<std::string> {"/tmp/a b.zavo", "/tmp/c.png"}));
    // The position is that of the drop, (40, 50), not that of the enter at (20, 30).
    EXPECT_EQ(fWindow->fWhere.x, 40);
    EXPECT_EQ(fWindow->fWhere.y, 50);
    EXPECT_EQ(fWindow->fModifiers, 0);
}

TEST_F(WndDragDropTest, AWindowThatStartsClosingTakesNoDropAndGetsNoFilesDroppedJustBefore)
{
    fWindow->Show();
    const auto data = Files({"/tmp/a.zavo"});
    EXPECT_TRUE(Enter(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    // The drop is accepted, but its files still wait for the event loop when the window starts to
    // close.
    EXPECT_TRUE(Drop(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    // An event still runs (a question is up), so the close waits for it.
    fWindow->BeginEvent();
    // The window is now closing but still exists, and in this state it must give up the waiting
    // files and refuse new drags.
    fWindow->CloseWhenIdle();
    WaitForFiles();
    EXPECT_TRUE(fWindow->fDropped.empty());
    EXPECT_FALSE(Enter(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    EXPECT_FALSE(Drop(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    // This target would take a copy, and the log has to stay empty: a closing window refuses
    // before it asks its targets.
    Target target("t", kPFDragOperationCopy);
    fWindow->RegisterDropTarget(&target, Kinds({PFDragItem::kFiles}));
    EXPECT_FALSE(Enter(*data, QPoint(5, 5)));
    EXPECT_FALSE(Drop(*data, QPoint(5, 5)));
    EXPECT_TRUE(gCalls.empty());
    fWindow->UnregisterDropTarget(&target);
    // The event ending closes and deletes the window.
    fWindow.release()->EndEvent();
    // processEvents leaves objects passed to deleteLater alone, so they are deleted here
    // explicitly, before the application is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WndDragDropTest, AWindowAskedToCloseWhileItTakesDroppedFilesInClosesAfterTheDrop)
{
    fWindow = std::make_unique<ClosingWnd>();
    fWindow->Show();
    // This flag and the static one outlast a test, so the result of an earlier one has to be
    // wiped.
    gClosingWndDeleted = false;
    ClosingWnd::fDeletedDuringDrop = false;
    const auto data = Files({"/tmp/a.zavo"});
    EXPECT_TRUE(Enter(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    EXPECT_TRUE(Drop(*data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    // Released only after the drop, because Enter and Drop reach the view through fWindow. If the
    // unique_ptr kept the window, it would be deleted twice.
    FileWnd* window = fWindow.release();  // the close deletes it
    QElapsedTimer timer;
    timer.start();
    while (!gClosingWndDeleted && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(ClosingWnd::fDeletedDuringDrop);
    EXPECT_TRUE(gClosingWndDeleted);
    // Reached only if the close never came; the test has failed by then, and this keeps the window
    // from leaking.
    if (!gClosingWndDeleted)
        delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A drop target that asks its window to close while it takes the drop (a
// close that comes while the files are read behind a progress window).
class ClosingTarget : public Target {
public:
    explicit ClosingTarget(PF_Wnd& window) : Target("closing", 2), fWindow(window) {}
    bool DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned modifiers) override
    {
        fWindow.CloseWhenIdle();
        fDeletedDuringDrop = gClosingWndDeleted;
        return Target::DropTargetDoDrop(info, where, modifiers);
    }
    PF_Wnd& fWindow;
    // A plain member is enough here, since the target is not owned by the window and survives its
    // deletion.
    bool fDeletedDuringDrop = false;
};

TEST_F(WndDragDropTest, AWindowAskedToCloseWhileItsTargetTakesADropClosesAfterTheDrop)
{
    fWindow = std::make_unique<ClosingWnd>();
    fWindow->Show();
    gClosingWndDeleted = false;
    ClosingTarget target(*fWindow);
    fWindow->RegisterDropTarget(&target, Kinds({PFDragItem::kFiles}));
    const auto data = Files({"/tmp/a.zavo"});
    EXPECT_TRUE(Enter(*data, QPoint(5, 5)));
    EXPECT_TRUE(Drop(*data, QPoint(5, 5)));
    // Can be checked at once: targets are asked to take a drop inside the event itself, whereas a
    // window without targets gets its files later from the loop.
    EXPECT_FALSE(target.fDeletedDuringDrop);
    FileWnd* window = fWindow.release();  // the close deletes it
    QElapsedTimer timer;
    timer.start();
    while (!gClosingWndDeleted && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(gClosingWndDeleted);
    if (!gClosingWndDeleted)
        delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WndDragDropTest, DroppedNamesThatAreNotUtf8ReachTheWindowAsTheirBytes)
{
    fWindow->Show();
    QMimeData data;
    // Written as raw bytes because %FF is no valid UTF-8 and would not survive a trip through a
    // QString path. The web address in the middle is no local file and has to be left out of the
    // list.
    data.setData("text/uri-list", "file:///tmp/bad%FF%20name.png\r\nhttps://example.org/x\r\nfile:///tmp/%C3%A4.zavo\r\n");
    EXPECT_TRUE(Enter(data, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    EXPECT_TRUE(Drop(data, QPoint(5, 5)));
    WaitForFiles();
    // Each hex escape ends at the first character that is no hex digit, here the space and the
    // dot. A name going on with a letter from a to f would be swallowed into the escape.
    EXPECT_EQ(fWindow->fDropped, (std::vector<std::string> {"/tmp/bad\xff name.png", "/tmp/\xc3\xa4.zavo"}));
}

TEST_F(WndDragDropTest, OneRefusedFileRefusesTheWholeDropAndTextDropsDoNothing)
{
    fWindow->Show();
    fWindow->fRefused = "/tmp/c.png";
    // The temporary mime data lives until the end of the full expression, so it covers the whole
    // drop. The file that would be accepted comes first, so being accepted must not be enough to
    // deliver it.
    EXPECT_FALSE(Drop(*Files({"/tmp/a.zavo", "/tmp/c.png"}), QPoint(5, 5)));
    QMimeData text;
    text.setText("words");
    // Text is accepted on entering and on dropping even though the window has no use for it; what
    // counts is that no files come of it.
    EXPECT_TRUE(Enter(text, QPoint(5, 5), Qt::CopyAction | Qt::LinkAction));
    EXPECT_TRUE(Drop(text, QPoint(5, 5)));
    WaitForFiles();
    EXPECT_TRUE(fWindow->fDropped.empty());
}

TEST_F(WndDragDropTest, TargetsSeeEachTypeOfTheDragInOrderAndLeavingAsksOnceMoreWithNoOperation)
{
    fWindow->Show();
    Target target("t", 4);
    fWindow->RegisterDropTarget(&target, Kinds({PFDragItem::kFiles}));
    QMimeData data;
    data.setData("image/png", "png");
    data.setData("text/uri-list", "file:///tmp/x\r\n");
    data.setData("text/plain", "x");
    data.setData("application/x-zavo-layer", "layer");
    Qt::DropAction action = Qt::IgnoreAction;
    EXPECT_TRUE(Enter(data, QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, &action));
    // The target's answer 4 comes back to the toolkit as a move.
    EXPECT_EQ(action, Qt::MoveAction);
    // A reference to the target's record, which each further question overwrites, so the checks on
    // it have to come before the move and the leave below.
    const PFDragItemInfo& seen = target.fLastInfo;
    EXPECT_EQ(seen.fSource, nullptr);  // another program's drag
    // Copy and move together are 2 + 4 in the framework's numbers. Qt's own flags for the pair add
    // up to 3, so they have to be translated and not just cast.
    EXPECT_EQ(seen.fOperations, 6);
    ASSERT_EQ(seen.fItems.size(), 4u);
    EXPECT_EQ(seen.fItems[0].fKind, PFDragItem::kImage);
    EXPECT_EQ(seen.fItems[1].fKind, PFDragItem::kFiles);
    EXPECT_EQ(seen.fItems[2].fKind, PFDragItem::kText);
    EXPECT_EQ(seen.fItems[3].fKind, PFDragItem::kNamed);
    // A format without a kind of its own keeps its MIME name as the text, which is how targets
    // tell such types apart.
    EXPECT_EQ(seen.fItems[3].fText, PF_String("application/x-zavo-layer"));
    EXPECT_TRUE(MoveTo(data, QPoint(11, 21)));
    Leave();
    // A leave event carries no position, so the last question repeats the point of the move, (11,
    // 21), with 0 on offer.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"t op 6 at 10,20", "t op 6 at 11,21", "t op 0 at 11,21"}));
    ASSERT_NE(PF_Wnd::fCurDragItemInfo, nullptr);
    EXPECT_TRUE(PF_Wnd::fCurDragItemInfo->fItems.empty());
    fWindow->UnregisterDropTarget(&target);
}

TEST_F(WndDragDropTest, ADropGoesToTheTargetsAndATypeNoTargetTakesIsRefusedUnasked)
{
    fWindow->Show();
    Target refuses("r", 0, false, false), takes("t", 2);
    fWindow->RegisterDropTarget(&refuses, Kinds({PFDragItem::kText}));
    fWindow->RegisterDropTarget(&takes, Kinds({PFDragItem::kText}));
    QMimeData text;
    text.setText("words");
    EXPECT_TRUE(Enter(text, QPoint(1, 2)));
    gCalls.clear();
    EXPECT_TRUE(Drop(text, QPoint(1, 2)));
    // The drop starts again from the first target: the one that refused to validate is still asked
    // to take it, and its refusal passes the drop on to the next.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"r validate", "t validate", "r drop", "t drop"}));
    gCalls.clear();
    QMimeData other;
    other.setData("application/x-other", "?");
    // No target registered this format, so the refusal comes from the list of types alone.
    EXPECT_FALSE(Enter(other, QPoint(1, 2)));
    EXPECT_FALSE(Drop(other, QPoint(1, 2)));
    EXPECT_TRUE(gCalls.empty());
    fWindow->UnregisterDropTarget(&refuses);
    fWindow->UnregisterDropTarget(&takes);
}

// Notes the messages dropped on it.
class MessageView : public PF_View {
public:
    MessageView()
    {
        // Lies at the layer's corner and is as large as the layer, so a point inside the layer is
        // inside this view too.
        MoveTo(0, 0);
        SetShape(100, 100);
    }
    void OnMessageDrop(PF_Message* message, PF_Point where, unsigned int) override
    {
        gCalls.push_back("message " + std::to_string(message->fWhat) + " at " + std::to_string(where.x) + "," +
                         std::to_string(where.y));
    }
};

TEST_F(WndDragDropTest, ADraggedMessageDropsOnTheTopLayerAtTheNextReleaseUnlessAPressComesFirst)
{
    auto* layer = new PF_Layer;
    layer->SetShape(100, 100);
    // The offset shows in the expected point: a release at (30, 40) in the window arrives as (20,
    // 30) in the view.
    layer->SetLocation(10, 10);
    layer->AddChild(new MessageView);
    fWindow->AddLayer(layer);
    fWindow->Show();
    PF_Message dragged(42);
    struct Case {
        bool pressAfterStart;
        QPoint release;
        std::vector<std::string> calls;
    } cases[] = {
        {false, QPoint(30, 40), {"message 42 at 20,30"}},
        {true, QPoint(30, 40), {}},
        {false, QPoint(150, 150), {}},  // outside the top layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release.x());
        // The press has to come before the two fields are set, because a press clears the pending
        // flag, as the second case checks.
        Press(Content(), QPoint(20, 20));
        fWindow->fDraggedMessage = &dragged;
        fWindow->fMessageDragPending = true;
        if (c.pressAfterStart) {
            Press(Content(), QPoint(20, 20));
            EXPECT_FALSE(fWindow->fMessageDragPending);
        }
        gCalls.clear();
        Release(Content(), c.release);
        EXPECT_EQ(gCalls, c.calls);
        // The release uses up the pending drag even when it hits nothing, so a later release can't
        // deliver the message.
        EXPECT_FALSE(fWindow->fMessageDragPending);
    }
}

}  // namespace
