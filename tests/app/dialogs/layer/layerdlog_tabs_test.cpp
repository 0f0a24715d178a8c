// The layer settings dialog's tabs beyond the General ones: masking, depth
// sort, bones, physics, and the noise preview.
#include "layerdlogtest.h"

#include "animstring.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "audiolayer.h"
#include "imagelayer.h"
#include "layerwnd.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "patchlayer.h"
#include "m_mesh.h"
#include "m_skeleton.h"
#include "mesh3dlayer.h"
#include "noisepreview.h"
#include "pf_anglewidget.h"
#include "pf_box.h"
#include "pf_divider.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_imagecache.h"
#include "pf_imageio.h"
#include "pf_radiobutton.h"
#include "zavocommands.h"
#include "zavolayerfactory.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QTemporaryDir>
#include "zavomessageids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

// The layers keep their angles in radians while most of the dialog's fields take degrees, so the
// expected values below are fractions of this: 45 typed becomes kPi / 4 and 90 becomes kPi / 2.
constexpr float kPi = std::numbers::pi_v<float>;

// The width of a field's box, without its label.
int BoxWidth(const PF_TextControl* field)
{
    // The right edge is itself part of the frame, hence the + 1. A field that runs from 10 to 173
    // with a label 100 pixels wide gives 173 - 10 + 1 - 100 = 64.
    const PF_Rect frame = static_cast<const PF_View*>(field)->Frame();
    return frame.right - frame.left + 1 - field->LabelWidth();
}

}  // namespace

// Adds to the shared dialog fixture the means to build nested layers, because masking and physics
// depend on the group a layer stands in. The helpers hand each new layer to the document or to a
// group and return a plain pointer for the test to look at, not to delete.
class LayerDlogTabsTest : public LayerDlogTest {
protected:
    // The factory returns the general layer type and the cast down is unchecked, so the string
    // must go on naming a class derived from GroupLayer. The group lands at the top level of the
    // document.
    GroupLayer* AddGroup(const char* name)
    {
        auto* group = static_cast<GroupLayer*>(ZavoLayerFactory::createObject("GroupLayer"));
        group->SetName(name);
        fDoc->AddLayer(group);
        return group;
    }
    // The layer goes into the group and not into the document itself. Tests that need a group mask
    // or a simulating group above the layer must use this and not AddVectorLayer.
    MeshLayer* AddVectorTo(GroupLayer* group, const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        group->AddLayer(layer);
        return layer;
    }
    // Looks a radio button up by its tab and its label. A missing one is recorded as a failure
    // under its label, yet null is still returned, since gtest's ASSERT macros cannot be used in a
    // function with a return value.
    PF_RadioButton* FindRadio(LayerDlog::Tab tab, const char* label) const
    {
        PF_RadioButton* radio = fDialog->Radio(tab, label);
        EXPECT_NE(radio, nullptr) << label;
        return radio;
    }
};

// TabIndex gives -1 for a tab the dialog does not have. The same document is opened three times
// with another layer selected: a top-level vector layer has no Masking tab, a vector layer inside
// a masking group has one, and so has the group.
TEST_F(LayerDlogTabsTest, TheMaskingTabFollowsTheParentsGroupMask)
{
    MeshLayer* top = AddVectorLayer("Top");
    GroupLayer* group = AddGroup("Group");
    MeshLayer* inner = AddVectorTo(group, "Inner");
    Select({top});
    OpenDialog();
    EXPECT_EQ(fDialog->TabIndex(LayerDlog::kMaskingTab), -1) << "a top-level vector layer";

    // Group mask 2 is the one the dialog shows as "Hide all". It is set before the dialog opens
    // because that is when the tab is expected to appear.
    group->SetGroupMask(2);
    Select({inner});
    OpenDialog();
    EXPECT_GE(fDialog->TabIndex(LayerDlog::kMaskingTab), 0) << "inside a group that hides all";

    Select({group});
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::kMaskingTab), 0);
    EXPECT_TRUE(FindRadio(LayerDlog::kMaskingTab, "Hide all")->Value());
    // The tab holds two sets of buttons: the group's mask for its children, and the layer's own
    // part in its parent's mask. A top-level group can use the first but has no parent group for
    // the second, so that set is disabled.
    EXPECT_FALSE(FindRadio(LayerDlog::kMaskingTab, "Mask this layer")->IsEnabled()) << "a top-level group";
}

// A tab writes only to the selected layers of a kind it stands for: a sound
// layer, which has no Shadows, Motion Blur or Masking tab, keeps its own.
TEST_F(LayerDlogTabsTest, ASelectedSoundLayerTakesNoShadowMotionBlurOrMasking)
{
    GroupLayer* group = AddGroup("Group");
    group->SetGroupMask(1);
    auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
    group->AddLayer(sound);
    MeshLayer* drawing = AddVectorTo(group, "Drawing");
    Select({sound, drawing});
    OpenDialog();
    // The dialog fills its tabs from one reference layer, here the last of the selection.
    // Everything below needs that to be the drawing, since the three tabs would not be there for
    // the sound.
    ASSERT_EQ(fDialog->ReferenceLayer(), drawing);
    // The whole layer is kept as text, so that a write to any setting that is saved shows up at
    // the end, not just to the three that are checked one by one.
    const std::string before = LayerJSON(sound);
    // The loop further down uses these three boxes without looking at them again, so a missing one
    // has to end the test here.
    for (LayerDlog::Tab tab : {LayerDlog::kShadowTab, LayerDlog::kMotionBlurTab, LayerDlog::kMaskingTab})
        ASSERT_NE(fDialog->CopyAllBox(tab), nullptr);
    Tick(LayerDlog::kShadowTab, "Shadow on", true);
    Tick(LayerDlog::kMotionBlurTab, "Motion blur on", true);
    FindRadio(LayerDlog::kMaskingTab, "+ Add to mask")->SetValue(true, false, false);
    // The first round applies the values that were changed, the second copies whole tabs. By the
    // second round the drawing already holds the new values, so what is left to find out is
    // whether copying all writes to the sound layer.
    for (const bool copyAll : {false, true}) {
        SCOPED_TRACE(copyAll ? "the tabs copy all" : "the changed values");
        for (LayerDlog::Tab tab : {LayerDlog::kShadowTab, LayerDlog::kMotionBlurTab, LayerDlog::kMaskingTab})
            fDialog->CopyAllBox(tab)->SetValue(copyAll, false, false);
        Press(LayerDlog::kApply);
        EXPECT_TRUE(drawing->fLayerShadow.GetValue(0));
        EXPECT_TRUE(drawing->fMotionBlur.GetValue(0));
        // Mode 2 is what "+ Add to mask" stands for; the sound layer stays at 0, the mode it had
        // at the start.
        EXPECT_EQ(drawing->MaskingMode(), 2);
        EXPECT_FALSE(sound->fLayerShadow.GetValue(0));
        EXPECT_FALSE(sound->fMotionBlur.GetValue(0));
        EXPECT_EQ(sound->MaskingMode(), 0);
        EXPECT_TRUE(LayerJSON(sound) == before) << "the sound layer as it was";
    }
}

// "Expand mask by a pixel" follows the masking mode, also for a group whose
// own masking buttons are disabled; "Exclude strokes" exists for vectors only.
TEST_F(LayerDlogTabsTest, MaskCheckBoxesFollowTheMaskingMode)
{
    GroupLayer* masked = AddGroup("Masked");
    masked->SetGroupMask(1);
    MeshLayer* inner = AddVectorTo(masked, "Inner");
    GroupLayer* top = AddGroup("Top");
    // Inside the masked group, modes 2 and 6 enable the expanded mask, while 2, 4, 6 and 7 enable
    // "Exclude strokes"; 0 and 5 enable neither. For the top-level group, modes 2 and 6 enable the
    // expanded mask and 1 does not, and "Exclude strokes" is expected in none of its rows.
    const struct {
        ZavoLayer* layer;
        int mode;
        bool expand, exclude;
    } cases[] = {{inner, 0, false, false}, {inner, 2, true, true},  {inner, 4, false, true},
                 {inner, 5, false, false}, {inner, 6, true, true},  {inner, 7, false, true},
                 {top, 2, true, false},    {top, 6, true, false},   {top, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layer->Name() << " mode " << c.mode);
        // The mode is stored in the layer before the dialog opens, so what is checked is the state
        // the tab is filled with, not its reaction to a click.
        c.layer->SetMaskingMode(c.mode);
        Select({c.layer});
        OpenDialog();
        EXPECT_EQ(fDialog->CheckBox(LayerDlog::kMaskingTab, "Expand mask by a pixel")->IsEnabled(), c.expand);
        PF_CheckBox* exclude = fDialog->CheckBox(LayerDlog::kMaskingTab, "Exclude strokes");
        // A box that is absent and one that is disabled count the same here. The null check comes
        // first because a group's tab need not have this box at all.
        EXPECT_EQ(exclude != nullptr && exclude->IsEnabled(), c.exclude);
    }
}

// Mode 3 has no button: it shows as "Mask this layer" and survives an apply
// of something else, and changes only when the user picks a button.
TEST_F(LayerDlogTabsTest, AMaskingModeWithoutAButtonSurvivesAnApply)
{
    GroupLayer* group = AddGroup("Group");
    group->SetGroupMask(1);
    MeshLayer* inner = AddVectorTo(group, "Inner");
    inner->SetMaskingMode(3);
    Select({inner});
    OpenDialog();
    EXPECT_TRUE(FindRadio(LayerDlog::kMaskingTab, "Mask this layer")->Value());
    // Changing the opacity on another tab gives the apply something to write. The masking mode is
    // then at risk: written back from the button shown, it would turn from 3 into the mode of
    // "Mask this layer".
    Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
    Press(LayerDlog::kApply);
    EXPECT_EQ(inner->MaskingMode(), 3);

    // Now a button really is picked, and the mode that had none gives way to that button's mode,
    // 2.
    FindRadio(LayerDlog::kMaskingTab, "+ Add to mask")->SetValue(true, false, false);
    Press(LayerDlog::kApply);
    EXPECT_EQ(inner->MaskingMode(), 2);

    // Nor does a group mask: writing one also sets the masking of the group's first child.
    group->SetGroupMask(5);
    Select({group});
    OpenDialog();
    EXPECT_TRUE(FindRadio(LayerDlog::kMaskingTab, "No masking in this group")->Value());
    Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
    Press(LayerDlog::kApply);
    EXPECT_EQ(group->GetGroupMask(), 5);
    // The child's mode tells whether the group mask was written at all: a write would have reset
    // the masking of the first child, which still has the 2 picked above.
    EXPECT_EQ(inner->MaskingMode(), 2);
    FindRadio(LayerDlog::kMaskingTab, "Hide all")->SetValue(true, false, false);
    Press(LayerDlog::kApply);
    EXPECT_EQ(group->GetGroupMask(), 2);
}

// Follows each box of the two tabs to the flag it sets in the layer. "Sort layers by depth" ends
// in IsDepthSorted, the binding button in the skeleton's binding mode, and "Allow nested layer
// control" in IsGrandpaBone.
TEST_F(LayerDlogTabsTest, DepthSortAndBonesWriteTheirFlags)
{
    auto* bones = static_cast<BoneLayer*>(ZavoLayerFactory::createObject("BoneLayer"));
    fDoc->AddLayer(bones);
    Select({bones});
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::kDepthSortTab), 0);
    ASSERT_GE(fDialog->TabIndex(LayerDlog::kBonesTab), 0);
    EXPECT_TRUE(FindRadio(LayerDlog::kBonesTab, "Flexible binding")->Value());
    EXPECT_FALSE(fDialog->CheckBox(LayerDlog::kDepthSortTab, "Sort by true distance")->IsEnabled());
    Tick(LayerDlog::kDepthSortTab, "Sort layers by depth", true);
    // Ticking the box is followed by its command, as a click would send it. It is after this
    // command that "Sort by true distance" is expected to be enabled, so leaving it out would test
    // nothing but the first state.
    Press(LayerDlog::kDepthSortOn);
    EXPECT_TRUE(fDialog->CheckBox(LayerDlog::kDepthSortTab, "Sort by true distance")->IsEnabled());
    FindRadio(LayerDlog::kBonesTab, "Region binding")->SetValue(true, false, false);
    Tick(LayerDlog::kBonesTab, "Allow nested layer control", false);
    Press(LayerDlog::kApply);
    EXPECT_TRUE(bones->IsDepthSorted());
    EXPECT_EQ(bones->Skeleton()->fBindingMode, M_Skeleton::kRegionBinding);
    EXPECT_FALSE(bones->IsGrandpaBone());
}

// With several layers selected, one changed depth-sort box writes the three
// boxes to every selected group or bone layer.
TEST_F(LayerDlogTabsTest, OneChangedDepthSortBoxWritesAllThreeToEverySelectedGroup)
{
    GroupLayer* group = AddGroup("Group");
    // The bone layer is held as a GroupLayer so that it can share a list with the plain group in
    // the loop at the end.
    auto* bones = static_cast<GroupLayer*>(ZavoLayerFactory::createObject("BoneLayer"));
    fDoc->AddLayer(bones);
    MeshLayer* shapes = AddVectorLayer("Shapes");
    // The two layers start out opposite: the group has an animated order and no sorting, the bone
    // layer is sorted and has no order. When both end with the bone layer's boxes, all three
    // values must have been written, not just the one ticked.
    group->EnableLayerOrdering(true);
    bones->SetDepthSorted(true);
    Select({group, shapes, bones});
    OpenDialog();
    ASSERT_EQ(fDialog->ReferenceLayer(), bones);
    Tick(LayerDlog::kDepthSortTab, "Sort by true distance", true);
    Press(LayerDlog::kApply);
    for (GroupLayer* layer : {group, bones}) {
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(layer->IsDepthSorted());
        EXPECT_TRUE(layer->IsDistanceSorted());
        // Nobody touched the box for the animated order. The group loses its order because the
        // reference layer's unticked box is written along with the changed one.
        EXPECT_FALSE(layer->IsLayerOrderingEnabled());
    }
}

// Turning an animated order off clears the main timeline's order for good;
// the action being edited keeps its own keys of the order.
TEST_F(LayerDlogTabsTest, TurningAnAnimatedOrderOffKeepsTheEditedActionsKeys)
{
    GroupLayer* group = AddGroup("Group");
    MeshLayer* shapes = AddVectorLayer("Shapes");
    group->EnableLayerOrdering(true);
    shapes->Mesh()->SetAnimatedShapeOrder(true);
    // The same round is played for a group's layer order and for a vector layer's shape order.
    // Each row names the layer, the animated string that holds the order, and the box that turns
    // it off.
    const struct {
        ZavoLayer* layer;
        AnimString* order;
        LayerDlog::Tab tab;
        const char* label;
    } cases[] = {
        {group, group->GetLayerOrdering(), LayerDlog::kDepthSortTab, "Enable animated layer order"},
        {shapes, &shapes->Mesh()->fShapeOrder, LayerDlog::kVectorTab, "Animated shape order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Select({c.layer});
        // With no action being edited this key goes to the main timeline, at frame 5. After the
        // action is activated the same call puts its key, at frame 3, into the channel of "Wave",
        // where it is looked for after the apply.
        c.order->SetValue(5, "main");
        c.layer->ActivatePose("Wave", true);
        // The layer and the document are both told of the action, and both before the dialog
        // opens, so that the box is unticked while "Wave" is what the user edits.
        fDoc->SetCurrentDocAction("Wave");
        c.order->SetValue(3, "wave");
        OpenDialog();
        Tick(c.tab, c.label, false);
        Press(LayerDlog::kApply);
        const AnimChannel* wave = c.order->ActionByName("Wave");
        ASSERT_NE(wave, nullptr);
        EXPECT_TRUE(wave->HasKey(3));
        // The layer and the document go back to the main timeline before its keys are counted.
        // This also leaves the document without a current action for the next row.
        c.layer->ActivatePose(nullptr, false);
        fDoc->SetCurrentDocAction("");
        // The key at frame 5 is gone, but the count expected of a cleared order is 1, not 0.
        EXPECT_EQ(c.order->CountKeys(), 1) << "the main timeline's order is cleared";
    }
}

// Gives each test a group "World" with the vector layer "Body" in it. Physics is left off here,
// since some tests look at the dialog before the group simulates; the others turn it on as their
// first step.
class LayerDlogPhysicsTest : public LayerDlogTabsTest {
protected:
    // The inherited SetUp has to run first, because both layers are added to the document it
    // provides.
    void SetUp() override
    {
        LayerDlogTabsTest::SetUp();
        fGroup = AddGroup("World");
        fBody = AddVectorTo(fGroup, "Body");
    }
    GroupLayer* fGroup = nullptr;
    MeshLayer* fBody = nullptr;
};

// Covers when the Physics tab appears for a body, and then how its rows are laid out: where the
// dividing lines fall and how a direction and its length share a row.
TEST_F(LayerDlogPhysicsTest, ABodyHasThePageOnlyWhenAGroupAboveSimulates)
{
    Select({fBody});
    OpenDialog();
    EXPECT_EQ(fDialog->TabIndex(LayerDlog::kPhysicsTab), -1);
    // The key stands at frame 12, ahead of the frame the dialog is opened at. The tab must appear
    // all the same, so the search for a simulating group may not ask just for the value at the
    // current frame.
    fGroup->EnablePhysics(12, true);
    OpenDialog();
    EXPECT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0) << "a key holding true at any frame";
    // Lines divide the body settings into their groups.
    PF_View* enable = fDialog->CheckBox(LayerDlog::kPhysicsTab, "Enable physics");
    ASSERT_NE(enable, nullptr);
    // These are the last rows before each dividing line, from top to bottom. A setting added at
    // the end of a group, or a line that moves, changes this list.
    const std::vector<std::string> labels = {"Enable physics", "Lifetime (frames)", "Initial speed", "Springiness",
                                             "Motor torque"};
    // A row holds the control, or the control stands in a row of its own.
    const auto holds = [](const PF_View* row, const PF_View* control) {
        return control && (row == control || control->Parent() == row);
    };
    // Names a row by the first of the expected labels whose check box or field it holds. A row
    // with none of them becomes "?", so that a misplaced line shows up in the comparison and does
    // not vanish from it.
    const auto labelOf = [&](const PF_View* view) -> std::string {
        for (const std::string& label : labels)
            if (holds(view, fDialog->CheckBox(LayerDlog::kPhysicsTab, label.c_str())) ||
                holds(view, fDialog->Field(LayerDlog::kPhysicsTab, label.c_str())))
                return label;
        return "?";
    };
    std::vector<std::string> after;
    // The page's rows are reached through the parent of the first check box, so "Enable physics"
    // must stand directly in the page's column.
    const std::vector<PF_View*>& rows = enable->Parent()->Children();
    // Starts at 1 because each dividing line is named by the row above it; a line as the very
    // first row would not be counted.
    for (size_t i = 1; i < rows.size(); ++i)
        if (dynamic_cast<PF_Divider*>(rows[i]))
            after.push_back(labelOf(rows[i - 1]));
    EXPECT_EQ(after, labels);
    // Each length stands on its direction's row, 32 pixels after the dial.
    for (const auto& [dialLabel, fieldLabel] : {std::pair{"Initial direction", "Initial speed"},
                                                std::pair{"Force direction", "Force magnitude"}}) {
        SCOPED_TRACE(fieldLabel);
        const PF_View* dial = fDialog->Dial(LayerDlog::kPhysicsTab, dialLabel);
        const PF_View* field = fDialog->Field(LayerDlog::kPhysicsTab, fieldLabel);
        ASSERT_TRUE(dial && field);
        // The frames of two views can be compared directly when both have the same parent, so this
        // has to hold before the distances below mean anything.
        ASSERT_EQ(dial->Parent(), field->Parent());
        EXPECT_GE(field->Frame().left - dial->Frame().right, 32);
        // The field begins above the dial's lower edge, which means that it stands beside the dial
        // and not in a row below.
        EXPECT_LT(field->Frame().top, dial->Frame().bottom);
    }
}

// A bone or switch layer between a body and its simulating group ends the
// search for the group, unless the body is bound to one of its bones.
TEST_F(LayerDlogPhysicsTest, ABoneOrSwitchAboveEndsTheSearchUnlessTheBodyIsBoundToABone)
{
    fGroup->EnablePhysics(0, true);
    for (const char* kind : {"BoneLayer", "SwitchLayer"}) {
        SCOPED_TRACE(kind);
        auto* bones = static_cast<GroupLayer*>(ZavoLayerFactory::createObject(kind));
        fGroup->AddLayer(bones);
        MeshLayer* bound = AddVectorTo(bones, "Bound");
        Select({bones});
        OpenDialog();
        EXPECT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0) << "the bone layer itself is a body";
        Select({bound});
        OpenDialog();
        EXPECT_EQ(fDialog->TabIndex(LayerDlog::kPhysicsTab), -1) << "flexibly bound";
        // Binding the layer to bone 0 is the one thing that changes before the dialog is opened
        // again, so the tab's return can be put down to it.
        bound->SetLayerParentBone(0);
        OpenDialog();
        EXPECT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0) << "bound to a bone";
    }
}

// Fields listed together have their labels in a column of their own, the
// boxes lined up beside them.
TEST_F(LayerDlogPhysicsTest, LabelsOfAFieldColumnStandInAColumnOfTheirOwn)
{
    fGroup->EnablePhysics(0, true);
    auto* particles = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
    fDoc->AddLayer(particles);
    // Each row lists fields that must line up with each other. One tab may hold several such
    // columns that need not agree: on the Physics tab the motor's two fields are measured apart
    // from density, friction and springiness.
    const struct {
        ZavoLayer* layer;
        LayerDlog::Tab tab;
        std::vector<const char*> labels;
    } columns[] = {
        {fBody, LayerDlog::kVectorTab, {"Offset (pixels)", "Scale (pixels)", "Interval (frames)", "Line count"}},
        {fBody, LayerDlog::kPhysicsTab, {"Density", "Friction", "Springiness"}},
        {fBody, LayerDlog::kPhysicsTab, {"Motor speed", "Motor torque"}},
        {fBody, LayerDlog::kShadowTab, {"Offset", "Blur", "Expansion"}},
        {fBody, LayerDlog::kShadowTab, {"Scale", "Shear"}},
        {fBody,
         LayerDlog::kMotionBlurTab,
         {"Frame count", "Frame percentage", "Extended frames", "Frame skip", "Start opacity (%)", "End opacity (%)",
          "Blur radius"}},
        {particles,
         LayerDlog::kParticleTab,
         {"Particle count", "Preview particles", "Lifetime (frames)", "Source width", "Source height", "Source depth",
          "Velocity", "Velocity spread", "Damping"}},
    };
    for (const auto& column : columns) {
        SCOPED_TRACE(column.labels.front());
        // The dialog is opened anew for each column, since the fields belong to different layers:
        // a body with vector, physics, shadow and blur settings, and a particle layer.
        Select({column.layer});
        OpenDialog();
        std::vector<std::pair<int, int>> boxes;  // left and right edges
        for (const char* label : column.labels) {
            const PF_TextControl* field = fDialog->Field(column.tab, label);
            ASSERT_NE(field, nullptr) << label;
            const PF_Rect frame = static_cast<const PF_View*>(field)->Frame();
            // The box starts where the label ends. A label drawn directly before its own box would
            // give each field another left edge, whereas a common label column gives all of them
            // the same one.
            boxes.emplace_back(frame.left + field->LabelWidth(), frame.right);
        }
        // Comparing each pair of edges with the first makes one check for the whole column.
        // std::count returns a signed number, so the size is cast to match it.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), boxes.front()), static_cast<long>(boxes.size()));
    }
}

// Checks the conversions of the Physics tab both ways: torque shown in thousands, a direction and
// a speed joined into one vector, and degrees turned into radians.
TEST_F(LayerDlogPhysicsTest, DirectionsAndSpeedsAreStoredAsVectors)
{
    fGroup->EnablePhysics(0, true);
    fBody->fPhysicsOptions.fMotorTorque = 2500.0f;
    Select({fBody});
    OpenDialog();
    // The field counts in thousands: a stored torque of 2500 is shown as 2.50.
    EXPECT_STREQ(fDialog->Field(LayerDlog::kPhysicsTab, "Motor torque")->Value(), "2.50");
    const std::string before = LayerJSON(fBody);
    Press(LayerDlog::kApply);
    // Comparing the saved text covers every stored setting at once, so a value that was converted
    // for the field and back would be noticed even if it changed in its last digits.
    EXPECT_EQ(LayerJSON(fBody), before) << "an unchanged page writes nothing";

    Type(LayerDlog::kPhysicsTab, "Initial speed", "5");
    PF_AngleWidget* direction = fDialog->Dial(LayerDlog::kPhysicsTab, "Initial direction");
    ASSERT_NE(direction, nullptr);
    // The dial takes radians, unlike the typed fields, which take degrees.
    direction->SetValue(kPi / 2, false, false);
    Type(LayerDlog::kPhysicsTab, "Motor speed", "90");
    Press(LayerDlog::kApply);
    EXPECT_NEAR(fBody->fPhysicsOptions.fInitialVelocity.x, 0.0f, 1e-5f);
    // A speed of 5 at a quarter turn is 5 * cos(90°) = 0 along x and 5 * sin(90°) = 5 along y. The
    // margin is there because the cosine of the float nearest to a quarter turn is not exactly
    // zero.
    EXPECT_NEAR(fBody->fPhysicsOptions.fInitialVelocity.y, 5.0f, 1e-5f);
    // The motor speed can be animated, so it is read at the layer's current frame. The 90 typed is
    // degrees and is stored as kPi / 2.
    EXPECT_NEAR(fBody->fPhysicsOptions.fMotorSpeed.GetValue(fBody->CurFrame()), kPi / 2, 1e-5f);
}

// A field shows four decimals of what the layer holds, within its range: left
// as it was shown, it changes nothing, in the layer itself or in the other
// selected ones.
TEST_F(LayerDlogPhysicsTest, FieldsShownRoundedWriteNothingUntouched)
{
    fGroup->EnablePhysics(0, true);
    GroupLayer* otherGroup = AddGroup("Other world");
    otherGroup->EnablePhysics(0, true);
    fGroup->SetPhysicsGravity(PF_Vector2(0.0f, 9.876f));
    MeshLayer* other = AddVectorTo(fGroup, "Other body");
    // The reference body is filled with unusual values while the other body keeps its defaults, so
    // a setting that was copied by mistake would differ from before.
    ZavoPhysicsOptions& o = fBody->fPhysicsOptions;
    o.fPhysicsEnabled = true;
    o.fInitialVelocity = PF_Vector2(0.123f, 0.0f);
    o.fDensity = 1.234f;
    o.fFriction = 6.0f;  // beyond the field's 5, as a file may hold it
    o.fRestitution = 0.789f;
    // This one shows the loss most plainly: 0.3333 written back would be 333.3 and no longer
    // 333.333. In the same way the friction of 6 would come back as 5, the end of its field's
    // range.
    o.fMotorTorque = 333.333f;  // shown as 0.3333
    // Puts the settings into a list of floats so that one comparison covers them all, and exactly:
    // a tolerance would hide the very rounding this test looks for.
    const auto bodyOf = [](const ZavoLayer* layer) {
        const ZavoPhysicsOptions& p = layer->fPhysicsOptions;
        return std::vector<float>{float(p.fPhysicsEnabled), p.fInitialVelocity.x, p.fInitialVelocity.y, p.fDensity,
                                  p.fFriction, p.fRestitution, p.fMotorTorque};
    };
    const auto gravityOf = [](const ZavoLayer* layer) {
        const PF_Vector2 g = static_cast<const GroupLayer*>(layer)->PhysicsGravity();
        return std::vector<float>{g.x, g.y};
    };
    // The two readers are lambdas of different types, so the table holds them as std::function.
    const struct {
        ZavoLayer* reference;
        ZavoLayer* other;
        std::function<std::vector<float>(const ZavoLayer*)> settings;
    } cases[] = {{fBody, other, bodyOf}, {fGroup, otherGroup, gravityOf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference->Name());
        // The layer whose values the dialog is to show comes last in the selection; the next line
        // makes sure that it is the one.
        Select({c.other, c.reference});
        ASSERT_EQ(fDoc->SelLayer(), c.reference);
        OpenDialog();
        ASSERT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0);
        const std::vector<float> reference = c.settings(c.reference), kept = c.settings(c.other);
        // An edit on another tab makes the apply a real one for both layers, while the physics
        // fields stay as they were filled.
        Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
        Press(LayerDlog::kApply);
        EXPECT_EQ(c.settings(c.reference), reference);
        EXPECT_EQ(c.settings(c.other), kept);
    }
}

// What the reference layer holds beyond any number (a file's 1e39 reads as
// an infinity, a script may store NaN) stays its own when left as shown: an
// Apply for another tab copies no physics setting to the other selected layers.
TEST_F(LayerDlogPhysicsTest, UntouchedValuesBeyondAnyNumberCopyNothing)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    fGroup->EnablePhysics(0, true);
    GroupLayer* otherGroup = AddGroup("Other world");
    otherGroup->EnablePhysics(0, true);
    MeshLayer* otherBody = AddVectorTo(fGroup, "Other body");
    // Each row damages a single setting of a new reference layer. The flag tells whether that
    // setting belongs to a group, as gravity does, or to a body.
    const struct {
        const char* what;
        bool group;
        std::function<void(ZavoLayer*)> damage;
    } cases[] = {
        {"infinite gravity", true,
         [&](ZavoLayer* l) { static_cast<GroupLayer*>(l)->SetPhysicsGravity(PF_Vector2(kInfinity, 0.0f)); }},
        {"NaN gravity", true,
         [&](ZavoLayer* l) { static_cast<GroupLayer*>(l)->SetPhysicsGravity(PF_Vector2(0.0f, kNaN)); }},
        {"infinite speed", false,
         [&](ZavoLayer* l) { l->fPhysicsOptions.fInitialVelocity = PF_Vector2(kInfinity, 0.0f); }},
        {"infinite density", false, [&](ZavoLayer* l) { l->fPhysicsOptions.fDensity = kInfinity; }},
        {"NaN density", false, [&](ZavoLayer* l) { l->fPhysicsOptions.fDensity = kNaN; }},
        {"NaN friction", false, [&](ZavoLayer* l) { l->fPhysicsOptions.fFriction = kNaN; }},
        {"infinite torque", false, [&](ZavoLayer* l) { l->fPhysicsOptions.fMotorTorque = kInfinity; }},
    };
    // Collects what a copy could alter. For a group that includes the number of keys in its
    // physics switch and the baked flag, because writing the switch may add a key without changing
    // its value at that moment.
    const auto physicsOf = [](ZavoLayer* layer) {
        const ZavoPhysicsOptions& o = layer->fPhysicsOptions;
        std::vector<float> values = {o.fInitialVelocity.x, o.fInitialVelocity.y, o.fDensity, o.fFriction,
                                     o.fMotorTorque};
        if (layer->LayerType() == LT_GROUP) {
            auto* group = static_cast<GroupLayer*>(layer);
            const PF_Vector2 g = group->PhysicsGravity();
            values.insert(values.end(), {g.x, g.y, float(group->fEnablePhysics.EditedChannel()->fNumKeys),
                                         float(group->UsingBakedPhysics())});
        }
        return values;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a reference layer of its own, so the damage of one row does not reach the
        // next. The cast gives both branches of the choice the same pointer type.
        ZavoLayer* reference = c.group ? static_cast<ZavoLayer*>(AddGroup("World")) : AddVectorTo(fGroup, "Body");
        ZavoLayer* other = c.group ? static_cast<ZavoLayer*>(otherGroup) : otherBody;
        if (c.group)
            static_cast<GroupLayer*>(reference)->EnablePhysics(0, true);
        // The two frictions differ on purpose. With equal values a wrongly copied friction could
        // not be told from one left alone.
        reference->fPhysicsOptions.fFriction = 0.5f;
        other->fPhysicsOptions.fFriction = 2.0f;
        otherGroup->SetPhysicsGravity(PF_Vector2(0.0f, 5.0f));
        c.damage(reference);
        Select({other, reference});
        // The dialog is opened at frame 10, away from the key at frame 0. A physics switch written
        // by mistake would then add a second key, which the count above reports, and not just
        // replace the first.
        fDoc->SetCurFrame(10, true, kMuteHonoured);
        OpenDialog();
        ASSERT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0);
        // Only the other layer is compared before and after. The reference may hold NaN, which is
        // unequal to itself, so the same check on it would fail even if nothing had changed.
        const std::vector<float> kept = physicsOf(other);
        Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
        Press(LayerDlog::kApply);
        // Without this the test would also pass if the apply had not reached the other layer at
        // all.
        EXPECT_NEAR(other->fAlpha.GetValue(0), 0.5f, 1e-6f) << "the typed change arrives";
        EXPECT_EQ(physicsOf(other), kept);
        CloseDialog();
        // The dialog is closed and the frame set back so that the next row's keys are again
        // written at frame 0.
        fDoc->SetCurFrame(0, true, kMuteHonoured);
    }
}

// Copying all physics settings leaves the other bodies' keyed motor speed
// and force as they are, unless the user changed those fields.
TEST_F(LayerDlogPhysicsTest, CopyAllKeysTheMotorSpeedAndForceOnlyWhenChanged)
{
    fGroup->EnablePhysics(0, true);
    MeshLayer* other = AddVectorTo(fGroup, "Other body");
    other->fPhysicsOptions.fMotorSpeed.SetValue(0, 1.0f);
    other->fPhysicsOptions.fForceVector.SetValue(0, PF_Vector2(0.0f, 3.0f));
    Select({other, fBody});
    OpenDialog();
    ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kPhysicsTab), nullptr);
    fDialog->CopyAllBox(LayerDlog::kPhysicsTab)->SetValue(true, false, false);
    Type(LayerDlog::kPhysicsTab, "Friction", "3");
    Press(LayerDlog::kApply);
    EXPECT_NEAR(other->fPhysicsOptions.fFriction, 3.0f, 1e-6f);
    // Both values are compared exactly, since they must be the very numbers set above and not ones
    // that went through the fields.
    EXPECT_EQ(other->fPhysicsOptions.fMotorSpeed.GetValue(0), 1.0f);
    EXPECT_EQ(other->fPhysicsOptions.fForceVector.GetValue(0).y, 3.0f);

    Type(LayerDlog::kPhysicsTab, "Motor speed", "90");
    Type(LayerDlog::kPhysicsTab, "Force magnitude", "2");
    Press(LayerDlog::kApply);
    EXPECT_NEAR(other->fPhysicsOptions.fMotorSpeed.GetValue(0), kPi / 2, 1e-5f);
    const PF_Vector2 force = other->fPhysicsOptions.fForceVector.GetValue(0);
    // The force is stored as a vector made from the direction dial and the typed length. The test
    // leaves the dial alone, so it checks just the length: the other body's 3 has become 2.
    EXPECT_NEAR(force.Mag(), 2.0f, 1e-5f);
}

// The world builds bodies of bone and switch layers alike, from their options.
TEST_F(LayerDlogPhysicsTest, ABoneOrSwitchLayerTakesTheBodySettingsItShows)
{
    fGroup->EnablePhysics(0, true);
    for (const char* kind : {"BoneLayer", "SwitchLayer"}) {
        SCOPED_TRACE(kind);
        auto* body = static_cast<GroupLayer*>(ZavoLayerFactory::createObject(kind));
        fGroup->AddLayer(body);
        Select({body});
        OpenDialog();
        ASSERT_GE(fDialog->TabIndex(LayerDlog::kPhysicsTab), 0);
        Tick(LayerDlog::kPhysicsTab, "Enable physics", true);
        Type(LayerDlog::kPhysicsTab, "Friction", "2");
        Press(LayerDlog::kApply);
        EXPECT_TRUE(body->fPhysicsOptions.fPhysicsEnabled);
        EXPECT_NEAR(body->fPhysicsOptions.fFriction, 2.0f, 1e-5f);
    }
}

// The physics settings are enabled as the boxes above them allow: a body's
// by Enable physics, Non-moving object, Pivot on origin, Enable motor and
// Force field, a group's gravity by its Enable box.
TEST_F(LayerDlogPhysicsTest, SettingsAreEnabledByTheBoxesAboveThem)
{
    fGroup->EnablePhysics(0, true);
    Select({fBody});
    OpenDialog();
    // These controls are enabled and disabled together, so the table needs one column for all of
    // them.
    const std::vector<const char*> moving = {"Start asleep", "Lifetime (frames)", "Initial direction", "Initial speed",
                                             "Density", "Friction", "Springiness", "Pivot on origin"};
    // The first five columns are the boxes ticked, the last four what must be enabled then. The
    // second row ticks the motor without the pivot, which leaves the motor box itself disabled.
    // The last row is a non-moving body: its motion and motor settings are off, but its force
    // field still works.
    const struct {
        bool enabled, nonMoving, pivot, motor, force;
        bool movingOn, motorOn, speedOn, forceOn;
    } rows[] = {
        {false, false, true, true, true, false, false, false, false},
        {true, false, false, true, false, true, false, false, false},
        {true, false, true, false, true, true, true, false, true},
        {true, false, true, true, false, true, true, true, false},
        {true, true, true, true, true, false, false, false, true},
    };
    // Finds a control by its label whatever its kind, trying check boxes, then fields, then dials.
    // A label found nowhere is reported and counts as disabled, as the check does not stop the
    // test.
    const auto enabled = [this](const char* label) {
        PF_View* view = fDialog->CheckBox(LayerDlog::kPhysicsTab, label);
        if (!view)
            view = fDialog->Field(LayerDlog::kPhysicsTab, label);
        if (!view)
            view = fDialog->Dial(LayerDlog::kPhysicsTab, label);
        EXPECT_NE(view, nullptr) << label;
        return view && view->IsEnabled();
    };
    for (const auto& row : rows) {
        // The trace spells the five boxes as digits: "10110" is enabled, not non-moving, pivoted,
        // with a motor and without a force field.
        SCOPED_TRACE(std::to_string(row.enabled) + std::to_string(row.nonMoving) + std::to_string(row.pivot) +
                     std::to_string(row.motor) + std::to_string(row.force));
        Tick(LayerDlog::kPhysicsTab, "Enable physics", row.enabled);
        Tick(LayerDlog::kPhysicsTab, "Non-moving object", row.nonMoving);
        Tick(LayerDlog::kPhysicsTab, "Pivot on origin", row.pivot);
        Tick(LayerDlog::kPhysicsTab, "Enable motor", row.motor);
        Tick(LayerDlog::kPhysicsTab, "Force field", row.force);
        // One command after all five ticks has the dialog work out the enabled controls afresh, so
        // each row is judged by its boxes together and not by the order in which they were set.
        Press(LayerDlog::kPhysics);
        EXPECT_EQ(enabled("Non-moving object"), row.enabled);
        for (const char* label : moving)
            EXPECT_EQ(enabled(label), row.movingOn) << label;
        EXPECT_EQ(enabled("Enable motor"), row.motorOn);
        EXPECT_EQ(enabled("Motor speed"), row.speedOn);
        EXPECT_EQ(enabled("Motor torque"), row.speedOn);
        // The force field depends on "Enable physics" alone. Tying it to the moving settings would
        // fail in the last row.
        EXPECT_EQ(enabled("Force field"), row.enabled);
        EXPECT_EQ(enabled("Force direction"), row.forceOn);
        EXPECT_EQ(enabled("Force magnitude"), row.forceOn);
    }

    // A group's gravity follows its Enable box.
    Select({fGroup});
    OpenDialog();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        Tick(LayerDlog::kPhysicsTab, "Enable physics (animated)", on);
        Press(LayerDlog::kPhysics);
        EXPECT_EQ(enabled("Gravity direction"), on);
        EXPECT_EQ(enabled("Gravity magnitude"), on);
    }
}

// Types one value outside the range of each field and expects the validation to report it and put
// the nearest bound in its place. The gravity row uses the group, the others the body.
TEST_F(LayerDlogPhysicsTest, ValidationCoversBothVariants)
{
    fGroup->EnablePhysics(0, true);
    // Most values lie just past a bound, so that a bound moved even slightly is noticed: 101 for a
    // limit of 100, -4000 for one of -3600. Density has two rows because an empty field and a 0
    // both have to end at its smallest value, 0.01.
    const struct Row {
        bool group;
        const char* label;
        const char* typed;
        const char* shown;
    } rows[] = {
        {true, "Gravity magnitude", "10001", "10000"},
        {false, "Lifetime (frames)", "-3", "0"},
        {false, "Initial speed", "101", "100"},
        {false, "Density", "", "0.01"},
        {false, "Density", "0", "0.01"},
        {false, "Friction", "6", "5"},
        {false, "Springiness", "1.5", "1"},
        {false, "Motor speed", "-4000", "-3600"},
        {false, "Motor torque", "1001", "1000"},
        {false, "Force magnitude", "1001", "1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Select({row.group ? static_cast<ZavoLayer*>(fGroup) : fBody});
        // Opening the dialog again for each row refills the fields, so the validation has just the
        // one typed value to correct.
        OpenDialog();
        Type(LayerDlog::kPhysicsTab, row.label, row.typed);
        // A return of false means that something had to be corrected. The corrected text is
        // already in the field by then.
        EXPECT_FALSE(fDialog->ValidateData());
        EXPECT_STREQ(fDialog->Field(LayerDlog::kPhysicsTab, row.label)->Value(), row.shown);
    }
}

// Baked physics is of use to a group that simulates, so its box is disabled until the group's
// switch holds a key of true. The dialog is opened a second time because the switch is changed in
// the layer and not through the tab.
TEST_F(LayerDlogPhysicsTest, BakedPhysicsFollowsTheGroupsSwitch)
{
    Select({fGroup});
    OpenDialog();
    EXPECT_FALSE(fDialog->CheckBox(LayerDlog::kPhysicsTab, "Use baked physics (advanced)")->IsEnabled());
    fGroup->EnablePhysics(0, true);
    OpenDialog();
    EXPECT_TRUE(fDialog->CheckBox(LayerDlog::kPhysicsTab, "Use baked physics (advanced)")->IsEnabled());
    Tick(LayerDlog::kPhysicsTab, "Use baked physics (advanced)", true);
    Press(LayerDlog::kApply);
    EXPECT_TRUE(fGroup->UsingBakedPhysics());
}

// Draws the noise preview by hand and looks at the result, either at single pixels or at the noise
// phases the preview notes for its last frame. The preview belongs to the dialog, so these tests
// must keep it open.
class NoisePreviewTest : public LayerDlogTest {
protected:
    void SetUp() override
    {
        LayerDlogTest::SetUp();
        Select({AddVectorLayer("Sketch")});
        OpenDialog();
        fPreview = fDialog->Preview();
        ASSERT_NE(fPreview, nullptr);
        // Left running, the preview would draw frames of its own between the test's, and the
        // counters expected below would be off.
        fPreview->Stop();  // the test draws the frames itself
    }
    // Draws the given number of frames into the preview's own picture. The loop's index begins at
    // 0 in each call, while the preview's counter runs on from call to call; the test of the
    // animated noise relies on that.
    void DrawFrames(int count)
    {
        PF_Graphics graphics(&fPreview->Picture());
        graphics.BeginDraw();
        for (int i = 0; i < count; ++i)
            fPreview->DrawFrame(&graphics, i, 0, 0);
    }
    bool IsBackground(int x, int y) const
    {
        const PF_BaseImage& picture = fPreview->Picture();
        // A row is fRowBytes long, which may be more than the width needs, so y has to be
        // multiplied by that. Alpha, the first byte, is left out of the comparison.
        const uint8_t* p = picture.fPixels + y * picture.fRowBytes + x * 4;  // a, r, g, b
        const rgb_color back = PF_ColorOps::TextBackground;
        return p[1] == back.r && p[2] == back.g && p[3] == back.b;
    }
    // Found anew in SetUp for each test; the dialog owns it.
    NoisePreview* fPreview = nullptr;
};

// 160 x 32: the circle's radius is 0.625 of half the height, 10 pixels, centred.
TEST_F(NoisePreviewTest, TheCircleHasARadiusOfTenPixelsInTheMiddle)
{
    // With noise on, the outline and the fill would wander. Both are turned off so that the edges
    // lie where the geometry puts them.
    Tick(LayerDlog::kVectorTab, "Noisy outlines", false);
    Tick(LayerDlog::kVectorTab, "Noisy fills", false);
    DrawFrames(1);
    // Walks from a point near the border towards the middle until a pixel differs from the
    // background, and returns the coordinate along the walk. It needs something drawn on that
    // line, as the loop has no other end.
    auto firstDrawn = [&](int x, int y, int dx, int dy) {
        while (IsBackground(x, y))
            x += dx, y += dy;
        return dx ? x : y;
    };
    // The centre is at 80, 16. A radius of 10 puts the edges at 80 - 10 = 70 and 80 + 10 = 90
    // across, and at 16 - 10 = 6 and 16 + 10 = 26 down. One pixel either way is allowed for the
    // width and the smoothing of the line.
    EXPECT_NEAR(firstDrawn(1, 16, 1, 0), 70, 1);
    EXPECT_NEAR(firstDrawn(158, 16, -1, 0), 90, 1);
    EXPECT_NEAR(firstDrawn(80, 1, 0, 1), 6, 1);
    EXPECT_NEAR(firstDrawn(80, 30, 0, -1), 26, 1);
    // The middle must be filled too; an outline alone would pass the four checks above.
    EXPECT_FALSE(IsBackground(80, 16));
}

TEST_F(NoisePreviewTest, LineCountGivesOneStrokePerLineUpToSixteen)
{
    Tick(LayerDlog::kVectorTab, "Noisy outlines", true);
    // A count of 40 is cut to 16, counts from 1 to 16 are taken as they are, and an empty field
    // still gives one stroke.
    const struct {
        const char* lines;
        size_t strokes;
    } cases[] = {{"40", 16}, {"3", 3}, {"1", 1}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Type(LayerDlog::kVectorTab, "Line count", c.lines);
        DrawFrames(1);
        const std::vector<int>& phases = fPreview->LastOutlinePhases();
        ASSERT_EQ(phases.size(), c.strokes);
        // Each stroke has its own phase, 7 after the one before it, so that the lines do not lie
        // on top of each other. With three lines there are two such steps to check.
        for (size_t k = 1; k < phases.size(); ++k)
            EXPECT_EQ(phases[k] - phases[k - 1], 7);
    }
    // Without noisy outlines the line count has no effect, even when it is 40: the list of phases
    // is empty.
    Tick(LayerDlog::kVectorTab, "Noisy outlines", false);
    Type(LayerDlog::kVectorTab, "Line count", "40");
    DrawFrames(1);
    EXPECT_TRUE(fPreview->LastOutlinePhases().empty()) << "one plain stroke";
}

TEST_F(NoisePreviewTest, AnimatedNoiseStepsEveryIntervalAndWrapsAfter1024)
{
    Tick(LayerDlog::kVectorTab, "Noisy outlines", true);
    Tick(LayerDlog::kVectorTab, "Animated noise", true);
    Type(LayerDlog::kVectorTab, "Interval (frames)", "5");
    std::vector<int> phases;
    // Frames are drawn one at a time because the preview keeps just the last frame's phases.
    for (int i = 0; i < 12; ++i) {
        DrawFrames(1);
        phases.push_back(fPreview->LastOutlinePhases().front());
    }
    // The phase is the counter divided by the interval, without the remainder. With an interval of
    // 5, counters 1 to 4 give 0, 5 to 9 give 1, and 10 to 12 give 2, which is why the first run is
    // one shorter than the second.
    EXPECT_EQ(phases, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2}));  // counters 1 to 12
    // Twelve frames are drawn already, so 1012 more bring the counter to 1024, its highest value.
    // The next frame sets it to 0.
    DrawFrames(1024 - 12);
    EXPECT_EQ(fPreview->Counter(), 1024);
    DrawFrames(1);
    EXPECT_EQ(fPreview->Counter(), 0);

    Tick(LayerDlog::kVectorTab, "Animated noise", false);
    // Several frames are drawn, since the counter is at 0 already and one frame alone would say
    // less about its standing still.
    DrawFrames(3);
    EXPECT_EQ(fPreview->Counter(), 0) << "still noise without animation";
}

// Starts each test with one image layer, "Picture", added to the document and selected, but
// without a source. The dialog is not opened, because many tests first give the layer a file or a
// toon effect that the dialog must find.
class LayerDlogImageTest : public LayerDlogTest {
protected:
    void SetUp() override
    {
        LayerDlogTest::SetUp();
        fImage = static_cast<ImageLayer*>(ZavoLayerFactory::createObject("ImageLayer"));
        fImage->SetName("Picture");
        fDoc->AddLayer(fImage);
        Select({fImage});
    }
    void TearDown() override
    {
        // The hook is static and so outlives the test. Left set, it would answer for the user in a
        // later test that picks a layered file.
        LayerDlog::sPickPsdLayer = nullptr;
        LayerDlogTest::TearDown();
    }
    // Makes fImage and a second layer, "Other", sequences of three frames
    // written into `folder`; returns the second, or null when they are not.
    ImageLayer* TwoSequences(const QTemporaryDir& folder)
    {
        // A sequence is stored as the paths of its frames joined by "|". If the folder could not
        // be made the loop does not run, the list stays empty and the check at the end returns
        // null.
        std::string frames;
        for (int i = 0; folder.isValid() && i < 3; ++i) {
            PF_BaseImage image;
            // The names run from f100.png to f102.png, numbered without a gap and with the same
            // number of digits.
            const std::string path = folder.filePath(QString("f%1.png").arg(100 + i)).toStdString();
            if (image.Initialize(8, 8, 32) != 0 || PF_ImageIo::SaveImage(path.c_str(), &image) != 0)
                return nullptr;
            frames += (i ? "|" : "") + path;
        }
        auto* other = static_cast<ImageLayer*>(ZavoLayerFactory::createObject("ImageLayer"));
        other->SetName("Other");
        fDoc->AddLayer(other);
        for (ImageLayer* layer : {fImage, other}) {
            // Both layers get the same three frames, so a test can tell their sources apart from
            // their settings: whatever differs later was set by the test or by the dialog.
            layer->SetSourceImage(frames.c_str());
            if (!layer->IsImageSequenceLayer())
                return nullptr;
        }
        return other;
    }
    ImageLayer* fImage = nullptr;
};

TEST_F(LayerDlogImageTest, EdgeLevelSetsBothEdgeThresholds)
{
    // The field sets the lower threshold, and the upper one follows 4 above it: 10 gives 10 and
    // 14, 255 gives 255 and 259, past the field's own limit. Level 0 is the exception and makes
    // both 0.
    const struct {
        const char* edge;
        int min, max;
    } cases[] = {{"10", 10, 14}, {"0", 0, 0}, {"255", 255, 259}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        OpenDialog();
        Tick(LayerDlog::kImageTab, "Toon effect", true);
        Type(LayerDlog::kImageTab, "Edge level", c.edge);
        Press(LayerDlog::kApply);
        // HasToonEffect answers whether the effect is on and, given a pointer, also fills in the
        // levels.
        ImageLayer::ToonSettings toon{};
        EXPECT_TRUE(fImage->HasToonEffect(&toon));
        EXPECT_EQ(toon.minEdge, c.min);
        EXPECT_EQ(toon.maxEdge, c.max);
    }
}

// A file may hold toon levels the fields cannot show (edges not four apart,
// levels past their fields' ranges): untouched, they stay, and are not copied.
TEST_F(LayerDlogImageTest, UntouchedToonLevelsStayAsTheFileHasThem)
{
    // None of this fits the fields: the edges are 20 apart where the dialog would store 4, the
    // saturation of 300 is beyond 255 and the quantization of 20 is beyond 12. The effect is also
    // off, and must stay so.
    fImage->SetToonEffect(false, 10, 30, 1, 2, 300, 4, 20);
    auto* other = static_cast<ImageLayer*>(ZavoLayerFactory::createObject("ImageLayer"));
    other->SetName("Other");
    fDoc->AddLayer(other);
    // Each level of the other layer differs from the reference's, so that any one of them being
    // copied would show.
    other->SetToonEffect(true, 40, 44, 50, 60, 70, 80, 5);
    // Lists the on flag and the seven levels, to be compared as a whole. The levels are read even
    // when the effect is off.
    const auto toonOf = [](ImageLayer* image) {
        ImageLayer::ToonSettings t{};
        const bool on = image->HasToonEffect(&t);
        return std::vector<int>{on, t.minEdge, t.maxEdge, t.gray, t.black, t.saturation, t.lightness, t.quantize};
    };
    const std::vector<int> reference = toonOf(fImage), kept = toonOf(other);
    Select({other, fImage});
    ASSERT_EQ(fDoc->SelLayer(), fImage);
    OpenDialog();
    Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
    Press(LayerDlog::kApply);
    EXPECT_EQ(toonOf(fImage), reference);
    EXPECT_EQ(toonOf(other), kept);
    EXPECT_NEAR(other->fAlpha.GetValue(0), 0.5f, 1e-5f) << "the change made is applied";
}

// A sampling mode or quality level that neither box stands for (a newer or
// damaged file's) stays in its layer, and is not copied over the others'.
TEST_F(LayerDlogImageTest, SamplingAndQualityOfNeitherBoxStayUntouched)
{
    // Mode 2 and quality 3 have no box that shows them. Were the boxes written back as they stand,
    // both would turn into values the boxes can express.
    fImage->SetSamplingMode(2);
    fImage->SetQualityLevel(3);
    auto* other = static_cast<ImageLayer*>(ZavoLayerFactory::createObject("ImageLayer"));
    other->SetName("Other");
    fDoc->AddLayer(other);
    other->SetSamplingMode(0);
    other->SetQualityLevel(2);
    Select({other, fImage});
    OpenDialog();
    Type(LayerDlog::kGeneralTab, "Opacity (%)", "50");
    Press(LayerDlog::kApply);
    // Comparing pairs checks mode and quality together, first for the layer that holds the odd
    // values and then for the one that must not receive them.
    EXPECT_EQ(std::pair(fImage->SamplingMode(), fImage->QualityLevel()), std::pair(2, 3));
    EXPECT_EQ(std::pair(other->SamplingMode(), other->QualityLevel()), std::pair(0, 2));
    EXPECT_NEAR(other->fAlpha.GetValue(0), 0.5f, 1e-5f) << "the change made is applied";
}

// Two matters in one test: levels out of range are brought to their bound when validated, and a
// level typed in range is shown on the layer at once, before any apply.
TEST_F(LayerDlogImageTest, TheToonFieldsAreValidatedAndPreviewedLive)
{
    OpenDialog();
    const struct {
        const char* label;
        const char* typed;
        const char* shown;
    } rows[] = {{"Quantization", "20", "12"}, {"Saturation", "-300", "-255"}, {"Edge level", "256", "255"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        fDialog->UpdateData(false);
        Type(LayerDlog::kImageTab, row.label, row.typed);
        EXPECT_FALSE(fDialog->ValidateData());
        EXPECT_STREQ(fDialog->Field(LayerDlog::kImageTab, row.label)->Value(), row.shown);
    }

    // Typing previews on the layer; Cancel gives the layer its toon effect back.
    fDialog->UpdateData(false);
    Tick(LayerDlog::kImageTab, "Toon effect", true);
    Type(LayerDlog::kImageTab, "Gray level", "40");
    // This is the command that follows typing in a level's field. It is what carries the new
    // levels to the layer.
    Press(LayerDlog::kToonLevel);
    ImageLayer::ToonSettings toon{};
    EXPECT_TRUE(fImage->HasToonEffect(&toon));
    EXPECT_EQ(toon.gray, 40);
    CloseDialog();
    EXPECT_FALSE(fImage->HasToonEffect(&toon));
    // The gray level read after Cancel is the 96 the layer had before, so the levels are given
    // back as well as the on flag, even though the effect is off again.
    EXPECT_EQ(toon.gray, 96);
}

// A toon level OK corrects is previewed as a typed one is: while the dialog
// stays open the layer shows the corrected level.
TEST_F(LayerDlogImageTest, TheToonPreviewTakesTheLevelsOKCorrected)
{
    // The pointer to member tells which level of the settings a row is about, so one loop can
    // check three different ones.
    const struct {
        const char* label;
        const char* typed;
        int ImageLayer::ToonSettings::*level;
        int shown;
    } kCases[] = {
        {"Gray level", "300", &ImageLayer::ToonSettings::gray, 255},
        {"Saturation", "-300", &ImageLayer::ToonSettings::saturation, -255},
        {"Edge level", "256", &ImageLayer::ToonSettings::minEdge, 255},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        OpenDialog();
        Tick(LayerDlog::kImageTab, "Toon effect", true);
        Type(LayerDlog::kImageTab, c.label, c.typed);
        Press(LayerDlog::kToonLevel);
        // OK validates before it closes. The typed value is out of range, so the dialog corrects
        // it and stays open, and the preview has to follow the correction.
        PF_Message ok(PF_Dialog::kOK);
        fDialog->DialogWindow()->HandleMessage(&ok);
        ProcessEvents();
        ASSERT_NE(fDialog->DialogWindow(), nullptr) << "the dialog stays open";
        ImageLayer::ToonSettings toon{};
        EXPECT_TRUE(fImage->HasToonEffect(&toon));
        EXPECT_EQ(toon.*c.level, c.shown);
        // Closing without an apply takes the preview back, so the next row begins with the layer
        // as it was.
        CloseDialog();
    }
}

// The toon levels' labels stand in one row and their fields, 64 pixels wide
// as the movie rate's, in the row below, in the same order.
TEST_F(LayerDlogImageTest, TheToonLabelsStandInARowAboveTheirFields)
{
    OpenDialog();
    EXPECT_EQ(BoxWidth(fDialog->Field(LayerDlog::kImageTab, "Movie FPS")), 64);
    const char* labels[] = {"Edge level", "Gray level", "Black level", "Saturation", "Lightness", "Quantization"};
    // The first label fixes the row and the two heights; the other five are compared with it. The
    // left edge begins at -1 so that even a column at 0 counts as further right.
    const PF_View* row = nullptr;
    int left = -1, labelTop = -1, fieldTop = -1;
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        const PF_TextControl* field = fDialog->Field(LayerDlog::kImageTab, label);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(BoxWidth(field), 64);
        // The field's own column, under its label.
        const PF_View* column = field->Parent();
        // A column holds exactly its label and its field, in this order. With that certain, the
        // first child can be taken as the label.
        ASSERT_EQ(column->Children().size(), 2u);
        const auto* text = dynamic_cast<const PF_StaticText*>(column->Children().front());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->Text().Buffer(), label);
        const PF_Rect inColumn = static_cast<const PF_View*>(field)->Frame();
        // Both frames are measured within the same column, so the comparison tells that the field
        // lies below its label and does not overlap it.
        EXPECT_GT(inColumn.top, text->Frame().bottom);
        if (!row) {
            row = column->Parent();
            labelTop = text->Frame().top;
            fieldTop = inColumn.top;
        }
        EXPECT_EQ(column->Parent(), row);
        EXPECT_EQ(text->Frame().top, labelTop);
        EXPECT_EQ(inColumn.top, fieldTop);
        // Each column must begin further right than the one before, so the order on the screen is
        // the order of the list above.
        EXPECT_GT(column->Frame().left, left) << "in the order of the levels";
        left = column->Frame().left;
    }
}

TEST_F(LayerDlogImageTest, ADismissedDialogTakesItsToonPreviewBack)
{
    OpenDialog();
    Tick(LayerDlog::kImageTab, "Toon effect", true);
    // The command is sent after the tick, as a click would do, and it is the command that puts the
    // effect on the layer. Passing nullptr in the next line asks for the on flag alone.
    Press(LayerDlog::kToonEffect);
    EXPECT_TRUE(fImage->HasToonEffect(nullptr));
    fDialog->DismissDialog();
    // The dialog is going away by its own doing, so the fixture must drop its pointer and not
    // close it a second time.
    fDialog = nullptr;
    ProcessEvents();
    EXPECT_FALSE(fImage->HasToonEffect(nullptr));
}

// Cancel gives the layer its toon effect back, and the canvas shows it so.
TEST_F(LayerDlogImageTest, ACancelledToonPreviewIsRedrawnAsItWas)
{
    OpenDialog();
    Tick(LayerDlog::kImageTab, "Toon effect", true);
    Press(LayerDlog::kToonEffect);
    ASSERT_TRUE(fImage->HasToonEffect(nullptr));
    // The preview asked for redraws as well. Emptying the list leaves only the messages that
    // Cancel causes.
    fOwner.fCodes.clear();
    CloseDialog();
    EXPECT_FALSE(fImage->HasToonEffect(nullptr));
    EXPECT_NE(std::find(fOwner.fCodes.begin(), fOwner.fCodes.end(), AppMessage::kRedrawViews), fOwner.fCodes.end());
}

// A toon effect only previewed never stays in the layer: not when the dialog
// turns to another layer or document, nor after a refill and Cancel.
TEST_F(LayerDlogImageTest, AnUnappliedToonPreviewNeverStaysInTheLayer)
{
    MeshLayer* other = AddVectorLayer("Other");
    // Each row is a notice that makes the dialog turn or refill, with the layer that is current by
    // then. In the last row that is still the picture, so the refill must not take the previewed
    // effect for the layer's own.
    const struct {
        const char* what;
        int notice;
        ZavoLayer* current;
    } cases[] = {{"another current layer", ZavoMessageId::kLayerChanged, other},
                 {"another document", AppNotice::kDocumentChanged, other},
                 {"a refill after playback", AppNotice::kCommandsRefreshed, fImage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Select({fImage});
        OpenDialog();
        Tick(LayerDlog::kImageTab, "Toon effect", true);
        Press(LayerDlog::kToonEffect);
        ASSERT_TRUE(fImage->HasToonEffect(nullptr)) << "previewed";
        // The selection changes before the notice is sent, as the dialog reads the current layer
        // when it handles it.
        Select({c.current});
        PF_Message notice(c.notice);
        // A change of document is announced here without one; the other notices carry the document
        // the dialog already shows.
        notice.SetPtr("ZavoDoc", c.notice == AppNotice::kDocumentChanged ? nullptr : fDoc.get());
        notice.Set("IsPlaying", false);
        fDialog->HandleMessage(&notice);
        CloseDialog();
        EXPECT_FALSE(fImage->HasToonEffect(nullptr));
    }
}

// Warp using bones stands for bone -3: ticked it binds the picture to the
// bones, unticked it frees it, and left alone it keeps a single bone.
TEST_F(LayerDlogImageTest, WarpUsingBonesBindsToTheBonesAndFreesThePicture)
{
    // The first round leaves the box unticked and keeps bone 4. Ticking it gives -3, whatever the
    // bone was. Unticking a layer at -3 gives -1, which is no bone, and not the 4 from before, as
    // that is no longer known.
    const struct {
        int before;
        bool ticked;
        int after;
    } rounds[] = {{4, false, 4}, {4, true, -3}, {-3, true, -3}, {-3, false, -1}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.before);
        fImage->SetLayerParentBone(round.before);
        OpenDialog();
        PF_CheckBox* box = fDialog->CheckBox(LayerDlog::kImageTab, "Warp using bones");
        ASSERT_NE(box, nullptr);
        // The box is ticked for -3 alone. A layer bound to the single bone 4 shows it unticked.
        EXPECT_EQ(box->Value(), round.before == -3);
        box->SetValue(round.ticked, false, false);
        Press(LayerDlog::kApply);
        EXPECT_EQ(fImage->LayerParentBone(), round.after);
        CloseDialog();
    }
}

// The Image tab offers the picture's triangle meshes as its smart warp; the
// one chosen warps it and is marked not to render.
TEST_F(LayerDlogImageTest, TheSmartWarpChosenInTheImageTabWarpsThePicture)
{
    MeshLayer* tri = AddVectorLayer("Tri");
    // Three corners make a mesh the menu accepts. The layer "Empty" has no shape, and is there to
    // show that not every vector layer is listed.
    AddFilledPolygon(tri, 3);
    AddVectorLayer("Empty");
    OpenDialog();
    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kImageTab));  // where the user chooses
    PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kImageTab, "Smart warp layer:");
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> offered;
    for (int i = 0; i < popup->Menu()->CountItems(); ++i)
        offered.emplace_back(popup->Menu()->ItemAt(i)->fText.Buffer());
    EXPECT_EQ(offered, (std::vector<std::string>{"None", "Tri"}));
    // This item is the first after "None", so with a single mesh offered it stands for "Tri".
    PF_Message chosen(LayerDlog::kFirstSmartWarpItem);
    popup->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    EXPECT_EQ(fImage->GetDistortionMeshLayer(), tri);
    EXPECT_TRUE(tri->IsEditOnly());
}

// The movie controls are disabled for a still picture, and a value that gets into them all the
// same must not be stored.
TEST_F(LayerDlogImageTest, AStillImageLeavesTheMovieSettingsAlone)
{
    OpenDialog();
    EXPECT_FALSE(fDialog->CheckBox(LayerDlog::kImageTab, "Loop movie indefinitely")->IsEnabled());
    EXPECT_FALSE(fDialog->Field(LayerDlog::kImageTab, "Movie FPS")->IsEnabled());
    Tick(LayerDlog::kImageTab, "Loop movie indefinitely", true);
    // A second box, one that does apply to a still picture, is changed in the same apply. It shows
    // that the movie box was left out and that the tab was written.
    Tick(LayerDlog::kImageTab, "Nearest neighbor sampling", false);
    Press(LayerDlog::kApply);
    EXPECT_FALSE(fImage->MovieLooping());
    EXPECT_EQ(fImage->SamplingMode(), 1);
}

// With several movies selected, a changed box reaches every one and the
// others keep their own values; Unwrapped is written as shown, and an emptied
// rate gives each movie back its own.
TEST_F(LayerDlogImageTest, SeveralMoviesTakeTheChangedSettingsAndTheShownUnwrapped)
{
    QTemporaryDir folder;
    ImageLayer* other = TwoSequences(folder);
    ASSERT_NE(other, nullptr);
    // The rate the files themselves give is read before it is overridden. It is what both layers
    // must return to when the field is emptied.
    const float ownRate = other->MovieFps();
    other->SetMovieFps(ownRate + 6.0f);
    // The sampling and the last-frame flag are made to differ from the reference layer, so that a
    // copy of the whole tab would be noticed at the end.
    other->SetSamplingMode(0);
    other->fPersistLastFrame = true;
    // The reference is unwrapped and the other layer is not. The box is not touched, yet the value
    // it shows must reach the other layer.
    fImage->SetUnwrap(true);
    Select({other, fImage});
    OpenDialog();
    ASSERT_TRUE(fDialog->CheckBox(LayerDlog::kImageTab, "Loop movie indefinitely")->IsEnabled());
    Tick(LayerDlog::kImageTab, "Loop movie indefinitely", true);
    Type(LayerDlog::kImageTab, "Movie FPS", "");
    Press(LayerDlog::kApply);
    for (ImageLayer* layer : {fImage, other}) {
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(layer->MovieLooping());
        EXPECT_TRUE(layer->IsUnwrapped());
        EXPECT_FLOAT_EQ(layer->MovieFps(), ownRate) << "an empty rate is the movie's own";
    }
    EXPECT_EQ(other->SamplingMode(), 0) << "unchanged boxes leave the other layer's own";
    EXPECT_TRUE(other->fPersistLastFrame);
}

// Either persist box changed sets both from the boxes on every selected
// movie; a changed premultiplied box reaches them too.
TEST_F(LayerDlogImageTest, APersistBoxChangedSetsBothAndPremultipliedFollows)
{
    QTemporaryDir folder;
    ImageLayer* other = TwoSequences(folder);
    ASSERT_NE(other, nullptr);
    other->fPersistLastFrame = true;
    Select({other, fImage});
    OpenDialog();
    // Just the box for the first frame is changed. The one for the last frame shows the reference
    // layer's false and is written with it, so the other layer loses the true it was given above.
    Tick(LayerDlog::kImageTab, "Persist first frame", true);
    Tick(LayerDlog::kImageTab, "Premultiplied alpha", true);
    Press(LayerDlog::kApply);
    for (ImageLayer* layer : {fImage, other}) {
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(layer->fPersistFirstFrame);
        EXPECT_FALSE(layer->fPersistLastFrame) << "set from its box with the other";
        EXPECT_TRUE(layer->PremultipliedMovie());
    }
}

// Playing a movie backwards turns its sound around, decoded behind the
// window's progress rather than on the main thread.
TEST_F(LayerDlogImageTest, PlayingBackwardsDecodesTheTurnedSoundThroughTheWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string frames;
    for (int i = 0; i < 2; ++i) {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(8, 8, 32), 0);
        const std::string path = folder.filePath(QString("f%1.png").arg(i)).toStdString();
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        frames += (i ? "|" : "") + path;
    }
    // Two frames joined by "|" make the layer a movie, which "Play backwards" needs. The sound is
    // added after it.
    fImage->SetSourceImage(frames.c_str());
    const std::string sound = folder.filePath("sound.wav").toStdString();
    WriteWav(sound, 0.1, 0.1);
    // The sound goes in forwards, so the turned one has to be decoded when the box is applied.
    ASSERT_EQ(fImage->SetAudioFile(sound.c_str(), false, false, nullptr), 0);
    OpenDialog();
    std::vector<std::pair<std::string, bool>> decoded;
    // Replaces the window's decoder by one that notes each request and then does the real work,
    // since the layer needs a working sound for the last check.
    fDialog->DecodeSoundsWith([&](const char* path, bool reversed) {
        decoded.emplace_back(path, reversed);
        return std::make_unique<PF_AudioExtractor>(path, reversed);
    });
    Tick(LayerDlog::kImageTab, "Play backwards", true);
    Press(LayerDlog::kApply);
    EXPECT_TRUE(fImage->MovieReversed());
    // One request and no more: the layer's own file, reversed. A second decode, or a forward one,
    // would lengthen the list.
    EXPECT_EQ(decoded, (std::vector<std::pair<std::string, bool>>{{sound, true}}));
    EXPECT_NE(fImage->Extractor(), nullptr);
}

// A movie put in place of another plays its own sound: the Audio tab of an
// image layer chooses no sound, so it gives back none of the old movie's.
TEST_F(LayerDlogImageTest, AChosenMoviePlaysItsOwnSound)
{
    // Makes a short movie with a tone of its own and returns its path, or an empty string when the
    // command fails, as on a machine without ffmpeg. The test is then skipped and not failed.
    const auto movieWithSound = [this](const char* name, int hertz) {
        const std::string path = At(name);
        // -nostdin and -y keep ffmpeg from waiting for an answer, and the quotes around the path
        // let it hold spaces. The pictures and the tone are both generated, so no media has to
        // come with the tests.
        const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=16x16:d=0.5:r=10 -f lavfi "
                                    "-i sine=frequency=" + std::to_string(hertz) +
                                    ":sample_rate=8000:duration=0.5 -c:v mpeg4 -c:a aac -shortest '" + path +
                                    "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? path : std::string();
    };
    const std::string first = movieWithSound("first.mp4", 440);
    const std::string second = movieWithSound("second.mp4", 880);
    if (first.empty() || second.empty())
        GTEST_SKIP() << "no movie without ffmpeg";
    fImage->SetSourceImage(first.c_str());
    ASSERT_STREQ(fImage->AudioFile().Buffer(), first.c_str());
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::kAudioTab), 0);
    // Sent to the dialog as though a file had been chosen in the file panel, which a test cannot
    // operate.
    PF_Message chosen(LayerDlog::kSetSourceImage);
    chosen.Set("path", second.c_str());
    fDialog->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    // The Audio tab was filled while the first movie was in place. If its sound were written back
    // after the new source, this would still be the first path.
    EXPECT_STREQ(fImage->AudioFile().Buffer(), second.c_str());
    EXPECT_NE(fImage->Extractor(), nullptr);
}

// The movie chosen in the dialog and applied, then undone: the layer shows its
// picture again, not the movie still open for the source undone.
TEST_F(LayerDlogImageTest, AnUndoneMovieGivesThePictureBack)
{
    const std::string movie = At("clip.mp4");
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=16x16:d=0.5:r=10 -c:v mpeg4 '" +
                                movie + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no movie without ffmpeg";
    const std::string path = At("still.png");
    PF_BaseImage still;
    ASSERT_EQ(still.Initialize(64, 48, 32), PF_BaseImage::kOK);
    // All four bytes of each pixel get the same value, alpha included. What matters later is the
    // size of the picture, not its looks.
    std::fill(still.fPixels, still.fPixels + 64 * 48 * 4, 180);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &still), PF_ImageIo::kOK);
    fImage->SetSourceImage(path.c_str());
    OpenDialog();
    PF_Message chosen(LayerDlog::kSetSourceImage);
    chosen.Set("path", movie.c_str());
    fDialog->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    CloseDialog();
    ASSERT_TRUE(fImage->fIsMovie);
    fDoc->Undo();
    // The layer is fetched from the document again, because undoing may put another object in its
    // place and fImage would then point to the old one.
    auto* shown = static_cast<ImageLayer*>(fDoc->Layer(0));
    ASSERT_STREQ(shown->SourceImage().Buffer(), path.c_str());
    shown->LoadImage(32, fDoc.get());  // as the canvas's paint does
    ASSERT_NE(shown->Image(), nullptr);
    EXPECT_FALSE(shown->fIsMovie);
    // The movie is 16 pixels wide and the picture 64, so the width alone tells which of the two
    // the layer shows.
    EXPECT_EQ(shown->Image()->fWidth, 64);
}

// Only a movie's toon settings carry the note on speed, with the information sign.
TEST_F(LayerDlogImageTest, AMoviesToonSettingsNoteTheSlowEffectBesideTheInformationSign)
{
    // Gathers the pictures at any depth below a view. A lambda cannot call itself by name, so it
    // is handed in as its own second argument; the written return type is needed because it is
    // called within its own body.
    const auto picturesUnder = [](PF_View* view, auto& self) -> std::vector<PF_StaticPicture*> {
        std::vector<PF_StaticPicture*> found;
        if (auto* picture = dynamic_cast<PF_StaticPicture*>(view))
            found.push_back(picture);
        for (PF_View* child : view->Children())
            for (PF_StaticPicture* picture : self(child, self))
                found.push_back(picture);
        return found;
    };
    for (const char* source : {"/tmp/still.png", "/tmp/clip.mp4"}) {
        SCOPED_TRACE(source);
        // The path is set directly and the test makes no such file. The name is enough to have the
        // dialog treat the layer as a still picture or as a movie.
        fImage->fImagePath = PF_Path(source);
        OpenDialog();
        PF_View* toon = fDialog->CheckBox(LayerDlog::kImageTab, "Toon effect")->Parent();
        const std::vector<PF_StaticPicture*> pictures = picturesUnder(toon, picturesUnder);
        // The still picture must have no sign at all. For the movie there has to be exactly one,
        // and it must have an image with some width, not an empty frame.
        if (!fImage->IsMovieLayer()) {
            EXPECT_TRUE(pictures.empty());
            continue;
        }
        ASSERT_EQ(pictures.size(), 1u);
        ASSERT_NE(pictures[0]->Image(), nullptr);
        EXPECT_GT(pictures[0]->Image()->fWidth, 0);
    }
}

// Turning the toon effect on or off decodes the picture the layer is to show
// through the window's decoder, off the main thread, before the canvas paints it.
TEST_F(LayerDlogImageTest, TheToonsPictureDecodesOffTheMainThread)
{
    const std::string path = At("still.png");
    PF_BaseImage still;
    ASSERT_EQ(still.Initialize(64, 48, 32), PF_BaseImage::kOK);
    std::fill(still.fPixels, still.fPixels + 64 * 48 * 4, 180);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &still), PF_ImageIo::kOK);
    fImage->SetSourceImage(path.c_str());
    fImage->LoadImage(32, fDoc.get());
    // The observer below captures nothing, so what it writes to must be static. The lock is needed
    // because it is called on whichever thread decodes.
    static std::mutex lock;
    static std::vector<std::thread::id> decoders;
    // The observer is shared by the whole program. The one in place before is kept and put back
    // once the dialog is closed.
    const PF_ImageCache::DecodeObserver previous = PF_ImageCache::SetDecodeObserver([](const char*) {
        const std::lock_guard<std::mutex> hold(lock);
        decoders.push_back(std::this_thread::get_id());
    });
    OpenDialog();
    // Decodes on a second thread and waits for it. The caller gets the picture as if from a plain
    // call, but the observer sees another thread's number.
    fDialog->DecodePicturesWith([](const ImageLayer& layer, const char* file) {
        std::unique_ptr<PF_CachedImage> picture;
        std::thread([&] { picture = layer.DecodeSharedPicture(file); }).join();
        return picture;
    });
    // On, off and on again are three different pictures for the layer to show, hence the three
    // decodes expected at least.
    for (bool on : {true, false, true}) {
        Tick(LayerDlog::kImageTab, "Toon effect", on);
        Press(LayerDlog::kToonLevel);
        // If the picture were not ready by now, this call would decode it here, on the main
        // thread, and the count at the end would not be 0.
        fImage->LoadImage(32, fDoc.get());  // as the canvas's paint does
        ASSERT_NE(fImage->Image(), nullptr);
        EXPECT_EQ(fImage->Image()->fWidth, 64) << on;
    }
    CloseDialog();
    PF_ImageCache::SetDecodeObserver(previous);
    // The lock is taken again for reading, although the observer is out and the threads have been
    // joined.
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_GE(decoders.size(), 3u);
    EXPECT_EQ(std::count(decoders.begin(), decoders.end(), std::this_thread::get_id()), 0);
}

// Cancel, the close box or another current layer gives the picture its own
// toon settings back: the picture it then shows decodes off the main thread
// too, before the canvas paints it.
TEST_F(LayerDlogImageTest, ACancelledToonsPictureDecodesOffTheMainThread)
{
    MeshLayer* other = AddVectorLayer("Other");
    // The three ways to leave the previewed toon. Each is tried for a layer without an effect of
    // its own and for one that had an effect before the dialog changed it.
    enum Leaving { kCancelled, kClosed, kTurnedAway };
    const std::string path = At("still.png");
    PF_BaseImage still;
    ASSERT_EQ(still.Initialize(64, 48, 32), PF_BaseImage::kOK);
    std::fill(still.fPixels, still.fPixels + 64 * 48 * 4, 180);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &still), PF_ImageIo::kOK);
    const struct {
        Leaving leaving;
        bool toonBefore;  // false: a toon only tried
        const char* what;
    } cases[] = {{kCancelled, false, "Cancel"},          {kCancelled, true, "Cancel, a toon changed"},
                 {kClosed, false, "the close box"},      {kClosed, true, "the close box, a toon changed"},
                 {kTurnedAway, false, "another layer"}, {kTurnedAway, true, "another layer, a toon changed"}};
    for (const auto& [leaving, toonBefore, what] : cases) {
        SCOPED_TRACE(what);
        Select({fImage});
        fImage->SetSourceImage(path.c_str());
        fImage->SetToonEffect(toonBefore, 10, 14, 100, 50, 0, 0, 4);
        fImage->LoadImage(32, fDoc.get());
        OpenDialog();
        fDialog->DecodePicturesWith([](const ImageLayer& layer, const char* file) {
            std::unique_ptr<PF_CachedImage> picture;
            std::thread([&] { picture = layer.DecodeSharedPicture(file); }).join();
            // The real decoder shows a progress window and so handles events while it works. Doing
            // the same here lets anything that waits in the queue come in at this awkward moment.
            ProcessEvents();  // as the progress's run does
            return picture;
        });
        Tick(LayerDlog::kImageTab, "Toon effect", true);
        Type(LayerDlog::kImageTab, "Gray level", "40");
        Press(LayerDlog::kToonLevel);
        static std::mutex lock;
        static std::vector<std::thread::id> decoders;
        // Both statics live on from round to round, so the numbers of the last round have to go
        // first.
        decoders.clear();
        // The observer is put in after the preview has done its own decoding. What it records
        // comes from leaving the toon, which is what this test is about.
        const PF_ImageCache::DecodeObserver previous = PF_ImageCache::SetDecodeObserver([](const char*) {
            const std::lock_guard<std::mutex> hold(lock);
            decoders.push_back(std::this_thread::get_id());
        });
        if (leaving == kTurnedAway) {
            Select({other});
            PF_Message changed(ZavoMessageId::kLayerChanged);
            changed.SetPtr("ZavoDoc", fDoc.get());
            fDialog->HandleMessage(&changed);
        }
        if (leaving == kClosed) {
            // QPointer turns null when the object it watches is deleted, so the end of the window
            // can be checked without touching freed memory.
            const QPointer<QObject> view = static_cast<QObject*>(fDialog->DialogWindow()->fSystemWindow);
            static_cast<QWidget*>(fDialog->DialogWindow()->fSystemWindow)->close();
            ProcessEvents();
            // Qt keeps deferred deletions back until control returns to the event loop, and
            // handling events does not carry them out. They have to be sent by hand here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(view.isNull()) << "the dialog's window is gone";
            fDialog = nullptr;  // gone with its window
        }
        CloseDialog();
        // The canvas would load the picture at this point. It has to be there already, decoded on
        // the other thread while the dialog was being left.
        fImage->LoadImage(32, fDoc.get());  // as the canvas's paint does
        PF_ImageCache::SetDecodeObserver(previous);
        ASSERT_NE(fImage->Image(), nullptr);
        EXPECT_EQ(fImage->Image()->fWidth, 64);
        EXPECT_EQ(fImage->HasToonEffect(nullptr), toonBefore);
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(std::count(decoders.begin(), decoders.end(), std::this_thread::get_id()), 0);
    }
}

// Closed by the layers panel while the picture of the layer it leaves
// decodes, the dialog closes once the decode is over.
TEST_F(LayerDlogImageTest, LayerSettingsClosedWhileTheLayerLeftDecodesCloseAfter)
{
    MeshLayer* other = AddVectorLayer("Other");
    fImage->SetToonEffect(true, 10, 14, 100, 50, 0, 0, 4);
    OpenDialog();
    // The decoder is also called when the toon is unticked below. The flag keeps it from
    // dismissing the dialog then, before the layer has been left.
    bool turning = false;
    fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
        if (turning)
            fDialog->DismissDialog();
        // No picture comes back, as if the decoding had failed. The dialog must cope with that and
        // give the layer its effect back all the same.
        return std::unique_ptr<PF_CachedImage>();
    });
    Tick(LayerDlog::kImageTab, "Toon effect", false);
    Press(LayerDlog::kToonEffect);
    turning = true;
    Select({other});
    PF_Message changed(ZavoMessageId::kLayerChanged);
    changed.SetPtr("ZavoDoc", fDoc.get());
    // The window is watched from before the notice, since the dialog may not be asked for it
    // afterwards.
    const QPointer<QObject> view = static_cast<QObject*>(fDialog->DialogWindow()->fSystemWindow);
    fDialog->HandleMessage(&changed);
    // The dialog has been dismissed from within its own work, but the layer it leaves must already
    // have its own settings again.
    EXPECT_TRUE(fImage->HasToonEffect(nullptr)) << "its own toon back";
    // Lets some time pass so that the postponed closing can run. Only then is the window due to be
    // deleted.
    Advance(0.1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull()) << "the dialog's window is gone";
    fDialog = nullptr;  // gone with its window
}

// A quit the program held while the picture of the layer the dialog leaves
// decoded goes ahead once the dialog has turned.
TEST_F(LayerDlogImageTest, AQuitHeldWhileTheLayerLeftDecodesGoesAheadAfter)
{
    MeshLayer* other = AddVectorLayer("Other");
    fImage->SetToonEffect(true, 10, 14, 100, 50, 0, 0, 4);
    OpenDialog();
    Tick(LayerDlog::kImageTab, "Toon effect", false);
    Press(LayerDlog::kToonEffect);
    int decodes = 0;
    // Noting the number of decodes at each call tells the order as well as the count: the list {1}
    // means one call, made after the single decode. Called too early it would read 0.
    std::vector<int> followedAfter;  // the decodes counted at each follow
    // The hook is set after the preview has run, so the decodes counted are those of leaving the
    // layer.
    fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
        ++decodes;
        return std::unique_ptr<PF_CachedImage>();
    });
    fDialog->FollowHeldQuitWith([&] { followedAfter.push_back(decodes); });
    Select({other});
    PF_Message changed(ZavoMessageId::kLayerChanged);
    changed.SetPtr("ZavoDoc", fDoc.get());
    fDialog->HandleMessage(&changed);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(followedAfter, std::vector<int>{1});
    CloseDialog();
}

// A picture gone while its toon is previewed shows the placeholder, and a toon
// level typed next leaves it so, not covered with the gone picture's toon.
TEST_F(LayerDlogImageTest, AToonLevelTypedAfterThePictureWentLeavesThePlaceholder)
{
    const std::string path = At("gone.png");
    PF_BaseImage picture;
    ASSERT_EQ(picture.Initialize(40, 30, 32), PF_BaseImage::kOK);
    // Every fourth byte is alpha and set to 255, so the picture is opaque. The others vary: byte 5
    // is 5 * 7 = 35 and byte 37 is 259 % 251 = 8. A toon of this picture can hardly be mistaken
    // for the placeholder.
    for (int i = 0; i < 40 * 30 * 4; ++i)
        picture.fPixels[i] = static_cast<uint8_t>(i % 4 == 0 ? 255 : (i * 7) % 251);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &picture), PF_ImageIo::kOK);
    fImage->SetSourceImage(path.c_str());
    OpenDialog();
    Tick(LayerDlog::kImageTab, "Toon effect", true);
    Press(LayerDlog::kToonLevel);
    ASSERT_EQ(fImage->LoadImage(32, fDoc.get()), 0);  // as the canvas's paint does
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // Without this call the layer would not learn that its file is gone, as no file watch runs in
    // the test.
    fImage->MediaModifiedAtPath(PF_Path(path.c_str()));  // as the file watch tells
    // Loading now reports a failure, and the image the layer shows is the placeholder.
    ASSERT_NE(fImage->LoadImage(32, fDoc.get()), 0);
    ASSERT_TRUE(fImage->ShowsPlaceholder());
    const PF_BaseImage* shown = fImage->Image();
    // The bytes are copied, because the image may be replaced or drawn over when the level is
    // typed, and a pointer would then show the new state twice.
    const std::vector<uint8_t> placeholder(shown->fPixels, shown->fPixels + shown->fRowBytes * shown->fHeight);

    Type(LayerDlog::kImageTab, "Gray level", "40");
    Press(LayerDlog::kToonLevel);
    fImage->LoadImage(32, fDoc.get());
    shown = fImage->Image();
    ASSERT_TRUE(shown->fPixels);
    EXPECT_EQ(std::vector<uint8_t>(shown->fPixels, shown->fPixels + shown->fRowBytes * shown->fHeight), placeholder);
    CloseDialog();
}

// The picture decodes behind a progress, while a panel may delete the layer:
// the apply then writes nothing more into it.
TEST_F(LayerDlogImageTest, ALayerDeletedWhileItsPictureDecodesIsLeftAlone)
{
    MeshLayer* other = AddVectorLayer("Other");
    Select({fImage});
    // Takes the layer over once it is removed from the document. It is declared in the test itself
    // so that the layer stays alive and can be looked at after the apply.
    std::unique_ptr<ZavoLayer> removed;
    OpenDialog();
    fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
        // Removes the layer while the apply is in the middle of it, as a click in a floating panel
        // could. fImage is still valid afterwards, because the pointer above holds it.
        fDoc->Root()->RemoveLayer(fImage, true);
        removed.reset(fImage);
        Select({other});
        return std::unique_ptr<PF_CachedImage>();
    });
    PF_Message chosen(LayerDlog::kSetSourceImage);
    chosen.Set("path", At("new.png").c_str());
    fDialog->HandleMessage(&chosen);
    Tick(LayerDlog::kImageTab, "Unwrapped", true);
    Press(LayerDlog::kApply);
    // Makes sure that the decoder was called. Otherwise the two checks below would look at a layer
    // nobody had deleted.
    ASSERT_TRUE(removed);
    // Neither the chosen source nor the box on the same tab was written: the apply noticed the
    // loss and left the layer as it was.
    EXPECT_TRUE(fImage->SourceImage().IsEmpty());
    EXPECT_FALSE(fImage->IsUnwrapped());
    CloseDialog();
}

// The picture decodes behind a progress, while a floating panel may show
// another layer: the apply goes on with its own layer and controls, and the
// dialog turns to the other layer once the apply is over.
TEST_F(LayerDlogImageTest, AnotherLayerShownWhileThePictureDecodesIsFollowedAfterTheApply)
{
    MeshLayer* other = AddVectorLayer("Other");
    Select({fImage});
    OpenDialog();
    // In the middle of the apply the selection changes and the notice goes out through the
    // notification centre, the way a panel would send it, and not straight to the dialog.
    fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
        Select({other});
        PF_Message shown(ZavoMessageId::kLayerChanged);
        shown.SetPtr("ZavoDoc", fDoc.get());
        PF_NotificationCenter::DefaultCenter()->PostNotification(shown);
        return std::unique_ptr<PF_CachedImage>();
    });
    PF_Message chosen(LayerDlog::kSetSourceImage);
    chosen.Set("path", At("new.png").c_str());
    fDialog->HandleMessage(&chosen);
    Tick(LayerDlog::kImageTab, "Unwrapped", true);
    Press(LayerDlog::kApply);
    EXPECT_STREQ(fImage->SourceImage().Buffer(), At("new.png").c_str());
    // The box is written after the picture is decoded, so this is true only if the apply came back
    // to the same layer and to the same controls.
    EXPECT_TRUE(fImage->IsUnwrapped()) << "the tab's own box, after the decode";
    EXPECT_EQ(fDialog->ReferenceLayer(), fImage) << "not before the apply is over";
    // The turn that was put off runs a moment later, which is why the reference layer is checked
    // twice, with a pause between.
    Advance(0.1);
    EXPECT_EQ(fDialog->ReferenceLayer(), other);
    CloseDialog();
}

// The window goes on while an applied picture decodes: a notice that would
// turn the dialog to another layer or document, or refill it, waits until the
// apply is over, which goes on with the controls it began with.
TEST_F(LayerDlogImageTest, ANoticeWhileAnAppliedPictureDecodesWaitsForTheApply)
{
    MeshLayer* other = AddVectorLayer("Other");
    const struct {
        const char* what;
        int notice;
    } cases[] = {{"another current layer", ZavoMessageId::kLayerChanged},
                 {"another document", AppNotice::kDocumentChanged},
                 {"a refill after playback", AppNotice::kCommandsRefreshed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The apply of the round before has changed both settings. They are put back so that each
        // round has something to write.
        fImage->SetSourceImage("");
        fImage->SetUnwrap(false);
        Select({fImage});
        OpenDialog();
        fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
            Select({other});
            PF_Message notice(c.notice);
            notice.SetPtr("ZavoDoc", fDoc.get());
            notice.Set("IsPlaying", false);
            PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
            // Gives the dialog the chance to act on the notice during the decode. It is expected
            // to hold back even when events are being handled.
            ProcessEvents();
            return std::unique_ptr<PF_CachedImage>();
        });
        PF_Message chosen(LayerDlog::kSetSourceImage);
        chosen.Set("path", At("new.png").c_str());
        fDialog->HandleMessage(&chosen);
        Tick(LayerDlog::kImageTab, "Unwrapped", true);
        Press(LayerDlog::kApply);
        EXPECT_STREQ(fImage->SourceImage().Buffer(), At("new.png").c_str());
        EXPECT_TRUE(fImage->IsUnwrapped()) << "the apply went on to the end";
        EXPECT_EQ(fDialog->ReferenceLayer(), fImage) << "not before the apply is over";
        Advance(0.1);
        // Whatever the notice was, the dialog ends at the layer that is current now, also after
        // the refill, which names no layer.
        EXPECT_EQ(fDialog->ReferenceLayer(), other);
        CloseDialog();
    }
}

// A refill decodes a toon's picture behind a progress too: a notice turning
// the dialog to another layer meanwhile waits until the fill is over, so that
// no tab shows the first layer's values for the second.
TEST_F(LayerDlogImageTest, ANoticeWhileAFilledToonDecodesWaitsForTheFill)
{
    const std::string voice = At("voice.wav");
    WriteWav(voice, 0.1, 0.1);
    auto* other = static_cast<ImageLayer*>(ZavoLayerFactory::createObject("ImageLayer"));
    fDoc->AddLayer(other);
    for (ImageLayer* layer : {fImage, other})
        ASSERT_EQ(layer->SetAudioFile(voice.c_str(), false, false, nullptr), 0);
    // Only the first layer has this setting. If the Audio tab were filled from it while the dialog
    // already stands for the second, the box would be ticked.
    fImage->SetSpatialPositioning(true);
    fImage->SetToonEffect(true, 10, 14, 100, 50, 0, 0, 4);
    Select({fImage});
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::kAudioTab), 0);
    int decodes = 0;
    fDialog->DecodePicturesWith([&](const ImageLayer&, const char*) {
        // The notice is sent during the first decode alone. Filling the dialog for the second
        // layer may decode again, and must not start the same turn once more.
        if (decodes++ == 0) {
            Select({other});
            PF_Message changed(ZavoMessageId::kLayerChanged);
            changed.SetPtr("ZavoDoc", fDoc.get());
            PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
            ProcessEvents();
        }
        return std::unique_ptr<PF_CachedImage>();
    });
    // The refill is set off by the notice itself, handed to the dialog directly. With the toon
    // effect on, it needs the picture and so calls the decoder.
    PF_Message refill(AppNotice::kCommandsRefreshed);  // as playback ends
    refill.Set("IsPlaying", false);
    fDialog->HandleMessage(&refill);
    // If the refill had not decoded anything, the notice would not have been sent and the checks
    // below would prove nothing.
    ASSERT_GE(decodes, 1);
    Advance(0.1);
    EXPECT_EQ(fDialog->ReferenceLayer(), other);
    EXPECT_FALSE(fDialog->CheckBox(LayerDlog::kAudioTab, "Spatial positioning")->Value()) << "the second layer's own";
    CloseDialog();
}

// A layer of a layered file is stored as the file, "*", its identifier and "*".
TEST_F(LayerDlogImageTest, APickedPhotoshopLayerIsStoredWithItsIdentifier)
{
    // Answers for the window that lists the layers of a layered file. Returning true means that a
    // layer was picked, and the identifier tells which one; returning false takes the whole file.
    LayerDlog::sPickPsdLayer = [](PF_Wnd*, const char*, PF_String* identifier) {
        *identifier = "12";
        return true;
    };
    OpenDialog();
    PF_Message chosen(LayerDlog::kSetSourceImage);
    chosen.Set("path", "/tmp/scene.psd");
    fDialog->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    // The two parts are kept apart in the layer: the path without any addition, and the identifier
    // in a field of its own.
    EXPECT_STREQ(fImage->SourceImage().Buffer(), "/tmp/scene.psd");
    EXPECT_STREQ(fImage->fPSDLayerIdentifier.Buffer(), "12");
}

// A source chosen that shares its file with the layer's is still a change:
// the whole layered file in place of one of its layers, one frame in place of
// the sequence it starts; an apply without a choice keeps the source.
TEST_F(LayerDlogImageTest, TheWholeFileOrOneFrameChosenReplacesALayerOrASequenceOfIt)
{
    QTemporaryDir folder;
    ImageLayer* sequence = TwoSequences(folder);
    ASSERT_NE(sequence, nullptr);
    // For a sequence the source is the path of its first frame. Choosing just this file gives a
    // path equal to the one the layer already has, which must not be taken for no change.
    const std::string firstFrame = sequence->SourceImage().Buffer();
    const std::string layered = At("scene.psd");
    // Setting a source in the stored form splits it, so the layer holds the path and the
    // identifier "3".
    fImage->SetSourceImage((layered + "*3*").c_str());
    ASSERT_STREQ(fImage->fPSDLayerIdentifier.Buffer(), "3");
    LayerDlog::sPickPsdLayer = [](PF_Wnd*, const char*, PF_String*) { return false; };  // the whole file
    const struct {
        ImageLayer* layer;
        std::string chosen;
    } cases[] = {{fImage, layered}, {sequence, firstFrame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Select({c.layer});
        OpenDialog();
        // The first apply comes before any choice and must leave the identifier or the sequence
        // alone. The second one, after the choice, must end both.
        Press(LayerDlog::kApply);
        EXPECT_TRUE(!c.layer->fPSDLayerIdentifier.IsEmpty() || c.layer->IsImageSequenceLayer())
            << "untouched, the source stays";
        PF_Message chosen(LayerDlog::kSetSourceImage);
        chosen.Set("path", c.chosen.c_str());
        fDialog->HandleMessage(&chosen);
        Press(LayerDlog::kApply);
        EXPECT_STREQ(c.layer->SourceImage().Buffer(), c.chosen.c_str());
        EXPECT_TRUE(c.layer->fPSDLayerIdentifier.IsEmpty());
        EXPECT_FALSE(c.layer->IsImageSequenceLayer());
        CloseDialog();
    }
}

// A picture of one Photoshop layer goes by that layer's name until renamed:
// the name field shows it, and an apply without edits leaves it unrenamed.
TEST_F(LayerDlogImageTest, ThePhotoshopLayersNameShowsUntilTheLayerIsRenamed)
{
    fImage->SetName("");
    // The layer has no name of its own, so the field falls back on the identifier, of which
    // "Cloud", the part after the last slash, is shown.
    fImage->fPSDLayerIdentifier = "3|17|Sky/Cloud";
    OpenDialog();
    EXPECT_STREQ(fDialog->NameField()->Value(), "Cloud");
    Press(LayerDlog::kApply);
    // If the name shown were stored by the apply, the layer would be fixed to it. It stays empty
    // until the user types a name.
    EXPECT_TRUE(fImage->fName.IsEmpty()) << "it keeps following the Photoshop layer";
    fDialog->NameField()->SetValue("Mine", false, false);
    Press(LayerDlog::kApply);
    EXPECT_STREQ(fImage->Name(), "Mine");
}

TEST_F(LayerDlogImageTest, RevealShowsTheSourceFileOrSaysItIsMissing)
{
    // The hook that reveals files is static, so the one in place is kept and put back at the end.
    // In between it notes the paths and opens no file manager.
    const auto saved = LayerWnd::sRevealFile;
    std::vector<std::string> revealed;
    LayerWnd::sRevealFile = [&](const char* path) { revealed.emplace_back(path); };
    OpenDialog();
    // The answer must be prepared before the button is pressed, because the alert waits for one.
    Answer(PF_ModalAnswer::Button("alert", 0));
    Press(LayerDlog::kRevealSourceImage);
    EXPECT_TRUE(revealed.empty()) << "no source: the alert instead";

    const std::string path = At("scene.psd");
    // The file has to exist for the reveal, but what it holds does not matter. The stream is a
    // temporary, so the file is written and closed by the end of this statement.
    std::ofstream(path) << "x";
    fImage->SetSourceImage((path + "*3*").c_str());
    OpenDialog();
    Press(LayerDlog::kRevealSourceImage);
    // What is revealed is the file on disk, without the "*3*" that names the layer within it.
    EXPECT_EQ(revealed, std::vector<std::string>{path}) << "the file of a Photoshop layer";
    LayerWnd::sRevealFile = saved;
}

// Shading mode 4 belongs to an extruded side, which a lathe does not have. The menu shows it as
// Toon, and the apply stores Toon's own mode, 1.
TEST_F(LayerDlogTabsTest, ThreeDOptionsConvertDegreesAndExtension)
{
    MeshLayer* layer = AddVectorLayer("Solid");
    layer->f3DMode = 2;  // lathe
    layer->f3DOptions.fShadingMode = 4;
    Select({layer});
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::k3DTab), 0);
    EXPECT_TRUE(fDialog->Popup(LayerDlog::k3DTab, "Shading")->Menu()->IsChecked(6167)) << "Toon without extrusion";
    EXPECT_EQ(BoxWidth(fDialog->Field(LayerDlog::k3DTab, "Threshold")), 60);
    Type(LayerDlog::k3DTab, "Threshold", "45");
    Type(LayerDlog::k3DTab, "Edge extension", "10");
    Press(LayerDlog::kApply);
    EXPECT_NEAR(layer->f3DOptions.fCreaseAngle, kPi / 4, 1e-6f);
    // The field counts in steps of 1/400: 10 gives 10 / 400 = 0.025, and its highest value, 100,
    // gives 0.25.
    EXPECT_NEAR(layer->f3DOptions.fEdgeExtension, 0.025f, 1e-7f);
    EXPECT_EQ(layer->f3DOptions.fShadingMode, 1);

    Type(LayerDlog::k3DTab, "Shading density", "150");
    EXPECT_FALSE(fDialog->ValidateData());
    EXPECT_STREQ(fDialog->Field(LayerDlog::k3DTab, "Shading density")->Value(), "100");
}

// What validation lets through is what the apply stores: a number written
// with an exponent, an infinity or a fraction below the range is brought to
// its bound like any other.
TEST_F(LayerDlogTabsTest, ThreeDFieldsOutOfRangeInAnyWritingAreBroughtToTheirBound)
{
    // The rows write numbers in ways that reading digits alone would misjudge: "1e3" could pass as
    // 1, and "-0.5" as 0, which is within the range. Each must be judged by its value.
    const struct {
        const char* label;
        const char* typed;
        const char* shown;
    } rows[] = {
        {"Shading density", "1e3", "100"}, {"Shading density", "-inf", "0"}, {"Threshold", "inf", "90"},
        {"Threshold", "-0.5", "0"},        {"Edge extension", "1e5", "100"},
    };
    auto* layer = new Mesh3DLayer;
    fDoc->AddLayer(layer);
    Select({layer});
    OpenDialog();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " " + row.typed);
        Type(LayerDlog::k3DTab, row.label, row.typed);
        EXPECT_FALSE(fDialog->ValidateData());
        EXPECT_STREQ(fDialog->Field(LayerDlog::k3DTab, row.label)->Value(), row.shown);
        // The apply follows directly, since the corrected text is what it reads. The limits
        // checked next are those of the fields in the units of the layer: 90 degrees is kPi / 2
        // and 100 is 0.25.
        Press(LayerDlog::kApply);
        EXPECT_GE(layer->f3DOptions.fShadingDensity, 0);
        EXPECT_LE(layer->f3DOptions.fShadingDensity, 100);
        EXPECT_GE(layer->f3DOptions.fCreaseAngle, 0.0f);
        EXPECT_LE(layer->f3DOptions.fCreaseAngle, kPi / 2);
        EXPECT_LE(layer->f3DOptions.fEdgeExtension, 0.25f);
    }
}

// A 3D layer has no extrusion: a stored side-colour shading shows and stays as Toon.
TEST_F(LayerDlogTabsTest, AThreeDLayersSideColourShadingShowsAsToon)
{
    auto* layer = new Mesh3DLayer;
    layer->SetName("Model");
    // The mode is stored directly, as a file could bring it. The dialog itself does not offer it
    // for a layer of this kind.
    layer->f3DOptions.fShadingMode = 4;
    fDoc->AddLayer(layer);
    Select({layer});
    OpenDialog();
    ASSERT_GE(fDialog->TabIndex(LayerDlog::k3DTab), 0);
    EXPECT_TRUE(fDialog->Popup(LayerDlog::k3DTab, "Shading")->Menu()->IsChecked(6167));
    Type(LayerDlog::k3DTab, "Threshold", "45");
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->f3DOptions.fShadingMode, 1);
}

// Modes a script or a damaged file set, which the menus have no item for,
// check none and stay as they are until the user picks an item.
TEST_F(LayerDlogTabsTest, ThreeDModesWithoutAnItemStayUntilOneIsPicked)
{
    MeshLayer* layer = AddVectorLayer("Solid");
    layer->f3DMode = 7;
    layer->f3DOptions.fShadingMode = 9;
    Select({layer});
    OpenDialog();
    PF_PopupMenu* conversion = fDialog->Popup(LayerDlog::k3DTab, "3D Conversion");
    PF_PopupMenu* shading = fDialog->Popup(LayerDlog::k3DTab, "Shading");
    ASSERT_TRUE(conversion && shading);
    // A result of -1 means that no item is checked. Checking the first one would claim a mode the
    // layer does not have.
    EXPECT_EQ(conversion->Menu()->FirstCheckedMsg(), -1);
    EXPECT_EQ(shading->Menu()->FirstCheckedMsg(), -1);
    Type(LayerDlog::k3DTab, "Threshold", "45");
    Press(LayerDlog::kApply);
    // The typed threshold arrives while both modes keep their odd values, so the modes are written
    // on their own and not with the rest of the tab.
    EXPECT_NEAR(layer->f3DOptions.fCreaseAngle, kPi / 4, 1e-6f);
    EXPECT_EQ(layer->f3DMode, 7);
    EXPECT_EQ(layer->f3DOptions.fShadingMode, 9);

    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::k3DTab));  // where the user chooses
    // These are the commands of the items for lathe and Toon, sent to the menus as a choice by the
    // user would be. The layer then gets the modes they stand for, 2 and 1.
    PF_Message lathe(6163), toon(6167);
    conversion->HandleMessage(&lathe);
    shading->HandleMessage(&toon);
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->f3DMode, 2);
    EXPECT_EQ(layer->f3DOptions.fShadingMode, 1);
}

// The conversion menu turns the whole 3D look on and off, and the shading
// item chosen enables its colour and density; a conversion of None leaves
// the values as they were.
TEST_F(LayerDlogTabsTest, TheThreeDChoicesEnableTheControlsTheyUse)
{
    MeshLayer* layer = AddVectorLayer("Solid");
    layer->f3DMode = 1;
    layer->f3DOptions.fShadingMode = 2;  // hatched
    layer->f3DOptions.fShadingDensity = 30;
    layer->f3DOptions.fCreaseEdges = true;
    Select({layer});
    OpenDialog();
    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::k3DTab));  // where the user chooses
    PF_PopupMenu* conversion = fDialog->Popup(LayerDlog::k3DTab, "3D Conversion");
    PF_PopupMenu* shading = fDialog->Popup(LayerDlog::k3DTab, "Shading");
    ASSERT_TRUE(conversion && shading);
    // Reads the state of the eight controls in a fixed order, the one the table below uses. The
    // last is an item within the Shading menu and not a control.
    const auto enabled = [&] {
        return std::vector<bool>{shading->IsEnabled(),
                                 fDialog->Swatch(LayerDlog::k3DTab, "Shading color")->IsEnabled(),
                                 fDialog->Field(LayerDlog::k3DTab, "Shading density")->IsEnabled(),
                                 fDialog->CheckBox(LayerDlog::k3DTab, "Creases")->IsEnabled(),
                                 fDialog->Field(LayerDlog::k3DTab, "Threshold")->IsEnabled(),
                                 fDialog->Field(LayerDlog::k3DTab, "Edge extension")->IsEnabled(),
                                 fDialog->CheckBox(LayerDlog::k3DTab, "Reset Z buffer")->IsEnabled(),
                                 shading->Menu()->IsEnabled(6169)};
    };
    // The steps build on one another. Choosing the lathe disables the item for the side colour but
    // leaves the colour itself enabled, as the step before chose it. After None, Extrude enables
    // everything again, because hatched is still the chosen shading.
    const struct {
        PF_PopupMenu* menu;
        int item;
        std::vector<bool> enabled;  // shading, colour, density, creases, threshold, extension, reset Z, side colour
    } steps[] = {
        {nullptr, 0, {true, true, true, true, true, true, true, true}},
        {shading, 6167, {true, false, false, true, true, true, true, true}},           // toon
        {shading, 6169, {true, true, false, true, true, true, true, true}},            // extruded side colour
        {conversion, 6163, {true, true, false, true, true, true, true, false}},        // lathe
        {shading, 6168, {true, true, true, true, true, true, true, false}},            // hatched
        {conversion, 6161, {false, false, false, false, false, false, false, false}},  // none
        {conversion, 6162, {true, true, true, true, true, true, true, true}},          // extrude
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        if (step.menu) {
            PF_Message chosen(step.item);
            step.menu->HandleMessage(&chosen);
        }
        EXPECT_EQ(enabled(), step.enabled);
    }
    // None is chosen once more before the apply. The last shading picked was hatched, which is the
    // mode 2 the layer began with, so all its values should come out as they went in.
    PF_Message none(6161);
    conversion->HandleMessage(&none);
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->f3DMode, 0);
    EXPECT_EQ(layer->f3DOptions.fShadingMode, 2);
    EXPECT_EQ(layer->f3DOptions.fShadingDensity, 30);
    EXPECT_TRUE(layer->f3DOptions.fCreaseEdges);
}

// A 3D layer's orientation, backface and bone-warp controls show the layer
// and write it; left alone they keep a layer bound to one bone as it is.
TEST_F(LayerDlogTabsTest, ThreeDLayersTakeTheirOrientationBackfacesAndBoneWarp)
{
    auto* layer = new Mesh3DLayer;
    layer->Mesh()->SetClockwise(true);
    layer->f3DOptions.fBackfaceRemoval = false;
    layer->SetLayerParentBone(2);
    fDoc->AddLayer(layer);
    Select({layer});
    const struct {
        const char* what;
        bool clockwise, backfaces, warping;  // as set before the apply
        bool wasClockwise;
        int bone;
    } rounds[] = {
        {"untouched", true, false, false, true, 2},
        {"each changed", false, true, true, true, -3},
        {"warp unticked", false, true, false, false, -1},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        OpenDialog();
        PF_RadioButton* clockwise = FindRadio(LayerDlog::k3DTab, "Clockwise");
        ASSERT_NE(clockwise, nullptr);
        EXPECT_EQ(clockwise->Value(), round.wasClockwise);
        // The button is set to the value of the round even when that is what it shows already,
        // which must count as no change.
        clockwise->SetValue(round.clockwise, false, false);
        Tick(LayerDlog::k3DTab, "Remove backfaces", round.backfaces);
        Tick(LayerDlog::k3DTab, "Warp using bones", round.warping);
        Press(LayerDlog::kApply);
        EXPECT_EQ(layer->Mesh()->Clockwise(), round.clockwise);
        EXPECT_EQ(layer->f3DOptions.fBackfaceRemoval, round.backfaces);
        EXPECT_EQ(layer->LayerParentBone(), round.bone);
        CloseDialog();
    }
}

// A shading the menu has no item for shows none; left so, it is no change
// to copy: another selected layer keeps its own 3D options.
TEST_F(LayerDlogTabsTest, AShadingWithoutAnItemCopiesNoThreeDOptions)
{
    MeshLayer* first = AddVectorLayer("First");
    MeshLayer* second = AddVectorLayer("Second");
    first->f3DMode = second->f3DMode = 1;
    Select({first, second});
    // Which of the two layers the dialog fills itself from is asked of the document and not
    // assumed, and the roles are given out after that.
    auto* reference = static_cast<MeshLayer*>(fDoc->SelLayer());
    MeshLayer* other = reference == first ? second : first;
    reference->f3DOptions.fShadingMode = 9;
    reference->f3DOptions.fShadingDensity = 10;
    other->f3DOptions.fShadingMode = 3;
    other->f3DOptions.fShadingDensity = 50;
    // The silhouettes are made to differ too, so a copy would show in a setting that has nothing
    // to do with the shading.
    other->f3DOptions.fSilhouetteEdges = !reference->f3DOptions.fSilhouetteEdges;
    // The other layer is found again by its identifier after the apply, as the pointer held now
    // may no longer be the document's layer.
    const std::string id = other->UUID();  // the apply may renew the layers
    const std::string before = LayerJSON(other);
    OpenDialog();
    ASSERT_EQ(fDialog->ReferenceLayer(), reference);
    EXPECT_EQ(fDialog->Popup(LayerDlog::k3DTab, "Shading")->Menu()->FirstCheckedMsg(), -1);
    // Nothing has been edited. The missing item alone must not look like a choice, or the
    // reference's options would be written over the other layer's.
    Press(LayerDlog::kApply);
    auto* kept = static_cast<MeshLayer*>(fDoc->LayerByUUID(id.c_str()));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->f3DOptions.fShadingMode, 3);
    EXPECT_EQ(kept->f3DOptions.fShadingDensity, 50);
    EXPECT_EQ(LayerJSON(kept), before);
    EXPECT_EQ(static_cast<MeshLayer*>(fDialog->ReferenceLayer())->f3DOptions.fShadingMode, 9);
}

// An edge extension finer than its whole-number field, left untouched, is no
// change: neither layer takes the other's 3D options.
TEST_F(LayerDlogTabsTest, AnUntouchedFineEdgeExtensionCopiesNoThreeDOptions)
{
    std::string ids[2];
    for (int i = 0; i < 2; ++i) {
        auto* layer = new Mesh3DLayer;
        // In the field's units this is 0.0123 * 400 = 4.92. A whole number read back, 4 or 5,
        // would store 0.01 or 0.0125 and look like an edit.
        layer->f3DOptions.fEdgeExtension = 0.0123f;
        // The silhouettes differ between the two layers, so a copy in either direction would be
        // seen.
        layer->f3DOptions.fSilhouetteEdges = i == 0;
        fDoc->AddLayer(layer);
        ids[i] = layer->UUID();
    }
    Select({fDoc->LayerByUUID(ids[0].c_str()), fDoc->LayerByUUID(ids[1].c_str())});
    OpenDialog();
    Press(LayerDlog::kApply);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* layer = static_cast<Mesh3DLayer*>(fDoc->LayerByUUID(ids[i].c_str()));
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->f3DOptions.fEdgeExtension, 0.0123f);
        EXPECT_EQ(layer->f3DOptions.fSilhouetteEdges, i == 0);
    }
}

// A note opens on its tab with the whole text selected, ready to be typed over.
TEST_F(LayerDlogTabsTest, ANoteOpensWithItsWholeTextSelected)
{
    auto* note = static_cast<NoteLayer*>(ZavoLayerFactory::createObject("NoteLayer"));
    note->SetNoteText("Call the voice actor");
    fDoc->AddLayer(note);
    Select({note});
    OpenDialog();
    PF_TextControl* field = fDialog->Field(LayerDlog::kNoteTab, "Note text");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(fDialog->TabView()->ActiveTab(), fDialog->TabIndex(LayerDlog::kNoteTab));
    EXPECT_EQ(fDialog->FocusView(), field);
    ASSERT_NE(field->NativeField(), nullptr) << "edited in the toolkit's own editor";
    QLineEdit* editor = nullptr;
    // The editor is found among the window's native line fields by the text it holds, since the
    // dialog has others as well.
    for (QLineEdit* line : static_cast<QWidget*>(fDialog->DialogWindow()->fSystemWindow)->findChildren<QLineEdit*>())
        if (line->text() == "Call the voice actor")
            editor = line;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText().toStdString(), "Call the voice actor");
}

TEST_F(LayerDlogTabsTest, NoteAndAudioTabsWriteTheirTexts)
{
    auto* note = ZavoLayerFactory::createObject("NoteLayer");
    note->SetName("Own name");
    fDoc->AddLayer(note);
    Select({note});
    OpenDialog();
    EXPECT_EQ(fDialog->TabView()->ActiveTab(), fDialog->TabIndex(LayerDlog::kNoteTab));
    EXPECT_FALSE(fDialog->NameField()->IsEnabled());
    // With no text yet, the name field shows a fixed wording and is disabled. The name given above
    // is kept in the layer and not shown.
    EXPECT_STREQ(fDialog->NameField()->Value(), "Empty note.") << "a note goes by its text";
    Type(LayerDlog::kNoteTab, "Note text", "Call the voice actor");
    Press(LayerDlog::kApply);
    EXPECT_STREQ(static_cast<NoteLayer*>(note)->NoteText(), "Call the voice actor");
    EXPECT_STREQ(note->Name(), "Own name") << "the name kept in the file stays";

    auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
    fDoc->AddLayer(sound);
    Select({sound});
    OpenDialog();
    // The box holds the sound's settings; the spoken text stands below it.
    const auto inBox = [](const PF_View* view) {
        for (const PF_View* up = view ? view->Parent() : nullptr; up; up = up->Parent())
            if (dynamic_cast<const PF_Box*>(up))
                return true;
        return false;
    };
    EXPECT_TRUE(inBox(fDialog->CheckBox(LayerDlog::kAudioTab, "Spatial positioning")));
    const PF_View* spoken =
        fDialog->Field(LayerDlog::kAudioTab, "For more accurate lip-syncing, enter the spoken text below:");
    ASSERT_NE(spoken, nullptr);
    EXPECT_FALSE(inBox(spoken));
    EXPECT_EQ(spoken->Width(), 256);
    EXPECT_EQ(spoken->Height(), 256) << "an area for the whole spoken text";
    Type(LayerDlog::kAudioTab, "Audio level", "1500");
    // The limit for the level is 1000. This is checked before the real edit, and the value
    // corrected here is replaced again below.
    EXPECT_FALSE(fDialog->ValidateData());
    EXPECT_STREQ(fDialog->Field(LayerDlog::kAudioTab, "Audio level")->Value(), "1000");
    Tick(LayerDlog::kAudioTab, "Spatial positioning", true);
    // Types the level the sound has over the 1000 left by the validation. The field has been
    // edited twice by now, but its value is back to the old one and so is no change.
    Type(LayerDlog::kAudioTab, "Audio level", std::to_string(sound->fAudioLevel.value).c_str());
    // The level is animated, and a needless write would show as a new key and not as another
    // value. So the keys are counted before and after.
    const int keys = sound->fAudioLevel.CountKeys();
    Press(LayerDlog::kApply);
    EXPECT_TRUE(sound->SpatialPositioning());
    EXPECT_EQ(sound->fAudioLevel.CountKeys(), keys) << "an unchanged level adds no key";
}

// Two sounds selected, only Spatial positioning ticked: both take the flag,
// and neither gets a level key or the dialog layer's level.
TEST_F(LayerDlogTabsTest, OnlyTheTickedSpatialPositioningReachesTheOtherSound)
{
    std::vector<AudioLayer*> sounds;
    // Each sound has its own level, set by a key at frame 0. Had the level been written with the
    // flag, the first would now have the 0.75 of the second.
    for (const float level : {0.25f, 0.75f}) {
        auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
        sound->fAudioLevel.SetValue(0, level);
        fDoc->AddLayer(sound);
        sounds.push_back(sound);
    }
    std::vector<int> keys;
    for (AudioLayer* sound : sounds)
        keys.push_back(sound->fAudioLevel.CountKeys());
    Select({sounds[0], sounds[1]});
    OpenDialog();
    // The last sound selected is the one the dialog shows, so it is the first that could be
    // overwritten and whose level is checked at the end.
    ASSERT_EQ(fDialog->ReferenceLayer(), sounds[1]);
    Tick(LayerDlog::kAudioTab, "Spatial positioning", true);
    Press(LayerDlog::kApply);
    for (size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sounds[i]->SpatialPositioning());
        EXPECT_EQ(sounds[i]->fAudioLevel.CountKeys(), keys[i]);
    }
    EXPECT_FLOAT_EQ(sounds[0]->fAudioLevel.GetValue(0), 0.25f);
}

// Reveal Source Audio shows the sound last chosen, applied or not; a file
// that is gone is reported instead.
TEST_F(LayerDlogTabsTest, RevealSourceAudioShowsTheChosenSound)
{
    const auto saved = LayerWnd::sRevealFile;
    std::vector<std::string> revealed;
    LayerWnd::sRevealFile = [&](const char* path) { revealed.emplace_back(path); };
    const std::string first = At("first.wav");
    const std::string second = At("second.wav");
    WriteWav(first, 0, 0.25);
    WriteWav(second, 0, 0.25);
    auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
    ASSERT_EQ(sound->SetAudioFile(first.c_str(), false, false, nullptr), 0);
    fDoc->AddLayer(sound);
    Select({sound});
    OpenDialog();
    // Pressed once before and once after a new sound is chosen. No apply comes between, so the
    // second path can come only from the dialog and not from the layer.
    Press(LayerDlog::kRevealSourceAudio);
    PF_Message chosen(LayerDlog::kSetSourceAudio);
    chosen.Set("path", second.c_str());
    fDialog->HandleMessage(&chosen);
    Press(LayerDlog::kRevealSourceAudio);
    EXPECT_EQ(revealed, (std::vector<std::string>{first, second}));
    // The file chosen is taken away while the dialog still holds its path. The list of revealed
    // paths must then not grow, and an alert takes its place.
    std::remove(second.c_str());
    Answer(PF_ModalAnswer::Button("alert", 0));
    Press(LayerDlog::kRevealSourceAudio);
    EXPECT_EQ(revealed.size(), 2u) << "the alert instead";
    LayerWnd::sRevealFile = saved;
}

// A chosen sound names the layer after its file; one the layer cannot play is
// refused there and then, and the layer keeps its sound and its name.
TEST_F(LayerDlogTabsTest, ASoundTheLayerCannotPlayIsRefusedWhenChosen)
{
    const std::string first = At("first.wav");
    const std::string second = At("second.wav");
    const std::string noise = At("noise.wav");
    WriteWav(first, 0, 0.25);
    WriteWav(second, 0, 0.25);
    std::ofstream(noise) << "not a sound";
    auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
    sound->SetName("Voice");
    ASSERT_EQ(sound->SetAudioFile(first.c_str(), false, false, nullptr), 0);
    fDoc->AddLayer(sound);
    Select({sound});
    OpenDialog();
    // Hands the dialog a path as the file panel would. The sound is tried out at that point, not
    // at the apply.
    const auto choose = [&](const std::string& path) {
        PF_Message chosen(LayerDlog::kSetSourceAudio);
        chosen.Set("path", path.c_str());
        fDialog->HandleMessage(&chosen);
    };

    // The refusal shows an alert, so its answer has to be ready before the file is chosen.
    Answer(PF_ModalAnswer::Button("alert", 0));
    choose(noise);
    EXPECT_STREQ(fDialog->NameField()->Value(), "Voice");
    // The apply after the refusal must find nothing to write: the old path stays, and the sound is
    // still open for playing.
    Press(LayerDlog::kApply);
    EXPECT_STREQ(sound->AudioFile().Buffer(), first.c_str());
    EXPECT_NE(sound->Extractor(), nullptr) << "the layer still plays its sound";

    choose(second);
    // The name field changes as soon as the sound is accepted. The layer itself takes the new name
    // with the apply.
    EXPECT_STREQ(fDialog->NameField()->Value(), "second.wav");
    Press(LayerDlog::kApply);
    EXPECT_STREQ(sound->AudioFile().Buffer(), second.c_str());
    EXPECT_STREQ(sound->Name(), "second.wav");
    EXPECT_NE(sound->Extractor(), nullptr);
}

// A chosen sound decodes behind the window's progress while the floating
// panels work: when another layer is shown by the time it is decoded, the
// choice is dropped, and the layer shown keeps its own sound and name.
TEST_F(LayerDlogTabsTest, ASoundDecodedOnceAnotherLayerIsShownIsDropped)
{
    const std::string first = At("first.wav");
    const std::string second = At("second.wav");
    const std::string chosen = At("chosen.wav");
    for (const std::string& path : {first, second, chosen})
        WriteWav(path, 0, 0.25);
    // Adds a sound layer with its file already in place. EXPECT is used and not ASSERT, because
    // the lambda returns a value.
    const auto addSound = [&](const char* name, const std::string& path) {
        auto* sound = static_cast<AudioLayer*>(ZavoLayerFactory::createObject("AudioLayer"));
        sound->SetName(name);
        EXPECT_EQ(sound->SetAudioFile(path.c_str(), false, false, nullptr), 0);
        fDoc->AddLayer(sound);
        return sound;
    };
    AudioLayer* voice = addSound("Voice", first);
    AudioLayer* music = addSound("Music", second);
    const int notices[] = {ZavoMessageId::kLayerChanged, AppNotice::kDocumentChanged};
    for (const int notice : notices) {
        SCOPED_TRACE(notice);
        Select({voice});
        OpenDialog();
        // The other layer is shown while the sound is being decoded, and the decoded sound is
        // still returned afterwards. So the dialog receives a good sound for a layer it no longer
        // shows.
        fDialog->DecodeSoundsWith([&](const char* path, bool reversed) {
            Select({music});  // in a floating panel
            PF_Message shown(notice);
            shown.SetPtr("ZavoDoc", fDoc.get());
            PF_NotificationCenter::DefaultCenter()->PostNotification(shown);
            return std::make_unique<PF_AudioExtractor>(path, reversed);
        });
        PF_Message choice(LayerDlog::kSetSourceAudio);
        choice.Set("path", chosen.c_str());
        fDialog->HandleMessage(&choice);
        // Choosing a file is not an apply, so the dialog has turned at once here. The choice has
        // to be dropped by then, or the apply below would give it to the wrong layer.
        ASSERT_EQ(fDialog->ReferenceLayer(), music);
        EXPECT_STREQ(fDialog->NameField()->Value(), "Music");
        Press(LayerDlog::kApply);
        EXPECT_STREQ(music->AudioFile().Buffer(), second.c_str());
        EXPECT_STREQ(music->Name(), "Music");
        EXPECT_STREQ(voice->AudioFile().Buffer(), first.c_str());
        CloseDialog();
    }
}

// Opening the dialog and applying it unedited is enough: the menu checks its first item for a
// patch without a target, and the apply stores what is checked.
TEST_F(LayerDlogTabsTest, APatchWithoutTargetTakesItsFirstVectorSibling)
{
    AddVectorLayer("Arm");
    AddVectorLayer("Leg");
    auto* patch = static_cast<PatchLayer*>(ZavoLayerFactory::createObject("PatchLayer"));
    fDoc->AddLayer(patch);
    Select({patch});
    OpenDialog();
    Press(LayerDlog::kApply);
    ASSERT_NE(patch->TargetLayer(), nullptr);
    EXPECT_STREQ(patch->TargetLayer()->Name(), "Arm");
}

// The Target menu lists the patch's vector siblings in list order, the
// current target checked (the first item when the target lies elsewhere);
// without a vector sibling it is empty and applying links nothing.
TEST_F(LayerDlogTabsTest, ThePatchTargetMenuListsTheVectorSiblingsAndChecksTheTarget)
{
    const struct {
        const char* name;
        bool inLoneGroup;       // the patch alone in a group
        const char* target;     // null: none
        std::vector<std::string> items;
        const char* checked;    // null: no item
        const char* afterApply;  // null: still unlinked
    } cases[] = {
        {"target beside it", false, "Leg", {"Arm", "Leg"}, "Leg", "Leg"},
        {"target in a group", false, "Torso", {"Arm", "Leg"}, "Arm", "Arm"},
        {"no vector sibling", true, nullptr, {}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its own document, so nothing from the row before is listed in the menu.
        // The dialog is closed at the end of a round, before its document is replaced.
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        MeshLayer* arm = AddVectorLayer("Arm");
        GroupLayer* body = AddGroup("Body");
        MeshLayer* torso = AddVectorTo(body, "Torso");
        MeshLayer* leg = AddVectorLayer("Leg");
        auto* patch = static_cast<PatchLayer*>(ZavoLayerFactory::createObject("PatchLayer"));
        if (c.inLoneGroup)
            AddGroup("Lone")->AddLayer(patch);
        else
            fDoc->AddLayer(patch);
        // Finds the target by its name among the three vector layers. "Torso" lies inside a group
        // and is no sibling of the patch, so the menu cannot list it, and the apply moves the link
        // to "Arm".
        for (MeshLayer* layer : {arm, torso, leg})
            if (c.target && std::string(layer->Name()) == c.target)
                patch->SetTargetLayer(layer);
        Select({patch});
        OpenDialog();
        PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kPatchTab, "Target:");
        ASSERT_NE(popup, nullptr);
        std::vector<std::string> items;
        // Stays empty when no item is checked, which is what a null in the table is compared with.
        std::string checked;
        for (int i = 0; i < popup->Menu()->CountItems(); ++i) {
            const PF_MenuItem* item = popup->Menu()->ItemAt(i);
            items.emplace_back(item->fText.Buffer());
            if (item->fChecked)
                checked = item->fText.Buffer();
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(checked, c.checked ? c.checked : "");
        Press(LayerDlog::kApply);
        if (c.afterApply) {
            ASSERT_NE(patch->TargetLayer(), nullptr);
            EXPECT_STREQ(patch->TargetLayer()->Name(), c.afterApply);
        } else {
            EXPECT_EQ(patch->TargetLayer(), nullptr);
        }
        CloseDialog();
    }
}

// A second selected patch in another group keeps its target when other
// settings are applied; it takes the dialog's choice when the user made one
// or copies all.
TEST_F(LayerDlogTabsTest, AnotherPatchTakesTheTargetOnlyWhenChosenOrCopied)
{
    // With the menu left alone the other patch keeps "Torso", which the menu does not even list.
    // With "Arm" chosen both patches take it. With everything copied the other patch takes "Leg",
    // the target shown for the reference.
    const struct {
        const char* chosen;  // null: the menu is left alone
        bool copyAll;
        const char* otherTarget;
        const char* ownTarget;
    } cases[] = {{nullptr, false, "Torso", "Leg"}, {"Arm", false, "Arm", "Arm"}, {nullptr, true, "Leg", "Leg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.chosen ? c.chosen : "untouched") << " copy all " << c.copyAll);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        AddVectorLayer("Arm");
        MeshLayer* leg = AddVectorLayer("Leg");
        GroupLayer* body = AddGroup("Body");
        MeshLayer* torso = AddVectorTo(body, "Torso");
        auto* other = static_cast<PatchLayer*>(ZavoLayerFactory::createObject("PatchLayer"));
        body->AddLayer(other);
        other->SetTargetLayer(torso);
        auto* own = static_cast<PatchLayer*>(ZavoLayerFactory::createObject("PatchLayer"));
        fDoc->AddLayer(own);
        own->SetTargetLayer(leg);
        Select({other, own});
        OpenDialog();
        fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kPatchTab));
        ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kPatchTab), nullptr);
        fDialog->CopyAllBox(LayerDlog::kPatchTab)->SetValue(c.copyAll, false, true);
        PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kPatchTab, "Target:");
        ASSERT_NE(popup, nullptr);
        // The item is found by its text and chosen by the command it carries, so the test does not
        // depend on its place in the menu. With nothing to choose the loop does not run.
        for (int i = 0; c.chosen && i < popup->Menu()->CountItems(); ++i)
            if (popup->Menu()->ItemAt(i)->fText == c.chosen) {
                PF_Message chosen(popup->Menu()->ItemAt(i)->fCommand);
                popup->HandleMessage(&chosen);
            }
        Press(LayerDlog::kApply);
        ASSERT_NE(other->TargetLayer(), nullptr);
        ASSERT_NE(own->TargetLayer(), nullptr);
        EXPECT_STREQ(other->TargetLayer()->Name(), c.otherTarget);
        EXPECT_STREQ(own->TargetLayer()->Name(), c.ownTarget);
        CloseDialog();
    }
}

TEST_F(LayerDlogTabsTest, ParticleSpreadIsTheConesFullWidthInDegrees)
{
    auto* particles = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
    fDoc->AddLayer(particles);
    Select({particles});
    OpenDialog();
    // The 90 typed is the whole width of the cone. The layer stores the angle to either side of
    // the direction, 45 degrees or kPi / 4, and the field goes on showing 90.
    Type(LayerDlog::kParticleTab, "Spread", "90");
    Press(LayerDlog::kApply);
    float direction = 0, spread = 0;
    particles->GetDirection(&direction, &spread);
    EXPECT_NEAR(spread, kPi / 4, 1e-6f);
    EXPECT_STREQ(fDialog->Field(LayerDlog::kParticleTab, "Spread")->Value(), "90");
    Tick(LayerDlog::kParticleTab, "On at start", false);
    // The command lets the dialog work out afresh what depends on the box: without particles at
    // the start there is no full speed to start with.
    Press(LayerDlog::kOnAtStart);
    EXPECT_FALSE(fDialog->CheckBox(LayerDlog::kParticleTab, "Full speed start")->IsEnabled());
}

// The base child is offered as the source only when it is a vector layer
// with another child beside it.
TEST_F(LayerDlogTabsTest, UseBaseLayerAsSourceNeedsAVectorBaseAndCompany)
{
    // The first child added is the base. A picture as the base rules the option out even with a
    // vector layer beside it, and so does a vector layer that stands alone.
    const struct {
        std::vector<const char*> children;
        bool enabled;
    } cases[] = {
        {{"MeshLayer", "MeshLayer"}, true},
        {{"ImageLayer", "MeshLayer"}, false},
        {{"MeshLayer"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children.empty() ? "none" : c.children.front());
        auto* particles = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
        for (const char* kind : c.children)
            particles->AddLayer(ZavoLayerFactory::createObject(kind));
        fDoc->AddLayer(particles);
        Select({particles});
        OpenDialog();
        PF_CheckBox* box = fDialog->CheckBox(LayerDlog::kParticleTab, "Use base layer as source");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsEnabled(), c.enabled);
        CloseDialog();
    }
}

// Angles a script gave outside one turn show within it; editing another value
// leaves every selected layer's own direction, spread and acceleration alone.
TEST_F(LayerDlogTabsTest, AnUntouchedKnobKeepsAnAngleGivenOutsideOneTurn)
{
    ParticleLayer* layers[2];
    for (int i = 0; i < 2; ++i) {
        layers[i] = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
        // Both layers get the same direction, which lies before 0 and would be shown as three
        // quarters of a turn. Their spreads differ, 0.2 and 0.4, and so do their accelerations, 3
        // and 6, so a copy would be seen.
        layers[i]->SetDirection(-kPi / 2, 0.2f * static_cast<float>(i + 1));
        layers[i]->SetAcceleration(-1.0f, 3.0f * static_cast<float>(i + 1));
        fDoc->AddLayer(layers[i]);
    }
    Select({layers[0], layers[1]});
    OpenDialog();
    // The identifiers are taken while the pointers still hold, and the layers are looked up by
    // them after the apply.
    const std::string ids[] = {layers[0]->UUID(), layers[1]->UUID()};  // the apply may renew the layers
    // This one change goes to both layers. Direction, spread and acceleration stand on the same
    // tab and must not be carried along.
    Type(LayerDlog::kParticleTab, "Velocity", "7");
    Press(LayerDlog::kApply);
    int i = 0;
    for (const auto& id : ids) {
        SCOPED_TRACE(i);
        auto* layer = static_cast<ParticleLayer*>(fDoc->LayerByUUID(id.c_str()));
        ASSERT_NE(layer, nullptr);
        float velocity = 0, velocitySpread = 0, direction = 0, spread = 0, angle = 0, rate = 0;
        layer->GetVelocity(&velocity, &velocitySpread);
        layer->GetDirection(&direction, &spread);
        layer->GetAcceleration(&angle, &rate);
        EXPECT_FLOAT_EQ(velocity, 7.0f);
        // The stored angle is still the negative one. Had the dial been written back, it would be
        // 1.5 * kPi, the same direction but another number.
        EXPECT_FLOAT_EQ(direction, -kPi / 2);
        EXPECT_FLOAT_EQ(spread, 0.2f * static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(angle, -1.0f);
        EXPECT_FLOAT_EQ(rate, 3.0f * static_cast<float>(i + 1));
        ++i;
    }
}

// Numbers a script made larger than a field reads back, left untouched, are
// no change: the other selected layer keeps its own.
TEST_F(LayerDlogTabsTest, UntouchedParticleNumbersBeyondTheFieldsAreNotCopied)
{
    ParticleLayer* layers[2];
    // The loop variable is a reference to each pointer in the array, so assigning to it fills the
    // array.
    for (auto*& layer : layers) {
        layer = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
        fDoc->AddLayer(layer);
    }
    Select({layers[0], layers[1]});
    auto* reference = static_cast<ParticleLayer*>(fDoc->SelLayer());
    ParticleLayer* other = reference == layers[0] ? layers[1] : layers[0];
    // These values lie beyond what the fields give back. Reading a field therefore yields another
    // number than the layer's, and the dialog must not take that for an edit.
    reference->SetSourceDimensions(PF_Vector3(2e6f, 4, 5));
    reference->SetVelocity(3e6f, 7);
    reference->SetAcceleration(1, 4e6f);
    reference->SetDirection(1, 1e5f);
    other->SetSourceDimensions(PF_Vector3(1, 2, 3));
    other->SetVelocity(6, 8);
    other->SetAcceleration(2, 9);
    other->SetDirection(2, 0.5f);
    const std::string id = other->UUID();  // the apply may renew the layers
    OpenDialog();
    ASSERT_EQ(fDialog->ReferenceLayer(), reference);
    // Applied with nothing typed, so each value of the other layer that changed would have come
    // from the reference.
    Press(LayerDlog::kApply);
    auto* kept = static_cast<ParticleLayer*>(fDoc->LayerByUUID(id.c_str()));
    ASSERT_NE(kept, nullptr);
    float velocity = 0, velocitySpread = 0, angle = 0, rate = 0, direction = 0, spread = 0;
    kept->GetVelocity(&velocity, &velocitySpread);
    kept->GetAcceleration(&angle, &rate);
    kept->GetDirection(&direction, &spread);
    EXPECT_FLOAT_EQ(kept->SourceDimensions().x, 1);
    EXPECT_FLOAT_EQ(kept->SourceDimensions().z, 3);
    EXPECT_FLOAT_EQ(velocity, 6);
    EXPECT_FLOAT_EQ(velocitySpread, 8);
    EXPECT_FLOAT_EQ(rate, 9);
    EXPECT_FLOAT_EQ(spread, 0.5f);
}

// Any damping typed is stored, however small the change; an untouched field
// keeps a damping finer than it shows.
TEST_F(LayerDlogTabsTest, DampingTakesAnyTypedChangeAndKeepsAnUntouchedValue)
{
    // The first row is a change of 0.0005, small enough to be lost in a comparison with too wide a
    // margin. The second, with nothing typed, has more digits than its field shows and must come
    // through the apply unrounded.
    const struct {
        float stored;
        const char* typed;
        float expected;
    } rows[] = {
        {0.5f, "0.5005", 0.5005f},
        {0.12345f, nullptr, 0.12345f},
    };
    for (const auto& row : rows) {
        auto* particles = static_cast<ParticleLayer*>(ZavoLayerFactory::createObject("ParticleLayer"));
        particles->SetDamping(row.stored);
        fDoc->AddLayer(particles);
        Select({particles});
        OpenDialog();
        if (row.typed)
            Type(LayerDlog::kParticleTab, "Damping", row.typed);
        Press(LayerDlog::kApply);
        EXPECT_FLOAT_EQ(particles->Damping(), row.expected) << row.stored;
    }
}

// Two vector layers: a 3D change made on one reaches the other, which keeps
// the backface setting the tab does not show for vector layers.
TEST_F(LayerDlogTabsTest, AVectorLayerKeepsItsOwnBackfaceSettingWhenThreeDOptionsAreCopied)
{
    MeshLayer* first = AddVectorLayer("First");
    MeshLayer* second = AddVectorLayer("Second");
    first->f3DMode = second->f3DMode = 1;
    Select({first, second});
    OpenDialog();
    MeshLayer* other = fDialog->ReferenceLayer() == first ? second : first;
    // The backface flags are set in the layers after the dialog is open, so that they differ
    // without any control having shown or changed them.
    static_cast<MeshLayer*>(fDialog->ReferenceLayer())->f3DOptions.fBackfaceRemoval = true;
    other->f3DOptions.fBackfaceRemoval = false;
    // A real change on the tab, which makes the dialog copy its 3D options to the other layer. The
    // last two checks tell apart what should arrive and what should not.
    Tick(LayerDlog::k3DTab, "Silhouettes", false);
    const PF_String uuid(other->UUID());  // the apply may renew the layers
    Press(LayerDlog::kApply);
    other = static_cast<MeshLayer*>(fDoc->LayerByUUID(uuid.Buffer()));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->f3DOptions.fSilhouetteEdges);
    EXPECT_FALSE(other->f3DOptions.fBackfaceRemoval);
}

// A dividing line runs the whole length of the row or column it stands in.
TEST_F(LayerDlogTabsTest, DividingLinesSpanWhatTheyDivide)
{
    const struct {
        const char* kind;
        LayerDlog::Tab tab;
        const char* beside;  // a check box in the line's row or column, or in a column beside it
        int lines;
    } pages[] = {
        {"ParticleLayer", LayerDlog::kParticleTab, "On at start", 2},
        {"SwitchLayer", LayerDlog::kSwitchTab, "Interpolate sub-layers", 1},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.kind);
        fDoc->AddLayer(ZavoLayerFactory::createObject(page.kind));
        // The layer just added is the last of the document, and so it is found by the count.
        Select({fDoc->Layer(fDoc->CountLayers() - 1)});
        OpenDialog();
        const PF_View* box = fDialog->CheckBox(page.tab, page.beside);
        ASSERT_NE(box, nullptr);
        int lines = 0;
        // Climbs from the check box through its containers up to and including the page's box, and
        // looks for dividing lines among the children of each. The numbers in the table are the
        // lines found on this way.
        for (const PF_View* container = box->Parent(); container; container = container->Parent()) {
            for (const PF_View* child : container->Children()) {
                const auto* line = dynamic_cast<const PF_Divider*>(child);
                if (!line)
                    continue;
                ++lines;
                // A vertical line is compared in height and a horizontal one in width. It must be
                // at least as long as each of its neighbours; its comparison with itself holds
                // anyway.
                for (const PF_View* other : container->Children())
                    EXPECT_GE(line->IsVertical() ? line->Height() : line->Width(),
                              line->IsVertical() ? other->Height() : other->Width());
            }
            if (dynamic_cast<const PF_Box*>(container))
                break;
        }
        EXPECT_EQ(lines, page.lines);
    }
}


// A damaged file's values beyond what an int holds show as the bound of the
// field they cross, never as a number wrapped past the int's range.
TEST_F(LayerDlogTabsTest, StoredValuesBeyondAnIntShowAsTheBoundTheyCross)
{
    auto* layer = AddVectorLayer("Extreme");
    // Most of these numbers are far past what an int can hold, and converting such a float to an
    // int is undefined in C++. So they have to be limited while they are still floats.
    layer->fAlpha.SetValue(0, 1e9f);
    layer->fNoise.SetValue(0, 1e30f);
    layer->fPixelation.SetValue(0, 1e30f);
    layer->fOutlineWidth.SetValue(0, 1e30f);
    layer->fNoiseAmp = 1e30f;
    // The one negative value crosses the lower bound and must show as 0.01. The others run into
    // their upper bounds.
    layer->fNoiseScale = -1e30f;
    // This one does fit an int, but just: adding even 1 to it on the way to the field would
    // overflow. It ends at the 16 lines the field allows.
    layer->fExtraLines = std::numeric_limits<int>::max();
    layer->f3DOptions.fEdgeExtension = 1e30f;
    Select({layer});
    OpenDialog();
    const struct {
        LayerDlog::Tab tab;
        const char* label;
        const char* shown;  // after validation
    } rows[] = {
        {LayerDlog::kGeneralTab, "Opacity (%)", "100"},       {LayerDlog::kGeneralTab, "Noise (0-255)", "255"},
        {LayerDlog::kGeneralTab, "Pixelation (0-1024)", "1024"}, {LayerDlog::kGeneralTab, "Width", "30"},
        {LayerDlog::kVectorTab, "Offset (pixels)", "1024"},   {LayerDlog::kVectorTab, "Scale (pixels)", "0.01"},
        {LayerDlog::kVectorTab, "Line count", "16"},          {LayerDlog::k3DTab, "Edge extension", "100"},
    };
    // The result is not looked at, since the test is about what the fields show afterwards,
    // whether they were already limited when filled or just now.
    fDialog->ValidateData();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        PF_TextControl* field = fDialog->Field(row.tab, row.label);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->Value(), row.shown);
    }
}
