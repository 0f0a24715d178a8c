/*
 * Turns colours, points, file paths and messages into JSON on top of PF_JSONWriter. An empty
 * fDocPath marks an in-memory writer and changes the output: messages then carry their what code,
 * and paths are not shortened against a document folder. Numbers in item texts are converted only
 * when printing them gives back the same text; other texts go out as strings.
 */
#include "zavodocwriter.h"

#include "pf_message.h"
#include "pf_point.h"
#include "pf_rgbcolor.h"
#include "zavodocrecord.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The comma expression stores the value and then returns true. Only these exact spellings count,
// so "True" stays text.
bool IsBooleanText(const std::string& text, bool& value)
{
    if (text == "TRUE" || text == "true")
        return value = true, true;
    if (text == "FALSE" || text == "false")
        return value = false, true;
    return false;
}

// Only the text the integer prints as: "007" or "+7" stay text.
bool IsIntegerText(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text and fit a long long; "12px", an empty text and twenty
    // nines all fail here.
    if (failure != std::errc() || stop != end)
        return false;
    // "-0" is parsed as 0 and prints as "0", so it stays text as well.
    return std::to_string(value) == text;
}

std::string SixDecimals(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so the conversion cannot run out of room.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// A "%f" text whose value survives the trip through a saved float: read back, the
// item prints the same six decimals.
bool IsFloatText(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // from_chars also accepts "inf" and "nan", which JSON numbers cannot express.
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return false;
    // "0.100000" passes both tests. "1234567.100000" fails the second, because the nearest float
    // is 1234567.125, and stays a string.
    return SixDecimals(value) == text && SixDecimals(double(float(value))) == text;
}

} // namespace

ZavoDocWriter::ZavoDocWriter(bool) : PF_JSONWriter(false) {}

ZavoDocWriter::ZavoDocWriter(PF_JSONSink* record) : PF_JSONWriter(record) {}

ZavoDocWriter::ZavoDocWriter(ZavoDocRecord* record, LayerRecords) : PF_JSONWriter(record), fRecord(record) {}

void ZavoDocWriter::writeRecord(std::shared_ptr<const ZavoDocRecord> value)
{
    // fRecord is used unchecked, so callers ask ReusesLayerRecords first.
    writeSunk([&](PF_JSONSink&) { fRecord->link(std::move(value)); });
}

ZavoDocWriter::ZavoDocWriter(const char* path, const ZavoDocPathResolver* resolver, bool indented)
    : PF_JSONWriter(indented), fDocPath(path)
{
    if (resolver)
        fResolver = *resolver;
}

namespace {

// `folder` leads `path` up to a folder boundary.
bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // For the folder "/a/b", "/a/b/c" is inside but "/a/bc" is not: the character after the prefix
    // must be a slash unless the folder ends with one.
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

} // namespace

void ZavoDocWriter::writePath(const PF_Path& path)
{
    const PF_Path folder = fDocPath.Parent();
    const bool addsProject = !fDocPath.IsEmpty();
    // The document's folder joins the sources just for this call and is taken out at the end, so
    // fResolver is left without it between calls.
    if (addsProject)
        fResolver.addSource(folder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
    std::string stored = path.Buffer();
    std::string relativeTo = "Absolute";
    if (!stored.empty()) {
        for (const ZavoDocPathResolver::Source& source : fResolver.fSources) {
            if (!IsInside(stored, source.fFolder.Buffer()))
                continue;
            // With the source folder "/p", "/p/img/a.png" becomes "/img/a.png" and then
            // "img/a.png". A leftover leading slash would make it look absolute.
            stored.erase(0, size_t(source.fFolder.Length()));
            if (!stored.empty() && stored.front() == '/')
                stored.erase(0, 1);
            relativeTo = source.fName.Buffer();
            break;
        }
    }
    startObject();
    PF_JSONWriter::writeValue("relativeTo", relativeTo.c_str());
    writeKey("path");
    writeFileName(stored.c_str());
    endObject();
    if (addsProject)
        fResolver.removeSource(folder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
}

void ZavoDocWriter::writeValue(const char* key, const PF_Path& path)
{
    std::string text = path.Buffer();
    const std::string folder = fDocPath.Parent().Buffer();
    const std::string parent = path.Parent().Buffer();
    // The slash added to the folder keeps "/p2/a.png" from counting as inside "/p". The erase also
    // takes that slash, so "/p/a.png" is stored as "a.png".
    if (!text.empty() && text.front() == '/' && !fDocPath.IsEmpty() && !folder.empty() &&
        (parent == folder || parent.compare(0, folder.size() + 1, folder + "/") == 0))
        text.erase(0, folder.size() + 1);
    if (key)
        writeKey(key);
    writeFileName(text.c_str());
}

void ZavoDocWriter::writeValue(const char* key, unsigned int value)
{
    writeKey(key);
    write(value);
}

void ZavoDocWriter::writeValue(const char* key, const rgb_color& color)
{
    writeKey(key);
    startObject();
    writeValue("r", int(color.r));
    writeValue("g", int(color.g));
    writeValue("b", int(color.b));
    writeValue("a", int(color.a));
    endObject();
}

void ZavoDocWriter::writeValue(const char* key, const PF_Point& point)
{
    writeKey(key);
    startObject();
    writeValue("x", point.x);
    writeValue("y", point.y);
    endObject();
}

void ZavoDocWriter::writeItem(const PF_Message& message)
{
    startObject();
    if (fDocPath.IsEmpty())
        writeValue("what", message.fWhat);
    for (int index = 0; index < message.CountKeys(); ++index) {
        // Names and texts are written whole, double quotes too: JSON escapes them.
        const char* name = message.GetKeyName(index);
        if (const PF_Message* nested = message.GetMessage(name)) {
            writeKey(name);
            writeItem(*nested);
            continue;
        }
        const char* found = message.FindText(name);
        const std::string text = found ? found : "";
        bool boolean = false;
        long long integer = 0;
        double decimal = 0.0;
        writeKey(name);
        // The order matters: integers are tried before floats, and those within 32 bits go out as
        // int. "5" becomes an integer, "5.000000" a decimal, and a missing or empty text falls
        // through to a string.
        if (IsBooleanText(text, boolean))
            write(boolean);
        else if (IsIntegerText(text, integer) && integer >= INT32_MIN && integer <= INT32_MAX)
            write(int(integer));
        else if (IsIntegerText(text, integer))
            write(integer);
        else if (IsFloatText(text, decimal))
            write(decimal);
        else
            write(text.c_str());
    }
    endObject();
}
