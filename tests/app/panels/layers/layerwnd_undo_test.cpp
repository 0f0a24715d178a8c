// The layers panel's commands on a switch of three drawings, a group and a
// particle layer: each makes one undo step, and Undo gives back the document
// saved before it.
#include "layerpaneltest.h"

#include "particlelayer.h"
#include "savedtextdates.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodocwriter.h"

#include <string>

// Builds a fresh document and panel for every case, sends the panel one command message, and
// compares the saved text before the command, after it and after Undo. The layer is selected
// before the panel is made and the first snapshot comes after both, so neither counts as a change
// by the command. State that the writer doesn't put in its text goes unnoticed here.
class LayerWndUndoTest : public LayerPanelTest {
protected:
    std::string SavedJSON()
    {
        // Dates are pinned because two saves of the same document are compared as plain strings.
        ZavoDocWriter writer(false);
        fDoc->SaveToWriter(writer, nullptr, false, nullptr, 0);
        return WithDatesPinned(std::string(writer.text(), writer.length()));
    }
};

TEST_F(LayerWndUndoTest, EachCommandIsOneStepThatUndoGivesBack)
{
    const struct {
        const char* name;
        const char* layer;  // the current layer
        int command;
    } cases[] = {
        {"the next switch child", "Switch", LayerCommand::kActivateNextSwitchChild},
        {"the previous switch child", "Switch", LayerCommand::kActivatePreviousSwitchChild},
        {"a chosen switch child", "Switch", LayerCommand::kFirstSwitchValue + 1},
        {"a masking mode", "Group", LayerCommand::kFirstLayerMaskingMode + 2},
        {"the group's mask", "Group", LayerCommand::kGroupMaskHideAll},
        {"particles off", "Particles", LayerWnd::kTurnParticlesOnOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old panel goes before the document it was showing is replaced.
        DropPanel();
        fDoc = std::make_unique<ZavoDoc>();
        auto* book = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        book->SetName("Switch");
        fDoc->AddLayer(book);
        for (const char* name : {"a", "b", "c"})
            AddVectorLayer(name, book);
        // Starts on the middle child, so next and previous both have a neighbour without wrapping
        // round.
        book->SetValue(0, "b");
        GroupLayer* group = AddGroup("Group");
        AddVectorLayer("d", group);
        AddVectorLayer("e", group);
        auto* particles = static_cast<ParticleLayer*>(ZavoLayer::CreateLayer(LT_PARTICLE));
        particles->SetName("Particles");
        fDoc->AddLayer(particles);
        fDoc->SetCurFrame(6, false, kMuteHonoured);
        fDoc->SetSelLayer(fDoc->LayerByName(c.layer), false, true);
        MakePanel();
        const std::string before = SavedJSON();
        // A baseline, so undo steps left by the setup don't matter.
        const int steps = fDoc->fUndoCount;
        fPanel->HandleMessage(std::make_unique<PF_Message>(c.command).get());
        EXPECT_EQ(fDoc->fUndoCount, steps + 1);
        // Without this check, a command that adds an undo step but changes nothing would pass.
        EXPECT_NE(SavedJSON(), before);
        fDoc->Undo();
        EXPECT_EQ(SavedJSON(), before);
    }
}
