#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"

#include <array>
#include <unordered_set>

class AnimChannel;
class PF_CheckBox;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// Rescales keyframe times: the keys between a start and an end frame are
// spread over a new start and end, the keys after the end move by the change
// of the end, the keys before the start stay. It works on the channels ticked
// for the layer, or on every layer and the document's camera and markers.
// Nothing changes before OK, which records one undo step.
class ScaleKeysDlog : public PF_Dialog {
public:
    static constexpr int kWholeDocument = 6801;
    static constexpr int kMaxChannelBoxes = 250;
    static constexpr int kFrameLimit = 1000000;

    // Neither the document nor the layer (the document's current one) is owned.
    ScaleKeysDlog(PF_Wnd* owner, ZavoDoc* doc, ZavoLayer* layer);
    ~ScaleKeysDlog() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    // The keys of the layer's channels (and of its children with `recurse`),
    // with the start pair (start, new start) and the end pair (end, new end).
    // A channel that another row of this OK already rescaled is left alone.
    void RescaleLayer(ZavoLayer* layer, const int* startPair, const int* endPair, bool wholeDocument, bool recurse);
    // The keys of one channel whose own frames run `offset` ahead of the document's.
    static void RescaleChannel(AnimChannel* channel, const int* startPair, const int* endPair, int offset);
    // A field's number: 0 when there is none, held to +-1000000.
    static int ReadFrame(const char* text, bool* parsed = nullptr);

    PF_TextControl* StartField() const { return fStart; }
    PF_TextControl* NewStartField() const { return fNewStart; }
    PF_TextControl* EndField() const { return fEnd; }
    PF_TextControl* NewEndField() const { return fNewEnd; }
    PF_CheckBox* WholeDocumentBox() const { return fWholeDocument; }
    PF_CheckBox* ChannelBox(int index) const;

private:
    void BuildChannelList(PF_View* parent);
    int Duration() const;
    bool IsChannelTicked(int index) const;
    bool SkipsChannel(ZavoLayer* layer, int index, bool wholeDocument) const;
    std::array<AnimChannel*, 5> DocumentChannels() const;  // none without a document
    bool IsDocumentChannel(const AnimChannel* channel) const;
    void RescaleOnce(AnimChannel* channel, const int* startPair, const int* endPair, int offset);

    ZavoDoc* fDoc;      // not owned
    HeldLayer fLayer;
    PF_TextControl* fStart = nullptr;  // in the dialog's tree
    PF_TextControl* fNewStart = nullptr;
    PF_TextControl* fEnd = nullptr;
    PF_TextControl* fNewEnd = nullptr;
    PF_CheckBox* fWholeDocument = nullptr;
    std::array<PF_CheckBox*, kMaxChannelBoxes> fChannelBoxes{};
    // Rows overlap ("All Channels", a bone colour's row): each channel moves once per OK.
    std::unordered_set<const AnimChannel*> fRescaled;
};
