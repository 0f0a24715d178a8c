// The layers panel opens one layer settings dialog and closes it when asked,
// when it docks or floats, and when it goes.
#include "layerpaneltest.h"

#include "inserttextparams.h"
#include "layerdlog.h"
#include "pf_button.h"
#include "pf_dialog.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavolayerfactory.h"

#include <algorithm>

class LayerSettingsFromPanelTest : public LayerPanelTest {
protected:
    void SetUp() override
    {
        LayerPanelTest::SetUp();
        fSavedOpener = LayerWnd::sOpenLayerSettings;
        LayerWnd::sOpenLayerSettings = &LayerDlog::OpenFromPanel;
        fDoc->SetSelLayer(AddVectorLayer("Layer 1"), false, true);
        MakePanel();
    }
    void TearDown() override
    {
        LayerWnd::sOpenLayerSettings = fSavedOpener;
        LayerPanelTest::TearDown();
    }
    void Send(int what)
    {
        PF_Message message(what);
        fPanel->HandleMessage(&message);
        ProcessEvents();
    }
    void (*fSavedOpener)(LayerWnd*, ZavoDoc*) = nullptr;
};

TEST_F(LayerSettingsFromPanelTest, TheSettingsCommandOpensOneDialogAndTheCloseCommandEndsIt)
{
    Send(LayerCommand::kLayerSettings);
    ASSERT_TRUE(fPanel->IsLayerSettingsOpen());
    PF_Dialog* first = fPanel->LayerSettingsDialog();
    Send(LayerCommand::kLayerSettings);
    EXPECT_EQ(fPanel->LayerSettingsDialog(), first) << "the open dialog comes to the front";
    Send(LayerCommand::kCloseLayerSettings);
    EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
    ProcessEvents();

    Send(LayerCommand::kLayerSettings);
    ASSERT_TRUE(fPanel->IsLayerSettingsOpen());
    PF_Message cancel(PF_Dialog::kCancel);
    fPanel->LayerSettingsDialog()->DialogWindow()->HandleMessage(&cancel);
    ProcessEvents();
    EXPECT_FALSE(fPanel->IsLayerSettingsOpen()) << "the closed dialog told the panel";
}

TEST_F(LayerSettingsFromPanelTest, ADeclinedMissingFontOpensNothing)
{
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "No Such Font Family 7";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    fDoc->SetSelLayer(text, false, true);
    const auto stops = [&] {
        return std::count(fWindow->fCodes.begin(), fWindow->fCodes.end(), int(MainCommand::kPlayStop));
    };
    Answer(PF_ModalAnswer::Button("alert", 0));
    Send(LayerCommand::kLayerSettings);
    EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
    EXPECT_EQ(stops(), 0) << "a declined dialog leaves playback running";
    Answer(PF_ModalAnswer::Button("alert", 1));
    Send(LayerCommand::kLayerSettings);
    EXPECT_TRUE(fPanel->IsLayerSettingsOpen());
    EXPECT_GT(stops(), 0);
    Send(LayerCommand::kCloseLayerSettings);
}

// No to a missing font closes the settings dialog that is open, and one that
// was closed while the question was up is not closed again.
TEST_F(LayerSettingsFromPanelTest, NoToAMissingFontClosesTheOpenDialog)
{
    ZavoLayer* vector = fDoc->SelLayer();
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "No Such Font Family 7";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    for (const bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile);
        fDoc->SetSelLayer(vector, false, true);
        Send(LayerCommand::kLayerSettings);
        ASSERT_TRUE(fPanel->IsLayerSettingsOpen());
        fDoc->SetSelLayer(text, false, true);
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            if (closedMeanwhile) {
                Send(LayerCommand::kCloseLayerSettings);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            run.fPressButton(0);
        }));
        Send(LayerCommand::kLayerSettings);
        EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
    }
}

// A double click on a text layer whose font is missing asks first; the
// document closed or the layer deleted meanwhile opens no dialog, for
// another layer or a gone document, and Yes then changes nothing.
TEST_F(LayerSettingsFromPanelTest, AMissingFontQuestionOutlivedByItsLayerOpensNothing)
{
    ZavoLayer* vector = fDoc->SelLayer();
    AddVectorLayer("Layer 2");  // two top-level layers leave Delete enabled
    for (const bool docCloses : {true, false}) {
        SCOPED_TRACE(docCloses ? "document closed" : "layer deleted");
        auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
        InsertTextParams params = text->TextParams();
        params.FontName = "No Such Font Family 7";
        text->SetTextParams(&params);
        fDoc->AddLayer(text);
        fPanel->RefreshLayersTable();
        fPanel->Table()->SelectItem(text, false, true);
        ASSERT_EQ(fDoc->SelLayer(), text);
        std::unique_ptr<ZavoLayer> deleted;
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            if (docCloses) {
                fPanel->SetDoc(nullptr);
            } else {
                fDoc->Root()->RemoveLayer(text, false);
                deleted.reset(text);
                fDoc->SetSelLayer(vector, false, true);
            }
            run.fPressButton(1);
        }));
        fPanel->SelectionChanged(fPanel->Table(), true);
        ProcessEvents();
        EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
        EXPECT_EQ(fPanel->DeleteButton()->IsEnabled(), !docCloses);
        if (docCloses) {
            fPanel->SetDoc(fDoc.get());
            fDoc->Root()->RemoveLayer(text, false);
            delete text;
            fDoc->SetSelLayer(vector, false, true);
            fPanel->RefreshLayersTable();
        }
    }
}

// The panel closed while a double-clicked text layer's missing font is asked
// about: the double click ends there, the table it came through going too.
TEST_F(LayerSettingsFromPanelTest, APanelClosedUnderTheMissingFontQuestionOfADoubleClickOpensNothing)
{
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "No Such Font Family 7";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    fPanel->RefreshLayersTable();
    PF_Table* table = fPanel->Table();
    const int row = table->RowForItem(text);
    ASSERT_GE(row, 0);
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        run.fPressButton(1);
    }));
    EXPECT_FALSE(table->_UpdateSelection(row, PF_Point(-1, -1), 0, true, 1)) << "the table went with its panel";
    ProcessEvents();
    EXPECT_EQ(fDoc->SelLayer(), text);
}

// Yes to a missing font opens nothing once the panel has left the document
// (closed from its tab) or the text layer has gone (a script, an undo) while
// the question was up.
TEST_F(LayerSettingsFromPanelTest, YesToAMissingFontOpensNothingWhenTheLayerOrDocumentWentMeanwhile)
{
    ZavoLayer* vector = fDoc->SelLayer();
    for (const bool documentClosed : {true, false}) {
        SCOPED_TRACE(documentClosed);
        auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
        InsertTextParams params = text->TextParams();
        params.FontName = "No Such Font Family 7";
        text->SetTextParams(&params);
        fDoc->AddLayer(text);
        fDoc->SetSelLayer(text, false, true);
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            if (documentClosed) {
                fPanel->SetDoc(nullptr);
            } else {
                fDoc->Root()->RemoveLayer(text, true);
                delete text;
                fDoc->SetSelLayer(vector, false, true);
            }
            run.fPressButton(1);
        }));
        Send(LayerCommand::kLayerSettings);
        EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
        if (documentClosed) {
            fPanel->SetDoc(fDoc.get());
            fDoc->Root()->RemoveLayer(text, true);
            delete text;
            fDoc->SetSelLayer(vector, false, true);
        }
    }
}

// A font the text is drawn in, found by its family name, is no missing font:
// the dialog opens without asking.
TEST_F(LayerSettingsFromPanelTest, AFontFoundByItsFamilyNameOpensWithoutAsking)
{
    auto* text = static_cast<TextLayer*>(ZavoLayerFactory::createObject("TextLayer"));
    InsertTextParams params = text->TextParams();
    params.FontName = "DejaVu Sans";
    text->SetTextParams(&params);
    fDoc->AddLayer(text);
    fDoc->SetSelLayer(text, false, true);
    Send(LayerCommand::kLayerSettings);
    EXPECT_TRUE(fPanel->IsLayerSettingsOpen());
    Send(LayerCommand::kCloseLayerSettings);
}

// Docking and floating announce themselves through this hook first.
TEST_F(LayerSettingsFromPanelTest, ThePanelClosesTheDialogBeforeItDocksOrFloats)
{
    Send(LayerCommand::kLayerSettings);
    ASSERT_TRUE(fPanel->IsLayerSettingsOpen());
    fPanel->ViewDockStateWillChange();
    ProcessEvents();
    EXPECT_FALSE(fPanel->IsLayerSettingsOpen());
}
