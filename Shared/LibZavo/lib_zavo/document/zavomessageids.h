#pragma once
#include "pf_messageids.h"

// The message and notice ids the animation model posts: requests it sends the
// main window and the notices it posts through the notification centre when a
// document, a layer or a style changes. Every id is defined once, here, in one
// table; the values are part of the interface (scripts and panels use them)
// and share the notice range with the framework's table.
#define ZAVO_MESSAGE_ID_TABLE(X)                                                                                     \
    /* Asks the main window to locate a document's missing media files. */                                           \
    X(kLocateMissingMediaRequest, 3840)                                                                              \
    /* Notices. A bone group's active bone changed. */                                                               \
    X(kActiveBoneChanged, -100955)                                                                                   \
    /* A document's preview render was cancelled (the document under "ZavoDoc"). */                                  \
    X(kPreviewCancelled, -100956)                                                                                    \
    /* A layer comp was added or deleted. */                                                                         \
    X(kLayerCompsChanged, -100958)                                                                                   \
    /* Gathering media moved a document's media files. */                                                            \
    X(kMediaPathChanged, -100963)                                                                                    \
    /* An undo or redo is about to be applied (the document under "ZavoDoc"). */                                     \
    X(kUndoAboutToApply, -100968)                                                                                    \
    /* The current style was selected again. */                                                                      \
    X(kStyleReselected, -100982)                                                                                     \
    /* An audio layer's sound file was set. */                                                                       \
    X(kAudioFileSet, -100985)                                                                                        \
    /* A document's styles were added, renamed or removed. */                                                        \
    X(kStylesChanged, -100991)                                                                                       \
    /* A layer was renamed (the layer under "ZavoLayer"). */                                                         \
    X(kLayerNameChanged, -100994)                                                                                    \
    /* A document's current frame changed. */                                                                        \
    X(kCurrentFrameChanged, -100996)                                                                                 \
    /* A layer was locked or unlocked (the layer under "ZavoLayer"). */                                              \
    X(kLayerLockChanged, -100997)                                                                                    \
    X(kLayerChanged, -100998)                                                                                        \
    /* A document's content changed: an edit, an undo or redo, layers deleted by a script. */                        \
    X(kDocumentEdited, -101000)

namespace ZavoMessageId {

#define ZAVO_DEFINE_MESSAGE_ID(name, value) inline constexpr int name = value;
ZAVO_MESSAGE_ID_TABLE(ZAVO_DEFINE_MESSAGE_ID)
#undef ZAVO_DEFINE_MESSAGE_ID

}  // namespace ZavoMessageId

static_assert(PF_MessageId::AllDistinct({PF_MESSAGE_ID_TABLE(PF_MESSAGE_ID_VALUE)
                                             ZAVO_MESSAGE_ID_TABLE(PF_MESSAGE_ID_VALUE)}),
              "two message ids of the model and the framework share a value");
