// Pictures and sounds brought into an open document through the window: each
// decodes once, on a worker, while the window stays served.
#include "zavowndlifecycletest.h"

#include "mediadecodes.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layerdlog.h"
#include "layerwnd.h"
#include "mainlayer.h"
#include "meshlayer.h"
#include "pf_audioextractor.h"
#include "pf_contentview_qt.h"
#include "pf_dialog.h"
#include "pf_filepresence.h"
#include "pf_mainthreadhandoff.h"
#include "pf_modalanswers.h"
#include "pf_path.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "psd_builder.h"
#include "zavoactiondocument.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoclimits.h"
#include "zavolayerref.h"
#include "zavoview.h"

#include <QTimer>
#include <QWidget>

#include <charconv>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Counts the looks at one file, as a share that is slow to answer each would feel them.
struct LooksAtFile {
    static inline std::string sPath;
    static inline std::atomic<int> sLooks = 0;
    static int Stat(const char* path, struct stat* status)
    {
        if (sPath == path)
            ++sLooks;
        return stat(path, status);
    }
    static int Time(const char* path)
    {
        struct stat status;
        return Stat(path, &status) == 0 ? static_cast<int>(status.st_mtime) : 0;
    }
};

// Counts the main thread's looks at a sound file and at the pictures' kinds,
// each of which a share slow to answer would hold the window for.
struct MainThreadLooks {
    static inline std::string sSound;
    static inline std::string sPicture;
    static inline int sLooks = 0;
    static int Stat(const char* path, struct stat* status)
    {
        if ((sSound == path || sPicture == path) && PF_MainThreadHandoff::IsMainThread())
            ++sLooks;
        return stat(path, status);
    }
    static void MovieCheck(const char*)
    {
        if (PF_MainThreadHandoff::IsMainThread())
            ++sLooks;
    }
};

// A share that does not answer until the test lets it.
struct SilentShare {
    static inline std::mutex sLock;
    static inline std::condition_variable sWoken;
    static inline bool sAnswers = false;
    static int Time(const char*)
    {
        std::unique_lock<std::mutex> hold(sLock);
        sWoken.wait(hold, [] { return sAnswers; });
        return 0;
    }
    static void Answer()
    {
        {
            const std::lock_guard<std::mutex> hold(sLock);
            sAnswers = true;
        }
        sWoken.notify_all();
    }
};

class MediaDecodeTest : public ZavoWndLifeTest {
protected:
    // A sound layer of the scratch file `file`, added to `doc`.
    AudioLayer* AddSoundLayer(ZavoDoc* doc, const char* file)
    {
        auto* sound = new AudioLayer();
        EXPECT_EQ(sound->SetAudioFile(At(file).c_str(), false, false, nullptr), 0) << file;
        doc->AddLayer(sound);
        return sound;
    }
    // The window with its layers panel and a new document.
    LayerWnd* OpenWithLayersPanel()
    {
        Open();
        if (!Window()->fLayerWnd)
            Send(MainCommand::kWindowLayers);
        Send(MainCommand::kFileNew);
        return dynamic_cast<LayerWnd*>(Window()->fLayerWnd);
    }
    // Two selected layers of the current document, each a reference to the
    // layer of an original saved in a file of its own.
    std::vector<MeshLayer*> SelectReferencesToTwoOriginals()
    {
        ZavoDoc* doc = Window()->CurrentDocument();
        std::vector<MeshLayer*> copies;
        for (const char* name : {"first.zavo", "second.zavo"}) {
            ZavoDoc original;
            auto* arm = new MeshLayer;
            original.AddLayer(arm);
            EXPECT_EQ(original.Save(At(name).c_str(), 1, {}), 0);
            auto* copy = new MeshLayer;
            doc->AddLayer(copy);
            ZavoLayerRef reference;
            reference.fDocPath = PF_Path(At(name).c_str());
            reference.fLayerUUID = arm->UUID();
            copy->SetLayerRefInfoSilent(reference);
            doc->SetSelLayer(copy, !copies.empty(), true);
            copies.push_back(copy);
        }
        return copies;
    }
    // A new image layer made current in the current document, and the layer
    // settings opened on it from the panel.
    LayerDlog* OpenSettingsOnNewImageLayer(LayerWnd* panel, ImageLayer** made = nullptr)
    {
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* image = new ImageLayer();
        image->SetDoc(doc);
        doc->AddLayer(image);
        doc->SetSelLayer(image, false, true);
        if (made)
            *made = image;
        Post(panel, LayerCommand::kLayerSettings);
        ProcessEvents();
        return dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog());
    }
    // A layered Photoshop file of two small layers, the second hidden (or of
    // the first alone).
    std::string WriteLayeredPhotoshopFile(const char* name, bool withHidden = true)
    {
        PsdBuilder builder;
        for (const bool hidden : {false, true}) {
            if (hidden && !withHidden)
                break;
            PsdLayerSpec layer;
            layer.bottom = layer.right = 2;
            for (int16_t channel : {-1, 0, 1, 2})
                layer.channels.push_back({channel, {200, 100, 50, 25}});
            layer.name = hidden ? "hidden" : "shown";
            layer.flags = hidden ? 2 : 0;
            builder.layers.push_back(layer);
        }
        const std::string path = At(name);
        std::ofstream(path, std::ios::binary) << builder.Bytes();
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
        return path;
    }
    // Two image layers showing walk.png, the second in black and white (a copy
    // of its own), and two audio layers playing voice.wav.
    std::pair<std::vector<ImageLayer*>, std::vector<AudioLayer*>> AddTwoLayersShowingEach(ZavoDoc* doc)
    {
        std::vector<ImageLayer*> pictures;
        std::vector<AudioLayer*> sounds;
        for (int i = 0; i < 2; ++i) {
            auto* image = new ImageLayer();
            image->SetDoc(doc);
            if (i == 1)
                image->Metadata()->Set("ImgEffect_BW", true);
            image->SetSourceImage(At("walk.png").c_str());
            doc->AddLayer(image);
            pictures.push_back(image);
            auto* sound = new AudioLayer();
            if (sound->SetAudioFile(At("voice.wav").c_str(), false, false, nullptr) != 0) {
                delete sound;
                continue;
            }
            doc->AddLayer(sound);
            sounds.push_back(sound);
        }
        return {pictures, sounds};
    }
    // What the canvas does as it draws a layer: loads its pixels, then puts in the movie frame of the moment.
    static void ShowAtItsFrame(ImageLayer* layer, ZavoDoc* doc)
    {
        layer->LoadMedia(doc);
        layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
    }
    static void Post(PF_Handler* to, int what, const std::string& path = std::string())
    {
        PF_Message message(what);
        if (!path.empty())
            message.Set("path", path.c_str());
        to->HandleMessage(&message);
    }
};

}  // namespace

// The sound chosen in the layer settings is decoded as it is chosen, behind the
// window's progress with Cancel, and the selected layers take that decode when
// the change applies; a cancelled decode leaves their sound as it was.
TEST_F(MediaDecodeTest, ASoundChosenInTheLayerSettingsDecodesOnceOffTheMainThread)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    if (!WriteSettledSound(At("first.wav"), 440) || !WriteSettledSound(At("second.wav"), 660))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    // Two layers selected: both take the chosen sound, decoded once.
    auto* other = new AudioLayer();
    auto* sound = new AudioLayer();
    for (AudioLayer* layer : {other, sound}) {
        ASSERT_EQ(layer->SetAudioFile(At("first.wav").c_str(), false, false, nullptr), 0);
        doc->AddLayer(layer);
    }
    doc->SetSelLayer(other, false, true);
    doc->SetSelLayer(sound, true, true);
    Post(panel, LayerCommand::kLayerSettings);
    ProcessEvents();
    auto* dialog = dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog());
    ASSERT_NE(dialog, nullptr);

    const struct {
        bool cancel;
        const char* kept;
    } kCases[] = {{true, "first.wav"}, {false, "second.wav"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cancel ? "cancelled" : "decoded");
        bool cancellable = false;
        QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
            PF_ProgressDialog* progress = ShownProgressDialog();
            cancellable = progress && progress->fCancellable;
            if (progress && c.cancel) {
                PF_Message cancel(PF_ProgressDialog::kCancelRequested);
                progress->HandleMessage(&cancel);
            }
        });
        const std::vector<Decode> decodes = DecodesOf(
            [&] {
                Post(dialog, LayerDlog::kSetSourceAudio, At("second.wav"));
                Post(dialog, LayerDlog::kApply);
            },
            PF_AudioExtractor::SetDecodeObserver);
        EXPECT_TRUE(cancellable);
        EXPECT_EQ(decodes, (std::vector<Decode>{{"second.wav", false}}));
        for (const AudioLayer* layer : {other, sound}) {
            EXPECT_STREQ(layer->AudioFile().Buffer(), At(c.kept).c_str());
            EXPECT_TRUE(layer->Extractor() && layer->Extractor()->fSampleCount > 0);
        }
    }
    Post(panel, LayerCommand::kCloseLayerSettings);
    ProcessEvents();
}

// An imported picture, and one that replaces a layer's in the layer settings,
// decode behind the window's progress; the layer finds the decode in the cache.
TEST_F(MediaDecodeTest, APictureImportedOrChosenAsASourceDecodesOnceOffTheMainThread)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"before.png", "imported.png", "chosen.png"})
        WriteSettledPicture(At(name));
    ZavoDoc* doc = Window()->CurrentDocument();
    LayerDlog* dialog = nullptr;
    const struct {
        const char* way;
        std::function<void()> prepare, bring;
        const char* picture;
    } kWays[] = {
        {"Import Image", [] {}, [&] { SendWithPath(MainCommand::kImportImage, At("imported.png")); }, "imported.png"},
        {"Set Source Image",
         [&] {
             auto* image = new ImageLayer();
             image->SetDoc(doc);
             image->SetSourceImage(At("before.png").c_str());
             doc->AddLayer(image);
             doc->SetSelLayer(image, false, true);
             Post(panel, LayerCommand::kLayerSettings);
             ProcessEvents();
             dialog = dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog());
         },
         [&] {
             ASSERT_NE(dialog, nullptr);
             Post(dialog, LayerDlog::kSetSourceImage, At("chosen.png"));
             Post(dialog, LayerDlog::kApply);
             Post(panel, LayerCommand::kCloseLayerSettings);
         },
         "chosen.png"},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        way.prepare();
        const std::vector<Decode> decodes = DecodesOf([&] {
            way.bring();
            ProcessEvents();
        });
        EXPECT_EQ(decodes, (std::vector<Decode>{{way.picture, false}}));
        const auto* image = dynamic_cast<const ImageLayer*>(doc->SelLayer());
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(image->SourceImage().Buffer(), At(way.picture).c_str());
        EXPECT_NE(image->Image()->fPixels, nullptr);
    }
}

// A picture opened as a document of its own decodes once, behind the window's
// progress, and the layer made around it finds the decode in the cache.
TEST_F(MediaDecodeTest, AnOpenedPictureDecodesOnceOffTheMainThread)
{
    Open();
    WriteSettledPicture(At("walk.png"));
    const std::vector<Decode> decodes = DecodesOf([&] {
        Window()->OnFileOpen(At("walk.png").c_str(), false);
        ProcessEvents();
    });
    EXPECT_EQ(decodes, (std::vector<Decode>{{"walk.png", false}}));
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Width(), 4);
    const auto* image = dynamic_cast<const ImageLayer*>(doc->Layer(0));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->Image()->fPixels, nullptr);
}

// The layers of a layered Photoshop file imported one by one, shown or hidden,
// decode behind the window's progress as the import ends, not at their first
// draw on the main thread.
TEST_F(MediaDecodeTest, PhotoshopLayersImportedOneByOneDecodeOffTheMainThread)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    const std::string path = WriteLayeredPhotoshopFile("scene.psd");
    AnswerAlert(0);  // individually
    const std::vector<Decode> decodes = DecodesOf([&] {
        SendWithPath(MainCommand::kImportImage, path);
        ProcessEvents();
        Window()->RedrawViews();
    });
    ASSERT_EQ(decodes.size(), 2u);
    for (const Decode& decode : decodes)
        EXPECT_FALSE(decode.second) << decode.first;
}

// An image sequence made into a switch layer of stills: the stills decode once,
// behind the window's progress with Cancel, before the document changes; a
// cancelled decode leaves the sequence as it was.
TEST_F(MediaDecodeTest, TheStillsOfAConvertedSequenceDecodeOnceOffTheMainThread)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"a.png", "b.png"})
        WriteSettledPicture(At(name));
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    doc->AddLayer(sequence);
    sequence->SetSourceSequence({PF_String(At("a.png").c_str()), PF_String(At("b.png").c_str()),
                                 PF_String(At("a.png").c_str())});
    doc->SetSelLayer(sequence, false, true);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "decoded");
        QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
            PF_ProgressDialog* progress = ShownProgressDialog();
            ASSERT_TRUE(progress && progress->fCancellable);
            if (cancel) {
                PF_Message request(PF_ProgressDialog::kCancelRequested);
                progress->HandleMessage(&request);
            }
        });
        const std::vector<Decode> decodes = DecodesOf([&] {
            Post(panel, LayerCommand::kConvertToSwitch);
            ProcessEvents();
            Window()->RedrawViews();
        });
        if (cancel) {
            EXPECT_EQ(doc->SelLayer(), sequence);
            continue;
        }
        EXPECT_EQ(decodes, (std::vector<Decode>{{"a.png", false}, {"b.png", false}}));
        auto* switchLayer = dynamic_cast<GroupLayer*>(doc->SelLayer());
        ASSERT_TRUE(switchLayer && switchLayer->LayerType() == LT_SWITCH);
        ASSERT_EQ(switchLayer->CountLayers(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(static_cast<ImageLayer*>(switchLayer->Layer(i))->Image()->fPixels, nullptr);
    }
}

// The layers of a layered file imported one by one are for the document the
// import was asked in: the panel showing another document, or none, once they
// have decoded makes them in neither.
TEST_F(MediaDecodeTest, LayersOfALayeredFileDecodedWhileThePanelTookAnotherDocumentGoToNeither)
{
    const std::string layered = WriteLayeredPhotoshopFile("scene.psd");
    for (const bool toAnother : {true, false}) {
        SCOPED_TRACE(toAnother ? "another document" : "no document");
        LayerWnd* panel = OpenWithLayersPanel();
        ASSERT_NE(panel, nullptr);
        ZavoDoc* doc = Window()->CurrentDocument();
        const int layers = doc->CountLayers();
        ZavoDoc other;
        bool done = false;
        QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
            ASSERT_NE(ShownProgressDialog(), nullptr);
            panel->SetDoc(toAnother ? &other : nullptr, true);
            done = true;
        });
        AnswerAlert(0);  // individually
        Post(panel, LayerCommand::kNewImageLayer, layered);
        ProcessEvents();
        ASSERT_TRUE(done) << "nothing happened under the progress";
        EXPECT_EQ(doc->CountLayers(), layers);
        EXPECT_EQ(other.CountLayers(), 0);
        panel->SetDoc(doc, true);
    }
}

// The room a layered file's tree needs is looked at again once its layers have
// decoded: a layer as deep as a document nests made current meanwhile leaves
// the tree none, and the file comes in beside it as its composite.
TEST_F(MediaDecodeTest, ALayeredFileLeftWithoutRoomWhileItDecodedComesInAsItsComposite)
{
    const std::string layered = WriteLayeredPhotoshopFile("scene.psd");
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* shallow = new MeshLayer;
    doc->AddLayer(shallow);
    GroupLayer* innermost = nullptr;
    for (size_t level = 1; level < ZavoDocLimits::kMaxLayerDepth; ++level) {
        auto* group = new GroupLayer;
        if (innermost)
            innermost->AddLayer(group);
        else
            doc->AddLayer(group);
        innermost = group;
    }
    auto* deepest = new MeshLayer;
    innermost->AddLayer(deepest);
    ASSERT_EQ(ZavoDoc::LevelOf(*deepest), ZavoDocLimits::kMaxLayerDepth);
    doc->SetSelLayer(shallow, false, true);
    bool done = false;
    QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
        ASSERT_NE(ShownProgressDialog(), nullptr);
        doc->SetSelLayer(deepest, false, true);
        done = true;
    });
    AnswerAlert(0);  // individually
    Post(panel, LayerCommand::kNewImageLayer, layered);
    ProcessEvents();
    ASSERT_TRUE(done) << "nothing happened under the progress";
    EXPECT_TRUE(doc->ReasonAFileWouldNotReopen(false).IsEmpty()) << doc->ReasonAFileWouldNotReopen(false).Buffer();
    ASSERT_EQ(innermost->CountLayers(), 2);
    EXPECT_EQ(doc->SelLayer(), innermost->Layer(1));
    EXPECT_EQ(doc->SelLayer()->LayerType(), LT_IMAGE);
}

// A sequence made into a switch is for the document the command was given
// in: the panel showing another document, or none, once the stills have
// decoded changes neither, and the sequence stays where it was.
TEST_F(MediaDecodeTest, ASequenceDecodedWhileThePanelTookAnotherDocumentStaysASequence)
{
    for (const char* name : {"a.png", "b.png"})
        WriteSettledPicture(At(name));
    for (const bool toAnother : {true, false}) {
        SCOPED_TRACE(toAnother ? "another document" : "no document");
        LayerWnd* panel = OpenWithLayersPanel();
        ASSERT_NE(panel, nullptr);
        ZavoDoc* doc = Window()->CurrentDocument();
        auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
        doc->AddLayer(sequence);
        sequence->SetSourceSequence({PF_String(At("a.png").c_str()), PF_String(At("b.png").c_str())});
        doc->SetSelLayer(sequence, false, true);
        const int steps = doc->fUndoCount;
        ZavoDoc other;
        auto* otherLayer = new MeshLayer;
        other.AddLayer(otherLayer);
        other.SetSelLayer(otherLayer, false, true);
        bool done = false;
        QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
            ASSERT_NE(ShownProgressDialog(), nullptr);
            panel->SetDoc(toAnother ? &other : nullptr, true);
            done = true;
        });
        Post(panel, LayerCommand::kConvertToSwitch);
        ProcessEvents();
        ASSERT_TRUE(done) << "nothing happened under the progress";
        panel->SetDoc(doc, true);
        EXPECT_EQ(doc->SelLayer(), sequence);
        EXPECT_EQ(doc->Layer(doc->CountLayers() - 1), sequence);
        EXPECT_EQ(sequence->Parent(), nullptr);
        EXPECT_EQ(doc->fUndoCount, steps);
        ASSERT_EQ(other.CountLayers(), 1);
        EXPECT_EQ(other.Layer(0), otherLayer);
        EXPECT_EQ(other.fUndoCount, 0);
        EXPECT_FALSE(other.fDirty);
    }
}

// Every file of a sequence becomes a still of the switch: a sequence of more
// files than a document has room for fails at once, none of them read behind
// the progress, and stays a sequence.
TEST_F(MediaDecodeTest, ASequenceOfMoreFilesThanADocumentHoldsFailsBeforeAnyIsRead)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
    doc->AddLayer(sequence);
    std::vector<PF_String> files;
    for (size_t i = 0; i < ZavoDocLimits::kMaxLayers; ++i)
        files.emplace_back(At("f" + std::to_string(i) + ".png").c_str());
    sequence->SetSourceSequence(files);
    doc->SetSelLayer(sequence, false, true);
    const int steps = doc->fUndoCount;
    const std::string progress = ProgressMessageDuring([&] {
        Post(panel, LayerCommand::kConvertToSwitch);
        ProcessEvents();
    });
    EXPECT_EQ(progress, "") << "no still was read";
    ASSERT_FALSE(gAlerts.empty());
    EXPECT_EQ(gAlerts.back().fMessage, "The selected layer failed to be converted to a switch layer.");
    EXPECT_EQ(doc->SelLayer(), sequence);
    EXPECT_EQ(sequence->fImageSequence.size(), files.size());
    EXPECT_EQ(doc->fUndoCount, steps);
}

// The floating layers panel works while a command of its own decodes behind
// the window's progress: the panel closed, or the layer the command works on
// or beside deleted, meanwhile, leaves the command without a layer to make.
TEST_F(MediaDecodeTest, APanelClosedOrALayerDeletedWhileItsCommandDecodesMakesNothing)
{
    WriteSettledPicture(At("a.png"));
    WriteSettledPicture(At("b.png"));
    WriteSettledPicture(At("c1.png"));
    const std::string layered = WriteLayeredPhotoshopFile("scene.psd");
    const bool sound = WriteSettledSound(At("voice.wav"), 440);
    const struct {
        const char* command;
        std::function<void(LayerWnd* panel)> run;
        bool holdsALayer;  // whether it works on or beside a layer there before
    } kCommands[] = {
        {"Convert to Switch", [](LayerWnd* panel) { Post(panel, LayerCommand::kConvertToSwitch); }, true},
        {"New Image Layer", [&](LayerWnd* panel) { Post(panel, LayerCommand::kNewImageLayer, At("b.png")); }, true},
        {"New Audio Layer", [&](LayerWnd* panel) { Post(panel, LayerCommand::kNewAudioLayer, At("voice.wav")); }, true},
        {"New Image Sequence of one file",
         [&](LayerWnd* panel) { Post(panel, LayerCommand::kNewImageSequence, At("c1.png")); }, true},
        {"layers imported one by one",
         [&](LayerWnd* panel) {
             AnswerAlert(0);  // individually
             Post(panel, LayerCommand::kNewImageLayer, layered);
         },
         false},
    };
    for (const auto& command : kCommands) {
        if (!sound && std::strstr(command.command, "Audio"))
            continue;  // needs ffmpeg
        for (const bool closePanel : {false, true}) {
            if (!closePanel && !command.holdsALayer)
                continue;
            SCOPED_TRACE(std::string(command.command) + (closePanel ? ": panel closed" : ": layer deleted"));
            LayerWnd* panel = OpenWithLayersPanel();
            ASSERT_NE(panel, nullptr);
            ZavoDoc* doc = Window()->CurrentDocument();
            auto* sequence = static_cast<ImageLayer*>(ZavoLayer::CreateLayer(LT_IMAGE));
            doc->AddLayer(sequence);
            sequence->SetSourceSequence({PF_String(At("a.png").c_str()), PF_String(At("b.png").c_str())});
            doc->SetSelLayer(sequence, false, true);
            const int layers = doc->CountLayers();
            bool done = false;
            QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
                ASSERT_NE(ShownProgressDialog(), nullptr);
                if (closePanel)
                    Send(MainCommand::kWindowLayers);
                else
                    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
                done = true;
            });
            command.run(panel);
            ProcessEvents();
            ASSERT_TRUE(done) << "nothing happened under the progress";
            ASSERT_EQ(doc->CountLayers(), closePanel ? layers : layers - 1);
            int images = 0;
            for (int i = 0; i < doc->CountLayers(); ++i)
                images += doc->Layer(i)->LayerType() == LT_IMAGE ? 1 : 0;
            EXPECT_EQ(images, closePanel ? 1 : 0);
        }
    }
}

// A sequence of one numbered picture decodes behind the progress too; the
// panel closed meanwhile makes no layer and is not reached again.
TEST_F(MediaDecodeTest, AOnePictureSequenceWhosePanelClosedWhileItDecodedMakesNothing)
{
    WriteSettledPicture(At("frame1.png"));
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    const int layers = doc->CountLayers();
    bool done = false;
    QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
        ASSERT_NE(ShownProgressDialog(), nullptr);
        Send(MainCommand::kWindowLayers);
        done = true;
    });
    Post(panel, LayerCommand::kNewImageSequence, At("frame1.png"));
    ProcessEvents();
    ASSERT_TRUE(done) << "nothing happened under the progress";
    EXPECT_EQ(doc->CountLayers(), layers);
}

// A new layer is made for the document it was asked in: another document
// the panel shows once the file has decoded takes nothing, nor does the first.
TEST_F(MediaDecodeTest, ANewLayerDecodedWhileThePanelTookAnotherDocumentGoesToNeither)
{
    WriteSettledPicture(At("b.png"));
    const bool sound = WriteSettledSound(At("voice.wav"), 440);
    const struct {
        const char* command;
        int what;
        std::string path;
    } kCommands[] = {
        {"New Image Layer", LayerCommand::kNewImageLayer, At("b.png")},
        {"New Audio Layer", LayerCommand::kNewAudioLayer, At("voice.wav")},
    };
    for (const auto& command : kCommands) {
        if (!sound && command.what == LayerCommand::kNewAudioLayer)
            continue;  // needs ffmpeg
        for (const bool withCurrent : {true, false}) {
            SCOPED_TRACE(std::string(command.command) + (withCurrent ? " beside a layer" : " alone"));
            LayerWnd* panel = OpenWithLayersPanel();
            ASSERT_NE(panel, nullptr);
            ZavoDoc* doc = Window()->CurrentDocument();
            auto* before = ZavoLayer::CreateLayer(LT_VECTOR);
            doc->AddLayer(before);
            doc->SetSelLayer(withCurrent ? before : nullptr, false, true);
            const int layers = doc->CountLayers();
            ZavoDoc other;
            bool done = false;
            QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
                ASSERT_NE(ShownProgressDialog(), nullptr);
                panel->SetDoc(&other, true);
                done = true;
            });
            Post(panel, command.what, command.path);
            ProcessEvents();
            ASSERT_TRUE(done) << "nothing happened under the progress";
            EXPECT_EQ(doc->CountLayers(), layers);
            EXPECT_EQ(other.CountLayers(), 0);
            panel->SetDoc(doc, true);
        }
    }
}

// So do the questions a new layer asks: the panel closed while the one how a
// layered file comes in is up imports nothing, and while the new patch's
// target dialog is up the panel is not reached again.
TEST_F(MediaDecodeTest, APanelClosedWhileANewLayerAsksIsNotReachedAgain)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    const int layers = doc->CountLayers();
    gWhileAlertShows = [this] { Send(MainCommand::kWindowLayers); };
    AnswerAlert(0);  // individually
    Post(panel, LayerCommand::kNewImageLayer, WriteLayeredPhotoshopFile("scene.psd"));
    ProcessEvents();
    EXPECT_EQ(gWhileAlertShows, nullptr) << "asked";
    EXPECT_EQ(Window()->fLayerWnd, nullptr);
    EXPECT_EQ(doc->CountLayers(), layers);

    panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    doc = Window()->CurrentDocument();
    auto* arm = new MeshLayer;
    doc->AddLayer(arm);
    doc->SetSelLayer(arm, false, true);
    bool asked = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        Send(MainCommand::kWindowLayers);
        asked = true;
        run.fEnd(PF_Dialog::kOK);
    }));
    Post(panel, LayerCommand::kNewPatchLayer);
    ProcessEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Window()->fLayerWnd, nullptr);
}

// The layers of a Photoshop file offered in the insert-layer dialog, whether
// inserted as objects, chosen by "Select Layers" of an image import or picked
// as an image layer's source in the layer settings, decode behind the
// window's progress before the dialog shows them.
TEST_F(MediaDecodeTest, PhotoshopLayersOfTheInsertLayerDialogDecodeOffTheMainThread)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    const std::string path = WriteLayeredPhotoshopFile("scene.psd");
    // The layer settings pick the layer an image layer shows from the same dialog.
    LayerDlog* settings = nullptr;
    const auto openSettings = [&] { settings = OpenSettingsOnNewImageLayer(panel); };
    const auto chooseSource = [&] {
        ASSERT_NE(settings, nullptr);
        Post(settings, LayerDlog::kSetSourceImage, path);
        Post(panel, LayerCommand::kCloseLayerSettings);
    };
    const struct {
        const char* way;
        std::function<void()> prepare, bring;
        int alertAnswer;  // to the question how to import, or none
    } kWays[] = {{"Insert Object", [] {}, [&] { SendWithPath(MainCommand::kImportZavoObject, path); }, -1},
                 {"Select Layers", [] {}, [&] { SendWithPath(MainCommand::kImportImage, path); }, 2},
                 {"Set Source Image", openSettings, chooseSource, -1}};
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        way.prepare();
        if (way.alertAnswer >= 0)
            AnswerAlert(way.alertAnswer);
        int offered = 0;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            auto* dialog = static_cast<PF_Dialog*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
            ++offered;
            PF_Message ok(PF_Dialog::kOK);
            dialog->HandleMessage(&ok);
        }));
        const std::vector<Decode> decodes = DecodesOf([&] {
            way.bring();
            ProcessEvents();
            Window()->RedrawViews();
        });
        EXPECT_EQ(offered, 1);
        ASSERT_EQ(decodes.size(), 2u);
        for (const Decode& decode : decodes)
            EXPECT_FALSE(decode.second) << decode.first;
    }
}

// The layer settings closed while they ask which Photoshop layer an image layer
// shows are not reached again when the question ends.
TEST_F(MediaDecodeTest, LayerSettingsClosedUnderThePhotoshopLayerQuestionAreLeftAlone)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    const std::string path = WriteLayeredPhotoshopFile("scene.psd");
    ImageLayer* image = nullptr;
    LayerDlog* settings = OpenSettingsOnNewImageLayer(panel, &image);
    ASSERT_NE(settings, nullptr);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        auto* question = static_cast<PF_Dialog*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
        Post(panel, LayerCommand::kCloseLayerSettings);
        ProcessEvents();
        EXPECT_FALSE(panel->IsLayerSettingsOpen());
        PF_Message ok(PF_Dialog::kOK);
        question->HandleMessage(&ok);
    }));
    Post(settings, LayerDlog::kSetSourceImage, path);
    ProcessEvents();
    EXPECT_TRUE(image->SourceImage().IsEmpty());
}

// Closed while an applied picture decodes, the layer settings end the apply
// and close once it is over.
TEST_F(MediaDecodeTest, LayerSettingsClosedWhileTheirPictureDecodesCloseAfterTheApply)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    WriteSettledPicture(At("chosen.png"));
    ImageLayer* image = nullptr;
    LayerDlog* settings = OpenSettingsOnNewImageLayer(panel, &image);
    ASSERT_NE(settings, nullptr);
    Post(settings, LayerDlog::kSetSourceImage, At("chosen.png"));
    int closed = 0;
    QTimer whileDecoding;  // the progress's first pass of the loop
    whileDecoding.setSingleShot(true);
    QObject::connect(&whileDecoding, &QTimer::timeout, [&] {
        ++closed;
        Post(panel, LayerCommand::kCloseLayerSettings);
        ProcessEvents();
    });
    whileDecoding.start(0);
    Post(settings, LayerDlog::kApply);
    EXPECT_EQ(closed, 1);
    ProcessEvents();
    EXPECT_FALSE(panel->IsLayerSettingsOpen());
    EXPECT_TRUE(image->SourceImage().IsEmpty()) << "the apply ended with the dialog";
}

// A picture or sound that changed on disk decodes once, behind the window's
// progress, and every layer showing it takes that decode: the canvas does not
// decode it again on the main thread.
TEST_F(MediaDecodeTest, AChangedMediaFileDecodesOnceOffTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("walk.png"));
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto [pictures, sounds] = AddTwoLayersShowingEach(doc);
    ASSERT_EQ(sounds.size(), 2u);
    std::vector<ImageLayer*> photoshopLayers;
    const std::function<void(ZavoLayer*)> collect = [&](ZavoLayer* layer) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer); image && image->IsPSDImage())
            photoshopLayers.push_back(image);
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            for (int i = 0; i < group->CountLayers(); ++i)
                collect(group->Layer(i));
    };
    // Imported layer by layer, then saved again from another program.
    const auto importAndRewritePhotoshopFile = [&] {
        AnswerAlert(0);
        SendWithPath(MainCommand::kImportImage, WriteLayeredPhotoshopFile("scene.psd"));
        ProcessEvents();
        for (int i = 0; i < doc->CountLayers(); ++i)
            collect(doc->Layer(i));
        return photoshopLayers.size() == 2 && !WriteLayeredPhotoshopFile("scene.psd").empty();
    };
    const struct {
        const char* file;
        DecodeObserver (*watch)(DecodeObserver);
        std::function<bool()> rewrite;
        std::function<void()> check;
        size_t decodes;  // one per file, or per layer of a layered file
    } kCases[] = {
        {"walk.png", PF_ImageCache::SetDecodeObserver,
         [&] {
             WriteSettledPicture(At("walk.png"));
             return true;
         },
         [&] {
             for (ImageLayer* image : pictures)
                 EXPECT_NE(image->Image()->fPixels, nullptr);
         },
         1},
        {"voice.wav", PF_AudioExtractor::SetDecodeObserver, [&] { return WriteSettledSound(At("voice.wav"), 880); },
         [&] {
             for (AudioLayer* sound : sounds)
                 EXPECT_TRUE(sound->Extractor() && sound->Extractor()->fSampleCount > 0);
         },
         1},
        {"scene.psd", PF_ImageCache::SetDecodeObserver, importAndRewritePhotoshopFile,
         [&] {
             for (ImageLayer* image : photoshopLayers)
                 EXPECT_NE(image->Image()->fPixels, nullptr);
         },
         2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(c.rewrite());
        const std::vector<Decode> decodes = DecodesOf(
            [&] {
                PF_Message notice(MainCommand::kWatchedFileChanged);
                notice.Set("path", At(c.file).c_str());
                notice.SetPtr("UserData", doc);
                Window()->HandleMessage(&notice);
                ProcessEvents();
                Window()->RedrawViews();
            },
            c.watch);
        EXPECT_EQ(decodes.size(), c.decodes);
        for (const Decode& decode : decodes) {
            EXPECT_EQ(decode.first.substr(0, std::strlen(c.file)), c.file);
            EXPECT_FALSE(decode.second) << decode.first << " decoded on the main thread";
        }
        c.check();
    }
}

// A layered file saved from another program while this one is in the
// background is not read then: the window reads it once it is in front.
TEST_F(MediaDecodeTest, ALayeredFileChangedWhileTheWindowIsInTheBackgroundIsReadOnlyInFront)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    AnswerAlert(0);
    SendWithPath(MainCommand::kImportImage, WriteLayeredPhotoshopFile("scene.psd"));
    ProcessEvents();
    ASSERT_FALSE(WriteLayeredPhotoshopFile("scene.psd").empty());
    const auto reportChange = [&] {
        PF_Message notice(MainCommand::kWatchedFileChanged);
        notice.Set("path", At("scene.psd").c_str());
        notice.SetPtr("UserData", doc);
        Window()->HandleMessage(&notice);
        ProcessEvents();
    };
    auto* front = static_cast<QWidget*>(Window()->fSystemWindow);
    front->activateWindow();
    ProcessEvents();
    QWidget other;
    other.show();
    other.activateWindow();
    ProcessEvents();
    ASSERT_FALSE(Window()->IsKeyWindow());
    EXPECT_TRUE(DecodesOf(reportChange).empty()) << "read in the background";
    const std::vector<Decode> inFront = DecodesOf([&] {
        front->activateWindow();
        ProcessEvents();
        reportChange();
    });
    ASSERT_TRUE(Window()->IsKeyWindow());
    EXPECT_FALSE(inFront.empty());
}

// An action file saved again, reported by the watcher or found by Refresh
// Media, is read once behind the window's progress, as the actions panel reads
// one, and each layer that took an action from it takes the action again.
TEST_F(MediaDecodeTest, AChangedActionFileIsReadOnceOffTheMainThread)
{
    Open();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Window()->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->CountLayers(), 0);
    const std::string action = At("wave.zavoaction");
    std::ofstream(action) << R"({"version":1,"action":"wave","type":1})";
    ZavoLayer* layer = doc->Layer(0);
    doc->AddActionReference(action.c_str(), "wave", layer->fUUID.Buffer(), 0.0);
    doc->AddActionReference(action.c_str(), "wave", layer->fUUID.Buffer(), 0.0);
    const std::function<void()> kWays[] = {
        [&] {
            PF_Message notice(MainCommand::kWatchedFileChanged);
            notice.Set("path", action.c_str());
            notice.SetPtr("UserData", doc);
            Window()->HandleMessage(&notice);
        },
        [&] { Send(MainCommand::kFileRefreshMedia); },
    };
    for (const auto& way : kWays) {
        layer->DeletePose("wave");
        const std::vector<Decode> reads = DecodesOf(
            [&] {
                way();
                ProcessEvents();
            },
            ZavoActionDocument::SetReadObserver);
        EXPECT_EQ(reads, (std::vector<Decode>{{"wave.zavoaction", false}}));
        EXPECT_NE(std::find(layer->fActions.begin(), layer->fActions.end(), PF_String("wave")), layer->fActions.end());
    }
}

// The desktop asks the program to end while a changed sound decodes behind the
// window's progress, and asks once: the quit is refused meanwhile and goes
// ahead when the decode has ended, whether the window heard of the change or
// found it as it came forward.
TEST_F(MediaDecodeTest, AQuitAskedForWhileAChangedSoundDecodesFollowsTheDecode)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    AudioLayer* sound = AddSoundLayer(doc, "voice.wav");
    ASSERT_NE(sound->Extractor(), nullptr);
    const struct {
        const char* way;
        std::function<void()> tell;
    } kCases[] = {
        {"notice",
         [&] {
             PF_Message notice(MainCommand::kWatchedFileChanged);
             notice.Set("path", At("voice.wav").c_str());
             notice.SetPtr("UserData", doc);
             Window()->HandleMessage(&notice);
         }},
        {"window forward", [&] { Window()->OnActivateWindow(); }},
    };
    int rewritten = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.way);
        ASSERT_TRUE(WriteSettledSound(At("voice.wav"), 440 + 220 * ++rewritten));
        std::filesystem::last_write_time(At("voice.wav"), std::filesystem::file_time_type::clock::now() -
                                                              std::chrono::minutes(30 - rewritten));
        QuitRequests quits;
        int refused = 0;
        QTimer whileDecoding;  // the progress's first pass of the loop; gone with this round
        whileDecoding.setSingleShot(true);
        QObject::connect(&whileDecoding, &QTimer::timeout, [&] { refused += Window()->CloseOK() ? 0 : 1; });
        whileDecoding.start(0);
        c.tell();
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(quits.fCount, 1);
    }
}

// The window coming forward while a dialog holds the layers (or a save's
// worker reads them, behind its progress) takes the changed sound only once
// that run has ended.
TEST_F(MediaDecodeTest, ASoundChangedOnDiskWaitsForTheRunUpAsTheWindowComesForward)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    AddSoundLayer(Window()->CurrentDocument(), "voice.wav");
    ASSERT_TRUE(WriteSettledSound(At("voice.wav"), 880));
    std::filesystem::last_write_time(At("voice.wav"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(20));
    std::vector<Decode> underTheDialog;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        underTheDialog = DecodesOf([&] { Window()->OnActivateWindow(); }, PF_AudioExtractor::SetDecodeObserver);
        run.fEnd(PF_Dialog::kOK);
    }));
    auto* dialog = new PF_Dialog("A question", Window());
    dialog->DoModal();
    EXPECT_TRUE(underTheDialog.empty());
    const std::vector<Decode> after = DecodesOf([&] { ProcessEvents(); }, PF_AudioExtractor::SetDecodeObserver);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().first, "voice.wav");
}

// A document handed over while a sound changed on disk decodes as the window
// comes forward opens once the decode has ended, not at the next open.
TEST_F(MediaDecodeTest, ADocumentHandedOverWhileTheWindowTakesAChangedSoundOpensAfterIt)
{
    Open();
    const std::string other = SavedDocument("other.zavo");
    Window()->OnFileClose();
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    AddSoundLayer(doc, "voice.wav");
    ASSERT_TRUE(WriteSettledSound(At("voice.wav"), 880));
    std::filesystem::last_write_time(At("voice.wav"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(20));
    QTimer::singleShot(0, [&] { Window()->OnFileOpen(other.c_str(), false); });
    Window()->OnActivateWindow();
    ASSERT_EQ(Window()->DocumentCount(), 2);
    EXPECT_STREQ(Window()->DocumentAt(1)->Path().Buffer(), other.c_str());
}

// The desktop asks the program to end while a sound or a file's layers decode
// behind the window's progress for the layers panel, the layer settings or the
// insert-layer dialog: the quit is refused meanwhile and goes ahead, once, when
// the step that decoded has ended.
TEST_F(MediaDecodeTest, AQuitAskedForWhileAPanelOrDialogDecodesFollowsTheDecode)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440) || !WriteSettledSound(At("other.wav"), 660))
        GTEST_SKIP() << "needs ffmpeg";
    // One layer inserted as it is: no dialog shows, whose closing would bring the window forward.
    const std::string photoshop = WriteLayeredPhotoshopFile("single.psd", false);
    const struct {
        const char* way;
        std::function<void()> prepare, decode;
    } kCases[] = {
        {"New Audio Layer", [] {}, [&] { Post(panel, LayerCommand::kNewAudioLayer, At("voice.wav")); }},
        {"Set Source Audio",
         [&] {
             Post(panel, LayerCommand::kLayerSettings);
             ProcessEvents();
         },
         [&] {
             auto* dialog = dynamic_cast<LayerDlog*>(panel->LayerSettingsDialog());
             ASSERT_NE(dialog, nullptr);
             Post(dialog, LayerDlog::kSetSourceAudio, At("other.wav"));
         }},
        {"Insert Object", [] {},
         [&] {
             PF_Message insert(MainCommand::kImportZavoObject);
             insert.Set("path", photoshop.c_str());
             insert.Set("mode", 0);
             Window()->HandleMessage(&insert);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.way);
        c.prepare();
        QuitRequests quits;
        int refused = 0;
        QTimer whileDecoding;  // the progress's first pass of the loop; gone with this round
        whileDecoding.setSingleShot(true);
        QObject::connect(&whileDecoding, &QTimer::timeout, [&] { refused += Window()->CloseOK() ? 0 : 1; });
        whileDecoding.start(0);
        c.decode();
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(quits.fCount, 1);
    }
    Post(panel, LayerCommand::kCloseLayerSettings);
    ProcessEvents();
}

// A tracing image is read behind the window's progress and shown once read:
// the canvas does not read it on the main thread as it draws.
TEST_F(MediaDecodeTest, ATracingImageIsReadBehindTheWindowsProgress)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("trace.png"));
    bool progressShown = false;
    QTimer::singleShot(0, [&] { progressShown = ShownProgressDialog() != nullptr; });
    SendWithPath(MainCommand::kImportTracingImage, At("trace.png"));
    EXPECT_TRUE(progressShown);
    ASSERT_TRUE(Window()->fMainLayer && Window()->fMainLayer->fCurView);
    const PF_BaseImage* picture = Window()->fMainLayer->fCurView->TracingPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->fWidth, 4);
    EXPECT_NE(picture->fPixels, nullptr);
}

// A tracing image kept across a change of the viewport layout, or restored with
// a document brought forward again, is not read by the view's draw: the
// layout's new view takes the picture already read, and the document's view
// reads it behind the window's progress.
TEST_F(MediaDecodeTest, AKeptOrRestoredTracingImageIsNotReadOnTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("trace.png"));
    SendWithPath(MainCommand::kImportTracingImage, At("trace.png"));
    const struct {
        const char* step;
        std::function<void()> run;
        std::vector<Decode> reads;
    } kCases[] = {
        {"layout changed", [&] { SendToLayer(MainCommand::kSideBySideView); }, {}},
        {"document brought forward",
         [&] {
             Send(MainCommand::kFileNew);
             Window()->OnFileActivate(0, false);
         },
         {{"trace.png", false}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.step);
        const std::vector<Decode> reads = DecodesOf(
            [&] {
                c.run();
                ZavoView* view = Window()->fMainLayer->fViews[0];
                ASSERT_NE(view, nullptr);
                view->DrawMe();
                view->DrawPendingPass();
                ProcessEvents();
            },
            ZavoView::SetTracingReadObserver);
        EXPECT_EQ(reads, c.reads);
        const PF_BaseImage* picture = Window()->fMainLayer->fViews[0]->TracingPicture();
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->fPixels, nullptr);
    }
}

// Pictures and sounds written anew while the window was in the background
// decode once, behind the window's progress, as the window comes forward; a
// cancelled decode of a sound keeps the sound the layers had.
TEST_F(MediaDecodeTest, MediaChangedWhileTheWindowWasAwayDecodeOnceOffTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("walk.png"));
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto [pictures, sounds] = AddTwoLayersShowingEach(doc);
    ASSERT_EQ(sounds.size(), 2u);
    AnswerAlert(0);  // the layered file's layers one by one
    SendWithPath(MainCommand::kImportImage, WriteLayeredPhotoshopFile("scene.psd"));
    ProcessEvents();
    std::vector<ImageLayer*> shown = pictures;
    const std::function<void(ZavoLayer*)> collect = [&](ZavoLayer* layer) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer); image && image->IsPSDImage())
            shown.push_back(image);
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            for (int i = 0; i < group->CountLayers(); ++i)
                collect(group->Layer(i));
    };
    for (int i = 0; i < doc->CountLayers(); ++i)
        collect(doc->Layer(i));
    ASSERT_EQ(shown.size(), pictures.size() + 2);
    // Each file written again later than before: the check goes by whole seconds.
    int rewrites = 0;
    const auto rewrite = [&](const std::string& name, const std::function<void()>& write) {
        write();
        std::filesystem::last_write_time(At(name), std::filesystem::file_time_type::clock::now() -
                                                      std::chrono::minutes(30 - ++rewrites));
    };
    const struct {
        const char* file;
        DecodeObserver (*watch)(DecodeObserver);
        bool cancel;
        size_t decodes;  // one per file, or per layer of a layered file
    } kCases[] = {{"walk.png", PF_ImageCache::SetDecodeObserver, false, 1},
                  {"voice.wav", PF_AudioExtractor::SetDecodeObserver, true, 1},
                  {"voice.wav", PF_AudioExtractor::SetDecodeObserver, false, 1},
                  {"scene.psd", PF_ImageCache::SetDecodeObserver, false, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + (c.cancel ? " cancelled" : ""));
        const PF_AudioExtractor* held = sounds.front()->Extractor();
        rewrite(c.file, [&] {
            if (c.decodes == 2)
                WriteLayeredPhotoshopFile(c.file);
            else if (c.watch == PF_ImageCache::SetDecodeObserver)
                WriteSettledPicture(At(c.file));
            else
                WriteSettledSound(At(c.file), c.cancel ? 660 : 880);
        });
        QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
            if (PF_ProgressDialog* progress = ShownProgressDialog(); progress && c.cancel) {
                PF_Message request(PF_ProgressDialog::kCancelRequested);
                progress->HandleMessage(&request);
            }
        });
        const std::vector<Decode> decodes = DecodesOf(
            [&] {
                Window()->OnActivateWindow();
                ProcessEvents();
                Window()->RedrawViews();
                Window()->OnActivateWindow();  // a cancelled sound is not asked for again
            },
            c.watch);
        EXPECT_EQ(decodes.size(), c.decodes);
        for (const Decode& decode : decodes) {
            EXPECT_EQ(decode.first.substr(0, std::strlen(c.file)), c.file);
            EXPECT_FALSE(decode.second) << decode.first << " decoded on the main thread";
        }
        for (ImageLayer* image : shown)
            EXPECT_NE(image->Image()->fPixels, nullptr) << image->Name();
        for (AudioLayer* sound : sounds)
            EXPECT_TRUE(sound->Extractor() && sound->Extractor()->fSampleCount > 0);
        if (c.cancel) {
            EXPECT_EQ(sounds.front()->Extractor(), held);
        }
    }
}

// The check for outside edits runs for every picture each time the window comes
// forward: a picture that has settled costs one look at its file, however many
// layers show it.
TEST_F(MediaDecodeTest, ComingForwardLooksAtASettledPictureOnce)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("walk.png"));
    const std::vector<ImageLayer*> pictures = AddTwoLayersShowingEach(Window()->CurrentDocument()).first;
    Window()->OnActivateWindow();
    ProcessEvents();
    Window()->RedrawViews();
    for (ImageLayer* image : pictures)
        ASSERT_NE(image->Image()->fPixels, nullptr);
    LooksAtFile::sPath = At("walk.png");
    LooksAtFile::sLooks = 0;
    const PF_Path::StatCall previous = PF_Path::SetStatCall(LooksAtFile::Stat);
    const PF_FilePresence::TimeProbe previousTime = PF_FilePresence::SetTimeProbe(LooksAtFile::Time);
    Window()->OnActivateWindow();
    PF_FilePresence::SetTimeProbe(previousTime);
    PF_Path::SetStatCall(previous);
    EXPECT_EQ(LooksAtFile::sLooks, 1);
    for (ImageLayer* image : pictures)
        EXPECT_NE(image->Image()->fPixels, nullptr);
}

// The window comes forward, its menus update and the timeline's tool bar
// follows the current layer without a look at a media file on the main thread:
// the sounds and pictures are looked at on a worker, and each picture knows
// its kind.
TEST_F(MediaDecodeTest, ComingForwardAndUpdatingTheMenusLookAtNoSoundOrPictureKindOnTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("walk.png"));
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto [pictures, sounds] = AddTwoLayersShowingEach(doc);
    ASSERT_EQ(sounds.size(), 2u);
    if (!Window()->fTimelineWnd)
        Send(MainCommand::kWindowTimeline);
    ASSERT_NE(dynamic_cast<PF_Handler*>(Window()->fTimelineWnd), nullptr);
    Window()->OnActivateWindow();
    ProcessEvents();
    Window()->RedrawViews();
    doc->SetSelLayer(sounds.front(), false, true);
    const struct {
        const char* step;
        std::function<void()> run;
    } kSteps[] = {
        {"window forward", [&] { Window()->OnActivateWindow(); }},
        {"menus", [&] { Window()->fMainLayer->UpdateMenus(); }},
        {"timeline tool bar",
         [&] { Post(dynamic_cast<PF_Handler*>(Window()->fTimelineWnd), TimelineCommand::kRefreshPalette); }},
    };
    MainThreadLooks::sSound = At("voice.wav");
    MainThreadLooks::sPicture = At("walk.png");
    const PF_Path::StatCall previousStat = PF_Path::SetStatCall(MainThreadLooks::Stat);
    const ImageLayer::MoviePathObserver previousCheck = ImageLayer::SetMoviePathObserver(MainThreadLooks::MovieCheck);
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.step);
        MainThreadLooks::sLooks = 0;
        step.run();
        EXPECT_EQ(MainThreadLooks::sLooks, 0);
    }
    ImageLayer::SetMoviePathObserver(previousCheck);
    PF_Path::SetStatCall(previousStat);
}

// A sound file on a share that has stopped answering counts as unchanged: the
// window comes forward without waiting for it, and the layer keeps its sound.
TEST_F(MediaDecodeTest, ASoundOnAShareThatDoesNotAnswerKeepsItsSoundAsTheWindowComesForward)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    AudioLayer* sound = AddSoundLayer(doc, "voice.wav");
    ASSERT_NE(sound->Extractor(), nullptr);
    const PF_AudioExtractor* held = sound->Extractor();
    WriteSettledSound(At("voice.wav"), 880);
    std::filesystem::last_write_time(At("voice.wav"), std::filesystem::file_time_type::clock::now());
    SilentShare::sAnswers = false;
    const PF_FilePresence::TimeProbe previous = PF_FilePresence::SetTimeProbe(SilentShare::Time);
    Window()->OnActivateWindow();
    ProcessEvents();
    SilentShare::Answer();
    EXPECT_EQ(sound->Extractor(), held);
    while (PF_FilePresence::ModificationTimes({At("voice.wav")})[0] == PF_FilePresence::kUnanswered)
        std::this_thread::yield();
    PF_FilePresence::SetTimeProbe(previous);
}

// A movie replaced by another, by a rename as other programs save, shows the
// new movie's pictures and plays its sound, whether the window hears of the
// change or finds it as it comes forward; the sound decodes once, off the main
// thread.
TEST_F(MediaDecodeTest, AMovieReplacedOnDiskShowsAndPlaysTheNewMovie)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    const std::string path = At("clip.mp4");
    if (!WriteSettledMovie(path))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* movie = new ImageLayer();
    movie->SetDoc(doc);
    movie->SetSourceImage(path.c_str());
    doc->AddLayer(movie);
    ShowAtItsFrame(movie, doc);
    ASSERT_EQ(movie->PixelWidth(), 16);
    const struct {
        const char* way;
        const char* colour;
        int width;
        const char* seconds;
        std::function<void()> tell;
    } kCases[] = {
        {"notice", "blue", 24, "1",
         [&] {
             PF_Message notice(MainCommand::kWatchedFileChanged);
             notice.Set("path", path.c_str());
             notice.SetPtr("UserData", doc);
             Window()->HandleMessage(&notice);
         }},
        {"window forward", "lime", 32, "2", [&] { Window()->OnActivateWindow(); }},
    };
    int replaced = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.way);
        const std::string saving = At("saving.mp4");
        ASSERT_TRUE(WriteSettledMedia(std::string("-f lavfi -i color=c=") + c.colour + ":s=" +
                                          std::to_string(c.width) + "x16:d=" + c.seconds +
                                          ":r=10 -f lavfi -i sine=frequency=660:sample_rate=8000:duration=" +
                                          c.seconds + " -c:v mpeg4 -c:a aac -shortest",
                                      saving));
        const std::string reference = At("reference.rgba");
        ASSERT_EQ(system(("ffmpeg -loglevel error -y -i '" + saving +
                          "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + reference + "'")
                             .c_str()),
                  0);
        std::filesystem::last_write_time(saving, std::filesystem::file_time_type::clock::now() -
                                                     std::chrono::minutes(30 - ++replaced));
        std::filesystem::rename(saving, path);
        const std::vector<Decode> decodes = DecodesOf(
            [&] {
                c.tell();
                ProcessEvents();
                Window()->RedrawViews();
                ShowAtItsFrame(movie, doc);
            },
            PF_AudioExtractor::SetDecodeObserver);
        EXPECT_EQ(decodes, (std::vector<Decode>{{"clip.mp4", false}}));
        ASSERT_EQ(movie->PixelWidth(), c.width);
        ASSERT_NE(movie->Image()->fPixels, nullptr);
        std::ifstream in(reference, std::ios::binary);
        const std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(expected.size(), static_cast<size_t>(c.width) * 16 * 4);
        rgb_color shown{};
        ASSERT_TRUE(movie->Image()->ReadColor(c.width / 2, 8, &shown));
        const size_t middle = (8 * static_cast<size_t>(c.width) + static_cast<size_t>(c.width) / 2) * 4;
        EXPECT_NEAR(shown.r, static_cast<uint8_t>(expected[middle]), 3);
        EXPECT_NEAR(shown.g, static_cast<uint8_t>(expected[middle + 1]), 3);
        EXPECT_NEAR(shown.b, static_cast<uint8_t>(expected[middle + 2]), 3);
        const PF_AudioExtractor* sound = movie->Extractor();
        ASSERT_NE(sound, nullptr);
        ASSERT_GT(sound->fSampleRate, 0);
        double seconds = 0.0;
        std::from_chars(c.seconds, c.seconds + std::strlen(c.seconds), seconds);
        EXPECT_NEAR(static_cast<double>(sound->fFrames) / sound->fSampleRate, seconds, 0.1);
    }
}

// A toon picture changed on disk decodes once, behind the window's progress,
// whether the window hears of the change or finds it as it comes forward; it
// shows the pixels a toon layer reading the file itself shows.
TEST_F(MediaDecodeTest, AChangedToonPictureDecodesOnceOffTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    const std::string path = At("large.png");
    int rewrites = 0;
    // Larger than the toon's picture, a pattern of its own each time, and newer
    // than before: the check goes by whole seconds.
    const auto write = [&] {
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(1200, 600, 32), 0);
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                ASSERT_TRUE(image.WriteColor(x, y,
                                             rgb_color{static_cast<uint8_t>(x * 7 + rewrites * 50),
                                                       static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x ^ y), 255}));
        ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &image), 0);
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::minutes(30 - ++rewrites));
    };
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto toonOf = [&](ImageLayer* image, bool readsFileItself) {
        image->SetDoc(doc);
        image->fReadsFileDirectly = readsFileItself;
        image->SetSourceImage(path.c_str());
        image->SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
        image->LoadMedia(doc);
    };
    write();
    auto* toon = new ImageLayer();
    toonOf(toon, false);
    doc->AddLayer(toon);
    const struct {
        const char* way;
        std::function<void()> tell;
    } kWays[] = {
        {"notice",
         [&] {
             PF_Message notice(MainCommand::kWatchedFileChanged);
             notice.Set("path", path.c_str());
             notice.SetPtr("UserData", doc);
             Window()->HandleMessage(&notice);
         }},
        {"window forward", [&] { Window()->OnActivateWindow(); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        write();
        const std::vector<Decode> decodes = DecodesOf([&] {
            way.tell();
            ProcessEvents();
            Window()->RedrawViews();
        });
        EXPECT_EQ(decodes, (std::vector<Decode>{{"large.png", false}}));
        ImageLayer reference;
        toonOf(&reference, true);
        const PF_BaseImage* shown = toon->Image();
        const PF_BaseImage* expected = reference.Image();
        ASSERT_NE(shown->fPixels, nullptr);
        ASSERT_EQ(shown->fWidth, 1024);
        ASSERT_EQ(shown->fHeight, expected->fHeight);
        EXPECT_EQ(toon->Width(), reference.Width());
        for (int y = 0; y < shown->fHeight; ++y)
            ASSERT_EQ(std::memcmp(shown->PixelAddress(0, y), expected->PixelAddress(0, y),
                                  static_cast<size_t>(shown->fWidth) * 4),
                      0)
                << "row " << y;
    }
}

// The original of a referenced layer in another document is read behind the
// window's progress for an update, not on the main thread.
TEST_F(MediaDecodeTest, TheOriginalOfAnUpdatedReferenceIsReadBehindTheWindowsProgress)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc original;
    auto* arm = new MeshLayer;
    arm->SetName("arm");
    original.AddLayer(arm);
    ASSERT_EQ(original.Save(At("original.zavo").c_str(), 1, {}), 0);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* copy = new MeshLayer;
    copy->SetName("copy");
    doc->AddLayer(copy);
    ZavoLayerRef reference;
    reference.fDocPath = PF_Path(At("original.zavo").c_str());
    reference.fLayerUUID = arm->UUID();
    copy->SetLayerRefInfoSilent(reference);
    doc->SetSelLayer(copy, false, true);
    bool progressShown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { progressShown |= ShownProgressDialog() != nullptr; });
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        watch.start();
        run.fEnd(PF_Dialog::kOK);
    }));
    Post(panel, LayerCommand::kUpdateLayerReferences);
    watch.stop();
    EXPECT_TRUE(progressShown);
    copy->GetLayerRefInfo(reference);
    EXPECT_NE(reference.fModDate, 0u) << "the original was read and its layer found";
}

// A selection may follow originals in several documents: each is read
// behind the window's progress, and every reference is brought up to date.
TEST_F(MediaDecodeTest, EveryOriginalOfASelectionIsReadBehindTheWindowsProgress)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    const std::vector<MeshLayer*> copies = SelectReferencesToTwoOriginals();
    ASSERT_EQ(doc->CountSelectedLayers(nullptr), 2);
    std::set<std::string> shown;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const PF_ProgressDialog* progress = ShownProgressDialog(); progress && progress->fProgressMessage)
            shown.insert(progress->fProgressMessage->Buffer());
    });
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        watch.start();
        run.fEnd(PF_Dialog::kOK);
    }));
    Post(panel, LayerCommand::kUpdateLayerReferences);
    watch.stop();
    EXPECT_EQ(shown.size(), 2u) << (shown.empty() ? "" : *shown.begin());
    for (MeshLayer* copy : copies) {
        ZavoLayerRef reference;
        copy->GetLayerRefInfo(reference);
        EXPECT_NE(reference.fModDate, 0u) << reference.fDocPath.Buffer();
    }
}

// An update asked for while another reads its originals is an update of its
// own: it leaves the source of the one it interrupts to that one.
TEST_F(MediaDecodeTest, AnUpdateAskedForWhileAnotherReadsItsOriginalsLeavesTheOthersSourceAlone)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    const std::vector<MeshLayer*> copies = SelectReferencesToTwoOriginals();
    // The second original is read once the first is in use.
    std::set<std::string> shown;
    bool interrupted = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const PF_ProgressDialog* progress = ShownProgressDialog();
        if (interrupted || !progress || !progress->fProgressMessage)
            return;
        shown.insert(progress->fProgressMessage->Buffer());
        if (shown.size() < 2)
            return;
        interrupted = true;
        Post(panel, LayerCommand::kUpdateLayerReferences);
    });
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        watch.start();
        run.fEnd(PF_Dialog::kOK);
    }));
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) { run.fEnd(PF_Dialog::kOK); }));
    Post(panel, LayerCommand::kUpdateLayerReferences);
    watch.stop();
    ASSERT_TRUE(interrupted);
    for (MeshLayer* copy : copies) {
        ZavoLayerRef reference;
        copy->GetLayerRefInfo(reference);
        EXPECT_NE(reference.fModDate, 0u) << reference.fDocPath.Buffer();
    }
}

// The window goes on while the original is read: a reference deleted
// meanwhile is not brought up to date, and no undo step is made for it.
TEST_F(MediaDecodeTest, AReferenceDeletedWhileItsOriginalIsReadIsLeftAlone)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc original;
    auto* arm = new MeshLayer;
    original.AddLayer(arm);
    ASSERT_EQ(original.Save(At("original.zavo").c_str(), 1, {}), 0);
    ZavoDoc* doc = Window()->CurrentDocument();
    auto* copy = new MeshLayer;
    doc->AddLayer(copy);
    ZavoLayerRef reference;
    reference.fDocPath = PF_Path(At("original.zavo").c_str());
    reference.fLayerUUID = arm->UUID();
    copy->SetLayerRefInfoSilent(reference);
    doc->SetSelLayer(copy, false, true);
    const int layers = doc->CountLayers();
    int steps = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (steps < 0 && ShownProgressDialog()) {
            panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
            steps = doc->fUndoCount;
        }
    });
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        watch.start();
        run.fEnd(PF_Dialog::kOK);
    }));
    Post(panel, LayerCommand::kUpdateLayerReferences);
    watch.stop();
    ASSERT_GE(steps, 0) << "deleted under the progress";
    EXPECT_EQ(doc->CountLayers(), layers - 1);
    EXPECT_EQ(doc->fUndoCount, steps);
}

// A layer's sound exported as WAV is written behind the window's progress,
// not on the main thread.
TEST_F(MediaDecodeTest, ALayersSoundIsExportedBehindTheWindowsProgress)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    AudioLayer* sound = AddSoundLayer(doc, "voice.wav");
    ASSERT_NE(sound->Extractor(), nullptr);
    doc->SetSelLayer(sound, false, true);
    EXPECT_EQ(ProgressMessageDuring([&] { Post(panel, LayerCommand::kExportWAV, At("out.wav")); }),
              "Writing: out.wav");
    struct stat written {};
    ASSERT_EQ(stat(At("out.wav").c_str(), &written), 0);
    EXPECT_GT(written.st_size, 44);
}

// A write that fails says so when the panel that asked for it closed under
// the progress: the alert then shows without the panel's window.
TEST_F(MediaDecodeTest, ASoundExportThatFailsAfterItsPanelClosedStillSaysSo)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    AudioLayer* sound = AddSoundLayer(doc, "voice.wav");
    ASSERT_NE(sound->Extractor(), nullptr);
    doc->SetSelLayer(sound, false, true);
    bool done = false;
    QTimer::singleShot(0, [&] {  // the progress dialog's first pass of the loop
        ASSERT_NE(ShownProgressDialog(), nullptr);
        Send(MainCommand::kWindowLayers);
        done = true;
    });
    AnswerAlert(0);
    Post(panel, LayerCommand::kExportWAV, At("no such folder/out.wav"));
    ProcessEvents();
    ASSERT_TRUE(done) << "nothing happened under the progress";
    EXPECT_NE(Messages().find("The sound could not be written."), std::string::npos) << Messages();
}

// Refresh Media reads every picture and sound of the document again, each file
// once and behind the window's progress: the window does not decode them.
TEST_F(MediaDecodeTest, RefreshMediaDecodesEachFileOnceOffTheMainThread)
{
    ASSERT_NE(OpenWithLayersPanel(), nullptr);
    WriteSettledPicture(At("walk.png"));
    if (!WriteSettledSound(At("voice.wav"), 440))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    const auto [pictures, sounds] = AddTwoLayersShowingEach(doc);
    ASSERT_EQ(sounds.size(), 2u);
    Window()->RedrawViews();
    for (const auto watch : {PF_ImageCache::SetDecodeObserver, PF_AudioExtractor::SetDecodeObserver}) {
        const std::vector<Decode> decodes = DecodesOf(
            [&] {
                Send(MainCommand::kFileRefreshMedia);
                ProcessEvents();
                Window()->RedrawViews();
            },
            watch);
        EXPECT_EQ(decodes.size(), 1u);
        for (const Decode& decode : decodes)
            EXPECT_FALSE(decode.second) << decode.first << " decoded on the main thread";
    }
    for (ImageLayer* image : pictures)
        EXPECT_NE(image->Image()->fPixels, nullptr);
    for (AudioLayer* sound : sounds)
        EXPECT_TRUE(sound->Extractor() && sound->Extractor()->fSampleCount > 0);
}

// Refresh Media looks at the layered file behind a group whatever its time
// says: one saved again within the same second, or copied with its time, still
// loses the layer it no longer has. The layers panel's rows name it no more
// once the command returns: the panel's own look at its files redraws them
// whenever its answer comes.
TEST_F(MediaDecodeTest, RefreshMediaLooksAtALayeredFileWhateverItsTime)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    ZavoDoc* doc = Window()->CurrentDocument();
    AnswerAlert(0);  // the layered file's layers one by one
    const std::string path = WriteLayeredPhotoshopFile("scene.psd");
    SendWithPath(MainCommand::kImportImage, path);
    ProcessEvents();
    std::vector<ImageLayer*> shown;
    const std::function<void(ZavoLayer*)> collect = [&](ZavoLayer* layer) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer); image && image->IsPSDImage())
            shown.push_back(image);
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            for (int i = 0; i < group->CountLayers(); ++i)
                collect(group->Layer(i));
    };
    const auto photoshopLayers = [&] {
        shown.clear();
        for (int i = 0; i < doc->CountLayers(); ++i)
            collect(doc->Layer(i));
        return shown.size();
    };
    ASSERT_EQ(photoshopLayers(), 2u);
    const auto time = std::filesystem::last_write_time(path);
    WriteLayeredPhotoshopFile("scene.psd", false);  // without its hidden layer
    std::filesystem::last_write_time(path, time);
    const PF_Table* table = panel->Table();
    ASSERT_GE(table->RowForItem(shown.back()), 0);
    Send(MainCommand::kFileRefreshMedia);
    std::vector<PF_Object*> live;
    const std::function<void(ZavoLayer*)> all = [&](ZavoLayer* layer) {
        live.push_back(layer);
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            for (int i = 0; i < group->CountLayers(); ++i)
                all(group->Layer(i));
    };
    for (int i = 0; i < doc->CountLayers(); ++i)
        all(doc->Layer(i));
    for (int row = 0; row < table->CountRows(); ++row)
        EXPECT_NE(std::find(live.begin(), live.end(), table->RowAt(row)->fObject), live.end()) << "row " << row;
    ProcessEvents();
    EXPECT_EQ(photoshopLayers(), 1u);
}

// The layers panel floats and works while the progress shows: a layer that
// shows the file being read again may be deleted there meanwhile, and the
// other layers showing that file still take it.
TEST_F(MediaDecodeTest, ALayerDeletedWhileItsMediaIsReadAgainIsLeftAlone)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    WriteSettledPicture(At("walk.png"));
    if (!WriteSettledSound(At("voice.wav"), 440) || !WriteSettledMovie(At("run.mp4")))
        GTEST_SKIP() << "needs ffmpeg";
    ZavoDoc* doc = Window()->CurrentDocument();
    int rewrites = 0;  // each file written again later than before: the check goes by whole seconds
    const auto rewrite = [&](const std::string& file) {
        if (file == "walk.png")
            WriteSettledPicture(At(file));
        else if (file == "voice.wav")
            ASSERT_TRUE(WriteSettledSound(At(file), 880));
        else
            ASSERT_TRUE(WriteSettledMovie(At(file)));
        std::filesystem::last_write_time(At(file), std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::minutes(30 - ++rewrites));
    };
    const struct {
        const char* way;
        std::function<void(const std::string& file)> readAgain;
    } kWays[] = {{"changed while watched",
                  [&](const std::string& file) {
                      PF_Message notice(MainCommand::kWatchedFileChanged);
                      notice.Set("path", At(file).c_str());
                      notice.SetPtr("UserData", doc);
                      Window()->HandleMessage(&notice);
                  }},
                 {"Refresh Media", [&](const std::string&) { Send(MainCommand::kFileRefreshMedia); }},
                 {"the window comes forward", [&](const std::string&) { Window()->OnActivateWindow(); }}};
    for (const auto& way : kWays) {
        for (const std::string file : {"voice.wav", "walk.png", "run.mp4"}) {
            SCOPED_TRACE(std::string(way.way) + ": " + file);
            std::vector<ZavoLayer*> showing;
            for (int i = 0; i < 2; ++i) {
                if (file == "voice.wav") {
                    auto* sound = new AudioLayer();
                    ASSERT_EQ(sound->SetAudioFile(At(file).c_str(), false, false, nullptr), 0);
                    doc->AddLayer(sound);
                    showing.push_back(sound);
                } else {
                    auto* image = new ImageLayer();
                    image->SetDoc(doc);
                    image->SetSourceImage(At(file).c_str());
                    doc->AddLayer(image);
                    ShowAtItsFrame(image, doc);
                    showing.push_back(image);
                }
            }
            rewrite(file);
            doc->SetSelLayer(showing[1], false, true);
            const int layers = doc->CountLayers();
            bool deleted = false;
            QTimer watch;
            watch.setInterval(0);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                const PF_ProgressDialog* progress = ShownProgressDialog();
                if (!deleted && progress && progress->fProgressMessage &&
                    std::strstr(progress->fProgressMessage->Buffer(), file.c_str())) {
                    panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
                    deleted = true;
                }
            });
            watch.start();
            way.readAgain(file);
            watch.stop();
            ASSERT_TRUE(deleted) << "deleted under the progress";
            EXPECT_EQ(doc->CountLayers(), layers - 1);
            if (file == "voice.wav") {
                const PF_AudioExtractor* sound = static_cast<AudioLayer*>(showing[0])->Extractor();
                EXPECT_TRUE(sound && sound->fSampleCount > 0);
            } else {
                EXPECT_NE(static_cast<ImageLayer*>(showing[0])->Image()->fPixels, nullptr);
            }
        }
    }
}

// The layers panel may also make layers while the progress shows: one of them
// may live where the deleted layer lay, and is no picture to read again.
TEST_F(MediaDecodeTest, ALayerMadeWhereADeletedOneLayIsNotTakenForIt)
{
    LayerWnd* panel = OpenWithLayersPanel();
    ASSERT_NE(panel, nullptr);
    WriteSettledPicture(At("walk.png"));
    ZavoDoc* doc = Window()->CurrentDocument();
    std::vector<ImageLayer*> showing;
    for (int i = 0; i < 2; ++i) {
        auto* image = new ImageLayer();
        image->SetDoc(doc);
        image->SetSourceImage(At("walk.png").c_str());
        doc->AddLayer(image);
        ShowAtItsFrame(image, doc);
        showing.push_back(image);
    }
    doc->SetSelLayer(showing[1], false, true);
    const int kMade[] = {LayerCommand::kNewVectorLayer, LayerCommand::kNewNoteLayer, LayerCommand::kNewGroupLayer,
                         LayerCommand::kNewBoneLayer, LayerCommand::kNewParticleLayer};
    std::vector<int> madeKinds;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!madeKinds.empty() || !ShownProgressDialog())
            return;
        panel->HandleMessage(std::make_unique<PF_Message>(LayerCommand::kDeleteLayer).get());
        for (const int kind : kMade) {
            panel->HandleMessage(std::make_unique<PF_Message>(kind).get());
            madeKinds.push_back(doc->SelLayer()->LayerType());
        }
    });
    watch.start();
    Send(MainCommand::kFileRefreshMedia);
    watch.stop();
    ASSERT_EQ(madeKinds.size(), std::size(kMade)) << "made under the progress";
    EXPECT_EQ(madeKinds, (std::vector<int>{LT_VECTOR, LT_NOTE, LT_GROUP, LT_BONE, LT_PARTICLE}));
    EXPECT_NE(showing[0]->Image()->fPixels, nullptr);
}
