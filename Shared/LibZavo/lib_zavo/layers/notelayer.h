#pragma once

#include "zavolayer.h"

// A note shown on the canvas while editing and never rendered. So far what
// the layer factory needs: the text with its defaults and the JSON object.
class NoteLayer : public ZavoLayer {
public:
    // A note reading "Empty note.", shown only while editing.
    static ZavoLayer* newNoteLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_NOTE; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;

    PF_String fText;

protected:
    NoteLayer() = default;
    NoteLayer(const NoteLayer& other) = default;
};
