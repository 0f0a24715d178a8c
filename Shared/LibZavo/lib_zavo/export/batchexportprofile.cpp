#include "batchexportprofile.h"

#include "exportqueueprofile.h"

#include "pf_error.h"
#include "pf_jsonreader.h"

#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

bool IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

void SetError(PF_Error** error, int code, const char* reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason);
}

// The current object's members in file order, each as the text the reader
// makes of it: null, objects and arrays give the empty text. A member given
// twice applies twice, the later value last. A name holding a null byte is
// none of the configuration's, though its part before the null may read so.
void ReadItemMembers(const PF_JSONReader& reader, ItemRenderOptions& item)
{
    reader.readMembersAsText([&](const std::string& name, const PF_String& text) {
        if (name.find('\0') != std::string::npos)
            return;
        if (name == "docPath")
            item.fDocPath = PF_Path(text);
        else
            item.fConfig.Set(PF_String(name.c_str()), text);
    });
}

// False when the member is there but is no text.
bool ReadTextMember(const PF_JSONReader& reader, const char* name, PF_Path& out)
{
    if (reader.readValue(name, out, false))
        return true;
    const std::vector<std::string> keys = reader.keysMatchingPattern(name);
    return std::find(keys.begin(), keys.end(), name) == keys.end();
}

}  // namespace

bool BatchExportProfile::Read(PF_Error** error)
{
    if (fPath.IsEmpty() || !IsFile(fPath.Buffer())) {
        SetError(error, PF_JSONReader::kErrUnreadableFile, "the export profile is not a file");
        return false;
    }
    PF_JSONReader reader;
    if (!reader.loadFile(fPath.Buffer(), error))
        return false;
    bool tooMany = false;
    const bool read = reader.readRoot(
        [&] {
            // Both must be text when present; the access record has no use here.
            PF_Path access;
            if (!ReadTextMember(reader, "exportDir", fExportDir) || !ReadTextMember(reader, "exportDir_Sec", access)) {
                SetError(error, PF_JSONReader::kErrTypeMismatch, "the export folder is not text");
                return false;
            }
            // A missing array is no failure; one of another kind ends the walk.
            (void)reader.readArray("Items", false, [&](unsigned int index) {
                if (index >= ExportQueueProfile::kMostItems) {
                    tooMany = true;
                    return;
                }
                auto item = std::make_unique<ItemRenderOptions>();
                if (reader.readObject(true, [&] {
                        ReadItemMembers(reader, *item);
                        return true;
                    }))
                    fItems.push_back(std::move(item));
            });
            return true;
        },
        error);
    if (read && tooMany) {
        SetError(error, PF_JSONReader::kErrTooLarge, "the export profile lists more items than a queue holds");
        return false;
    }
    return read;
}

// Each item's lines are made apart and gathered in one growing buffer: a
// long profile is not copied again for every line.
PF_String BatchExportProfile::Text() const
{
    std::string text = "{\r\t\"exportDir\": ";
    text += RenderOptionsConfig::QuotedJSON(PF_String(fExportDir.Buffer())).Buffer();
    text += ",\r\t\"Items\": [\r";
    for (size_t i = 0; i < fItems.size(); ++i) {
        PF_String item("\t\t{\r\t\t\t\"docPath\": ");
        item += RenderOptionsConfig::QuotedJSON(PF_String(fItems[i]->fDocPath.Buffer()));
        item += ",\r";
        fItems[i]->fConfig.WriteValues(item, 3, true);
        item += i + 1 < fItems.size() ? "\t\t},\r" : "\t\t}";
        text += item.Buffer();
    }
    text += "\r\t]\r}";
    return PF_String(text.c_str());
}

bool BatchExportProfile::Write(PF_Error** error) const
{
    if (fPath.IsEmpty()) {
        SetError(error, -6, "the export profile has no path");
        return false;
    }
    if (!Text().WriteToFile(fPath.Buffer(), true)) {
        SetError(error, -7, "the export profile could not be written");
        return false;
    }
    return true;
}
