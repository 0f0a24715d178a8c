// The small dialogs lay their rows out one below the other: no two of their
// controls share a pixel, so redrawing one control never erases the edge of
// its neighbour.
#include "animgifpopup.h"
#include "audioleveldlog.h"
#include "bonelayer.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "pf_baseimage.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_qtapplication_fixture.h"
#include "smartdialdlog.h"
#include "synclayerrefdlog.h"
#include "tracedlog.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The controls of a view tree (its leaves), in window-layer coordinates.
void CollectControls(PF_View* view, std::vector<PF_View*>& controls)
{
    // Recursion ends at a view without children, and that view alone is collected. Containers are
    // left out because their frames enclose those of their children and would count as overlaps in
    // any layout.
    if (view->Children().empty()) {
        controls.push_back(view);
        return;
    }
    for (PF_View* child : view->Children())
        CollectControls(child, controls);
}

bool Overlap(const PF_Rect& a, const PF_Rect& b)
{
    // Both edges belong to a rectangle, hence <= and not <: columns 0 to 10 and 10 to 20 share
    // column 10 and overlap, while 0 to 10 and 11 to 20 do not.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

class DialogRowsTest : public PF_QtApplicationTest {
protected:
    ImageLayer* AddPicture()
    {
        PF_BaseImage picture;
        EXPECT_EQ(picture.Initialize(40, 30, 32), PF_BaseImage::kOK);
        PF_ImageOps::Clear(&picture, rgb_color{255, 255, 255, 255});
        const std::string path = At("picture.png");
        EXPECT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), 0);
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        layer->SetSourceImage(path.c_str());
        return layer;
    }
    BoneLayer* AddDial()
    {
        auto* layer = new BoneLayer;
        fDoc.AddLayer(layer);
        layer->Skeleton()->AddBone(0)->SetName("Arm");
        layer->Skeleton()->AddBone(0)->SetName("Dial");
        return layer;
    }

    ZavoDoc fDoc;
    SyncLayerRefOptions fSyncOptions;
};

}  // namespace

TEST_F(DialogRowsTest, NoTwoControlsOfASmallDialogShareAPixel)
{
    // The dialogs are made by functions rather than up front, so AddDial and AddPicture add their
    // layers to fDoc when the loop reaches their case, and each dialog is destroyed before the
    // next is built.
    const struct {
        const char* name;
        std::function<PF_Dialog*()> make;
    } kDialogs[] = {
        {"audio level", [this] { return new AudioLevelDlog(nullptr, &fDoc); }},
        {"reference update options", [this] { return new SyncLayerRefDlog(nullptr, nullptr, &fSyncOptions); }},
        {"smart dial", [this] { return new SmartDialDlog(nullptr, &fDoc, AddDial(), 1, [] {}); }},
        {"trace", [this] { return new TraceDlog(&fDoc, AddPicture(), nullptr); }},
        {"animated GIF options", [] { return new AnimGIFPopup(nullptr); }},
    };
    for (const auto& d : kDialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<PF_Dialog> dialog(d.make());
        // The frames compared below are those this layout gives the controls, so it has to come
        // before they are collected.
        dialog->DoLayout();
        std::vector<PF_View*> controls;
        for (PF_View* view : dialog->Views())
            CollectControls(view, controls);
        // Without this check a dialog that yielded no controls would pass, since the pair loop
        // would have nothing to compare.
        ASSERT_GT(controls.size(), 2u);
        for (size_t i = 0; i < controls.size(); ++i) {
            // Starting at i + 1 compares each pair once and keeps a control from being compared
            // with itself, which would overlap.
            for (size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(Overlap(controls[i]->LayerFrame(), controls[j]->LayerFrame()))
                    << controls[i]->ClassName() << " " << i << " and " << controls[j]->ClassName() << " " << j;
            }
        }
    }
}
