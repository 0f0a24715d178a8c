#pragma once
#include "pf_point.h"
#include "pf_view.h"

#include <mutex>

struct PF_image;

// The preview of an export window: the frame being rendered, centred when it
// fits, else panned by dragging. The image belongs to the window; the render
// thread replaces its pixels only while it holds `imageLock`.
class AnimView : public PF_View {
public:
    AnimView(PF_Rect frame, unsigned int followFlags, const PF_image* image, std::mutex* imageLock);

    void Refresh() override;
    void OnDraw() override;
    void InitBackground() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;

    // Where the image's top-left corner goes in a view of w x h: centred when
    // it fits (the view's size plus one), else the pan offset kept so that the
    // image's edge never moves inside the view. `offset` is clamped in place.
    static int PlaceAlong(int viewSize, int imageSize, int& offset);
    PF_Point Offset() const { return fOffset; }

    int fPercentDone = 0;  // 0 to 100, shown on the launcher's icon

private:
    bool fDragging = false;
    PF_Point fLastMouse;
    PF_Point fOffset;  // x and y each 0 or negative
    const PF_image* fImage;  // not owned
    std::mutex* fImageLock;  // not owned
};
