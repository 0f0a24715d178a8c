#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"

#include <cstdint>
#include <functional>

class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// The Random Line Width dialog: gives the selected points of the drawing
// layer widths between a minimum and a maximum percentage of the normal
// width, from smooth noise over the selection's bounding box, keyed at the
// layer's frame. Every change shows at once on a preview of the layer; OK
// keeps it as one undo step, Cancel restores the layer.
class RandomThickness : public PF_Dialog {
public:
    static float gMin;  // fractions of the normal width, kept while the application runs
    static float gMax;
    // Where seeds come from: the processor clock, or a test's numbers.
    static std::function<uint32_t()> gSeedSource;

    // Opens the dialog on the document's drawing layer (a vector layer, or a
    // frame-by-frame switch layer's active child) and runs it modally.
    static int Run(ZavoDoc* doc, PF_Wnd* owner);
    // The layer whose points get widths: the current layer, or the active
    // child of a frame-by-frame switch layer (the switch layer without one).
    static ZavoLayer* TargetLayer(ZavoDoc* doc);

    RandomThickness(PF_Wnd* owner, ZavoDoc* doc);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override;
    void OnEndDialog(int result) override;

    PF_TextControl* MinimumField() const { return fMinimum; }
    PF_TextControl* MaximumField() const { return fMaximum; }
    uint32_t Seed() const { return fSeed; }

private:
    void Apply();
    int KeyFrame(ZavoLayer* target) const;
    // Brings the fields into range; false when one had to change.
    bool CorrectRange();
    void TellOwner(int what);

    ZavoDoc* fDoc;  // not owned
    // The layer the preview was opened on: the panels stay usable while the
    // dialog runs, and another current layer or frame would take widths
    // that Cancel could not give back.
    HeldLayer fTarget;
    PF_TextControl* fMinimum = nullptr;  // in the dialog's tree
    PF_TextControl* fMaximum = nullptr;
    uint32_t fSeed;
    bool fPreviewing = false;  // the dialog opened a preview of its target
    // The target was the current layer itself, not a frame-by-frame switch
    // layer's child: it stays so when another layer is made current meanwhile.
    bool fKeyedInLayerTime;
};
