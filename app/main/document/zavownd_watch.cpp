// ZavoWnd: a media file an open document uses changed on disk; the document
// takes the new contents without being reopened.
#include "zavownd.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "mesh3dlayer.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavopanel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void MediaModified(ZavoLayer* layer, const PF_Path& path)
{
    if (auto* audio = dynamic_cast<AudioLayer*>(layer))
        audio->MediaModifiedAtPath(path);
    else if (auto* model = dynamic_cast<Mesh3DLayer*>(layer))
        model->MediaModifiedAtPath(path.Buffer());
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        MediaModified(group->Layer(i), path);
}

}  // namespace

void ZavoWnd::OnWatchedFileChanged(PF_Message* message)
{
    if (!message->HasKey("UserData"))
        return;
    auto* doc = static_cast<ZavoDoc*>(message->GetPtr("UserData"));
    const PF_Path path(message->GetString("path"));
    // A layered picture saved from another program while this one is in the
    // background is read when the window comes back.
    if (path.Type() == "image/x-photoshop" && !IsKeyWindow())
        return;
    const auto open = std::find_if(fDocs.begin(), fDocs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (!doc || open == fDocs.end())
        return;
    for (int i = 0; i < doc->CountLayers(); ++i)
        MediaModified(doc->Layer(i), path);
    const std::vector<ActionExternalRef> references = doc->fActionRefs;
    for (const ActionExternalRef& reference : references) {
        if (std::strcmp(reference.fActionFile.Buffer(), path.Buffer()) == 0)
            doc->ActionModifiedAtPath(reference);
    }
    if (fLibraryView)
        fLibraryView->MediaFileChanged(doc, path.Buffer());
    if (doc == fDoc)
        SendMessage(AppMessage::kRedrawViews);
}
