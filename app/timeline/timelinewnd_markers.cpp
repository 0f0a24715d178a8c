// TimelineWnd: adding and editing markers of the document and of layers.
#include "timelinewnd.h"

#include "animstring.h"
#include "markerdlog.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "saturatedframe.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

void TimelineWnd::EditMarker(PF_Message* message)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    // A double click names the layer of the markers row it hit: with several
    // layers on the timeline that need not be the current one.
    if (layer && message->HasKey("layer"))
        layer = fDoc->LayerByUUID(message->GetString("layer").Buffer());
    if (!layer)
        return;
    int layerFrame = Saturated(static_cast<long long>(fDoc->CurrentFrame()) + layer->TotalTimingOffset());
    int docFrame = fDoc->CurrentFrame();
    if (message->HasKey("frame"))
        layerFrame = docFrame = message->GetInt("frame");
    AnimString& layerMarkers = layer->fTimelineMarkers;
    AnimString& docMarkers = fDoc->fTimelineMarkers;
    PF_String text;
    bool documentWide = true;
    if (layerMarkers.HasKey(layerFrame)) {
        text = layerMarkers.GetValue(layerFrame);
        documentWide = false;
    } else if (docMarkers.HasKey(docFrame)) {
        text = docMarkers.GetValue(docFrame);
    }
    const bool fromRow = message->HasKey("global_marker");
    if (fromRow) {
        documentWide = message->GetBool("global_marker");
        if (documentWide && docMarkers.HasKey(docFrame))
            text = docMarkers.GetValue(docFrame);
    }
    PF_Wnd* window = PF_View::Layer() ? PF_View::Layer()->Window() : nullptr;
    ZavoDoc* doc = fDoc;
    const PF_String uuid(layer->UUID());
    // The dialog's window deletes it when the run ends.
    auto* dialog = new MarkerDlog(window, &text, fromRow ? nullptr : &documentWide);
    // A tab closed meanwhile may have taken the panel with it: the answer
    // then goes nowhere.
    const PF_DeletionWatch self(this);
    if (dialog->DoModal() != -1007 || self.Gone() || fDoc != doc)
        return;
    // Floating panels keep working while the dialog runs: a layer deleted
    // meanwhile took its markers with it, the document's stay.
    layer = fDoc->LayerByUUID(uuid.Buffer());
    if (!layer && !documentWide)
        return;
    fDoc->SetDirty();
    fDoc->PrepUndo(nullptr, layer ? layer : fDoc->SelLayer(), true);
    if (documentWide) {
        const bool added = !docMarkers.HasKey(docFrame);
        docMarkers.SetValue(docFrame, text.Buffer());
        if (added) {
            InterpSetting s;
            docMarkers.GetKeyInterp(docFrame, s);
            s.tags = (s.tags & ~15) | 3;
            docMarkers.SetKeyInterp(docFrame, s);
        }
    } else {
        layer->fTimelineMarkers.SetValue(layerFrame, text.Buffer());
    }
    UpdatePalette(false);
    InitBackground();
    RefreshPanel();
    SendToWindow(AppMessage::kRedrawViews);
    SendToWindow(AppMessage::kRefreshMainLayer);
}
