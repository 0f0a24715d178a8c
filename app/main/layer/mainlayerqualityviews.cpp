/*
 * Lets the display quality pop-up work on the main layer's canvas views, reading the layer's
 * fields afresh on each call so that a change of current view needs no notice here.
 */
#include "mainlayerqualityviews.h"

#include "mainlayer.h"
#include "zavoview.h"

namespace {

class MainLayerQualityViews : public DisplayPopup::Views {
public:
    explicit MainLayerQualityViews(MainLayer* layer) : fLayer(layer) {}

    bool HasCurrentView() const override { return fLayer->fCurView != nullptr; }
    // Ask HasCurrentView first: this and the setter use fCurView without a null check.
    unsigned int CurrentViewFlags() const override { return fLayer->fCurView->QualityFlags(); }
    void SetCurrentViewFlags(unsigned int flags) override { fLayer->fCurView->SetQualityFlags(flags); }
    bool HasSecondView() const override { return fLayer->fViews[1] != nullptr; }
    PF_Wnd* OwnerWindow() const override { return fLayer->Window(); }

private:
    MainLayer* fLayer;  // not owned; owns the pop-up through its quality button
};

}  // namespace

std::unique_ptr<DisplayPopup::Views> MakeMainLayerQualityViews(MainLayer* layer)
{
    return std::make_unique<MainLayerQualityViews>(layer);
}
