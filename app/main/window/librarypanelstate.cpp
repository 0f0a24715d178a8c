/*
 * Builds the library panel's starting setup from two sources: the disclosed paths in a JSON state
 * file, and the split stored as text in the preferences. A state file that is missing, too large
 * or unreadable gives no paths. DefaultSplit uses neither source and works from the panel's
 * measurements alone.
 */
#include "librarypanelstate.h"

#include "pf_jsonreader.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "pf_string.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The order of the panel's sorted string lists.
int Compare(const PF_String& a, const PF_String& b)
{
    const PF_String* first = &a;
    const PF_String* second = &b;
    return PF_String::CompareStrings(&first, &second);
}

void ReadDisclosedPaths(const PF_Path& stateFile, std::vector<PF_String>& paths)
{
    struct stat status;
    // The size is checked before reading, so an oversized file is never loaded.
    if (stat(stateFile.Buffer(), &status) != 0 || status.st_size > LibraryPanelState::kMaxStateFileBytes)
        return;
    PF_String text;
    if (!text.ReadFromFile(stateFile.Buffer()))
        return;
    PF_JSONReader reader;
    if (!reader.load(text.Buffer(), std::strlen(text.Buffer()), nullptr))
        return;
    const bool read = reader.readRoot(
        [&] {
            reader.readArray("DisclosedPaths", false, [&](unsigned int) {
                PF_String path;
                // An entry that does not read as a string is skipped, and the others are kept.
                if (reader.readValue(path, false))
                    paths.push_back(path);
            });
            return true;
        },
        nullptr);
    // Paths gathered before a failure are dropped, so a broken file never gives half a list.
    if (!read)
        paths.clear();
}

// The stored text is read as a number the way "%f" reads it, but always in
// the C locale; a share of the whole is held to 0..100.
bool ParseSplit(const char* text, double& value)
{
    const std::optional<double> read = PF_NumberText::ReadTypedDouble(text);
    if (!read)
        return false;
    value = std::clamp(*read, 0.0, 100.0);
    return true;
}

}  // namespace

LibraryPanelSetup LibraryPanelState::Read(const PF_Path& stateFile, const PF_Message* prefs)
{
    LibraryPanelSetup setup;
    ReadDisclosedPaths(stateFile, setup.disclosedPaths);
    // std::unique removes only neighbouring duplicates, so the paths must first be sorted by the
    // same comparison.
    std::sort(setup.disclosedPaths.begin(), setup.disclosedPaths.end(),
              [](const PF_String& a, const PF_String& b) { return Compare(a, b) < 0; });
    const auto same = [](const PF_String& a, const PF_String& b) { return Compare(a, b) == 0; };
    setup.disclosedPaths.erase(std::unique(setup.disclosedPaths.begin(), setup.disclosedPaths.end(), same),
                               setup.disclosedPaths.end());
    if (prefs && prefs->HasKey(kSplitKey))
        setup.hasStoredSplit = ParseSplit(prefs->GetString(kSplitKey).Buffer(), setup.storedSplit);
    return setup;
}

double LibraryPanelState::DefaultSplit(int height, int previewMinHeight, int divider)
{
    if (height <= 0)
        return 0.0;
    // The percentage left above the preview, its divider and 10 more units: height 400, preview
    // 100 and divider 6 give 284 / 4 = 71.
    return (height - previewMinHeight - divider - 10) / (height / 100.0);
}
