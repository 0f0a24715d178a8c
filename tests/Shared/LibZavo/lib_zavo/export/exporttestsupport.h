#pragma once
// Layers and readers for the tests of the document and layer exports.

#include "mesh3dtestsupport.h"
#include "pf_iostream.h"
#include "pf_memstream.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <set>
#include <string>

// A leaf layer that writes a fixed piece for the export types it is given:
// an HTML5 object with its class name, the shared members and its tag, an SVG
// rectangle, or a comment line for the other text formats.
class PieceLayer : public ZavoLayer {
public:
    PieceLayer(const char* name, std::set<int> types) : fTypes(std::move(types)) { SetName(name); }
    ZavoLayer* Clone() const override { return new PieceLayer(*this); }
    int LayerType() const override { return LT_NOTE; }
    bool SupportsExportType(int type) override { return fTypes.count(type) > 0; }
    void Export(PF_IoStream* stream, int type, PF_Message& options) override
    {
        ++fExports;
        if (fSilent)
            return;
        if (type == ET_HTML5) {
            Write(stream, "{\"_pfType_\":");
            stream->WriteJSQuoteString("PieceLayer");
            Write(stream, ",\\\n");
            ExportGenerics(stream, type, options);
            Write(stream, "\"tag\":");
            stream->WriteJSQuoteString(Name());
            Write(stream, "}");
        } else if (type == ET_SVG) {
            Write(stream, "<rect id=\"" + std::string(Name()) + "\" width=\"1\" height=\"1\"/>\n");
        } else {
            Write(stream, "# " + std::string(Name()) + "\n");
        }
    }

    std::set<int> fTypes;
    bool fSilent = false;  // supports its types but writes nothing
    int fExports = 0;

private:
    PieceLayer(const PieceLayer&) = default;
    static void Write(PF_IoStream* stream, const std::string& text)
    {
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
    }
};

inline std::string ExportText(ZavoDoc& doc, int type, PF_Message* options)
{
    PF_MemStream stream;
    stream.OpenWrite(1024);
    doc.Export(&stream, type, options);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// The system's Python, which starts faster than a version manager's shim.
inline std::string Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The document JSON of an HTML5 script as Python's json reads it, re-written
// sorted with ASCII escapes; or the reason it does not read, which starts
// with "FAILED".
inline std::string EmbeddedJSON(const TempFolder& folder, const std::string& script)
{
    const std::string path = folder.Write("export.js", script);
    const std::string command = Python() + " '" + ZAVO_SOURCE_DIR +
                                "/tests/Shared/LibZavo/lib_zavo/export/html5_docstr.py' '" + path + "'";
    if (RunQuiet(command) != 0)
        return "FAILED " + Output(command);
    std::string json = Output(command);
    while (!json.empty() && json.back() == '\n')
        json.pop_back();
    return json;
}
