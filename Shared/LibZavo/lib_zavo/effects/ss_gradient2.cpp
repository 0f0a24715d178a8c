#include "ss_gradient2.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "shapestyleio.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>

namespace {

constexpr int kVersionThroughAlpha = 28;

std::unique_ptr<GradientStop> NewStop(float location, rgb_color color)
{
    auto stop = std::make_unique<GradientStop>();
    stop->fLocation.SetValue(0, location);
    stop->fColor.SetValue(0, color);
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&stop->fLocation, &stop->fColor});
    return stop;
}

}  // namespace

GradientStop::GradientStop()
{
    fColor.SetValue(0, rgb_color{0, 0, 0, 255});
    ShapeStyleIo::Evaluate(0, kMuteHonoured, {&fLocation, &fColor});
}

SS_Gradient2::SS_Gradient2()
{
    fStops.push_back(NewStop(0.0f, rgb_color{255, 255, 255, 255}));
    fStops.push_back(NewStop(1.0f, rgb_color{0, 0, 0, 255}));
}

M_ShapeStyle* SS_Gradient2::Clone() const
{
    SS_Gradient2* copy = new SS_Gradient2();
    copy->fGradientType = fGradientType;
    copy->fThroughAlpha = fThroughAlpha;
    copy->fStops.clear();
    for (const auto& stop : fStops) {
        auto twin = std::make_unique<GradientStop>();
        twin->fSelected = stop->fSelected;
        twin->fLocation = stop->fLocation;
        twin->fColor = stop->fColor;
        copy->fStops.push_back(std::move(twin));
    }
    return copy;
}

void SS_Gradient2::SetCurFrame(int frame, handleMuted muted)
{
    if (frame == fLastFrame)
        return;
    for (const auto& stop : fStops)
        ShapeStyleIo::Evaluate(frame, muted, {&stop->fLocation, &stop->fColor});
    fLastFrame = frame;
    SortStops();
}

// An insertion sort: stops at equal locations keep their order, and a location
// that compares with nothing (NaN) stays where it is.
void SS_Gradient2::SortStops()
{
    for (size_t j = 1; j < fStops.size(); ++j) {
        const float location = fStops[j]->fLocation.value;
        for (size_t k = 0; k < j; ++k) {
            if (fStops[k]->fLocation.value > location) {
                std::rotate(fStops.begin() + static_cast<std::ptrdiff_t>(k),
                            fStops.begin() + static_cast<std::ptrdiff_t>(j),
                            fStops.begin() + static_cast<std::ptrdiff_t>(j + 1));
                break;
            }
        }
    }
}

void SS_Gradient2::AddStop(float location, rgb_color color)
{
    fStops.push_back(NewStop(location, color));
    SortStops();
}

int SS_Gradient2::Duration()
{
    int last = 0;
    for (const auto& stop : fStops)
        last = std::max(last, ShapeStyleIo::Duration({&stop->fLocation, &stop->fColor}));
    return last;
}

int SS_Gradient2::CountChannels()
{
    return 2 * CountStops();
}

AnimChannel* SS_Gradient2::GetChannel(int index)
{
    if (index < 0 || index >= CountChannels())
        return nullptr;
    GradientStop& stop = *fStops[static_cast<size_t>(index / 2)];
    return index % 2 == 0 ? static_cast<AnimChannel*>(&stop.fLocation) : &stop.fColor;
}

bool SS_Gradient2::Save(PF_IoStream* stream, const char*, ZavoDoc*)
{
    ShapeStyleIo::WriteInt(stream, fGradientType);
    ShapeStyleIo::WriteBool(stream, fThroughAlpha);
    ChannelTextIo::WriteInt(stream, CountStops());
    ChannelTextIo::WriteText(stream, "\n");
    for (const auto& stop : fStops) {
        ShapeStyleIo::WriteChannel(stream, stop->fLocation);
        ShapeStyleIo::WriteChannel(stream, stop->fColor);
    }
    return true;
}

bool SS_Gradient2::Load(PF_IoStream* stream, const char* action, const char*, ZavoDoc*)
{
    fStops.clear();
    if (!stream->ReadInt(&fGradientType))
        return false;
    fThroughAlpha = false;
    if (stream->fVersion >= kVersionThroughAlpha && !stream->ReadBool(&fThroughAlpha))
        return false;
    int count = 0;
    if (!stream->ReadInt(&count))
        return false;
    // Stops are made one by one as their channels are read: a count the data
    // cannot hold ends at the first channel missing.
    for (int i = 0; i < count; ++i) {
        fStops.push_back(std::make_unique<GradientStop>());
        GradientStop& stop = *fStops.back();
        if (!ShapeStyleIo::ReadChannel(stream, stop.fLocation) || !ShapeStyleIo::ReadChannel(stream, stop.fColor))
            return false;
        ShapeStyleIo::MakeActive(action, {&stop.fLocation, &stop.fColor});
    }
    fLastFrame = -1;
    return true;
}

void SS_Gradient2::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.writeValue("type", "SS_Gradient2");
    writer.writeValue("gradient_type", fGradientType);
    writer.writeValue("through_alpha", fThroughAlpha);
    writer.writeKey("gradients");
    writer.startArray();
    for (const auto& stop : fStops) {
        writer.startObject();
        ShapeStyleIo::WriteChannel(writer, "location", stop->fLocation);
        ShapeStyleIo::WriteChannel(writer, "color", stop->fColor);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

bool SS_Gradient2::Load(const ZavoDocReader& reader, const char* action, const char*, ZavoDoc*)
{
    fStops.clear();
    reader.readValue("gradient_type", fGradientType, false);
    reader.readValue("through_alpha", fThroughAlpha, false);
    reader.readArray("gradients", false, [&](unsigned int) {
        fStops.push_back(std::make_unique<GradientStop>());
        GradientStop& stop = *fStops.back();
        reader.readObject(true, [&] {
            ShapeStyleIo::ReadChannel(reader, "location", stop.fLocation);
            ShapeStyleIo::ReadChannel(reader, "color", stop.fColor);
        });
        ShapeStyleIo::MakeActive(action, {&stop.fLocation, &stop.fColor});
    });
    fLastFrame = -1;
    return true;
}
