/*
 * Names the integer codes that parts of the interface use to tell each other what happened or what
 * to do, in one namespace for messages and one for notices. Each value occurs once across both
 * namespaces, and a new one should keep it so.
 */
#pragma once

// Messages the windows, panels and dialogs send each other, and the window framework's own.
namespace AppMessage {
inline constexpr int kRefreshMainLayer = 1000;
inline constexpr int kRedrawViews = 1001;
inline constexpr int kCurrentFrameChanged = 1004;
inline constexpr int kCurrentLayerChanged = 1005;
inline constexpr int kRefreshPanels = 1006;
inline constexpr int kRefreshKeys = 1007;
inline constexpr int kFocusViewport = 1008;
inline constexpr int kQuit = -1010;
inline constexpr int kRefreshLayersPanel = 1014;
inline constexpr int kRadioSiblingOff = -1015;
// The keyframe and marker codes have gaps between them, so test for them by name and not as a
// range.
inline constexpr int kPreviousKeyframe = 1100;
inline constexpr int kNextKeyframe = 1107;
inline constexpr int kPreviousSelectedKeyframe = 1109;
inline constexpr int kNextSelectedKeyframe = 1110;
inline constexpr int kPreviousMarker = 1111;
inline constexpr int kNextMarker = 1112;
// Lies among the values of the notices below, so a new notice must not take it.
inline constexpr int kDroppedMessage = -100981;
}  // namespace AppMessage

// Notifications posted through the notification centre.
namespace AppNotice {
inline constexpr int kPreviewCancelled = -100956;
inline constexpr int kLayerCompsChanged = -100958;
inline constexpr int kMediaPathChanged = -100963;
inline constexpr int kDocumentClosed = -100971;
inline constexpr int kTitleChanged = -100972;
inline constexpr int kDocumentActivated = -100973;
inline constexpr int kKeyBindingsChanged = -100975;
inline constexpr int kStyleReselected = -100982;
inline constexpr int kUserContentFolderChanged = -100992;
inline constexpr int kDialogClosed = -100993;
inline constexpr int kCommandsRefreshed = -100995;
// Shares its name with the message 1004 above; the namespace decides which is meant.
inline constexpr int kCurrentFrameChanged = -100996;
inline constexpr int kLayerChanged = -100998;
inline constexpr int kDocumentChanged = -100999;
inline constexpr int kDocumentEdited = -101000;
}  // namespace AppNotice
