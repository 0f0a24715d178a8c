#pragma once
#include "pf_view.h"

// A fixed empty gap for layout containers: its minimum, preferred and maximum
// sizes are all its size.
class PF_PadView : public PF_View {
public:
    explicit PF_PadView(PF_Point size);
    ~PF_PadView() override;
    PF_View* Clone() override;

    PF_Point MinSize() override { return fSize; }
    PF_Point PreferredSize() override { return fSize; }
    PF_Point MaxSize() override { return fSize; }

private:
    PF_Point fSize;
};
