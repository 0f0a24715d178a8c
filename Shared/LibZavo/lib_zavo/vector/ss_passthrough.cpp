#include "ss_passthrough.h"

#include "pf_rapidjson_p.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <string>

namespace {

// Replays a parsed JSON text into the document writer event by event, so the
// object takes the writer's layout (compact or indented) and its number format.
class WriterReplay {
public:
    explicit WriterReplay(ZavoDocWriter& writer) : fWriter(writer) {}

    bool Null() { return fWriter.writeNull(), true; }
    bool Bool(bool value) { return fWriter.write(value), true; }
    bool Int(int value) { return fWriter.write(value), true; }
    bool Uint(unsigned value) { return fWriter.write(value), true; }
    bool Int64(int64_t value) { return fWriter.write(static_cast<long long>(value)), true; }
    bool Uint64(uint64_t value) { return fWriter.write(static_cast<double>(value)), true; }
    bool Double(double value) { return fWriter.write(value), true; }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return fWriter.write(std::string(text, length).c_str()), true;
    }
    bool StartObject() { return fWriter.startObject(), true; }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        return fWriter.writeKey(std::string(text, length).c_str()), true;
    }
    bool EndObject(rapidjson::SizeType) { return fWriter.endObject(), true; }
    bool StartArray() { return fWriter.startArray(), true; }
    bool EndArray(rapidjson::SizeType) { return fWriter.endArray(), true; }

private:
    ZavoDocWriter& fWriter;
};

}  // namespace

SS_Passthrough::SS_Passthrough(int styleID) : fStyleID(styleID), fObjectText("{}") {}

M_ShapeStyle* SS_Passthrough::Clone() const
{
    SS_Passthrough* copy = new SS_Passthrough(fStyleID);
    copy->fObjectText = fObjectText;
    return copy;
}

bool SS_Passthrough::Load(PF_IoStream*, const char*, const char*, ZavoDoc*)
{
    return false;
}

bool SS_Passthrough::Save(PF_IoStream*, const char*, ZavoDoc*)
{
    return false;
}

void SS_Passthrough::Load(const ZavoDocReader& reader, const char*, const char*, ZavoDoc*)
{
    fObjectText = reader.currentValueText();
}

void SS_Passthrough::Save(ZavoDocWriter& writer, const char*)
{
    // The text came from the document reader's own output, so it always parses;
    // the iterative parse keeps a deep value off the call stack.
    rapidjson::StringStream input(fObjectText.Buffer());
    rapidjson::Reader parser;
    WriterReplay replay(writer);
    parser.Parse<rapidjson::kParseIterativeFlag>(input, replay);
}
