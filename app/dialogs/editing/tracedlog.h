#pragma once
#include "heldlayer.h"
#include "pf_baseimage.h"  // held by value
#include "pf_dialog.h"
#include "pf_palette.h"    // held by value
#include "pf_path.h"       // held by value
#include "pf_platformimage.h"  // held by value

#include <functional>
#include <string>
#include <vector>

class ImageLayer;
class ImagePreview;
class PF_CheckBox;
class PF_DynamicText;
class PF_RadioButton;
class PF_Slider;
class ZavoDoc;

// Turns the picture of an image layer into a black-and-white or posterised
// tracing image in one of four modes, shows it as a live preview and, on OK,
// traces it into a new vector layer beside the image layer (the potrace tool
// when it is there, else the built-in tracer), which the image layer gives way to.
class TraceDlog : public PF_Dialog {
public:
    static constexpr int kSliderMoved = 5801;
    static constexpr int kModeChosen = 5802;
    static constexpr int kLongestSide = 400;
    enum Mode : int { kBlackAndWhite = 0, kColor = 1, kPhotoEdges = 2, kAlpha = 3 };

    TraceDlog(ZavoDoc* doc, ImageLayer* layer, PF_Wnd* owner);  // none owned
    ~TraceDlog() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool fromControls) override;
    void OnEndDialog(int endCode) override;
    // The tracing image afresh from the source for the mode and the sliders.
    void UpdateTracingImage();

    // The size a picture is fitted to: the longer side at most 400.
    static PF_Point FittedSize(int width, int height);
    // The external tracer: "potrace" in the factory "Tools" folder, else on PATH;
    // empty when there is none.
    static PF_Path TracerPath();
    // Runs a program with its argument vector and no shell; true when it
    // exited with status 0. Tests replace it.
    static std::function<bool(const std::vector<std::string>& arguments)> sRunProgram;

    int Mode() const;
    int ColorCount() const { return fColorCount; }
    const PF_BaseImage& SourceImage() const { return fSource; }
    const PF_BaseImage& TracingImage() const { return fTracing; }
    const ImagePreview* Preview() const { return fPreview; }
    const PF_Palette& Palette() const { return fPalette; }
    PF_RadioButton* ModeButton(int mode) const { return fModeButtons[mode]; }
    PF_Slider* ThresholdSlider() const { return fThreshold; }
    PF_Slider* DetailSlider() const { return fDetail; }
    PF_Slider* FattenSlider() const { return fFatten; }
    PF_CheckBox* OutlinesBox() const { return fOutlines; }
    PF_DynamicText* Caption() const { return fCaption; }
    // The progress captions shown while tracing, in order.
    const std::vector<PF_String>& ProgressCaptions() const { return fProgressCaptions; }

    // The settings of the last trace, for the rest of the run.
    static int gTraceMode;
    static bool gOutlines;
    static int gThreshold;
    static int gNoiseReduction;
    static int gMinMax;

private:
    void BuildControls();
    void MakeSourceImage();
    void PadForAlpha();
    void TracePhotoEdges(int threshold);
    void TraceColors(int threshold);
    void TraceAlpha(int threshold);
    void TraceBlackAndWhite(int threshold, int fatten);
    bool TraceInto(const PF_BaseImage& image, const PF_Path& folder, rgb_color* fill, const char* caption);
    bool RunExternalTracer(const PF_BaseImage& image, const PF_Path& folder);
    bool RunBuiltInTracer(const PF_BaseImage& image, const PF_Path& folder);
    void MakeColorMask(int entry, PF_BaseImage& mask) const;
    void FinishTracedLayer(ImageLayer* image, int traced);
    ImageLayer* TracedImage() const;

    ZavoDoc* fDoc;       // not owned
    HeldLayer fLayer;
    PF_BaseImage fSource;
    PF_PlatformImage fTracing;
    PF_BaseImage fIndexImage;
    PF_Palette fPalette;
    int fColorCount = 0;
    PF_Path fTracer;
    int fPadX = 0;  // the margin of alpha tracing on each side
    int fPadY = 0;
    bool fPadded = false;
    ImagePreview* fPreview = nullptr;  // in the dialog's tree
    PF_RadioButton* fModeButtons[4] = {};
    PF_CheckBox* fOutlines = nullptr;
    PF_DynamicText* fCaption = nullptr;
    PF_Slider* fThreshold = nullptr;
    PF_Slider* fDetail = nullptr;
    PF_Slider* fFatten = nullptr;
    std::vector<PF_String> fProgressCaptions;
};
