// LayerDlog: the Image tab (source, movie options, sampling, warping and the
// toon effect with its live preview).
#include "layerdlog.h"

#include "apptext.h"
#include "imagelayer.h"
#include "layerwnd.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_box.h"
#include "pf_button.h"
#include "pf_cachedimage.h"
#include "pf_checkbox.h"
#include "pf_deletionwatch.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_smartalert.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kBoneWarping = -3;
constexpr int kNoParentBone = -1;
constexpr int kImageFieldWidth = 64;
constexpr const char* kMovieTypes = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";

// The six toon level fields, in their order.
constexpr unsigned int kWhole = PF_TextControl::FIELD_UINT, kSignedWhole = PF_TextControl::FIELD_INT;
constexpr struct {
    const char* label;
    unsigned int type;
    int low, high;
} kLevels[] = {
    {"/Dialogs/LayerSettings/ImageTab/EdgeLevel=Edge level", kWhole, 0, 255},
    {"/Dialogs/LayerSettings/ImageTab/GrayLevel=Gray level", kWhole, 0, 255},
    {"/Dialogs/LayerSettings/ImageTab/BlackLevel=Black level", kWhole, 0, 255},
    {"/Dialogs/LayerSettings/ImageTab/Saturation=Saturation", kSignedWhole, -255, 255},
    {"/Dialogs/LayerSettings/ImageTab/Lightness=Lightness", kSignedWhole, -255, 255},
    {"/Dialogs/LayerSettings/ImageTab/Quantization=Quantization", kWhole, 0, 12},
};

ImageLayer* AsImage(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

bool IsMovie(ImageLayer* image)
{
    return image->IsMovieLayer() || image->IsImageSequenceLayer();
}

// A layer of a layered Photoshop file is the file's path, "*", its identifier and "*".
PF_Path FileOfSource(const PF_Path& source)
{
    std::string path = source.Buffer();
    if (!path.empty() && path.back() == '*') {
        path.pop_back();
        if (const size_t star = path.rfind('*'); star != std::string::npos)
            path.erase(star);
    }
    return PF_Path(path.c_str());
}

// Whether `source` is the source as the layer was given it: a Photoshop
// layer's file with the layer's identifier between stars, a sequence's files
// joined by "|". The whole file in place of one of its layers, or one frame
// in place of the sequence it starts, is another source. Compared in place:
// a sequence may hold thousands of files.
bool IsGivenSource(const ImageLayer& image, const PF_Path& source)
{
    const std::string_view text(source.Buffer());
    if (image.IsImageSequenceLayer()) {
        size_t at = 0;
        for (size_t i = 0; i < image.fImageSequence.size(); ++i) {
            if (i > 0 && (at >= text.size() || text[at++] != '|'))
                return false;
            const std::string_view file(image.fImageSequence[i].Buffer());
            if (text.substr(at, file.size()) != file)
                return false;
            at += file.size();
        }
        return at == text.size();
    }
    const PF_Path& file = image.SourceImage();
    if (image.fPSDLayerIdentifier.IsEmpty() || file.Type() != "image/x-photoshop")
        return text == file.Buffer();
    return text == std::string(file.Buffer()) + "*" + image.fPSDLayerIdentifier.Buffer() + "*";
}

// The information sign beside the note on movies, loaded once for the process;
// null when the resources lack it.
const PF_image* InformationIcon()
{
    static std::unique_ptr<PF_BaseImage> icon = [] {
        auto image = std::make_unique<PF_BaseImage>();
        if (!PF_App::gApp || !PF_App::gApp->LoadResourceImage("pf_widgets/information", false, image.get(), nullptr))
            image.reset();
        return image;
    }();
    return icon.get();
}

}  // namespace

std::function<bool(PF_Wnd* window, const char* path, PF_String* identifier)> LayerDlog::sPickPsdLayer;

void LayerDlog::BuildImageTab(ZavoLayer* layer)
{
    PF_LayoutView* page = NewPage(kImageTab);
    auto& c = fImage;
    c.page = page;
    auto* settings = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    settings->PushH(ALIGN_LEFT, 8);
    settings->AddChild(new PF_Button(AppText("/Dialogs/LayerSettings/ImageTab/SourceImage=Set Source Image..."),
                                     kSetSourceImage, 64, false, kFollow));
    settings->AddChild(new PF_Button(
        AppText("/Dialogs/LayerSettings/ImageTab/RevealSourceImage=Reveal Source Image..."), kRevealSourceImage, 64,
        false, kFollow));
    settings->Pop();
    c.loop = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/LoopMovie=Loop movie indefinitely");
    c.backwards = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/PlayBackwards=Play backwards");
    c.persistFirst = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/PersistFirstFrame=Persist first frame");
    c.persistLast = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/PersistLastFrame=Persist last frame");
    c.premultiplied = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/PremultipliedAlpha=Premultiplied alpha");
    c.fps = AddPlainField(settings, "/Dialogs/LayerSettings/ImageTab/MovieFPS=Movie FPS", PF_TextControl::FIELD_UFLOAT,
                          0, kImageFieldWidth);
    c.boneWarping = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/BoneWarping=Warp using bones");
    c.nearest =
        AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/NearestNeighborSampling=Nearest neighbor sampling");
    c.higherQuality =
        AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/HigherQualityRendering=Higher quality rendering");
    c.unwrapped = AddCheckBox(settings, "/Dialogs/LayerSettings/ImageTab/Unwrapped=Unwrapped");
    c.smartWarp = AddPopup(settings, "/Dialogs/LayerSettings/SmartWarpLayer=Smart warp layer:", 256,
                           new PF_Menu(AppText("/Dialogs/LayerSettings/SmartWarp/Targets=Targets")));
    auto* settingsBox = new PF_Box(AppText("/Dialogs/LayerSettings/ImageTab/ImageSettings=Image Settings"), kFollow);
    settingsBox->AddChild(settings);
    page->AddChild(settingsBox);

    auto* toon = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    c.toon = AddCheckBox(toon, "/Dialogs/LayerSettings/ImageTab/ToonEffect=Toon effect", kToonEffect);
    // The six levels stand side by side, each label above its field.
    toon->PushH(ALIGN_TOP, 8);
    static_assert(std::size(kLevels) == std::tuple_size_v<decltype(c.levels)>);
    for (size_t i = 0; i < std::size(kLevels); ++i)
        c.levels[i] = AddFieldBelowLabel(
            toon, kLevels[i].label, kLevels[i].type,
            {nullptr, true, static_cast<float>(kLevels[i].low), static_cast<float>(kLevels[i].high)}, kToonLevel,
            kImageFieldWidth);
    toon->Pop();
    for (PF_TextControl* field : c.levels) {
        field->SetConstantMessages(true);  // the preview follows the typing
        field->SetWheelInc(field == c.levels[5] ? 1.0f : 5.0f);
    }
    if (AsImage(layer)->IsMovieLayer()) {
        toon->PushH(ALIGN_TOP, 8);
        if (const PF_image* icon = InformationIcon())
            toon->AddChild(new PF_StaticPicture(icon, nullptr, kFollow, nullptr));
        toon->PushV(ALIGN_LEFT, 2);
        for (const char* line : {"/Dialogs/LayerSettings/ImageTab/ToonMovieInfo1=When applied to movies, the toon "
                                 "effect can run quite slowly.",
                                 "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo2=To improve performance, we recommend "
                                 "exporting the movie",
                                 "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo3=with the toon effect applied, and "
                                 "then re-importing the result."})
            toon->AddChild(new PF_StaticText(AppText(line), TEXT_LEFT, kFollow));
        toon->Pop();
        toon->Pop();
    }
    auto* toonBox = new PF_Box(AppText("/Dialogs/LayerSettings/ImageTab/ToonSettings=Toon Settings"), kFollow);
    toonBox->AddChild(toon);
    page->AddChild(toonBox);
    AddCopyAllBox(page);
}

// Levels a file gave that the fields cannot show (edges not four apart,
// quantization past 12) stay as they are until the user edits the toon controls.
LayerDlog::ToonValues LayerDlog::ToonShown() const
{
    const ToonValues fields = ToonFromFields();
    return fields == fToonFilled ? ToonValues{fInitialToonOn, fInitialToon} : fields;
}

LayerDlog::ToonValues LayerDlog::ToonFromFields() const
{
    const auto& c = fImage;
    ToonValues t;
    t.on = c.toon->Value();
    const int edge = IntOf(c.levels[0]);
    t.values = {edge, edge == 0 ? 0 : edge + 4, IntOf(c.levels[1]), IntOf(c.levels[2]), IntOf(c.levels[3]),
                IntOf(c.levels[4]), std::clamp(IntOf(c.levels[5]), 0, 12)};
    return t;
}

void LayerDlog::Update_ImageTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fImage;
    ImageLayer* image = AsImage(layer);
    if (!c.page || !image)
        return;
    if (save) {
        if (ImageLayer* reference = AsImage(other))
            WriteImage(image, reference);
        return;
    }
    fPendingImagePath = image->SourceImage();
    fPendingImageChosen = false;
    EnableMovieBoxes(IsMovie(image));
    c.loop->SetValue(image->MovieLooping(), false, false);
    c.backwards->SetValue(image->MovieReversed(), false, false);
    c.persistFirst->SetValue(image->fPersistFirstFrame, false, false);
    c.persistLast->SetValue(image->fPersistLastFrame, false, false);
    c.premultiplied->SetValue(image->PremultipliedMovie(), false, false);
    c.fps->SetValue(image->MovieFps(), false, false);
    c.boneWarping->SetValue(image->LayerParentBone() == kBoneWarping, false, false);
    c.nearest->SetValue(image->SamplingMode() == 0, false, false);
    c.higherQuality->SetValue(image->QualityLevel() == 2, false, false);
    c.unwrapped->SetValue(image->IsUnwrapped(), false, false);
    FillSmartWarpMenu(image, c.smartWarp);

    ImageLayer::ToonSettings toon{};
    fInitialToonOn = image->HasToonEffect(&toon);
    fInitialToon = {toon.minEdge, toon.maxEdge, toon.gray, toon.black, toon.saturation, toon.lightness,
                    toon.quantize};
    fToonCaptured = true;
    c.toon->SetValue(fInitialToonOn, false, false);
    const int shown[] = {toon.minEdge, toon.gray, toon.black, toon.saturation, toon.lightness, toon.quantize};
    // A level beyond its field's range (a file's) shows at the bound, kept
    // in the layer unless the toon controls are edited.
    for (size_t i = 0; i < c.levels.size(); ++i)
        c.levels[i]->SetValue(std::clamp(shown[i], kLevels[i].low, kLevels[i].high), false, false);
    fToonFilled = ToonFromFields();
    image->EndToonPreview();
    image->fToonPreview = true;
    PreviewToon();
}

void LayerDlog::EnableMovieBoxes(bool movie)
{
    auto& c = fImage;
    for (PF_View* view : std::initializer_list<PF_View*>{c.loop, c.backwards, c.persistFirst, c.persistLast,
                                                        c.premultiplied, c.fps})
        view->Enable(movie);
}

void LayerDlog::WriteImage(ImageLayer* image, ImageLayer* reference)
{
    auto& c = fImage;
    const bool copyAll = CopyAll(fCopyAll[kImageTab]);
    if (fPendingImageChosen && !IsGivenSource(*reference, fPendingImagePath) &&
        !IsGivenSource(*image, fPendingImagePath)) {
        // Decoded off the main thread, a picture or a movie's sound, then taken.
        const std::unique_ptr<PF_CachedImage> picture =
            fDecodePicture ? fDecodePicture(*image, fPendingImagePath.Buffer()) : nullptr;
        if (!StillHeld(image) || !StillHeld(reference))
            return;  // deleted in a panel while the picture decoded
        image->SetSourceImage(fPendingImagePath.Buffer(), fDecodeSound);
        if (!StillHeld(image) || !StillHeld(reference))
            return;
    }
    if (IsMovie(image)) {
        if (copyAll || c.loop->Value() != reference->MovieLooping())
            image->SetMovieLooping(c.loop->Value());
        if (copyAll || c.backwards->Value() != reference->MovieReversed()) {
            image->SetReverseMovie(c.backwards->Value(), fDecodeSound);  // the sound follows, behind a progress
            if (!StillHeld(image) || !StillHeld(reference))
                return;
        }
        if (copyAll || c.persistFirst->Value() != reference->fPersistFirstFrame ||
            c.persistLast->Value() != reference->fPersistLastFrame) {
            image->fPersistFirstFrame = c.persistFirst->Value();
            image->fPersistLastFrame = c.persistLast->Value();
        }
        if (*c.fps->Value() == '\0')
            image->SetMovieFps(-1.0f);
        else if (copyAll || std::fabs(RealOf(c.fps) - reference->MovieFps()) >= 0.001f)
            image->SetMovieFps(RealOf(c.fps));
        if (copyAll || c.premultiplied->Value() != reference->PremultipliedMovie())
            image->SetPremultipliedMovie(c.premultiplied->Value());
    }
    if (c.boneWarping->Value()) {
        if (copyAll || reference->LayerParentBone() != kBoneWarping)
            image->SetLayerParentBone(kBoneWarping);
    } else if (image->LayerParentBone() == kBoneWarping && (copyAll || reference->LayerParentBone() == kBoneWarping)) {
        image->SetLayerParentBone(kNoParentBone);
    }
    // Compared with the boxes as filled: a mode or level other than the two a
    // box stands for (a damaged or newer file's) stays until the box is changed.
    const bool nearest = c.nearest->Value();
    if (copyAll || nearest != (reference->SamplingMode() == 0))
        image->SetSamplingMode(nearest ? 0 : 1);
    const bool higher = c.higherQuality->Value();
    if (copyAll || higher != (reference->QualityLevel() == 2))
        image->SetQualityLevel(higher ? 2 : 1);
    image->SetUnwrap(c.unwrapped->Value());
    WriteSmartWarp(image, c.smartWarp, copyAll);
    WriteToon(image, reference, copyAll);
}

void LayerDlog::WriteToon(ImageLayer* image, ImageLayer* reference, bool copyAll)
{
    const bool edited = ToonFromFields() != fToonFilled;
    if (edited || (copyAll && image != reference)) {
        const ToonValues written = ToonShown();
        const auto& v = written.values;
        image->SetToonEffect(written.on, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    } else if (image != reference) {
        return;
    }
    LoadToonPicture(image);  // the reference's too: ending its preview may have freed it
}

// A toon draws a smaller picture of its own, and without it the picture's own
// pixels come back: decoded behind the window's progress, not at the next paint.
// A Photoshop layer is not the file's shared picture: it decodes as it did.
void LayerDlog::LoadToonPicture(ImageLayer* image)
{
    const PF_BaseImage* shown = image->Image();
    if (!fDecodePicture || (shown && shown->fPixels) || !image->fPSDLayerIdentifier.IsEmpty())
        return;
    const std::unique_ptr<PF_CachedImage> picture = fDecodePicture(*image, image->SourceImage().Buffer());
    if (picture && StillHeld(image))
        image->LoadImage(32, fDoc);
}

// The reference layer shows the toon effect the fields hold, before it is applied.
void LayerDlog::PreviewToon()
{
    auto& c = fImage;
    ImageLayer* image = AsImage(ReferenceLayer());
    if (!c.page || !image)
        return;
    for (PF_TextControl* field : c.levels)
        field->Enable(c.toon->Value());
    const ToonValues t = ToonShown();
    const auto& v = t.values;
    image->SetToonEffect(t.on, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    LoadToonPicture(image);
    PF_Message redraw(AppMessage::kRedrawViews);
    PF_Dialog::HandleMessage(&redraw);
}

void LayerDlog::ChooseSourceImage(PF_Message* message)
{
    auto& c = fImage;
    ImageLayer* image = AsImage(ReferenceLayer());
    if (!image)
        return;
    if (!message->HasKey("path")) {
        PF_App::OpenFileDialog(DialogWindow(), AppText("/Dialogs/LayerSettings/SelectLayerImage=Select Image"), this,
                               kSetSourceImage, (ImageFileTypes() + ";" + kMovieTypes).Buffer(), nullptr, nullptr,
                               false);
        return;
    }
    const PF_Path chosen(message->GetString("path").Buffer());
    const PF_String shownName = FileOfSource(image->SourceImage()).Name();
    PF_String identifier;
    bool picked = false;
    if (chosen.Type() == "image/x-photoshop" && sPickPsdLayer) {
        // The window goes on under the question: the dialog may be closed and
        // deleted meanwhile, or show another layer.
        const PF_DeletionWatch self(static_cast<PF_Layer*>(this));
        const ZavoDoc* asked = fDoc;
        const PF_String askedUUID = fReferenceUUID;
        picked = sPickPsdLayer(fMainWindow, chosen.Buffer(), &identifier);
        if (self.Gone() || !fDoc || fDoc != asked || fReferenceUUID != askedUUID)
            return;
    }
    if (fGeneral.name && PF_String(fGeneral.name->Value()) == shownName)
        fGeneral.name->SetValue(chosen.Name().Buffer(), true, false);
    fPendingImagePath = chosen;
    fPendingImageChosen = true;
    if (picked)
        fPendingImagePath = PF_Path((PF_String(chosen.Buffer()) + "*" + identifier + "*").Buffer());
    const bool movie = chosen.Supertype() == "video";
    EnableMovieBoxes(movie);
    for (PF_CheckBox* box : {c.loop, c.backwards, c.persistFirst, c.persistLast, c.premultiplied})
        box->SetValue(false, true, false);
    c.fps->SetValue("", true, false);
}

void LayerDlog::RevealSourceImage()
{
    if (ImageLayer* image = AsImage(ReferenceLayer()))
        RevealFile(FileOfSource(image->SourceImage()));
}

// Shows a file in the desktop's file browser; a missing one is reported.
void LayerDlog::RevealFile(const PF_Path& path)
{
    if (path.FileExists() && LayerWnd::sRevealFile) {
        LayerWnd::sRevealFile(path.Buffer());
        return;
    }
    PF_SmartAlert::QuickAlert(DialogWindow(),
                              AppText("/Dialogs/LayerSettings/DocumentNotRevealedBecauseFileNotFound=The document "
                                      "could not be revealed because the file was not found."),
                              1, nullptr, nullptr, nullptr);
}

// The image layer gets the toon effect it had when the tab was filled, so
// that an undo snapshot or a cancel holds the layer as it was. False when
// there was none to give back.
bool LayerDlog::GiveBackToon()
{
    ImageLayer* image = AsImage(ReferenceLayer());
    if (!image || !fToonCaptured)
        return false;
    image->EndToonPreview();
    const auto& t = fInitialToon;
    image->SetToonEffect(fInitialToonOn, t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    return true;
}

// As the dialog ends or turns to another layer, the picture the layer shows
// again decodes behind the window's progress, not at the canvas's next paint;
// nothing rebuilds the dialog meanwhile.
bool LayerDlog::GiveBackToonAndPicture()
{
    if (!GiveBackToon())
        return false;
    const bool outer = std::exchange(fMovingValues, true);
    LoadToonPicture(AsImage(ReferenceLayer()));
    fMovingValues = outer;
    return true;
}

void LayerDlog::EndToonPreview()
{
    if (ImageLayer* image = AsImage(ReferenceLayer()))
        image->EndToonPreview();
}
