#pragma once
#include "pf_staticpicture.h"

class PF_RefreshButton;

// The Name cell of the library table: the entry's icon or thumbnail with its
// name, and at the right edge a refresh button (LibraryContentView::kRefreshFolder)
// that turns while the entry's folder is listed again.
class NameColumnViewControl : public PF_StaticPicture {
public:
    static constexpr const char* kRefreshableKey = "NameColumnViewControl_Refreshable";
    static constexpr const char* kRefreshingKey = "NameColumnViewControl_IsRefreshing";

    NameColumnViewControl(const PF_image* image, unsigned int followFlags, PF_TextControlConfig* config);
    NameColumnViewControl(const NameColumnViewControl& source);
    ~NameColumnViewControl() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void SetShape(int width, int height) override;
    void SetShapeEventless(int width, int height) override;
    void AttachedToWindow() override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;
    void SetIsTableSelItem(bool selected) override;

    // The button's place in the cell; empty when the picture leaves no room.
    PF_Rect RefreshButtonRect() const;
    PF_RefreshButton* RefreshButton() const { return fRefreshButton; }
    bool IsRefreshable() const { return fRefreshable; }
    bool IsRefreshing() const { return fRefreshing; }

private:
    void AddRefreshButton();
    void PlaceRefreshButton();
    void SetLabelWidth(int width);

    PF_RefreshButton* fRefreshButton = nullptr;  // child
    bool fRefreshable = false;
    bool fRefreshing = false;
};
