/*
 * Supplies the table cells of one queue row and translates between column names and column
 * numbers. A name's position in kColumnIDs is its ExportQueueColumn value, so the list and the
 * enum must keep the same order. The cells read the item's paths, options and texts afresh on each
 * request, so a changed field shows once the table asks again.
 */
#include "exportqueueitem.h"

#include "pf_basewidget.h"
#include "pf_staticpicture.h"
#include "zavoexportformat.h"

#include <cstring>

namespace {

constexpr const char* kColumnIDs[] = {"Project", "Format", "Destination", "ExportFileName", "LayerComp", "Status"};

}  // namespace

const char* ExportQueueItem::ClassName() const
{
    return "ExportQueueItem";
}

bool ExportQueueItem::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "ExportQueueItem") == 0 || PF_Object::IsSubClassOf(name));
}

const char* ExportQueueItem::ColumnID(int column)
{
    return column >= 0 && column < static_cast<int>(std::size(kColumnIDs)) ? kColumnIDs[column] : nullptr;
}

int ExportQueueItem::ColumnForID(const char* id)
{
    // A null id skips the loop and gives -1, like an unknown one.
    for (int i = 0; id && i < static_cast<int>(std::size(kColumnIDs)); ++i)
        if (strcmp(kColumnIDs[i], id) == 0)
            return i;
    return -1;
}

PF_Message* ExportQueueItem::ValueMessage(int column)
{
    // Project fills the label and image keys, the other columns the widget's value key; without
    // clearing, the previous column's entries would linger.
    fValue.ClearKeys();
    const char* value = PF_BaseWidget::WidgetValueKey.Buffer();
    const ZavoExportFormat& format = fOptions.outputFormat;
    switch (column) {
    case kExportQueueProject:
        fValue.Set(PF_StaticPicture::LabelKey.Buffer(), fDocPath.Name().Buffer());
        // The icon goes in by address, so the message must not be used once the item is gone.
        fValue.SetPtr(PF_StaticPicture::ImageKey.Buffer(), static_cast<PF_image*>(&fIcon));
        break;
    case kExportQueueFormat:
        fValue.Set(value, (format.fDisplayName.IsEmpty() ? format.fName : format.fDisplayName).Buffer());
        break;
    case kExportQueueDestination:
        fValue.Set(value, fOptions.savePath.Parent().Buffer());
        break;
    case kExportQueueExportFileName:
        // A bare file name is a name without a folder.
        fValue.Set(value, (fOptions.savePath.Find('/') < 0 ? PF_String(fOptions.savePath.Buffer())
                                                             : fOptions.savePath.Name())
                              .Buffer());
        break;
    case kExportQueueLayerComp:
        fValue.Set(value, fLayerCompLabel.Buffer());
        break;
    case kExportQueueStatus:
        fValue.Set(value, fStatus.Buffer());
        break;
    default:
        break;
    }
    return &fValue;
}
