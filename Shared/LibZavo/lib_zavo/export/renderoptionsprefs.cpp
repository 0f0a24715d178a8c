#include "renderoptionsprefs.h"

#include "pf_arraylist.h"
#include "pf_message.h"
#include "renderoptionsconfig.h"

#include <cstring>
#include <ctime>

RenderOptionsPrefs::RenderOptionsPrefs(const char* folder)
{
    // An empty folder is none: it would name a file in the working folder.
    if (folder && *folder) {
        fPath = folder;
        fPath.Append(kFileName);
    }
}

RenderOptionsPrefs::~RenderOptionsPrefs() = default;

void RenderOptionsPrefs::HandleMessage(PF_Message*) {}

void RenderOptionsPrefs::Read(PF_Message& message) const
{
    message.ClearKeys();
    // A damaged line is passed over: the writers save what they read, and
    // would otherwise drop every window's keys after it.
    if (!fPath.IsEmpty())
        (void)message.LoadHandEdited(fPath.Buffer());
}

void RenderOptionsPrefs::Write(PF_Message& message) const
{
    if (fPath.IsEmpty())
        return;
    message.Set(kLastUpdateKey, static_cast<long long>(time(nullptr)));
    (void)message.Save(fPath.Buffer());
}

int RenderOptionsPrefs::CompareConfigsByName(const void* a, const void* b)
{
    // The list sorts its slots, so each argument points at an item pointer.
    const PF_String nameA = (*static_cast<RenderOptionsConfig* const*>(a))->Name();
    const PF_String nameB = (*static_cast<RenderOptionsConfig* const*>(b))->Name();
    return strcmp(nameA.Buffer(), nameB.Buffer());
}

int RenderOptionsPrefs::DefaultConfigIndex(const char* folder, const PF_ArrayList& sorted)
{
    PF_Message settings;
    RenderOptionsPrefs(folder).Read(settings);
    const PF_String name = settings.GetString(kDefaultConfigKey);
    if (name.IsEmpty())
        return -1;
    for (int i = 0; i < sorted.Count(); ++i) {
        const auto* config = static_cast<const RenderOptionsConfig*>(sorted.ItemAt(i));
        if (config->Name() == name)
            return i;
    }
    return -1;
}
