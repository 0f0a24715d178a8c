#pragma once
#include "zavowndparts.h"

class PF_Message;
class PF_Path;

// What the library panel remembers between runs, as the window reads it when
// it builds the panel: the expanded folders from the panel's state file and
// the share of the content pane from the user preferences.
class LibraryPanelState {
public:
    static constexpr const char* kStateFileName = "LibraryState.json";
    static constexpr const char* kSplitKey = "LibraryContentPreviewSplitPos";
    // Far more than the paths of every folder a library shows; a larger file
    // is not read, so that opening the panel never waits on it.
    static constexpr long long kMaxStateFileBytes = 16LL << 20;

    // A missing or unreadable state file, or one that is no JSON text, gives
    // no expanded folders; so does a "DisclosedPaths" that is no array, and a
    // file larger than kMaxStateFileBytes.
    static LibraryPanelSetup Read(const PF_Path& stateFile, const PF_Message* prefs);
    // The content pane's share, in percent, of a split `height` pixels high
    // when none is stored: the preview keeps its minimum height, the divider
    // and 10 pixels.
    static double DefaultSplit(int height, int previewMinHeight, int divider);
};
