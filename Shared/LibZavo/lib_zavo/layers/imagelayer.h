#pragma once

#include "audiolayer.h"

// A layer that shows a picture or a movie (whose sound it plays as an audio
// layer does). So far what the layer factory and the document need.
class ImageLayer : public AudioLayer {
public:
    ImageLayer();
    static ZavoLayer* newImageLayer();  // owned by the caller

    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_IMAGE; }
    void SaveSelf(ZavoDocWriter& writer) override;
    bool LoadSelf(const ZavoDocReader& reader) override;
    bool IsMovieLayer() const { return fIsMovie; }

    bool fIsMovie = false;  // shows a movie rather than a still picture

protected:
    ImageLayer(const ImageLayer& other) = default;
};
