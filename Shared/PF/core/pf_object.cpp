/*
 * Gives objects a name-based class identity, a lazily made description and key-value observing. A
 * subclass opts in by overriding SupportsKVOForKey and ValueForKey, then calls
 * WillChangeValueForKey before it changes a value and DidChangeValueForKey after. Both walk the
 * one observer list in registration order and call back synchronously, so a callback can remove
 * observers or delete the object in mid-walk. Stack-held watches, linked innermost first, tell
 * each running notice that its object has gone.
 */
#include "pf_object.h"

#include "pf_arraylist.h"
#include "pf_message.h"
#include "pf_string.h"

#include <cstring>
#include <memory>

const char* const PFKeyValueChangeKindKey = "PFKeyValueChangeKindKey";
const char* const PFKeyValueChangeNewKey = "PFKeyValueChangeNewKey";
const char* const PFKeyValueChangeOldKey = "PFKeyValueChangeOldKey";
const char* const PFKeyValueChangeNotificationIsPriorKey = "PFKeyValueChangeNotificationIsPriorKey";

namespace {

// One registration of an observer.
struct PFKeyValueObserverEntry {
    PFKeyValueObserverProc fCallback;
    unsigned int fOptions;
    PF_String fKey;
    void* fContext;  // handed back to the callback, never dereferenced
};

PFKeyValueObserverEntry* EntryAt(const PF_ArrayList& observers, int index)
{
    // The cast holds because AddKeyValueObserver is the only place that fills the list, and it
    // adds nothing but these entries.
    return static_cast<PFKeyValueObserverEntry*>(observers.ItemAt(index));
}

bool Matches(const PFKeyValueObserverEntry& entry, PFKeyValueObserverProc callback, const char* key, void* context)
{
    // The callback must be equal in every case; a null key with a context matches that callback's
    // entries for that context under any key.
    return entry.fCallback == callback && (!key || entry.fKey == key) && (!context || entry.fContext == context);
}

} // namespace

// Held by a change notice while it calls the observers: an observer that
// deletes the object (an owner rebuilding the panel that holds a control)
// leaves the notice nothing to walk, and the destructor says so here.
class PF_Object::NoticeWatch {
public:
    explicit NoticeWatch(PF_Object& object) : fObject(object), fOuter(object.fNoticeWatches)
    {
        // Watches form a stack through fOuter, so they must be locals that end in reverse order of
        // creation.
        object.fNoticeWatches = this;
    }
    ~NoticeWatch()
    {
        // Once fGone is set, fObject refers to a destroyed object and must not be written to.
        if (!fGone)
            fObject.fNoticeWatches = fOuter;
    }
    NoticeWatch(const NoticeWatch&) = delete;
    NoticeWatch& operator=(const NoticeWatch&) = delete;

    bool Gone() const { return fGone; }
    // From the destructor: every notice running on the object stops.
    static void ObjectGoes(NoticeWatch* innermost)
    {
        // Notices can nest: if an observer called by DidChangeValueForKey starts a
        // WillChangeValueForKey whose observer deletes the object, both watches are marked and
        // both loops stop.
        for (NoticeWatch* watch = innermost; watch; watch = watch->fOuter)
            watch->fGone = true;
    }

private:
    PF_Object& fObject;
    NoticeWatch* fOuter;
    bool fGone = false;
};

PF_Object::PF_Object() : fDescription(nullptr), fObservers(nullptr) {}

PF_Object::PF_Object(const PF_Object&) : PF_Object() {}

PF_Object& PF_Object::operator=(const PF_Object& other)
{
    // Self-assignment keeps the cached text, so a pointer from Description stays valid through it.
    if (this != &other) {
        delete fDescription;
        fDescription = nullptr;
    }
    return *this;
}

PF_Object::~PF_Object()
{
    // Marks the notices still on the call stack, which look at their flag when control returns to
    // them, after this object has gone.
    NoticeWatch::ObjectGoes(fNoticeWatches);
    fNoticeWatches = nullptr;
    delete fDescription;
    fDescription = nullptr;
    if (fObservers)
        NotifyDestruction();
}

// Runs only from the destructor and needs a list. The subclass parts are already destroyed by
// then, so virtual calls an observer makes on the object reach the versions of this class.
void PF_Object::NotifyDestruction()
{
    std::unique_ptr<PF_Message> record(new PF_Message);
    record->Set(PFKeyValueChangeKindKey, static_cast<int>(PFKeyValueChangeDestruction));
    int index = 0;
    while (index < fObservers->Count()) {
        const int countBefore = fObservers->Count();
        PFKeyValueObserverEntry* entry = EntryAt(*fObservers, index);
        // Copy the key: the callback may free the entry by removing itself.
        const PF_String key(entry->fKey);
        entry->fCallback(this, key.Buffer(), entry->fContext, record.get());
        // Moves on only if the list did not shrink. With entries A and B, when A removes itself
        // the count drops from 2 to 1, B slides to index 0, and the index stays there to reach it.
        if (fObservers->Count() >= countBefore)
            ++index;
    }
    // The list holds plain pointers, so the entries that observers left behind are freed before
    // it.
    for (int i = 0; i < fObservers->Count(); ++i)
        delete EntryAt(*fObservers, i);
    delete fObservers;
    fObservers = nullptr;
}

const char* PF_Object::ClassName() const
{
    return "PF_Object";
}

bool PF_Object::IsSubClassOf(const char* name) const
{
    // Ends the chain of overrides: a subclass compares its own name, then asks its base.
    return name && std::strcmp(name, "PF_Object") == 0;
}

bool PF_Object::IsClassType(const char* name) const
{
    // ClassName is virtual, so this compares with the name of the object's actual class.
    return name && std::strcmp(name, ClassName()) == 0;
}

PF_String& PF_Object::DescriptionString()
{
    if (!fDescription)
        fDescription = new PF_String;
    return *fDescription;
}

const char* PF_Object::Description()
{
    // Formatted once, then reused until an assignment drops it.
    if (!fDescription)
        DescriptionString() = PF_String::StringWithFormat("%s (%p)", ClassName(), static_cast<void*>(this));
    return fDescription->Buffer();
}

bool PF_Object::SupportsKVOForKey(const char*)
{
    return false;
}

PF_Message* PF_Object::ValueForKey(const char*)
{
    // Null here means no notice: both change methods return before they call an observer.
    return nullptr;
}

PF_Message* PF_Object::PreviousValueForKey(const char*)
{
    return nullptr;
}

void PF_Object::AddKeyValueObserver(PFKeyValueObserverProc callback, unsigned int options, const char* key, void* context)
{
    if (!fObservers)
        fObservers = new PF_ArrayList;
    if (!key || !SupportsKVOForKey(key))
        return;
    // Duplicates are not looked for: registering the same callback and key twice makes two
    // entries, and each is called.
    auto* entry = new PFKeyValueObserverEntry{callback, options, PF_String(key), context};
    fObservers->Add(entry);
    if (!(options & PFKeyValueObservingOptionInitial))
        return;
    std::unique_ptr<PF_Message> value(ValueForKey(key));
    if (!value || !value->RenameKey(key, PFKeyValueChangeNewKey))
        return;
    value->Set(PFKeyValueChangeNotificationIsPriorKey, true);
    value->Set(PFKeyValueChangeKindKey, static_cast<int>(PFKeyValueChangeSetting));
    // Comes last because the callback may delete the object; only locals are touched afterwards.
    // The entry is already listed, so the callback can also remove it.
    callback(this, key, context, value.get());
}

void PF_Object::RemoveKeyValueObserver(PFKeyValueObserverProc callback, const char* key, void* context)
{
    if (!fObservers)
        return;
    int index = 0;
    while (index < fObservers->Count()) {
        PFKeyValueObserverEntry* entry = EntryAt(*fObservers, index);
        if (Matches(*entry, callback, key, context)) {
            // Every match goes, not just the first. The next entry slides into this index, so it
            // advances only when nothing was removed.
            fObservers->RemoveAt(index);
            delete entry;
        } else {
            ++index;
        }
    }
}

void PF_Object::WillChangeValueForKey(const char* key)
{
    if (!key || !fObservers)
        return;
    // Read before the change, so the current value is what observers receive as the old one.
    std::unique_ptr<PF_Message> value(ValueForKey(key));
    if (!value)
        return;
    const PF_String observedKey(key);  // `key` may belong to an entry a callback frees
    const NoticeWatch watch(*this);
    bool renamed = false;
    for (int index = 0; index < fObservers->Count(); ++index) {
        PFKeyValueObserverEntry* entry = EntryAt(*fObservers, index);
        if (!(entry->fOptions & PFKeyValueObservingOptionPrior) || entry->fKey != observedKey)
            continue;
        // One record serves all observers, so its entry is renamed only once, for the first that
        // asked for prior notices.
        if (!renamed) {
            if (!value->RenameKey(observedKey.Buffer(), PFKeyValueChangeOldKey))
                return;
            renamed = true;
        }
        value->Set(PFKeyValueChangeNotificationIsPriorKey, true);
        value->Set(PFKeyValueChangeKindKey, static_cast<int>(PFKeyValueChangeSetting));
        entry->fCallback(this, observedKey.Buffer(), entry->fContext, value.get());
        // After a deletion even fObservers must not be read, so the loop leaves before its next
        // test.
        if (watch.Gone())
            return;
    }
}

void PF_Object::DidChangeValueForKey(const char* key)
{
    if (!key || !fObservers)
        return;
    PF_Message* value = ValueForKey(key);
    if (!value)
        return;
    const PF_String observedKey(key);  // `key` may belong to an entry a callback frees
    std::unique_ptr<PF_Message> change(new PF_Message);
    change->Set(PFKeyValueChangeKindKey, static_cast<int>(PFKeyValueChangeSetting));
    change->Set(PFKeyValueChangeNewKey, value);
    const NoticeWatch watch(*this);
    for (int index = 0; index < fObservers->Count(); ++index) {
        PFKeyValueObserverEntry* entry = EntryAt(*fObservers, index);
        // Only the key decides here: an observer is called whatever its options, and the new value
        // is in the record each time.
        if (entry->fKey != observedKey)
            continue;
        if (entry->fOptions & PFKeyValueObservingOptionOld) {
            PF_Message* previous = PreviousValueForKey(observedKey.Buffer());
            // The record is shared, so an old value added for one observer is still there for
            // those after it.
            if (previous)
                change->Set(PFKeyValueChangeOldKey, previous);
        }
        entry->fCallback(this, observedKey.Buffer(), entry->fContext, change.get());
        if (watch.Gone())
            return;
    }
}
