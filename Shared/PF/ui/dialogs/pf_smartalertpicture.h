#pragma once
#include "pf_basewidget.h"

struct PF_image;

// The icon or picture of an alert: a widget of the image's size that draws it
// with its alpha over the alert's background.
class SmartAlertPicture : public PF_BaseWidget {
public:
    explicit SmartAlertPicture(const PF_image* image);  // not owned; outlives the alert
    ~SmartAlertPicture() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_BaseWidget* Clone() override;
    void RedrawMe(PF_Graphics* graphics) override;

    const PF_image* Image() const { return fImage; }

private:
    const PF_image* fImage;
};
