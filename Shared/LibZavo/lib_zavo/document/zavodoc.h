#pragma once

#include <memory>
#include <vector>

class PF_IoStream;
class ZavoLayer;

// The animation document. So far only what opening a legacy text document
// through a stream needs: the ordered list of top-level layers and the
// load-failure flag. A document holding layers of kinds that cannot be read
// yet fails to load.
class ZavoDoc {
public:
    // Reads a legacy text document from the stream. A failure sets fLoadError
    // and leaves its message in the stream's error text; nothing is thrown. The
    // flag is not used.
    ZavoDoc(PF_IoStream* stream, bool unused);
    ~ZavoDoc();
    ZavoDoc(const ZavoDoc&) = delete;
    ZavoDoc& operator=(const ZavoDoc&) = delete;

    int CountLayers() const { return static_cast<int>(fLayers.size()); }
    // A top-level layer; null and a console line for an index out of range.
    ZavoLayer* Layer(int i) const;

    bool fLoadError = false;
    int fLegacyVersion = 56;  // format version of the legacy text last read

private:
    void LoadFromStream(PF_IoStream* stream);
    bool ReadVersion(PF_IoStream* stream, bool* seen);
    bool ReadLayer(PF_IoStream* stream);

    std::vector<std::unique_ptr<ZavoLayer>> fLayers;  // top-level layers in list order
};
