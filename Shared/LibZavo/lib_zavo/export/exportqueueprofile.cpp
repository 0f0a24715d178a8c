#include "exportqueueprofile.h"

#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavoexportformat.h"

#include <sys/stat.h>

namespace {

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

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

}  // namespace

bool ExportQueueProfile::Load(PF_Error** error)
{
    if (fPath.IsEmpty() || !IsFile(fPath.Buffer())) {
        SetError(error, PF_JSONReader::kErrUnreadableFile, "the export profile is not a file");
        return false;
    }
    PF_JSONReader reader;
    if (!reader.loadFile(fPath.Buffer(), error))
        return false;
    bool tooMany = false;
    const bool itemsRead = reader.readRoot(
        [&] {
            return reader.readArray("Items", true, [&](unsigned int index) {
                if (index >= kMostItems) {
                    tooMany = true;
                    return;
                }
                auto item = std::make_unique<ExportQueueProfileItem>();
                const bool isObject = reader.readObject(true, [&] {
                    item->Read(reader);
                    return true;
                });
                if (isObject)
                    fItems.push_back(std::move(item));
            });
        },
        error);
    if (!itemsRead)
        return false;
    if (tooMany) {
        SetError(error, PF_JSONReader::kErrTooLarge, "the export profile lists more items than a queue holds");
        return false;
    }
    // The batch exporter's output folder, when it still exists, takes every
    // output. Text only, as every path member; one relative to where the
    // process runs names the folder found, as the outputs must be absolute.
    PF_Path folder;
    if (reader.readRoot([&] { return reader.readValue("exportDir", folder, false); }, nullptr))
        fExportDir = folder;
    if (!fExportDir.IsEmpty())
        fExportDir.AbsolutePath();
    if (!fExportDir.IsEmpty() && IsFolder(fExportDir.Buffer())) {
        for (auto& item : fItems) {
            // Without a document name the join would name the folder itself,
            // and the output would land beside it.
            if (item->fDocPath.Name().IsEmpty())
                continue;
            PF_Path output = fExportDir;
            output.Append(item->fDocPath.Name().Buffer());
            item->fOptions.savePath = ZavoExportFormat::CorrectPathForFormat(output, item->fOptions.outputFormat);
        }
    }
    return true;
}

void ExportQueueProfile::WriteTo(PF_JSONWriter& writer) const
{
    writer.startObject();
    writer.writeKey("Items");
    writer.startArray();
    for (const auto& item : fItems)
        item->Write(writer);
    writer.endArray();
    writer.endObject();
}

PF_String ExportQueueProfile::Text() const
{
    PF_JSONWriter writer(true);
    WriteTo(writer);
    return PF_String(writer.text());
}

// Written without the file stream, whose own alert would name a failure that
// the exporter names once more.
bool ExportQueueProfile::Save(PF_Error** error) const
{
    PF_JSONWriter writer(true);
    WriteTo(writer);
    if (!writer.check(error))
        return false;
    if (fPath.IsEmpty() || !PF_String(writer.text()).WriteToFile(fPath.Buffer(), true)) {
        SetError(error, PF_JSONWriter::kErrWriteFailed, "the export profile could not be written");
        return false;
    }
    return true;
}
