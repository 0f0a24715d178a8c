// PrefsDlog: the frame of tabs, the live colour swatches, the keys, and the
// end of the dialog.
#include "prefsdlog.h"

#include "apptext.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_numbertext.h"
#include "pf_radiobutton.h"
#include "pf_statictext.h"
#include "pf_tabview.h"
#include "pf_wnd.h"
#include "scriptmanager.h"
#include "toollist.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavownd.h"
#include "zavothreadedrendermgr.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kTabKey = -3;
using PF_ModifierKeys::kOption;
using PF_ModifierKeys::kShift;
// Desktops keep Alt+Tab for themselves, so Ctrl+Tab steps too.
constexpr unsigned int kControl = PF_ModifierKeys::kCommand;

struct TabEntry {
    const char* fTitle;
    const char* fIcon;
};

// The rows follow the order of the Build calls in the constructor and of the Tab enum.
// NewTabColumn() picks a row by the number of tabs already there, so a new tab has to take the
// same place in all three.
constexpr TabEntry kTabs[] = {
    {"/Dialogs/Preferences/General=General", "General_Pref"},
    {"/Dialogs/Preferences/Documents=Documents", "Documents_Pref"},
    {"/Dialogs/Preferences/LayersAndObjects=Layers/Objects", "LayersObjects_Pref"},
    {"/Dialogs/Preferences/Timeline=Timeline", "Timeline_Pref"},
    {"/Dialogs/Preferences/Tools=Tools", "Tools_Pref"},
    {"/Dialogs/Preferences/ToolLayout=Tool Layout", "ToolLayout_Pref"},
    {"/Dialogs/Preferences/EditorColors=Editor Colors", "EditorColors_Pref"},
    {"/Dialogs/Preferences/Appearance=Appearance", "GUIColors_Pref"},
};

}  // namespace

std::function<int()> PrefsDlog::sProcessorCount = [] { return ZavoThreadedRenderMgr::ProcessorCount(); };
std::function<void()> PrefsDlog::sColoursChangedLive;

PrefsDlog::PrefsDlog(PF_Wnd* owner) : PF_Dialog(AppText("/Dialogs/Preferences/Title=Preferences"), owner)
{
    fWindowName = "PrefsDlog";
    // Room for all entries is made before the first tab is built: AddSwatch() hands out pointers
    // into this vector, and growth would move what they point at.
    fSwatches.reserve(kMaxSwatches);
    // Taken before any control exists, for OnEndDialog() to put back on Cancel. The lightness is
    // saved later, by the first UpdateData(false).
    fSavedDarkHighlight = PF_ColorOps::DarkHighlight;
    fSavedLightHighlight = PF_ColorOps::LightHighlight;
    fSavedLineWidth = ZavoGlobals::LineWidth;
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    fTabView = new PF_TabView(kFollow, 1, 0);
    BuildGeneralTab();
    BuildDocumentsTab();
    BuildLayersTab();
    BuildTimelineTab();
    BuildToolsTab();
    BuildToolLayoutTab();
    BuildEditorColorsTab();
    BuildAppearanceTab();
    column->AddChildWithOptions(fTabView, ALIGN_FILL, 0);
    BuildButtons(column);
    AddChild(column);
}

PrefsDlog::~PrefsDlog() = default;

// An activeTab outside the range, such as -1, or 8 with eight tabs, leaves the selection as the
// constructor made it.
int PrefsDlog::Run(PF_Wnd* owner, int activeTab)
{
    auto* dialog = new PrefsDlog(owner);
    if (activeTab >= 0 && activeTab < dialog->fTabView->TabCount())
        dialog->fTabView->ActivateTab(activeTab);
    return dialog->DoModal();
}

// A tab's content: a column with the usual spacing, owned by the tab view.
PF_LayoutView* PrefsDlog::NewTabColumn()
{
    // Read before _AddTab() raises the count: the first call gets row 0 and the eighth gets row 7,
    // the last one there is.
    const TabEntry& tab = kTabs[fTabView->TabCount()];
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    const PF_image* icon = nullptr;
    // Loading into the probe only tests that the picture can be had; if not, the tab is added with
    // a null icon.
    PF_BaseImage probe;
    // The icons are drawn in grey and take the theme's colours, as the tools'
    // do: in their own dark grey they would look disabled on a dark theme.
    if (PF_App::gApp && PF_App::gApp->LoadResourceImage(tab.fIcon, false, &probe, nullptr))
        icon = PF_App::gApp->ResourceImage(tab.fIcon, true, nullptr);
    fTabView->_AddTab(AppText(tab.fTitle), column, icon, nullptr);
    return column;
}

void PrefsDlog::BuildButtons(PF_LayoutView* column)
{
    column->Push(0, ALIGN_RIGHT, 8, PF_Point(0, 0));
    fCancelButton = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChildWithOptions(fCancelButton, ALIGN_RIGHT, 0);
    fDefaultButton = new PF_Button(AppText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    column->AddChildWithOptions(fDefaultButton, ALIGN_RIGHT, 0);
    column->Pop();
}

// With 1 to 64 allowed, 200 gives 64 and 0 gives 1. The fallback is returned as passed, without
// clamping, and low must not exceed high, as std::clamp requires.
int PrefsDlog::FieldInt(const char* text, int low, int high, int fallback)
{
    const std::optional<int> value = PF_NumberText::ReadTypedInt(text);
    return value ? std::clamp(*value, low, high) : fallback;
}

// Dereferences the application object, so one has to exist; OnEndDialog() tests for it before
// calling this.
PF_Message& PrefsDlog::UserPrefs() const
{
    return PF_App::gApp->fPrefs;
}

PF_Message& PrefsDlog::AppPrefs() const
{
    return PF_App::gApp->fAppPrefs;
}

// --- Swatches ---

PrefsSwatchEntry* PrefsDlog::AddSwatch(PF_LayoutView* view, const char* label, rgb_color* target, bool withAlpha)
{
    if (label && *label)
        view->AddChild(new PF_StaticText(label, TEXT_LEFT, kFollow));
    // A swatch made while fBuildingHighlight is set sends its own message, so HandleMessage() does
    // not treat it as an ordinary swatch change.
    auto* swatch = new PF_ColorSwatch(*target, fBuildingHighlight ? kHighlightSwatch : kSwatchChanged, withAlpha, kFollow);
    swatch->SetConstantMessages(true);  // every change in the picker, live
    view->AddChild(swatch);
    // One entry more than the reserved number could make the vector reallocate and leave earlier
    // pointers dangling. The caller gets null instead, so the result has to be tested before use.
    if (fSwatches.size() >= kMaxSwatches)
        return nullptr;
    fSwatches.push_back({swatch, target, *target});
    return &fSwatches.back();
}

// A swatch without transparency shows every colour opaque: the transparency
// the colour came with stays.
void PrefsDlog::CopySwatchesToTargets()
{
    for (PrefsSwatchEntry& entry : fSwatches) {
        rgb_color picked = entry.fSwatch->Value();
        if (!entry.fSwatch->HasAlpha())
            picked.a = entry.fTarget->a;
        *entry.fTarget = picked;
    }
}

// The reverse of CopySwatchesToTargets(). That method copies every swatch, not just the one
// picked, so after code has changed the target colours the swatches must be refreshed, or the next
// pick would write their old values back.
void PrefsDlog::ShowSwatchTargets()
{
    for (PrefsSwatchEntry& entry : fSwatches)
        entry.fSwatch->SetValue(*entry.fTarget, true, false);
}

// After a live change of colours: the dialog, then the windows behind it.
void PrefsDlog::Redraw()
{
    InitBackground();
    if (PF_Wnd* window = DialogWindow())
        window->Redraw(window->ContentBounds());
    if (sColoursChangedLive)
        sColoursChangedLive();
}

// --- Messages and keys ---

void PrefsDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == kSwatchChanged) {
        CopySwatchesToTargets();
        // On OK, OnEndDialog() reloads the pictures and the tools palette only when this is set.
        fColorsChanged = true;
        Redraw();
        return;
    }
    // The handlers are asked from left to right and the first to answer true ends the search, so a
    // later one does not see that message.
    if (HandleGeneralMessage(message) || HandleDocumentsMessage(message) || HandleColorMessage(message) ||
        HandleToolListMessage(what))
        return;
    if (what == kNameTooltips) {
        fShowTags->Enable(fNameTooltips->Value());
        fShowComments->Enable(fNameTooltips->Value());
        return;
    }
    // These two ids end here without any action and do not reach the base class.
    if (what == kStartupLastSaved || what == 4215)
        return;
    PF_Dialog::HandleMessage(message);
}

// Option+Tab (or Ctrl+Tab) and the same with Shift step through the tabs,
// wrapping around.
void PrefsDlog::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    const int count = fTabView->TabCount();
    // Shift only chooses the direction, so it is masked out; the rest must equal one modifier
    // exactly, and other combinations go to the base class.
    const unsigned int stepKey = modifiers & ~kShift;
    if (key == kTabKey && (stepKey == kOption || stepKey == kControl) && count > 0) {
        // Stepping back is done by adding count - 1, which keeps the sum from going negative: with
        // 8 tabs, back from tab 0 is (0 + 7) % 8 = 7, and forward from tab 7 is 8 % 8 = 0.
        const int step = (modifiers & kShift) ? count - 1 : 1;
        fTabView->ActivateTab((fTabView->ActiveTab() + step) % count);
        return;
    }
    PF_Dialog::OnKeyDown(key, modifiers, plainKey);
}

// --- Data ---

void PrefsDlog::UpdateData(bool save)
{
    if (!save) {
        // A later pass keeps the lightness of the opening and the tool
        // layout edits made since.
        const bool firstPass = !fLightnessSaved;
        // The flag changes here, while firstPass keeps the earlier answer for the tool layout
        // further down.
        if (firstPass) {
            fSavedLightness = ZavoGlobals::UILightness;
            fLightnessSaved = true;
        }
        FillGeneral();
        FillDocuments();
        FillLayers();
        FillTimelineAndTools();
        FillColors();
        if (firstPass)
            FillToolLayout();
        return;
    }
    // Each Fill method above has its Store counterpart here, so a new setting needs both;
    // StoreContentAndLibrary() has no Fill method of its own.
    StoreToolLayout();
    StoreTimelineAndTools();
    StoreLayers();
    StoreDocuments();
    StoreGeneral();
    StoreContentAndLibrary();
    StoreColors();
}

void PrefsDlog::RebuildToolsPalette(PF_Wnd* mainWindow)
{
    auto* window = dynamic_cast<ZavoWnd*>(mainWindow);
    // A null window, or one of another class, fails the cast and ends here, as does a main window
    // without a tools palette.
    if (!window || !window->fToolWnd)
        return;
    // The same command is sent twice on purpose: the first closes the palette and the second
    // builds it again with the new pictures.
    window->SendMessage(MainCommand::kWindowTools);
    window->SendMessage(MainCommand::kWindowTools);
}

void PrefsDlog::OnEndDialog(int code)
{
    if (code == kOK) {
        // Stays empty when saving succeeds; otherwise it holds the path shown in the alert.
        PF_Path failed;
        if (auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp)) {
            failed = zavo->SaveGlobalsToPrefs();
        } else if (PF_App::gApp) {
            ZavoGlobals::SaveGlobals(&UserPrefs());
            failed = PF_App::gApp->SaveAllPrefs();
        }
        // The settings still hold for this session; the user learns they may not outlast it.
        if (!failed.IsEmpty())
            PF_DoAlert(nullptr, 1,
                       AppText("/Dialogs/Preferences/PreferencesNotSaved=The preferences could not be saved."),
                       failed.Buffer(), nullptr, AppText("/Strings/OK=OK"), nullptr, nullptr);
        // Done before the early return below, so the lightness is applied even when no colour
        // changed, and before the pictures are recoloured.
        PF_ColorOps::SetUILightness(ZavoGlobals::UILightness);
        if (!fColorsChanged || !PF_App::gApp)
            return;
        // The order matters: the shared pictures are recoloured first, then the tool scripts'
        // images are loaded again, and the palette is rebuilt last so that it picks up both.
        PF_App::gApp->RecolorResourceImages();
        auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp);
        if (zavo && zavo->fScriptManager)
            for (const auto& tool : zavo->fScriptManager->ToolScripts())
                zavo->fScriptManager->LoadToolScriptImages(tool.get());
        if (zavo)
            RebuildToolsPalette(zavo->fMainWnd);
        return;
    }
    // An end code other than OK and Cancel neither saves nor takes anything back.
    if (code != kCancel)
        return;
    // The default stroke width is reset with the colours, so it comes back with them.
    for (PrefsSwatchEntry& entry : fSwatches)
        *entry.fTarget = entry.fOriginal;
    ZavoGlobals::LineWidth = fSavedLineWidth;
    // Relies on UpdateData(false) having run at least once; until then the saved lightness is
    // still its initial 0.
    ZavoGlobals::UILightness = fSavedLightness;
    // Written after the swatch loop, so these values prevail over whatever an entry pointing at a
    // highlight colour has just restored.
    PF_ColorOps::DarkHighlight = fSavedDarkHighlight;
    PF_ColorOps::LightHighlight = fSavedLightHighlight;
    // The restored lightness has to be in force before the pictures are recoloured. Unlike on OK,
    // this happens whether or not fColorsChanged is set.
    PF_ColorOps::SetUILightness(ZavoGlobals::UILightness);
    if (PF_App::gApp)
        PF_App::gApp->RecolorResourceImages();
}
