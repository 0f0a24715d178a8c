#pragma once
// The document window on the offscreen harness with recording stand-ins: an
// application object, a main layer and panels that log what reaches them.
#include "mainlayer.h"
#include "pf_dockingview.h"
#include "pf_menu.h"
#include "pf_alert.h"
#include "pf_alert_qt.h"
#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_notificationcenter.h"
#include "pf_progressdialog.h"
#include "pf_qtapplication_fixture.h"
#include "pf_screen.h"
#include "pf_stringlist.h"
#include "pf_vector3.h"
#include "pf_contentview_qt.h"
#include "toolscript.h"
#include "xgraphics.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoglobals.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// What the stand-ins saw, in order.
inline std::vector<std::string> gLog;

// Keeps the order, so {"app 5", "drop"} becomes "app 5, drop". An empty list gives an empty text,
// which lets a test check that nothing was logged.
inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return text;
}

class RecordingApp : public PF_App {
public:
    RecordingApp() : PF_App("Zavo", nullptr, false) {}
    // Commands end here: they are logged and not passed on to PF_App.
    void HandleMessage(PF_Message* message) override { gLog.push_back("app " + std::to_string(message->fWhat)); }
};

// Logs the commands the window hands down, the tools it activates and the
// files dropped on it.
class RecordingLayer : public MainLayer {
public:
    using MainLayer::MainLayer;
    void HandleMessage(PF_Message* message) override
    {
        const int what = message->fWhat;
        // Only these codes are logged, so other traffic does not disturb the expected lines. Both
        // ranges include their ends: 21599 is logged, 21600 is not.
        if (what == AppMessage::kCurrentFrameChanged || what == MainCommand::kPlayStop ||
            (what >= 21400 && what <= 21599) || (what >= -40000 && what <= -30000))
            gLog.push_back("layer " + std::to_string(what));
        // Every message still reaches the real layer. Logging comes first, so whatever the command
        // causes stands after it in the log.
        MainLayer::HandleMessage(message);
    }
    void ActivateTool(ToolScript* tool) override
    {
        // A null tool is passed on without a line, since there is no name to log.
        if (tool)
            gLog.push_back(std::string("tool ") + tool->fTableName.Buffer());
        MainLayer::ActivateTool(tool);
    }
    void OnFileDrop(PF_StringList& paths, PF_Point, unsigned int) override
    {
        // One drop makes one line however many files it brings, such as "drop /a /b". The base
        // method is not called, so MainLayer's own drop handling does not run.
        std::string line = "drop";
        for (int i = 0; i < paths.Count(); ++i)
            line += std::string(" ") + paths[i];
        gLog.push_back(line);
    }
};

class TestWnd : public ZavoWnd {
public:
    explicit TestWnd(PF_Rect frame) : ZavoWnd(nullptr, frame) {}
    // Returns the member itself, so tools a test adds to fTools are seen at the next call. The
    // pointers are not deleted here.
    const std::vector<ToolScript*>& PaletteTools() const override { return fTools; }
    void OpenFile(const char* path, bool reopen) override
    {
        // rfind from position 0 matches only at the start of the path. "/nowhere/a" is logged as
        // "open /nowhere/a" and not opened, while "/tmp/nowhere/a" goes to the real method.
        if (std::string(path).rfind("/nowhere/", 0) == 0)
            gLog.push_back(std::string("open ") + path);
        else
            ZavoWnd::OpenFile(path, reopen);
    }
    std::vector<ToolScript*> fTools;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new RecordingLayer(rect); }
};

class RecordingPanel : public ZavoTimelinePanel {
public:
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    bool CloseOK() override
    {
        // Counts each question, so a test can tell how often the window asked as well as refuse
        // through fMayClose.
        ++fCloseQuestions;
        return fMayClose;
    }
    // Sets a flag and deletes nothing, so the test can still inspect the panel afterwards.
    void Close() override { fClosed = true; }
    void AddKey(int what) override { gLog.push_back("timeline " + std::to_string(what)); }
    bool IsKeyframePanelOpen() const override { return false; }
    bool IsDocked() const override { return false; }
    int Height() const override { return 0; }
    bool fMayClose = true;
    int fCloseQuestions = 0;
    bool fClosed = false;
};
using RecordingTimeline = RecordingPanel;

// Tabs whose bar puts each new document at `fInsertAt` (the end when -1).
class RecordingTabs : public ZavoDocumentTabsPanel {
public:
    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    void Close() override {}
    void AddDocument(ZavoDoc* doc) override
    {
        // fDocs keeps the order of adding, and fOrder holds, for each tab from the left, an index
        // into fDocs. With fInsertAt 0, three documents give the orders 0, then 1 0, then 2 1 0.
        fDocs.push_back(doc);
        const int position = static_cast<int>(fDocs.size()) - 1;
        // fInsertAt may be at most the present number of tabs; a larger value would step past the
        // end of fOrder.
        fOrder.insert(fInsertAt < 0 ? fOrder.end() : fOrder.begin() + fInsertAt, position);
    }
    // Removal is not tracked, so positions of documents added earlier stay as they were.
    void RemoveDocument(ZavoDoc*) override {}
    int DocumentPosition(ZavoDoc* doc) const override
    {
        const auto found = std::find(fDocs.begin(), fDocs.end(), doc);
        return found == fDocs.end() ? -1 : static_cast<int>(found - fDocs.begin());
    }
    // The inverse of KeyAtPosition. In the order 2 1 0, the document at position 0 is shown by tab
    // 2, and tab 0 gives position 2.
    int TabShowing(int position) const override
    {
        const auto found = std::find(fOrder.begin(), fOrder.end(), position);
        return found == fOrder.end() ? -1 : static_cast<int>(found - fOrder.begin());
    }
    int KeyAtPosition(int tab) const override
    {
        // The range is checked before the cast, which would turn a negative tab into a huge index.
        return tab >= 0 && tab < static_cast<int>(fOrder.size()) ? fOrder[static_cast<size_t>(tab)] : -1;
    }
    void ActivateTab(int) override {}
    void MoveTab(int, int) override {}
    void SetTabLabel(int, const char*) override {}
    bool ShowsExcessTabsMenu() const override { return false; }
    int VisibleTabs() const override { return static_cast<int>(fOrder.size()); }
    int Height() const override { return 0; }
    std::vector<ZavoDoc*> fDocs;
    std::vector<int> fOrder;
    int fInsertAt = -1;
};

// A layers panel (and any other panel) that logs what the window tells it.
class RecordingLayers : public ZavoLayersPanel {
public:
    explicit RecordingLayers(const char* name) : fName(name) {}
    void SetDoc(ZavoDoc* doc, bool binding) override
    {
        // The name in front tells several panels apart in the one log. A null document is written
        // as "none".
        gLog.push_back(fName + " doc " + (doc ? doc->Name().Buffer() : "none") + (binding ? " bound" : ""));
    }
    void Refresh(int command) override { gLog.push_back(fName + " refresh " + std::to_string(command)); }
    void Close() override { gLog.push_back(fName + " closed"); }
    bool IsLayerCompsOpen() const override { return false; }
    PF_String FilterText() const override { return fFilter; }
    void SetFilterText(const char* text) override { fFilter = text; }
    bool FilterToggle() const override { return fToggle; }
    void SetFilterToggle(bool on) override { fToggle = on; }
    PF_String ActiveColumn() override
    {
        // The first read without a column settles on "Name" and stores it. Setting an empty
        // identifier therefore also leads back to "Name".
        if (fColumn.IsEmpty())
            fColumn = "Name";
        return fColumn;
    }
    void SetActiveColumn(const char* identifier) override { fColumn = identifier; }
    std::string fName;
    PF_String fFilter;
    bool fToggle = false;
    PF_String fColumn;
};

class NoticeLog : public PF_Handler {
public:
    // Records any message without looking at its code, so the codes it is registered for decide
    // what is collected. The list's length is the number of notices.
    void HandleMessage(PF_Message* message) override { fCompleted.push_back(message->GetBool("Completed")); }
    std::vector<bool> fCompleted;
};

// A panel of a class name that docks into a group.
class NamedPanel : public PF_DockingView {
public:
    NamedPanel(const char* name, const char* group)
        : PF_DockingView(name, PF_Rect(0, 0, 99, 99), true, 6, nullptr, name), fName(name)
    {
        SetTabGroupName(group);
    }
    const char* ClassName() const override { return fName; }

private:
    // Only the pointer is kept, so the name must outlive the panel, as a string literal does.
    const char* fName;
};

class ZavoWndTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Setting the hook returns the former one, which TearDown puts back. It has to be taken
        // before the next line installs other alerts.
        fPreviousAlerts = PF_SetAlertHook(nullptr);
        PFi_InstallQtAlerts();  // alerts run as the program's own, answered from the queue
        // Clears what an earlier test left in the globals. The two flags below must follow it, or
        // the fresh values would overwrite them.
        ZavoGlobals::AssignFreshValues();
        ZavoGlobals::ShowPlayContolsAndViewSettings = true;
        ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
        gLog.clear();
        fApp = std::make_unique<RecordingApp>();
    }
    void TearDown() override
    {
        // The window goes while the application it works with still exists.
        CloseWindow();
        fApp.reset();
        ZavoGlobals::AssignFreshValues();
        PF_SetAlertHook(fPreviousAlerts);
        PF_QtApplicationTest::TearDown();
    }

    void OpenWindow()
    {
        // The fixture owns this plain pointer until CloseWindow; a second call without closing
        // would lose the first window.
        fWindow = new TestWnd(PF_Rect(0, 0, 1023, 767));
        fWindow->Show();
    }
    void CloseWindow()
    {
        // A test may close the window itself, and TearDown then calls this again with nothing left
        // to do.
        if (!fWindow)
            return;
        // Without unsaved changes no document has a reason to ask about saving while the window
        // goes.
        for (int i = 0; i < fWindow->DocumentCount(); ++i)
            fWindow->DocumentAt(i)->fDirty = false;
        fWindow->fTimelineWnd = nullptr;
        fWindow->fDocumentTabWnd = nullptr;
        fWindow->fExporterWnd = nullptr;
        fWindow->fBatchExportWnd = nullptr;
        delete fWindow;
        fWindow = nullptr;
    }
    TestWnd* Window() const { return fWindow; }
    MainLayer* Layer() const { return fWindow->fMainLayer; }
    void Send(int what)
    {
        // The message lives on the stack for the length of the call, so the handling is finished
        // or handed on when Send returns.
        PF_Message message(what);
        fWindow->HandleMessage(&message);
    }
    // As a menu command: to the main layer first.
    void SendToLayer(int what)
    {
        PF_Message message(what);
        Layer()->HandleMessage(&message);
    }
    std::string Title() const
    {
        // The widget's title as it was set; Qt leaves a "[*]" placeholder in it and resolves that
        // only in the title given to the window.
        return static_cast<QWidget*>(fWindow->fSystemWindow)->windowTitle().toStdString();
    }
    // The title as the window system is given it to show.
    std::string ShownTitle() const
    {
        const QWindow* shown = static_cast<QWidget*>(fWindow->fSystemWindow)->windowHandle();
        // A widget has no window handle until its native window is created; the result is then
        // empty.
        return shown ? shown->title().toStdString() : std::string();
    }
    std::string MarkerFolder() const
    {
        return PF_App::gApp->AppPrefsDir().Buffer();
    }
    QMenuBar* NativeBar() const
    {
        // A replaced bar is hidden until the loop deletes it.
        for (QMenuBar* bar : static_cast<QWidget*>(fWindow->fSystemWindow)->findChildren<QMenuBar*>()) {
            // Asks isHidden and not isVisible, because a bar in a window that is not on screen is
            // not visible either but still counts.
            if (!bar->isHidden())
                return bar;
        }
        return nullptr;
    }
    static QAction* FindNative(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions()) {
            // An action without the property would read as command 0, so its presence is checked
            // first. Submenus are not searched.
            if (action->property("pfCommand").isValid() && action->property("pfCommand").toInt() == command)
                return action;
        }
        return nullptr;
    }
    // The View menu's document entries: "command name", in menu order.
    std::string Entries() const
    {
        std::vector<std::string> entries;
        const PF_Menu* view = Layer()->fViewMenu;
        for (int i = 0; i < view->CountItems(); ++i) {
            const PF_MenuItem* item = view->ItemAt(i);
            // The upper bound is excluded, so the entries are the 48 codes 21300 to 21347.
            if (item->fCommand >= 21300 && item->fCommand < 21348)
                entries.push_back(std::to_string(item->fCommand) + " " + item->fText.Buffer());
        }
        return Joined(entries);
    }
    std::string NativeEntries() const
    {
        std::vector<std::string> entries;
        // The menu is taken by place, the seventh on the bar, so a menu added before it shifts
        // this index. A visible bar must exist.
        QMenu* view = NativeBar()->actions().at(6)->menu();
        for (QAction* action : view->actions()) {
            // A missing property reads as 0, which lies outside the range and is skipped.
            const int command = action->property("pfCommand").toInt();
            if (command >= 21300 && command < 21348)
                entries.push_back(std::to_string(command) + " " + action->text().toStdString());
        }
        return Joined(entries);
    }
    bool SaveCurrentDocument(const std::string& path)
    {
        // Goes straight to the controller, with no save panel, and the path's extension decides
        // the format. The result says whether the save succeeded.
        return ZavoDocController::sharedController()->saveDocument(
            fWindow->CurrentDocument(), nullptr, path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), "",
            false, nullptr, 0, false, nullptr);
    }
    // The layer point under a view pixel: the ray from the pixel's world point
    // along the viewing axis meets the layer's plane; then back through the
    // layer's matrix.
    static PF_Vector2 RayPlane(ZavoView& view, PF_Point pixel, const PF_Matrix& m)
    {
        XGraphics& graphics = *view.Graphics();
        graphics.BeginDraw();
        PF_Vector2 s;
        graphics.ScreenToWorld(pixel, s);
        // Elements 0 to 2 and 4 to 6 are the layer's two axes in world space, and 12 to 14 its
        // origin.
        const float* q = m.m;
        const PF_Vector3 origin(q[12], q[13], q[14]);
        const PF_Vector3 u(q[0], q[1], q[2]), v(q[4], q[5], q[6]);
        // The cross product of the axes is the plane's normal. Its z must not be zero: a layer
        // seen edge-on has no single meeting point, and the division below would fail.
        const PF_Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        // The ray (s.x, s.y, t) meets n . (p - origin) = 0.
        const double t = (static_cast<double>(n.x) * (origin.x - s.x) + static_cast<double>(n.y) * (origin.y - s.y) +
                          static_cast<double>(n.z) * origin.z) /
                         n.z;
        // Solve a*u + b*v = p - origin for the layer coordinates a and b.
        const double px = s.x - origin.x, py = s.y - origin.y, pz = t - origin.z;
        // The axes need be neither of unit length nor at right angles, so the two coordinates come
        // from the dot products as a pair of equations.
        const double uu = u.x * u.x + u.y * u.y + u.z * u.z, vv = v.x * v.x + v.y * v.y + v.z * v.z;
        const double uv = u.x * v.x + u.y * v.y + u.z * v.z;
        const double pu = px * u.x + py * u.y + pz * u.z, pv = px * v.x + py * v.y + pz * v.z;
        // Zero when the axes are parallel or one has no length, so the matrix must span a plane.
        const double det = uu * vv - uv * uv;
        // With u (2,0,0), v (0,1,0), origin (10,20,0) and world point (14,23), t is 0 and the
        // offset is (4,3,0). Then uu is 4, vv 1, uv 0, pu 8, pv 3 and det 4, which gives the layer
        // point (2, 3).
        return PF_Vector2(static_cast<float>((pu * vv - pv * uv) / det), static_cast<float>((pv * uu - pu * uv) / det));
    }

    std::unique_ptr<RecordingApp> fApp;
    // Null while no window is open; Layer, Send and the title methods need an open one.
    TestWnd* fWindow = nullptr;
    PF_AlertHook fPreviousAlerts = nullptr;
};
