#pragma once
#include "pf_baseimage.h"  // the preview images are held by value
#include "pf_dialog.h"
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <functional>
#include <memory>
#include <optional>

class AnimColor;
class AnimVal;
class M_ShapeStyle;
class PF_AngleWidget;
class PF_ColorSwatch;
class PF_LayoutView;
class PF_TextControl;
class PF_View;
class ZavoDoc;
class ZavoLayer;
class XGraphics;

// The base of the shape effects' settings dialogs: a 180 x 180 live preview of
// the working copy on a sample circle beside the effect's own controls, with
// Cancel and OK below. While it is open the document previews every change: each
// control change is copied into the edited effect and into the same place of
// every selected shape of the drawing layer, and the views redraw. Cancel puts
// the document and the edited effect back; OK leaves one undo step.
// Derived dialogs add their controls, read and check them and copy the working
// copy into the edited effect (AddControls, UpdateData, ValidateData,
// ApplyStyle). Main thread only.
class StyleDlog : public PF_Dialog {
public:
    static constexpr int kControlChanged = 10200;
    static constexpr int kControlChangedToo = 10201;
    static constexpr int kPreviewSize = 180;

    // `style` is the derived dialog's working copy (not owned). With a document
    // its preview starts at once on the drawing layer.
    StyleDlog(const char* title, PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth,
              M_ShapeStyle* style);
    ~StyleDlog() override;

    void HandleMessage(PF_Message* message) override;
    void InitBackground() override;
    void OnPreModal() override;
    void OnEndDialog(int code) override;

    virtual void AddControls(PF_LayoutView* layout);
    // Copies the working copy into the edited effect and the selected shapes.
    virtual void ApplyStyle();

    void DrawPreview();
    void UpdatePreview();

    // Puts a copy of `style` into the same place (second fill, fill or line
    // effect) of every selected shape of the drawing layer that the first shape
    // holding `style` uses; nothing unless the drawing layer is a vector layer.
    static void ApplyStyleToAllShapes(M_ShapeStyle* style, ZavoDoc* doc);
    // The document's current layer, or the active child of a frame-by-frame
    // switch layer (the switch layer itself without one); null without a document.
    static ZavoLayer* DrawingLayer(ZavoDoc* doc);

    // The effect dialog now running modally (the innermost), for the test harness.
    static StyleDlog* Running();

    const PF_BaseImage& PreviewImage() const { return fPreviewImage; }
    PF_View* PreviewView() const { return fPreviewView; }
    M_ShapeStyle* WorkingCopy() const { return fStyle; }
    M_ShapeStyle* TargetStyle() const { return fTargetStyle; }

    // Set by the style panel: each preview update also sends AppMessage::kRedrawViews towards the
    // owner window; while set, OK leaves no undo step of its own (the panel's
    // choice of the effect made one).
    static bool fPreviewMsg;
    static bool fAllowUndo;
    // Set by the style panel before it opens an effect's settings: the dialog
    // built next takes it and asks it, before each write, which effect now
    // holds the edited one's place. Once the answer differs (the shape, its
    // layer or the style was deleted meanwhile) the dialog writes nothing more.
    static std::function<M_ShapeStyle*()> fNextTargetFinder;

protected:
    // The edited effect. A copy of its settings is kept so that Cancel can put
    // them back: an effect of a document style lies outside the preview's
    // snapshot of the drawing layer.
    void SetTarget(M_ShapeStyle* target);
    // Copies one effect's settings into another through its legacy text (the
    // current version), with `action` receiving later edits.
    static bool CopyThroughLegacyText(M_ShapeStyle* from, M_ShapeStyle* to, const char* action, const char* path,
                                      ZavoDoc* doc);
    // The frame height in pixels (at least 1 so that divisions stay finite).
    float FrameHeight() const;
    // The knob's angle, wrapped into 0 to 2 pi unless it keeps whole turns.
    static float KnobAngle(PF_AngleWidget* knob);

    // The field's number for storing: 0 without one, limited to +-1000000.
    static float FieldNumber(PF_TextControl* field);
    // Checks a whole-number field against [low, high]; a text without a number
    // counts as below `low` unless `emptyPasses`. A value outside is replaced by
    // the limit it broke, and false is returned.
    static bool CheckIntField(PF_TextControl* field, int low, int high, bool emptyPasses);
    // The same for a number field with a fractional limit text.
    static bool CheckFloatField(PF_TextControl* field, float low, float high, bool emptyPasses);
    static void ShowInt(PF_TextControl* field, int value);
    static void ShowFloat(PF_TextControl* field, float value);

    // The controls' column: opened with spacing 2, each field below its label.
    static void OpenColumn(PF_LayoutView* layout);
    static void AddLabel(PF_LayoutView* layout, const char* request);
    static PF_TextControl* AddField(PF_LayoutView* layout, const char* labelRequest, unsigned int fieldType);
    // Keys a value at `frame` and shows it as the channel's current value there.
    static void StoreAt(AnimVal& channel, int frame, float value);
    static void StoreAt(AnimColor& channel, int frame, rgb_color value);
    // A colour swatch with alpha, sending `message`, that also reports while the
    // picker is open.
    static PF_ColorSwatch* NewSwatch(rgb_color colour, int message);
    // Evaluates the working copy at the drawing layer's current frame.
    void EvaluateWorkingCopy();
    // Runs the dialog (gone afterwards); OK marks the document modified.
    static void Run(StyleDlog* dialog, ZavoDoc* doc);

    ZavoDoc* fDoc;
    PF_String fActionName;  // the drawing layer's action at construction
    PF_String fDocPath;     // the document's file
    rgb_color fColor;       // the sample shape's colour
    rgb_color fBackColor;   // alpha 0
    float fLineWidth;       // pixels; below 0.000001, or a frame height or more, the sample is filled
    M_ShapeStyle* fStyle;   // the working copy; not owned
    bool fPreviewing = false;
    PF_View* fPreviewView = nullptr;  // in the layout
    PF_BaseImage fPreviewImage;
    PF_BaseImage fScratchImage;
    M_ShapeStyle* fTargetStyle = nullptr;  // not owned

private:
    void StartPreviewing();
    float SampleLineWidth() const;  // 0: the sample is filled
    void RenderPreview(int width, int height);
    void DrawSample(XGraphics& g, int width, int height);
    void DrawPreviewFrame();
    void RestoreTarget();
    // Forgets the edited effect once its finder no longer answers it.
    void RefindTarget();

    std::unique_ptr<M_ShapeStyle> fTargetBackup;
    std::function<M_ShapeStyle*()> fTargetFinder;  // empty: the target stays
    std::unique_ptr<XGraphics> fGraphics;  // the preview's drawing context
    PF_BaseImage fSampleImage;             // the coloured sample shape, drawn once
    PF_Point fSampleSize;
    StyleDlog* fOuterRunning = nullptr;
};
