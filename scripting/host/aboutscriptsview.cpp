/*
 * Lays out the loaded scripts as a flat list of positioned items and paints them. The constructor
 * reserves a height from the script count alone; each repaint then has Items walk the tool scripts
 * and the menu scripts, moving one line rectangle downwards, and hands the resulting items to
 * DrawItem. Layout and painting meet only in the item list, so a new kind of item needs a case in
 * both.
 */
#include "aboutscriptsview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "scriptmanager.h"

namespace {

// Regular lines reserved beyond the three per script; the group lines take their room from these.
constexpr int kExtraLines = 48;
constexpr int kGroupLineInset = 8;

int LineHeightOf(const PF_Font* font)
{
    return font ? std::max(1, font->LineToLineHeight()) : 1;
}

int RegularLine() { return LineHeightOf(PF_App::gRegularFont); }
int BandLine() { return LineHeightOf(PF_App::gBoldLargeFont); }

int BoldWidth(const PF_String& text, bool highResolution)
{
    return PF_App::gBoldFont ? PF_App::gBoldFont->StringWidth(text.Buffer(), highResolution) : 0;
}

// The list's current line: its rectangle, moved down line by line.
class Lines {
public:
    Lines(int width, int height) : fLine(0, 0, width - 1, height - 1) {}
    PF_Rect& Line() { return fLine; }
    // Edges are inclusive, so a line from 0 to 13 is 14 high and moves to 14 to 27. Left and right
    // stay as they are, which lets AddScript keep an indent over several lines.
    void Next()
    {
        const int height = fLine.bottom - fLine.top + 1;
        fLine.top = fLine.bottom + 1;
        fLine.bottom = fLine.top + height - 1;
    }
    void SetHeight(int height) { fLine.bottom = fLine.top + height - 1; }

private:
    PF_Rect fLine;
};

using Item = AboutScriptsView::Item;

void AddBand(std::vector<Item>& items, Lines& lines, const char* request)
{
    // The band height must be set before the rectangle is stored and moved on, and the regular
    // height only afterwards; otherwise the following line would overlap the band or leave a gap.
    lines.SetHeight(BandLine());
    items.push_back({Item::kBand, ScriptManager::LocalText(request), lines.Line()});
    lines.Next();
    lines.SetHeight(RegularLine());
}

// A script's name and version on one line, its creator and description
// indented below; `icon` (may be empty) goes before the name.
void AddScript(std::vector<Item>& items, Lines& lines, const Script& script, const PF_image* icon, bool highResolution)
{
    // A reference to the shared line: changes to its left edge last through Next, so the edge is
    // restored at the end for the next script.
    PF_Rect& line = lines.Line();
    const int left = line.left;
    if (icon && icon->fPixels) {
        // The item keeps the icon's pointer, so it must not outlive the script. The icon has its
        // own height and does not make the line taller. With a left edge of 0 and a width of 16 it
        // covers 0 to 15, and the name starts at 16.
        items.push_back({Item::kIcon, PF_String(), PF_Rect(line.left, line.top, line.left + icon->fWidth - 1,
                                                           line.top + icon->fHeight - 1), icon});
        line.left += icon->fWidth;
    }
    items.push_back({Item::kName, script.fName, line});
    PF_Rect version = line;
    // The version starts where the bold name and a tab end, so the measuring has to use the font
    // the name is drawn in.
    version.left += BoldWidth(script.fName + "\t", highResolution);
    items.push_back({Item::kVersion, script.fVersion, version});
    lines.Next();
    line.left = left + 2 * RegularLine();
    items.push_back({Item::kText, script.fCreator, line});
    lines.Next();
    items.push_back({Item::kText, script.fDescription, line});
    lines.Next();
    line.left = left;
}

// Compares with the previous script's group only, so scripts of one group must be adjacent: the
// order A, A, B, A gives three group lines. Scripts without a group at the start of a section get
// no line.
void AddGroupLineIfNew(std::vector<Item>& items, Lines& lines, const PF_String& group, PF_String& current)
{
    if (group == current)
        return;
    current = group;
    items.push_back({Item::kGroupLine, group, lines.Line()});
    lines.Next();
}

void DrawGroupLine(PF_Graphics* graphics, const Item& item)
{
    const PF_Rect& r = item.rect;
    // The rule goes through the middle of the line: for 0 to 13 that is 7.
    const float middle = static_cast<float>(r.top + (r.bottom - r.top + 1) / 2);
    graphics->SetColor(PF_ColorOps::Selection);
    graphics->SetPenWidth(2);
    graphics->MoveTo(static_cast<float>(r.left + kGroupLineInset), middle);
    graphics->LineTo(static_cast<float>(r.right - kGroupLineInset), middle);
    // Restored before the early return below, so that a rule without a label does not leave the
    // wide pen behind.
    graphics->SetPenWidth(1);
    if (item.text.IsEmpty())
        return;
    graphics->fFont = PF_App::gBoldFont;
    // The two extra spaces leave a gap between the centred label and the rule on either side.
    const int textWidth = BoldWidth(item.text + "  ", false);
    const int lineWidth = r.right - r.left + 1;
    PF_Rect label(r.left + lineWidth / 2 - textWidth / 2, r.top, 0, r.bottom);
    label.right = label.left + textWidth - 1;
    graphics->SetColor(PF_ColorOps::WindowBackground);
    // Painted over the finished rule, which so appears as two pieces with the label between them.
    graphics->FillRect(label);
    graphics->SetColor(PF_ColorOps::SelectedText);
    graphics->DrawString(item.text.Buffer(), label, TEXT_CENTER, TEXT_CENTER);
}

void DrawItem(PF_Graphics* graphics, const Item& item)
{
    // Each text case sets its own font and colour, since the graphics keep those of the item drawn
    // before.
    switch (item.kind) {
    case Item::kBand:
        graphics->SetColor(PF_ColorOps::Selection);
        graphics->FillRect(item.rect);
        graphics->fFont = PF_App::gBoldLargeFont;
        graphics->SetColor(PF_ColorOps::SelectedText);
        graphics->DrawString(item.text.Buffer(), item.rect, TEXT_CENTER, TEXT_CENTER);
        break;
    case Item::kGroupLine:
        DrawGroupLine(graphics, item);
        break;
    case Item::kIcon:
        graphics->BlitAlpha(item.icon, static_cast<float>(item.rect.left), static_cast<float>(item.rect.top), false);
        break;
    case Item::kName:
        graphics->fFont = PF_App::gBoldFont;
        graphics->SetColor(PF_ColorOps::Text);
        graphics->DrawString(item.text.Buffer(), item.rect, TEXT_LEFT, TEXT_CENTER);
        break;
    case Item::kVersion:
    case Item::kText:
        graphics->fFont = PF_App::gRegularFont;
        graphics->SetColor(PF_ColorOps::Text);
        graphics->DrawString(item.text.Buffer(), item.rect, TEXT_LEFT, TEXT_CENTER);
        break;
    }
}

}  // namespace

AboutScriptsView::AboutScriptsView(const ScriptManager& scripts, int width)
    : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fScripts(scripts)
{
    SetShape(width, HeightFor(scripts));
}

int AboutScriptsView::HeightFor(const ScriptManager& scripts)
{
    const int count = static_cast<int>(scripts.MenuScripts().size() + scripts.ToolScripts().size());
    // For 10 scripts, a regular line of 14 and a band of 20 this is 14 * (30 + 48) + 40 = 1132.
    // Spacers among the tools are counted too, although Items skips them.
    return RegularLine() * (3 * count + kExtraLines) + 2 * BandLine();
}

std::vector<AboutScriptsView::Item> AboutScriptsView::Items() const
{
    std::vector<Item> items;
    Lines lines(Width(), BandLine());
    const bool highResolution = PixelScale() > 1;
    AddBand(items, lines, "/Dialogs/AboutScripts/ToolScripts=Tool Scripts");
    PF_String group;
    for (const auto& tool : fScripts.ToolScripts()) {
        if (tool->fSpacer)
            continue;
        AddGroupLineIfNew(items, lines, tool->fGroupDisplayName, group);
        AddScript(items, lines, *tool, &tool->fIcon, highResolution);
    }
    AddBand(items, lines, "/Dialogs/AboutScripts/MenuScripts=Menu Scripts");
    // Starts the menu section afresh: its first group gets a line even when it has the same name
    // as the last tool group.
    group = PF_String();
    for (const auto& menu : fScripts.MenuScripts()) {
        AddGroupLineIfNew(items, lines, menu->fMenuGroup, group);
        AddScript(items, lines, *menu, nullptr, highResolution);
    }
    return items;
}

void AboutScriptsView::InitBackground()
{
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    graphics->Clear(PF_ColorOps::WindowBackground);
    for (const Item& item : Items())
        DrawItem(graphics, item);
    // The items leave their own fonts set, so the regular one is put back before the base class
    // continues.
    graphics->fFont = PF_App::gRegularFont;
    PF_View::InitBackground();
}
