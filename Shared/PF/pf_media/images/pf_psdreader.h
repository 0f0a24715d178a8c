#pragma once
#include "pf_path.h"   // held by value
#include "pf_rect.h"   // held by value
#include "ytpsd.h"     // the record callers read

#include <cstddef>
#include <memory>
#include <vector>

class PF_BaseImage;
class PF_PsdLayerIdentifier;

// Reads layered Photoshop files (version 1, 8 bits per channel, RGB or indexed):
// the layer records with their bounds, blend modes, opacities, flags, layer ids and
// groups, and the pixels of one layer at a time, and the flattened picture of
// 8 and 16 bits a sample. Between Open and destruction callers may read
// fPSD->fLayerCount and fPSD->fLayers.
class PF_PsdReader {
public:
    static constexpr int kOK = 0;
    static constexpr int kErrUnreadable = -5;
    static constexpr int kErrCMYK = -20;
    static constexpr int kErrBitmap = -21;
    static constexpr int kErrGrayscale = -22;
    static constexpr int kErrMultichannel = -23;
    static constexpr int kErrDuotone = -24;
    static constexpr int kErrLab = -25;
    static constexpr int kErrNoSuchLayer = -26;
    // A layer's full name, its folders' names and its own joined by "/", is held
    // to this many bytes: a file is refused whose folders nest so deep that their
    // names would give the layers inside them names of megabytes.
    static constexpr size_t kLongestFullName = 4096;
    // And all of them together, which are kept with the file's records, to this.
    static constexpr size_t kMostFullNameBytes = 16 * 1024 * 1024;

    PF_PsdReader();
    ~PF_PsdReader();
    PF_PsdReader(const PF_PsdReader&) = delete;
    PF_PsdReader& operator=(const PF_PsdReader&) = delete;

    // Parses the header and every layer record, keeping the file open for ReadLayer.
    [[nodiscard]] int Open(const char* path);
    void Close() { fPSD->Close(); }

    // The name with bytes of 128 and above as "?" and "|", "/", "~" as "-";
    // empty for an index outside the layers.
    PF_String LayerName(int index) const;
    // The enclosing groups' names and the layer's own, joined by "/".
    PF_String FullLayerName(int index) const;
    // FullLayerName of every layer, in one pass over the records: a file of
    // thousands of layers names them all without walking the records per layer.
    std::vector<PF_String> FullLayerNames() const;
    // The layer the identifier names (refreshing the identifier), or -1.
    int IdentifierToIndex(PF_PsdLayerIdentifier& identifier);
    // The layer at depth 32, one column and row larger than its bounds; `trim`
    // crops it to its visible pixels widened by 8. 0, -5 or -26; -5 for every
    // layer with pixels of a file of 16 or 32 bits a sample.
    [[nodiscard]] int ReadLayer(int index, PF_BaseImage* image, bool trim);

    // What ReadLayer makes of a layer, known without making it.
    struct LayerExtent {
        int width = 0, height = 0;  // the image read without trimming
        PF_Rect visible;            // FindNonTransparentBounds of that image
        int trimmedWidth = 0, trimmedHeight = 0;
    };
    // Measures a layer from its transparency and mask alone, stepping over its
    // colour channels with the checks ReadLayer makes of them, so that it fails
    // exactly where ReadLayer would. 0, -5 or -26.
    [[nodiscard]] int MeasureLayer(int index, LayerExtent* extent);

    // Whether ReadMerged reads this file's flattened picture: 8 or 16 bits a
    // sample, raw or run-length.
    bool CanReadMerged() const;
    // Whether the file's flattened picture is of 32-bit floating-point red,
    // green and blue whose samples all lie within the file, for FreeImage to
    // read and tone-map.
    bool HoldsWholeFloatingPointMerged();
    // The flattened picture at depth 32, the first channel after the colour
    // ones as its transparency (opaque without one). 0, -5 or -1 (no memory).
    [[nodiscard]] int ReadMerged(PF_BaseImage* image);

    // For image loading: splits a path in the layer form "file*identifier*" and,
    // for a Photoshop file, resolves the identifier (`identifier` wins over the
    // text in the path and receives the refreshed text form). `file` gets the
    // file part, `index` the layer to read or -1 for the flattened picture.
    // 0, or the reader's failure code.
    static int ResolveLayerPath(const char* path, PF_String* identifier, PF_Path* file, int* index);
    // Opens the file and reads one layer of it.
    static int ReadLayerOfFile(const char* file, int index, PF_BaseImage* image, bool trim);

    std::unique_ptr<ytPSD> fPSD;
    PF_Path fPath;
    int fIDsUnique = -1;  // -1 unknown, 0 no, 1 every layer has its own id

private:
    bool Parse();
    bool ParseHeader();
    bool SkipImageResources();
    bool ParseLayerRecord(ytPSDLayer& layer);
    bool ParseAdditionalInfo(ytPSDLayer& layer, int64_t extraEnd);
    bool SkipChannelData(ytPSDLayer& layer);
    bool FullNamesFitTheirBound() const;
    bool HoldsEightBitLayers() const;
    bool LayerIDsAreUnique();
    int ColorModeFailure() const;
    const ytLayerRecords::Lookup& LayerLookup() const;
};
