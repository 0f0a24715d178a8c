#pragma once
#include "pf_baseimage.h"
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_textalignment.h"

#include <string>
#include <vector>

class PF_Font;
class PF_Graphics;
struct PF_image;

// The drawing calls of the timeline panel on one PF_Graphics, optionally
// written to a draw log as one text line per call ("line 10 4 10 20 #a0b0c0ff"),
// so that tools and tests can read what was drawn without comparing pixels.
// Coordinates are the graphics object's logical pixels. Not owned: the
// graphics object and the log.
class TimelineCanvas {
public:
    TimelineCanvas(PF_Graphics* g, std::vector<std::string>* log) : fG(g), fLog(log) {}

    PF_Graphics* Graphics() const { return fG; }
    std::vector<std::string>* Log() const { return fLog; }
    rgb_color Color() const { return fColor; }

    void SetColor(rgb_color color);
    void SetPenWidth(int width);
    void SetSmoothing(bool on);
    void SetClip(PF_Rect r);
    void Line(float x1, float y1, float x2, float y2);
    void FillRect(PF_Rect r);
    void FrameRect(PF_Rect r);  // four one-pixel edges
    void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    void FillOval(PF_Rect r);
    void FillRoundedRect(PF_Rect r, int radius);
    void FrameRoundedRect(PF_Rect r, int radius);
    void GradientFill(PF_Rect r, int radius, rgb_color from, rgb_color to);
    // Text in the current colour: in a rectangle, or from the point (x, y).
    void Text(const char* text, PF_Font* font, PF_Rect r, PF_textAlignment h, PF_textAlignment v);
    void TextAt(const char* text, PF_Font* font, int x, int y, PF_textAlignment h, PF_textAlignment v);
    // `name` says which image it is in the log ("mute_channel_on"; with a
    // number, "key 13").
    void Image(const PF_image* image, int x, int y, const char* name, int number = -1);
    // A shaded strip kept in device pixels with the colours it was drawn in.
    struct GradientStrip {
        PF_BaseImage image;
        rgb_color from{0, 0, 0, 0};
        rgb_color to{0, 0, 0, 0};
    };
    // A rectangle shaded from `from` at the top to `to` at the bottom, drawn
    // once into `strip` and copied from there while the size, scale and
    // colours stay.
    void CachedGradient(PF_Rect r, rgb_color from, rgb_color to, GradientStrip* strip);
    void Marker(float x, float y);
    void FatMarker(float x, float y, float half);

private:
    void Note(const std::string& entry) const;
    std::string ColorText() const;

    PF_Graphics* fG;
    std::vector<std::string>* fLog;
    rgb_color fColor{0, 0, 0, 255};
};
