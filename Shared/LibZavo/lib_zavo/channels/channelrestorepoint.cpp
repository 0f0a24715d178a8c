/*
 * Takes deep copies of channels before they change and writes them back into the same channel
 * objects on demand. Remember stores one clone per channel together with the name of its active
 * action, Restore copies each clone back and looks that action up again by name, and Clear drops
 * the lot. The comparison helpers serve Restore: they find the actions that still equal their
 * saved copies, so that only changed ones are replaced. Records hold plain pointers to the live
 * channels, which must therefore outlive them or be dropped with Clear first.
 */
#include "channelrestorepoint.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Bit for bit, so that -0 and 0 differ and a NaN equals itself: a restored
// channel must write the very same document.
template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameSetting(const InterpSetting& a, const InterpSetting& b)
{
    // A field left out here would let an action differing only in that field pass as unchanged,
    // and Restore would not bring it back.
    return a.interpMode == b.interpMode && SameBits(a.val1, b.val1) && SameBits(a.val2, b.val2) &&
           a.interval == b.interval && a.hold == b.hold && a.stagger == b.stagger && a.tags == b.tags &&
           a.flags == b.flags && SameBits(a.bezierOutAngle, b.bezierOutAngle) &&
           SameBits(a.bezierInAngle, b.bezierInAngle) && SameBits(a.bezierOutPercentage, b.bezierOutPercentage) &&
           SameBits(a.bezierInPercentage, b.bezierInPercentage);
}

bool Same(const AnimChannel& a, const AnimChannel& b);

bool SameDimension(const AnimVal* a, const AnimVal* b)
{
    // Two null dimensions are equal through a == b; a null against a real one is a difference.
    return a == b || (a && b && Same(*a, *b));
}

// Needs equal key counts, which Same checks beforehand: b.fVals is read for a.fNumKeys entries.
template <class C>
bool SameValues(const C& a, const C& b)
{
    auto same = [](const auto& x, const auto& y) {
        // Decided at compile time, so SameBits and its static_assert are not instantiated for
        // PF_String.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, PF_String>)
            return x == y;
        else
            return SameBits(x, y);
    };
    return same(a.value, b.value) && std::equal(a.fVals, a.fVals + a.fNumKeys, b.fVals, same);
}

// The casts of b rely on Same having found both channel types equal. A type not listed counts as
// different.
bool SameClassPart(const AnimChannel& a, const AnimChannel& b)
{
    switch (a.ChannelType()) {
    case CHANNEL_VAL: {
        const auto& x = static_cast<const AnimVal&>(a);
        const auto& y = static_cast<const AnimVal&>(b);
        return x.fInterpEnabled == y.fInterpEnabled && SameValues(x, y);
    }
    case CHANNEL_VEC2: {
        const auto& x = static_cast<const AnimVec2&>(a);
        const auto& y = static_cast<const AnimVec2&>(b);
        return x.fSplit == y.fSplit && SameDimension(x.fDimX, y.fDimX) && SameDimension(x.fDimY, y.fDimY) &&
               SameValues(x, y);
    }
    case CHANNEL_VEC3: {
        const auto& x = static_cast<const AnimVec3&>(a);
        const auto& y = static_cast<const AnimVec3&>(b);
        return x.fSplit == y.fSplit && SameDimension(x.fDimX, y.fDimX) && SameDimension(x.fDimY, y.fDimY) &&
               SameDimension(x.fDimZ, y.fDimZ) && SameValues(x, y);
    }
    case CHANNEL_COLOR: return SameValues(static_cast<const AnimColor&>(a), static_cast<const AnimColor&>(b));
    case CHANNEL_BOOL: return SameValues(static_cast<const AnimBool&>(a), static_cast<const AnimBool&>(b));
    case CHANNEL_STRING: return SameValues(static_cast<const AnimString&>(a), static_cast<const AnimString&>(b));
    default: return false;
    }
}

// Everything a copy of the channel carries (see the classes' assignments).
bool Same(const AnimChannel& a, const AnimChannel& b)
{
    // The counts come first because the loops below index b by a's counts. For the active action
    // only its presence is compared, not which one it is.
    if (a.ChannelType() != b.ChannelType() || a.fNumKeys != b.fNumKeys || a.fCurFrame != b.fCurFrame ||
        a.fAnimatedState != b.fAnimatedState || a.fMuted != b.fMuted || a.fRefClean != b.fRefClean ||
        !(a.fName == b.fName) || (a.fActiveAction == nullptr) != (b.fActiveAction == nullptr) ||
        a.CountActions() != b.CountActions())
        return false;
    if (!std::equal(a.fWhen, a.fWhen + a.fNumKeys, b.fWhen) ||
        !std::equal(a.fInterp, a.fInterp + a.fNumKeys, b.fInterp, SameSetting))
        return false;
    for (int i = 0; i < a.CountActions(); ++i)
        if (!Same(*a.ActionAt(i), *b.ActionAt(i)))
            return false;
    return SameClassPart(a, b);
}

template <class C>
void AssignAs(AnimChannel& to, const AnimChannel& from)
{
    // The cast selects the assignment of C; through plain AnimChannel references the base class's
    // would be chosen.
    static_cast<C&>(to) = static_cast<const C&>(from);
}

// The class's own assignment: a deep copy of keys, values, split dimensions and
// actions, which leaves the channel without an active action.
void Assign(AnimChannel& to, const AnimChannel& from)
{
    switch (to.ChannelType()) {
    case CHANNEL_VAL: AssignAs<AnimVal>(to, from); break;
    case CHANNEL_VEC2: AssignAs<AnimVec2>(to, from); break;
    case CHANNEL_VEC3: AssignAs<AnimVec3>(to, from); break;
    case CHANNEL_COLOR: AssignAs<AnimColor>(to, from); break;
    case CHANNEL_BOOL: AssignAs<AnimBool>(to, from); break;
    case CHANNEL_STRING: AssignAs<AnimString>(to, from); break;
    default: break;
    }
}

// Compares by position, so the same names in another order give false. True means action i of one
// channel can be paired with action i of the other.
bool SameActionNames(const AnimChannel& a, const AnimChannel& b)
{
    if (a.CountActions() != b.CountActions())
        return false;
    for (int i = 0; i < a.CountActions(); ++i)
        if (!(a.ActionAt(i)->fName == b.ActionAt(i)->fName))
            return false;
    return true;
}

// As Assign, but the actions that equal their saved copies stay as they are: an
// edit usually keys the channel alone, and copying every action anew would cost
// more than the edit.
void AssignKeepingEqualActions(AnimChannel& live, AnimChannel& saved)
{
    // Requires SameActionNames to hold, since savedActions is indexed by the size of liveActions.
    std::vector<AnimChannel*> liveActions;
    std::vector<AnimChannel*> savedActions;
    // With both lists taken out, Assign finds no actions to free in live and none to copy from
    // saved.
    liveActions.swap(live.fActions);
    savedActions.swap(saved.fActions);
    live.fActiveAction = nullptr;
    Assign(live, saved);
    for (size_t i = 0; i < liveActions.size(); ++i) {
        // With three actions of which only the second was edited, the first and third keep their
        // objects and the second is deleted and cloned.
        if (Same(*liveActions[i], *savedActions[i]))
            continue;
        delete liveActions[i];
        liveActions[i] = savedActions[i]->Clone();
    }
    live.fActions.swap(liveActions);
    // Hands the saved copy its actions back, so a later Restore can use it again.
    saved.fActions.swap(savedActions);
}

}  // namespace

ChannelRestorePoint::ChannelRestorePoint() = default;
ChannelRestorePoint::~ChannelRestorePoint() = default;

void ChannelRestorePoint::Remember(AnimChannel* channel)
{
    // The first call for a channel wins: later ones do nothing until Clear, so the record keeps
    // the earliest state.
    if (!channel || !fRemembered.insert(channel).second)
        return;
    const char* action = channel->CurrentAction();
    // Kept by name because Restore may delete the action object and put a clone in its place. An
    // empty name stands for no active action.
    fRecords.push_back({channel, std::unique_ptr<AnimChannel>(channel->Clone()), PF_String(action ? action : "")});
}

void ChannelRestorePoint::Restore()
{
    for (Record& record : fRecords) {
        AnimChannel& live = *record.live;
        if (SameActionNames(live, *record.saved))
            AssignKeepingEqualActions(live, *record.saved);
        else
            Assign(live, *record.saved);
        // Point at the action that was active; its evaluation switches and cached
        // value are the saved ones.
        if (!record.activeAction.IsEmpty())
            live.fActiveAction = live.ActionByName(record.activeAction.Buffer());
    }
}

void ChannelRestorePoint::Clear()
{
    // Both go together: a channel left in fRemembered would be skipped by the next Remember and
    // have no record to restore.
    fRecords.clear();
    fRemembered.clear();
}
