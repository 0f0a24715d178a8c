#include "batchexporttextlist.h"
#include "exportapp.h"

#include "batchexportwnd.h"
#include "pf_colorops.h"
#include "pf_documentformat.h"
#include "pf_dragdata.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// A missing picture comes as the application's announced stand-in.
void MakeIcon(PF_BaseImage& icon, const char* resource)
{
    (void)icon.Initialize(16, 16, 32);
    const PF_image* picture = PF_App::gApp ? PF_App::gApp->ResourceImage(resource, false, nullptr) : nullptr;
    if (picture && picture->fPixels && icon.fPixels)
        PF_ImageOps::StretchBlit(picture, &icon, 0, 0, 16, 16, true);
}

bool OffersFiles(const PFDragItemInfo& info)
{
    return std::any_of(info.fItems.begin(), info.fItems.end(),
                       [](const PFDragItem& item) { return item.fKind == PFDragItem::kFiles; });
}

}  // namespace

BatchExportTextList::BatchExportTextList(PF_Point imageSize, int message, unsigned int followFlags)
    : PF_ImageTextList(imageSize, message, followFlags)
{
}

BatchExportTextList::~BatchExportTextList() = default;

const char* BatchExportTextList::ClassName() const { return "BatchExportTextList"; }

bool BatchExportTextList::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "BatchExportTextList") == 0) || PF_ImageTextList::IsSubClassOf(name);
}

const PF_image* BatchExportTextList::IconForText(const char* text)
{
    if (!fIconsMade) {
        MakeIcon(fIcon, "DocumentIcon");
        MakeIcon(fLegacyIcon, "DocumentIconLegacy");
        fIconsMade = true;
    }
    const PF_String extension = PF_Path(text).Extension();
    return PF_DocumentFormat::IsLegacyExtension(extension) ? &fLegacyIcon : &fIcon;
}

ImageTextInfo* BatchExportTextList::AddItem(const char* text, bool flag)
{
    return PF_ImageTextList::AddItem(text, IconForText(text), flag);
}

ImageTextInfo* BatchExportTextList::AddItemAlphabetically(const char* text, bool flag)
{
    return PF_ImageTextList::AddItemAlphabetically(text, IconForText(text), flag);
}

// The context menu stays open while a run drops its first row or an entry
// is split: the row it was asked over moves with its entry.
ImageTextInfo* BatchExportTextList::InsertItem(const char* text, int index, bool flag)
{
    if (fContextRow >= 0 && index >= 0 && index <= fContextRow)
        ++fContextRow;
    return PF_ImageTextList::InsertItem(text, IconForText(text), index, flag);
}

void BatchExportTextList::RemoveRow(int row)
{
    if (!ItemAtRow(row))
        return;
    if (row == fContextRow)
        fContextRow = -1;
    else if (row < fContextRow)
        --fContextRow;
    RemoveItem(row);
}

void BatchExportTextList::SelectionMayChange()
{
    if (!fOwner)
        return;
    PF_TextControl* start = fOwner->StartFrameField();
    PF_TextControl* end = fOwner->EndFrameField();
    if (start && end) {
        start->SendMessageIfTextChanged();
        end->SendMessageIfTextChanged();
    }
}

PF_Menu* BatchExportTextList::ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn*)
{
    if (!item)
        return nullptr;
    fContextRow = table ? table->RowForItem(item) : -1;
    if (!fContextMenu) {
        fContextMenu = std::make_unique<PF_Menu>("Batch Export");
        fContextMenu->SetTarget(fOwner);
        fContextMenu->AddItem(ExportText("/Windows/BatchExport/ShowDocumentInFinder=Show in File Manager"), 0, kShowInFinder,
                              0, nullptr);
        fContextMenu->AddItem("", 0, 0, 0, nullptr);
        fContextMenu->AddItem(ExportText("/Windows/BatchExport/Remove=Remove"), 0, kRemove, 0, nullptr);
        fContextMenu->AddItem(ExportText("/Windows/BatchExport/Duplicate=Duplicate"), 0, kDuplicate, 0, nullptr);
    }
    fContextMenu->SetEnabled(kDuplicate, !fOwner || fOwner->RenderState() == 0);
    return fContextMenu.get();
}

// --- Files dragged in ---

// Inside the list (edges included), with files among the data, and a drag
// that may be linked; file managers offer copy or move only, so copy counts.
bool BatchExportTextList::Accepts(const PFDragItemInfo& info, PF_Point where)
{
    PF_Point local = where;
    if (PF_Layer* layer = Layer()) {
        local.x -= layer->Frame().left;
        local.y -= layer->Frame().top;
    }
    LayerToView(local);
    const PF_Rect& frame = Frame();
    const int width = frame.right - frame.left + 1, height = frame.bottom - frame.top + 1;
    const bool inside = local.x >= 0 && local.x <= width && local.y >= 0 && local.y <= height;
    const bool linkable = (info.fOperations & (kPFDragOperationLink | kPFDragOperationCopy)) != 0;
    return inside && linkable && OffersFiles(info);
}

void BatchExportTextList::SetHighlight(bool on)
{
    if (fDropHighlight == on)
        return;
    fDropHighlight = on;
    RedrawWidget();
}

int BatchExportTextList::DropTargetDragOpForPoint(const PFDragItemInfo& info, PF_Point where, unsigned int)
{
    if (info.fSource == this || info.fSource == Table())
        return 0;
    const bool takes = Accepts(info, where);
    SetHighlight(takes);
    return takes ? kPFDragOperationLink : 0;
}

bool BatchExportTextList::DropTargetValidateDrop(const PFDragItemInfo& info, PF_Point where, unsigned int modifiers)
{
    return DropTargetDragOpForPoint(info, where, modifiers) != 0;
}

bool BatchExportTextList::DropTargetDoDrop(const PFDragItemInfo& info, PF_Point where, unsigned int)
{
    if (info.fSource == this || info.fSource == Table())
        return false;
    SetHighlight(false);
    if (!Accepts(info, where))
        return false;
    // The render run updates the window's entries under the same lock.
    PF_Wnd* window = Window();
    std::unique_lock<std::recursive_mutex> lock;
    if (window && window->fWndLock)
        lock = std::unique_lock<std::recursive_mutex>(*window->fWndLock);
    PFClipboardDataTypeInfo type;
    type.fType = PFDragItem::kFiles;
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(1, type, nullptr));
    PF_StringList paths;
    for (const PFDataDescriptor* d = data ? &data->fFirst : nullptr; d; d = d->fNext)
        if (d->fData)
            paths.Add(static_cast<PF_String*>(d->fData)->Buffer());
    if (window && paths.Count() > 0)
        window->OnFileDrop(paths, where, 0);
    return true;
}

void BatchExportTextList::AttachedToWindow()
{
    PF_ImageTextList::AttachedToWindow();
    if (PF_Wnd* window = Window())
        window->RegisterDropTarget(this, {PFDragItem{PFDragItem::kFiles, PF_String()}});
}

void BatchExportTextList::DetachedFromWindow()
{
    if (PF_Wnd* window = Window()) {
        window->UnregisterDropTarget(this);
        window->UnregisterDropTarget(Table());
    }
    PF_ImageTextList::DetachedFromWindow();
}

void BatchExportTextList::RedrawMe(PF_Graphics* drawing)
{
    PF_ImageTextList::RedrawMe(drawing);
    if (!fDropHighlight)
        return;
    // The table took the shared drawing context for its background: the
    // list takes it back before drawing over the table's area, the top and
    // left edges one pixel inside.
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    const PF_Rect& area = Table()->Frame();
    graphics->SetClipRect(area);
    const float right = static_cast<float>(area.right), bottom = static_cast<float>(area.bottom);
    const float left = static_cast<float>(area.left), top = static_cast<float>(area.top);
    const int width = graphics->fPenWidth;
    graphics->SetColor(PF_ColorOps::HighlightColor);
    graphics->SetPenWidth(2);
    graphics->MoveTo(left, top + 1);
    graphics->LineTo(right, top + 1);
    graphics->MoveTo(left, bottom);
    graphics->LineTo(right, bottom);
    graphics->MoveTo(left + 1, top);
    graphics->LineTo(left + 1, bottom);
    graphics->MoveTo(right, top);
    graphics->LineTo(right, bottom);
    graphics->SetPenWidth(width);
}
