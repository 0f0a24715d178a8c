#pragma once

#include "m_shapestyle.h"
#include "pf_string.h"

// A shape effect this build cannot draw: it keeps its style id and its stored
// JSON object exactly, so a document passes through a load and a save without
// losing it. It has no legacy text form.
class SS_Passthrough final : public M_ShapeStyle {
public:
    explicit SS_Passthrough(int styleID);

    M_ShapeStyle* Clone() const override;
    int StyleID() const override { return fStyleID; }

    // The legacy form belongs to the effect's own kind: never readable or writable here.
    bool Load(PF_IoStream* stream, const char* name, const char* path, ZavoDoc* doc) override;
    bool Save(PF_IoStream* stream, const char* path, ZavoDoc* doc) override;
    void Load(const ZavoDocReader& reader, const char* name, const char* path, ZavoDoc* doc) override;
    void Save(ZavoDocWriter& writer, const char* path) override;

    void SetCurFrame(int, handleMuted) override {}
    bool IsPositionDependent() const override { return false; }

    const char* StoredText() const { return fObjectText.Buffer(); }

private:
    int fStyleID;
    PF_String fObjectText;  // compact JSON of the stored object; "{}" when new
};
