/*
 * Base behaviour for media files: it owns the streams, tracks one current stream of each type and
 * holds the output bitmap. Choosing a current video stream disconnects the old one, sizes the
 * bitmap from the new stream's info and then connects it. The options string is split once, in the
 * constructor, into a map that the Option overloads read and convert on demand. Writing, frame
 * access and sample reading are stubs here that return false or zero unless a derived class
 * overrides them.
 */
#include "gvmediafile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#include "gvmediaaudiostream.h"
#include "gvmediaplugin.h"
#include "gvmediapreset.h"
#include "gvmediavideostream.h"

namespace {

// Index -1 stands for the current stream. When nothing is selected, current is -1 as well, which
// becomes a huge unsigned number and yields null.
template <typename Stream>
Stream* StreamAt(const std::vector<std::unique_ptr<Stream>>& streams, long index, long current) {
    if (index == -1)
        index = current;
    // Compared unsigned, so every other negative index lies beyond the count.
    return static_cast<unsigned long>(index) < streams.size() ? streams[static_cast<size_t>(index)].get() : nullptr;
}

// Owns the given stream before its type is known, so a refused one is destroyed on return. A null
// pointer fails the cast too and gives -1. Otherwise the result is the new stream's index, 0 for
// the first.
template <typename Stream, typename Given>
long AppendStream(std::vector<std::unique_ptr<Stream>>& streams, Given* given) {
    std::unique_ptr<Given> owned(given);
    auto* ours = dynamic_cast<Stream*>(owned.get());
    if (!ours)
        return -1;
    // Ownership moves to the list here; without the release both would delete the stream.
    owned.release();
    streams.emplace_back(ours);
    return static_cast<long>(streams.size()) - 1;
}

// A null name from the localisation hook matches nothing.
bool NameMatches(const std::string& text, const char* name) {
    return name && text == name;
}

}  // namespace

GVMediaFile::GVMediaFile(const char* fileName, const char* options) : fFileName(fileName) {
    ParseOptions(GVString(options));
}

// Defined here, where the stream types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
GVMediaFile::~GVMediaFile() = default;

// Walked once from the front: cutting the remaining text off at every pair took
// time growing with the square of a long string's length.
void GVMediaFile::ParseOptions(const GVString& options) {
    const std::string& text = options.str();
    for (size_t at = 0;;) {
        const size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            break;
        // With "3/640/7/high" the first pass has slash 1 and next 5, stores "640" under 3 and
        // resumes at 6. The second finds no further slash, stores "high" under 7 and moves to the
        // end of the text, which stops the loop.
        const size_t next = text.find('/', slash + 1);
        const GVString idText(text.substr(at, slash - at));
        const std::string value = text.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        at = next == std::string::npos ? text.size() : next + 1;
        // A pair with an unreadable or out-of-range id, or with an empty value, is skipped and the
        // walk goes on. A repeated id overwrites, so its last non-empty value wins.
        unsigned long id = 0;
        if (idText.Len() > 0 && idText.ToULong(&id) && !value.empty() &&
            id >= BMediaPresetOption::kFirstOptionId && id <= BMediaPresetOption::kLastOptionId)
            fOptions[static_cast<BMediaPresetOption::ePresetOptionId>(id)] = value;
    }
}

// The object deletes itself, so it must come from new and must not be touched afterwards.
void GVMediaFile::Destroy() {
    delete this;
}

bool GVMediaFile::AddAudioOutputStream(unsigned, unsigned, unsigned) {
    return false;
}

bool GVMediaFile::AddVideoOutputStream(unsigned, unsigned, unsigned) {
    return false;
}

bool GVMediaFile::AddOutputStream(E_MEDIATYPE, void*) {
    return false;
}

long GVMediaFile::AddVideoStream(BMediaVideoStream* stream) {
    return AppendStream(fVideoStreams, stream);
}

long GVMediaFile::AddAudioStream(BMediaAudioStream* stream) {
    return AppendStream(fAudioStreams, stream);
}

long GVMediaFile::NumVideoStreams() {
    return static_cast<long>(fVideoStreams.size());
}

long GVMediaFile::NumAudioStreams() {
    return static_cast<long>(fAudioStreams.size());
}

BMediaVideoStream* GVMediaFile::VideoStream(long index) {
    return StreamAt(fVideoStreams, index, fCurrentVideoStream);
}

BMediaAudioStream* GVMediaFile::AudioStream(long index) {
    return StreamAt(fAudioStreams, index, fCurrentAudioStream);
}

// A file without streams counts as valid.
bool GVMediaFile::AllStreamsValid() {
    for (const auto& stream : fAudioStreams)
        if (!stream->Valid())
            return false;
    for (const auto& stream : fVideoStreams)
        if (!stream->Valid())
            return false;
    return true;
}

void GVMediaFile::HandleNewVideoStream(long oldIndex, long newIndex) {
    // Here -1 means no stream, while VideoStream reads it as the current one.
    // SetCurrentVideoStream has already stored the new index, so without this test a first
    // selection would disconnect the very stream about to be connected.
    if (oldIndex != -1)
        if (BMediaVideoStream* old = VideoStream(oldIndex))
            old->Disconnect();
    if (newIndex == -1)
        return;
    BMediaVideoStream* stream = VideoStream(newIndex);
    if (!stream)
        return;
    const BMediaVideoStreamInfo* info = stream->Info();
    // Done before Connect, so that the output size is already set when the stream is connected.
    SetPixelFormat(info->fWidth, info->fHeight, info->fDepth, static_cast<E_CHANNELFORMAT>(eReadARGB | eWriteARGB));
    stream->Connect();
}

void GVMediaFile::HandleNewAudioStream(long oldIndex, long newIndex) {
    if (oldIndex != -1)
        if (BMediaAudioStream* old = AudioStream(oldIndex))
            old->Disconnect();
    if (newIndex == -1)
        return;
    if (BMediaAudioStream* stream = AudioStream(newIndex))
        stream->Connect();
}

void GVMediaFile::SetCurrentVideoStream(long index) {
    const long old = fCurrentVideoStream;
    fCurrentVideoStream = index;
    HandleNewVideoStream(old, index);
}

void GVMediaFile::SetCurrentAudioStream(long index) {
    const long old = fCurrentAudioStream;
    fCurrentAudioStream = index;
    HandleNewAudioStream(old, index);
}

const char* GVMediaFile::FileName() {
    return fFileName.c_str();
}

void GVMediaFile::PrepareForRender(void* context) {
    // Only the video stream receives the render context. A type with no current stream is skipped.
    if (BMediaAudioStream* audio = AudioStream(-1))
        audio->PrepareForRender(nullptr);
    if (BMediaVideoStream* video = VideoStream(-1))
        video->PrepareForRender(context);
}

void GVMediaFile::Play(unsigned long, unsigned long) {}

void GVMediaFile::Stop() {}

unsigned long GVMediaFile::OutputWidth() {
    return fOutputWidth;
}

unsigned long GVMediaFile::OutputHeight() {
    return fOutputHeight;
}

unsigned long GVMediaFile::OutputDepth() {
    return fOutputDepth;
}

BMediaFile::E_CHANNELFORMAT GVMediaFile::OutputFormat() {
    return fOutputFormat;
}

void GVMediaFile::SetPixelFormat(unsigned long width, unsigned long height, unsigned long depth,
                                 E_CHANNELFORMAT format) {
    // A bitmap of unchanged size and depth is kept, so a mere format change leaves its address and
    // contents alone. Otherwise pointers obtained from PixelData become invalid.
    const bool sameSize = fPixels && width == fOutputWidth && height == fOutputHeight && depth == fOutputDepth;
    fOutputWidth = width;
    fOutputHeight = height;
    fOutputDepth = depth;
    fOutputFormat = format;
    if (sameSize)
        return;
    DestroyBitmap();
    // The new dimensions stay recorded even when this fails; a null PixelData is then the sign
    // that there is no bitmap.
    CreateBitmap();
}

bool GVMediaFile::CreateBitmap() {
    DestroyBitmap();
    // The size comes from the file: refuse what would overflow or exhaust memory.
    if (fOutputWidth != 0 && fOutputHeight > kMaxBitmapBytes / 4 / fOutputWidth)
        return false;
    // The limit above is found by division, so the check itself cannot overflow: at width 1920 it
    // is 536870911 / 1920, and heights up to 279620 pass. With nothrow, a failed allocation gives
    // null and so false instead of an exception.
    fPixels.reset(new (std::nothrow) unsigned char[fOutputWidth * fOutputHeight * 4]);
    return fPixels != nullptr;
}

bool GVMediaFile::DestroyBitmap() {
    fPixels.reset();
    return true;
}

bool GVMediaFile::GotoFrame(int) {
    return false;
}

bool GVMediaFile::CopyFrame() {
    return false;
}

long GVMediaFile::ReadAudioSamples(long, long, void*) {
    return 0;
}

void* GVMediaFile::PixelData() {
    return fPixels.get();
}

bool GVMediaFile::SetPreset(BMediaPreset* preset) {
    // Only the pointer is kept, so the preset has to outlive its use by the file.
    fPreset = dynamic_cast<GVMediaPreset*>(preset);
    return true;
}

// Each side is filled on its own: an output of 0 by 480 and a track of 640 by 360 give 640 by 480.
// No bitmap is allocated.
void GVMediaFile::TakeOutputSizeWhereUnset(unsigned long width, unsigned long height) {
    if (fOutputWidth == 0)
        fOutputWidth = width;
    if (fOutputHeight == 0)
        fOutputHeight = height;
}

void GVMediaFile::SetFramesPerSecond(double rate) {
    fFramesPerSecond = rate;
}

bool GVMediaFile::BeginWriting() {
    return false;
}

bool GVMediaFile::WriteFrame(double, double, void*) {
    return false;
}

bool GVMediaFile::WriteSound(double, double, void*, long) {
    return false;
}

bool GVMediaFile::EndWriting() {
    return false;
}

// Stream pointers handed out earlier become invalid. A current index that was kept yields null
// until a stream is added at that position again.
void GVMediaFile::Clear() {
    DestroyBitmap();
    fVideoStreams.clear();
    fAudioStreams.clear();
}

const std::string* GVMediaFile::StoredOption(BMediaPresetOption::ePresetOptionId id) const {
    const auto found = fOptions.find(id);
    return found == fOptions.end() ? nullptr : &found->second;
}

bool GVMediaFile::Option(BMediaPresetOption::ePresetOptionId id, float& value) {
    const std::string* text = StoredOption(id);
    if (!text)
        return false;
    // Options are written with a decimal point whatever the user's locale; a text
    // that holds no number is refused.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char* end = nullptr;
    // Conversion stops at the first character that does not fit, so "29.97fps" gives 29.97. On
    // failure the caller's value is left untouched.
    const float number = strtof_l(text->c_str(), &end, cLocale);
    if (end == text->c_str())
        return false;
    value = number;
    return true;
}

// Reads a decimal integer with the same tolerance for trailing text: "640px" gives 640, while "px"
// is refused.
bool GVMediaFile::Option(BMediaPresetOption::ePresetOptionId id, unsigned long& value) {
    const std::string* text = StoredOption(id);
    if (!text)
        return false;
    char* end = nullptr;
    const long number = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str())
        return false;
    value = static_cast<unsigned long>(number);
    return true;
}

bool GVMediaFile::Option(BMediaPresetOption::ePresetOptionId id, BMediaPresetOption::ePresetOptionId& value) {
    const std::string* text = StoredOption(id);
    const BMediaPlugin::LocalizationProc proc = GVMediaPlugin::smLocalizationProc;
    if (!text || !proc)
        return false;
    void* data = GVMediaPlugin::smLocalizationData;
    // Both languages are tried for one id before the next id, so a secondary-language match on id
    // 5 beats a primary-language match on id 9. A lookup without a match calls the hook 84 times.
    for (int candidate = BMediaPresetOption::kFirstOptionId; candidate <= BMediaPresetOption::kLastOptionId;
         ++candidate) {
        const auto optionId = static_cast<BMediaPresetOption::ePresetOptionId>(candidate);
        if (NameMatches(*text, proc(data, optionId, BMediaPlugin::eLanguagePrimary)) ||
            NameMatches(*text, proc(data, optionId, BMediaPlugin::eLanguageSecondary))) {
            value = optionId;
            return true;
        }
    }
    return false;
}
