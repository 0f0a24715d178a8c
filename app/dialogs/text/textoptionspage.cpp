#include "textoptionspage.h"

#include "textlayer.h"
#include "textoptionsview.h"
#include "zavolayer.h"

TextOptionsPage::TextOptionsPage(ZavoDoc* doc, ZavoLayer* layer)
    : fView(new TextOptionsView(doc, dynamic_cast<TextLayer*>(layer), true, false))
{
}

PF_View* TextOptionsPage::View()
{
    return fView;
}

bool TextOptionsPage::IsPreviewShown() const
{
    return fView->IsPreviewing();
}

void TextOptionsPage::UndoPreview()
{
    fView->UndoPreview();
}

void TextOptionsPage::UpdatePreview()
{
    fView->UpdatePreview();
}

void TextOptionsPage::ValidateData()
{
    fView->ValidateData();
}

// What the dialog applies stays the record when it closes: the next text
// inserted starts from the layer as it now is.
void TextOptionsPage::Update(bool save)
{
    fView->UpdateData(save);
    if (save)
        fView->StoreGlobals();
}

PF_TextControl* TextOptionsPage::FocusField()
{
    return fView->TextEntry();
}
