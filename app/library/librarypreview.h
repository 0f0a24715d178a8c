#pragma once
#include "pf_baseimage.h"
#include "pf_string.h"
#include "pf_view.h"

#include <cstdint>
#include <string>
#include <vector>

class LibraryDockingView;
class LibraryItem;
class PF_Button;
class PF_StaticPicture;
class PF_StaticText;
class PF_TextControl;

// The lower pane of the library panel: the selected entry's picture, name,
// kind, dates, size and path. It keeps the facts it shows, never the entry.
class LibraryPreview : public PF_View {
public:
    static constexpr int kPictureSize = 128;

    explicit LibraryPreview(LibraryDockingView* panel);
    ~LibraryPreview() override;

    void HandleMessage(PF_Message* message) override;
    PF_Point MinSize() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;

    // Shows the entry (null: none); an entry shown already is only laid out
    // again unless `forceRefresh`.
    void UpdatePreview(LibraryItem* item, bool forceRefresh);
    void UpdatePreviewLayout();

    // "999 bytes", "1.0 KB", "1.54 MB", "2.5 GB": decimal units, in any locale.
    static std::string FormatFileSize(int64_t bytes);
    // The tags offered for an entry: the comma-separated preference text
    // split, sorted and each kept once (pieces are not trimmed).
    static std::vector<std::string> TagsMenuItems(const std::string& generalTags);

    const std::string& ShownPath() const { return fShownPath; }
    PF_String NameText() const;
    PF_String KindText() const;
    PF_String SizeText() const;
    PF_String PathText() const;
    PF_String ModifiedText() const;
    PF_String CreatedText() const;
    // "Save Changes": shown for an editable file, disabled until a value changes.
    PF_Button* SaveButton() const { return fSaveButton; }
    bool ShowsSaveButton() const { return fShowsSaveButton; }

private:
    PF_TextControl* AddValue();

    LibraryDockingView* fPanel;  // not owned
    std::string fShownPath;
    bool fShowsItem = false;
    PF_BaseImage fBlankImage;
    PF_BaseImage fPictureImage;
    PF_StaticPicture* fPicture = nullptr;  // children, through the view tree
    PF_TextControl* fNameText = nullptr;
    PF_StaticText* fKindLabel = nullptr;
    PF_StaticText* fCreatedLabel = nullptr;
    PF_StaticText* fModifiedLabel = nullptr;
    PF_StaticText* fSizeLabel = nullptr;
    PF_StaticText* fPathLabel = nullptr;
    PF_TextControl* fKindText = nullptr;
    PF_TextControl* fCreatedText = nullptr;
    PF_TextControl* fModifiedText = nullptr;
    PF_TextControl* fSizeText = nullptr;
    PF_TextControl* fPathText = nullptr;
    PF_Button* fSaveButton = nullptr;
    bool fShowsSaveButton = false;
};
