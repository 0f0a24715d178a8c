// The reference update options: the caller's defaults shown, OK copying the
// boxes back and Cancel leaving the record alone.
#include "synclayerrefdlog.h"

#include "pf_checkbox.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"

#include <gtest/gtest.h>

namespace {

class SyncLayerRefDlogTest : public PF_QtApplicationTest {};

// Compares the four flags one by one, so a single box copied wrongly is enough to make a test
// fail.
bool Same(const SyncLayerRefOptions& a, const SyncLayerRefOptions& b)
{
    return a.addMissingLayers == b.addMissingLayers && a.removeMissingLayers == b.removeMissingLayers &&
           a.replaceMismatchedVectors == b.replaceMismatchedVectors &&
           a.replaceMismatchedBones == b.replaceMismatchedBones;
}

}  // namespace

TEST_F(SyncLayerRefDlogTest, TheDefaultsTickThreeBoxesAndOKTakesEveryBox)
{
    SyncLayerRefOptions options;
    auto* dialog = new SyncLayerRefDlog(nullptr, nullptr, &options);
    // Starts false and is set only inside the callback, so the test also fails if the modal run
    // never reaches it.
    bool shownAsDefaults = false;
    // The answer is queued before DoModal, which returns only once the callback has ended the
    // dialog through HandleMessage.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        shownAsDefaults = dialog->AddMissingLayersBox()->Value() && dialog->RemoveMissingLayersBox()->Value() &&
                          !dialog->ReplaceVectorsBox()->Value() && dialog->ReplaceBonesBox()->Value();
        dialog->AddMissingLayersBox()->SetValue(false, false, false);
        dialog->ReplaceVectorsBox()->SetValue(true, false, false);
        PF_Message ok(PF_Dialog::kOK);
        dialog->HandleMessage(&ok);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kOK);
    EXPECT_TRUE(shownAsDefaults);
    // Starting from a default record means the two boxes left alone must come back with their
    // default values too.
    SyncLayerRefOptions expected;
    expected.addMissingLayers = false;
    expected.replaceMismatchedVectors = true;
    EXPECT_TRUE(Same(options, expected));
}

TEST_F(SyncLayerRefDlogTest, CancelLeavesTheRecordAsItWas)
{
    SyncLayerRefOptions options;
    // The opposite of the default, so the unticked box seen below must come from the caller's
    // record.
    options.replaceMismatchedBones = false;
    const SyncLayerRefOptions before = options;
    auto* dialog = new SyncLayerRefDlog(nullptr, nullptr, &options);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        EXPECT_FALSE(dialog->ReplaceBonesBox()->Value());
        // This box starts ticked, so a Cancel that copied the boxes back would turn
        // removeMissingLayers off and differ from `before`.
        dialog->RemoveMissingLayersBox()->SetValue(false, false, false);
        PF_Message cancel(PF_Dialog::kCancel);
        dialog->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_TRUE(Same(options, before));
}
