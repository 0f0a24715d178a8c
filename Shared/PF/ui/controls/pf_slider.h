#pragma once
#include "pf_basewidget.h"

#include <vector>

// The integer slider: a thin (or fat) track with a round thumb dragged
// between a minimum and a maximum, with optional tick marks and snapping to
// them (always, or while Option is held). Horizontal left to right, or
// vertical top to bottom.
class PF_Slider : public PF_BaseWidget {
public:
    PF_Slider(int length, bool vertical, bool showTicks, int messageId, unsigned int followFlags);
    ~PF_Slider() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    // A message may carry a new range under SliderMinValueKey and SliderMaxValueKey.
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // Clamped to the range, then snapped to the ticks when they are shown and
    // snapping is on or Option is held in the window's last event.
    void SetValue(int value, bool redraw, bool notify);
    int Value() const { return fValue; }
    int PreviousValue() const { return fPreviousValue; }
    void SetRange(int minimum, int maximum);  // moves the value in; no notification
    int Minimum() const { return fMinimum; }
    int Maximum() const { return fMaximum; }
    void SetConstantMessages(bool constant) { fConstantMessages = constant; }
    void SetFatSlider(bool fat) { fFatSlider = fat; }
    void SetNumTicks(int ticks) { fNumTicks = ticks; }
    int GetNumTicks() const { return fNumTicks; }
    void SetShowTicks(bool show);
    bool GetShowTicks() const { return fShowTicks; }
    void SetSnapToTicks(bool snap);  // snaps the current value at once
    bool GetSnapToTicks() const { return fSnapToTicks; }
    int ThumbLength() const { return fThumbLength; }
    // The value a press at `where` gives, clamped to the range.
    int ValueAtPoint(PF_Point where) const;
    // The value on the tick grid nearest to `value`, counted from the minimum
    // and clamped to the range; `value` itself without ticks to snap to.
    int SnappedValue(int value) const;

    static PF_String SliderMinValueKey;  // "SliderMinValueKey"
    static PF_String SliderMaxValueKey;  // "SliderMaxValueKey"

private:
    bool OptionHeld() const;
    int Clamped(long long value) const;
    long long Range() const { return static_cast<long long>(fMaximum) - fMinimum; }
    void TrackFromPointer(PF_Point where);
    PF_Rect TrackRect() const;
    void DrawTicks(PF_Graphics* graphics, const PF_Rect& track) const;
    void DrawTrack(PF_Graphics* graphics, PF_Rect track) const;
    void DrawFace(PF_Graphics* graphics) const;  // ticks and track
    PF_Rect ThumbRect() const;
    void DrawThumb(PF_Graphics* graphics, const PF_Rect& thumb) const;
    std::vector<int> FaceKey() const;
    std::vector<int> ThumbKey() const;

    bool fVertical;
    bool fShowTicks;
    bool fConstantMessages = true;
    bool fFatSlider = false;
    bool fSnapToTicks = false;
    int fPreviousValue = 1;
    int fThumbLength;
    int fMessageId;
    int fMinimum = 1;
    int fMaximum = 10;
    int fValue = 1;
    int fNumTicks = 0;  // tick intervals wanted; 0: one a unit
    // The face and the thumb drawn once over transparency and composited on
    // every redraw at pixel scale 1, until what they show changes.
    PF_BaseImage fFaceImage, fThumbImage;
    std::vector<int> fFaceKey, fThumbKey;
};
