#pragma once

#include "m_shapestyle.h"
#include "pf_path.h"

#include <memory>
#include <vector>

// What the two texture effects share: the picture's file, the sandbox access to
// it and how the picture fills the shape.
class SS_TextureFile : public M_ShapeStyle {
public:
    ~SS_TextureFile() override;

    const char* Path(PF_SecureAccess** access) override;
    // Null empties the path; the access object goes.
    void SetPath(const char* path) override;
    // Whether the file lies outside the folder, compared by whole path
    // components (/a/bc is not inside /a/b); any file for a null folder.
    bool ReferencesMediaOutsideDir(const char* folder) override;
    // Forgets the loaded picture or movie; the next draw loads the file afresh.
    void ResetMedia();

    PF_Path fTexturePath;
    std::unique_ptr<PF_SecureAccess> fTextureAccess;  // sandbox access to the file, or null
    int fFillMode = 0;                                // 0 tile; 1 once (stretched or not repeated)
    // The loaded picture (a still, or the current movie frame) and the movie
    // reader; a cache of the file, never stored (ss_texturefile_p.h).
    struct Media;
    std::unique_ptr<Media> fMedia;

protected:
    SS_TextureFile();

    // The file, a copy of the access object and the fill mode of `other`.
    void CopyFileOf(const SS_TextureFile& other);
    // The legacy text's quoted file and fill mode.
    void SaveFile(PF_IoStream* stream);
    [[nodiscard]] bool LoadFile(PF_IoStream* stream);
    // The JSON members: the file reference under `key`, the plain path and the fill mode.
    void SaveFile(ZavoDocWriter& writer, const char* key);
    void LoadFile(const ZavoDocReader& reader, const char* key);
    // A file gone from its place may be found beside the document.
    void LocateFile(const char* documentPath, ZavoDoc* doc);

    // The media operations of the image texture: the file is reported, copied
    // and described like any other media of the document.
    void AddMediaUsed(PF_StringList* list);
    bool GatherFile(ZavoDoc* doc, const char* folder, const std::vector<PF_Path>& keep, bool unique);
    void DescribeFile(std::vector<PF_Message>* list);
};
