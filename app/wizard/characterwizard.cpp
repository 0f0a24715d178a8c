/*
 * Holds the wizard's character description and moves it between three forms: built-in value sets,
 * the members being edited, and a key/value message used for presets. Construction first gives
 * each float parameter its limits, then fills in a built-in set, so the limits are in place before
 * a preset is read. One ordered parameter table is shared by the built-in fills, the writer and
 * the reader. The first two rely on positions in it, while the reader goes by key. Writing stores
 * part documents by file name, and reading turns those names back into documents through a finder
 * the caller supplies.
 */
#include "characterwizard.h"

#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Limits are tied to a parameter by member pointer, so the constructor can apply them in one loop
// and the order of the rows carries no meaning, unlike that of FloatParameters().
struct Range {
    CharacterParameter CharacterWizard::*member;
    float minimum, maximum;
};

// A parameter needs a row here as well as in FloatParameters(), since this is where its minimum
// and maximum come from. Each minimum must not exceed its maximum, because ReadPreset passes the
// pair to std::clamp, which is undefined otherwise.
const Range kRanges[] = {
    {&CharacterWizard::Scale, 0.3f, 1.0f},
    {&CharacterWizard::HeadHeight, 0.1f, 1.0f},
    {&CharacterWizard::TorsoHeight, 0.1f, 1.0f},
    {&CharacterWizard::LegLength, 0.1f, 1.0f},
    {&CharacterWizard::ArmLength, 0.1f, 1.0f},
    {&CharacterWizard::ShoulderWidth, 0.01f, 0.75f},
    {&CharacterWizard::BellyWidth, 0.079f, 0.4f},
    {&CharacterWizard::HipWidth, 0.01f, 0.262f},
    {&CharacterWizard::FootLength, 0.01f, 0.25f},
    {&CharacterWizard::HandLength, 0.01f, 0.25f},
    {&CharacterWizard::ArmWidth, 0.005f, 0.15f},
    {&CharacterWizard::LegWidth, 0.005f, 0.15f},
    {&CharacterWizard::ArmMuscles, 0.25f, 2.39f},
    {&CharacterWizard::LegMuscles, 0.25f, 2.1f},
    {&CharacterWizard::TopHeadScale, 0.25f, 2.0f},
    {&CharacterWizard::MiddleHeadScale, 0.25f, 2.0f},
    {&CharacterWizard::BottomHeadScale, 0.25f, 2.0f},
    {&CharacterWizard::NeckWidth, 0.0f, 0.5f},
    {&CharacterWizard::FacialHorizontalCorrection, -0.25f, 0.25f},
    {&CharacterWizard::FacialVerticalCorrection, -0.25f, 0.25f},
    {&CharacterWizard::MouthSize, 0.01f, 0.229f},
    {&CharacterWizard::MouthHeight, 0.0f, 0.635f},
    {&CharacterWizard::EyeSize, 0.01f, 0.271f},
    {&CharacterWizard::EyeHeight, 0.282f, 1.0f},
    {&CharacterWizard::EyeSpacing, 0.05f, 0.601f},
    {&CharacterWizard::NoseSize, 0.02f, 0.25f},
    {&CharacterWizard::NoseHeight, 0.25f, 0.75f},
    {&CharacterWizard::HeadPropSize, 0.1f, 0.75f},
    {&CharacterWizard::HeadPropHeight, 0.75f, 1.5f},
    {&CharacterWizard::StepsPerSecond, 0.5f, 10.0f},
    {&CharacterWizard::StepDistance, 0.1f, 0.75f},
    {&CharacterWizard::StepHeight, 0.0f, 1.0f},
    {&CharacterWizard::ArmSwing, 0.1f, 1.0f},
    {&CharacterWizard::TorsoBend, 0.01f, 0.75f},
};

// One built-in preset's values, in the order of the float parameters.
struct PresetValues {
    // A request for Text(), in the form path=default, rather than the name to display.
    const char* name;
    int type;
    float scale, head, torso, legs, armLength, shoulders, belly, hips, foot, hand;
    // The two clothing types sit among the floats, so InitializePreset has to leave them out when
    // it lists the floats by position.
    int pants, shirt;
    float armWidth, legWidth, armMuscles, legMuscles, top, middle, bottom, neck, horizontal, vertical, mouthSize,
        mouthHeight, eyeSize, eyeHeight, eyeSpacing, noseSize, noseHeight, propSize, propHeight, steps, distance,
        height, swing, bend;
    // The trailing underscore separates these two colours from the clothing types of the same name
    // above.
    rgb_color skin, hair, line, pants_, shirt_;
};

// Filled by position, so a value added or dropped in the middle shifts all that follow. In this
// set the 2, 1 after the hand length 0.114 are the pants and shirt types, and 0.026 is the arm
// width.
const PresetValues kBoySpikyValues{"/CharacterWizard/Boy=Boy", 2, 1.0f, 0.2f, 0.314f, 0.423f, 0.359f, 0.173f, 0.169f,
                             0.125f, 0.145f, 0.114f, 2, 1, 0.026f, 0.039f, 1.06f, 0.888f, 0.8f, 0.6f, 0.5f, 0.099f,
                             0.0f, 0.0f, 0.077f, 0.238f, 0.069f, 0.513f, 0.308f, 0.082f, 0.409f, 0.25f, 1.0f, 2.5f,
                             0.5f, 0.3f, 0.5f, 0.25f, {243, 200, 168, 255}, {116, 74, 66, 255}, {0, 0, 0, 255},
                             {77, 95, 115, 255}, {226, 117, 0, 255}};
const PresetValues kCreatureValues{"/CharacterWizard/Creature=Creature", 4, 0.834f, 0.1f, 0.156f, 0.329f, 0.247f, 0.294f,
                             0.376f, 0.09f, 0.043f, 0.093f, 0, 0, 0.026f, 0.011f, 0.456f, 1.0f, 0.8f, 0.6f, 0.5f, 0.5f,
                             0.0f, -0.137f, 0.145f, 0.0f, 0.156f, 0.436f, 0.542f, 0.082f, 0.409f, 0.25f, 1.0f, 3.5f,
                             0.298f, 0.3f, 0.5f, 0.25f, {122, 159, 97, 255}, {67, 65, 41, 255}, {0, 0, 0, 255},
                             {73, 103, 153, 255}, {178, 46, 46, 255}};

// The keys the part documents are stored under. This order is shared with kPartKinds and with the
// docs arrays in WritePreset and ReadPreset; changing one alone would attach a document to the
// wrong part.
const char* const kPartKeys[] = {"HandDoc", "FeetDoc", "HeadDoc", "MouthDoc", "EyesDoc", "NoseDoc", "HeadPropDoc"};
const char* const kPartKinds[] = {"Hand", "Feet", "Head", "Mouth", "Eyes", "Nose", "HeadProp"};

// Drops the folder, so a preset names its parts without saying where they lie: /parts/Hand1
// becomes Hand1, and a path without a slash is kept whole. No document gives an empty string,
// which ReadPreset takes to mean no part.
PF_String DocFileName(const ZavoDoc* doc)
{
    if (!doc)
        return PF_String();
    const char* path = doc->Path().Buffer();
    const char* slash = std::strrchr(path, '/');
    return PF_String(slash ? slash + 1 : path);
}

// The number a preset key holds; none when the key is missing or its text is
// no number, so that the member keeps its value as it is, even one outside
// the range a file's numbers are held to.
bool PresetNumber(const PF_Message& message, const char* key, float* value)
{
    const char* text = message.FindText(key);
    if (!text)
        return false;
    const char* end = text;
    const float parsed = PF_NumberText::ParseFloat(text, &end);
    // An unmoved end means no digits were read. The second test is true only for NaN, which has to
    // be stopped here because std::clamp would pass it through unchanged. Text after a valid
    // number is not looked at.
    if (end == text || parsed != parsed)
        return false;
    *value = parsed;
    return true;
}

// The longest prefix of at most `bytes` bytes that ends between characters.
PF_String CutAtCharacter(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return PF_String(text.c_str());
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx),
    // the cut would split a character, so it moves back. With a limit of 2, the bytes 61 C3 A9
    // start at A9, step back to C3 and keep just 61. The index is valid because the text is longer
    // than the limit here.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return PF_String(text.substr(0, end).c_str());
}

}  // namespace

// Optional translation hook; while it is empty, Text() falls back on the default inside the
// request.
std::function<const char*(const char*)> CharacterWizard::gLocalise;
// Replaceable source of random numbers, so that a caller can supply a repeatable sequence;
// random() gives values from 0 to 2^31 - 1.
std::function<long()> CharacterWizard::gRandom = [] { return random(); };

// Without a hook, the result is what follows the first equals sign: /CharacterWizard/Front34=Front
// 3/4 gives Front 3/4. A request without one comes back whole. That result points into the request
// itself, so it lasts only as long as the request does.
const char* CharacterWizard::Text(const char* request)
{
    if (gLocalise)
        return gLocalise(request);
    const char* equals = std::strchr(request, '=');
    return equals ? equals + 1 : request;
}

// Looks the name up on each call, so a hook installed later takes effect. A direction outside the
// five gives an empty string.
const char* CharacterWizard::ViewName(CharacterDirection direction)
{
    switch (direction) {
    case DIRECTION_FRONT: return Text("/CharacterWizard/Front=Front");
    case DIRECTION_FRONT_34: return Text("/CharacterWizard/Front34=Front 3/4");
    case DIRECTION_SIDE: return Text("/CharacterWizard/Side=Side");
    case DIRECTION_BACK_34: return Text("/CharacterWizard/Back34=Back 3/4");
    case DIRECTION_BACK: return Text("/CharacterWizard/Back=Back");
    default: return "";
    }
}

CharacterWizard::CharacterWizard()
{
    Name = Text("/CharacterWizard/Untitled=Untitled");
    LineWidth = ZavoGlobals::CharWizLineWidth;
    // The presets write only the value of a parameter, so this is the one place here where its
    // limits are set.
    for (const Range& range : kRanges) {
        CharacterParameter& p = this->*range.member;
        p.minimum = range.minimum;
        p.maximum = range.maximum;
        p.value = range.minimum;
    }
    // Has to come after the loop, which puts the minimum into each value and would otherwise wipe
    // out the preset.
    InitializePreset(kBoySpiky);
}

// The order is a contract: the value arrays of InitializePreset and InitializeMannequin and the
// index ranges in WritePreset all count along it. Swapping two entries here would silently swap
// their built-in values. The keys are the names used in preset messages, so renaming one makes
// stored presets lose that number. The table is built once, on the first call.
const std::vector<CharacterWizard::NamedParameter>& CharacterWizard::FloatParameters()
{
    static const std::vector<NamedParameter> parameters{
        {"Scale", &CharacterWizard::Scale}, {"HeadHeight", &CharacterWizard::HeadHeight},
        {"TorsoHeight", &CharacterWizard::TorsoHeight}, {"LegLength", &CharacterWizard::LegLength},
        {"ArmLength", &CharacterWizard::ArmLength}, {"ShoulderWidth", &CharacterWizard::ShoulderWidth},
        {"BellyWidth", &CharacterWizard::BellyWidth}, {"HipWidth", &CharacterWizard::HipWidth},
        {"FootLength", &CharacterWizard::FootLength}, {"HandLength", &CharacterWizard::HandLength},
        {"ArmWidth", &CharacterWizard::ArmWidth}, {"LegWidth", &CharacterWizard::LegWidth},
        {"ArmMuscles", &CharacterWizard::ArmMuscles}, {"LegMuscles", &CharacterWizard::LegMuscles},
        {"TopHeadScale", &CharacterWizard::TopHeadScale}, {"MiddleHeadScale", &CharacterWizard::MiddleHeadScale},
        {"BottomHeadScale", &CharacterWizard::BottomHeadScale}, {"NeckWidth", &CharacterWizard::NeckWidth},
        {"FacialHorizontalCorrection", &CharacterWizard::FacialHorizontalCorrection},
        {"FacialVerticalCorrection", &CharacterWizard::FacialVerticalCorrection},
        {"MouthSize", &CharacterWizard::MouthSize}, {"MouthHeight", &CharacterWizard::MouthHeight},
        {"EyeSize", &CharacterWizard::EyeSize}, {"EyeHeight", &CharacterWizard::EyeHeight},
        {"EyeSpacing", &CharacterWizard::EyeSpacing}, {"NoseSize", &CharacterWizard::NoseSize},
        {"NoseHeight", &CharacterWizard::NoseHeight}, {"HeadPropSize", &CharacterWizard::HeadPropSize},
        {"HeadPropHeight", &CharacterWizard::HeadPropHeight}, {"StepsPerSecond", &CharacterWizard::StepsPerSecond},
        {"StepDistance", &CharacterWizard::StepDistance}, {"StepHeight", &CharacterWizard::StepHeight},
        {"ArmSwing", &CharacterWizard::ArmSwing}, {"TorsoBend", &CharacterWizard::TorsoBend},
    };
    return parameters;
}

void CharacterWizard::InitializePreset(int command)
{
    // Any command other than kCreaturePreset selects the boy. Part documents, RandomizeLineWidth
    // and ScaleCompensation are left as they were.
    const PresetValues& p = command == kCreaturePreset ? kCreatureValues : kBoySpikyValues;
    Name = Text(p.name);
    CharacterType = p.type;
    // Must hold one value per entry of FloatParameters(), in the same order. The loop below runs
    // to the table's size, so a parameter added there and not here would read past the end of this
    // array.
    const float values[] = {p.scale, p.head, p.torso, p.legs, p.armLength, p.shoulders, p.belly, p.hips, p.foot,
                            p.hand, p.armWidth, p.legWidth, p.armMuscles, p.legMuscles, p.top, p.middle, p.bottom,
                            p.neck, p.horizontal, p.vertical, p.mouthSize, p.mouthHeight, p.eyeSize, p.eyeHeight,
                            p.eyeSpacing, p.noseSize, p.noseHeight, p.propSize, p.propHeight, p.steps, p.distance,
                            p.height, p.swing, p.bend};
    const auto& parameters = FloatParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        (this->*parameters[i].member).value = values[i];
    PantsType = p.pants;
    ShirtType = p.shirt;
    SkinColor = p.skin;
    HairColor = p.hair;
    LineColor = p.line;
    PantsColor = p.pants_;
    ShirtColor = p.shirt_;
    LineWidth = ZavoGlobals::CharWizLineWidth;
}

// Unlike InitializePreset, this clears the part documents, and it leaves the hair and clothing
// colours and the clothing types untouched.
void CharacterWizard::InitializeMannequin()
{
    Name = Text("/CharacterWizard/Mannequin=Mannequin");
    CharacterType = kMannequin;
    LineWidth = ZavoGlobals::CharWizLineWidth;
    SkinColor = rgb_color{203, 223, 233, 255};
    LineColor = rgb_color{0, 0, 0, 255};
    // Same order and length as FloatParameters(). Values are stored without clamping: the
    // eighteenth, NeckWidth, is 1.0 although its maximum is 0.5, so writing this set and reading
    // it back yields 0.5.
    const float values[] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4f, 0.2f, 0.1f, 0.15f, 0.15f, 0.15f, 0.05f, 0.05f,
                            1.0f, 1.0f, 0.8f, 0.6f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0769f, 0.238f, 0.0719f, 0.541f,
                            0.281f, 0.082f, 0.409f, 0.25f, 1.0f, 3.0f, 0.5f, 0.3f, 0.5f, 0.25f};
    const auto& parameters = FloatParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        (this->*parameters[i].member).value = values[i];
    // The pointers are dropped without deleting the documents.
    fHandDoc = fFeetDoc = fHeadDoc = fMouthDoc = fEyesDoc = fNoseDoc = fHeadPropDoc = nullptr;
}

void CharacterWizard::WritePreset(const char* presetName, PF_Message* message) const
{
    message->fWhat = 0;
    message->Set("PresetName", presetName);
    message->Set("CharacterType", CharacterType);
    const auto& parameters = FloatParameters();
    // Same order as kPartKeys, since both are indexed with the same number below.
    ZavoDoc* const docs[] = {fHandDoc, fFeetDoc, fHeadDoc, fMouthDoc, fEyesDoc, fNoseDoc, fHeadPropDoc};
    // The parts documents and clothing types sit between the floats as the file form has them.
    auto writeFloats = [&](size_t from, size_t to) {
        // The range is half open: writeFloats(10, 14) writes ArmWidth, LegWidth, ArmMuscles and
        // LegMuscles. A parameter inserted into the table shifts all later ranges, so the numbers
        // below have to move with it.
        for (size_t i = from; i < to; ++i)
            message->Set(parameters[i].key, (this->*parameters[i].member).value);
    };
    writeFloats(0, 10);
    message->Set("PantsType", PantsType);
    message->Set("ShirtType", ShirtType);
    message->Set(kPartKeys[0], DocFileName(docs[0]).Buffer());
    message->Set(kPartKeys[1], DocFileName(docs[1]).Buffer());
    writeFloats(10, 14);
    message->Set(kPartKeys[2], DocFileName(docs[2]).Buffer());
    writeFloats(14, 20);
    message->Set(kPartKeys[3], DocFileName(docs[3]).Buffer());
    writeFloats(20, 22);
    message->Set(kPartKeys[4], DocFileName(docs[4]).Buffer());
    writeFloats(22, 25);
    message->Set(kPartKeys[5], DocFileName(docs[5]).Buffer());
    writeFloats(25, 27);
    message->Set(kPartKeys[6], DocFileName(docs[6]).Buffer());
    // Running to the table's size means that parameters appended at its end are written without a
    // change here.
    writeFloats(27, parameters.size());
    message->Set("SkinColor", SkinColor);
    message->Set("HairColor", HairColor);
    message->Set("LineColor", LineColor);
    message->Set("PantsColor", PantsColor);
    message->Set("ShirtColor", ShirtColor);
    message->Set("LineWidth", LineWidth);
    message->Set("RandomizeLineWidth", RandomizeLineWidth);
    message->Set("ScaleCompensation", ScaleCompensation);
    message->Set("Name", Name.Buffer());
}

// A preset file is outside input: every number is kept within the range its
// control offers, so that no later division or square root sees a value the
// builder is not defined for.
void CharacterWizard::ReadPreset(const PF_Message& message, const DocumentFinder& findDocument)
{
    (void)message.Get("CharacterType", &CharacterType);
    for (const NamedParameter& parameter : FloatParameters()) {
        // Relies on the limits set by the constructor. A StepHeight of 3 in the message becomes
        // 1.0, while a missing or unreadable one leaves the current value alone.
        CharacterParameter& p = this->*parameter.member;
        float value = 0;
        if (PresetNumber(message, parameter.key, &value))
            p.value = std::clamp(value, p.minimum, p.maximum);
    }
    (void)message.Get("PantsType", &PantsType);
    (void)message.Get("ShirtType", &ShirtType);
    // Runs whether or not the keys were present, so both types end up as 0, 1 or 2; a stored 7
    // becomes 2.
    PantsType = std::clamp(PantsType, 0, 2);
    ShirtType = std::clamp(ShirtType, 0, 2);
    const std::pair<const char*, rgb_color*> colours[] = {{"SkinColor", &SkinColor}, {"HairColor", &HairColor},
                                                          {"LineColor", &LineColor}, {"PantsColor", &PantsColor},
                                                          {"ShirtColor", &ShirtColor}};
    for (const auto& [key, colour] : colours)
        (void)message.Get(key, colour);
    // LineWidth is a plain float with no limits of its own, so it is read outside the loop and its
    // range is given here: 300 becomes 255.
    float width = 0;
    if (PresetNumber(message, "LineWidth", &width))
        LineWidth = std::clamp(width, 0.0f, 255.0f);
    (void)message.Get("RandomizeLineWidth", &RandomizeLineWidth);
    (void)message.Get("ScaleCompensation", &ScaleCompensation);
    (void)message.Get("Name", &Name);
    // Addresses of the members, in the order of kPartKeys and kPartKinds, so that the loop can
    // assign to them.
    ZavoDoc** const docs[] = {&fHandDoc, &fFeetDoc, &fHeadDoc, &fMouthDoc, &fEyesDoc, &fNoseDoc, &fHeadPropDoc};
    for (size_t i = 0; i < std::size(docs); ++i) {
        // Each part is assigned on every read: an empty name clears it, where a missing number
        // would have kept the old value. The finder is tested as well because calling an empty
        // std::function throws. The previous pointer is overwritten, not deleted.
        const PF_String file = message.GetString(kPartKeys[i]);
        *docs[i] = file.Length() == 0 || !findDocument ? nullptr : findDocument(kPartKinds[i], file.Buffer());
    }
}

// Makes typed text usable as a file name by removing separators, wildcards and similar characters:
// a/b:c? becomes abc. Null gives an empty name, and so does text made up only of removed
// characters.
PF_String CharacterWizard::CleanPresetName(const char* typed)
{
    std::string kept;
    // Going byte by byte does not damage UTF-8 text, because the removed characters are all ASCII
    // and no byte of a multi-byte character equals one.
    for (const char* c = typed ? typed : ""; *c; ++c)
        if (!std::strchr("\"/\\:?!*<>", *c))
            kept += *c;
    // Shortened after the filtering, so removed characters do not count towards the limit.
    return CutAtCharacter(kept, kNameBytes);
}
