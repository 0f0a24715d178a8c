#pragma once
#include "heldlayer.h"
#include "pf_dialog.h"

#include <vector>

class ImageLayer;
class PF_CheckBox;
class PF_Menu;
class PF_PopupMenu;
class TrackingPoint;
class ZavoDoc;
class ZavoLayer;

// Turns a movie layer's tracking points into animation keys. The layer form
// keys the current layer's translation, and optionally its rotation and
// scale, so that it follows the points; the bone form keys the selected bone
// of the current bone layer the same way, or turns its chain by inverse
// kinematics towards a tip point alone.
class MotionTrackingDlog : public PF_Dialog {
public:
    static constexpr int kNone = 8901;
    static constexpr int kFirstPoint = 8910;
    static constexpr int kFirstMovie = 8950;
    static constexpr int kLastMovie = 8999;
    static constexpr int kMaxMovies = 49;
    static constexpr int kMaxPoints = 40;

    MotionTrackingDlog(PF_Wnd* owner, ZavoDoc* doc, int kind);

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;
    bool ValidateData() override { return true; }

    // The movie layers the dialog offers for the document's current layer.
    static std::vector<ImageLayer*> CandidateMovies(ZavoDoc* doc, ZavoLayer* target);

    PF_PopupMenu* MoviePopup() const { return fMoviePopup; }
    PF_PopupMenu* PrimaryPopup() const { return fPrimary; }
    PF_PopupMenu* SecondaryPopup() const { return fSecondary; }
    PF_CheckBox* AngleBox() const { return fAngle; }
    PF_CheckBox* ScaleBox() const { return fScale; }
    // Makes an item of a popup's menu its current one.
    static void Choose(PF_PopupMenu* popup, int item);

private:
    ImageLayer* ChosenMovie() const;
    TrackingPoint* ChosenPoint(PF_PopupMenu* popup) const;
    void FillPoints();
    void UpdateOptions();
    void ApplyLayer(ZavoLayer* target, ImageLayer* movie, TrackingPoint* primary, TrackingPoint* secondary);
    void ApplyBone(ZavoLayer* target, ImageLayer* movie, TrackingPoint* primary, TrackingPoint* secondary);

    int fKind;        // 0 layer form, 1 bone form
    ZavoDoc* fDoc;    // not owned
    // Found again at each use: the layers panel may delete them while the dialog runs.
    HeldLayer fTarget;
    std::vector<HeldLayer> fMovies;  // in menu order
    PF_PopupMenu* fMoviePopup = nullptr;  // in the dialog's tree
    PF_PopupMenu* fPrimary = nullptr;
    PF_PopupMenu* fSecondary = nullptr;
    PF_CheckBox* fAngle = nullptr;
    PF_CheckBox* fScale = nullptr;
};

// Builds the dialog for the document's current layer, runs it modally and
// answers its end code; `kind` 0 is the layer form, 1 the bone form.
int ApplyMotionTrackingPoints(ZavoDoc* doc, PF_Wnd* owner, int kind);
