// The layer settings dialog's frame: validation, the one undo step over
// every selected layer, "Copy all", unchanged applies and the lock.
#include "layerdlogtest.h"

#include "grouplayer.h"
#include "inserttextparams.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "notelayer.h"
#include "audiolayer.h"
#include "pf_button.h"
#include "zavocommands.h"
#include "zavolayerfactory.h"
#include "pf_colorswatch.h"
#include "pf_combobox.h"
#include "pf_dynamictext.h"
#include "pf_imageio.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_tabview.h"
#include "patchlayer.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "textoptionspage.h"
#include "textoptionsview.h"
#include "zavomessageids.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kOpacity = "Opacity (%)";

using Tab = LayerDlog::Tab;

// While one lives, the Text tab shows the real text options in place of the
// stand-in page, over the font tables built first.
class RealTextPage {
public:
    RealTextPage() : fSaved(LayerDlog::sMakeTextPage)
    {
        PF_Font::BuildFontTables(nullptr);
        LayerDlog::sMakeTextPage = [](ZavoDoc* doc, ZavoLayer* layer) -> std::unique_ptr<LayerDlogTextPage> {
            return std::make_unique<TextOptionsPage>(doc, layer);
        };
    }
    ~RealTextPage() { LayerDlog::sMakeTextPage = fSaved; }
    RealTextPage(const RealTextPage&) = delete;
    RealTextPage& operator=(const RealTextPage&) = delete;

private:
    decltype(LayerDlog::sMakeTextPage) fSaved;
};

TextLayer* AddTextLayer(ZavoDoc& doc, const char* text)
{
    auto* layer = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params;
    params.Text = text;
    layer->SetTextParams(&params);
    doc.AddLayer(layer);
    return layer;
}

// The real text options in `view`'s tree; null when it shows none.
TextOptionsView* TextOptionsIn(PF_View* view)
{
    if (auto* found = dynamic_cast<TextOptionsView*>(view))
        return found;
    for (PF_View* child : view->Children())
        if (TextOptionsView* found = TextOptionsIn(child))
            return found;
    return nullptr;
}

}  // namespace

// Each row types into one field; every field is examined after the first failure.
TEST(LayerDlogFields, TypedNumbersReadAsPercentDAndPercentFReadThemWithinAMillion)
{
    const struct {
        const char* text;
        std::optional<int> whole;
        std::optional<float> real;
    } kCases[] = {
        {" 7 ", 7, 7.0f},     {"+7", 7, 7.0f},        {"+", {}, {}},          {"-", {}, {}},
        {"+-5", {}, {}},      {"--5", {}, {}},         {"", {}, {}},           {"abc", {}, {}},
        {"12abc", 12, 12.0f}, {"1,5", 1, 1.0f},       {"0x10", 0, 0.0f},      {"nan", {}, {}},
        {"inf", {}, 1e6f},    {"-inf", {}, -1e6f},    {"1e400", 1, 1e6f},     {"-1e400", -1, -1e6f},
        {"1e-400", 1, 0.0f},  {"99999999999", 1000000, 1e6f},                {"-99999999999", -1000000, -1e6f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        int whole = 0;
        EXPECT_EQ(LayerDlog::ReadInt(c.text, &whole) ? std::optional<int>(whole) : std::nullopt, c.whole);
        float real = 0;
        EXPECT_EQ(LayerDlog::ReadReal(c.text, &real) ? std::optional<float>(real) : std::nullopt, c.real);
    }
}

TEST_F(LayerDlogTest, ValidationCorrectsEveryFieldToTheBoundItCrossed)
{
    AddVectorLayer("Layer 1");
    Select({fDoc->Layer(0)});
    OpenDialog();
    const struct Row {
        Tab tab;
        const char* label;
        const char* typed;
        const char* shown;  // after validation
        bool valid;
    } rows[] = {
        {LayerDlog::kGeneralTab, "Blur radius", "300", "256", false},
        {LayerDlog::kGeneralTab, "Blur radius", "", "", true},
        {LayerDlog::kGeneralTab, kOpacity, "150", "100", false},
        {LayerDlog::kGeneralTab, kOpacity, "-5", "0", false},
        {LayerDlog::kGeneralTab, kOpacity, "abc", "abc", true},
        {LayerDlog::kGeneralTab, "Auto shading radius", "256.5", "256", false},
        {LayerDlog::kGeneralTab, "Threshold (0-255)", "256", "255", false},
        {LayerDlog::kGeneralTab, "Noise (0-255)", "999999999999", "255", false},
        {LayerDlog::kGeneralTab, "Pixelation (0-1024)", "1", "0", false},
        {LayerDlog::kGeneralTab, "Pixelation (0-1024)", "300", "300", true},
        {LayerDlog::kGeneralTab, "Pixelation (0-1024)", "2000", "1024", false},
        {LayerDlog::kGeneralTab, "Width", "", "1", false},
        {LayerDlog::kGeneralTab, "Width", "0", "1", false},
        {LayerDlog::kGeneralTab, "Width", "31", "30", false},
        {LayerDlog::kShadowTab, "Offset", "1025", "1024", false},
        {LayerDlog::kShadowTab, "Blur", "-1", "0", false},
        {LayerDlog::kShadowTab, "Expansion", "31", "30", false},
        {LayerDlog::kShadowTab, "Contraction", "40", "30", false},
        {LayerDlog::kShadowTab, "Scale", "-101", "-100", false},
        {LayerDlog::kShadowTab, "Shear", "10.5", "10", false},
        {LayerDlog::kShadowTab, "Shear", "-10", "-10", true},
        {LayerDlog::kMotionBlurTab, "Frame count", "", "1", false},
        {LayerDlog::kMotionBlurTab, "Frame count", "2000", "1024", false},
        {LayerDlog::kMotionBlurTab, "Frame skip", "", "1", false},
        {LayerDlog::kMotionBlurTab, "Start opacity (%)", "101", "100", false},
        {LayerDlog::kMotionBlurTab, "End opacity (%)", "-1", "0", false},
        {LayerDlog::kMotionBlurTab, "Blur radius", "257", "256", false},
        {LayerDlog::kMotionBlurTab, "Frame percentage", "0.5", "1", false},
        {LayerDlog::kMotionBlurTab, "Frame percentage", "", "1", false},
        {LayerDlog::kMotionBlurTab, "Extended frames", "1025", "1024", false},
        {LayerDlog::kVectorTab, "Offset (pixels)", "", "0.01", false},
        {LayerDlog::kVectorTab, "Offset (pixels)", "0", "0.01", false},
        {LayerDlog::kVectorTab, "Scale (pixels)", "", "0.01", false},
        {LayerDlog::kVectorTab, "Scale (pixels)", "2000", "1024", false},
        {LayerDlog::kVectorTab, "Interval (frames)", "", "1", false},
        {LayerDlog::kVectorTab, "Interval (frames)", "301", "300", false},
        {LayerDlog::kVectorTab, "Line count", "", "1", false},
        {LayerDlog::kVectorTab, "Line count", "17", "16", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " <- '" + row.typed + "'");
        fDialog->UpdateData(false);
        Type(row.tab, row.label, row.typed);
        EXPECT_EQ(fDialog->ValidateData(), row.valid);
        EXPECT_STREQ(fDialog->Field(row.tab, row.label)->Value(), row.shown);
    }

    // Several bad fields at once: all are corrected.
    fDialog->UpdateData(false);
    Type(LayerDlog::kGeneralTab, kOpacity, "150");
    Type(LayerDlog::kMotionBlurTab, "Frame count", "");
    Type(LayerDlog::kVectorTab, "Line count", "40");
    EXPECT_FALSE(fDialog->ValidateData());
    EXPECT_STREQ(fDialog->Field(LayerDlog::kGeneralTab, kOpacity)->Value(), "100");
    EXPECT_STREQ(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame count")->Value(), "1");
    EXPECT_STREQ(fDialog->Field(LayerDlog::kVectorTab, "Line count")->Value(), "16");
}

// Apply beeps, corrects and applies; OK with the same value stays open.
TEST_F(LayerDlogTest, ApplyBeepsAndAppliesTheCorrectionAndOKStaysOpen)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    Select({layer});
    OpenDialog();
    Type(LayerDlog::kGeneralTab, kOpacity, "150");
    const int beeps = BeepCount();
    Press(LayerDlog::kApply);
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_STREQ(fDialog->Field(LayerDlog::kGeneralTab, kOpacity)->Value(), "100");
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 1.0f);

    Type(LayerDlog::kGeneralTab, kOpacity, "150");
    PF_Message ok(PF_Dialog::kOK);
    fDialog->DialogWindow()->HandleMessage(&ok);
    ProcessEvents();
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_NE(fDialog->DialogWindow(), nullptr) << "the dialog stays open";
    EXPECT_STREQ(fDialog->Field(LayerDlog::kGeneralTab, kOpacity)->Value(), "100");
}

class LayerDlogApplyTest : public LayerDlogTest {
protected:
    void SetUp() override
    {
        LayerDlogTest::SetUp();
        fWarp = AddVectorLayer("Warp");
        const float opacities[] = {0.2f, 0.4f, 0.6f};
        for (int i = 0; i < 3; ++i) {
            MeshLayer* layer = AddVectorLayer(("Layer " + std::to_string(i + 1)).c_str());
            layer->fAlpha.SetValue(0, opacities[i]);
            layer->fBlur.SetValue(0, 0.01f * static_cast<float>(i + 1));
            fLayers.push_back(layer);
        }
        fLayers[0]->SetDistortionMeshLayer(fWarp);
        fLayers[1]->SetDistortionMeshLayer(fWarp);
        Select({fLayers[0], fLayers[1], fLayers[2]});
        fDoc->SetCurFrame(30, false, kMuteHonoured);
    }
    std::vector<std::string> JSONs() const
    {
        std::vector<std::string> texts;
        for (ZavoLayer* layer : fLayers)
            texts.push_back(LayerJSON(fDoc->LayerByUUID(layer->UUID())));
        return texts;
    }

    MeshLayer* fWarp = nullptr;
    std::vector<MeshLayer*> fLayers;
};

TEST_F(LayerDlogApplyTest, OnlyTheChangedValueReachesEverySelectedLayerInOneUndoStep)
{
    OpenDialog();
    EXPECT_TRUE(fDialog->SeveralSelected());
    EXPECT_FALSE(fDialog->MultipleLayersLine()->Value().IsEmpty());
    ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kGeneralTab), nullptr);
    const std::vector<std::string> before = JSONs();

    Type(LayerDlog::kGeneralTab, kOpacity, "75");
    fOwner.fCodes.clear();
    Press(LayerDlog::kApply);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        MeshLayer* layer = fLayers[static_cast<size_t>(i)];
        EXPECT_EQ(layer->fAlpha.CountKeys(), 1) << "the frame-0 value, no key at 30";
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 0.75f);
        EXPECT_FLOAT_EQ(layer->fBlur.GetValue(0), 0.01f * static_cast<float>(i + 1)) << "the blur stays the layer's";
    }
    EXPECT_EQ(fLayers[0]->GetDistortionMeshLayer(), fWarp) << "the others keep their smart warps";
    EXPECT_EQ(fLayers[1]->GetDistortionMeshLayer(), fWarp);
    EXPECT_EQ(fLayers[2]->GetDistortionMeshLayer(), nullptr);
    EXPECT_NE(std::find(fOwner.fCodes.begin(), fOwner.fCodes.end(), AppMessage::kRedrawViews), fOwner.fCodes.end());
    EXPECT_NE(std::find(fOwner.fCodes.begin(), fOwner.fCodes.end(), AppMessage::kRefreshPanels), fOwner.fCodes.end());

    CloseDialog();
    fDoc->Undo();
    EXPECT_EQ(JSONs(), before) << "one undo step restores all three";
}

TEST_F(LayerDlogApplyTest, AnimatedEffectsTickedInTheSameApplyKeyTheCurrentFrame)
{
    OpenDialog();
    Type(LayerDlog::kGeneralTab, kOpacity, "75");
    Tick(LayerDlog::kGeneralTab, "Allow animated layer effects", true);
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers) {
        EXPECT_TRUE(layer->HasAnimatedLayerEffects());
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(30), 0.75f);
        EXPECT_TRUE(layer->fAlpha.HasKey(30)) << layer->Name();
    }
    EXPECT_FLOAT_EQ(fLayers[0]->fAlpha.GetValue(0), 0.2f) << "frame 0 keeps its value";
}

// Visible and the flips are keyed at the current frame even without
// animated layer effects, which put every other effect at frame 0.
TEST_F(LayerDlogApplyTest, VisibleAndFlipsAreKeyedAtTheCurrentFrame)
{
    OpenDialog();
    Tick(LayerDlog::kGeneralTab, "Visible", false);
    Tick(LayerDlog::kGeneralTab, "Flip vertically", true);
    Type(LayerDlog::kGeneralTab, kOpacity, "75");
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers) {
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(layer->fVisibility.HasKey(30));
        EXPECT_FALSE(layer->fVisibility.GetValue(30));
        EXPECT_TRUE(layer->fVisibility.GetValue(0));
        EXPECT_TRUE(layer->fFlipV.HasKey(30));
        EXPECT_FALSE(layer->fFlipH.HasKey(30)) << "left alone";
        EXPECT_FALSE(layer->fAlpha.HasKey(30));
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 0.75f);
    }
}

TEST_F(LayerDlogApplyTest, CopyAllCopiesEveryGeneralValueButTheName)
{
    OpenDialog();
    fDialog->CopyAllBox(LayerDlog::kGeneralTab)->SetValue(true, false, false);
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers) {
        SCOPED_TRACE(layer->Name());
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 0.6f);
        EXPECT_NEAR(layer->fBlur.GetValue(0), 0.03f, 1e-6f);
    }
    EXPECT_STREQ(fLayers[0]->Name(), "Layer 1");
    EXPECT_STREQ(fLayers[1]->Name(), "Layer 2");
    EXPECT_EQ(fLayers[0]->GetDistortionMeshLayer(), fWarp) << "the General box copies no warp";
}

TEST_F(LayerDlogApplyTest, ARenameReachesEverySelectedLayer)
{
    OpenDialog();
    fDialog->NameField()->SetValue("Walk", false, false);
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers)
        EXPECT_STREQ(layer->Name(), "Walk");
}

// A switch shows its children by name: a child renamed under a sibling's name
// is numbered and keeps the frames it was shown on, and one undo step gives
// the switch its keys back.
TEST_F(LayerDlogTest, ASwitchChildRenamedToASiblingsNameIsNumberedAndKeepsItsFrames)
{
    // Quotes are taken out of a name: typed with them, it is still the sibling's.
    for (const char* typed : {"Arm", "\"Arm\"", "A\"rm"}) {
        SCOPED_TRACE(typed);
        CloseDialog();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        auto* switchLayer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        switchLayer->SetName("S");
        fDoc->AddLayer(switchLayer);
        for (const char* name : {"Arm", "Leg"}) {
            auto* child = new MeshLayer;
            child->SetName(name);
            switchLayer->AddLayer(child);
        }
        switchLayer->SetValue(0, "Arm");
        switchLayer->SetValue(10, "Leg");
        ZavoLayer* leg = switchLayer->LayerByName("Leg");
        Select({leg});
        OpenDialog();
        fDialog->NameField()->SetValue(typed, false, false);
        Press(LayerDlog::kApply);
        EXPECT_STREQ(leg->Name(), "Arm 2");
        EXPECT_STREQ(switchLayer->GetValue(10), "Arm 2");
        EXPECT_EQ(switchLayer->ActiveChild(10), leg);
        EXPECT_EQ(switchLayer->ActiveChild(0), switchLayer->LayerByName("Arm"));
        CloseDialog();
        fDoc->Undo();
        switchLayer = static_cast<SwitchLayer*>(fDoc->LayerByName("S"));
        ASSERT_NE(switchLayer, nullptr);
        ASSERT_NE(switchLayer->LayerByName("Leg"), nullptr);
        EXPECT_STREQ(switchLayer->GetValue(10), "Leg");
        EXPECT_EQ(switchLayer->ActiveChild(10), switchLayer->LayerByName("Leg"));
    }
}

// A name, tags or comments the fields cannot show as they are (bytes that
// are no UTF-8, line breaks, from a damaged file or a script) are kept by an
// apply that leaves the fields alone, on the dialog's layer and on every
// other selected one; a rename still reaches them all.
TEST_F(LayerDlogTest, UntouchedTextFieldsWriteNothingWhateverTheirBytes)
{
    for (const std::string& text : {std::string("\xff\xfe bad"), std::string("half \xe2\x82"),
                                     std::string("two\nlines"), std::string("caf\xc3\xa9")}) {
        SCOPED_TRACE(text);
        MeshLayer* other = AddVectorLayer("Other");
        other->SetUserTags("own");
        other->SetUserComments("own note");
        MeshLayer* layer = AddVectorLayer(text.c_str());
        layer->SetUserTags(text.c_str());
        layer->SetUserComments(text.c_str());
        const std::string name = layer->Name(), tags = layer->UserTags(), comments = layer->UserComments();
        Select({other, layer});
        OpenDialog();
        Type(LayerDlog::kGeneralTab, kOpacity, "40");
        Press(LayerDlog::kApply);
        EXPECT_EQ(std::string(layer->Name()), name);
        EXPECT_EQ(std::string(layer->UserTags()), tags);
        EXPECT_EQ(std::string(layer->UserComments()), comments);
        EXPECT_STREQ(other->Name(), "Other");
        EXPECT_STREQ(other->UserTags(), "own");
        EXPECT_STREQ(other->UserComments(), "own note");
        EXPECT_FLOAT_EQ(other->fAlpha.GetValue(0), 0.4f);
        fDialog->NameField()->SetValue("Walk", false, false);
        Press(LayerDlog::kApply);
        EXPECT_STREQ(layer->Name(), "Walk");
        EXPECT_STREQ(other->Name(), "Walk");
        CloseDialog();
    }
}

// So are a note's text and a sound's spoken text: another selected note or
// sound keeps its own.
TEST_F(LayerDlogTest, UntouchedNoteAndSpokenTextsAreNotCopied)
{
    for (const char* text : {"\xff\xfe bad", "two\nlines"})
        for (const char* kind : {"NoteLayer", "AudioLayer"}) {
            SCOPED_TRACE(std::string(kind) + " " + text);
            ZavoLayer* other = ZavoLayerFactory::createObject(kind);
            ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
            fDoc->AddLayer(other);
            fDoc->AddLayer(layer);
            const auto set = [](ZavoLayer* l, const char* t) {
                if (auto* note = dynamic_cast<NoteLayer*>(l))
                    note->SetNoteText(t);
                else
                    static_cast<AudioLayer*>(l)->SetAudioText(t);
            };
            const auto get = [](ZavoLayer* l) {
                auto* note = dynamic_cast<NoteLayer*>(l);
                return std::string(note ? note->NoteText() : static_cast<AudioLayer*>(l)->AudioText());
            };
            set(other, "own");
            set(layer, text);
            const std::string stored = get(layer);
            Select({other, layer});
            OpenDialog();
            Press(LayerDlog::kApply);
            EXPECT_EQ(get(layer), stored);
            EXPECT_EQ(get(other), "own");
            CloseDialog();
        }
}

// A locked reference layer disables Apply, and OK writes nothing.
TEST_F(LayerDlogApplyTest, ALockedReferenceLayerTakesNoChanges)
{
    fLayers[2]->fLocked = true;
    OpenDialog();
    EXPECT_FALSE(fDialog->ApplyButton()->IsEnabled());
    Type(LayerDlog::kGeneralTab, kOpacity, "75");
    fDialog->UpdateData(true);
    EXPECT_FLOAT_EQ(fLayers[0]->fAlpha.GetValue(0), 0.2f);
    EXPECT_FLOAT_EQ(fLayers[2]->fAlpha.GetValue(0), 0.6f);

    fLayers[2]->fLocked = false;
    PF_Message unlocked(ZavoMessageId::kLayerLockChanged);
    unlocked.SetPtr("ZavoLayer", fLayers[2]);
    fDialog->HandleMessage(&unlocked);
    EXPECT_TRUE(fDialog->ApplyButton()->IsEnabled());
}

// Face-camera modes 3 and 7 and blend modes beyond the menu have no item:
// an apply of something else leaves them, up to the largest a file may hold.
TEST_F(LayerDlogTest, ValuesWithoutAMenuItemSurviveAnApply)
{
    const struct {
        int faceMode, blend, label;
    } rows[] = {{3, 15, 14}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                              std::numeric_limits<int>::max()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.faceMode);
        MeshLayer* layer = AddVectorLayer("Layer 1");
        layer->SetFaceCamera(true, row.faceMode);
        layer->SetBlendingMode(row.blend);
        layer->SetLabelColor(row.label);
        Select({layer});
        OpenDialog();
        EXPECT_EQ(fDialog->Popup(LayerDlog::kGeneralTab, "Face camera")->Menu()->FirstCheckedMsg(), -1);
        Type(LayerDlog::kGeneralTab, kOpacity, "50");
        Press(LayerDlog::kApply);
        EXPECT_TRUE(layer->DoesFaceCamera());
        EXPECT_EQ(layer->FaceCameraMode(), row.faceMode);
        EXPECT_EQ(layer->BlendingMode(), row.blend);
        EXPECT_EQ(layer->LabelColor(), row.label);
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 0.5f);
        CloseDialog();
    }
}

// Each pop-up item stores the mode it stands for: "No" turns facing the camera
// off with mode 2, the label colours are listed by name but keep their
// numbers, and a refill checks the item again.
TEST_F(LayerDlogTest, PopUpItemsStoreTheModesTheyStandFor)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    layer->SetFaceCamera(true, 5);
    layer->SetBlendingMode(0);
    layer->SetLabelColor(0);
    Select({layer});
    OpenDialog();
    EXPECT_EQ(fDialog->Popup(LayerDlog::kGeneralTab, "Face camera")->Menu()->FirstCheckedMsg(), 6095);
    const struct {
        const char* popup;
        int item;
        bool faces;
        int faceMode, blend, label;
    } choices[] = {
        {"Face camera", 6090, false, 2, 0, 0},   // No
        {"Face camera", 6094, true, 4, 0, 0},    // Free Pivot
        {"Face camera", 6098, true, 8, 0, 0},    // Face Image Plane Free Rotate
        {"Blending mode", 6032, true, 8, 2, 0},  // Screen
        {"Blending mode", 6041, true, 8, 11, 0},  // Color Dodge
        {"Layer color", 6053, true, 8, 11, 11},  // Coral
        {"Layer color", 6043, true, 8, 11, 1},   // Red
        {"Layer color", 6042, true, 8, 11, 0},   // Plain
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.item);
        PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kGeneralTab, choice.popup);
        ASSERT_NE(popup, nullptr) << choice.popup;
        PF_Message chosen(choice.item);
        popup->HandleMessage(&chosen);
        Press(LayerDlog::kApply);
        EXPECT_EQ(layer->DoesFaceCamera(), choice.faces);
        EXPECT_EQ(layer->FaceCameraMode(), choice.faceMode);
        EXPECT_EQ(layer->BlendingMode(), choice.blend);
        EXPECT_EQ(layer->LabelColor(), choice.label);
        EXPECT_EQ(fDialog->Popup(LayerDlog::kGeneralTab, choice.popup)->Menu()->FirstCheckedMsg(), choice.item);
    }
}

// A curve interpretation that Legacy curves does not stand for draws as neither
// choice: an apply that leaves the box alone keeps it, ticking it replaces it.
TEST_F(LayerDlogTest, AnUnknownCurveInterpretationSurvivesAnApplyUntilLegacyCurvesIsTicked)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    layer->Mesh()->SetCurveInterpretation(3);
    Select({layer});
    OpenDialog();
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->Mesh()->CurveInterpretation(), 3);
    Tick(LayerDlog::kVectorTab, "Legacy curves", true);
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->Mesh()->CurveInterpretation(), 0);
}

// Tags lose the blanks after their commas; commas in comments become blanks.
TEST_F(LayerDlogTest, TagsAndCommentsAreStoredInTheirOwnForm)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    Select({layer});
    OpenDialog();
    fDialog->Field(LayerDlog::kGeneralTab, "Tags:")->SetValue("  walk, run,jump ", false, false);
    fDialog->Field(LayerDlog::kGeneralTab, "Comments:")->SetValue("left, right,up", false, false);
    Press(LayerDlog::kApply);
    EXPECT_STREQ(layer->UserTags(), "walk,run,jump");
    EXPECT_STREQ(layer->UserComments(), "left right up");
    EXPECT_EQ(fDialog->Field(LayerDlog::kGeneralTab, "Comments:")->Height(),
              2 * fDialog->Field(LayerDlog::kGeneralTab, "Name")->Height())
        << "the comments field is twice as high as a field";
}

// Without edits an apply leaves every kind of layer as it was, byte for byte.
TEST_F(LayerDlogTest, AnApplyWithoutEditsLeavesEveryKindOfLayerUnchanged)
{
    const char* kinds[] = {"MeshLayer",  "ImageLayer",  "GroupLayer", "BoneLayer",  "SwitchLayer", "ParticleLayer",
                           "NoteLayer", "Mesh3DLayer", "AudioLayer", "PatchLayer", "TextLayer"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // Alone in its document: a patch layer beside a vector layer takes it as its target.
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
        layer->SetName("Sample");
        layer->fShadowOffset.SetValue(0, 0.013f);   // 6.24 pixels: shown rounded
        layer->fBlur.SetValue(0, 0.7f);             // 336 pixels: shown clamped to 256
        layer->fOutlineWidth.SetValue(0, 0.1f);     // 48 pixels: shown as 30
        layer->fShadingOffset.SetValue(0, -0.01f);  // inverted
        layer->fShadowAngle.SetValue(0, -0.5f);     // the dial shows it within one turn
        layer->fShadingAngle.SetValue(0, 7.0f);
        layer->fMotionBlurFramePercentage.SetValue(0, 0.123456789f);
        fDoc->AddLayer(layer);
        Select({layer});
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        const std::string before = LayerJSON(layer);
        OpenDialog();
        ASSERT_EQ(fDialog->ReferenceLayer(), layer);
        EXPECT_EQ(fDialog->TabIndex(LayerDlog::kGeneralTab), 0);
        Press(LayerDlog::kApply);
        EXPECT_EQ(LayerJSON(layer), before);
        CloseDialog();
    }
}

// A frame percentage its field shows rounded is not rewritten by an apply
// without edits (which would also add a key with animated effects).
TEST_F(LayerDlogTest, AnApplyWithoutEditsKeepsAFramePercentageItsFieldShowsRounded)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
    layer->SetName("Sample");
    layer->SetAnimatedLayerEffects(true);
    layer->fMotionBlurFramePercentage.SetValue(0, 0.500004f);  // shown as "50"
    fDoc->AddLayer(layer);
    Select({layer});
    fDoc->SetCurFrame(6, false, kMuteHonoured);
    const std::string before = LayerJSON(layer);
    OpenDialog();
    EXPECT_STREQ(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame percentage")->Value(), "50");
    Press(LayerDlog::kApply);
    EXPECT_EQ(LayerJSON(layer), before);
}

// Shadows: one changed value writes its whole box; a negative shading offset
// keeps its sign.
TEST_F(LayerDlogApplyTest, AChangedShadowColourWritesTheWholeShadowBoxOnly)
{
    fLayers[2]->fShadowOffset.SetValue(0, 10.0f / 480.0f);
    fLayers[0]->fShadingOffset.SetValue(0, -0.01f);
    OpenDialog();
    fDialog->Swatch(LayerDlog::kShadowTab, "Shadow color")->SetValue(rgb_color{255, 0, 0, 255}, false, false);
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers) {
        SCOPED_TRACE(layer->Name());
        EXPECT_NEAR(layer->fShadowOffset.GetValue(0) * 480.0f, 10.0f, 1e-3f);
        EXPECT_FLOAT_EQ(layer->fShadowColor.GetValue(0).r, 1.0f);
    }
    EXPECT_NEAR(fLayers[0]->fShadingOffset.GetValue(0), -0.01f, 1e-6f) << "the shading box stays the layer's";
}

// Clip shadow to group is the other layers' own until the user changes it.
TEST_F(LayerDlogApplyTest, ClipShadowToGroupReachesTheOtherLayersOnlyWhenChanged)
{
    fLayers[0]->fShadowClipToGroup = true;
    OpenDialog();
    Type(LayerDlog::kGeneralTab, kOpacity, "75");
    Press(LayerDlog::kApply);
    EXPECT_TRUE(fLayers[0]->fShadowClipToGroup) << "another value applied";
    EXPECT_FALSE(fLayers[2]->fShadowClipToGroup);
    Tick(LayerDlog::kShadowTab, "Clip shadow to group", true);
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers)
        EXPECT_TRUE(layer->fShadowClipToGroup) << layer->Name();
}

// Motion blur: one changed value writes all nine channels, as the dialog
// shows them, to every selected layer.
TEST_F(LayerDlogApplyTest, AChangedBlurRadiusWritesTheWholeMotionBlurBox)
{
    MeshLayer* reference = fLayers[2];
    reference->fMotionBlur.SetValue(0, true);
    reference->fMotionBlurFrames.SetValue(0, 5.0f);
    reference->fMotionBlurAlphaStart.SetValue(0, 0.3f);
    fLayers[0]->fMotionBlurFrames.SetValue(0, 9.0f);
    fLayers[0]->fShadowOffset.SetValue(0, 0.02f);
    OpenDialog();
    ASSERT_EQ(fDialog->ReferenceLayer(), reference);
    Type(LayerDlog::kMotionBlurTab, "Blur radius", "12");
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers) {
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(layer->fMotionBlur.GetValue(0));
        EXPECT_FLOAT_EQ(layer->fMotionBlurFrames.GetValue(0), 5.0f);
        EXPECT_NEAR(layer->fMotionBlurAlphaStart.GetValue(0), 0.3f, 1e-6f);
        EXPECT_NEAR(layer->fMotionBlurRadius.GetValue(0), 12.0f / 480.0f, 1e-6f);
    }
    EXPECT_NEAR(fLayers[0]->fShadowOffset.GetValue(0), 0.02f, 1e-6f) << "the Shadows tab stays the layer's";
}

// The colour swatches keep their 64 x 32 pixels in the laid-out dialog.
TEST_F(LayerDlogTest, ColourSwatchesAreSixtyFourByThirtyTwoPixels)
{
    Select({AddVectorLayer("Layer 1")});
    OpenDialog();
    const std::pair<LayerDlog::Tab, const char*> swatches[] = {{LayerDlog::kGeneralTab, "Color"},
                                                               {LayerDlog::kGeneralTab, "Colorize color"},
                                                               {LayerDlog::kShadowTab, "Shadow color"},
                                                               {LayerDlog::kShadowTab, "Shading color"}};
    for (const auto& [tab, label] : swatches) {
        SCOPED_TRACE(label);
        const PF_View* swatch = fDialog->Swatch(tab, label);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->Width(), 64);
        EXPECT_EQ(swatch->Height(), 32);
    }
}

TEST_F(LayerDlogTest, MotionBlurPercentageShowsInPercentAndEnablingFollowsTheBoxes)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurSubframes.SetValue(0, false);
    layer->fMotionBlurFramePercentage.SetValue(0, 0.5f);
    Select({layer});
    OpenDialog();
    EXPECT_STREQ(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame percentage")->Value(), "50");
    EXPECT_TRUE(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame skip")->IsEnabled());
    EXPECT_FALSE(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame percentage")->IsEnabled());
    Tick(LayerDlog::kMotionBlurTab, "Sub-frame motion blur", true);
    Press(LayerDlog::kMotionBlurOn);
    EXPECT_FALSE(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame skip")->IsEnabled());
    EXPECT_TRUE(fDialog->Field(LayerDlog::kMotionBlurTab, "Frame percentage")->IsEnabled());
    Type(LayerDlog::kMotionBlurTab, "Blur radius", "24");
    Press(LayerDlog::kApply);
    EXPECT_TRUE(layer->fMotionBlurSubframes.GetValue(0));
    EXPECT_EQ(layer->fMotionBlurFrames.CountKeys(), 1);
    EXPECT_NEAR(layer->fMotionBlurRadius.GetValue(0), 24.0f / 480.0f, 1e-6f);
    EXPECT_NEAR(layer->fMotionBlurFramePercentage.GetValue(0), 0.5f, 1e-6f);
}

TEST_F(LayerDlogTest, TheTabSetFollowsTheLayerKind)
{
    const struct {
        const char* kind;
        std::vector<Tab> present;
        std::vector<Tab> absent;
    } cases[] = {
        {"MeshLayer",
         {LayerDlog::kGeneralTab, LayerDlog::kShadowTab, LayerDlog::kMotionBlurTab, LayerDlog::kVectorTab},
         {LayerDlog::kTextTab}},
        {"NoteLayer", {LayerDlog::kGeneralTab}, {LayerDlog::kShadowTab, LayerDlog::kMotionBlurTab}},
        {"AudioLayer", {LayerDlog::kGeneralTab}, {LayerDlog::kShadowTab, LayerDlog::kVectorTab}},
        {"TextLayer", {LayerDlog::kGeneralTab, LayerDlog::kTextTab}, {LayerDlog::kVectorTab}},
    };
    for (const auto& c : cases) {
        ZavoLayer* layer = ZavoLayerFactory::createObject(c.kind);
        fDoc->AddLayer(layer);
        Select({layer});
        OpenDialog();
        for (Tab tab : c.present)
            EXPECT_GE(fDialog->TabIndex(tab), 0) << layer->LayerType() << " " << tab;
        for (Tab tab : c.absent)
            EXPECT_EQ(fDialog->TabIndex(tab), -1) << layer->LayerType() << " " << tab;
        if (layer->LayerType() == LT_TEXT) {
            EXPECT_EQ(fDialog->TabView()->ActiveTab(), fDialog->TabIndex(LayerDlog::kTextTab));
        }
        CloseDialog();
    }
}

// Coming to the front stops playback only while the document plays; the
// views are redrawn either way.
TEST_F(LayerDlogTest, ActivationStopsPlaybackOnlyWhileItPlays)
{
    Select({AddVectorLayer("Shape")});
    OpenDialog();
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        fDoc->fPlaying = playing;
        fOwner.fCodes.clear();
        fDialog->OnActivateWindow();
        const auto& codes = fOwner.fCodes;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(MainCommand::kPlayStop)), playing ? 1 : 0);
        EXPECT_NE(std::find(codes.begin(), codes.end(), AppMessage::kRedrawViews), codes.end());
    }
    fDoc->fPlaying = false;
}

// Another current layer rebuilds the dialog and keeps the active tab by title.
TEST_F(LayerDlogTest, SelectingAnotherLayerRebuildsAndKeepsTheActiveTab)
{
    MeshLayer* first = AddVectorLayer("First");
    MeshLayer* second = AddVectorLayer("Second");
    ZavoLayer* note = ZavoLayerFactory::createObject("NoteLayer");
    fDoc->AddLayer(note);
    Select({first});
    OpenDialog();
    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kShadowTab));
    Select({second});
    PF_Message changed(ZavoMessageId::kLayerChanged);
    changed.SetPtr("ZavoDoc", fDoc.get());
    fDialog->HandleMessage(&changed);
    EXPECT_EQ(fDialog->ReferenceLayer(), second);
    EXPECT_STREQ(fDialog->NameField()->Value(), "Second");
    EXPECT_EQ(fDialog->TabView()->ActiveTab(), fDialog->TabIndex(LayerDlog::kShadowTab));

    Select({note});
    fDialog->HandleMessage(&changed);
    EXPECT_EQ(fDialog->TabView()->ActiveTab(), 0) << "a note has no Shadows tab";

    PF_Message gone(AppNotice::kDocumentChanged);
    fDialog->HandleMessage(&gone);
    EXPECT_EQ(fDialog->Doc(), nullptr);
    EXPECT_EQ(fDialog->TabView(), nullptr) << "an empty dialog";
    EXPECT_TRUE(fDialog->ValidateData());
}

// The question about a text layer's missing font lets the window go on: a
// dialog closed meanwhile is left alone, and one that has turned to another
// document meanwhile keeps showing it whatever the answer.
TEST_F(LayerDlogTest, AMissingFontQuestionOutlivedByItsDialogOrLayerChangesNothingAfter)
{
    MeshLayer* first = AddVectorLayer("First");
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "No Such Font Family 7";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    ZavoDoc other;
    other.SetShape(640, 480);
    auto* shown = new MeshLayer;
    shown->SetName("Other");
    other.AddLayer(shown);
    other.SetSelLayer(shown, false, true);
    const struct Case {
        const char* meanwhile;
        int answer;
    } cases[] = {{"closed", 1}, {"closed", 0}, {"other document", 0}, {"other document", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.meanwhile) + (c.answer == 1 ? ", Yes" : ", No"));
        const bool closes = std::string(c.meanwhile) == "closed";
        Select({first});
        LayerDlog* dialog = OpenDialog();
        Select({text});
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            // Answered first: the question's window goes with the dialog's.
            run.fPressButton(c.answer);
            if (closes) {
                CloseDialog();
            } else {
                PF_Message switched(AppNotice::kDocumentChanged);
                switched.SetPtr("ZavoDoc", &other);
                dialog->HandleMessage(&switched);
            }
        }));
        PF_Message changed(ZavoMessageId::kLayerChanged);
        changed.SetPtr("ZavoDoc", fDoc.get());
        dialog->HandleMessage(&changed);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the question was asked";
        if (closes) {
            EXPECT_EQ(fDialog, nullptr);
            continue;
        }
        EXPECT_EQ(dialog->Doc(), &other);
        EXPECT_EQ(dialog->ReferenceLayer(), shown);
        CloseDialog();
    }
}

// A box that stands for a file: ticking asks for the file, which ticks it
// only when it is of the right kind; unticking forgets it.
TEST_F(LayerDlogTest, FileBoxesTakeOnlyFilesOfTheirKind)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    Select({layer});
    OpenDialog();
    PF_CheckBox* hsv = fDialog->CheckBox(LayerDlog::kGeneralTab, "Use HSV modifier image");
    PF_CheckBox* script = fDialog->CheckBox(LayerDlog::kGeneralTab, "Embedded script file");
    const struct {
        PF_CheckBox* box;
        int what;
        const char* path;
        bool taken;
    } cases[] = {
        {hsv, LayerDlog::kHsvImage, "/tmp/notes.txt", false},
        {hsv, LayerDlog::kHsvImage, "/tmp/tint.png", true},
        {script, LayerDlog::kScript, "/tmp/wiggle.py", false},
        {script, LayerDlog::kScript, "/tmp/wiggle.lua", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        c.box->SetValue(true, false, false);
        AnswerNextPanel("open", [](QFileDialog* panel) { panel->reject(); });
        Press(c.what);
        EXPECT_FALSE(c.box->Value()) << "unticked while the panel asks";
        PF_Message reply(c.what);  // the panel's answer
        reply.Set("path", c.path);
        fDialog->HandleMessage(&reply);
        EXPECT_EQ(c.box->Value(), c.taken);
    }
    Press(LayerDlog::kApply);
    EXPECT_STREQ(layer->HsvImage(nullptr), "/tmp/tint.png");
    EXPECT_STREQ(layer->LayerScript().Buffer(), "/tmp/wiggle.lua");

    script->SetValue(false, false, false);
    Press(LayerDlog::kScript);
    Press(LayerDlog::kApply);
    EXPECT_TRUE(layer->LayerScript().IsEmpty()) << "unticking forgets the script";
}

// Clicked, the HSV box asks for a picture at once and stands for the one
// chosen; clicked again, it forgets it. A cancelled panel leaves it unticked.
TEST_F(LayerDlogTest, ClickingTheHsvBoxChoosesAPictureAndClickingAgainForgetsIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string picture = folder.filePath("tint.png").toStdString();
    std::ofstream(picture) << "x";
    const PF_String savedList = PF_ImageIo::_ReadFormatList;
    PF_ImageIo::_ReadFormatList = "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif";  // as the program starts
    MeshLayer* layer = AddVectorLayer("Layer 1");
    Select({layer});
    OpenDialog();
    PF_CheckBox* box = fDialog->CheckBox(LayerDlog::kGeneralTab, "Use HSV modifier image");
    ASSERT_NE(box, nullptr);
    auto* window = static_cast<QWidget*>(fDialog->DialogWindow()->fSystemWindow);
    PF_Rect frame(0, 0, box->Width() - 1, box->Height() - 1);
    box->ViewToWnd(frame);
    const QPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    enum class Panel { kCancelled, kChosen, kNone };
    const struct {
        Panel panel;
        bool ticked;
        const char* stored;
    } clicks[] = {{Panel::kCancelled, false, ""}, {Panel::kChosen, true, picture.c_str()}, {Panel::kNone, false, ""}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(static_cast<int>(click.panel));
        bool asked = false;
        if (click.panel != Panel::kNone)
            AnswerNextPanel("open", [&](QFileDialog* panel) {
                asked = true;
                EXPECT_FALSE(box->Value()) << "unticked while the panel asks";
                if (click.panel == Panel::kCancelled) {
                    panel->reject();
                    return;
                }
                panel->setDirectory(folder.path());
                panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("tint.png");
                static_cast<QDialog*>(panel)->accept();
            });
        Click(window, centre);
        ProcessEvents();
        EXPECT_EQ(asked, click.panel != Panel::kNone);
        EXPECT_EQ(box->Value(), click.ticked);
        EXPECT_STREQ(box->ToolTip().Buffer(), click.stored);
        Press(LayerDlog::kApply);
        EXPECT_STREQ(layer->HsvImage(nullptr), click.stored);
    }
    PF_ImageIo::_ReadFormatList = savedList;
}

// The HSV modifier image and an image layer's source are chosen among every
// picture the image reader takes (the list set at start-up) and the kinds read
// on their own paths; only the source takes movies.
TEST_F(LayerDlogTest, ImagePanelsOfferEveryPictureTheReaderTakes)
{
    const PF_String savedList = PF_ImageIo::_ReadFormatList;
    PF_ImageIo::_ReadFormatList = "*.png;*.jpg;*.jxl";
    MeshLayer* shape = AddVectorLayer("Shape");
    ZavoLayer* picture = ZavoLayerFactory::createObject("ImageLayer");
    fDoc->AddLayer(picture);
    const struct {
        ZavoLayer* layer;
        int what;
        bool movies;
    } cases[] = {{shape, LayerDlog::kHsvImage, false}, {picture, LayerDlog::kSetSourceImage, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Select({c.layer});
        OpenDialog();
        if (c.what == LayerDlog::kHsvImage)
            Tick(LayerDlog::kGeneralTab, "Use HSV modifier image", true);
        std::string filter;
        AnswerNextPanel("open", [&](QFileDialog* panel) {
            filter = panel->nameFilters().join(";").toStdString();
            panel->reject();
        });
        Press(c.what);
        for (const char* pattern : {"*.png", "*.jxl", "*.tif", "*.exr", "*.psd"})
            EXPECT_NE(filter.find(pattern), std::string::npos) << pattern << " in " << filter;
        EXPECT_EQ(filter.find("*.mov") != std::string::npos, c.movies) << filter;
        EXPECT_EQ(filter.find("*.tga"), std::string::npos) << "not in the reader's list: " << filter;
    }
    PF_ImageIo::_ReadFormatList = savedList;
}

TEST_F(LayerDlogTest, NotificationsKeepTheDialogInStepWithTheDocument)
{
    MeshLayer* first = AddVectorLayer("First");
    MeshLayer* second = AddVectorLayer("Second");
    Select({first});
    OpenDialog();
    EXPECT_TRUE(fDialog->MultipleLayersLine()->Value().IsEmpty());

    PF_Message count(AppNotice::kSelectionCountChanged);
    count.SetPtr("ZavoDoc", fDoc.get());
    count.Set("count", 2);
    fDialog->HandleMessage(&count);
    EXPECT_TRUE(fDialog->SeveralSelected());
    EXPECT_FALSE(fDialog->MultipleLayersLine()->Value().IsEmpty());

    first->SetName("Renamed");
    PF_Message renamed(ZavoMessageId::kLayerNameChanged);
    renamed.SetPtr("ZavoDoc", fDoc.get());
    renamed.SetPtr("ZavoLayer", first);
    fDialog->HandleMessage(&renamed);
    EXPECT_STREQ(fDialog->NameField()->Value(), "Renamed");

    // Playback stopped on another layer: the dialog turns to it.
    Select({second});
    PF_Message stopped(AppNotice::kCommandsRefreshed);
    stopped.Set("IsPlaying", false);
    fDialog->HandleMessage(&stopped);
    EXPECT_EQ(fDialog->ReferenceLayer(), second);
}

// A layer deleted behind the dialog's back is not written: the dialog finds
// its layers again by UUID at every apply.
TEST_F(LayerDlogTest, ADeletedReferenceLayerLeavesAnEmptyApply)
{
    MeshLayer* layer = AddVectorLayer("Gone soon");
    Select({layer});
    OpenDialog();
    fDoc->Root()->RemoveLayer(layer, false);
    delete layer;
    EXPECT_EQ(fDialog->ReferenceLayer(), nullptr);
    Press(LayerDlog::kApply);
    EXPECT_FALSE(fDialog->ValidateData()) << "a document without its layer";
}

// "None" picked by the user clears the warp of every selected layer; left
// alone it clears nothing (see the one-value apply above).
TEST_F(LayerDlogApplyTest, NoneChosenInTheSmartWarpMenuClearsEveryWarp)
{
    OpenDialog();
    PF_PopupMenu* warp = fDialog->Popup(LayerDlog::kVectorTab, "Smart warp layer:");
    ASSERT_NE(warp, nullptr);
    EXPECT_TRUE(warp->Menu()->IsChecked(LayerDlog::kSmartWarpNone));
    Press(LayerDlog::kSmartWarpNone);  // the menu's choice reaches the dialog
    Press(LayerDlog::kApply);
    for (MeshLayer* layer : fLayers)
        EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr) << layer->Name();
}

// Only meshes of filled triangles and quads are offered; a chosen one is
// marked not to render, even when it already warps the other way round, and
// the present warp chosen again leaves its mesh's render flag alone.
TEST_F(LayerDlogTest, TheSmartWarpMenuOffersTriangleAndQuadMeshesAndHidesTheChosenOne)
{
    MeshLayer* layer = AddVectorLayer("Sketch");
    AddFilledPolygon(layer, 3);
    MeshLayer* tri = AddVectorLayer("Tri");
    AddFilledPolygon(tri, 3);
    AddFilledPolygon(AddVectorLayer("Quad"), 4);
    AddFilledPolygon(AddVectorLayer("Penta"), 5);
    const struct Row {
        bool alreadyWarped;  // layer is warped by Tri before the dialog opens
        bool triWarpedByLayer;
        bool warped;  // by Tri afterwards
        bool triEditOnly;
    } rows[] = {
        {false, false, true, true},
        {false, true, false, true},
        {true, false, true, false},
    };
    for (const Row& row : rows) {
        tri->SetDistortionMeshLayer(nullptr);
        layer->SetDistortionMeshLayer(row.alreadyWarped ? tri : nullptr);
        tri->SetDistortionMeshLayer(row.triWarpedByLayer ? layer : nullptr);
        tri->SetEditOnly(false);
        Select({layer});
        OpenDialog();
        fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kVectorTab));  // where the user chooses
        PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kVectorTab, "Smart warp layer:");
        ASSERT_NE(popup, nullptr);
        std::vector<std::string> offered;
        int triItem = 0;
        for (int i = 0; i < popup->Menu()->CountItems(); ++i) {
            const PF_MenuItem* item = popup->Menu()->ItemAt(i);
            offered.emplace_back(item->fText.Buffer());
            if (offered.back() == "Tri")
                triItem = item->fCommand;
        }
        EXPECT_EQ(offered, (std::vector<std::string>{"None", "Tri", "Quad"}));
        PF_Message chosen(triItem);
        popup->HandleMessage(&chosen);
        Press(LayerDlog::kApply);
        layer = static_cast<MeshLayer*>(fDoc->LayerByUUID(layer->UUID()));  // the apply may renew the layers
        tri = static_cast<MeshLayer*>(fDoc->LayerByUUID(tri->UUID()));
        ASSERT_TRUE(layer && tri);
        EXPECT_EQ(layer->GetDistortionMeshLayer(), row.warped ? tri : nullptr) << row.alreadyWarped << row.triWarpedByLayer;
        EXPECT_EQ(tri->IsEditOnly(), row.triEditOnly) << row.alreadyWarped << row.triWarpedByLayer;
    }
}

// The noise offset shows in pixels to two decimals and Line count counts the
// first line. Animated shape order, ticked, makes the shapes' present order
// the order at frame 0; unticked, it leaves that one key.
TEST_F(LayerDlogTest, TheVectorsTabShowsNoiseInPixelsAndKeysTheShapeOrderAtFrameZero)
{
    fDoc->SetShape(320, 240);
    MeshLayer* layer = AddVectorLayer("Sketch");
    AddFilledPolygon(layer, 3);
    AddFilledPolygon(layer, 4);
    M_Mesh& mesh = *layer->Mesh();
    mesh.RaiseShape(0, true);
    const std::string present =
        std::to_string(mesh.Shape(0)->fShapeID) + "|" + std::to_string(mesh.Shape(1)->fShapeID);
    layer->fNoiseAmp = 0.0123f;
    layer->fExtraLines = 3;
    Select({layer});
    fDoc->SetCurFrame(12, false, kMuteHonoured);
    OpenDialog();
    EXPECT_STREQ(fDialog->Noise().offset->Value(), "2.95");
    EXPECT_STREQ(fDialog->Noise().lineCount->Value(), "4");
    Type(LayerDlog::kVectorTab, "Line count", "1");
    Tick(LayerDlog::kVectorTab, "Animated shape order", true);
    Press(LayerDlog::kApply);
    EXPECT_EQ(layer->fExtraLines, 0);
    EXPECT_FLOAT_EQ(layer->fNoiseAmp, 0.0123f) << "an untouched offset keeps its own digits";
    ASSERT_TRUE(mesh.AnimatedShapeOrder());
    EXPECT_EQ(mesh.fShapeOrder.CountKeys(), 1);
    EXPECT_EQ(std::string(mesh.fShapeOrder.GetValue(0)), present);
    mesh.fShapeOrder.SetValue(12, "");  // a second key, as the user reorders at frame 12
    Tick(LayerDlog::kVectorTab, "Animated shape order", false);
    Press(LayerDlog::kApply);
    EXPECT_FALSE(mesh.AnimatedShapeOrder());
    EXPECT_EQ(mesh.fShapeOrder.CountKeys(), 1);
    EXPECT_TRUE(mesh.fShapeOrder.HasKey(0));
}

// However many warp meshes there are, the last one offered is the one that
// warps: its entry's command lies past the dialog's last control.
TEST_F(LayerDlogTest, TheLastOfManySmartWarpMeshesCanBeChosen)
{
    MeshLayer* layer = AddVectorLayer("Sketch");
    for (int i = 0; i < 800; ++i)
        AddFilledPolygon(AddVectorLayer(("T" + std::to_string(i)).c_str()), 3);
    Select({layer});
    OpenDialog();
    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kVectorTab));  // where the user chooses
    PF_PopupMenu* popup = fDialog->Popup(LayerDlog::kVectorTab, "Smart warp layer:");
    ASSERT_NE(popup, nullptr);
    const PF_MenuItem* last = popup->Menu()->ItemAt(popup->Menu()->CountItems() - 1);
    const std::string name = last->fText.Buffer();
    PF_Message chosen(last->fCommand);
    popup->HandleMessage(&chosen);
    Press(LayerDlog::kApply);
    layer = static_cast<MeshLayer*>(fDoc->LayerByUUID(layer->UUID()));
    ASSERT_TRUE(layer && layer->GetDistortionMeshLayer());
    EXPECT_EQ(layer->GetDistortionMeshLayer()->Name(), name);
}

// The tags menu is filled each time it opens; without tags it says so.
// Choosing a warp mesh marks that other layer not to render: the one undo
// step of the apply takes back both, alone or with several layers selected.
TEST_F(LayerDlogTest, UndoTakesBackAChosenSmartWarpAndItsMeshsRenderFlag)
{
    AddVectorLayer("Sketch");
    AddFilledPolygon(AddVectorLayer("Tri"), 3);
    AddVectorLayer("Other");
    const auto texts = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < fDoc->CountLayers(); ++i)
            all.push_back(LayerJSON(fDoc->Layer(i)));
        return all;
    };
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several);
        // An undo may renew the layers: they are taken by their place.
        if (several)
            Select({fDoc->Layer(2), fDoc->Layer(0)});
        else
            Select({fDoc->Layer(0)});
        const std::vector<std::string> before = texts();
        OpenDialog();
        fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kVectorTab));  // where the user chooses
        PF_Message chosen(LayerDlog::kFirstSmartWarpItem);
        fDialog->Popup(LayerDlog::kVectorTab, "Smart warp layer:")->HandleMessage(&chosen);
        Press(LayerDlog::kApply);
        ASSERT_EQ(fDoc->Layer(0)->GetDistortionMeshLayer(), fDoc->Layer(1));
        ASSERT_TRUE(fDoc->Layer(1)->IsEditOnly());
        CloseDialog();
        fDoc->Undo();
        EXPECT_EQ(fDoc->Layer(0)->GetDistortionMeshLayer(), nullptr);
        EXPECT_FALSE(fDoc->Layer(1)->IsEditOnly());
        EXPECT_EQ(texts(), before);
    }
}

// Layers of a damaged file may share a UUID: the dialog edits the layer it
// shows, and a menu's choice reaches the layer its item names.
TEST_F(LayerDlogTest, LayersSharingAUUIDAreToldApart)
{
    MeshLayer* first = AddVectorLayer("First");
    MeshLayer* second = AddVectorLayer("Second");
    AddFilledPolygon(first, 3);
    AddFilledPolygon(second, 3);
    MeshLayer* sketch = AddVectorLayer("Sketch");
    auto* patch = static_cast<PatchLayer*>(ZavoLayerFactory::createObject("PatchLayer"));
    fDoc->AddLayer(patch);
    second->fUUID = first->fUUID;
    const auto choose = [&](LayerDlog::Tab tab, const char* label, const char* name) {
        fDialog->TabView()->ActivateTab(fDialog->TabIndex(tab));
        PF_PopupMenu* popup = fDialog->Popup(tab, label);
        ASSERT_NE(popup, nullptr);
        for (int i = 0; i < popup->Menu()->CountItems(); ++i)
            if (popup->Menu()->ItemAt(i)->fText == name) {
                PF_Message chosen(popup->Menu()->ItemAt(i)->fCommand);
                popup->HandleMessage(&chosen);
                return;
            }
        FAIL() << name << " is not offered";
    };

    Select({second});
    OpenDialog();
    EXPECT_STREQ(fDialog->NameField()->Value(), "Second");
    Type(LayerDlog::kGeneralTab, kOpacity, "40");
    Press(LayerDlog::kApply);
    EXPECT_FLOAT_EQ(fDoc->Layer(0)->fAlpha.GetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(fDoc->Layer(1)->fAlpha.GetValue(0), 0.4f);

    Select({sketch});
    OpenDialog();
    choose(LayerDlog::kVectorTab, "Smart warp layer:", "Second");
    Press(LayerDlog::kApply);
    EXPECT_EQ(static_cast<MeshLayer*>(fDoc->Layer(2))->GetDistortionMeshLayer(), fDoc->Layer(1));
    EXPECT_FALSE(fDoc->Layer(0)->IsEditOnly());
    EXPECT_TRUE(fDoc->Layer(1)->IsEditOnly());

    Select({patch});
    OpenDialog();
    choose(LayerDlog::kPatchTab, "Target:", "Second");
    Press(LayerDlog::kApply);
    EXPECT_EQ(static_cast<PatchLayer*>(fDoc->Layer(3))->TargetLayer(), fDoc->Layer(1));
}

TEST_F(LayerDlogTest, TheTagsMenuSaysWhenNoTagsAreDefined)
{
    Select({AddVectorLayer("Layer 1")});
    OpenDialog();
    auto* combo = dynamic_cast<PF_ComboBox*>(fDialog->Field(LayerDlog::kGeneralTab, "Tags:")->Parent());
    ASSERT_NE(combo, nullptr);
    PF_Menu* menu = combo->PopupButton()->Menu();
    menu->AddItem("stale", 0, 1, 0, nullptr);
    menu->Go(fDialog->DialogWindow(), PF_Point(10, 10), 0);
    ASSERT_EQ(menu->CountItems(), 1);
    EXPECT_STREQ(menu->ItemAt(0)->fText.Buffer(), "<No Tags Defined>");
    EXPECT_FALSE(menu->ItemAt(0)->fEnabled);
    menu->Stop();
    ProcessEvents();
}

// A chosen tag is added after a comma, once.
TEST_F(LayerDlogTest, AChosenTagIsAddedOnce)
{
    Select({AddVectorLayer("Layer 1")});
    OpenDialog();
    auto* combo = dynamic_cast<PF_ComboBox*>(fDialog->Field(LayerDlog::kGeneralTab, "Tags:")->Parent());
    ASSERT_NE(combo, nullptr);
    PF_Menu* menu = combo->PopupButton()->Menu();
    menu->RemoveAllItems();
    for (const char* tag : {"run", "walk"})
        menu->AddItem(tag, 0, PF_ComboBox::kChoiceCommand, 0, nullptr);
    combo->TextField()->SetValue("walk", false, false);
    combo->ChooseItem(0);
    EXPECT_STREQ(combo->TextField()->Value(), "walk,run");
    combo->ChooseItem(1);
    EXPECT_STREQ(combo->TextField()->Value(), "walk,run") << "walk is there already";
}

// The fields are filled without drawing one by one: the first picture of
// the dialog must already show them, as a later change of tab does.
TEST_F(LayerDlogTest, TheFirstPictureShowsTheLoadedValues)
{
    AddVectorLayer("Layer 1");
    Select({fDoc->Layer(0)});
    LayerDlog* dialog = OpenDialog();
    const PF_TextControl* opacity = dialog->Field(LayerDlog::kGeneralTab, kOpacity);
    ASSERT_NE(opacity, nullptr);
    const PF_Rect field = opacity->LayerFrame();
    const auto picture = [dialog, field] {
        std::vector<uint32_t> pixels;
        const int scale = dialog->PixelScale();
        for (int y = field.top; y <= field.bottom; ++y) {
            for (int x = field.left; x <= field.right; ++x) {
                rgb_color color{};
                EXPECT_TRUE(dialog->Image().ReadColor(x * scale, y * scale, &color));
                pixels.push_back(uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
            }
        }
        return pixels;
    };
    const std::vector<uint32_t> first = picture();
    dialog->TabView()->ActivateTab(1);
    dialog->TabView()->ActivateTab(0);
    ProcessEvents();
    EXPECT_EQ(first, picture());
}

// With the real text options on the Text tab, an apply without edits keeps the
// layer as it was: its font, whether the font table has it, lacks it or it was
// never set, and its stroke width, which the tab shows rounded to hundredths.
TEST_F(LayerDlogTest, TheTextTabAppliedWithoutEditsKeepsTheTextLayerAsItWas)
{
    const RealTextPage page;
    ASSERT_GT(PF_Font::gNumFonts, 1);
    const std::string first = static_cast<const char*>(PF_Font::gFontNames.ItemAt(0));
    const std::string last = static_cast<const char*>(PF_Font::gFontNames.ItemAt(PF_Font::gNumFonts - 1));
    for (const std::string& font : {std::string(), first, last, std::string("No Such Font Regular")}) {
        SCOPED_TRACE(font);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        auto* layer = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
        InsertTextParams params;
        params.Text = "Hello";
        params.FontName = font.c_str();
        layer->SetTextParams(&params);
        fDoc->AddLayer(layer);
        Select({layer});
        const std::string before = LayerJSON(layer);
        OpenDialog();
        Press(LayerDlog::kApply);
        CloseDialog();  // which ends the live preview on the layer
        EXPECT_TRUE(LayerJSON(fDoc->Layer(0)) == before) << "font now \""
                                                       << static_cast<TextLayer*>(fDoc->Layer(0))->TextParams().FontName.Buffer()
                                                       << "\"";
    }
}

// Three text layers: an edit reaches every one and leaves them their own
// texts; a typed text reaches every one; "Copy all" brings every other
// setting of the dialog's layer but not its text.
TEST_F(LayerDlogTest, TheTextTabMergesEditsIntoEverySelectedTextLayer)
{
    const RealTextPage page;
    const struct {
        const char* name;
        std::function<void(TextOptionsView*)> edit;
        bool copyAll;
        const char* othersText;  // null: each keeps its own
        bool stroke;
        int othersSize;
    } cases[] = {
        {"stroke ticked", [](TextOptionsView* v) { v->StrokeBox()->SetValue(true, false, true); }, false, nullptr,
         true, 60},
        {"text typed", [](TextOptionsView* v) { v->TextEntry()->SetValue("New", false, true); }, false, "New", false,
         60},
        {"copy all, text untouched", [](TextOptionsView*) {}, true, nullptr, false, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        std::vector<TextLayer*> layers;
        for (const char* text : {"One", "Two", "Three"}) {
            auto* layer = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
            InsertTextParams params;
            params.Text = text;
            params.TextSize = layers.size() == 2 ? 90 : 60;
            layer->SetTextParams(&params);
            fDoc->AddLayer(layer);
            layers.push_back(layer);
        }
        Select({layers[0], layers[1], layers[2]});
        ASSERT_EQ(fDoc->SelLayer(), layers[2]);
        OpenDialog();
        TextOptionsView* view = TextOptionsIn(fDialog->TabView());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(fDialog->CopyAllBox(LayerDlog::kTextTab), nullptr);
        fDialog->CopyAllBox(LayerDlog::kTextTab)->SetValue(c.copyAll, false, true);
        c.edit(view);
        Press(LayerDlog::kApply);
        CloseDialog();
        const char* const own[] = {"One", "Two"};
        for (int i = 0; i < 2; ++i) {
            const InsertTextParams& params = layers[static_cast<size_t>(i)]->TextParams();
            EXPECT_STREQ(params.Text.Buffer(), c.othersText ? c.othersText : own[i]) << "layer " << i;
            EXPECT_EQ(params.Stroke, c.stroke) << "layer " << i;
            EXPECT_EQ(params.TextSize, c.othersSize) << "layer " << i;
        }
        EXPECT_STREQ(layers[2]->TextParams().Text.Buffer(), c.othersText ? c.othersText : "Three");
        EXPECT_EQ(layers[2]->TextParams().Stroke, c.stroke);
        EXPECT_EQ(layers[2]->TextParams().TextSize, 90);
    }
}

// A line width typed in pixels reaches the layer however little it changed:
// in a tall frame a whole pixel is a small fraction of the frame height.
TEST_F(LayerDlogTest, TheTextTabTakesAThinnerLineWidthInATallFrame)
{
    const RealTextPage page;
    fDoc = std::make_unique<ZavoDoc>();
    fDoc->SetShape(1920, 1080);
    auto* layer = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = layer->TextParams();
    params.Text = "Hello";
    params.Stroke = true;
    params.LineWidth = 2.0f / 1080.0f;
    layer->SetTextParams(&params);
    fDoc->AddLayer(layer);
    Select({layer});
    OpenDialog();
    TextOptionsView* view = TextOptionsIn(fDialog->TabView());
    ASSERT_NE(view, nullptr);
    view->WidthField()->SetValue("1", false, true);
    Press(LayerDlog::kApply);
    CloseDialog();
    // Within a hundredth of a pixel: the undo state keeps six decimals.
    EXPECT_NEAR(static_cast<TextLayer*>(fDoc->Layer(0))->TextParams().LineWidth * 1080.0f, 1.0f, 0.01f);
}

// A damaged file may hold a width that is infinite or not a number: left
// untouched on the dialog's layer, it stays out of the other selected layers.
TEST_F(LayerDlogTest, AnUntouchedDamagedTextWidthStaysOnTheDialogsLayer)
{
    for (const float damaged : {INFINITY, NAN}) {
        SCOPED_TRACE(damaged);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        auto* other = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
        auto* shown = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
        fDoc->AddLayer(other);
        fDoc->AddLayer(shown);
        Select({other, shown});
        ASSERT_EQ(fDoc->SelLayer(), shown);
        InsertTextParams params;
        params.Text = "Hello";
        params.LineWidth = 2.0f;
        other->SetTextParams(&params);
        params.LineWidth = damaged;
        shown->SetTextParams(&params);
        OpenDialog();
        Press(LayerDlog::kApply);
        EXPECT_EQ(other->TextParams().LineWidth, 2.0f);
        CloseDialog();
    }
}

// A threshold box needs a blur: typing one enables it at once, before the
// field is left.
TEST_F(LayerDlogTest, TypingAShadowBlurEnablesItsThresholdBoxAtOnce)
{
    MeshLayer* layer = AddVectorLayer("Layer 1");
    layer->fLayerShadow.SetValue(0, true);
    layer->fShadowBlur.SetValue(0, 0.0f);
    Select({layer});
    OpenDialog();
    fDialog->TabView()->ActivateTab(fDialog->TabIndex(LayerDlog::kShadowTab));
    PF_CheckBox* threshold = fDialog->CheckBox(LayerDlog::kShadowTab, "Shadow threshold");
    EXPECT_FALSE(threshold->IsEnabled());
    fDialog->Field(LayerDlog::kShadowTab, "Blur")->OnKeyDown('4', 0, '4');
    EXPECT_TRUE(threshold->IsEnabled());
}

// At the document's frame 0 every layer shows its own frame 0: an apply to a
// group or switch shifted in time leaves a shifted child there too.
TEST_F(LayerDlogTest, AnApplyAtFrameZeroLeavesTheChildrenOfAShiftedGroupAtFrameZero)
{
    for (const char* kind : {"GroupLayer", "SwitchLayer"}) {
        SCOPED_TRACE(kind);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        auto* group = static_cast<GroupLayer*>(ZavoLayerFactory::createObject(kind));
        fDoc->AddLayer(group);
        auto* child = new MeshLayer;
        child->SetName("child");
        group->AddLayer(child);
        group->SetTimingOffset(5);
        child->SetTimingOffset(3);
        Select({group});
        fDoc->SetCurFrame(0, false, kMuteHonoured);
        ASSERT_EQ(child->CurFrame(), 0);
        OpenDialog();
        Press(LayerDlog::kApply);
        EXPECT_EQ(child->CurFrame(), 0);
        CloseDialog();
    }
}

namespace {

void EveryField(PF_View* view, std::vector<PF_TextControl*>& fields)
{
    if (auto* field = dynamic_cast<PF_TextControl*>(view))
        fields.push_back(field);
    for (PF_View* child : view->Children())
        EveryField(child, fields);
}

// The numbers of a JSON text: every quoted string left out.
std::string WithoutStrings(const std::string& json)
{
    std::string kept;
    bool quoted = false;
    for (size_t i = 0; i < json.size(); ++i) {
        if (quoted && json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            quoted = !quoted;
        else if (!quoted)
            kept += json[i];
    }
    return kept;
}

}  // namespace

// Infinite, NaN, huge and int-overflowing numbers typed into every field of
// every kind of layer and applied store no non-finite or wrapped value: each
// is read as unreadable or limited like any out-of-range number.
TEST_F(LayerDlogTest, HostileNumbersInEveryFieldStoreOnlyLimitedValues)
{
    const char* kinds[] = {"MeshLayer",  "ImageLayer",  "GroupLayer", "BoneLayer",  "SwitchLayer", "ParticleLayer",
                           "NoteLayer", "Mesh3DLayer", "AudioLayer", "PatchLayer", "TextLayer"};
    for (const char* kind : kinds)
        for (const char* typed : {"inf", "-inf", "1e40", "-1e40", "nan", "2147483648", "-2147483649"}) {
            SCOPED_TRACE(std::string(kind) + " <- " + typed);
            fDoc = std::make_unique<ZavoDoc>();
            fDoc->SetShape(640, 480);
            ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
            layer->SetName("Sample");
            fDoc->AddLayer(layer);
            Select({layer});
            OpenDialog();
            std::vector<PF_TextControl*> fields;
            for (PF_View* child : fDialog->Views())
                EveryField(child, fields);
            for (PF_TextControl* field : fields)
                field->SetValue(typed, false, false);
            Press(LayerDlog::kApply);
            const std::string numbers = WithoutStrings(LayerJSON(layer));
            for (const char* bad : {"nan", "inf", "e+", "2147483"})
                EXPECT_EQ(numbers.find(bad), std::string::npos) << bad;
            CloseDialog();
        }
}

// The insertion parameters keep the text layer as the dialog leaves it: as
// applied, or as it was when nothing was applied.
TEST_F(LayerDlogTest, TheTextInsertedNextStartsFromTheLayerAsTheDialogLeftIt)
{
    const RealTextPage page;
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied);
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        TextLayer* layer = AddTextLayer(*fDoc, "Hello");
        Select({layer});
        OpenDialog();
        TextOptionsView* view = TextOptionsIn(fDialog->TabView());
        ASSERT_NE(view, nullptr);
        view->StrokeBox()->SetValue(true, false, true);
        if (applied)
            Press(LayerDlog::kApply);
        CloseDialog();
        EXPECT_EQ(layer->TextParams().Stroke, applied);
        EXPECT_EQ(ZavoGlobals::InsertText.Stroke, applied);
    }
}

// An undo taken while the text is previewed on the dialog's layer stays
// undone when the dialog closes and can be redone.
TEST_F(LayerDlogTest, AnUndoWhileTheTextIsPreviewedStaysUndone)
{
    const RealTextPage page;
    fDoc = std::make_unique<ZavoDoc>();
    fDoc->SetShape(640, 480);
    TextLayer* layer = AddTextLayer(*fDoc, "Hello");
    Select({layer});
    OpenDialog();
    TextOptionsView* view = TextOptionsIn(fDialog->TabView());
    ASSERT_NE(view, nullptr);
    view->StrokeBox()->SetValue(true, false, true);
    Press(LayerDlog::kApply);
    ASSERT_TRUE(view->IsPreviewing());
    fDoc->Undo();
    EXPECT_FALSE(layer->TextParams().Stroke);
    CloseDialog();
    EXPECT_FALSE(layer->TextParams().Stroke);
    fDoc->Redo();
    EXPECT_TRUE(layer->TextParams().Stroke);
}

// A text layer about to be duplicated shows its own text again, not the
// dialog's preview, so the copy takes what the layer holds.
TEST_F(LayerDlogTest, ADuplicatedTextLayerIsCopiedWithoutThePreview)
{
    const RealTextPage page;
    fDoc = std::make_unique<ZavoDoc>();
    fDoc->SetShape(640, 480);
    TextLayer* layer = AddTextLayer(*fDoc, "Hello");
    Select({layer});
    const std::string own = LayerJSON(layer);
    OpenDialog();
    TextOptionsView* view = TextOptionsIn(fDialog->TabView());
    ASSERT_NE(view, nullptr);
    view->TextEntry()->SetValue("Goodbye for now", false, true);
    view->StrokeBox()->SetValue(true, false, true);
    ProcessEvents();
    ASSERT_TRUE(view->IsPreviewing());
    ASSERT_NE(LayerJSON(layer), own) << "the layer shows the preview";
    PF_Message duplicated(AppNotice::kLayerDuplicated);
    duplicated.SetPtr("layer", layer);
    fDialog->HandleMessage(&duplicated);
    EXPECT_FALSE(view->IsPreviewing());
    EXPECT_EQ(LayerJSON(layer), own);
}

// Turning to another tab takes the text's preview off the layer, which shows
// its own text again; turning back shows the edits and previews them again,
// and an apply from the other tab still writes them.
TEST_F(LayerDlogTest, TheTextTabsPreviewGoesWithTheTabAndComesBackWithItsEdits)
{
    const RealTextPage page;
    TextLayer* layer = AddTextLayer(*fDoc, "Hello");
    Select({layer});
    OpenDialog();
    TextOptionsView* view = TextOptionsIn(fDialog->TabView());
    ASSERT_NE(view, nullptr);
    const auto turnTo = [&](Tab tab) {
        fDialog->TabView()->ActivateTab(fDialog->TabIndex(tab));
        ProcessEvents();
    };
    turnTo(LayerDlog::kTextTab);
    view->TextEntry()->SetValue("Goodbye", false, false);
    PF_Message typed(TextOptionsView::kText);
    view->HandleMessage(&typed);
    ASSERT_TRUE(view->IsPreviewing());
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Goodbye");

    turnTo(LayerDlog::kGeneralTab);
    EXPECT_FALSE(view->IsPreviewing());
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Hello");

    turnTo(LayerDlog::kTextTab);
    EXPECT_STREQ(view->TextEntry()->Value(), "Goodbye");
    EXPECT_TRUE(view->IsPreviewing());
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Goodbye");

    turnTo(LayerDlog::kGeneralTab);
    Press(LayerDlog::kApply);
    CloseDialog();
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Goodbye");
    fDoc->Undo();
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Hello");
}
