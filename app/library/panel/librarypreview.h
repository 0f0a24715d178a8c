#pragma once
#include "pf_baseimage.h"
#include "pf_string.h"
#include "pf_stringlist.h"
#include "pf_tabledatasource.h"
#include "pf_tableuidelegate.h"
#include "pf_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LibraryDockingView;
class LibraryItem;
class LibraryStylesReader;
class PF_Button;
class PF_ComboBox;
class PF_DynamicText;
class PF_HyperTextControl;
class PF_Menu;
class PF_Message;
class PF_ScrollingView;
class PF_StaticPicture;
class PF_StaticText;
class PF_Table;
class PF_TextControl;
struct PF_TextControlConfig;

// The lower pane of the library panel: the selected entry's picture, name,
// kind, dates, size and path, the styles of a style document, and a table of
// the library's property descriptors above a "Save Changes" button, all in a
// scrolling document view. It keeps the facts of the entry it shows, never
// the entry: the panel's lists may replace entries between two events.
class LibraryPreview : public PF_View, public PF_TableDataSource, public PF_TableUIDelegate {
public:
    static constexpr int kPictureSize = 128;
    enum : int {
        kShowEntry = 14022,
        kRevealInFileManager = 14028,
        kSaveChanges = 14029,
        kEnableSave = 14030,
    };

    explicit LibraryPreview(LibraryDockingView* panel);
    ~LibraryPreview() override;

    void HandleMessage(PF_Message* message) override;
    PF_Point MinSize() override;
    PF_Point MaxSize() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;

    // The property table's rows: the panel's descriptors "1" to N.
    int NumChildrenOfItem(PF_Table* table, PF_Object* item) override;
    PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) override;
    PF_Object* ObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;
    // An edited "Value" goes into the row's descriptor and enables "Save Changes".
    void SetObjectValueForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item,
                                     PF_Object* value) override;
    bool ItemDrawsSelectionHighlight(PF_Table* table, PF_Object* item) override;
    // The tags editor for the value of the "tags" property, else the column's own.
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table* table, PF_TableColumn* column, PF_Object* item) override;

    // Shows the entry (null: none); an entry shown already is only laid out
    // again unless `forceRefresh`.
    void UpdateDisplay(LibraryItem* item, bool forceRefresh);
    void UpdatePreviewLayout();
    // The panel's pictures are read off the main thread: one read since the
    // entry was shown replaces the kind's icon when it is the shown entry's.
    void PictureRead(const LibraryItem* item);
    // The style list is read off the main thread too: shown once read, when
    // it is still the shown entry's.
    void StylesRead();
    bool ReadsStyles() const;
    // Waits for the style document being read and reads no more: the panel
    // calls it before its views go, as the reader's answer goes through them.
    void StopReading();

    // Refills the tags editor's menu from the "AppGeneralTags" preference just before it opens.
    static void _TagsMenuGoProc(PF_Menu* menu);

    // "999 bytes", "1.0 KB", "1.54 MB", "2.5 GB": decimal units, in any locale.
    static std::string FormatFileSize(int64_t bytes);
    // The tags offered for an entry: the comma-separated preference text
    // split, sorted and each kept once (pieces are not trimmed).
    static std::vector<std::string> TagsMenuItems(const std::string& generalTags);

    const std::string& ShownPath() const { return fShownPath; }
    const PF_image* ShownPicture() const { return fShownPicture; }
    PF_String NameText() const;
    PF_String KindText() const;
    PF_String SizeText() const;
    PF_String PathText() const;
    PF_String ModifiedText() const;
    PF_String CreatedText() const;
    // The style list's text; empty while it is hidden.
    PF_String StylesText() const;
    // "Save Changes": shown for an editable file, disabled until a value changes.
    PF_Button* SaveButton() const { return fSaveButton; }
    bool ShowsSaveButton() const { return fShowsSaveButton; }

    PF_ScrollingView* ScrollView() const { return fScrollView; }
    PF_View* DocumentView() const { return fDocumentView; }
    PF_Table* PropertyTable() const { return fPropertyTable; }
    PF_ComboBox* TagsCombo() const { return fTagsCombo.get(); }
    PF_HyperTextControl* PathLink() const { return fPathLink; }
    PF_DynamicText* StylesTextView() const { return fStylesText; }
    PF_DynamicText* AssetsTextView() const { return fAssetsText; }
    PF_StaticText* SizeLabel() const { return fSizeLabel; }
    PF_StaticText* PathLabel() const { return fPathLabel; }
    // The labels and values of the dimensions, frame rate and frame range rows.
    std::vector<PF_View*> MediaRowViews() const;
    // Where a control waits while it is not needed.
    static bool IsParked(const PF_View* view);

private:
    PF_StaticText* AddLabel(const char* request, bool withColon);
    PF_TextControl* AddValue(int width);
    void BuildPropertyTable();
    void BuildTagsEditor(PF_TextControlConfig& config);
    void ShowPicture(const PF_image* image);
    void ShowFacts(LibraryItem* item);
    void ShowStyles(const LibraryItem* item);
    void Redraw();
    // The descriptor that `row` is, or null when it is none of the panel's.
    PF_Message* Descriptor(PF_Object* row) const;
    int CountDescriptors() const;
    static void PlaceRow(PF_View* label, PF_View* value, int x, int valueX, int y, int valueWidth);
    bool PlaceMediaRows(int& y);
    static void PlaceTextBlock(PF_DynamicText* block, const std::string& text, int x, int y, int width);
    std::string StyleListText() const;
    std::string AssetListText() const;

    LibraryDockingView* fDockingView;  // not owned
    PF_BaseImage fBlankImage;
    PF_BaseImage fPictureImage;
    const PF_image* fShownPicture = nullptr;
    // Children, owned through the view tree.
    PF_ScrollingView* fScrollView = nullptr;
    PF_View* fDocumentView = nullptr;
    PF_StaticPicture* fPicture = nullptr;
    PF_StaticText* fKindLabel = nullptr;
    PF_StaticText* fCreatedLabel = nullptr;
    PF_StaticText* fModifiedLabel = nullptr;
    PF_DynamicText* fStylesText = nullptr;
    PF_DynamicText* fAssetsText = nullptr;
    PF_StaticText* fSizeLabel = nullptr;
    PF_TextControl* fNameText = nullptr;
    PF_TextControl* fKindText = nullptr;
    PF_TextControl* fCreatedText = nullptr;
    PF_TextControl* fModifiedText = nullptr;
    PF_TextControl* fSizeText = nullptr;
    PF_StaticText* fPathLabel = nullptr;
    PF_HyperTextControl* fPathLink = nullptr;
    PF_StaticText* fFramerateLabel = nullptr;
    PF_StaticText* fDimensionsLabel = nullptr;
    PF_StaticText* fFrameRangeLabel = nullptr;
    PF_TextControl* fFramerateText = nullptr;
    PF_TextControl* fDimensionsText = nullptr;
    PF_TextControl* fFrameRangeText = nullptr;
    int fMediaLabelWidth = 0;
    PF_Table* fPropertyTable = nullptr;
    PF_Button* fSaveButton = nullptr;

    // The entry shown, by its facts: path, kind and open document.
    bool fShowsItem = false;
    std::string fShownPath;
    int32_t fShownType = 0;
    std::string fShownDocUUID;
    bool fShowsSaveButton = false;
    bool fCanReveal = false;
    std::unique_ptr<PF_StringList> fStyleNames;  // only while a readable style document is shown
    int fStyleCount = 0;                         // the styles it holds, listed or not
    std::unique_ptr<LibraryStylesReader> fStylesReader;
    PF_StringList fAssetNames;
    PF_String fLabelCellText;
    PF_String fValueCellText;
    std::unique_ptr<PF_ComboBox> fTagsCombo;  // a cell template, in no view tree
};
