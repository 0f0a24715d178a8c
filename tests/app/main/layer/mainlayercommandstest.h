#pragma once
// The main layer's commands on the offscreen harness: a document window whose
// main layer logs the messages it sends itself, and small documents built in
// code.
#include "pf_messageids.h"
#include "zavocommands.h"
#include "zavowndtest.h"

#include "animstring.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "pf_notificationcenter.h"
#include "switchlayer.h"

#include <set>

// The commands the tests watch for, as the main layer sends them to itself.
inline const std::set<int> kWatched = {AppMessage::kCurrentFrameChanged,
                                       MainCommand::kPlayStop,
                                       MainCommand::kPlayOrStop,
                                       MainCommand::kPlayStepForward,
                                       MainCommand::kNewFrame,
                                       MainCommand::kActivatePreviousTool,
                                       MainCommand::kPasteImage,
                                       PF_MessageId::kFileOpen,
                                       MainCommand::kImportAny,
                                       MainCommand::kImportImage,
                                       MainCommand::kEditClear,
                                       MainCommand::kEditSelectNone,
                                       MainCommand::kEditSelectConnected,
                                       MainCommand::kWindowLayers,
                                       21400,
                                       21401};

class LoggingLayer : public MainLayer {
public:
    using MainLayer::MainLayer;
    void HandleMessage(PF_Message* message) override
    {
        const int what = message->fWhat;
        if (kWatched.count(what)) {
            std::string line = "layer " + std::to_string(what);
            if (message->HasKey("clipboard"))
                line += std::string(" clipboard ") + message->GetString("clipboard").Buffer();
            if (what == PF_MessageId::kFileOpen)
                line += std::string(" ") + message->GetString("path").Buffer();
            gLog.push_back(line);
            fMessages.push_back(*message);
        }
        if (what == MainCommand::kImportImage || what == MainCommand::kImportAny || what == PF_MessageId::kFileOpen)
            return;  // the imports and opens are the window's; only their asking is tested
        MainLayer::HandleMessage(message);
    }
    void ActivateTool(ToolScript* tool) override
    {
        gLog.push_back(std::string("tool ") + (tool ? tool->fTableName.Buffer() : "none"));
        MainLayer::ActivateTool(tool);
    }
    std::vector<PF_Message> fMessages;
};

class CommandWnd : public TestWnd {
public:
    using TestWnd::TestWnd;

protected:
    MainLayer* MakeMainLayer(PF_Rect rect) override { return new LoggingLayer(rect); }
};

// A timeline that has `fSelectedKeys` selected keys and logs what it is told.
class KeyTimeline : public RecordingTimeline {
public:
    void HandleCommand(int what) override { gLog.push_back("timeline " + std::to_string(what)); }
    int CountSelectedKeys() const override { return fSelectedKeys; }
    bool SelectedKeyRange(int* first, int* last) const override
    {
        if (fSelectedKeys == 0)
            return false;
        *first = fFirst;
        *last = fLast;
        return true;
    }
    void DeselectAllKeys() override { gLog.push_back("timeline deselect"); }
    int fSelectedKeys = 0;
    int fFirst = 0;
    int fLast = 0;
};

// A frame-by-frame switch layer with the drawings "Layer 1" and "Layer 2",
// keyed at frames 12 and 14, current in the document.
inline SwitchLayer* FlipBook(ZavoDoc* doc)
{
    auto* book = static_cast<SwitchLayer*>(ZavoLayer::CreateLayer(LT_SWITCH));
    book->SetDoc(doc);
    book->SetFBFLayer(true);
    doc->AddLayer(book);
    for (const char* name : {"Layer 1", "Layer 2"}) {
        ZavoLayer* drawing = ZavoLayer::CreateLayer(LT_VECTOR);
        drawing->SetDoc(doc);
        drawing->SetName(name);
        book->AddLayer(drawing);
    }
    book->SwitchValues()->SetValue(0, "Layer 1");
    book->SwitchValues()->SetValue(12, "Layer 1");
    book->SwitchValues()->SetValue(14, "Layer 2");
    doc->SetSelLayer(book, false, true);
    return book;
}

class NoticeCounter : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class MainLayerCommandsTest : public ZavoWndTest {
protected:
    void OpenCommandWindow()
    {
        fWindow = new CommandWnd(PF_Rect(0, 0, 1023, 767));
        fWindow->Show();
    }
    LoggingLayer* Logger() const { return static_cast<LoggingLayer*>(Layer()); }
    ZavoDoc* NewDocument()
    {
        Send(MainCommand::kFileNew);
        return Window()->CurrentDocument();
    }
    void Command(int what)
    {
        PF_Message message(what);
        Layer()->HandleMessage(&message);
    }
    MeshLayer* FirstVectorLayer() const { return static_cast<MeshLayer*>(Window()->CurrentDocument()->Layer(0)); }

    // A curve through the points; closed when asked.
    static void AddCurve(M_Mesh& mesh, const std::vector<PF_Vector2>& points, bool closed)
    {
        PF_Vector2 first = points[0];
        mesh.AddLonePoint(first, 0);
        for (size_t i = 1; i < points.size(); ++i) {
            PF_Vector2 p = points[i];
            mesh.AppendPoint(p, 0);
        }
        if (closed)
            mesh.Curve(mesh.CountCurves() - 1)->fClosed = true;
    }
    static void SelectPoints(M_Mesh& mesh, std::initializer_list<int> ids)
    {
        for (int i = 0; i < mesh.CountPoints(); ++i)
            mesh.Point(i)->fSelected = false;
        for (int id : ids)
            mesh.Point(id)->fSelected = true;
    }
    // The skeleton of a new bone layer at the top of the document, the current layer.
    M_Skeleton* CurrentBoneLayersSkeleton(ZavoDoc* doc)
    {
        auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        bones->SetDoc(doc);
        doc->AddLayer(bones);
        doc->SetSelLayer(bones, false, true);
        return bones->Skeleton();
    }
    // A bone layer named `name` at the top of the document, holding a new
    // vector layer that becomes the current layer; the bone layer has one bone.
    MeshLayer* VectorLayerInBoneLayer(ZavoDoc* doc, const char* name)
    {
        auto* bones = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        bones->SetName(name);
        bones->SetDoc(doc);
        bones->Skeleton()->AddBone(0);
        doc->AddLayer(bones);
        auto* vector = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
        vector->SetDoc(doc);
        vector->SetName("Drawing");
        bones->AddLayer(vector);
        doc->SetSelLayer(vector, false, true);
        return vector;
    }
};
