// KeyframeDlog: the commands of its controls and menus, and the writing of
// edited values to the timeline's selected keys.
#include "keyframedlog.h"

#include "animchannel.h"
#include "fieldnumbers.h"
#include "interpsetting.h"
#include "pf_checkbox.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "saturatedframe.h"
#include "timelinewnd.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pairs an interpolation menu command with the mode ChooseMode passes to the timeline, so the
// command numbers need not run in the same order as the INTERP_ values.
struct MenuMode {
    int command;
    int mode;
};
constexpr MenuMode kMenuModes[] = {
    {KeyframeCommand::kModeSmooth, INTERP_SMOOTH},    {KeyframeCommand::kModeLinear, INTERP_LINEAR},
    {KeyframeCommand::kModeEaseInOut, INTERP_EASE},   {KeyframeCommand::kModeEaseIn, INTERP_EASE_IN},
    {KeyframeCommand::kModeEaseOut, INTERP_EASE_OUT}, {KeyframeCommand::kModeBezier, INTERP_BEZIER},
    {KeyframeCommand::kModeStep, INTERP_STEP},        {KeyframeCommand::kModeNoisy, INTERP_NOISY},
    {KeyframeCommand::kModeCycle, INTERP_CYCLE},      {KeyframeCommand::kModeBounce, INTERP_BOUNCE},
    {KeyframeCommand::kModeElastic, INTERP_ELASTIC},
};

// Clamps a field read as a whole number, rewriting it when it was out of
// range or did not read; true when it was left alone.
bool CorrectIntField(PF_TextControl* field, int low, int high)
{
    int value = 0;
    const bool reads = FieldNumbers::ReadInt(field, &value);
    if (reads && value >= low && value <= high)
        return true;
    // Text that does not read as a number is treated like one that is too small. With a range of 1
    // to 1000, "0" and "abc" both become 1, and 5000 becomes 1000.
    FieldNumbers::ShowInt(field, !reads || value < low ? low : high);
    return false;
}

bool CorrectFloatField(PF_TextControl* field, float low, float high)
{
    double value = 0;
    const bool reads = FieldNumbers::ReadFloat(field, &value);
    if (reads && value >= low && value <= high)
        return true;
    field->SetValue(!reads || value < low ? low : high, true, false);
    return false;
}

// The hold of a key at `frame` in a channel whose next key may cap it.
int CappedHold(AnimChannel* channel, int frame, int hold)
{
    if (hold < 0)
        return 0;
    // The first key found after `frame` is taken as the next one, which relies on the channel
    // listing its keys in frame order. For a key at 10 with the next at 15, a hold of 8 is cut to
    // 5 and a hold of 3 stays. The sum is formed in 64 bits because frame plus hold can exceed an
    // int. After the last key nothing caps the hold.
    for (int i = 0; i < channel->CountKeys(); ++i) {
        const int next = channel->GetKeyWhen(i);
        if (next > frame)
            return static_cast<long long>(frame) + hold > next ? next - frame : hold;
    }
    return hold;
}

}  // namespace

void KeyframeDlog::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    if (what == AppNotice::kDocumentChanged) {
        // A notice without a document clears the pointer instead of keeping the previous one;
        // CommitTextEdit then writes nothing until another document arrives.
        fDoc = message->HasKey("ZavoDoc") ? static_cast<ZavoDoc*>(message->GetPtr("ZavoDoc")) : nullptr;
        UpdateDisplay();
        return;
    }
    if (what == AppNotice::kCommandsRefreshed || what == AppNotice::kKeySelectionChanged) {
        UpdateDisplay();
        return;
    }
    if (HandleCommand(what))
        return;
    if (fParentWindow)
        fParentWindow->HandleMessage(message);
}

bool KeyframeDlog::HandleCommand(int what)
{
    // Runs ahead of every command, even one that turns out not to belong to the panel, because the
    // handlers below walk the timeline's rows.
    RebuildRowsOfRemovedLayers();
    if (what >= KeyframeCommand::kFirstMode && what < KeyframeCommand::kFirstMode + KeyframeCommand::kModeCount) {
        ChooseMode(what);
        return true;
    }
    // The range is 20929 to 20940. Subtracting one more than the base makes "Plain" label -1 and
    // the colours 0 to 10. Its upper end equals kIntervalBase, which is why the interval test
    // below starts at kIntervalBase + 1.
    if (what >= kLabelBase && what <= kLabelBase + 11) {
        // Typed text is committed first, so that it goes to the keys as they were when it was
        // typed and the display update below does not replace it.
        EndEditing();
        if (fTimeline)
            fTimeline->SetLabel(what - kLabelBase - 1, true);
        UpdateDisplay();
        return true;
    }
    if (what >= kIntervalBase + 1 && what <= kIntervalBase + 6) {
        EndEditing();
        if (fTimeline)
            fTimeline->SetInterval(what - kIntervalBase);
        UpdateDisplay();
        return true;
    }
    switch (what) {
    case KeyframeCommand::kPreviousKeyframe:
    case KeyframeCommand::kNextKeyframe:
        StepSelection(what == KeyframeCommand::kNextKeyframe);
        return true;
    case KeyframeCommand::kInterval:
        CommitTextEdit(fControls.interval);
        return true;
    case KeyframeCommand::kHold:
        CommitTextEdit(fControls.hold);
        return true;
    case KeyframeCommand::kNoisyAmplitude:
    case KeyframeCommand::kNoisyScale:
    case KeyframeCommand::kBounceCount:
    case KeyframeCommand::kBounceScale:
    case KeyframeCommand::kElasticCount:
    case KeyframeCommand::kElasticScale:
        CommitTextEdit(ModeFields(what));
        return true;
    case KeyframeCommand::kCycleRelativeFrames:
    case KeyframeCommand::kCycleAbsoluteFrame:
        EndEditing();
        // The field named by the command is the source and the other is derived from it, before
        // the commit corrects and writes them.
        MatchCycleFields(what == KeyframeCommand::kCycleAbsoluteFrame);
        CommitTextEdit(what == KeyframeCommand::kCycleAbsoluteFrame ? fControls.cycleAbsoluteField : fControls.cycleRelativeField);
        return true;
    // The commit writes the additive flag together with a cycle field, so this command has to pick
    // one. A cycle field with the keyboard focus wins; otherwise the radio decides. The choice
    // matters because committing a field also sets the cycle's form to that field's.
    case KeyframeCommand::kAdditiveCycle: {
        EndEditing();
        MatchCycleFields(true);
        PF_Layer* layer = Layer();
        PF_View* focus = layer ? layer->FocusView() : nullptr;
        if (focus == fControls.cycleAbsoluteField)
            CommitTextEdit(fControls.cycleAbsoluteField);
        else if (focus == fControls.cycleRelativeField || !fControls.cycleAbsolute->Value())
            CommitTextEdit(fControls.cycleRelativeField);
        else
            CommitTextEdit(fControls.cycleAbsoluteField);
        return true;
    }
    case KeyframeCommand::kStagger:
        EndEditing();
        // The new value is the opposite of what the timeline reports for the selected keys; the
        // state of the check box is not consulted.
        if (fTimeline)
            fTimeline->SetStagger(!fTimeline->SelectedKeysStaggerValues());
        return true;
    case KeyframeCommand::kCycleAbsolute:
    case KeyframeCommand::kCycleRelative:
        EndEditing();
        CommitTextEdit(what == KeyframeCommand::kCycleAbsolute ? fControls.cycleAbsoluteField : fControls.cycleRelativeField);
        return true;
    case KeyframeCommand::kBackwards:
        EndEditing();
        // Direction is stored inside the elastic count, so changing it means writing the count
        // again.
        CommitTextEdit(fControls.elasticCount);
        return true;
    default:
        return false;
    }
}

PF_TextControl* KeyframeDlog::ModeFields(int which) const
{
    // The array is indexed by command number: the six commands must stay consecutive and in this
    // order, and callers must pass one of them, since the index is not checked.
    PF_TextControl* const fields[] = {fControls.noisyAmplitude, fControls.noisyScale, fControls.bounceCount,
                                      fControls.bounceScale,    fControls.elasticCount, fControls.elasticScale};
    return fields[which - KeyframeCommand::kNoisyAmplitude];
}

// The field that was not typed into follows, so that both add up to the
// first selected key's frame.
void KeyframeDlog::MatchCycleFields(bool fromAbsolute)
{
    int first = 0;
    if (!FirstSelectedFrame(&first))
        return;
    PF_TextControl* typed = fromAbsolute ? fControls.cycleAbsoluteField : fControls.cycleRelativeField;
    PF_TextControl* other = fromAbsolute ? fControls.cycleRelativeField : fControls.cycleAbsoluteField;
    // With the first selected key at frame 30, an absolute frame of 10 gives 20 relative frames,
    // and 20 gives 10 back. The result may be zero or negative, as when 50 relative frames give
    // -20. The subtraction is done in 64 bits and then limited to what the field can show.
    FieldNumbers::ShowInt(other, Saturated(static_cast<long long>(first) - FieldNumbers::IntOf(typed)));
}

void KeyframeDlog::ChooseMode(int what)
{
    // Must come before the mode changes: EndEditing picks the fields to commit by the mode still
    // displayed.
    EndEditing();
    int mode = -1;
    for (const MenuMode& item : kMenuModes) {
        if (item.command == what)
            mode = item.mode;
    }
    if (mode == fDisplayedMode || !fTimeline)
        return;
    // Modes without settings pass -1 for both. Noisy passes its second value as the reciprocal of
    // the scale field, so 2.0 matches a scale of 0.5. Cycle leaves the first at -1, which selects
    // the absolute form, here with frame 2.
    float val1 = -1, val2 = -1;
    if (mode == INTERP_NOISY) {
        val1 = 0.1f;
        val2 = 2.0f;
    } else if (mode == INTERP_CYCLE) {
        val2 = 2.0f;
    } else if (mode == INTERP_BOUNCE) {
        fTimeline->SelectedKeysBounceValues(val1, val2);
    } else if (mode == INTERP_ELASTIC) {
        fTimeline->SelectedKeysElasticValues(val1, val2);
    }
    fTimeline->SetInterp(mode, val1, val2);
    UpdateDisplay();
}

void KeyframeDlog::EndEditing()
{
    // Hold and interval apply in every mode; the other fields are asked only while their mode is
    // displayed, so text left in a hidden area is not committed.
    std::vector<PF_TextControl*> fields = {fControls.hold, fControls.interval};
    switch (fDisplayedMode) {
    case INTERP_NOISY:
        fields.insert(fields.end(), {fControls.noisyAmplitude, fControls.noisyScale});
        break;
    case INTERP_CYCLE:
        fields.insert(fields.end(), {fControls.cycleAbsoluteField, fControls.cycleRelativeField});
        break;
    case INTERP_BOUNCE:
        fields.insert(fields.end(), {fControls.bounceCount, fControls.bounceScale});
        break;
    case INTERP_ELASTIC:
        fields.insert(fields.end(), {fControls.elasticCount, fControls.elasticScale});
        break;
    default:
        break;
    }
    for (PF_TextControl* field : fields)
        field->SendMessageIfTextChanged();
}

bool KeyframeDlog::ValidateData()
{
    // Hold and the noisy fields are not corrected here: CappedHold turns a negative hold into 0,
    // and CommitModeField keeps the noisy scale above zero.
    bool valid = CorrectIntField(fControls.interval, 1, 1000);
    if (fDisplayedMode == INTERP_ELASTIC) {
        // The call stands to the left of `&&` so that each field is corrected even after an
        // earlier one failed.
        valid = CorrectIntField(fControls.elasticCount, 1, 1000) && valid;
        valid = CorrectFloatField(fControls.elasticScale, 0.001f, 1000.0f) && valid;
    } else if (fDisplayedMode == INTERP_BOUNCE) {
        valid = CorrectIntField(fControls.bounceCount, 1, 1000) && valid;
        valid = CorrectFloatField(fControls.bounceScale, 0.001f, 1000.0f) && valid;
    } else if (fDisplayedMode == INTERP_CYCLE) {
        valid = CorrectIntField(fControls.cycleAbsoluteField, 1, 1000000) && valid;
        valid = CorrectIntField(fControls.cycleRelativeField, 1, 1000000) && valid;
        // The chosen form has the last word over both corrections. With the first key at 30 and an
        // absolute 0, the field becomes 1 and the relative field 29.
        MatchCycleFields(fControls.cycleAbsolute->Value());
    }
    return valid;
}

void KeyframeDlog::CommitTextEdit(PF_View* view)
{
    // The field committed gives the cycle its form before the fields are
    // corrected: its own correction stands and the other field follows it, so
    // that a frame below 1 typed as the absolute frame never reaches a key,
    // where it would read as a cycle back by -1 frames.
    ChooseCycleForm(view);
    // The result is ignored on purpose of the flow: a corrected value is committed in place of the
    // typed one, so an interval of 5000 is written as 1000.
    ValidateData();
    if (!fTimeline || !fDoc)
        return;
    if (view == fControls.hold) {
        CommitHold();
        return;
    }
    if (view == fControls.interval) {
        fTimeline->SetInterval(FieldNumbers::IntOf(fControls.interval));
        return;
    }
    CommitModeField(view);
}

void KeyframeDlog::ChooseCycleForm(PF_View* view)
{
    if (fDisplayedMode != INTERP_CYCLE)
        return;
    const bool absolute = view == fControls.cycleAbsoluteField;
    if (!absolute && view != fControls.cycleRelativeField)
        return;
    // ValidateData reads this radio to decide which cycle field is derived from the other.
    fControls.cycleAbsolute->SetValue(absolute, true, false);
    fControls.cycleRelative->SetValue(!absolute, true, false);
}

void KeyframeDlog::CommitModeField(PF_View* view)
{
    const bool additive = fControls.additive->Value();
    switch (fDisplayedMode) {
    case INTERP_NOISY:
        if (view != fControls.noisyAmplitude && view != fControls.noisyScale)
            return;
        // The key receives the reciprocal of the scale shown: 4 is written as 0.25. The floor of
        // 0.0001 prevents a division by zero and limits the written value to 10000.
        fTimeline->SetInterp(INTERP_NOISY, static_cast<float>(FieldNumbers::FloatOf(fControls.noisyAmplitude)),
                             static_cast<float>(1.0 / std::max(FieldNumbers::FloatOf(fControls.noisyScale), 0.0001)));
        return;
    case INTERP_CYCLE:
        if (view == fControls.cycleRelativeField) {
            int frames = 1;
            if (FieldNumbers::ReadInt(fControls.cycleRelativeField, &frames))
                frames = std::clamp(frames, 1, 1000000);
            else
                frames = 1;
            // The slot holding a negative marker tells the two forms apart: relative puts the
            // frames first and the marker second, absolute the reverse. The marker also carries
            // the additive flag. Twelve relative frames give (12, -1), or (12, -1000000) when
            // additive; absolute frame 12 gives (-1, 12).
            fTimeline->SetInterp(INTERP_CYCLE, static_cast<float>(frames), additive ? -1000000.0f : -1.0f);
        } else if (view == fControls.cycleAbsoluteField) {
            fTimeline->SetInterp(INTERP_CYCLE, additive ? -1000000.0f : -1.0f,
                                 static_cast<float>(FieldNumbers::IntOf(fControls.cycleAbsoluteField)));
        } else {
            return;
        }
        // After an absolute commit this changes nothing, because ValidateData has already derived
        // the relative field: from 30, absolute 10 gave 20, and 30 - 20 is 10 again.
        MatchCycleFields(false);
        return;
    case INTERP_BOUNCE:
        if (view != fControls.bounceCount && view != fControls.bounceScale)
            return;
        fTimeline->SetInterp(INTERP_BOUNCE, static_cast<float>(FieldNumbers::FloatOf(fControls.bounceCount)),
                             static_cast<float>(FieldNumbers::FloatOf(fControls.bounceScale)));
        return;
    case INTERP_ELASTIC: {
        if (view != fControls.elasticCount && view != fControls.elasticScale && view != fControls.backwards)
            return;
        int count = 1;
        if (FieldNumbers::ReadInt(fControls.elasticCount, &count))
            count = std::clamp(count, 1, 1000);
        else
            count = 1;
        // The count is at most 1000, so adding 10000 cannot collide with a plain count: 3 bounces
        // backwards are written as 10003.
        if (fControls.backwards->Value())
            count += 10000;
        const double scale = std::clamp(FieldNumbers::FloatOf(fControls.elasticScale), 0.001, 1000.0);
        fTimeline->SetInterp(INTERP_ELASTIC, static_cast<float>(count), static_cast<float>(scale));
        return;
    }
    default:
        return;
    }
}

// The panel writes holds itself: each key's hold stops at the next key of
// its own channel.
void KeyframeDlog::CommitHold()
{
    // A hold typed while keys were selected may arrive after they were not.
    if (fTimeline->CountSelectedKeys() == 0)
        return;
    const int hold = FieldNumbers::IntOf(fControls.hold);
    // Taken once before the first key changes, so that a single undo step covers all rows and
    // channels.
    fTimeline->PrepTimelineUndo(true);
    fDoc->SetDirty();
    const auto setHold = [hold](AnimChannel* channel, int frame) {
        InterpSetting s;
        // The whole setting is read and written back so that only the hold changes and the key
        // keeps its mode and values.
        channel->GetKeyInterp(frame, s);
        s.hold = CappedHold(channel, frame, hold);
        channel->SetKeyInterp(frame, s);
    };
    for (int r = 0; r < fTimeline->RowCount(); ++r) {
        TimelineChannelData* row = fTimeline->Row(r);
        AnimVal& keys = row->fKeys;
        for (int i = 0; i < keys.CountKeys(); ++i) {
            if (keys.IsKeySelectedByID(i))
                setHold(&keys, keys.GetKeyWhen(i));
        }
        // Each channel caps the hold by its own next key, so one typed value can end up different
        // across a row's channels.
        VisitSelectedChannelKeys(row, setHold);
    }
    fTimeline->JiggleLayerTime();
    ZavoGlobals::ActiveSelectionIsKeyframes = true;
    fTimeline->UpdatePalette(false);
    fTimeline->Refresh(AppMessage::kRefreshKeys);
    if (PF_Layer* layer = fTimeline->Layer()) {
        PF_Message redraw(AppMessage::kRedrawViews);
        layer->HandleMessage(&redraw);
        PF_Message menus(AppMessage::kRefreshMainLayer);
        layer->HandleMessage(&menus);
    }
    // Reads the holds back from the keys, so the field shows a capped value rather than what was
    // typed.
    UpdateDisplay();
}

// Each row's selection moves on its own to the nearest key before its first
// (or after its last) selected key; rows without one stay.
void KeyframeDlog::StepSelection(bool forward)
{
    if (!fTimeline)
        return;
    bool changed = false;
    for (int r = 0; r < fTimeline->RowCount(); ++r) {
        AnimVal& keys = fTimeline->Row(r)->fKeys;
        // Frames of the outermost selected keys; -1 stands for none, so a row whose only selected
        // keys lie before frame 0 is skipped too.
        int firstSelected = -1, lastSelected = -1;
        for (int i = 0; i < keys.CountKeys(); ++i) {
            if (!keys.IsKeySelectedByID(i))
                continue;
            if (firstSelected < 0)
                firstSelected = keys.GetKeyWhen(i);
            lastSelected = keys.GetKeyWhen(i);
        }
        if (firstSelected < 0)
            continue;
        std::vector<int> frames;
        for (int i = 0; i < keys.CountKeys(); ++i)
            frames.push_back(keys.GetKeyWhen(i));
        int target = -1;
        // The key list itself bounds the search, so keys up to the last frame
        // an int holds are reached.
        for (int f : frames) {
            // With keys at 5, 10, 20 and 30 and 10 and 20 selected, forward finds 30 and backward
            // finds 5. Unselected keys between the first and last selected one are passed over.
            if (forward ? f > lastSelected : f < firstSelected && f >= 0)
                target = forward ? (target < 0 ? f : std::min(target, f)) : std::max(target, f);
        }
        if (target < 0)
            continue;
        fTimeline->SelectKey(r, target, true, true);
        for (int f : frames) {
            // The target lies outside the range cleared here, so it stays selected: forward clears
            // up to the last selected frame, backward clears from the first one on.
            if (forward ? f <= lastSelected && f >= 0 : f >= firstSelected)
                fTimeline->SelectKey(r, f, false, true);
        }
        changed = true;
    }
    if (!changed)
        return;
    fTimeline->DrawMe(false);
    fTimeline->PF_View::Refresh();
    // HandleMessage answers this notice with UpdateDisplay; nothing in this method refreshes the
    // panel's own fields.
    PF_NotificationCenter::DefaultCenter()->PostNotification(AppNotice::kKeySelectionChanged);
}
