#pragma once

#include "m_shapestyle.h"
#include "pf_path.h"

#include <memory>

// What the two texture effects share: the picture's file, the sandbox access to
// it and how the picture fills the shape.
class SS_TextureFile : public M_ShapeStyle {
public:
    ~SS_TextureFile() override;

    const char* Path(PF_SecureAccess** access) override;
    // Null empties the path; the access object goes.
    void SetPath(const char* path) override;

    PF_Path fTexturePath;
    std::unique_ptr<PF_SecureAccess> fTextureAccess;  // sandbox access to the file, or null
    int fFillMode = 0;                                // 0 tile; 1 once (stretched or not repeated)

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
};
