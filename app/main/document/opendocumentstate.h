#pragma once
#include "pf_path.h"
#include "pf_string.h"

#include <array>

// What the document window keeps of an open document's view while the
// document is open, beside the part the document itself stores: the tool,
// the focused viewport, each viewport's display quality and tracing image,
// and the layers panel's filter and column. Invalid until the first save of
// the view state.
class OpenDocumentState {
public:
    static constexpr int kViewports = 4;

    OpenDocumentState();  // made now: fOpenTime is the current time

    bool fValid = false;
    double fOpenTime = 0.0;  // seconds
    PF_String fToolName;
    int fFocusView = 0;  // -1: none
    bool fFBXPreviewMode = false;
    std::array<unsigned int, kViewports> fViewQualityFlags{};
    std::array<bool, kViewports> fViewTracingOn{};
    std::array<PF_Path, kViewports> fViewTracingImage;
    int fLayerFilterKind = -1;  // the kind fLayerFilterText is a value of
    PF_String fLayerFilterText;
    bool fLayerFilterToggle = false;
    PF_String fLayerColumnID;
};
