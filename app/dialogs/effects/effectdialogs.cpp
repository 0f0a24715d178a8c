/*
 * Pairs thirteen shape style constants with the static Edit function of the matching settings
 * dialog and hands each pair to ShapeStyleEditors, so code that needs an editor can go through
 * that registry without including the dialog headers.
 */
#include "effectdialogs.h"

#include "m_shapestyle.h"
#include "shapestyleeditors.h"
#include "ss_angledpendlog.h"
#include "ss_crayondlog.h"
#include "ss_gradient2dlog.h"
#include "ss_gradientdlog.h"
#include "ss_halodlog.h"
#include "ss_shadeddlog.h"
#include "ss_shadowdlog.h"
#include "ss_sketchydlog.h"
#include "ss_softdlog.h"
#include "ss_splotchydlog.h"
#include "ss_spotsdlog.h"
#include "ss_texture2dlog.h"
#include "ss_texturedlog.h"

// Only function addresses are passed on, so no dialog is built here; that happens when an Edit
// function is called. A further effect dialog needs its header above and its own line here.
void EffectDialogs::Register()
{
    ShapeStyleEditors::Register(kShapeStyleShaded, &SS_ShadedDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleSplotchy, &SS_SplotchyDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleSoft, &SS_SoftDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleSpots, &SS_SpotsDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleHalo, &SS_HaloDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleGradient, &SS_GradientDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleTexture, &SS_TextureDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleSketchy, &SS_SketchyDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleAngledPen, &SS_AngledPenDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleGradient2, &SS_Gradient2Dlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleTexture2, &SS_Texture2Dlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleShadow, &SS_ShadowDlog::Edit);
    ShapeStyleEditors::Register(kShapeStyleCrayon, &SS_CrayonDlog::Edit);
}
