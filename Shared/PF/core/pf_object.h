#pragma once

class PF_String;     // the cached description, created on first request
class PF_ArrayList;  // the observer entries
class PF_Message;    // change records and value records

class PF_Object;
// Called for every key-value notification: the observed object, the observed key,
// the context given at registration and the change record (owned by the caller).
typedef void (*PFKeyValueObserverProc)(PF_Object* object, const char* key, void* context, PF_Message* change);

enum : unsigned int {
    PFKeyValueObservingOptionNew = 1,      // accepted; the new value is always sent
    PFKeyValueObservingOptionOld = 2,      // change notifications carry the previous value
    PFKeyValueObservingOptionInitial = 4,  // registering notifies at once with the current value
    PFKeyValueObservingOptionPrior = 8,    // WillChangeValueForKey notifies before the change
};

enum {
    PFKeyValueChangeSetting = 1,      // the value is (being) set
    PFKeyValueChangeDestruction = 5,  // the observed object is being destroyed
};

extern const char* const PFKeyValueChangeKindKey;
extern const char* const PFKeyValueChangeNewKey;
extern const char* const PFKeyValueChangeOldKey;
extern const char* const PFKeyValueChangeNotificationIsPriorKey;

// The root of every framework class: class identity by name, a cached
// description for diagnostics, and key-value observing.
class PF_Object {
public:
    PF_Object();
    // A copy starts like a new object: no cached description, no observers.
    PF_Object(const PF_Object&);
    // Drops the target's cached description; the target keeps its own observers.
    PF_Object& operator=(const PF_Object&);
    // Tells every observer (kind 5) before the object goes.
    virtual ~PF_Object();

    virtual const char* ClassName() const;
    // True when `name` is this class's name or the name of one of its bases.
    virtual bool IsSubClassOf(const char* name) const;
    // Class name and address; the text stays valid until the next call, an assignment or destruction.
    virtual const char* Description();
    virtual bool SupportsKVOForKey(const char* key);
    // A new message (owned by the caller) holding one entry named `key`, or null.
    virtual PF_Message* ValueForKey(const char* key);
    virtual PF_Message* PreviousValueForKey(const char* key);

    // True only for this exact class name (no base names).
    bool IsClassType(const char* name) const;

    void AddKeyValueObserver(PFKeyValueObserverProc callback, unsigned int options, const char* key, void* context);
    // A null key matches any key, a null context any context.
    void RemoveKeyValueObserver(PFKeyValueObserverProc callback, const char* key, void* context);
    // An observer may delete the object from its callback: the notice then
    // stops, and a caller that goes on after it must watch for that itself.
    void WillChangeValueForKey(const char* key);
    void DidChangeValueForKey(const char* key);

protected:
    // The cached description string, created empty on first use; subclasses that
    // override Description format into it.
    PF_String& DescriptionString();

private:
    class NoticeWatch;
    void NotifyDestruction();

    PF_String* fDescription;     // owned, null until first needed
    PF_ArrayList* fObservers;    // owned list of owned observer entries, null until the first registration
    NoticeWatch* fNoticeWatches = nullptr;  // the change notices running on this object, innermost first
};
