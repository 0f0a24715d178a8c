// The character wizard dialog on the offscreen harness: inserting a view or
// every view as one undo step, the stroke width check, the walking preview on
// the harness clock, part documents from the content folders and presets.
#include "characterwizarddialog.h"

#include "prefsdialogtest.h"

#include "bonelayer.h"
#include "filesizelimit.h"
#include "grouplayer.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_documentformat.h"
#include "pf_font.h"
#include "pf_image.h"
#include "layerpreview.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "meshlayer.h"
#include "messagerecordingwnd.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_shownpixels.h"
#include "pf_slider.h"
#include "pf_tabview.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <QWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using W = CharacterWizard;

class CharacterWizardDialogTest : public PrefsDialogTest {
protected:
    void SetUp() override
    {
        PrefsDialogTest::SetUp();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        fDoc->SetFps(24);
    }
    void TearDown() override
    {
        fDoc.reset();
        PrefsDialogTest::TearDown();
    }
    // Runs the dialog modally; `edit` works inside the run, which then ends with `end`.
    int RunDialog(const std::function<void(CharacterWizardDialog&)>& edit, int end)
    {
        auto* dialog = new CharacterWizardDialog(fDoc.get(), nullptr);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, edit, end](PF_ModalRun&) {
            edit(*dialog);
            Send(*dialog, end);
        }));
        return dialog->DoModal();
    }
    static void Send(CharacterWizardDialog& dialog, int what)
    {
        PF_Message message(what);
        dialog.HandleMessage(&message);
    }
    static void Choose(PF_PopupMenu* popup, int id)
    {
        popup->Menu()->UncheckAll();
        popup->Menu()->SetChecked(id, true);
    }
    // A part document in the user's content folder, or in another content
    // folder beneath the test's own: one bone layer per name.
    void Content(const std::string& category, const std::string& file, const std::vector<const char*>& layers,
                 const std::string& root = "content")
    {
        const std::string folder = At(root + "/Character Wizard/" + category);
        std::filesystem::create_directories(folder);
        ZavoDoc doc;
        for (const char* name : layers) {
            auto* layer = ZavoLayer::CreateLayer(LT_BONE);
            layer->SetName(name);
            static_cast<BoneLayer*>(layer)->Skeleton()->AddBone(0)->SetName("Root");
            doc.AddLayer(layer);
        }
        const std::string path = folder + "/" + file;
        ASSERT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "", false, nullptr, 0, true,
                           false),
                  0);
    }

    static std::string Contents(const PF_Path& file)
    {
        std::ifstream in(file.Buffer(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<ZavoDoc> fDoc;
};

// The stroke widths of every shape of a character, in layer order.
void CollectStrokeWidths(ZavoLayer* layer, std::vector<float>& widths)
{
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            CollectStrokeWidths(group->Layer(i), widths);
    } else if (layer->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        for (int i = 0; i < mesh->CountShapes(); ++i)
            widths.push_back(mesh->Shape(i)->fMyStyle.fLineWidth);
    }
}

}  // namespace

TEST_F(CharacterWizardDialogTest, ASingleMirroredViewIsInsertedAsOneUndoStep)
{
    const int result = RunDialog(
        [](CharacterWizardDialog& dialog) {
            EXPECT_STREQ(dialog.Wizard().Name.Buffer(), "Boy");
            ASSERT_NE(dialog.PreviewDocument()->Layer(0), nullptr);
            EXPECT_EQ(static_cast<GroupLayer*>(dialog.PreviewDocument()->Layer(0))->CountLayers(), 5);
            dialog.AllViewsBox()->SetValue(false, false, false);
            dialog.ViewSlider()->SetValue(6, false, false);
        },
        PF_Dialog::kOK);
    EXPECT_EQ(result, PF_Dialog::kOK);
    ASSERT_EQ(fDoc->CountLayers(), 1);
    ZavoLayer* side = fDoc->Layer(0);
    EXPECT_STREQ(side->Name(), "Boy - Side");
    EXPECT_EQ(side->LayerType(), LT_BONE);
    EXPECT_TRUE(side->fFlipH.GetValue(0));
    EXPECT_EQ(fDoc->SelLayer(), side);
    EXPECT_TRUE(fDoc->fDirty);
    ASSERT_TRUE(fDoc->IsUndoable());
    fDoc->Undo();
    EXPECT_EQ(fDoc->CountLayers(), 0);
}

TEST_F(CharacterWizardDialogTest, AllViewsShowTheSlidersViewMirrored)
{
    RunDialog([](CharacterWizardDialog& dialog) { dialog.ViewSlider()->SetValue(7, false, false); }, PF_Dialog::kOK);
    ASSERT_EQ(fDoc->CountLayers(), 1);
    auto* holder = static_cast<SwitchLayer*>(fDoc->Layer(0));
    ASSERT_EQ(holder->LayerType(), LT_SWITCH);
    EXPECT_STREQ(holder->GetValue(0), "Front 3/4");
    EXPECT_TRUE(holder->fFlipH.GetValue(0));
}

TEST_F(CharacterWizardDialogTest, AStrokeWidthOutOfRangeIsCorrectedAndTheDialogStays)
{
    const int result = RunDialog(
        [](CharacterWizardDialog& dialog) {
            dialog.StrokeWidthField()->SetValue("300", false, false);
            Send(dialog, PF_Dialog::kOK);
            EXPECT_STREQ(dialog.StrokeWidthField()->Value(), "255");
            EXPECT_NE(dialog.DialogWindow(), nullptr);
            Send(dialog, CharacterWizardDialog::kParameterChanged);
            EXPECT_FLOAT_EQ(dialog.Wizard().LineWidth, 255.0f);
        },
        PF_Dialog::kOK);
    EXPECT_EQ(result, PF_Dialog::kOK);
    EXPECT_EQ(fDoc->CountLayers(), 1);
}

// A default stroke width written by hand into the preferences is held to the
// range the field allows, as a typed one is.
TEST_F(CharacterWizardDialogTest, AStoredStrokeWidthIsHeldToTheFieldsRange)
{
    const struct {
        const char* stored;
        float width;
    } kCases[] = {{"1e30", 255.0f}, {"-4", 0.0f}, {"3.5", 3.5f}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.stored);
        std::ofstream(At("user.settings"), std::ios::binary)
            << "\"CharWizLineWidth\"\t\"" << entry.stored << "\"\n\"PF_Message_end\"\t\"TRUE\"\n";
        PF_Message prefs;
        ASSERT_TRUE(prefs.Load(At("user.settings").c_str()));
        ZavoGlobals::LoadGlobals(&prefs);
        ZavoGlobals::DisableAllOpenGL = true;  // the offscreen platform has no OpenGL
        float shown = -1.0f;
        RunDialog([&](CharacterWizardDialog& dialog) { shown = dialog.Wizard().LineWidth; }, PF_Dialog::kCancel);
        EXPECT_FLOAT_EQ(shown, entry.width);
    }
}

TEST_F(CharacterWizardDialogTest, TheMovementTabWalksOnTheHarnessClock)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kMovementTab);
            Send(dialog, CharacterWizardDialog::kTick);
            Advance(2.5);
            Send(dialog, CharacterWizardDialog::kTick);
            EXPECT_EQ(dialog.PreviewDocument()->CurrentFrame(), 61);
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kBodyTab);
            Send(dialog, CharacterWizardDialog::kTick);
            EXPECT_EQ(dialog.PreviewDocument()->CurrentFrame(), 0);
        },
        PF_Dialog::kCancel);
    EXPECT_EQ(fDoc->CountLayers(), 0);
}

TEST_F(CharacterWizardDialogTest, AnActionDocumentDisablesTheStepSliders)
{
    Content("Actions", "Wave.zavo", {"Front", "Front 3/4", "Side", "Back 3/4", "Back"});
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Slider* steps = dialog.SliderOf(&W::StepsPerSecond);
            EXPECT_TRUE(steps->IsEnabled());
            Choose(dialog.ActionMenu(), CharacterWizardDialog::kFirstDocument);
            Send(dialog, CharacterWizardDialog::kFirstDocument);
            EXPECT_FALSE(steps->IsEnabled());
            EXPECT_FALSE(dialog.SliderOf(&W::TorsoBend)->IsEnabled());
            EXPECT_NE(dialog.Wizard().fActionDoc, nullptr);
            Choose(dialog.ActionMenu(), CharacterWizardDialog::kFirstEntry);
            Send(dialog, CharacterWizardDialog::kFirstEntry);
            EXPECT_TRUE(steps->IsEnabled());
        },
        PF_Dialog::kOK);
    // The confirmed character gets the action beside its walk.
    ASSERT_EQ(fDoc->CountLayers(), 1);
    ZavoLayer* front = static_cast<GroupLayer*>(fDoc->Layer(0))->Layer(0);
    bool wave = false;
    for (int i = 0; i < front->CountActions(); ++i)
        wave |= std::string(front->ActionName(i)) == "Wave";
    EXPECT_TRUE(wave);
}

// An action walks the preview through its own length: the preview ends one
// frame after the action's last key, and the Movement tab loops over that.
TEST_F(CharacterWizardDialogTest, AnActionLoopsThePreviewOverItsLength)
{
    const std::string folder = At("content/Character Wizard/Actions");
    std::filesystem::create_directories(folder);
    ZavoDoc action;
    for (const char* name : {"Front", "Front 3/4", "Side", "Back 3/4", "Back"}) {
        auto* layer = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        layer->SetName(name);
        M_Bone* root = layer->Skeleton()->AddBone(0);
        root->SetName("Root");
        root->fAnimPos.SetValue(10, PF_Vector2(0.1f, 0));
        action.AddLayer(layer);
    }
    ASSERT_EQ(action.Save((folder + "/Hop.zavo").c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "", false,
                          nullptr, 0, true, false),
              0);
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            ZavoDoc* preview = dialog.PreviewDocument();
            EXPECT_EQ(preview->EndFrame(), 32768);
            Choose(dialog.ActionMenu(), CharacterWizardDialog::kFirstDocument);
            Send(dialog, CharacterWizardDialog::kFirstDocument);
            ASSERT_NE(dialog.Wizard().fActionDoc, nullptr);
            EXPECT_GE(preview->AnimDuration(), 10);
            EXPECT_EQ(preview->EndFrame(), preview->AnimDuration() + 1);
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kMovementTab);
            Send(dialog, CharacterWizardDialog::kTick);
            Advance(2.5);  // frame 60 of the walk
            Send(dialog, CharacterWizardDialog::kTick);
            EXPECT_EQ(preview->CurrentFrame(), 60 % preview->EndFrame() + 1);
        },
        PF_Dialog::kCancel);
}

// An action file cut short fails to load: it neither drives the preview nor
// hands its half-read keys to the confirmed character as an action.
TEST_F(CharacterWizardDialogTest, AnActionDocumentThatFailedToLoadGivesNoAction)
{
    const std::vector<const char*> views = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
    Content("Actions", "Cut Short.zavo", views);
    Content("Actions", "Wave.zavo", views);
    const std::string path = At("content/Character Wizard/Actions/Cut Short.zavo");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 4);
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Menu* menu = dialog.ActionMenu()->Menu();
            const int last = CharacterWizardDialog::kFirstEntry + menu->CountItems() - 1;
            ASSERT_EQ(last, CharacterWizardDialog::kFirstDocument + 1);
            for (int id = CharacterWizardDialog::kFirstDocument; id <= last; ++id) {
                Choose(dialog.ActionMenu(), id);
                Send(dialog, id);
                const ZavoDoc* chosen = dialog.Wizard().fActionDoc;
                EXPECT_TRUE(chosen == nullptr || std::string(chosen->Path().BaseName().Buffer()) == "Wave");
            }
        },
        PF_Dialog::kOK);
    ASSERT_EQ(fDoc->CountLayers(), 1);
    auto* character = static_cast<GroupLayer*>(fDoc->Layer(0));
    for (ZavoLayer* layer : {static_cast<ZavoLayer*>(character), character->Layer(0)}) {
        std::vector<std::string> actions;
        for (int i = 0; i < layer->CountActions(); ++i)
            actions.emplace_back(layer->ActionName(i));
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "Wave"), 1);
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "Cut Short"), 0);
    }
}

TEST_F(CharacterWizardDialogTest, PartMenusListOnlyDocumentsAndFallBackByName)
{
    Content("Hands", "Cartoon Simple.orva", {"Left Front"});
    Content("Hands", "Mittens.zavo", {"Left Front"});
    std::ofstream(At("content/Character Wizard/Hands/.hidden.zavo")) << "x";
    std::ofstream(At("content/Character Wizard/Hands/notes.txt")) << "x";
    std::filesystem::create_directories(At("content/Character Wizard/Hands/More"));
    // A folder or a FIFO named like a document is none.
    std::filesystem::create_directories(At("content/Character Wizard/Hands/Folder.orva"));
    ASSERT_EQ(mkfifo(At("content/Character Wizard/Hands/Pipe.zavo").c_str(), 0600), 0);
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Menu* menu = dialog.HandMenu()->Menu();
            EXPECT_EQ(menu->CountItems(), 3);
            ASSERT_NE(dialog.Wizard().fHandDoc, nullptr);  // Boy Spiky asks for "Cartoon Simple.orva"
            EXPECT_EQ(menu->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument +
                                                   (std::string(dialog.Wizard().fHandDoc->Path().BaseName().Buffer()) ==
                                                            "Cartoon Simple"
                                                        ? 0
                                                        : 1));
        },
        PF_Dialog::kCancel);
    CharacterWizardDialog::DocumentList none;
    EXPECT_EQ(CharacterWizardDialog::DocByName("Anything.orva", none), nullptr);
}

// Content without the documents a preset names: the preset gets each
// category's first listed document, shown checked; a document no list holds
// leaves the check mark where it was.
TEST_F(CharacterWizardDialogTest, APresetNamingAbsentDocumentsTakesTheFirstListed)
{
    Content("Hands", "Mittens.zavo", {"Left Front"});
    Content("Hands", "Claws.zavo", {"Left Front"});
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Menu* menu = dialog.HandMenu()->Menu();
            ASSERT_EQ(menu->CountItems(), 3);
            const ZavoDoc* hand = dialog.Wizard().fHandDoc;  // Boy Spiky asks for "Cartoon Simple.orva"
            ASSERT_NE(hand, nullptr);
            EXPECT_EQ(std::string(hand->Path().BaseName().Buffer()), menu->ItemAt(1)->fText.Buffer());
            EXPECT_EQ(menu->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument);

            CharacterWizardDialog::DocumentList other;
            other.push_back({std::make_unique<ZavoDoc>()});
            ZavoDoc stranger;
            CharacterWizardDialog::DocToMenu(&stranger, dialog.HandMenu(), other);
            EXPECT_EQ(menu->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument);
        },
        PF_Dialog::kCancel);
}

// Hands of many layers: the five views would copy more of them than a
// document holds, and the document could no longer be saved.
TEST_F(CharacterWizardDialogTest, ACharacterWithHandsOfManyLayersLeavesADocumentThatSaves)
{
    const std::string folder = At("content/Character Wizard/Hands");
    std::filesystem::create_directories(folder);
    ZavoDoc hands;
    for (const char* name : {"Left Front", "Right Front"}) {
        auto* hand = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        hand->SetName(name);
        for (int i = 0; i < 3000; ++i)
            hand->InsertLayer(new MeshLayer, nullptr, false, false);
        hands.AddLayer(hand);
    }
    ASSERT_EQ(hands.Save((folder + "/Cartoon Simple.orva").c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "",
                         false, nullptr, 0, true, false),
              0);
    RunDialog([](CharacterWizardDialog& dialog) { ASSERT_NE(dialog.Wizard().fHandDoc, nullptr); }, PF_Dialog::kOK);
    ASSERT_EQ(fDoc->CountLayers(), 1);
    EXPECT_GT(ZavoDoc::MeasureLayerTree(*fDoc->Layer(0)).count, 3000u);  // the hands that fit are there
    EXPECT_STREQ(fDoc->ReasonAFileWouldNotReopen(false).Buffer(), "");
}

// A preset changes the parts shown on the open tab, and adding or deleting a
// preset changes the chosen one: each menu shows its new choice at once.
TEST_F(CharacterWizardDialogTest, MenusShowTheirNewChoiceAtOnce)
{
    const std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Font* const previousFont = std::exchange(PF_App::gRegularFont, font.get());
    Content("Feet", "Sneakers.orva", {"Left Front"});
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            const struct {
                const char* what;
                std::function<void()> act;
                PF_PopupMenu* menu;
                int checked;
            } kCases[] = {
                {"a preset's parts", [&] { Send(dialog, CharacterWizardDialog::kCreature); }, dialog.FeetMenu(),
                 CharacterWizardDialog::kFirstEntry},
                {"a new preset",
                 [&] {
                     AnswerTextEntry("Tall");
                     Send(dialog, CharacterWizardDialog::kAddPreset);
                 },
                 dialog.PresetMenu(), CharacterWizardDialog::kFirstUserPreset},
                {"a deleted preset",
                 [&] {
                     AnswerAlert(0);
                     Send(dialog, CharacterWizardDialog::kDeletePreset);
                 },
                 dialog.PresetMenu(), CharacterWizardDialog::kBoySpiky},
            };
            ASSERT_EQ(dialog.FeetMenu()->Menu()->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument);
            for (const auto& entry : kCases) {
                SCOPED_TRACE(entry.what);
                entry.act();
                ASSERT_EQ(entry.menu->Menu()->FirstCheckedMsg(), entry.checked);
                const std::vector<uint8_t> shown = ShownPixels(*entry.menu);
                ASSERT_FALSE(shown.empty());
                entry.menu->RedrawWidget();
                EXPECT_EQ(shown, ShownPixels(*entry.menu)) << "the menu still showed the choice before";
            }
        },
        PF_Dialog::kCancel);
    PF_App::gRegularFont = previousFont;
}

// A part file cut short keeps the layers read before the cut, but it failed to
// load: neither the randomizer nor a preset picks it, also once those layers
// are there.
TEST_F(CharacterWizardDialogTest, NoChoicePicksAPartDocumentThatFailedToLoad)
{
    Content("Hands", "Cut Short.orva", {"Left Front", "Right Front", "Left Side", "Right Side"});
    const std::string path = At("content/Character Wizard/Hands/Cut Short.orva");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 4);
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                Send(dialog, CharacterWizardDialog::kRandomize);
                EXPECT_EQ(dialog.Wizard().fHandDoc, nullptr);
                Send(dialog, CharacterWizardDialog::kBoySpiky);
                EXPECT_EQ(dialog.Wizard().fHandDoc, nullptr);
            }
        },
        PF_Dialog::kCancel);
}

// A part document is read once: one that failed is not read again at every
// choice (a large damaged file would hold the dialog each time), also when a
// good file has taken its place meanwhile.
TEST_F(CharacterWizardDialogTest, APartDocumentThatFailedIsNotReadAgain)
{
    Content("Hands", "Good.orva", {"Left Front"});
    const std::string broken = At("content/Character Wizard/Hands/Broken.orva");
    std::ofstream(broken) << "not a document\n";
    RunDialog(
        [broken, this](CharacterWizardDialog& dialog) {
            const int entry = CharacterWizardDialog::kFirstDocument +
                              (std::string(dialog.HandMenu()->Menu()->ItemAt(1)->fText.Buffer()) == "Broken" ? 0 : 1);
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                Choose(dialog.HandMenu(), entry);
                Send(dialog, entry);
                EXPECT_EQ(dialog.Wizard().fHandDoc, nullptr);
                EXPECT_EQ(dialog.HandMenu()->Menu()->FirstCheckedMsg(), entry);  // the entry stays chosen
                std::filesystem::copy_file(At("content/Character Wizard/Hands/Good.orva"), broken,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        },
        PF_Dialog::kCancel);
}

// A part document without layers is read once too: it is not read again (and
// its styles added again) at every choice, nor taken back by a damaged file
// that has replaced it meanwhile.
TEST_F(CharacterWizardDialogTest, APartDocumentWithoutLayersIsReadOnce)
{
    const std::string folder = At("content/Character Wizard/Feet");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Bare.orva";
    {
        ZavoDoc bare;
        auto* ink = new M_Style(0);
        ink->fName = "Ink";
        bare.AddStyle(ink);
        ASSERT_EQ(bare.Save(path.c_str(), PF_DocumentFormat::TypeForExtension("zavo"), "", false, nullptr, 0, true,
                            false),
                  0);
    }
    RunDialog(
        [path](CharacterWizardDialog& dialog) {
            ZavoDoc* bare = dialog.Wizard().fFeetDoc;
            ASSERT_NE(bare, nullptr);
            ASSERT_EQ(bare->CountLayers(), 0);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                Send(dialog, CharacterWizardDialog::kBoySpiky);
                EXPECT_EQ(dialog.Wizard().fFeetDoc, bare);
                EXPECT_EQ(bare->CountStyles(), 1);
                std::ofstream(path, std::ios::trunc) << "not a document\n";
            }
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, ATypedPresetIsSavedCleanAndDeletingItRestoresBoySpiky)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            AnswerTextEntry("My \"tall\": boy?");
            dialog.SliderOf(&W::LegLength)->SetValue(600, false, false);
            Send(dialog, CharacterWizardDialog::kParameterChanged);
            Send(dialog, CharacterWizardDialog::kAddPreset);
            ASSERT_EQ(dialog.CountUserPresets(), 1);
            PF_Path file = dialog.PresetFolder();
            file.Append("My tall boy");
            EXPECT_TRUE(std::filesystem::exists(file.Buffer()));
            EXPECT_EQ(dialog.PresetMenu()->Menu()->FirstCheckedMsg(), CharacterWizardDialog::kFirstUserPreset);
            Send(dialog, CharacterWizardDialog::kBoySpiky);
            EXPECT_FLOAT_EQ(dialog.Wizard().LegLength.value, 0.423f);
            Send(dialog, CharacterWizardDialog::kFirstUserPreset);
            EXPECT_FLOAT_EQ(dialog.Wizard().LegLength.value, 0.6f);
            Choose(dialog.PresetMenu(), CharacterWizardDialog::kFirstUserPreset);
            AnswerAlert(0);
            Send(dialog, CharacterWizardDialog::kDeletePreset);
            EXPECT_EQ(dialog.CountUserPresets(), 0);
            EXPECT_FALSE(std::filesystem::exists(file.Buffer()));
            EXPECT_FLOAT_EQ(dialog.Wizard().LegLength.value, 0.423f);
        },
        PF_Dialog::kCancel);
}

// Deleting a preset cannot be undone, so its question has no default:
// Return typed in the alert keeps the preset, and the Yes button's letter
// deletes it.
TEST_F(CharacterWizardDialogTest, ReturnKeepsAPresetTheDeleteQuestionAsksAbout)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            AnswerTextEntry("Tall");
            Send(dialog, CharacterWizardDialog::kAddPreset);
            ASSERT_EQ(dialog.CountUserPresets(), 1);
            const struct {
                int key;
                const char* text;
                int presetsLeft;
            } cases[] = {{Qt::Key_Return, "\r", 1}, {Qt::Key_Y, "y", 0}};
            for (const auto& c : cases) {
                SCOPED_TRACE(c.text);
                Choose(dialog.PresetMenu(), CharacterWizardDialog::kFirstUserPreset);
                Answer(PF_ModalAnswer::Callback("alert", [&c](PF_ModalRun& run) {
                    Key(static_cast<QWidget*>(run.fPanel), c.key, Qt::NoModifier, QString::fromLatin1(c.text));
                    run.fDismiss();  // ends a run the key left open
                }));
                Send(dialog, CharacterWizardDialog::kDeletePreset);
                EXPECT_EQ(dialog.CountUserPresets(), c.presetsLeft);
            }
        },
        PF_Dialog::kCancel);
}

// A preset that cannot be written says so, and a preset saved before under
// that name stays as it was.
TEST_F(CharacterWizardDialogTest, APresetThatCannotBeWrittenIsReported)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            AnswerTextEntry("Tall");
            Send(dialog, CharacterWizardDialog::kAddPreset);
            ASSERT_EQ(dialog.CountUserPresets(), 1);
            dialog.SliderOf(&W::LegLength)->SetValue(600, false, false);
            Send(dialog, CharacterWizardDialog::kParameterChanged);
            const struct {
                const char* name;
                bool diskFull;
            } kCases[] = {{"Tall", true}, {"..", false}};
            for (const auto& c : kCases) {
                PF_Path file = dialog.PresetFolder();
                file.Append(c.name);
                const std::string before = std::filesystem::is_regular_file(file.Buffer()) ? Contents(file) : "";
                AnswerTextEntry(c.name);
                AnswerAlert(0);
                {
                    std::unique_ptr<FileSizeLimit> full;
                    if (c.diskFull)
                        full = std::make_unique<FileSizeLimit>(16);
                    Send(dialog, CharacterWizardDialog::kAddPreset);
                }
                ASSERT_FALSE(fAlerts.empty()) << c.name;
                EXPECT_EQ(fAlerts.back(), std::string("The preset could not be saved. | ") + file.Buffer()) << c.name;
                if (!before.empty()) {
                    EXPECT_EQ(Contents(file), before) << c.name;
                }
                EXPECT_EQ(dialog.CountUserPresets(), 1) << c.name;
            }
        },
        PF_Dialog::kCancel);
}

// Only whole preset files are listed: one cut short would give a figure part
// of the one shown before it; folders, FIFOs, other files and files far
// larger than a preset are no presets.
TEST_F(CharacterWizardDialogTest, OnlyWholePresetFilesAreListed)
{
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Message preset;
            dialog.Wizard().WritePreset("Whole", &preset);
            const std::string folder = dialog.PresetFolder().Buffer();
            ASSERT_TRUE(preset.Save((folder + "/Whole").c_str()));
            preset.Set("PresetName", "Cut");
            const std::string cut = folder + "/Cut";
            ASSERT_TRUE(preset.Save(cut.c_str()));
            const std::string text = Contents(PF_Path(cut.c_str()));
            const size_t afterName = text.find('\n', text.find("\"PresetName\""));
            ASSERT_NE(afterName, std::string::npos);
            std::filesystem::resize_file(cut, afterName + 1);
            std::filesystem::create_directories(folder + "/Folder");
            ASSERT_EQ(mkfifo((folder + "/Pipe").c_str(), 0600), 0);
            std::ofstream(folder + "/Empty");
            // Far larger than any preset: reading its entries would hold the dialog for minutes.
            preset.Set("PresetName", "Huge");
            preset.Set("Padding", std::string(300 * 1024, 'x').c_str());
            ASSERT_TRUE(preset.Save((folder + "/Huge").c_str()));
            dialog.BuildPresetMenu();
            ASSERT_EQ(dialog.CountUserPresets(), 1);
            EXPECT_STREQ(dialog.PresetMenu()->Menu()->ItemAt(4)->fText.Buffer(), "Whole");
        },
        PF_Dialog::kCancel);
}

// Only a typed preset name is cut short; the character's name in a preset
// file names the inserted character whole.
TEST_F(CharacterWizardDialogTest, AUserPresetNamesTheCharacterWithItsWholeName)
{
    const std::string name = "Sir " + std::string(70, 'x') + "\xC3\xA9";
    RunDialog(
        [&name](CharacterWizardDialog& dialog) {
            PF_Message preset;
            preset.Set("PresetName", "Knight");
            preset.Set("Name", name.c_str());
            PF_Path file = dialog.PresetFolder();
            file.Append("Knight");
            ASSERT_TRUE(preset.Save(file.Buffer()));
            dialog.BuildPresetMenu();
            Send(dialog, CharacterWizardDialog::kFirstUserPreset);
        },
        PF_Dialog::kOK);
    ASSERT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(std::string(fDoc->Layer(0)->Name()), name);
}

// A preset number that is no number leaves the member as it is, also one the
// record holds beyond its range: the mannequin's neck, or a typed stroke width
// that OK has yet to correct. The readable numbers are taken.
TEST_F(CharacterWizardDialogTest, APresetTextThatIsNoNumberKeepsTheValueBeyondItsRange)
{
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            PF_Message preset;
            preset.Set("PresetName", "Damaged");
            preset.Set("NeckWidth", "wide");
            preset.Set("LineWidth", "thick");
            preset.Set("HeadHeight", "0.3");
            PF_Path file = dialog.PresetFolder();
            file.Append("Damaged");
            ASSERT_TRUE(preset.Save(file.Buffer()));
            dialog.BuildPresetMenu();
            const W& w = dialog.Wizard();
            Send(dialog, CharacterWizardDialog::kMannequin);
            Send(dialog, CharacterWizardDialog::kFirstUserPreset);
            EXPECT_FLOAT_EQ(w.NeckWidth.value, 1.0f);
            EXPECT_EQ(dialog.SliderOf(&W::NeckWidth)->Value(), 500);
            EXPECT_FLOAT_EQ(w.HeadHeight.value, 0.3f);
            EXPECT_EQ(dialog.SliderOf(&W::HeadHeight)->Value(), 300);
            dialog.StrokeWidthField()->SetValue("300", false, false);
            Send(dialog, CharacterWizardDialog::kParameterChanged);
            ASSERT_FLOAT_EQ(w.LineWidth, 300.0f);
            Send(dialog, CharacterWizardDialog::kFirstUserPreset);
            EXPECT_FLOAT_EQ(w.LineWidth, 300.0f);
            EXPECT_STREQ(dialog.StrokeWidthField()->Value(), "300");
        },
        PF_Dialog::kCancel);
}

// However many files the content and preset folders hold, every menu entry
// keeps to its own commands: a part never applies a preset.
TEST_F(CharacterWizardDialogTest, CrowdedMenusKeepToTheirOwnCommands)
{
    const std::string hands = At("content/Character Wizard/Hands");
    std::filesystem::create_directories(hands);
    for (int i = 0; i < 60; ++i)
        std::ofstream(hands + "/Hand " + std::to_string(i) + ".zavo") << "x";
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            for (int i = 0; i < 101; ++i) {
                PF_Message preset;
                preset.Set("PresetName", "Knight");
                preset.Set("Name", "Knight");
                PF_Path file = dialog.PresetFolder();
                file.Append(("Knight " + std::to_string(i)).c_str());
                ASSERT_TRUE(preset.Save(file.Buffer()));
            }
            dialog.BuildPresetMenu();
            const struct {
                const char* what;
                PF_Menu* menu;
                int first, last;
            } kMenus[] = {
                {"hands", dialog.HandMenu()->Menu(), CharacterWizardDialog::kFirstEntry,
                 CharacterWizardDialog::kLastPartEntry},
                {"presets", dialog.PresetMenu()->Menu(), CharacterWizardDialog::kBoySpiky,
                 CharacterWizardDialog::kLastUserPreset},
            };
            for (const auto& entry : kMenus) {
                SCOPED_TRACE(entry.what);
                for (int i = 0; i < entry.menu->CountItems(); ++i) {
                    const int command = entry.menu->ItemAt(i)->fCommand;
                    EXPECT_TRUE(command == 0 || (command >= entry.first && command <= entry.last)) << command;
                }
            }
            PF_Menu* menu = dialog.HandMenu()->Menu();
            const int last = menu->ItemAt(menu->CountItems() - 1)->fCommand;
            Choose(dialog.HandMenu(), last);
            Send(dialog, last);
            EXPECT_STREQ(dialog.Wizard().Name.Buffer(), "Boy");
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, TheCreaturePresetTurnsTheClothingOffAndRandomizeStaysInRange)
{
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            Send(dialog, CharacterWizardDialog::kCreature);
            EXPECT_FALSE(dialog.PantsMenu()->IsEnabled());
            EXPECT_EQ(dialog.Wizard().CharacterType, 4);
            Send(dialog, CharacterWizardDialog::kRandomize);
            for (const auto& parameter : CharacterWizard::FloatParameters()) {
                const CharacterParameter& p = dialog.Wizard().*parameter.member;
                EXPECT_GE(p.value, p.minimum) << parameter.key;
                EXPECT_LE(p.value, p.maximum) << parameter.key;
            }
            EXPECT_EQ(dialog.Wizard().fNoseDoc, nullptr);
            Send(dialog, CharacterWizardDialog::kBoySpiky);
            EXPECT_TRUE(dialog.PantsMenu()->IsEnabled());
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, ADragRebuildsOneViewAndTheReleaseAllFive)
{
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            const auto views = [&dialog] {
                return static_cast<GroupLayer*>(dialog.PreviewDocument()->Layer(0))->CountLayers();
            };
            dialog.ViewSlider()->SetValue(3, false, false);
            Send(dialog, CharacterWizardDialog::kViewChanged);
            dialog.OnMouseDown(PF_Point(-50, -50), 1, 0, nullptr);
            dialog.SliderOf(&W::Scale)->SetValue(800, false, false);
            Send(dialog, CharacterWizardDialog::kParameterChanged);
            EXPECT_EQ(views(), 1);
            EXPECT_STREQ(static_cast<GroupLayer*>(dialog.PreviewDocument()->Layer(0))->Layer(0)->Name(), "Back 3/4");
            dialog.OnMouseUp(PF_Point(-50, -50), 1, 0, nullptr);
            EXPECT_EQ(views(), 5);
            EXPECT_STREQ(static_cast<SwitchLayer*>(dialog.PreviewDocument()->Layer(0))->GetValue(0), "Back 3/4");
            EXPECT_FLOAT_EQ(dialog.Wizard().Scale.value, 0.8f);
        },
        PF_Dialog::kCancel);
    EXPECT_EQ(fDoc->CountLayers(), 0);
}

// The view slider turns the built character without rebuilding it: the view
// it shows, the mirror from the fifth position on, the label under the
// preview, and the neck and horizontal adjustment only for turned views.
TEST_F(CharacterWizardDialogTest, TheViewSliderTurnsThePreviewItBuilt)
{
    const struct {
        int position;
        const char* view;
        bool mirrored;
        bool turned;
    } kPositions[] = {{0, "Front", false, false},   {1, "Front 3/4", false, true}, {2, "Side", false, true},
                      {3, "Back 3/4", false, false}, {4, "Back", false, false},     {5, "Back 3/4", true, false},
                      {6, "Side", true, true},       {7, "Front 3/4", true, true},  {8, "Front", true, false}};
    RunDialog(
        [&kPositions](CharacterWizardDialog& dialog) {
            ZavoLayer* built = dialog.PreviewDocument()->Layer(0);
            for (const auto& p : kPositions) {
                SCOPED_TRACE(p.position);
                dialog.ViewSlider()->SetValue(p.position, true, true);
                Send(dialog, CharacterWizardDialog::kViewChanged);
                ASSERT_EQ(dialog.PreviewDocument()->Layer(0), built);
                EXPECT_STREQ(static_cast<SwitchLayer*>(built)->GetValue(0), p.view);
                EXPECT_EQ(built->fFlipH.GetValue(0), p.mirrored);
                EXPECT_STREQ(dialog.ViewLabel()->Value().Buffer(), p.view);
                EXPECT_EQ(dialog.SliderOf(&W::NeckWidth)->IsEnabled(), p.turned);
                EXPECT_EQ(dialog.SliderOf(&W::FacialHorizontalCorrection)->IsEnabled(), p.turned);
            }
        },
        PF_Dialog::kCancel);
}

// A drag on the Face tab builds the one view of the slider: turned sideways,
// it stands off the centre by a twentieth of the zoom, to the side it faces.
TEST_F(CharacterWizardDialogTest, AFaceDraggedSidewaysStandsOffTheCentre)
{
    const struct {
        int position;
        float offset;  // in zooms
    } kPositions[] = {{2, -0.05f}, {6, 0.05f}, {1, 0.0f}, {4, 0.0f}};
    RunDialog(
        [&kPositions](CharacterWizardDialog& dialog) {
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kFaceTab);
            Send(dialog, CharacterWizardDialog::kTick);
            for (const auto& p : kPositions) {
                SCOPED_TRACE(p.position);
                dialog.ViewSlider()->SetValue(p.position, false, false);
                dialog.OnMouseDown(PF_Point(-50, -50), 1, 0, nullptr);
                Send(dialog, CharacterWizardDialog::kParameterChanged);
                ZavoLayer* face = dialog.PreviewDocument()->Layer(0);
                const float zoom = face->fScale.GetValue(0).x;
                EXPECT_NEAR(face->fTranslation.GetValue(0).x, p.offset * zoom, 1e-5f);
                dialog.OnMouseUp(PF_Point(-50, -50), 1, 0, nullptr);
                EXPECT_EQ(dialog.PreviewDocument()->Layer(0)->fTranslation.GetValue(0).x, 0.0f);
            }
        },
        PF_Dialog::kCancel);
}

// A head of its own brings its own shape: the head-scale sliders work only on
// the generic head, and a creature, which has no head to choose, greys the menu.
TEST_F(CharacterWizardDialogTest, TheHeadScalesShapeOnlyTheGenericHead)
{
    Content("Heads", "Boy Spiky.orva", {"Front", "Front 3/4", "Side", "Back 3/4", "Back"});
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            const auto scalesEnabled = [&dialog] {
                int enabled = 0;
                for (auto member : {&W::TopHeadScale, &W::MiddleHeadScale, &W::BottomHeadScale})
                    enabled += dialog.SliderOf(member)->IsEnabled() ? 1 : 0;
                return enabled;
            };
            ASSERT_EQ(dialog.HeadMenu()->Menu()->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument);
            EXPECT_EQ(scalesEnabled(), 0);
            for (const int id : {CharacterWizardDialog::kFirstEntry, CharacterWizardDialog::kFirstDocument}) {
                SCOPED_TRACE(id);
                Choose(dialog.HeadMenu(), id);
                Send(dialog, id);
                const bool generic = id == CharacterWizardDialog::kFirstEntry;
                EXPECT_EQ(dialog.Wizard().fHeadDoc == nullptr, generic);
                EXPECT_EQ(scalesEnabled(), generic ? 3 : 0);
            }
            Send(dialog, CharacterWizardDialog::kCreature);
            EXPECT_FALSE(dialog.HeadMenu()->IsEnabled());
            EXPECT_EQ(scalesEnabled(), 3);
            Send(dialog, CharacterWizardDialog::kBoySpiky);
            EXPECT_TRUE(dialog.HeadMenu()->IsEnabled());
            EXPECT_EQ(scalesEnabled(), 0);
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, OnlyTheFaceTabRebuildsThePreviewZoomedOnTheHead)
{
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            ZavoDoc* preview = dialog.PreviewDocument();
            preview->Layer(0)->SetName("marked");  // a rebuilt character is named anew
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kMovementTab);
            Send(dialog, CharacterWizardDialog::kTick);
            EXPECT_STREQ(preview->Layer(0)->Name(), "marked");
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kFaceTab);
            Send(dialog, CharacterWizardDialog::kTick);
            ZavoLayer* face = preview->Layer(0);
            EXPECT_STREQ(face->Name(), "Boy");
            const CharacterWizard& w = dialog.Wizard();
            const float T = w.HeadHeight.value + w.TorsoHeight.value + w.LegLength.value;
            EXPECT_NEAR(face->fScale.GetValue(0).x, 0.9f / (w.HeadHeight.value / T), 1e-4f);
            EXPECT_NEAR(static_cast<GroupLayer*>(face)->Layer(2)->fTranslation.GetValue(0).x, -0.05f, 1e-6f);
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kBodyTab);
            Send(dialog, CharacterWizardDialog::kTick);
            EXPECT_NEAR(preview->Layer(0)->fScale.GetValue(0).x, 1.25f * w.Scale.value, 1e-6f);
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, SetAsDefaultStoresTheStrokeWidthForTheNextDialogsOnly)
{
    const float saved = ZavoGlobals::CharWizLineWidth;
    RunDialog(
        [saved](CharacterWizardDialog& dialog) {
            dialog.StrokeWidthField()->SetValue("3.5", false, false);
            Send(dialog, CharacterWizardDialog::kSetAsDefault);
            EXPECT_FLOAT_EQ(ZavoGlobals::CharWizLineWidth, 3.5f);
            EXPECT_FLOAT_EQ(dialog.Wizard().LineWidth, saved);
            Send(dialog, CharacterWizardDialog::kMannequin);
            EXPECT_FLOAT_EQ(dialog.Wizard().LineWidth, 3.5f);
            EXPECT_FALSE(dialog.PantsMenu()->IsEnabled());
            // The mannequin's neck lies above its range: the slider shows the end, the record keeps it.
            EXPECT_EQ(dialog.SliderOf(&W::NeckWidth)->Value(), 500);
            EXPECT_FLOAT_EQ(dialog.Wizard().NeckWidth.value, 1.0f);
        },
        PF_Dialog::kCancel);
    ZavoGlobals::CharWizLineWidth = saved;
}

// A default is one the next dialog's OK takes: a width beyond what the field
// allows is stored as the nearer end, as the preferences hold it at start-up.
TEST_F(CharacterWizardDialogTest, SetAsDefaultStoresAWidthTheFieldAllows)
{
    const float saved = ZavoGlobals::CharWizLineWidth;
    const struct {
        const char* typed;
        float stored;
    } kCases[] = {{"300", 255.0f}, {"-1e400", 0.0f}, {"12.5", 12.5f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        RunDialog(
            [&c](CharacterWizardDialog& dialog) {
                dialog.StrokeWidthField()->SetValue(c.typed, false, false);
                Send(dialog, CharacterWizardDialog::kSetAsDefault);
            },
            PF_Dialog::kCancel);
        EXPECT_FLOAT_EQ(ZavoGlobals::CharWizLineWidth, c.stored);
        RunDialog(
            [&c](CharacterWizardDialog& dialog) {
                EXPECT_FLOAT_EQ(dialog.Wizard().LineWidth, c.stored);
                EXPECT_TRUE(dialog.ValidateData());
            },
            PF_Dialog::kCancel);
    }
    ZavoGlobals::CharWizLineWidth = saved;
}

// The open dialog's own timer walks the preview on the Movement tab and
// zooms it on the head when the Face tab comes up; nothing sends it ticks.
TEST_F(CharacterWizardDialogTest, TheDialogsTimerWalksAndZoomsThePreview)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            ZavoDoc* preview = dialog.PreviewDocument();
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kMovementTab);
            Advance(1.0);
            EXPECT_EQ(preview->CurrentFrame(), 25);
            dialog.Tabs()->ActivateTab(CharacterWizardDialog::kFaceTab);
            Advance(0.5);
            EXPECT_EQ(preview->CurrentFrame(), 0);
            const CharacterWizard& w = dialog.Wizard();
            const float T = w.HeadHeight.value + w.TorsoHeight.value + w.LegLength.value;
            EXPECT_NEAR(preview->Layer(0)->fScale.GetValue(0).x, 0.9f / (w.HeadHeight.value / T), 1e-4f);
        },
        PF_Dialog::kCancel);
}

TEST_F(CharacterWizardDialogTest, AStrokeWidthIsReadAsTypedAndOneOutOfRangeIsCorrected)
{
    const struct {
        const char* typed;
        float width;          // the record's width while typed
        const char* corrected;  // null: OK accepts it
    } cases[] = {
        {" 7 ", 7, nullptr},   {"+", 0, nullptr},     {"-", 0, nullptr},          {"+-5", 0, nullptr},
        {"", 0, nullptr},      {"abc", 0, nullptr},   {"12abc", 12, nullptr},     {"1,5", 1, nullptr},
        {"0x10", 16, nullptr}, {"nan", 0, nullptr},   {"1e-400", 0, nullptr},     {"1e400", 1000000, "255"},
        {"-1e400", -1000000, "0"}, {"inf", 1000000, "255"}, {"-inf", -1000000, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        RunDialog(
            [&c](CharacterWizardDialog& dialog) {
                dialog.StrokeWidthField()->SetValue(c.typed, false, false);
                Send(dialog, CharacterWizardDialog::kParameterChanged);
                EXPECT_FLOAT_EQ(dialog.Wizard().LineWidth, c.width);
                EXPECT_EQ(dialog.ValidateData(), c.corrected == nullptr);
                EXPECT_STREQ(dialog.StrokeWidthField()->Value(), c.corrected ? c.corrected : c.typed);
            },
            PF_Dialog::kCancel);
    }
}

// The stroke width OK corrects is the one the character gets: a width typed
// out of range and corrected builds the same strokes as the corrected width
// typed at once.
TEST_F(CharacterWizardDialogTest, TheCorrectedStrokeWidthIsTheOneInserted)
{
    const auto insertTyped = [this](const char* typed, int oks) {
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        RunDialog(
            [typed, oks](CharacterWizardDialog& dialog) {
                dialog.StrokeWidthField()->SetValue(typed, false, false);
                Send(dialog, CharacterWizardDialog::kParameterChanged);  // as the field does while typed in
                for (int i = 1; i < oks; ++i)
                    Send(dialog, PF_Dialog::kOK);
            },
            PF_Dialog::kOK);
        std::vector<float> widths;
        if (fDoc->CountLayers() == 1)
            CollectStrokeWidths(fDoc->Layer(0), widths);
        return widths;
    };
    const std::vector<float> direct = insertTyped("255", 1);
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(insertTyped("300", 2), direct);
}

// Sliders show thousandths, rounded half away from zero on both sides of
// nothing: a plain cast would move every negative value towards zero.
TEST(CharacterWizardSliders, ValuesBecomeRoundedThousandths)
{
    const struct {
        float value;
        int units;
    } cases[] = {{0.5f, 500}, {0.0769f, 77}, {0.0764f, 76}, {-0.12f, -120}, {-0.1236f, -124}, {-0.1234f, -123},
                 {-0.25f, -250}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CharacterWizardDialog::SliderUnits(c.value), c.units) << c.value;
}

// The document window under the dialog learns of the inserted character, the
// new current layer, and redraws its panels; a cancelled dialog tells it nothing.
TEST_F(CharacterWizardDialogTest, OKTellsTheWindowBelowOfTheNewCurrentLayer)
{
    for (const int end : {PF_Dialog::kOK, PF_Dialog::kCancel}) {
        SCOPED_TRACE(end);
        MessageRecordingWnd owner;
        auto* dialog = new CharacterWizardDialog(fDoc.get(), &owner);
        Answer(PF_ModalAnswer::Callback("dialog", [dialog, &owner, end](PF_ModalRun&) {
            owner.fSeen.clear();
            Send(*dialog, end);
        }));
        EXPECT_EQ(dialog->DoModal(), end);
        const std::vector<int> told = end == PF_Dialog::kOK ? std::vector<int>{1005, 1006} : std::vector<int>{};
        std::vector<int> seen;
        std::copy_if(owner.fSeen.begin(), owner.fSeen.end(), std::back_inserter(seen),
                     [](int what) { return what == 1005 || what == 1006; });
        EXPECT_EQ(seen, told);
    }
}

// A document so full or so deeply nested that its file could not hold the
// character as well gets none, with a beep and the console's reason, and no
// undo step; a single view that still fits goes in and the file reopens.
TEST_F(CharacterWizardDialogTest, ADocumentWithoutRoomForTheCharacterGetsNoneAndStillReopens)
{
    static int beeps = 0;
    static std::vector<std::string> lines;
    const PF_BeepHook previousBeep = PF_SetBeepHook([] { ++beeps; });
    const ZavoConsole::ErrorSink previousSink = ZavoConsole::SetErrorSink([](const char* line) { lines.push_back(line); });
    const struct {
        bool deep;
        bool allViews;
        const char* reason;  // none: the character goes in
    } cases[] = {
        {false, true, "CharacterWizard:InsertCharacter - a document holds at most 20000 layers"},
        {false, false, nullptr},
        {true, true, "CharacterWizard:InsertCharacter - a document nests its layers at most 1000 levels deep"},
        {true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deep ? "deep " : "full ") + (c.allViews ? "all views" : "one view"));
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        auto* filler = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        fDoc->AddLayer(filler);
        ZavoLayer* current = filler;
        if (c.deep) {
            // The current layer 998 levels down: a view's drawings beside it
            // nest 1000 deep, and under a switch layer 1001.
            GroupLayer* inner = filler;
            for (int level = 2; level <= 998; ++level) {
                auto* child = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
                inner->InsertLayer(child, nullptr, false, false);
                inner = child;
            }
            current = inner;
        } else {
            // Room for one view of the most layers a view makes, not for five.
            for (size_t i = 1; i < ZavoDocLimits::kMaxLayers - 2 * CharacterWizard::kMostLayersOfAView; ++i)
                filler->InsertLayer(new MeshLayer, nullptr, false, false);
        }
        fDoc->SetSelLayer(current, false, true);
        const size_t before = ZavoDoc::MeasureLayerTree(*fDoc->Root()).count;
        beeps = 0;
        lines.clear();
        RunDialog(
            [&c](CharacterWizardDialog& dialog) {
                dialog.AllViewsBox()->SetValue(c.allViews, false, false);
                dialog.ViewSlider()->SetValue(3, false, false);
            },
            PF_Dialog::kOK);
        if (c.reason) {
            EXPECT_EQ(ZavoDoc::MeasureLayerTree(*fDoc->Root()).count, before);
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.reason)), 1);
            EXPECT_FALSE(fDoc->IsUndoable());
            EXPECT_EQ(fDoc->SelLayer(), current);
        } else {
            EXPECT_GT(ZavoDoc::MeasureLayerTree(*fDoc->Root()).count, before);
            EXPECT_EQ(beeps, 0);
            EXPECT_NE(fDoc->SelLayer(), current);
        }
        EXPECT_STREQ(fDoc->ReasonAFileWouldNotReopen(false).Buffer(), "");
    }
    ZavoConsole::SetErrorSink(previousSink);
    PF_SetBeepHook(previousBeep);
}

// The factory's documents come first and the user's after them; of two
// documents of one file name a preset takes the later, the user's own.
// Hidden files and what sub-folders hold are no entries.
TEST_F(CharacterWizardDialogTest, APresetTakesTheUsersDocumentOverTheFactorysOfTheSameName)
{
    Content("Hands", "Cartoon Simple.orva", {"Left Front"}, "resources/Support");
    Content("Hands", "Cartoon Simple.orva", {"Left Front"});
    Content("More", "Cartoon Simple.orva", {"Left Front"}, "content/Character Wizard/Hands");
    std::ofstream(At("resources/Support/Character Wizard/Hands/.Cartoon Simple.orva")) << "x";
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            PF_Menu* menu = dialog.HandMenu()->Menu();
            std::vector<std::pair<std::string, int>> entries;
            for (int i = 0; i < menu->CountItems(); ++i)
                entries.emplace_back(menu->ItemAt(i)->fText.Buffer(), menu->ItemAt(i)->fCommand);
            const std::vector<std::pair<std::string, int>> expected = {
                {"<Generic>", CharacterWizardDialog::kFirstEntry},
                {"Cartoon Simple", CharacterWizardDialog::kFirstDocument},
                {"Cartoon Simple", CharacterWizardDialog::kFirstDocument + 1}};
            EXPECT_EQ(entries, expected);
            const ZavoDoc* hand = dialog.Wizard().fHandDoc;
            ASSERT_NE(hand, nullptr);
            EXPECT_EQ(std::string(hand->Path().Buffer()),
                      At("content/Character Wizard/Hands/Cartoon Simple.orva"));
            EXPECT_EQ(menu->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument + 1);
        },
        PF_Dialog::kCancel);
}

// The presets menu as a user meets it: a name of removed characters only
// saves nothing, a name saved again replaces its file, the first of equal
// names is the one checked, and "-" on a built-in preset asks nothing.
TEST_F(CharacterWizardDialogTest, PresetsOfOneNameAndPresetsThatAreNone)
{
    RunDialog(
        [this](CharacterWizardDialog& dialog) {
            const std::string folder = dialog.PresetFolder().Buffer();
            const auto files = [&folder] {
                return std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator());
            };
            const auto texts = [&dialog] {
                std::vector<std::string> shown;
                PF_Menu* menu = dialog.PresetMenu()->Menu();
                for (int i = 0; i < menu->CountItems(); ++i)
                    shown.emplace_back(menu->ItemAt(i)->fText.Buffer());
                return shown;
            };
            AnswerTextEntry("\"?:*<>");
            Send(dialog, CharacterWizardDialog::kAddPreset);
            EXPECT_EQ(files(), 0);
            EXPECT_EQ(dialog.CountUserPresets(), 0);

            for (const float legs : {0.5f, 0.6f}) {
                dialog.SliderOf(&W::LegLength)->SetValue(CharacterWizardDialog::SliderUnits(legs), false, false);
                Send(dialog, CharacterWizardDialog::kParameterChanged);
                AnswerTextEntry("Tall");
                Send(dialog, CharacterWizardDialog::kAddPreset);
            }
            const std::vector<std::string> once = texts();
            EXPECT_EQ(std::count(once.begin(), once.end(), std::string("Tall")), 1);
            Send(dialog, CharacterWizardDialog::kBoySpiky);
            Send(dialog, CharacterWizardDialog::kFirstUserPreset);
            EXPECT_FLOAT_EQ(dialog.Wizard().LegLength.value, 0.6f);

            for (const char* file : {"Twin A", "Twin B"}) {
                PF_Message preset;
                dialog.Wizard().WritePreset("Twin", &preset);
                ASSERT_TRUE(preset.Save((folder + "/" + file).c_str()));
            }
            AnswerTextEntry("Twin");
            Send(dialog, CharacterWizardDialog::kAddPreset);
            const std::vector<std::string> shown = texts();
            EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("Twin")), 3);
            const int firstTwin = static_cast<int>(std::find(shown.begin(), shown.end(), "Twin") - shown.begin());
            EXPECT_EQ(dialog.PresetMenu()->Menu()->FirstCheckedMsg(),
                      dialog.PresetMenu()->Menu()->ItemAt(firstTwin)->fCommand);

            Choose(dialog.PresetMenu(), CharacterWizardDialog::kCreature);
            const size_t alerts = fAlerts.size();
            Send(dialog, CharacterWizardDialog::kDeletePreset);
            EXPECT_EQ(fAlerts.size(), alerts);
            EXPECT_EQ(dialog.CountUserPresets(), 4);
            EXPECT_EQ(files(), 4);
        },
        PF_Dialog::kCancel);
}

// Randomize keeps what makes the figure: the mannequin its skin and its
// parts, the creature its head prop, while hair and clothing change.
TEST_F(CharacterWizardDialogTest, RandomizeKeepsWhatMakesTheFigure)
{
    Content("Hands", "Mitten.orva", {"Left Front"});
    Content("Head Props", "Hat.orva", {"Front"});
    const auto saved = CharacterWizard::gRandom;
    CharacterWizard::gRandom = [] { return 5L; };
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            const CharacterWizard& w = dialog.Wizard();
            Send(dialog, CharacterWizardDialog::kMannequin);
            Choose(dialog.HandMenu(), CharacterWizardDialog::kFirstDocument);
            Send(dialog, CharacterWizardDialog::kFirstDocument);
            ASSERT_NE(w.fHandDoc, nullptr);
            const ZavoDoc* hand = w.fHandDoc;
            const rgb_color skin = w.SkinColor, hair = w.HairColor, pants = w.PantsColor, shirt = w.ShirtColor;
            const int shirtType = w.ShirtType;
            Send(dialog, CharacterWizardDialog::kRandomize);
            EXPECT_EQ(w.fHandDoc, hand);
            EXPECT_EQ(w.fHeadPropDoc, nullptr);
            EXPECT_EQ(std::vector<int>({w.SkinColor.r, w.SkinColor.g, w.SkinColor.b}),
                      std::vector<int>({skin.r, skin.g, skin.b}));
            EXPECT_NE(std::vector<int>({w.HairColor.r, w.HairColor.g, w.HairColor.b}),
                      std::vector<int>({hair.r, hair.g, hair.b}));
            EXPECT_NE(w.ShirtType, shirtType);
            EXPECT_NE(PF_ColorOps::Rgb2Hsv(w.PantsColor).h, PF_ColorOps::Rgb2Hsv(pants).h);
            EXPECT_NE(PF_ColorOps::Rgb2Hsv(w.ShirtColor).h, PF_ColorOps::Rgb2Hsv(shirt).h);

            Send(dialog, CharacterWizardDialog::kCreature);
            Choose(dialog.HeadPropMenu(), CharacterWizardDialog::kFirstDocument);
            Send(dialog, CharacterWizardDialog::kFirstDocument);
            const ZavoDoc* hat = w.fHeadPropDoc;
            ASSERT_NE(hat, nullptr);
            Send(dialog, CharacterWizardDialog::kRandomize);
            EXPECT_EQ(w.fHeadPropDoc, hat);
            EXPECT_EQ(w.fNoseDoc, nullptr);
        },
        PF_Dialog::kCancel);
    CharacterWizard::gRandom = saved;
}

// Randomize draws each part from its list: with three hands the draw's
// remainder picks one, a single foot needs no draw, and no heads give none;
// each menu shows what was drawn.
TEST_F(CharacterWizardDialogTest, RandomizeDrawsEachPartFromItsList)
{
    for (const char* file : {"One.orva", "Two.orva", "Three.orva"})
        Content("Hands", file, {"Left Front"});
    Content("Feet", "Boots.orva", {"Left Front"});
    const auto saved = CharacterWizard::gRandom;
    CharacterWizard::gRandom = [] { return 5L; };
    RunDialog(
        [](CharacterWizardDialog& dialog) {
            const CharacterWizard& w = dialog.Wizard();
            Send(dialog, CharacterWizardDialog::kRandomize);
            PF_Menu* hands = dialog.HandMenu()->Menu();
            ASSERT_EQ(hands->CountItems(), 4);
            ASSERT_NE(w.fHandDoc, nullptr);
            EXPECT_EQ(std::string(w.fHandDoc->Path().BaseName().Buffer()), hands->ItemAt(3)->fText.Buffer());
            EXPECT_EQ(hands->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument + 2);
            ASSERT_NE(w.fFeetDoc, nullptr);
            EXPECT_EQ(std::string(w.fFeetDoc->Path().BaseName().Buffer()), "Boots");
            EXPECT_EQ(dialog.FeetMenu()->Menu()->FirstCheckedMsg(), CharacterWizardDialog::kFirstDocument);
            EXPECT_EQ(w.fHeadDoc, nullptr);
        },
        PF_Dialog::kCancel);
    CharacterWizard::gRandom = saved;
}
