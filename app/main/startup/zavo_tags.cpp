// Zavo: the user tags typed so far, for the tag menus.
#include "zavo.h"

#include "grouplayer.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <memory>
#include <vector>

namespace {

// Tags are separated by ","; empty pieces are no tags.
void AddTags(const char* text, PF_StringList& list)
{
    // Pieces are taken as they stand, without trimming: "a,,b" adds "a" and "b", while "a, b" adds
    // "a" and " b" with its space.
    const std::unique_ptr<PF_StringList> pieces = PF_String(text).ComponentsSeparatedByString(",");
    for (int i = 0; i < pieces->Count(); ++i) {
        // Looks at the first character, which is the terminating zero in an empty piece.
        if (*(*pieces)[i])
            list.Add((*pieces)[i]);
    }
}

}  // namespace

// The caller owns the returned list. Without a document it holds just the tags from the
// preferences.
PF_StringList* Zavo::GetGeneralAndDocUserTags(ZavoDoc* doc)
{
    auto list = std::make_unique<PF_StringList>();
    if (doc) {
        AddTags(doc->UserTags().Buffer(), *list);
        for (int i = doc->CountLayers() - 1; i >= 0; --i) {
            const ZavoLayer* layer = doc->Layer(i);
            if (!layer)
                continue;
            if (layer->IsGroupType()) {
                std::vector<PF_String> tags;
                static_cast<const GroupLayer*>(layer)->GetAllUserTags(tags);
                for (const PF_String& tag : tags)
                    AddTags(tag.Buffer(), *list);
            } else {
                AddTags(layer->UserTags(), *list);
            }
        }
    }
    AddTags(fPrefs.GetString("AppGeneralTags").Buffer(), *list);
    // Sorting makes the order of gathering above irrelevant, and a tag used by several layers is
    // listed once.
    list->SortAndRemoveDuplicates();
    return list.release();
}
