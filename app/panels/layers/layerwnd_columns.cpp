// LayerWnd: the columns of the layer table, their order, the preferences
// that hide them, their widths, and the kind text of a layer.
#include "layerwnd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "labelcontrol.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_font.h"
#include "pf_numbertext.h"
#include "pf_staticpicture.h"
#include "pf_stringlist.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "quicksettingscontrol.h"
#include "switchlayer.h"
#include "visibilitycontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The order used when nothing is saved, and the full set of ids that ColumnOrder returns.
// ShowHideColumnWithID also takes an id's index here as its insert position. Each id needs an
// entry in kColumnPreferences too, since MakeColumnWithID makes nothing for an id without one.
constexpr const char* kDefaultOrder[] = {"Visibility", "TimelineVisibility", "Name", "Label",
                                         "QuickSettings", "Tags", "Comments", "Kind"};

// Ties a column id to the preference that hides it. The stored flag is negative: true means
// hidden. hiddenWhenAbsent decides for a user who has never touched the column.
struct ColumnPreference {
    const char* id;
    const char* key;
    bool hiddenWhenAbsent;
};

// "Name" is always made; its key only records the user's last choice.
constexpr ColumnPreference kColumnPreferences[] = {
    {"Name", "NoShowLayerNameColumn", false},
    {"Kind", "NoShowLayerKindColumn", false},
    {"Visibility", "NoShowLayerVisibilityColumn", false},
    {"Label", "NoShowLayerLabelColumn", true},
    {"QuickSettings", "NoShowLayerQuickSettingsColumn", false},
    {"Tags", "NoShowLayerTagsColumn", true},
    {"Comments", "NoShowLayerCommentsColumn", true},
    {"TimelineVisibility", "NoShowTimelineVisibilityColumn", false},
};

// Looks an id up by its text. A null or unknown id gives nullptr, and callers use that as their
// test for a valid id. The result points into the constant table, so nobody frees it.
const ColumnPreference* PreferenceOf(const char* id)
{
    for (const ColumnPreference& preference : kColumnPreferences)
        if (id && std::strcmp(preference.id, id) == 0)
            return &preference;
    return nullptr;
}

bool IsKnownColumn(const char* id)
{
    return PreferenceOf(id) != nullptr;
}

// An explicit choice wins over the default, so Tags stays hidden until its key is stored as false,
// while Kind shows until its key is stored as true.
bool IsHidden(const ColumnPreference& preference)
{
    // Tested before the preferences are read, so a stored true for this column cannot keep it from
    // being made.
    if (std::strcmp(preference.id, "Name") == 0)
        return false;
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(preference.key))
        return preference.hiddenWhenAbsent;
    return PF_App::gApp->fPrefs.GetBool(preference.key);
}

// Read as "%d" reads it, so that a width beyond an int is the widest there is.
int StoredWidth(const char* key)
{
    if (!PF_App::gApp || !PF_App::gApp->fPrefs.HasKey(key))
        return 100;
    // Text that does not read as a number falls back to 100, the same as an absent key. The value
    // is not limited here; MakeColumnWithID clamps it to the column's range.
    return PF_NumberText::ReadTypedInt(PF_App::gApp->fPrefs.FindText(key)).value_or(100);
}

PF_image* Resource(const char* name, bool recolor)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, recolor, nullptr) : nullptr;
}

PF_View* PictureHeader(const PF_image* image)
{
    auto* picture = new PF_StaticPicture(image, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    return picture;
}

PF_View* TextHeader(const char* request)
{
    PF_TextControlConfig config;
    config.fText = AppText(request);
    config.fFont = PF_App::gRegularSmallFont;
    config.fEditable = false;
    config.fBordered = false;
    return new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
}

// Builds one style of the Name cell. MakeColumnWithID calls it four times, once for the regular
// template and once each for bold, dim italic and dim.
PF_StaticPicture* NamePicture(const PF_image* blank, PF_Font* font, bool dim)
{
    PF_TextControlConfig config;
    config.fFont = font;
    if (dim)
        config.fTextColor = PF_ColorOps::DisabledText;
    // Stretched to its cell, so the name has the column's whole width.
    auto* picture = new PF_StaticPicture(blank, nullptr, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, &config);
    return picture;
}

PF_TextControl* KindText(PF_Font* font, bool dim)
{
    PF_TextControlConfig config;
    config.fFont = font;
    config.fEditable = false;
    config.fBordered = false;
    if (dim)
        config.fTextColor = PF_ColorOps::DisabledText;
    return new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
}

// Visits layers depth first, a group before its children. A null group means the document's top
// level, and with neither group nor document nothing is visited. The count is taken once per
// level, so the callback must not add or remove layers.
void Walk(GroupLayer* group, ZavoDoc* doc, const std::function<void(ZavoLayer*)>& visit)
{
    const int count = group ? group->CountLayers() : (doc ? doc->CountLayers() : 0);
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = group ? group->Layer(i) : doc->Layer(i);
        if (!layer)
            continue;
        visit(layer);
        if (layer->IsGroupType())
            Walk(static_cast<GroupLayer*>(layer), doc, visit);
    }
}

}  // namespace

// Returns each known column once, hidden ones included; MakeColumnWithID is what leaves the hidden
// ones out.
std::vector<PF_String> LayerWnd::ColumnOrder()
{
    std::vector<PF_String> order;
    const bool saved = PF_App::gApp && PF_App::gApp->fPrefs.HasKey("layerwnd_ColumnOrder");
    if (saved) {
        const PF_String text = PF_App::gApp->fPrefs.GetString("layerwnd_ColumnOrder");
        std::unique_ptr<PF_StringList> stored = text.ComponentsSeparatedByString(";");
        const int count = stored ? stored->Count() : 0;
        int cursor = 0;
        // Merges the saved order with the default one. An id the saved order lacks keeps its
        // default place; each other place takes the next saved id. With "Kind;Name" saved, the
        // result is Visibility, TimelineVisibility, Kind, Label, QuickSettings, Tags, Comments,
        // Name: Kind lands in Name's place and Name in Kind's.
        for (const char* id : kDefaultOrder) {
            if (!stored || stored->IndexOf(id) < 0) {
                order.emplace_back(id);
                continue;
            }
            // A stored order that names a column twice still shows each once.
            const auto placed = [&order](const char* next) {
                return std::find(order.begin(), order.end(), next) != order.end();
            };
            // Skips ids that are unknown, such as one no longer in the table, as well as repeats,
            // so neither uses up a place.
            while (cursor < count && (!IsKnownColumn((*stored)[cursor]) || placed((*stored)[cursor])))
                ++cursor;
            if (cursor < count)
                order.emplace_back((*stored)[cursor++]);
        }
    }
    // Reached with an empty list when no order is saved.
    if (order.empty())
        for (const char* id : kDefaultOrder)
            order.emplace_back(id);
    return order;
}

// Builds the column with its header, cell template and width, and hands it over to the caller. It
// returns nullptr for an unknown id and also for a hidden column, so a caller that wants to show
// one must clear its preference first.
PF_TableColumn* LayerWnd::MakeColumnWithID(const PF_String& id)
{
    const ColumnPreference* preference = PreferenceOf(id.Buffer());
    if (!preference || IsHidden(*preference))
        return nullptr;
    auto column = std::make_unique<PF_TableColumn>();
    column->fIdentifier = id;
    column->fCellAlignment = 15;
    column->fHeaderAlignment = 15;
    PF_BaseWidget* widget = nullptr;
    if (id == "Visibility") {
        column->fHeaderView = PictureHeader(Resource("visible_icon_small", false));
        auto* eye = new VisibilityControl(&fBlankIcon, fVisibleIcon, fTable);
        // The control is 10 wider than its icon and the column 14 wider, which leaves 4 beside the
        // control. An icon 16 wide gives a control of 26 in a column of 30.
        eye->SetShape(fVisibleIcon->fWidth + 10, fVisibleIcon->fHeight);
        widget = eye;
        column->fWidth = fVisibleIcon->fWidth + 14;
        column->fResizeFlags = 0;
    } else if (id == "TimelineVisibility") {
        column->fHeaderView = PictureHeader(Resource("timeline_icon_small", true));
        auto* box = new PF_CheckBox("", 0, FOLLOW_LEFT | FOLLOW_TOP, "");
        const int w = PF_BaseWidget::StandardHeight();
        // Two thirds of the standard height, in whole numbers: a height of 20 gives 10 + 3 = 13,
        // and a column of 25.
        box->SetShape(w / 2 + w / 6, w);
        widget = box;
        column->fWidth = box->Width() + 12;
        column->fResizeFlags = 0;
    } else if (id == "Name") {
        column->fHeaderView = TextHeader("/Windows/Layers/Name=Name");
        widget = NamePicture(&fBlankIcon, PF_App::gRegularFont, false);
        // The regular template goes to the column below, while these variants belong to the panel.
        // Making the column again destroys the earlier variants, so no pointer to them may be kept
        // across this call.
        fNameBoldTemplate.reset(NamePicture(&fBlankIcon, PF_App::gBoldFont, false));
        fNameDimItalicTemplate.reset(NamePicture(&fBlankIcon, PF_App::gItalicFont, true));
        fNameDimTemplate.reset(NamePicture(&fBlankIcon, PF_App::gRegularFont, true));
        // A saved width can lie outside the column's limits, for instance after a hand edit of the
        // preferences, so it is brought back into range before use.
        column->fWidth = std::clamp(StoredWidth("layerwnd_NameColumnWidth"), column->fMinWidth, column->fMaxWidth);
        column->fResizeFlags = PF_TableColumn::kUserResizes;
    } else if (id == "Label") {
        column->fHeaderView = PictureHeader(Resource("layer_label", true));
        widget = new LabelControl(fTable, LayerCommand::kLabelClicked);
        column->fWidth = 26;
        column->fResizeFlags = 0;
    } else if (id == "QuickSettings") {
        column->fHeaderView = PictureHeader(fQuickSettingsIcon);
        widget = new QuickSettingsControl(fQuickSettingsIcon, &fBlankIcon, fTable);
        column->fWidth = fQuickSettingsIcon->fWidth + 6;
        column->fCellAlignment = 14;
        column->fResizeFlags = 0;
    } else if (id == "Tags" || id == "Comments") {
        const bool tags = id == "Tags";
        column->fHeaderView = PictureHeader(Resource(tags ? "layer_tags_icon_small" : "layer_comments_icon_small", true));
        // Both columns share one button form and differ only in header icon and command; the
        // command tells HandleMessage whether to edit tags or comments.
        auto* button = new PF_Button(&fBlankIcon, "", false, tags ? LayerCommand::kEditTags : LayerCommand::kEditComments, false, FOLLOW_LEFT | FOLLOW_TOP);
        button->fFlat = true;
        widget = button;
        column->fWidth = 26;
        column->fResizeFlags = 0;
    } else {
        // Only Kind can get here: PreferenceOf has already refused unknown ids and the branches
        // above take the other seven. A new id in the table needs its own branch, or it would
        // become a second Kind column.
        column->fHeaderView = TextHeader("/Windows/Layers/Kind=Kind");
        widget = KindText(PF_App::gRegularFont, false);
        fKindBoldTemplate.reset(KindText(PF_App::gBoldFont, false));
        fKindDimItalicTemplate.reset(KindText(PF_App::gItalicFont, true));
        fKindDimTemplate.reset(KindText(PF_App::gRegularFont, true));
        column->fWidth = std::clamp(StoredWidth("layerwnd_KindColumnWidth"), column->fMinWidth, column->fMaxWidth);
        column->fResizeFlags = PF_TableColumn::kUserResizes;
    }
    // Sends the cell's commands to this panel, where HandleMessage acts on them.
    widget->fMessageTarget = this;
    // Either set of variants is null while its column has not been made, hence the test. Setting
    // the target again on the other column's variants changes nothing.
    for (PF_BaseWidget* extra : {fNameBoldTemplate.get(), fNameDimItalicTemplate.get(), fNameDimTemplate.get(),
                                 fKindBoldTemplate.get(), fKindDimItalicTemplate.get(), fKindDimTemplate.get()})
        if (extra)
            extra->fMessageTarget = this;
    column->fItemViewTemplate = widget;
    column->fSortDescriptor = PFSortDescriptor("", true);
    return column.release();
}

// Brings the table and the preference to the wanted state. If the column is already as asked,
// neither is touched, but DidReorderColumns still runs. An unknown id returns before that.
void LayerWnd::ShowHideColumnWithID(const char* id, bool show)
{
    const ColumnPreference* preference = PreferenceOf(id);
    if (!preference)
        return;
    PF_TableColumn* column = fTable->ColumnWithID(id);
    if (column && !show) {
        fTable->RemoveColumn(column);
        if (!fTable->DrawingSuspended())
            fTable->Redraw();
        if (PF_App::gApp)
            PF_App::gApp->fPrefs.Set(preference->key, true);
    } else if (!column && show) {
        // The place comes from the default order, not from the user's own. Label has index 3: in a
        // table of five columns it goes in before the fourth, and in a table of three it is added
        // at the end.
        const int position = static_cast<int>(std::find_if(std::begin(kDefaultOrder), std::end(kDefaultOrder),
                                                           [id](const char* d) { return std::strcmp(d, id) == 0; }) -
                                              std::begin(kDefaultOrder));
        // Must come before MakeColumnWithID, which reads this same preference and would return
        // nullptr while it still says hidden.
        if (PF_App::gApp)
            PF_App::gApp->fPrefs.Set(preference->key, false);
        if (PF_TableColumn* made = MakeColumnWithID(PF_String(id))) {
            if (position < fTable->CountColumns())
                fTable->InsertColumn(made, position);
            else
                fTable->AddColumn(made);
            // A column made while sorting is on needs its key, or its header sorts nothing.
            if (fSortButton->Value())
                EnableLayerSorting(true);
            if (!fTable->DrawingSuspended())
                fTable->Redraw();
        }
    }
    DidReorderColumns(fTable);
}

// Fits Name or Kind to its widest text; other columns are left alone. The geometry is updated even
// when no redraw is asked for, so the caller may draw later.
void LayerWnd::_AutosizeColumn(PF_TableColumn* column, bool redraw)
{
    if (!column)
        return;
    const int margin = 3;  // the table's cell margin
    int width = 0;
    if (column->fIdentifier == "Name")
        width = _MaxNameColumnWidthLevel(nullptr, 0);
    else if (column->fIdentifier == "Kind")
        width = _MaxLayerTypeNameLen(nullptr) + 2 * margin + 16;
    else
        return;
    column->fWidth = std::clamp(width, column->fMinWidth, column->fMaxWidth);
    // The header's tabs take their widths from the columns; its offset must
    // still fit them.
    if (PF_ColumnHeaderBar* header = fTable->HeaderBar()) {
        header->ClampScrollOffset();
        header->UpdateTabs();
    }
    fTable->_UpdateDisplayGeometry();
    if (redraw && !fTable->DrawingSuspended())
        fTable->Redraw();
}

// Finds the width the name column needs for this level and everything below it. Start it with a
// null group and depth 0 for the whole document. Closed groups are measured as well, since nothing
// here asks whether a group is open.
int LayerWnd::_MaxNameColumnWidthLevel(GroupLayer* group, int depth)
{
    const int margin = 3;
    // Each level steps in by the table's indentation, a little less than a
    // triangle; a standard widget's height makes room for the triangle itself.
    const int indent = fTable->IndentationPerLevel();
    // The part of the width that is the same for every row, whatever its depth.
    const int fixed = fTable->OutlineOffset() + PF_BaseWidget::StandardHeight() +
                      (fBlankIcon.fPixels ? fBlankIcon.fWidth : -1) + 2 * margin + 20;
    const int count = group ? group->CountLayers() : (fDoc ? fDoc->CountLayers() : 0);
    int widestName = 0;
    int deeper = 0;
    for (int i = 0; i < count; ++i) {
        ZavoLayer* layer = group ? group->Layer(i) : fDoc->Layer(i);
        if (!layer)
            continue;
        // Names are measured in bold even for rows drawn in another style, so that one measurement
        // serves them all.
        widestName = std::max(widestName, BoldWidth(ShownName(layer).Buffer()));
        // Even an empty group keeps room for a level of rows inside it.
        if (layer->IsGroupType())
            deeper = std::max(deeper, _MaxNameColumnWidthLevel(static_cast<GroupLayer*>(layer), depth + 1));
    }
    // With an indent of 14 and a fixed part of 66, a name 100 wide at depth 2 needs 100 + 28 + 66
    // = 194. A level without layers still returns its indent and the fixed part.
    return std::max(deeper, widestName + depth * indent + fixed);
}

// Measuring text is the costly part of a refresh: each name is measured once
// per interface font.
int LayerWnd::BoldWidth(const char* text)
{
    if (!PF_App::gBoldFont)
        return 0;
    // The stored widths hold for one font only, so a change of the bold font discards them all.
    if (fMeasuredFont != PF_App::gBoldFont) {
        fTextWidths.clear();
        fMeasuredFont = PF_App::gBoldFont;
    }
    // Adds a zero entry only when the text is new, so one lookup both finds a known width and
    // makes room for a missing one.
    const auto [entry, added] = fTextWidths.try_emplace(text, 0);
    if (added)
        entry->second = PF_App::gBoldFont->StringWidth(text, false);
    return entry->second;
}

int LayerWnd::_MaxLayerTypeNameLen(GroupLayer* group)
{
    int widest = 0;
    // Measures the finished kind text, so the reference prefix and the masked or video wording
    // count towards the width.
    Walk(group, fDoc, [&](ZavoLayer* layer) {
        PF_String kind;
        GetLayerTypeName(layer, kind);
        widest = std::max(widest, BoldWidth(kind.Buffer()));
    });
    return widest;
}

// Replaces whatever the string held. A null layer leaves it empty.
void LayerWnd::GetLayerTypeName(ZavoLayer* layer, PF_String& text)
{
    text = "";
    if (!layer)
        return;
    // The prefix goes before the kind, giving for example "(Reference) Image" with the default
    // wording.
    if (layer->IsReferencedLayer()) {
        text += AppText("/Windows/Layers/(Reference)=(Reference)");
        text += " ";
    }
    // The type is settled before each cast to a layer class, so a case must cast only to a class
    // that its type really has.
    switch (layer->LayerType()) {
    case LT_VECTOR:
        text += static_cast<MeshLayer*>(layer)->f3DMode != 0 ? AppText("/Windows/Layers/Vector3D=Vector (3D converted)")
                                                                : AppText("/Windows/Layers/ReferenceVector=Vector");
        break;
    case LT_IMAGE:
        text += static_cast<ImageLayer*>(layer)->IsMovieLayer() ? AppText("/Windows/Layers/ImageVideo=Image (video)")
                                                                : AppText("/Windows/Layers/Image=Image");
        break;
    case LT_GROUP:
        // A mask value other than 0 counts as masked, so the reveal-all value 1 and the hide-all
        // value 2 that SetMasking stores read the same here.
        text += static_cast<GroupLayer*>(layer)->GetGroupMask() != 0
                    ? AppText("/Windows/Layers/GroupMasked=Group (masked)")
                    : AppText("/Windows/Layers/Group=Group");
        break;
    case LT_BONE:
        text += static_cast<GroupLayer*>(layer)->GetGroupMask() != 0 ? AppText("/Windows/Layers/BoneMasked=Bone (masked)")
                                                                     : AppText("/Windows/Layers/Bone=Bone");
        break;
    case LT_SWITCH:
        // Frame-by-frame layers have the switch type too; only this flag tells them apart.
        text += static_cast<SwitchLayer*>(layer)->IsFBFLayer() ? AppText("/Windows/Layers/FrameByFrame=Frame By Frame")
                                                               : AppText("/Windows/Layers/Switch=Switch");
        break;
    case LT_PARTICLE:
        text += AppText("/Windows/Layers/Particle=Particle");
        break;
    case LT_NOTE:
        text += AppText("/Windows/Layers/Note=Note");
        break;
    case LT_3D:
        text += AppText("/Windows/Layers/3DVector3D=3D Vector");
        break;
    case LT_AUDIO:
        text += AppText("/Windows/Layers/Audio=Audio");
        break;
    case LT_PATCH:
        text += AppText("/Windows/Layers/Patch=Patch");
        break;
    case LT_TEXT:
        text += AppText("/Windows/Layers/Text=Text");
        break;
    default:
        // A type without a case still gets a visible mark, after the reference prefix if there is
        // one.
        text += "?";
        break;
    }
}
