// LayerDlog: the Text tab, which hosts the text options view and merges the
// shared insertion parameters into the selected text layers.
#include "layerdlog.h"

#include "apptext.h"
#include "inserttextparams.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "textlayer.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr double kHalfHundredthOfPixel = 0.005;
constexpr double kUndoStateWidthStep = 1e-6;  // undo states keep six decimals

// Until the text options view is linked in: a page that says so and edits nothing.
class PlainTextPage : public LayerDlogTextPage {
public:
    PF_View* View() override
    {
        auto* page = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
        page->AddChild(new PF_StaticText(ZavoGlobals::InsertText.Text.Buffer(), TEXT_LEFT, kFollow));
        return page;
    }
    bool IsPreviewShown() const override { return false; }
    void UndoPreview() override {}
    void UpdatePreview() override {}
    void ValidateData() override {}
    void Update(bool) override {}
    PF_TextControl* FocusField() override { return nullptr; }
};

TextLayer* AsText(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_TEXT ? static_cast<TextLayer*>(layer) : nullptr;
}

bool SameColor(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Takes one parameter from the shared record into `merged` when copying all
// or when the user changed it from the reference layer's value.
struct Merger {
    const InsertTextParams& shown;
    const InsertTextParams& reference;
    InsertTextParams& merged;
    bool copyAll;
    double frameHeight;  // pixels
    bool taken = false;

    template <typename Field>
    void Take(Field InsertTextParams::*field)
    {
        if (copyAll || !Same(shown.*field, reference.*field)) {
            merged.*field = shown.*field;
            taken = true;
        }
    }
    static bool Same(const PF_String& a, const PF_String& b) { return a == b; }
    static bool Same(rgb_color a, rgb_color b) { return SameColor(a, b); }
    // Widths are typed in hundredths of a pixel: two that differ by less than
    // half of one, or by less than the rounding of the preview's undo state
    // (which gives the layer's width back a little rounded), are the same; a
    // typed change is not. A damaged file's infinite width, or one that is not
    // a number, equals itself: untouched, it is not taken.
    bool Same(float a, float b) const
    {
        const double tolerance = std::max(kHalfHundredthOfPixel / frameHeight, kUndoStateWidthStep);
        return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(static_cast<double>(a) - b) < tolerance;
    }
    static bool Same(int a, int b) { return a == b; }
    static bool Same(bool a, bool b) { return a == b; }
};

}  // namespace

void LayerDlog::BuildTextTab(ZavoLayer* layer)
{
    TextLayer* text = AsText(layer);
    if (!text)
        return;
    ZavoGlobals::InsertText = text->TextParams();
    fTextPage = sMakeTextPage ? sMakeTextPage(fDoc, layer) : nullptr;
    if (!fTextPage)
        fTextPage = std::make_unique<PlainTextPage>();
    fBuildingTab = kTextTab;
    fTabIndex[kTextTab] = fTabView->TabCount();
    auto* page = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fTextView = fTextPage->View();
    page->AddChild(fTextView);
    fTabView->_AddTab(AppText("/Dialogs/LayerSettings/Text=Text"), page, nullptr, nullptr);
    AddCopyAllBox(page);
}

void LayerDlog::Update_TextTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    TextLayer* text = AsText(layer);
    if (!fTextPage || !text)
        return;
    if (!save) {
        ZavoGlobals::InsertText = text->TextParams();
        fTextPage->Update(false);
        return;
    }
    if (!AsText(other))
        return;
    fTextPage->Update(true);
    MergeTextParams(layer, other);
}

// The text goes to every layer when the user changed it; the other
// parameters when changed, or all of them with "Copy all".
void LayerDlog::MergeTextParams(ZavoLayer* layer, ZavoLayer* other)
{
    TextLayer* text = AsText(layer);
    const InsertTextParams& shown = ZavoGlobals::InsertText;
    const InsertTextParams reference = AsText(other)->TextParams();
    InsertTextParams merged = text->TextParams();
    Merger m{shown, reference, merged, false, static_cast<double>(std::max(1, fDoc->Height()))};
    m.Take(&InsertTextParams::Text);
    m.copyAll = CopyAll(fCopyAll[kTextTab]);
    m.Take(&InsertTextParams::FontName);
    m.Take(&InsertTextParams::BalloonStyle);
    m.Take(&InsertTextParams::BalloonPoses);
    m.Take(&InsertTextParams::InheritedStyle1);
    m.Take(&InsertTextParams::InheritedStyle2);
    m.Take(&InsertTextParams::Justification);
    m.Take(&InsertTextParams::Fill);
    m.Take(&InsertTextParams::Stroke);
    m.Take(&InsertTextParams::LineCol);
    m.Take(&InsertTextParams::FillCol);
    m.Take(&InsertTextParams::LineWidth);
    m.Take(&InsertTextParams::Leading);
    m.Take(&InsertTextParams::Kerning);
    m.Take(&InsertTextParams::BalloonFill);
    m.Take(&InsertTextParams::BalloonStroke);
    m.Take(&InsertTextParams::BalloonSize);
    m.Take(&InsertTextParams::BalloonLineWidth);
    m.Take(&InsertTextParams::BalloonLineCol);
    m.Take(&InsertTextParams::BalloonFillCol);
    m.Take(&InsertTextParams::BalloonSizeProportional);
    m.Take(&InsertTextParams::TextSize);
    m.Take(&InsertTextParams::BalloonFlipV);
    m.Take(&InsertTextParams::BalloonFlipH);
    if (m.taken)
        text->SetTextParams(&merged);
}
