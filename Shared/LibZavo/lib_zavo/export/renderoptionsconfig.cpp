/*
 * Moves render settings between three forms: ZavoRenderOptions, the members of
 * RenderOptionsConfig, and JSON text. Tables that pair a key with a member pointer drive most of
 * the copying, parsing and writing. Reading runs from the folder listing through ReadConfigFile to
 * Set, one key at a time in a fixed order. Writing runs through WriteValues, whose lines Write
 * wraps in braces and saves at the path. A comp choice is held as index, name and ID together, and
 * ApplyToZavoRenderOptions matches these against the comp lists it is given.
 */
#include "renderoptionsconfig.h"

#include "pf_arraylist.h"
#include "pf_filelister.h"
#include "pf_jsonreader.h"
#include "pf_stringlist.h"
#include "zavoexportformat.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <span>

namespace {

// The switches a configuration shares by name with the render options
// (the multithreading switch is spelt differently and handled apart).
struct SharedSwitch {
    const char* fKey;
    bool RenderOptionsConfig::*fConfig;
    bool ZavoRenderOptions::*fOptions;
};

// InitWithRenderOptions and ApplyToZavoRenderOptions both walk this table, so one row serves both
// directions. A new switch also needs a row in a BoolKey table to be written and parsed, and an
// entry in kReadOrder to be read back from a file.
constexpr SharedSwitch kSharedSwitches[] = {
    {"antialiasing", &RenderOptionsConfig::antialiasing, &ZavoRenderOptions::antialiasing},
    {"shapeEffects", &RenderOptionsConfig::shapeEffects, &ZavoRenderOptions::shapeEffects},
    {"layerEffects", &RenderOptionsConfig::layerEffects, &ZavoRenderOptions::layerEffects},
    {"halfSize", &RenderOptionsConfig::halfSize, &ZavoRenderOptions::halfSize},
    {"halfFps", &RenderOptionsConfig::halfFps, &ZavoRenderOptions::halfFps},
    {"reducedParticles", &RenderOptionsConfig::reducedParticles, &ZavoRenderOptions::reducedParticles},
    {"renderMutedChannels", &RenderOptionsConfig::renderMutedChannels, &ZavoRenderOptions::renderMutedChannels},
    {"extraImageQuality", &RenderOptionsConfig::extraImageQuality, &ZavoRenderOptions::extraImageQuality},
    {"useNTSCColors", &RenderOptionsConfig::useNTSCColors, &ZavoRenderOptions::useNTSCColors},
    {"dontPremultiply", &RenderOptionsConfig::dontPremultiply, &ZavoRenderOptions::dontPremultiply},
    {"variableWidths", &RenderOptionsConfig::variableWidths, &ZavoRenderOptions::variableWidths},
    {"animGIF_dithering", &RenderOptionsConfig::animGIF_dithering, &ZavoRenderOptions::animGIF_dithering},
    {"animGIF_transparency", &RenderOptionsConfig::animGIF_transparency, &ZavoRenderOptions::animGIF_transparency},
    {"animGIF_frameDifferencing", &RenderOptionsConfig::animGIF_frameDifferencing,
     &ZavoRenderOptions::animGIF_frameDifferencing},
    {"overwriteExistingFiles", &RenderOptionsConfig::overwriteExistingFiles,
     &ZavoRenderOptions::overwriteExistingFiles},
    {"exportEntireAnimation", &RenderOptionsConfig::exportEntireAnimation, &ZavoRenderOptions::exportEntireAnimation},
};

// The member pointer is applied to an object as this->*fMember, which lets one loop in Set or
// WriteValues serve every row. IntKey and TextKey work the same way for their types.
struct BoolKey {
    const char* fKey;
    bool RenderOptionsConfig::*fMember;
};
struct IntKey {
    const char* fKey;
    int RenderOptionsConfig::*fMember;
};
struct TextKey {
    const char* fKey;
    PF_String RenderOptionsConfig::*fMember;
};

// The switches in file order: those before the GIF colour count, then those after it.
constexpr BoolKey kSwitchesBeforeColours[] = {
    {"antialiasing", &RenderOptionsConfig::antialiasing},
    {"shapeEffects", &RenderOptionsConfig::shapeEffects},
    {"layerEffects", &RenderOptionsConfig::layerEffects},
    {"halfSize", &RenderOptionsConfig::halfSize},
    {"halfFps", &RenderOptionsConfig::halfFps},
    {"reducedParticles", &RenderOptionsConfig::reducedParticles},
    {"renderMutedChannels", &RenderOptionsConfig::renderMutedChannels},
    {"extraImageQuality", &RenderOptionsConfig::extraImageQuality},
    {"useNTSCColors", &RenderOptionsConfig::useNTSCColors},
    {"dontPremultiply", &RenderOptionsConfig::dontPremultiply},
    {"variableWidths", &RenderOptionsConfig::variableWidths},
};
constexpr BoolKey kSwitchesAfterColours[] = {
    {"animGIF_dithering", &RenderOptionsConfig::animGIF_dithering},
    {"animGIF_transparency", &RenderOptionsConfig::animGIF_transparency},
    {"animGIF_frameDifferencing", &RenderOptionsConfig::animGIF_frameDifferencing},
    {"overwriteExistingFiles", &RenderOptionsConfig::overwriteExistingFiles},
    {"enableMultiThreading", &RenderOptionsConfig::enableMultiThreading},
};
// Kept apart from the two groups because WriteValues places it after the text values, just before
// the frame range; Set treats it as a group of one.
constexpr BoolKey kEntireAnimation = {"exportEntireAnimation", &RenderOptionsConfig::exportEntireAnimation};

// Only Set uses this table. WriteValues spells these keys out itself to put them in their places,
// so a new number must be added there and to kReadOrder too.
constexpr IntKey kIntKeys[] = {
    {"startFrame", &RenderOptionsConfig::startFrame},
    {"endFrame", &RenderOptionsConfig::endFrame},
    {"animGIF_numColors", &RenderOptionsConfig::animGIF_numColors},
    {"exportLayerCompIndex", &RenderOptionsConfig::exportLayerCompIndex},
};

// exportLayerCompID has no row here because Set must also adjust the comp index when that key
// arrives.
constexpr TextKey kTextKeys[] = {
    {"outputFormatName", &RenderOptionsConfig::outputFormatName},
    {"mediaPluginOptions", &RenderOptionsConfig::mediaPluginOptions},
    {"exportLayerCompName", &RenderOptionsConfig::exportLayerCompName},
};

// The order in which a file's keys are read. The comp keys come last so that a
// profile block's full comp choice overrides "exportAllLayerComps", and the ID
// last of them so that an ID of "20000" wins over any index.
constexpr const char* kReadOrder[] = {
    "extraImageQuality", "layerEffects", "halfSize", "halfFps", "outputFormatName", "mediaPluginOptions",
    "exportEntireAnimation", "startFrame", "endFrame", "antialiasing", "shapeEffects", "reducedParticles",
    "renderMutedChannels", "useNTSCColors", "dontPremultiply", "variableWidths", "animGIF_numColors",
    "animGIF_dithering", "animGIF_transparency", "animGIF_frameDifferencing", "overwriteExistingFiles",
    "exportAllLayerComps", "exportLayerCompIndex", "exportLayerCompName", "exportLayerCompID",
    "enableMultiThreading",
};

// The decimal integer at the start of the text, blanks before it skipped; 0
// when there is none. Values beyond the int range saturate.
int LeadingInt(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // A sign of its own, as "%d" takes it: "+-5" holds no number.
    if (*text == '+' && *++text == '-')
        return 0;
    long long value = 0;
    const char* end = text + strlen(text);
    // from_chars accepts neither leading blanks nor a plus sign, which is why both are stepped
    // over first. It stops at the first character that does not fit: "12px" gives 12, "7.9" gives
    // 7 and "abc" reports an error that ends as 0.
    const auto [stop, problem] = std::from_chars(text, end, value);
    // On overflow from_chars leaves value untouched, so the sign character has to choose the
    // limit.
    if (problem == std::errc::result_out_of_range)
        return *text == '-' ? INT_MIN : INT_MAX;
    if (problem != std::errc())
        return 0;
    (void)stop;
    // Catches what fits in long long but not in int: 3000000000 becomes INT_MAX.
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The value is inserted as it stands, so a text must already have passed through QuotedJSON.
void AddLine(PF_String& text, int indent, const char* key, const PF_String& value, bool last)
{
    for (int i = 0; i < indent; ++i)
        text += '\t';
    text += '"';
    text += key;
    text += "\": ";
    text += value;
    // JSON allows no comma after an object's last member, so the caller must mark the line that
    // closes the block.
    if (!last)
        text += ',';
    text += '\r';
}

PF_String BoolText(bool value)
{
    return value ? "true" : "false";
}

PF_String IntText(int value)
{
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
    // adds no terminating zero, hence the explicit length given to Set.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    PF_String text;
    text.Set(digits, static_cast<int>(result.ptr - digits));
    return text;
}

// A null list or an index outside it gives an empty text, so an ID list shorter than the name list
// yields a comp without an ID instead of a read past the end.
const char* StringAt(const PF_StringList* list, int index)
{
    return list && index >= 0 && index < list->Count() ? (*list)[index] : "";
}

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Only a lower-case "json" extension counts: the path class lower-cases its
// extensions, so the name is looked at directly.
bool HasConfigExtension(const char* name)
{
    // The last dot decides, so "a.json.bak" is refused.
    const char* dot = strrchr(name, '.');
    return dot && strcmp(dot + 1, "json") == 0;
}

// The member's value as text, or false when it is missing or holds null, an
// array or an object. The reader leaves its output alone for those, so two
// reads into different starting texts tell them from any real value.
bool ReadMemberText(const PF_JSONReader& reader, const char* key, PF_String& text)
{
    PF_String first("0");
    PF_String second("1");
    if (!reader.readValue(key, first, false))
        return false;
    (void)reader.readValue(key, second, false);
    // A member holding 5 makes both texts "5" and one holding 0 makes both "0", so they agree; an
    // untouched pair still differs as "0" and "1". On refusal the caller's text is not changed.
    if (strcmp(first.Buffer(), second.Buffer()) != 0)
        return false;
    text = first;
    return true;
}

// Returns a new configuration that the caller owns, or null when the file cannot be read, is
// empty, does not load as JSON or has no object at its root. A key that is missing or has no
// usable value never reaches Set, so its member keeps the factory default from the constructor.
RenderOptionsConfig* ReadConfigFile(const PF_Path& file)
{
    PF_String text;
    if (!text.ReadFromFile(file.Buffer()) || text.IsEmpty())
        return nullptr;
    PF_JSONReader reader;
    if (!reader.load(text.Buffer(), static_cast<size_t>(text.Length()), nullptr))
        return nullptr;
    auto config = std::make_unique<RenderOptionsConfig>();
    config->path = file;
    const bool isObject = reader.readRoot(
        [&] {
            return reader.readObject(true, [&] {
                // Asking for the keys in this list, not in the order the file holds them, makes
                // the result independent of the file's layout.
                for (const char* key : kReadOrder) {
                    PF_String value;
                    if (ReadMemberText(reader, key, value))
                        config->Set(PF_String(key), value);
                }
                return true;
            });
        },
        nullptr);
    // Ownership leaves the unique_ptr only on success; otherwise it deletes the half-filled
    // configuration.
    return isObject ? config.release() : nullptr;
}

}  // namespace

RenderOptionsConfig::RenderOptionsConfig()
{
    // Without options the values come from ZavoRenderMgr and replace the initial values in the
    // class declaration.
    InitWithRenderOptions(nullptr, nullptr, nullptr, nullptr);
}

void RenderOptionsConfig::InitWithRenderOptions(const ZavoRenderOptions* options, const PF_Path* newPath,
                                                const PF_StringList* compNames, const PF_StringList* compIDs)
{
    if (newPath)
        path = *newPath;
    // Declared outside the branch because options may point at it until the end of the method.
    ZavoRenderOptions defaults;
    if (!options) {
        ZavoRenderMgr::InitRenderOptions(&defaults);
        options = &defaults;
    }
    for (const SharedSwitch& s : kSharedSwitches)
        this->*s.fConfig = options->*s.fOptions;
    enableMultiThreading = options->enableMultithreading;
    animGIF_numColors = options->animGIF_numColors;
    startFrame = options->startFrame;
    endFrame = options->endFrame;
    mediaPluginOptions = options->mediaPluginOptions;
    outputFormatName = ZavoExportFormat::ToString(options->outputFormat);

    exportLayerCompName = "";
    exportLayerCompID = "";
    const int index = options->exportLayerCompIndex;
    if (compNames && compIDs && index >= 0 && index < compNames->Count()) {
        exportLayerCompIndex = index;
        exportLayerCompName = StringAt(compNames, index);
        exportLayerCompID = StringAt(compIDs, index);
    } else {
        // An index that the lists cannot back with a name and ID is dropped: 3 without lists
        // becomes -1, while the all-comps marker is kept.
        exportLayerCompIndex = index == kAllLayerComps ? kAllLayerComps : -1;
    }
}

void RenderOptionsConfig::ApplyToZavoRenderOptions(ZavoRenderOptions* options, bool resolveComps,
                                                   const PF_StringList* compNames,
                                                   const PF_StringList* compIDs) const
{
    if (!options)
        return;
    for (const SharedSwitch& s : kSharedSwitches)
        options->*s.fOptions = this->*s.fConfig;
    options->enableMultithreading = enableMultiThreading;
    options->animGIF_numColors = animGIF_numColors;
    options->mediaPluginOptions = mediaPluginOptions;

    // The comp index is resolved against the lists, set to the all-comps marker, or left as the
    // options had it, since a plain index says nothing without the lists it refers to.
    if (resolveComps && compNames && compIDs) {
        int index = exportLayerCompIndex;
        // -1 and the all-comps marker are choices, not places in the list, so they skip the
        // search.
        if (index != -1 && index != kAllLayerComps) {
            // A comp saved without an identifier is found by its place and name only.
            const int byID = exportLayerCompID.IsEmpty() ? -1 : compIDs->IndexOf(exportLayerCompID.Buffer());
            const bool nameStillMatches = index >= 0 && index < compNames->Count() && index < compIDs->Count() &&
                                          strcmp((*compNames)[index], exportLayerCompName.Buffer()) == 0;
            // The ID comes first because it still finds a comp that was moved or renamed. With
            // index 1, name "B" and an ID now at place 3, the result is 3. If the ID is not found,
            // 1 is kept only while entry 1 is still called "B"; otherwise the result is -1, no
            // comp.
            index = byID >= 0 ? byID : nameStillMatches ? index : -1;
        }
        options->exportLayerCompIndex = index;
    } else if (exportLayerCompIndex == kAllLayerComps) {
        options->exportLayerCompIndex = kAllLayerComps;
    }

    if (!outputFormatName.IsEmpty())
        options->outputFormat = ZavoExportFormat::FromString(outputFormatName.Buffer());
}

PF_String RenderOptionsConfig::Name() const
{
    return path.IsEmpty() ? PF_String() : path.BaseName();
}

void RenderOptionsConfig::Set(const PF_String& key, const PF_String& value)
{
    const char* k = key.Buffer();
    using Switches = std::span<const BoolKey>;
    for (Switches group : {Switches(kSwitchesBeforeColours), Switches(kSwitchesAfterColours),
                           Switches(&kEntireAnimation, 1)}) {
        for (const BoolKey& b : group) {
            if (strcmp(k, b.fKey) == 0) {
                // Only the exact text "0" clears a switch; every other text sets it, even an empty
                // one.
                this->*b.fMember = strcmp(value.Buffer(), "0") != 0;
                return;
            }
        }
    }
    for (const IntKey& n : kIntKeys) {
        if (strcmp(k, n.fKey) == 0) {
            // A text without a leading number stores 0; it does not keep the old value.
            this->*n.fMember = LeadingInt(value.Buffer());
            return;
        }
    }
    for (const TextKey& t : kTextKeys) {
        if (strcmp(k, t.fKey) == 0) {
            this->*t.fMember = value;
            return;
        }
    }
    if (strcmp(k, "exportLayerCompID") == 0) {
        exportLayerCompID = value;
        // This ID is the text form of kAllLayerComps, so the index has to follow it. Any other ID
        // leaves the index alone.
        if (strcmp(value.Buffer(), "20000") == 0)
            exportLayerCompIndex = kAllLayerComps;
    } else if (strcmp(k, "exportAllLayerComps") == 0 && strcmp(value.Buffer(), "0") != 0) {
        // ID and index change together so that they name the same choice. A value of "0" does not
        // get here and leaves an earlier comp choice in place.
        exportLayerCompID = "20000";
        exportLayerCompIndex = kAllLayerComps;
    }
}

// JSON string escaping. Control bytes without a two-character escape are
// written as \u00XX: written raw they make the file invalid JSON, and the
// configuration would vanish at the next read.
PF_String RenderOptionsConfig::QuotedJSON(const PF_String& text)
{
    const PF_String escaped = text.EscapeJSON();
    PF_String quoted("\"");
    for (int i = 0; i < escaped.Length(); ++i) {
        // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and pass the
        // control byte test below; unsigned char prevents that.
        const unsigned char c = static_cast<unsigned char>(escaped.GetAt(i));
        if (c < 0x20) {
            static const char kHex[] = "0123456789ABCDEF";
            const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            quoted.Append(unicode, sizeof unicode);
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += '"';
    return quoted;
}

void RenderOptionsConfig::WriteValues(PF_String& text, int indent, bool withCompKeys) const
{
    for (const BoolKey& b : kSwitchesBeforeColours)
        AddLine(text, indent, b.fKey, BoolText(this->*b.fMember), false);
    AddLine(text, indent, "animGIF_numColors", IntText(animGIF_numColors), false);
    for (const BoolKey& b : kSwitchesAfterColours)
        AddLine(text, indent, b.fKey, BoolText(this->*b.fMember), false);
    AddLine(text, indent, "outputFormatName", QuotedJSON(outputFormatName), false);
    AddLine(text, indent, "mediaPluginOptions", QuotedJSON(mediaPluginOptions), false);
    AddLine(text, indent, "exportEntireAnimation", BoolText(exportEntireAnimation), false);
    AddLine(text, indent, "startFrame", IntText(startFrame), false);
    AddLine(text, indent, "endFrame", IntText(endFrame), false);
    // Each branch marks exactly one line as last, so a key added at the end must take over that
    // flag.
    if (withCompKeys) {
        AddLine(text, indent, "exportLayerCompID", QuotedJSON(exportLayerCompID), false);
        AddLine(text, indent, "exportLayerCompIndex", IntText(exportLayerCompIndex), false);
        AddLine(text, indent, "exportLayerCompName", QuotedJSON(exportLayerCompName), true);
    } else {
        // A single comp is not recorded in this form: index 3 is written as false, just like -1.
        AddLine(text, indent, "exportAllLayerComps", BoolText(exportLayerCompIndex == kAllLayerComps), true);
    }
}

int RenderOptionsConfig::Write() const
{
    if (path.IsEmpty())
        return kErrNoPath;
    PF_String text("{\r");
    WriteValues(text, 1, false);
    text += "}\r";
    return text.WriteToFile(path.Buffer(), true) ? kWriteOK : kErrWriteFailed;
}

void RenderOptionsConfig::ReadConfigsInDirectory(const PF_Path& folder, PF_ArrayList& list)
{
    if (folder.IsEmpty() || !IsFolder(folder.Buffer()))
        return;
    PF_FileLister lister(folder.Buffer(), false);
    while (const char* name = lister.GetNextFile()) {
        PF_Path file(folder);
        // Append changes the path in place, so each name starts from a fresh copy of the folder.
        file.Append(name);
        if (!HasConfigExtension(name) || IsFolder(file.Buffer()))
            continue;
        // A file that cannot be read as a configuration is skipped and the others still load.
        if (RenderOptionsConfig* config = ReadConfigFile(file))
            list.Add(config);
    }
}
