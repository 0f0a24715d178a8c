#include "pf_messageids.h"

// Each library's id table is checked at compile time by AllDistinct; the
// check is only as good as the function, which must see a repeat wherever it
// stands in the list.
namespace PF_MessageId {

static_assert(AllDistinct({}));
static_assert(AllDistinct({kQuit, kAbout, kFileOpen, kWindowShown}));
static_assert(!AllDistinct({kQuit, kAbout, kQuit}));
static_assert(!AllDistinct({kAbout, kFileOpen, kWindowShown, kWindowShown}));
static_assert(!AllDistinct({kWindowShown, kWindowShown}));

}  // namespace PF_MessageId
