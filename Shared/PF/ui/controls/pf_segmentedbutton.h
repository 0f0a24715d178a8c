#pragma once
#include "pf_basewidget.h"
#include "pf_stopwatch.h"

// A row of up to 64 adjoining segments drawn as one rounded button, one of
// them selected; each shows an image or its text. A click on another segment
// selects it and sends the message. The press clock tells a long press from a
// click.
class PF_SegmentedButton : public PF_BaseWidget {
public:
    static constexpr int kMaxSegments = 64;

    PF_SegmentedButton(int messageId, int unused, unsigned int followFlags);
    ~PF_SegmentedButton() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;
    PF_Message* PreviousValueForKey(const char* key) override;
    PF_BaseWidget* Clone() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseExitedWnd() override;
    // Selects a segment from the program; sends nothing.
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void RedrawMe(PF_Graphics* graphics) override;

    // A new segment (the image record is copied, its pixels stay the
    // caller's; no pixels: a text segment). Ignored past 64 segments.
    void AddImage(const PF_image* image, const char* text);
    // The segment under x, -1 for none or a disabled one.
    int SegmentAt(int x) const;
    int Value() const { return fValue; }
    int PreviousValue() const { return fPreviousValue; }
    int SegmentCount() const { return fCount; }
    int SegmentWidth(int index) const { return fWidths[index]; }
    float PressSeconds() { return fPressClock.ElapsedTime(); }

    bool fSegmentEnabled[kMaxSegments];

private:
    void SetValue(int value, bool redraw, bool notify);
    int SegmentLeft(int index) const;
    // The segment whose columns hold x, enabled or not; -1 past the last.
    int SegmentIndexAt(int x) const;

    int fValue = 0;
    int fPressedSegment = -1;
    int fPreviousValue = 0;
    int fCount = 0;
    int fWidths[kMaxSegments] = {};
    PF_String fTexts[kMaxSegments];
    PF_image fImages[kMaxSegments];
    int fMessageId;
    bool fPressedInside = false;
    PF_Stopwatch fPressClock;
};
