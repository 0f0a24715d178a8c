#pragma once

// The commands of the style panel and its controls.
namespace StyleCommand {
inline constexpr int kRename = 31001;
inline constexpr int kFill = 31002;
inline constexpr int kFillColor = 31003;
inline constexpr int kFillEffect = 31004;
inline constexpr int kShapeEffect = 31005;
inline constexpr int kStroke = 31006;
inline constexpr int kLineColor = 31007;
inline constexpr int kLineWidth = 31008;
inline constexpr int kRoundCaps = 31009;
inline constexpr int kLineEffect = 31010;
inline constexpr int kDefineFlags = 31011;
inline constexpr int kBrush = 31012;
inline constexpr int kThickness = 31013;
inline constexpr int kNewStyle = 31014;
inline constexpr int kDeleteStyle = 31015;
inline constexpr int kDeleteUnusedStyles = 31016;
inline constexpr int kCopyStyle = 31017;
inline constexpr int kPasteStyle = 31018;
inline constexpr int kResetStyle = 31019;
inline constexpr int kCustomSwatch = 31020;
inline constexpr int kAdvanced = 31021;
inline constexpr int kCheckerSelection = 31022;
inline constexpr int kBeginColorPreview = 31023;
inline constexpr int kEndColorPreview = 31024;
inline constexpr int kLineWidthUp = 31025;
inline constexpr int kLineWidthDown = 31026;
inline constexpr int kColorPoints = 31027;
inline constexpr int kFactorySwatches = 31028;
// The shape pop-up: kNoShape ("<None>"), then entry n at kNoShape + n.
inline constexpr int kNoShape = 31100;
// The styles pop-up: kNoStyle, then style i at kNoStyle + 1 + i.
inline constexpr int kNoStyle = 31600;
// The two inherited-style pop-ups, numbered as the styles pop-up.
inline constexpr int kNoFirstInheritedStyle = 32100;
inline constexpr int kNoSecondInheritedStyle = 32600;
// The swatch menu: kNoSwatch, then swatch file n at kNoSwatch + n.
inline constexpr int kNoSwatch = 33100;
// The ids each of these menus has, from its first.
inline constexpr int kMenuIdCount = 500;
}  // namespace StyleCommand
