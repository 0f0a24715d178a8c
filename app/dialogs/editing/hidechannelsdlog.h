#pragma once
#include "pf_dialog.h"
#include "zavolayerchannel.h"

#include <vector>

class PF_DeletionWatch;
class PF_LayoutView;
class PF_SegmentedButton;
class TimelineWnd;
class ZavoDoc;
class ZavoLayer;

// The timeline channels dialog: per kind of channel, whether the timeline
// shows its row always (On), never (Off) or only when it is animated (Auto).
// The choice is the process-wide table of the timeline (TimelineChannelShow),
// keyed by channel identifier. Apply shows the choice at once; Cancel puts
// back what the table held when the dialog opened, even after Apply.
class HideChannelsDlog : public PF_Dialog {
public:
    static constexpr int kMaxRows = 250;

    // Builds the list from the current layer and every other selected layer,
    // runs the dialog modally and answers its end code.
    static int Run(TimelineWnd* timeline, ZavoDoc* doc);
    // Appends the layer's channel descriptions not yet in the list (by id).
    static void BuildChannelList(ZavoLayer* layer, std::vector<ZavoLayerChannel>& list);
    // The rows a run of `count` channels fills per column.
    static int RowsPerColumn(int count) { return count < 16 ? 5 : count / 4 + 1; }

    HideChannelsDlog(PF_Wnd* owner, TimelineWnd* timeline, const std::vector<ZavoLayerChannel>& channels);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    void OnEndDialog(int endCode) override;

    // For tests: the rows shown, in order, with their controls.
    struct Row {
        int channelID;
        int opened;                    // the table's value when the dialog opened
        PF_SegmentedButton* control;   // in the dialog's tree
    };
    const std::vector<Row>& Rows() const { return fRows; }

private:
    void LayOut(const std::vector<ZavoLayerChannel>& channels);
    void AddRun(PF_LayoutView* rows, const std::vector<ZavoLayerChannel>& channels, size_t start, size_t end);
    void SetAll(int segment);
    void TellTimeline();
    void PutBackOpened();

    TimelineWnd* fTimeline;  // not owned; may be null
    const PF_DeletionWatch* fTimelineWatch = nullptr;  // Run's watch on fTimeline; none outside Run
    std::vector<Row> fRows;
    bool fPutBack = false;  // a cancel has put the opening values back
};
