#pragma once
#include "pf_object.h"
#include "pf_string.h"

#include <functional>
#include <memory>
#include <vector>

class PF_Message;
class PF_IoStream;
struct rgb_color;
class PF_Vector2;
class PF_Vector3;
class PF_Point;
class PF_Rect;
class PF_Path;
class PF_SecureAccess;

// The value of one message entry: its text and, optionally, a sub-message.
struct PF_MessageValue {
    PF_String fText;
    PF_Message* fSub = nullptr;  // owned by the message that holds this record
};

// A typed message: a what code plus named values, each stored as text, some of
// them holding sub-messages. Entries keep the order in which their keys were
// first set; keys are unique and compared byte for byte.
class PF_Message : public PF_Object {
public:
    PF_Message();
    explicit PF_Message(int what);
    PF_Message(const PF_Message& other);  // deep copy
    ~PF_Message() override;
    PF_Message& operator=(const PF_Message& other);  // deep copy

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Setters replace the text of an existing key in place, else append an entry.
    // A plain setter keeps a sub-message the entry already holds.
    void Set(const char* key, const char* text);  // null stores the empty text
    void Set(const char* key, int value);         // "%d"
    void Set(const char* key, long long value);   // "%lld"
    void Set(const char* key, float value);       // "%f"
    void Set(const char* key, bool value);        // "TRUE" / "FALSE"
    void Set(const char* key, rgb_color color);   // "%d %d %d %d": r, g, b, a
    void Set(const char* key, PF_Vector2 vector); // "%f %f"
    void Set(const char* key, PF_Vector3 vector); // "%f %f %f"
    void Set(const char* key, PF_Point point);    // "%d %d": x, y
    void Set(const char* key, PF_Rect rect);      // "%d %d %d %d": left, top, right, bottom
    // Takes ownership of `sub` (no copy) and stores the text "msg"; a different
    // sub-message held under the key before is deleted.
    void Set(const char* key, PF_Message* sub);
    void SetPtr(const char* key, void* pointer);  // "%lld" of the address
    // Set(key, text) for every key in turn, in time linear in the keys: a list of
    // thousands (a drop of many files) is set at once.
    void SetAll(const std::vector<PF_String>& keys, const char* text);
    // Set(keys[i], texts[i]) for each pair in turn (as many as the shorter list
    // holds), in time linear in the keys: a menu of thousands of items travels
    // at once.
    void SetTexts(const std::vector<PF_String>& keys, const std::vector<PF_String>& texts);
    // Stores the path as text; no security bookmark is kept, so the access handed
    // out (when asked for) is always none. The base path and the flag take no part.
    void SetSecurePath(const char* key, const char* path, const char* basePath, bool create,
                       PF_SecureAccess** outAccess);
    bool GetSecurePath(const char* key, PF_Path& outPath, const char* basePath, bool create,
                       PF_SecureAccess** outAccess) const;

    // True exactly when the key exists; the text is then parsed into *value.
    // Text that does not parse leaves *value (or the unread parts) unchanged.
    bool Get(const char* key, bool* value) const;  // "true" (any case) or "1"
    bool Get(const char* key, int* value) const;
    bool Get(const char* key, long long* value) const;
    bool Get(const char* key, float* value) const;
    bool Get(const char* key, PF_String* value) const;
    bool Get(const char* key, rgb_color* color) const;  // each component limited to 0..255
    bool Get(const char* key, PF_Vector2* vector) const;
    bool Get(const char* key, PF_Vector3* vector) const;
    bool Get(const char* key, PF_Point* point) const;
    bool Get(const char* key, PF_Rect* rect) const;

    PF_String GetString(const char* key) const;  // empty when missing
    bool GetBool(const char* key) const;
    int GetInt(const char* key) const;
    float GetFloat(const char* key) const;
    rgb_color GetColor(const char* key) const;  // opaque black when missing
    PF_Vector2 GetVector2(const char* key) const;
    PF_Vector3 GetVector3(const char* key) const;
    PF_Point GetPoint(const char* key) const;  // (0, 0) when missing
    PF_Rect GetRect(const char* key) const;    // all zeros when missing
    void* GetPtr(const char* key) const;
    // The sub-message stored under the key (still owned by this message), or null.
    PF_Message* GetMessage(const char* key) const;

    int CountKeys() const { return fCount; }
    const char* GetKeyName(int index) const;  // empty text outside 0..CountKeys()-1
    // The text and the sub-message (still owned by this message) of an entry;
    // the empty text and null outside 0..CountKeys()-1.
    const char* TextAt(int index) const;
    PF_Message* MessageAt(int index) const;
    bool HasKey(const char* key) const;
    // The text under the key, or null when the key is missing.
    const char* FindText(const char* key) const;
    // Renames an entry in place; false when `key` is missing or `newKey` is
    // already used by another entry.
    bool RenameKey(const char* key, const char* newKey);
    void Remove(const char* key);
    // Removes, in one pass, every entry whose key `drop` answers true for.
    void RemoveWhere(const std::function<bool(const char* key)>& drop);
    void ClearKeys();
    void ExpandList();

    // The message text form: quoted key and value pairs, one a line, in byte order
    // of the keys, sub-messages inline, each message closed by an end line.
    // Quotes and backslashes are escaped (when the stream escapes), so Load reads
    // back exactly what Save wrote; the message itself is never changed.
    void Save(PF_IoStream* stream, bool withWhat) const;
    // Writes without the what code through a temporary file renamed over `path`; a
    // message without entries leaves an empty file. False when the file could not
    // be written (the old file then stays as it was).
    bool Save(const char* path) const;
    // Replaces the entries by those read; reading stops at the end line, at the
    // end of the input or at the first damaged token, keeping what was read.
    // True when the end line was reached: the message was read whole.
    bool Load(PF_IoStream* stream);
    // False, and the message unchanged, when the file cannot be opened.
    bool Load(const char* path);
    // As Load(path), for a file a person may have edited: a damaged line is
    // passed over and the lines after it are still read.
    bool LoadHandEdited(const char* path);
    // Makes this message a copy of `source` (what code included) through the text form.
    void Copy(PF_Message* source);

    int fWhat;

private:
    // Finds a key's entry without walking every key; kept by the mutators once
    // the message holds many keys, and only read by the const lookups.
    class KeyIndex;
    int IndexOf(const char* key) const;
    // The entry for `key`, appended when missing (after growing when full), or -1.
    int EntryFor(const char* key);
    // The same, growing only when a new key needs the room.
    int FindOrAppend(const char* key);
    // Makes the key index anew for the entries held: none for a small message.
    void RebuildIndex();
    void SetText(const char* key, const char* text);
    void DeleteEntries();
    // Moves every sub-message's ownership out into `list`.
    void TakeSubMessagesInto(std::vector<PF_Message*>& list);
    void CopyEntriesFrom(const PF_Message& other);
    bool LoadEntries(PF_IoStream* stream, int depth, bool passDamagedLines);
    void WriteEntry(PF_IoStream* stream, int index, bool withWhat) const;

    int fCount;
    int fCapacity;
    std::unique_ptr<PF_String[]> fKeys;
    std::unique_ptr<PF_MessageValue[]> fValues;
    std::unique_ptr<KeyIndex> fIndex;  // null while the keys are few
};
