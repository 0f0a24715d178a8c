/*
 * Stores an ordered list of unique keys, each with a text and possibly an owned sub-message, and
 * converts numbers, colours, points and the like to and from that text. Setters find or append the
 * entry and write its text; getters look the key up and parse the text into the caller's value.
 * Keys and values sit in two parallel arrays of fCapacity slots, with a hash index beside them
 * once there are many keys, and every change must keep the three in step. Save writes quoted
 * tokens, sorted by key and closed by an end line, which LoadEntries reads back, calling itself
 * for sub-messages.
 */
#include "pf_message.h"
#include "pf_messagekeys.h"

#include "pf_filestream.h"
#include "pf_memstream.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_vector2.h"
#include "pf_vector3.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Must stay above zero, since ExpandList doubles it and twice nothing makes no room.
constexpr int kInitialCapacity = 2;
// Up to this many keys a walk through them is as quick as a hash and costs no
// memory; beyond it the keys are found through an index.
constexpr int kIndexedFrom = 32;
constexpr const char* kWhatKey = PF_MessageKeys::kWhat;
constexpr const char* kSubMessageKey = PF_MessageKeys::kSubMessage;
constexpr const char* kEndKey = PF_MessageKeys::kEnd;
// Damaged or hostile text could nest sub-messages until the stack runs out;
// real messages nest a few levels.
constexpr int kMaxLoadDepth = 200;

// Whole numbers and "%f" numbers, one space between them, written as the C
// locale's printf writes them but without switching the thread's locale,
// which costs more than the writing on the event path.
class NumberWriter {
public:
    // Calls are chained on one writer: Whole(10).Whole(-3) gives "10 -3".
    NumberWriter& Whole(long long value)
    {
        Space();
        fEnd = std::to_chars(fEnd, Limit(), value).ptr;
        return *this;
    }
    // A float has at most 39 digits before the point, so with sign, point and six decimals it
    // takes 47 characters; three of them with two spaces take 143.
    NumberWriter& Fixed(double value)
    {
        Space();
        fEnd = std::to_chars(fEnd, Limit(), value, std::chars_format::fixed, 6).ptr;
        return *this;
    }
    const char* Text()
    {
        *fEnd = 0;
        return fText;
    }

private:
    void Space()
    {
        if (fEnd != fText)
            *fEnd++ = ' ';
    }
    // The last byte is kept back for the terminating zero that Text writes.
    char* Limit() { return fText + sizeof fText - 1; }

    char fText[200];  // three "%f" floats at their longest need under 150
    char* fEnd = fText;
};

// "TRUE", "True" and "1" count as true; any other text, such as "yes" or "2", is false.
bool IsTrueText(const PF_String& text)
{
    PF_String lower(text);
    lower.ToLower();
    return lower == "true" || lower == "1";
}

// Reads up to `count` integers as sscanf with "%d %d ..." does; returns how many
// were read. The values not read are left alone.
int ParseInts(const char* text, int* values, int count)
{
    // When no number can be read, `end` stays at `text` and the loop stops: "10 20" with a count
    // of 4 fills two values and returns 2.
    for (int i = 0; i < count; ++i) {
        const char* end = nullptr;
        const int value = PF_NumberText::ParseInt(text, &end);
        if (end == text)
            return i;
        values[i] = value;
        text = end;
    }
    return count;
}

// Clamps instead of casting alone, which would wrap: 300 becomes 255 where a cast would give 44,
// and -5 becomes 0.
uint8_t ColorComponent(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Together with std::equal_to<> in the map, is_transparent lets a lookup take a string_view
// without building a std::string for it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace

// Each key of the message with the place of its entry. Keys are compared as
// the C texts their entries hold, as the walk through them compares.
class PF_Message::KeyIndex {
public:
    explicit KeyIndex(const PF_Message& message)
    {
        fEntries.reserve(static_cast<size_t>(message.fCount));
        for (int i = 0; i < message.fCount; ++i)
            Add(message.fKeys[i], i);
    }

    int Find(const char* key) const
    {
        const auto found = fEntries.find(std::string_view(key));
        return found != fEntries.end() ? found->second : -1;
    }
    void Add(const PF_String& key, int index) { fEntries.emplace(key.Buffer(), index); }
    void Erase(const PF_String& key)
    {
        if (const auto found = fEntries.find(std::string_view(key.Buffer())); found != fEntries.end())
            fEntries.erase(found);
    }
    // The entry at `index` is gone and those after it moved down one place.
    void Removed(const PF_String& key, int index)
    {
        // Erasing comes first and needs the key's old text. With entries 0 to 5 and index 3
        // removed, places 4 and 5 become 3 and 4.
        Erase(key);
        for (auto& entry : fEntries)
            if (entry.second > index)
                --entry.second;
    }

private:
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> fEntries;
};

PF_Message::PF_Message() : PF_Message(0) {}

PF_Message::PF_Message(int what)
    : fWhat(what),
      fCount(0),
      fCapacity(kInitialCapacity),
      fKeys(new PF_String[kInitialCapacity]),
      fValues(new PF_MessageValue[kInitialCapacity])
{
}

// Starts with no slots, so the DeleteEntries call inside CopyEntriesFrom walks nothing before the
// arrays exist.
PF_Message::PF_Message(const PF_Message& other) : PF_Object(other), fWhat(other.fWhat), fCount(0), fCapacity(0)
{
    CopyEntriesFrom(other);
}

PF_Message::~PF_Message()
{
    DeleteEntries();
}

PF_Message& PF_Message::operator=(const PF_Message& other)
{
    if (this == &other)
        return *this;
    PF_Object::operator=(other);
    // Build the copy before dropping our own entries: `other` may be one of our sub-messages.
    PF_Message copy(other);
    DeleteEntries();
    fWhat = copy.fWhat;
    fCount = copy.fCount;
    fCapacity = copy.fCapacity;
    fKeys = std::move(copy.fKeys);
    fValues = std::move(copy.fValues);
    fIndex = std::move(copy.fIndex);
    // The arrays have moved away, so the copy must report no slots: its destructor walks fCapacity
    // of them and would go through null pointers.
    copy.fCount = 0;
    copy.fCapacity = 0;
    return *this;
}

// Copies `other`'s entries into this message, which holds none yet. The
// sub-messages wait in a list instead of being copied by recursion, so that a
// message nested however deep cannot exhaust the stack.
void PF_Message::CopyEntriesFrom(const PF_Message& other)
{
    // Each pair is a message to fill and the one it is filled from.
    std::vector<std::pair<PF_Message*, const PF_Message*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [copy, source] = pending.back();
        pending.pop_back();
        std::unique_ptr<PF_String[]> keys(new PF_String[static_cast<size_t>(source->fCapacity)]);
        std::unique_ptr<PF_MessageValue[]> values(new PF_MessageValue[static_cast<size_t>(source->fCapacity)]);
        copy->DeleteEntries();
        copy->fKeys = std::move(keys);
        copy->fValues = std::move(values);
        copy->fCapacity = source->fCapacity;
        for (int i = 0; i < source->fCount; ++i) {
            copy->fKeys[i] = source->fKeys[i];
            copy->fValues[i].fText = source->fValues[i].fText;
            if (const PF_Message* sub = source->fValues[i].fSub) {
                // The new sub-message is attached to its parent while still empty, so the parent
                // owns it from the start; its entries follow when its pair is taken from the list.
                copy->fValues[i].fSub = new PF_Message(sub->fWhat);
                pending.push_back({copy->fValues[i].fSub, sub});
            }
            copy->fCount = i + 1;
        }
        copy->RebuildIndex();
    }
}

// The sub-messages are taken out before each is deleted, so that deleting a
// message nested however deep cannot exhaust the stack either.
void PF_Message::DeleteEntries()
{
    std::vector<PF_Message*> pending;
    TakeSubMessagesInto(pending);
    while (!pending.empty()) {
        PF_Message* sub = pending.back();
        pending.pop_back();
        // Emptied of its own sub-messages first, `sub` finds none left when its destructor calls
        // DeleteEntries, so destructors never nest deeper than one level here.
        sub->TakeSubMessagesInto(pending);
        delete sub;
    }
    // Slots and their old texts stay for reuse, so whoever gets a slot from FindOrAppend must
    // write its text.
    fCount = 0;
    fIndex.reset();
}

void PF_Message::TakeSubMessagesInto(std::vector<PF_Message*>& list)
{
    // Walks all slots, not just the used ones, and leaves null behind so that no sub-message is
    // deleted twice.
    for (int i = 0; i < fCapacity; ++i) {
        if (fValues[i].fSub)
            list.push_back(std::exchange(fValues[i].fSub, nullptr));
    }
}

const char* PF_Message::ClassName() const
{
    return "PF_Message";
}

bool PF_Message::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Message") == 0 || PF_Object::IsSubClassOf(name));
}

// Gives the entry's place, or -1 for a null or unknown key. The index answers when there is one;
// otherwise the keys are compared one by one.
int PF_Message::IndexOf(const char* key) const
{
    if (!key)
        return -1;
    if (fIndex)
        return fIndex->Find(key);
    for (int i = 0; i < fCount; ++i)
        if (fKeys[i] == key)
            return i;
    return -1;
}

void PF_Message::ExpandList()
{
    // Doubling would overflow an int. The capacity then stays as it is, which callers notice by
    // fCount still being equal to fCapacity.
    if (fCapacity > INT_MAX / 2)
        return;
    const int capacity = fCapacity * 2;
    std::unique_ptr<PF_String[]> keys(new PF_String[static_cast<size_t>(capacity)]);
    std::unique_ptr<PF_MessageValue[]> values(new PF_MessageValue[static_cast<size_t>(capacity)]);
    // The texts move over with their buffers, so growing copies no text and
    // a key or text pointer into an entry stays valid.
    for (int i = 0; i < fCount; ++i) {
        keys[i].Swap(fKeys[i]);
        values[i].fText.Swap(fValues[i].fText);
        values[i].fSub = fValues[i].fSub;
        fValues[i].fSub = nullptr;
    }
    fKeys = std::move(keys);
    fValues = std::move(values);
    fCapacity = capacity;
}

// Used by the single setters; -1 means a null key or no room. A place it returns is valid until
// entries are removed or renumbered, but a pointer to the slot itself is not valid after the next
// growth.
int PF_Message::EntryFor(const char* key)
{
    if (!key)
        return -1;
    // The room grows before the lookup, so a full message grows even for an existing key.
    if (fCount == fCapacity)
        ExpandList();  // keeps the key valid should it be one of ours
    return FindOrAppend(key);
}

int PF_Message::FindOrAppend(const char* key)
{
    const int index = IndexOf(key);
    if (index >= 0)
        return index;
    // Here the list grows only for a new key, so setting existing keys in bulk never reallocates.
    if (fCount == fCapacity)
        ExpandList();  // keeps the key valid should it be one of ours
    if (fCount == fCapacity)
        return -1;
    fKeys[fCount] = key;
    const int appended = fCount++;
    // An existing index takes just the new key. The 32nd key makes the index, and RebuildIndex
    // then reads all entries, the new one included, so it is not added separately.
    if (fIndex)
        fIndex->Add(fKeys[appended], appended);
    else if (fCount >= kIndexedFrom)
        RebuildIndex();
    return appended;
}

void PF_Message::RebuildIndex()
{
    if (fCount >= kIndexedFrom)
        fIndex = std::make_unique<KeyIndex>(*this);
    else
        fIndex.reset();
}

// A null text is stored as an empty one. Only the text changes: a sub-message held under the same
// key stays.
void PF_Message::SetText(const char* key, const char* text)
{
    const int index = EntryFor(key);
    if (index >= 0)
        fValues[index].fText = text ? text : "";
}

void PF_Message::Set(const char* key, const char* text)
{
    // The text may live in this message (a value copied under another key): keep a copy.
    const PF_String copy(text);
    SetText(key, copy.Buffer());
}

void PF_Message::Set(const char* key, int value)
{
    // The text lies inside the temporary writer, which lives until the end of this statement;
    // SetText has copied it by then.
    SetText(key, NumberWriter().Whole(value).Text());
}

void PF_Message::Set(const char* key, long long value)
{
    SetText(key, NumberWriter().Whole(value).Text());
}

void PF_Message::Set(const char* key, float value)
{
    // Six decimals are kept, so 0.5 is stored as "0.500000", while 0.0000001 becomes "0.000000"
    // and reads back as zero.
    SetText(key, NumberWriter().Fixed(value).Text());
}

void PF_Message::Set(const char* key, bool value)
{
    SetText(key, value ? "TRUE" : "FALSE");
}

void PF_Message::Set(const char* key, rgb_color color)
{
    // The order red, green, blue, alpha is the one Get reads, so opaque red is "255 0 0 255".
    SetText(key, NumberWriter().Whole(color.r).Whole(color.g).Whole(color.b).Whole(color.a).Text());
}

void PF_Message::Set(const char* key, PF_Vector2 vector)
{
    SetText(key, NumberWriter().Fixed(vector.x).Fixed(vector.y).Text());
}

void PF_Message::Set(const char* key, PF_Vector3 vector)
{
    SetText(key, NumberWriter().Fixed(vector.x).Fixed(vector.y).Fixed(vector.z).Text());
}

void PF_Message::Set(const char* key, PF_Point point)
{
    SetText(key, NumberWriter().Whole(point.x).Whole(point.y).Text());
}

void PF_Message::Set(const char* key, PF_Rect rect)
{
    SetText(key, NumberWriter().Whole(rect.left).Whole(rect.top).Whole(rect.right).Whole(rect.bottom).Text());
}

void PF_Message::Set(const char* key, PF_Message* sub)
{
    // Ownership passes to this method at once: when no entry can be had, as for a null key, `sub`
    // is deleted on return.
    std::unique_ptr<PF_Message> adopted(sub);
    const int index = EntryFor(key);
    if (index < 0)
        return;
    PF_MessageValue& value = fValues[index];
    value.fText = "msg";
    // Setting the sub-message that the entry already holds must not delete it. A null `sub`
    // deletes the held one and leaves the text "msg" without a sub-message.
    if (value.fSub != sub)
        delete value.fSub;
    value.fSub = adopted.release();
}

// Gives every listed key the same text and stops at the first key for which there is no room; keys
// set before it keep the new text.
void PF_Message::SetAll(const std::vector<PF_String>& keys, const char* text)
{
    const PF_String copy(text);  // the text may live in this message
    for (const PF_String& key : keys) {
        const int entry = FindOrAppend(key.Buffer());
        if (entry < 0)
            return;
        fValues[entry].fText = copy;
    }
}

void PF_Message::SetTexts(const std::vector<PF_String>& keys, const std::vector<PF_String>& texts)
{
    // Pairs by position up to the shorter list: three keys with two texts set the first two keys
    // only.
    const size_t count = std::min(keys.size(), texts.size());
    for (size_t i = 0; i < count; ++i) {
        const int entry = FindOrAppend(keys[i].Buffer());
        if (entry < 0)
            return;
        fValues[entry].fText = texts[i];
    }
}

void PF_Message::SetPtr(const char* key, void* pointer)
{
    // The address is kept as a decimal number. The message does not own the object, and the number
    // means nothing in another process.
    Set(key, static_cast<long long>(reinterpret_cast<intptr_t>(pointer)));
}

// Points into the entry itself, so it is good only until that text changes or the entry goes; null
// when the key is missing.
const char* PF_Message::FindText(const char* key) const
{
    const int index = IndexOf(key);
    return index >= 0 ? fValues[index].fText.Buffer() : nullptr;
}

bool PF_Message::Get(const char* key, bool* value) const
{
    const int index = IndexOf(key);
    if (index < 0)
        return false;
    *value = IsTrueText(fValues[index].fText);
    return true;
}

// The result says whether the key exists, not whether a number was read. With the text "abc" it
// returns true and `value` keeps what the caller put there; the long long and float versions do
// the same.
bool PF_Message::Get(const char* key, int* value) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    const char* end = nullptr;
    const int parsed = PF_NumberText::ParseInt(text, &end);
    if (end != text)
        *value = parsed;
    return true;
}

bool PF_Message::Get(const char* key, long long* value) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    const char* end = nullptr;
    const long long parsed = PF_NumberText::ParseLongLong(text, &end);
    if (end != text)
        *value = parsed;
    return true;
}

bool PF_Message::Get(const char* key, float* value) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    const char* end = nullptr;
    const float parsed = PF_NumberText::ParseFloat(text, &end);
    if (end != text)
        *value = parsed;
    return true;
}

bool PF_Message::Get(const char* key, PF_String* value) const
{
    const int index = IndexOf(key);
    if (index < 0)
        return false;
    *value = fValues[index].fText;
    return true;
}

bool PF_Message::Get(const char* key, rgb_color* color) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    // Starting from the caller's colour keeps the components that the text lacks: "10 20" changes
    // red and green and leaves blue and alpha.
    int components[4] = {color->r, color->g, color->b, color->a};
    ParseInts(text, components, 4);
    *color = rgb_color{ColorComponent(components[0]), ColorComponent(components[1]), ColorComponent(components[2]),
                       ColorComponent(components[3])};
    return true;
}

bool PF_Message::Get(const char* key, PF_Vector2* vector) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    // Preset with the caller's values, so a component that is not parsed keeps its old value.
    float values[2] = {vector->x, vector->y};
    PF_NumberText::ParseFloats(text, values, 2);
    vector->x = values[0];
    vector->y = values[1];
    return true;
}

bool PF_Message::Get(const char* key, PF_Vector3* vector) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    float values[3] = {vector->x, vector->y, vector->z};
    PF_NumberText::ParseFloats(text, values, 3);
    vector->x = values[0];
    vector->y = values[1];
    vector->z = values[2];
    return true;
}

bool PF_Message::Get(const char* key, PF_Point* point) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    int values[2] = {point->x, point->y};
    ParseInts(text, values, 2);
    point->x = values[0];
    point->y = values[1];
    return true;
}

bool PF_Message::Get(const char* key, PF_Rect* rect) const
{
    const char* text = FindText(key);
    if (!text)
        return false;
    // As with colours, sides missing from the text keep the caller's values.
    int values[4] = {rect->left, rect->top, rect->right, rect->bottom};
    ParseInts(text, values, 4);
    rect->left = values[0];
    rect->top = values[1];
    rect->right = values[2];
    rect->bottom = values[3];
    return true;
}

// Like the other getters that return a value, it ignores the result of Get, so a missing key
// cannot be told from an empty text; use HasKey for that.
PF_String PF_Message::GetString(const char* key) const
{
    PF_String text;
    Get(key, &text);
    return text;
}

bool PF_Message::GetBool(const char* key) const
{
    bool value = false;
    Get(key, &value);
    return value;
}

int PF_Message::GetInt(const char* key) const
{
    int value = 0;
    Get(key, &value);
    return value;
}

float PF_Message::GetFloat(const char* key) const
{
    float value = 0;
    Get(key, &value);
    return value;
}

rgb_color PF_Message::GetColor(const char* key) const
{
    // The default is opaque black, so a text of only three numbers, such as "10 20 30", gives an
    // alpha of 255.
    rgb_color color{0, 0, 0, 255};
    Get(key, &color);
    return color;
}

PF_Vector2 PF_Message::GetVector2(const char* key) const
{
    PF_Vector2 vector(0, 0);
    Get(key, &vector);
    return vector;
}

PF_Vector3 PF_Message::GetVector3(const char* key) const
{
    PF_Vector3 vector(0, 0, 0);
    Get(key, &vector);
    return vector;
}

PF_Point PF_Message::GetPoint(const char* key) const
{
    PF_Point point;
    Get(key, &point);
    return point;
}

PF_Rect PF_Message::GetRect(const char* key) const
{
    PF_Rect rect;
    Get(key, &rect);
    return rect;
}

// Stores the path as ordinary text and ignores the two unnamed arguments. No access object is
// made; the caller's pointer is set to null so that it is never left undefined.
void PF_Message::SetSecurePath(const char* key, const char* path, const char*, bool, PF_SecureAccess** outAccess)
{
    Set(key, path);
    if (outAccess)
        *outAccess = nullptr;
}

bool PF_Message::GetSecurePath(const char* key, PF_Path& outPath, const char*, bool, PF_SecureAccess** outAccess) const
{
    if (outAccess)
        *outAccess = nullptr;
    return Get(key, &outPath);
}

void* PF_Message::GetPtr(const char* key) const
{
    long long address = 0;
    Get(key, &address);
    return reinterpret_cast<void*>(static_cast<intptr_t>(address));
}

// The message keeps ownership, so the pointer dies with the entry. Null for a missing key and for
// an entry that holds only text.
PF_Message* PF_Message::GetMessage(const char* key) const
{
    const int index = IndexOf(key);
    return index >= 0 ? fValues[index].fSub : nullptr;
}

// A place out of range gives an empty text, never null, as TextAt does too.
const char* PF_Message::GetKeyName(int index) const
{
    return (index >= 0 && index < fCount) ? fKeys[index].Buffer() : "";
}

const char* PF_Message::TextAt(int index) const
{
    return (index >= 0 && index < fCount) ? fValues[index].fText.Buffer() : "";
}

PF_Message* PF_Message::MessageAt(int index) const
{
    return (index >= 0 && index < fCount) ? fValues[index].fSub : nullptr;
}

bool PF_Message::HasKey(const char* key) const
{
    return IndexOf(key) >= 0;
}

bool PF_Message::RenameKey(const char* key, const char* newKey)
{
    const int index = IndexOf(key);
    if (index < 0 || !newKey)
        return false;
    // A name used by another entry is refused, which keeps keys unique; renaming an entry to its
    // own name succeeds.
    const int existing = IndexOf(newKey);
    if (existing >= 0 && existing != index)
        return false;
    // The index finds the entry by its old text, so this must come before the key is overwritten.
    // The entry keeps its place and value.
    if (fIndex)
        fIndex->Erase(fKeys[index]);
    fKeys[index] = newKey;
    if (fIndex)
        fIndex->Add(fKeys[index], index);
    return true;
}

void PF_Message::Remove(const char* key)
{
    const int index = IndexOf(key);
    if (index < 0)
        return;
    // Done while fKeys[index] still holds the removed key. The index stays even when fewer than
    // kIndexedFrom keys remain, and is still right because its places are moved down.
    if (fIndex)
        fIndex->Removed(fKeys[index], index);
    delete fValues[index].fSub;
    // Closes the gap and keeps the order: removing place 1 from a, b, c, d leaves a, c, d.
    for (int i = index; i + 1 < fCount; ++i) {
        fKeys[i] = fKeys[i + 1];
        fValues[i].fText = fValues[i + 1].fText;
        fValues[i].fSub = fValues[i + 1].fSub;
    }
    --fCount;
    fKeys[fCount] = "";
    fValues[fCount].fText = "";
    // After the shift the last slot still holds a copy of a pointer now owned one place lower, or
    // the one just deleted if the last entry was removed.
    fValues[fCount].fSub = nullptr;
}

void PF_Message::RemoveWhere(const std::function<bool(const char* key)>& drop)
{
    int kept = 0;
    for (int i = 0; i < fCount; ++i) {
        // Until RebuildIndex runs, places may have moved without the index knowing, so `drop` must
        // neither look keys up in this message nor change it.
        if (drop(fKeys[i].Buffer())) {
            delete fValues[i].fSub;
            fValues[i].fSub = nullptr;
            continue;
        }
        // Kept entries move down over dropped ones. Dropping b from a, b, c, d swaps c into place
        // 1 and d into place 2, so one pass is enough however many keys go.
        if (kept != i) {
            fKeys[kept].Swap(fKeys[i]);
            fValues[kept].fText.Swap(fValues[i].fText);
            fValues[kept].fSub = fValues[i].fSub;
            fValues[i].fSub = nullptr;
        }
        ++kept;
    }
    // The swaps have carried the dropped texts to the tail, where they are emptied.
    for (int i = kept; i < fCount; ++i) {
        fKeys[i] = "";
        fValues[i].fText = "";
    }
    fCount = kept;
    RebuildIndex();
}

// Drops all entries and sub-messages but keeps fWhat and the allocated slots.
void PF_Message::ClearKeys()
{
    DeleteEntries();
}

namespace {

void WriteText(PF_IoStream* stream, const char* text)
{
    stream->WriteBytes(text, static_cast<int>(std::strlen(text)));
}

void WriteIndent(PF_IoStream* stream)
{
    for (int i = 0; i < stream->fIndent; ++i)
        WriteText(stream, "\t");
}

// The longest start of `text` that the reader takes back, ending at a whole
// UTF-8 character.
size_t ReadableLength(const char* text, size_t length)
{
    if (length <= static_cast<size_t>(PF_IoStream::kMaxQuotedLength))
        return length;
    length = static_cast<size_t>(PF_IoStream::kMaxQuotedLength);
    // text[length] is the first byte left out. While it is a continuation byte the cut lies inside
    // a character, so it moves back: a limit between the two bytes of "é" ends before the whole
    // character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// A quoted token. Without escapes a double quote cannot be written inside a
// token, so it is left out of the output (the message keeps it). A token
// longer than the reader takes is cut: written whole, reading it would stop
// at a line break inside it and take the rest of its text for entries.
void WriteToken(PF_IoStream* stream, const char* text)
{
    // Declared out here because `text` may point into it until the token is written.
    PF_String cut;
    const size_t length = std::strlen(text);
    if (const size_t readable = ReadableLength(text, length); readable < length) {
        cut.Set(text, static_cast<int>(readable));
        text = cut.Buffer();
    }
    if (stream->fEscapes || !std::strchr(text, '"')) {
        stream->WriteQuoteString(text);
        return;
    }
    PF_String unquoted(text);
    unquoted.Trim('"');
    stream->WriteQuoteString(unquoted.Buffer());
}

} // namespace

void PF_Message::WriteEntry(PF_IoStream* stream, int index, bool withWhat) const
{
    WriteIndent(stream);
    const PF_MessageValue& value = fValues[index];
    // A sub-message is written in place of the entry's text. Its line has the marker first and the
    // entry's key second, the reverse of an ordinary entry, and its own lines follow up to its end
    // line.
    if (value.fSub) {
        WriteToken(stream, kSubMessageKey);
        WriteText(stream, "\t");
        WriteToken(stream, fKeys[index].Buffer());
        WriteText(stream, "\n");
        value.fSub->Save(stream, withWhat);
        return;
    }
    WriteToken(stream, fKeys[index].Buffer());
    WriteText(stream, "\t");
    WriteToken(stream, value.fText.Buffer());
    WriteText(stream, "\n");
}

void PF_Message::Save(PF_IoStream* stream, bool withWhat) const
{
    if (!stream)
        return;
    if (withWhat) {
        // Room for the longest int, "-2147483648", which takes 12 bytes with its terminator.
        char what[16];
        PF_NumberText::Format(what, sizeof what, "%d", fWhat);
        WriteToken(stream, kWhatKey);
        WriteIndent(stream);
        WriteToken(stream, what);
        WriteText(stream, "\n");
    }
    // Only a list of places is sorted, since the message itself must not change. The output
    // therefore does not depend on the order in which keys were set, and a message loaded from it
    // has its keys in sorted order.
    std::vector<int> order(static_cast<size_t>(fCount));
    for (int i = 0; i < fCount; ++i)
        order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return fKeys[a] < fKeys[b]; });
    for (int index : order)
        WriteEntry(stream, index, withWhat);
    WriteIndent(stream);
    // Tells the reader where this message ends, so that after a sub-message it goes on with the
    // entries of the enclosing one.
    WriteToken(stream, kEndKey);
    WriteText(stream, "\t");
    WriteToken(stream, "TRUE");
    WriteText(stream, "\n");
}

bool PF_Message::Save(const char* path) const
{
    if (!path || !*path)
        return false;
    PF_MemStream stream;
    stream.OpenWrite(1024);
    // A message without entries gives an empty file, without even an end line. The what value is
    // not written to files, also not for sub-messages.
    if (fCount > 0)
        Save(&stream, false);
    PF_String text;
    text.Set(stream.Data(), stream.FileSize());
    if (text.WriteToFile(path, true))
        return true;
    // An empty text is not counted as written, though it leaves the empty file we want.
    struct stat written;
    // The check for a regular file of size zero rules out a directory and an older file whose text
    // is still there.
    return text.IsEmpty() && stat(path, &written) == 0 && S_ISREG(written.st_mode) && written.st_size == 0;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Moves from `start` past the end of the first line that holds more than
// blanks; false when the input ends first.
bool PassDamagedLine(PF_IoStream* stream, int start)
{
    // The failed read may have run on into later lines, so the search starts again where the entry
    // began.
    stream->SetFilePos(start);
    char c = 0;
    do {
        if (!stream->ReadChar(&c))
            return false;
    } while (IsBlank(c));
    // At least one character that is not blank has been passed by now, so each damaged line moves
    // the reading forward and the caller's loop must end. A last line without a line break returns
    // false.
    while (c != '\n') {
        if (!stream->ReadChar(&c))
            return false;
    }
    return true;
}

} // namespace

// True when the message's end line was read; false when reading stopped early,
// which ends the reading of every enclosing message too.
bool PF_Message::LoadEntries(PF_IoStream* stream, int depth, bool passDamagedLines)
{
    PF_String key;
    PF_String value;
    for (;;) {
        // Remembered so that PassDamagedLine can come back to the start of this entry.
        const int start = stream->FilePos();
        if (!stream->ReadQuoteString(&key) || !stream->ReadQuoteString(&value)) {
            if (passDamagedLines && PassDamagedLine(stream, start))
                continue;
            return false;
        }
        if (key == kWhatKey) {
            const char* end = nullptr;
            const int what = PF_NumberText::ParseInt(value.Buffer(), &end);
            // A value that is not a number leaves fWhat as it was.
            if (end != value.Buffer())
                fWhat = what;
        } else if (key == kEndKey) {
            return true;
        } else if (key == kSubMessageKey) {
            // The outermost message has depth 0, so 200 levels of sub-messages are read and a
            // further one ends the whole load; entries read before it stay.
            if (depth >= kMaxLoadDepth)
                return false;
            const int entry = FindOrAppend(value.Buffer());
            if (entry < 0)
                return false;
            // The reference stays good through the nested load, which adds entries to the
            // sub-message's arrays and not to this one's.
            PF_MessageValue& held = fValues[entry];
            // A sub-message key that occurs twice keeps the later sub-message only.
            delete held.fSub;
            held.fSub = new PF_Message;
            held.fText = "msg";
            if (!held.fSub->LoadEntries(stream, depth + 1, passDamagedLines))
                return false;
        } else if (const int entry = FindOrAppend(key.Buffer()); entry >= 0) {
            // A repeated key overwrites the earlier text, so the last one in the input wins.
            fValues[entry].fText = value;
        }
    }
}

bool PF_Message::Load(PF_IoStream* stream)
{
    // Old entries go even when `stream` is null. After a false result the entries read so far
    // remain, and fWhat changes only if the input carries one.
    ClearKeys();
    return stream && LoadEntries(stream, 0, false);
}

bool PF_Message::Load(const char* path)
{
    PF_FileStream stream;
    if (stream.Open(path, "rb") != 0)
        return false;
    // The result is ignored: true means only that the file was opened. An empty file, as Save
    // writes for an empty message, thus loads as an empty message.
    Load(&stream);
    return true;
}

bool PF_Message::LoadHandEdited(const char* path)
{
    PF_FileStream stream;
    // A file that cannot be opened leaves the present entries alone, since they are cleared only
    // below.
    if (stream.Open(path, "rb") != 0)
        return false;
    ClearKeys();
    // Damaged lines are skipped inside sub-messages too, and a missing end line does not make the
    // result false.
    LoadEntries(&stream, 0, true);
    return true;
}

void PF_Message::Copy(PF_Message* source)
{
    if (!source)
        return;
    PF_MemStream stream;
    stream.OpenWrite(128);
    // The source is turned into text completely before Load clears this message, so `source` may
    // be this message or one of its sub-messages. Unlike the copy constructor, this way sorts the
    // keys and cuts texts longer than the reader takes.
    source->Save(&stream, true);
    stream.Rewind();
    Load(&stream);
}
