#pragma once
#include "pf_menu.h"

class ExportPresetMenu;

// The kinds of output an export makes: image sequence, video, animated GIF
// and SVG, with ids counted from the first id given. It keeps a preset menu
// in step with the kind checked in it and maps a format name back to the
// kind that owns it.
class ExportFormatMenu : public PF_Menu {
public:
    ExportFormatMenu(const char* title, int firstID);

    // Refills `presets` for the checked kind and checks its first preset (PNG
    // for image sequences); with no kind checked, Video is checked and
    // filled. Null does nothing.
    void UpdatePresetMenu(ExportPresetMenu* presets);
    // The id of the kind whose presets hold a format of that name.
    int GetFormatMessageIDForPresetName(const char* name) const;

    int ImageSequenceID() const { return fImageSequenceID; }
    int VideoID() const { return fVideoID; }
    int AVIReservedID() const { return fReservedID1; }
    int AnimatedGIFID() const { return fAnimatedGIFID; }
    int SVGID() const { return fSVGID; }

private:
    void BuildVideoPresets(ExportPresetMenu* presets, int checked);

    int fImageSequenceID;
    int fVideoID;
    int fReservedID1;  // no item carries the three reserved ids
    int fReservedID2;
    int fReservedID3;
    int fAnimatedGIFID;
    int fSVGID;
};

// Exact, case-sensitive equality; null counts as the empty text.
bool IsPresetNameEqual(const char* a, const char* b);
