// The audio layer in both document forms: its JSON keys and its legacy text block.
#include "audiolayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <cstring>

namespace {

constexpr const char* kSourceFile = "lib_zavo/audiolayer";

// The indent goes in first, so this suits the start of a line only. The text brings its own line
// end, which lets "audio_file " stay open for the path that follows.
void Line(PF_IoStream* stream, const char* text)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, text);
}

}  // namespace

// ---- JSON ----------------------------------------------------------------------------------

void AudioLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "AudioLayer");
    SaveCommon(writer);
    writer.writeValue("audio_text", fAudioText.Buffer());
}

// The path is stored twice, as a file reference and as plain text, and LoadCommon tries them in
// that order. A key renamed here has to be renamed there too.
void AudioLayer::SaveCommon(ZavoDocWriter& writer)
{
    writer.writeKey("audio_fileref");
    writer.writePath(fAudioPath);
    writer.writeValue("audio_path", fAudioPath);
    writer.writeValue("spatial_positioning", fSpatialPositioning);
    writer.writeKey("audio_level");
    fAudioLevel.Save(writer, true, false);
    writer.writeKey("audio_jump");
    fJumpToFrame.Save(writer, true, false);
}

bool AudioLayer::LoadSelf(const ZavoDocReader& reader)
{
    // The path has to be read and located before SetAudioFile below can use it.
    LoadCommon(reader, true);
    // Keys pasted from a long sound would decode it anew on every paste.
    if (!reader.fKeysOnly)
        SetAudioFile(fAudioPath.Buffer(), false, true, nullptr);
    // Older files store an empty dialogue as a JSON null.
    const char* text = nullptr;
    reader.readNullableValue("audio_text", text, true);
    fAudioText = PF_String(text ? text : "");
    return true;
}

// `required` governs the positioning flag, the level and the jump channel; the path keys are
// optional either way. Grant and path are cleared first, so an object with neither path key leaves
// an empty path instead of the previous sound's.
void AudioLayer::LoadCommon(const ZavoDocReader& reader, bool required)
{
    ReleaseGrant();
    fAudioPath = PF_Path();
    if (!reader.readPath("audio_fileref", fAudioPath, false, false))
        reader.readValue("audio_path", fAudioPath, false, false);
    PF_String bookmark;  // older files' sandbox grant: nothing to resolve it in
    reader.readValue("audio_bookmark", bookmark, false);
    reader.readValue("spatial_positioning", fSpatialPositioning, required);
    reader.readObject("audio_level", required, [&] { fAudioLevel.Load(reader, true, false); });
    reader.readObject("audio_jump", required, [&] { fJumpToFrame.Load(reader, true, false); });
    // The search comes after both path keys were tried, so it works on whichever path was found.
    const PF_String base = MediaSearchDocumentPath(reader.fDocPath);
    ZavoGlobals::LocateMissingMedia(fAudioPath, base.Buffer(), fDoc);
}

// ---- Legacy text ---------------------------------------------------------------------------

void AudioLayer::SaveAudioKeywords(PF_IoStream* stream)
{
    // The leading # makes Load skip this whole line as a comment.
    Line(stream, "### audio layer values\n");
    Line(stream, "audio_file ");
    stream->WritePath(fAudioPath.Buffer());
    ChannelTextIo::WriteText(stream, "\n");
    Line(stream, "spatial_positioning ");
    ChannelTextIo::WriteText(stream, fSpatialPositioning ? "true\n" : "false\n");
    Line(stream, "audio_level\n");
    fAudioLevel.Save(stream, true, false);
    Line(stream, "audio_jump\n");
    fJumpToFrame.Save(stream, true, false);
}

// The dialogue text is written here and not in SaveAudioKeywords, which matches the `withText`
// switch of LoadAudioKeyword. Load finds values by keyword, so it does not depend on this order.
void AudioLayer::Save(PF_IoStream* stream)
{
    Line(stream, "{\n");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    SaveAudioKeywords(stream);
    Line(stream, "audio_text \n");
    stream->WriteQuoteString(fAudioText.Buffer());
    ChannelTextIo::LevelDown(stream);
    Line(stream, "}\n");
}

// A stream on disk gives its own path even when the layer has a document; other streams fall back
// to the document's path, or to an empty string without one.
PF_String AudioLayer::LegacySearchBase(PF_IoStream* stream) const
{
    if (stream->IsDiskFile())
        return PF_String(stream->Path());
    return fDoc ? PF_String(fDoc->Path()) : PF_String();
}

// A block overwrites only what its keywords name, so scripts, metadata and actions from before the
// load are dropped here.
void AudioLayer::ResetForLoad()
{
    PrepGenerics();
    ClearActions();
    fCurrentAction = PF_String();
}

// The two results are separate: false means that a read failed, while true with `handled` false
// means that the word belongs to someone else. With `withText` off, "audio_text" is such a word.
bool AudioLayer::LoadAudioKeyword(PF_IoStream* stream, const char* word, bool withText, bool* handled)
{
    *handled = true;
    if (std::strcmp(word, "audio_file") == 0)
        return stream->ReadPath(&fAudioPath, false) || CHANNEL_READ_ERROR(stream);
    if (std::strcmp(word, "spatial_positioning") == 0)
        return ChannelTextIo::ReadBool(stream, &fSpatialPositioning) || CHANNEL_READ_ERROR(stream);
    if (std::strcmp(word, "audio_level") == 0)
        return fAudioLevel.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
    if (std::strcmp(word, "audio_jump") == 0)
        return fJumpToFrame.Load(stream, true, false) || CHANNEL_READ_ERROR(stream);
    if (withText && std::strcmp(word, "audio_text") == 0)
        return stream->ReadQuoteString(&fAudioText) || CHANNEL_READ_ERROR(stream);
    *handled = false;
    return true;
}

bool AudioLayer::Load(PF_IoStream* stream)
{
    ResetForLoad();
    ReleaseGrant();
    fAudioPath = PF_Path();
    char word[256];
    for (;;) {
        if (!stream->ReadString(sizeof word, word))
            return CHANNEL_READ_ERROR(stream);
        if (std::strcmp(word, "{") == 0)
            continue;
        // An empty word ends the block just as "}" does, so data that stops between two keywords
        // still loads.
        if (word[0] == '\0' || std::strcmp(word, "}") == 0)
            break;
        if (word[0] == '#') {
            stream->SkipLine();
            continue;
        }
        // The audio keywords get the first try and the base class receives only the words they
        // leave.
        bool handled = false;
        if (!LoadAudioKeyword(stream, word, true, &handled))
            return false;
        if (!handled && !LoadGeneric(stream, word))
            return false;
    }
    // This waits for the end of the block because "audio_file" may stand anywhere in it. Locating
    // comes before SetAudioFile, so the sound is set from the path the search settled on.
    const PF_String base = LegacySearchBase(stream);
    ZavoGlobals::LocateMissingMedia(fAudioPath, base.Buffer(), fDoc);
    SetAudioFile(fAudioPath.Buffer(), false, true, nullptr);
    return true;
}
