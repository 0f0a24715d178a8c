// PF_Wnd's drag and drop: its drop targets and the one drag out of the
// process at a time.
#include "pf_wnd.h"

#include "pf_dragdata.h"
#include "pf_layer.h"
#include "pf_view.h"

#include <algorithm>

namespace {

bool IsListed(const std::vector<PF_Handler*>& targets, const PF_Handler* target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

}  // namespace

PF_DragData* PF_Wnd::fCurDragData = nullptr;
PF_Handler* PF_Wnd::fCurDragSource = nullptr;
PF_Wnd* PF_Wnd::fCurDragSourceWin = nullptr;
PFDragItemInfo* PF_Wnd::fCurDragItemInfo = nullptr;

void PF_Wnd::RegisterDropTarget(PF_Handler* target, const std::vector<PFDragItem>& types)
{
    if (!target || IsListed(fDropTargets, target))
        return;
    for (const PFDragItem& type : types) {
        if (type.fKind < PFDragItem::kText || type.fKind > PFDragItem::kNamed)
            continue;
        const bool known = std::any_of(fDropTypes.begin(), fDropTypes.end(), [&](const PFDragItem& t) {
            return t.fKind == type.fKind && t.fText == type.fText;
        });
        if (!known)
            fDropTypes.push_back(type.fKind == PFDragItem::kNamed ? type : PFDragItem {type.fKind, PF_String()});
    }
    fDropTargets.push_back(target);
}

void PF_Wnd::UnregisterDropTarget(PF_Handler* target)
{
    if (!target)
        return;
    fDropTargets.erase(std::remove(fDropTargets.begin(), fDropTargets.end(), target), fDropTargets.end());
    if (fDropTargets.empty())
        fDropTypes.clear();
}

// The targets are asked from a copy, as one may unregister while it is asked;
// one that another target unregistered meanwhile (its panel closed, it may be
// gone) is not asked.
int PF_Wnd::_DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    int operation = 0;
    const std::vector<PF_Handler*> targets = fDropTargets;
    for (PF_Handler* target : targets) {
        if (!IsListed(fDropTargets, target))
            continue;
        const int offered = target->DropTargetDragOpForPoint(info, where, modifiers);
        if (operation == 0)
            operation = offered;
    }
    return operation;
}

bool PF_Wnd::_DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    const std::vector<PF_Handler*> targets = fDropTargets;
    return std::any_of(targets.begin(), targets.end(), [&](PF_Handler* target) {
        return IsListed(fDropTargets, target) && target->DropTargetValidateDrop(info, where, modifiers);
    });
}

bool PF_Wnd::_DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    const std::vector<PF_Handler*> targets = fDropTargets;
    return std::any_of(targets.begin(), targets.end(), [&](PF_Handler* target) {
        return IsListed(fDropTargets, target) && target->DropTargetDoDrop(info, where, modifiers);
    });
}

bool PF_Wnd::AcceptFileDrag(const char*)
{
    return true;
}

bool PF_Wnd::HandleBeginDrag(PF_Handler* source, PF_Point where, unsigned int modifiers, PF_Message*)
{
    if (fCurDragData || !source)
        return false;
    PF_DragData* payload = nullptr;
    if (!source->DragSourceBeginDrag(where, modifiers, &payload))
        return false;
    // A drag begun meanwhile (while the source was asked) never ran: its
    // payload goes back to the source that owns it, which may hold it as a
    // member, rather than being deleted here.
    if (fCurDragData)
        HandleEndDrag(where, 0);
    fCurDragSourceWin = this;
    fCurDragData = payload;
    fCurDragSource = source;
    return true;
}

void PF_Wnd::HandleDragMoved(PF_Point where)
{
    // The toolkit's drag takes the pointer's events from the window, so the
    // drag reports where it is: timers reading it (auto-scroll) follow it.
    fLastMousePoint = where;
    if (fCurDragData && fCurDragSource)
        fCurDragSource->DragSourceDragMoved(where, fCurDragData);
}

void PF_Wnd::HandleEndDrag(PF_Point where, int operation)
{
    PF_DragData* payload = fCurDragData;
    PF_Handler* source = fCurDragSource;
    fCurDragData = nullptr;
    fCurDragSource = nullptr;
    if (payload && source)
        source->DragSourceEndDrag(where, payload, operation);
}

void PF_Wnd::DropDraggedMessage(PF_Point where, unsigned int modifiers)
{
    if (!fMessageDragPending)
        return;
    fMessageDragPending = false;
    PF_Layer* top = TopLayer();
    if (top && top->Frame().Contains(where))
        top->OnMessageDrop(fDraggedMessage, where - PF_View::Origin(top->Frame()), modifiers);
}
