/*
 * Starts the application, holds its windows and global interface state, and takes that state down
 * again. PF_Main sets the order: cursors, script host and theme first, then the mode from the
 * command line, then the preferences, and after them the language, strings and fonts that depend
 * on them. Many globals here are second pointers to one cursor or font, so whatever replaces the
 * object must also reset the pointers that share it. WindowGone does the same for windows.
 */
#include "zavo.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "autoupdater.h"
#include "effectdialogs.h"
#include "m_brushloader.h"
#include "m_shape.h"
#include "pf_appdelegate.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_columnheaderbar.h"
#include "pf_cursor.h"
#include "pf_font.h"
#include "pf_hypertextcontrol.h"
#include "pf_keybindingmanager.h"
#include "pf_luaconsole.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "pf_secureaccess.h"
#include "pf_splitview.h"
#include "pf_textcontrol.h"
#include "scriptmanager.h"
#include "zavodoc.h"
#include "zavodochost_qt.h"
#include "zavoeditorwindow.h"
#include "zavoexportformat.h"
#include "zavoglobals.h"
#include "zavoplainwindows.h"
#include "zavosystemfont.h"
#include "zavosystemlocale.h"
#include "wordballoonfolders.h"
#include "zavownd.h"

#include <cstring>
#include <memory>

PF_String gZavoAppName;

namespace {

constexpr const char* kAppName = "Zavo";
constexpr const char* kDisplayName = "Zavo Rez";

// The canvas cursors with their hot spots, in the order they are deleted.
struct CanvasCursor {
    // The address of the global pointer, so that one table serves both for making the cursors and
    // for deleting and clearing them.
    PF_Cursor** cursor;
    const char* image;
    int hotX, hotY;
};
const CanvasCursor kCanvasCursors[] = {
    {&ZavoGlobals::Curs_crosshair, "curs_crosshair", 7, 7},
    {&ZavoGlobals::Curs_resize, "curs_resize", 7, 7},
    {&ZavoGlobals::Curs_hresize, "curs_hresize", 7, 7},
    {&ZavoGlobals::Curs_vresize, "curs_vresize", 7, 7},
    {&ZavoGlobals::Curs_hand, "curs_hand", 7, 7},
    {&ZavoGlobals::Curs_hand_pointing, "curs_hand_pointing", 6, 2},
    {&ZavoGlobals::Curs_hresize_left, "curs_hresize_left", 7, 7},
    {&ZavoGlobals::Curs_hresize_right, "curs_hresize_right", 7, 7},
    {&ZavoGlobals::Curs_vresize_up, "curs_vresize_up", 7, 7},
    {&ZavoGlobals::Curs_vresize_down, "curs_vresize_down", 7, 7},
};

// The interface colours of a new installation.
void AssignThemeColours()
{
    using C = PF_ColorOps;
    const struct {
        rgb_color* colour;
        rgb_color value;
    } kColours[] = {
        {&C::WindowBackground, {207, 207, 207, 255}},  {&C::Text, {0, 0, 0, 255}},
        {&C::DisabledText, {137, 137, 137, 255}},      {&C::EditableText, {0, 0, 0, 255}},
        {&C::SelectedText, {0, 0, 0, 255}},            {&C::TextHighlight, {181, 213, 255, 255}},
        {&C::WidgetOutline, {123, 123, 123, 255}},     {&C::WidgetFill, {204, 204, 204, 255}},
        {&C::WidgetHighlight, {228, 228, 228, 255}},   {&C::WidgetShadow, {163, 163, 163, 255}},
        {&C::WidgetMark, {79, 79, 79, 255}},           {&C::ButtonGradient1, {223, 223, 223, 255}},
        {&C::ButtonGradient2, {170, 170, 170, 255}},   {&C::TextBackground, {215, 214, 197, 255}},
        {&C::DisabledTextBackground, {176, 176, 176, 255}}, {&C::Selection, {114, 121, 184, 255}},
        {&C::BoxOutline, {150, 150, 150, 255}},        {&C::BoxGradient1, {207, 207, 207, 255}},
        {&C::BoxGradient2, {186, 186, 186, 255}},      {&C::TabBackground, {197, 197, 197, 255}},
        {&C::TabGradient1, {216, 216, 216, 255}},      {&C::TabGradient2, {144, 144, 144, 255}},
        {&C::ToolTipBackground, {238, 238, 186, 255}}, {&C::ProgressBackground1, {241, 245, 247, 255}},
        {&C::ProgressBackground2, {234, 204, 204, 255}}, {&C::ProgressGradient1, {239, 243, 245, 255}},
        {&C::ProgressGradient2, {161, 184, 201, 255}}, {&C::ThumbGradient1, {203, 205, 225, 255}},
        {&C::ThumbGradient2, {101, 126, 145, 255}},    {&C::HighlightColor, {255, 0, 0, 255}},
        {&C::ListSelectionText, {255, 255, 255, 255}},
    };
    for (const auto& entry : kColours)
        *entry.colour = entry.value;
    PF_ColorOps::ColorizeIcons = true;
}

// The widget classes borrow these cursors, so their pointers are cleared before the cursors are
// deleted. Deleting null does nothing and each pointer is nulled afterwards, so this may run
// before any cursor is made and more than once.
void DeleteCanvasCursors()
{
    PF_TextControl::gNumberFieldCursor = nullptr;
    PF_HyperTextControl::gLinkCursor = nullptr;
    PF_ColumnHeaderBar::gResizeCursor = PF_ColumnHeaderBar::gGrowCursor = PF_ColumnHeaderBar::gShrinkCursor = nullptr;
    PF_SplitView::gHResizeCursor = PF_SplitView::gHResizeLeftCursor = PF_SplitView::gHResizeRightCursor = nullptr;
    PF_SplitView::gVResizeCursor = PF_SplitView::gVResizeUpCursor = PF_SplitView::gVResizeDownCursor = nullptr;
    for (const CanvasCursor& entry : kCanvasCursors) {
        delete *entry.cursor;
        *entry.cursor = nullptr;
    }
}

}  // namespace

Zavo::Zavo(ZavoModeWindows* windows) : PF_App(kAppName, nullptr, false), fWindows(windows)
{
    // Without windows from the caller the object makes and owns plain ones; a caller's windows are
    // merely pointed to. Either way fWindows is set from here on.
    if (!fWindows) {
        fOwnWindows = std::make_unique<ZavoPlainWindows>();
        fWindows = fOwnWindows.get();
    }
    gZavoAppName = fAppName;
    fAppMenuName = kDisplayName;
}

Zavo::~Zavo()
{
    // The notification centre is a global that may be null, and it must not keep a pointer to an
    // object that is going away.
    if (gPFNotificationCenter)
        gPFNotificationCenter->RemoveObserver(this, nullptr);
    if (!fWatchedKeyBindingsFile.IsEmpty())
        PF_PathModifiedNotifier::sharedNotifier()->RemoveWatcher(this);
    if (fDocHost)
        ZavoDocControllerHost::Install(nullptr);
    JoinFontTableThread();
    AudioLayer::SetSpeakerIconSource(nullptr);  // the picture goes with the application's images
    // What the settings record owns for the life of the application.
    DeleteCanvasCursors();
    delete ZavoGlobals::NewShapePropertiesWhenNULL;
    ZavoGlobals::NewShapePropertiesWhenNULL = nullptr;
    // Each record is deleted through the address of its global pointer, so that the global can be
    // nulled in the same step.
    for (PF_SecureAccess** access : {&ZavoGlobals::StartupFileSec, &ZavoGlobals::LastSavedDocumentSec,
                                     &ZavoGlobals::KarvexAppDirSec, &ZavoGlobals::PreviousExportedMovieSec,
                                     &ZavoGlobals::EditableFilesDirSec}) {
        delete *access;
        *access = nullptr;
    }
    ZavoGlobals::SharedUserResourceDirs.clear();
}

const char* Zavo::ClassName() const { return "Zavo"; }

// Answers for this class by name and leaves other names, and null, to the base class.
bool Zavo::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "Zavo") == 0) || PF_App::IsSubClassOf(name);
}

PF_PathList* Zavo::FactorySupportDirs(const char* kind, const char* subfolder)
{
    return PF_App::FactorySupportDirs(kind, subfolder);
}

// A null kind gives the editable files folder itself. When that folder is unknown the result stays
// empty, rather than becoming a relative path made of the kind alone.
PF_Path Zavo::UserSupportFilesFolder(const char* kind)
{
    PF_Path folder = ZavoGlobals::EditableFilesDir;
    if (kind && !folder.IsEmpty())
        folder.Append(kind);
    return folder;
}

void Zavo::SetupApplication()
{
    // The mode is read from the argument at index 1, so a list of one entry or none means an
    // ordinary start.
    fMode = fCommandLineArguments.Count() > 1 ? CommandLineModeFor(fCommandLineArguments[1]) : CommandLineMode::kNone;
    TakeTheModesDisplayName();
    if (fMode == CommandLineMode::kRenderWithInterface)
        SetApplicationIcon("renderprogress");
    else if (fMode == CommandLineMode::kExporter || fMode == CommandLineMode::kBatchExport)
        SetApplicationIcon("batchexport");
}

// The exporters and the render with its window go by the exporter's name. Its
// text is taken again once the interface language's strings are loaded, which
// happens after SetupApplication.
void Zavo::TakeTheModesDisplayName()
{
    if (fMode == CommandLineMode::kRenderWithInterface || fMode == CommandLineMode::kExporter ||
        fMode == CommandLineMode::kBatchExport)
        fAppMenuName = AppString("/Menus/Application/ZavoExporter=Zavo Exporter");
}

// Deletes the earlier set first, so a second call neither leaks cursors nor leaves widgets with
// old ones. One cursor may serve several classes: Curs_hresize goes to number fields, column
// headers and split views, all of which borrow it.
void Zavo::MakeCanvasCursors()
{
    DeleteCanvasCursors();
    for (const CanvasCursor& entry : kCanvasCursors)
        *entry.cursor = new PF_Cursor(entry.image, entry.hotX, entry.hotY);
    PF_TextControl::gNumberFieldCursor = ZavoGlobals::Curs_hresize;
    PF_HyperTextControl::gLinkCursor = ZavoGlobals::Curs_hand_pointing;
    PF_ColumnHeaderBar::gResizeCursor = ZavoGlobals::Curs_hresize;
    PF_ColumnHeaderBar::gGrowCursor = ZavoGlobals::Curs_hresize_right;
    PF_ColumnHeaderBar::gShrinkCursor = ZavoGlobals::Curs_hresize_left;
    PF_SplitView::gHResizeCursor = ZavoGlobals::Curs_hresize;
    PF_SplitView::gHResizeLeftCursor = ZavoGlobals::Curs_hresize_left;
    PF_SplitView::gHResizeRightCursor = ZavoGlobals::Curs_hresize_right;
    PF_SplitView::gVResizeCursor = ZavoGlobals::Curs_vresize;
    PF_SplitView::gVResizeUpCursor = ZavoGlobals::Curs_vresize_up;
    PF_SplitView::gVResizeDownCursor = ZavoGlobals::Curs_vresize_down;
}

void Zavo::AssignInterfaceTheme()
{
    AssignThemeColours();
    PF_ColorOps::FinalizeColors();
    PF_BaseWidget::gWidgetRoundness = 0.25f;
}

PF_Wnd* Zavo::MainWnd() { return fMainWnd; }

// The result is empty when there is no main window, when it is not a ZavoWnd, when no document is
// open, or when the document has no path yet. dynamic_cast passes a null fMainWnd through as null.
PF_Path Zavo::CurrentDocumentFolder()
{
    const auto* window = dynamic_cast<ZavoWnd*>(fMainWnd);
    const ZavoDoc* document = window ? window->CurrentDocument() : nullptr;
    return document && !document->Path().IsEmpty() ? document->Path().Parent() : PF_Path();
}

// The main window comes first, then the batch export window, then the render window; the result is
// null when none of them exists.
PF_Wnd* Zavo::MainAppWnd()
{
    if (fMainWnd)
        return fMainWnd;
    return fBatchExportWnd ? fBatchExportWnd : fRenderWnd;
}

// Clears the pointers kept here to a window that is going away, and deletes nothing. The checks
// are independent because one window can be held in several places, for instance as both fMainWnd
// and gMainWnd.
void Zavo::WindowGone(PF_Wnd* window)
{
    for (PF_Wnd** member : {&fMainWnd, &fRenderWnd, &fExporterWnd, &fBatchExportWnd}) {
        if (*member == window)
            *member = nullptr;
    }
    if (fEditor && fEditor->Window() == window)
        fEditor = nullptr;
    if (gMainWnd == window)
        gMainWnd = nullptr;
    if (gInputDeviceWnd == window)
        gInputDeviceWnd = nullptr;
}

void Zavo::ChooseInterfaceLanguage()
{
    // A missing UseSysLocale counts as true, so a new installation follows the system, and Locale
    // is then chosen afresh at each start. A stored Locale is kept only when UseSysLocale is
    // present and false; if it is false but no Locale is stored, one is still chosen.
    const bool useSystem = !fPrefs.HasKey("UseSysLocale") || fPrefs.GetBool("UseSysLocale");
    if (!useSystem && fPrefs.HasKey("Locale"))
        return;
    fPrefs.Set("Locale", ZavoSystemLocale::Choose(ZavoSystemLocale::PreferredLanguages(), ResourcesDir()).Buffer());
}

// Replaces the eight small and large fonts where a native one can be had, then points the four
// working fonts at one of the two sets. Reads UseLargeFonts, so the preferences must be loaded by
// then.
void Zavo::ChooseInterfaceFonts()
{
    const struct {
        PF_Font** font;
        int points;
        int style;
    } kFonts[] = {
        {&gRegularSmallFont, 10, 0}, {&gItalicSmallFont, 10, 2}, {&gBoldSmallFont, 12, 0}, {&gMenuSmallFont, 12, 0},
        {&gRegularLargeFont, 13, 0}, {&gItalicLargeFont, 13, 2}, {&gBoldLargeFont, 15, 0}, {&gMenuLargeFont, 15, 0},
    };
    // Without a system font the built-in ones stay.
    const PF_String family = ZavoSystemFont::Family();
    for (const auto& entry : kFonts) {
        // The old font is deleted only once its replacement exists, so each entry that gets no
        // native font keeps the one it had.
        if (PF_Font* native = PF_Font::GetNativeFont(family.Buffer(), entry.points, entry.style, true)) {
            delete *entry.font;
            *entry.font = native;
        }
    }
    const bool large = fPrefs.HasKey("UseLargeFonts") && fPrefs.GetBool("UseLargeFonts");
    // These share the fonts of the chosen set and own nothing. They are set after the loop because
    // the fonts they pointed to may just have been deleted.
    gRegularFont = large ? gRegularLargeFont : gRegularSmallFont;
    gItalicFont = large ? gItalicLargeFont : gItalicSmallFont;
    gBoldFont = large ? gBoldLargeFont : gBoldSmallFont;
    gMenuFont = large ? gMenuLargeFont : gMenuSmallFont;
    // Bone labels get one small and one large font, whatever UseLargeFonts says.
    BoneLayer::SetLabelFonts(gRegularSmallFont, gBoldLargeFont);
}

// The order of the calls matters: later steps read what earlier ones put into the preferences, the
// string table and the globals.
int PF_Main()
{
    // A local object, so its destructor runs after the clean-up at the end of this function.
    Zavo app;
    ZavoGlobals::AssignFreshValues();
    app.MakeCanvasCursors();
    app.fScriptManager = std::make_unique<ScriptManager>();
    app.fScriptManager->SetUserPrefs(&app.fPrefs);  // tool options and trusted files outlive the run
    ZavoScriptHost::Install(app.fScriptManager.get());
    EffectDialogs::Register();
    WordBalloonFolders::Install();
    PF_LuaConsole::Install();
    PF_PathModifiedNotifier::sharedNotifier();
    Zavo::AssignInterfaceTheme();
    PF_App::SetApplicationIcon(nullptr);  // a mode may set its own in SetupApplication
    app.SetupApplication();
    app.LoadPrefs();
    // The theme's colours were finalised before the preferences were loaded; this repeats the step
    // with the colours as they stand after loading.
    PF_ColorOps::FinalizeColors();
    app.LoadAppPrefs();
    // Writes Locale into the preferences, so it has to come after they are loaded and before the
    // strings are.
    app.ChooseInterfaceLanguage();
    app.LoadAppStrings();
    // Export format names shown to the user come from the string table.
    ZavoExportFormat::sLocalizer = [](const char* key) { return PF_String(PF_App::gApp->AppString(key)); };
    app.ChooseInterfaceFonts();
    app.LoadCustomColors();
    app.TakeLoadedPrefsAsStored();
    const int status = PF_RunApplication(&app);
    PF_LuaConsole::Uninstall();
    // The host was given a bare pointer to the script manager, which app owns, so it is withdrawn
    // before app is destroyed.
    ZavoScriptHost::Install(nullptr);
    // Nulled after the delete, so that code running later, such as app's destructor, finds no
    // dangling manager.
    delete PF_KeyBindingManager::sSharedMgr;
    PF_KeyBindingManager::sSharedMgr = nullptr;
    M_BrushLoader::UnloadBrushes();
    // A non-zero status from the run wins. Otherwise the application's own is returned: 0 from the
    // run and an fExitStatus of 3 give 3.
    return status != 0 ? status : app.fExitStatus;
}
