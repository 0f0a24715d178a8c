#include "pf_tablecolumn.h"

#include "pf_basewidget.h"
#include "pf_table.h"

#include <cstring>

PF_TableColumn::PF_TableColumn() = default;

PF_TableColumn::~PF_TableColumn()
{
    while (!fRowViews.empty())
        RemoveRowView(0);
    delete fItemViewTemplate;
    if (fOwnsViews && fHeaderView && !fHeaderView->Parent())
        delete fHeaderView;
}

const char* PF_TableColumn::ClassName() const { return "PF_TableColumn"; }

bool PF_TableColumn::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_TableColumn") == 0 || strcmp(name, "PF_Object") == 0);
}

const char* PF_TableColumn::Description()
{
    PF_String text = PF_String::StringWithFormat("%s (%p) {\n", ClassName(), static_cast<void*>(this));
    text += "Column ID: \"";
    text += fIdentifier.Buffer();
    text += "\", Header View: ";
    text += PF_String::StringWithFormat("%p, Item view template: %p, Width: %d, Min width: %d, Max width: %d, Row views: {\n",
                                        static_cast<void*>(fHeaderView), static_cast<void*>(fItemViewTemplate), fWidth,
                                        fMinWidth, fMaxWidth);
    for (size_t i = 0; i < fRowViews.size(); ++i) {
        const PFTableRowView& row = *fRowViews[i];
        PF_View* widget = row.fCellView && !row.fCellView->Children().empty() ? row.fCellView->Children().front() : nullptr;
        text += PF_String::StringWithFormat("[ RowView: %p { cellView: %p (widget view: %p), custom: %s } ]",
                                            static_cast<const void*>(&row), static_cast<void*>(row.fCellView),
                                            static_cast<void*>(widget), row.fCustom ? "True" : "False");
        if (i + 1 < fRowViews.size())
            text += ", \n";
    }
    text += "\n}";
    DescriptionString() = text;
    return DescriptionString().Buffer();
}

PFTableRowView* PF_TableColumn::RowViewAt(int index) const
{
    return index < 0 || index >= CountRowViews() ? nullptr : fRowViews[static_cast<size_t>(index)].get();
}

PF_BaseWidget* PF_TableColumn::WidgetAt(int index) const
{
    const PFTableRowView* row = RowViewAt(index);
    if (!row || !row->fCellView || row->fCellView->Children().empty())
        return nullptr;
    return dynamic_cast<PF_BaseWidget*>(row->fCellView->Children().front());
}

int PF_TableColumn::IndexOfCell(const PF_View* cell) const
{
    for (size_t i = 0; i < fRowViews.size(); ++i) {
        if (fRowViews[i]->fCellView == cell)
            return static_cast<int>(i);
    }
    return -1;
}

void PF_TableColumn::Observe(PF_BaseWidget* widget)
{
    if (widget && fTable)
        widget->AddKeyValueObserver(PF_Table::_KVONotificationProc, PFKeyValueObservingOptionNew,
                                    PF_BaseWidget::WidgetValueKey.Buffer(), fTable);
}

void PF_TableColumn::StopObserving(PF_BaseWidget* widget)
{
    if (widget && fTable)
        widget->RemoveKeyValueObserver(PF_Table::_KVONotificationProc, PF_BaseWidget::WidgetValueKey.Buffer(), fTable);
}

void PF_TableColumn::AddRowView(PF_BaseWidget* widget, bool custom)
{
    auto row = std::make_unique<PFTableRowView>();
    row->fCellView = new PF_View(FOLLOW_LEFT | FOLLOW_TOP);
    if (widget)
        row->fCellView->AddChild(widget);
    if (fTable)
        fTable->RowViewContainer()->AddChild(row->fCellView);
    row->fCustom = custom;
    Observe(widget);
    fRowViews.push_back(std::move(row));
}

void PF_TableColumn::ReplaceView(int index, PF_BaseWidget* widget, bool custom)
{
    PFTableRowView* row = RowViewAt(index);
    if (!row) {
        delete widget;
        return;
    }
    if (PF_BaseWidget* old = WidgetAt(index)) {
        StopObserving(old);
        if (fTable)
            fTable->_CellWidgetGoes(old);
        row->fCellView->RemoveChild(old);
        delete old;
    } else if (!row->fCellView->Children().empty()) {
        PF_View* other = row->fCellView->Children().front();
        row->fCellView->RemoveChild(other);
        delete other;
    }
    if (widget) {
        row->fCellView->AddChild(widget);
        Observe(widget);
    }
    row->fCustom = custom;
    row->fShownObject = nullptr;
}

void PF_TableColumn::RemoveRowView(int index)
{
    PFTableRowView* row = RowViewAt(index);
    if (!row)
        return;
    if (fOwnsViews && row->fCellView) {
        StopObserving(WidgetAt(index));
        if (fTable)
            fTable->_CellWidgetGoes(WidgetAt(index));
        if (PF_View* parent = row->fCellView->Parent())
            parent->RemoveChild(row->fCellView);
        delete row->fCellView;
    }
    fRowViews.erase(fRowViews.begin() + index);
}
