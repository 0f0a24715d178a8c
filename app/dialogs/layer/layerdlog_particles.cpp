// LayerDlog: the Particles tab, the emitter settings of a particle layer.
#include "layerdlog.h"

#include "apptext.h"
#include "pf_angleknob.h"
#include "pf_anglewidget.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_divider.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"
#include "particlelayer.h"

#include <cmath>
#include <numbers>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr float kPi = std::numbers::pi_v<float>;

// Null for a null layer or another type. The type test must come before the cast, which checks
// nothing itself.
ParticleLayer* AsParticles(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer) : nullptr;
}

// A difference of exactly 0.001 already counts. Rounding noise from turning a number into text and
// back is meant to stay below that.
bool Differs(float a, float b)
{
    return std::fabs(a - b) >= 0.001f;
}

// A number as a float field shows it, so that an untouched field reads back equal.
float AsShown(float value)
{
    // Goes through the field's text format and back, so the result carries the same rounding as a
    // number read from the field. Zero is what comes back if ReadReal stores nothing.
    float shown = 0;
    LayerDlog::ReadReal(PF_TextControl::FormatNumber(value, PF_TextControl::FIELD_UFLOAT).Buffer(), &shown);
    return shown;
}

// The base child can be the source only when it is a vector layer with company.
bool CanUseBase(ParticleLayer* layer)
{
    // The count is tested first, so the first child is asked for only when there are at least two.
    // A single vector child gives false, since it would leave nothing else in the layer.
    return layer->CountLayers() >= 2 && layer->Layer(0)->LayerType() == LT_VECTOR;
}

}  // namespace

// Lays out two columns, numbers on the left and check boxes on the right, with two rows of a dial
// and a field beneath them. The controls are kept in fParticles, and its page pointer tells the
// other methods that the tab was built.
void LayerDlog::BuildParticleTab()
{
    PF_LayoutView* page = NewPage(kParticleTab);
    auto& c = fParticles;
    c.page = page;
    auto* settings = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    // Opens the row that holds both columns. Each push needs its own pop: further down, two pops
    // in succession close the right column and then this row, so the divider after them lies below
    // both columns.
    settings->PushH(ALIGN_TOP, 16);
    settings->PushV(ALIGN_LEFT, 4);
    const unsigned int whole = PF_TextControl::FIELD_UINT, real = PF_TextControl::FIELD_UFLOAT;
    c.count = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/ParticleCount=Particle count", whole);
    c.preview = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/PreviewParticles=Preview particles", whole);
    c.lifetime = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/Lifetime=Lifetime (frames)", whole);
    c.source[0] = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/SourceWidth=Source width", real);
    c.source[1] = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/SourceHeight=Source height", real);
    c.source[2] = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/SourceDepth=Source depth", real);
    c.velocity = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/Velocity=Velocity", real);
    c.velocitySpread =
        AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/VelocitySpread=Velocity spread", real);
    c.damping = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/Damping=Damping", real);
    LineUpFields({c.count, c.preview, c.lifetime, c.source[0], c.source[1], c.source[2], c.velocity,
                  c.velocitySpread, c.damping});
    settings->Pop();
    settings->AddChildWithOptions(new PF_Divider(true, kFollow), ALIGN_FILL, 0);
    settings->PushV(ALIGN_LEFT, 4);
    // This box has a command of its own because its state decides whether "Full speed start" is
    // enabled, see EnableParticles.
    c.onAtStart = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/OnAtStart=On at start", kOnAtStart);
    c.fullSpeed = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/FullSpeedStart=Full speed start");
    c.orient = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/OrientParticles=Orient particles");
    c.freeFloating = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/FreeFloating=Free-floating");
    c.evenlySpaced = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/EvenlySpaced=Evenly spaced");
    c.randomStart = AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/RandomizePlayback=Randomize playback");
    c.useBase =
        AddCheckBox(settings, "/Dialogs/LayerSettings/ParticleTab/UseBaseLayerAsSource=Use base layer as source");
    settings->Pop();
    settings->Pop();
    settings->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    settings->PushH(ALIGN_TOP, 32);
    c.direction = AddDial(settings, "/Dialogs/LayerSettings/ParticleTab/Direction=Direction");
    c.spread = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/Spread=Spread", real);
    settings->Pop();
    settings->PushH(ALIGN_TOP, 32);
    c.acceleration = AddDial(settings, "/Dialogs/LayerSettings/ParticleTab/Acceleration=Acceleration");
    c.rate = AddPlainField(settings, "/Dialogs/LayerSettings/ParticleTab/Rate=Rate", real);
    settings->Pop();
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/ParticleTab/ParticleSettings=Particle Settings"), kFollow);
    box->AddChild(settings);
    page->AddChild(box);
    AddCopyAllBox(page);
}

// Loading reads everything from the layer into the controls. Saving compares the controls with the
// other layer as reference and writes what differs to this one, numbers first and then flags.
void LayerDlog::Update_ParticleTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fParticles;
    ParticleLayer* particles = AsParticles(layer);
    if (!c.page || !particles)
        return;
    if (!save) {
        int count = 0, preview = 0;
        particles->GetNumParticles(&count, &preview);
        c.count->SetValue(count, false, false);
        c.preview->SetValue(preview, false, false);
        c.lifetime->SetValue(particles->Lifetime(), false, false);
        const PF_Vector3 source = particles->SourceDimensions();
        c.source[0]->SetValue(source.x, false, false);
        c.source[1]->SetValue(source.y, false, false);
        c.source[2]->SetValue(source.z, false, false);
        float velocity = 0, velocitySpread = 0, direction = 0, spread = 0, angle = 0, rate = 0;
        particles->GetVelocity(&velocity, &velocitySpread);
        particles->GetDirection(&direction, &spread);
        particles->GetAcceleration(&angle, &rate);
        c.velocity->SetValue(velocity, false, false);
        c.velocitySpread->SetValue(velocitySpread, false, false);
        c.damping->SetValue(particles->Damping(), false, false);
        // The running state is a track over time; this box stands for its value at frame 0, and
        // saving writes to that same frame.
        c.onAtStart->SetValue(particles->RunningTrack()->GetValue(0), false, false);
        c.fullSpeed->SetValue(particles->FullSpeedStart(), false, false);
        c.orient->SetValue(particles->Orientation(), false, false);
        c.freeFloating->SetValue(particles->FreeFloating(), false, false);
        c.evenlySpaced->SetValue(particles->EvenlySpaced(), false, false);
        c.randomStart->SetValue(particles->RandomStartTime(), false, false);
        c.useBase->SetValue(particles->UseBaseLayerAsSource(), false, false);
        // Depends on the children the layer has now, so it is worked out at each load. The box
        // shows the stored setting even while it is disabled.
        c.useBase->Enable(CanUseBase(particles));
        c.direction->SetValue(direction, false, false);
        // The layer stores half the spread in radians, while the field shows the full angle in
        // degrees. A stored 0.7854 is doubled to 1.5708 and shown as 90.
        c.spread->SetValue(spread * 2.0f * 180.0f / kPi, false, false);
        c.acceleration->SetValue(angle, false, false);
        c.rate->SetValue(rate, false, false);
        // Reads the "On at start" box, so it has to come after that box was loaded.
        EnableParticles();
        return;
    }
    ParticleLayer* reference = AsParticles(other);
    if (!reference)
        return;
    WriteParticleNumbers(particles, reference, CopyAll(fCopyAll[kParticleTab]));
    WriteParticleFlags(particles, reference, CopyAll(fCopyAll[kParticleTab]));
    // Called once after both writers, when the settings are complete, and also when neither of
    // them changed anything.
    particles->FinalizeSettings();
}

// Each group of fields is compared with the reference layer and, if it differs, set on the layer
// being written. Untouched groups leave that layer's own numbers alone, so several selected layers
// can keep their differences. Copy-all skips the comparisons and writes every group.
void LayerDlog::WriteParticleNumbers(ParticleLayer* layer, ParticleLayer* reference, bool copyAll)
{
    auto& c = fParticles;
    int count = 0, preview = 0;
    reference->GetNumParticles(&count, &preview);
    // The two counts are set together, so an edit to one carries the other along. With 100 and 50
    // in the fields and the first changed to 200, a second layer that had a preview of 10 receives
    // 200 and 50.
    if (copyAll || IntOf(c.count) != count || IntOf(c.preview) != preview)
        layer->SetNumParticles(IntOf(c.count), IntOf(c.preview));
    if (copyAll || IntOf(c.lifetime) != reference->Lifetime())
        layer->SetLifetime(IntOf(c.lifetime));
    // Numbers beyond what a field reads back (a script's) are compared as
    // shown: untouched, they are no change to copy to the other layers.
    const PF_Vector3 source(RealOf(c.source[0]), RealOf(c.source[1]), RealOf(c.source[2]));
    const PF_Vector3 old = reference->SourceDimensions();
    // One changed dimension writes all three, as the layer takes them as one vector.
    if (copyAll || Differs(source.x, AsShown(old.x)) || Differs(source.y, AsShown(old.y)) ||
        Differs(source.z, AsShown(old.z)))
        layer->SetSourceDimensions(source);
    float velocity = 0, velocitySpread = 0, direction = 0, spread = 0, angle = 0, rate = 0;
    reference->GetVelocity(&velocity, &velocitySpread);
    reference->GetDirection(&direction, &spread);
    reference->GetAcceleration(&angle, &rate);
    if (copyAll || Differs(RealOf(c.velocity), AsShown(velocity)) ||
        Differs(RealOf(c.velocitySpread), AsShown(velocitySpread)))
        layer->SetVelocity(RealOf(c.velocity), RealOf(c.velocitySpread));
    // Compared exactly, without the 0.001 tolerance, so even a smaller edit is written. This works
    // because AsShown gives the reference value the same rounding as the field; comparing with the
    // raw number could report a change nobody made.
    if (copyAll || RealOf(c.damping) != AsShown(reference->Damping()))
        layer->SetDamping(RealOf(c.damping));
    // The knobs show a stored angle within one turn, so an angle a script or a
    // file gave outside it is compared as shown: untouched, it is not rewritten.
    const float newDirection = InTurn(c.direction->Value());
    // The reverse of the conversion on loading: 90 degrees in the field is halved to 45 and
    // becomes 0.7854 radians.
    const float newSpread = RealOf(c.spread) / 2.0f * kPi / 180.0f;
    // The direction is held to a much finer tolerance than the other numbers. The reference spread
    // is converted to degrees, rounded as the field shows it and converted back, so both sides
    // have gone through the same steps and an untouched field compares equal.
    if (copyAll || std::fabs(newDirection - PF_AngleKnob::WrapAngle(direction)) >= 1e-6f ||
        Differs(newSpread, AsShown(spread * 2.0f * 180.0f / kPi) / 2.0f * kPi / 180.0f))
        layer->SetDirection(newDirection, newSpread);
    const float newAngle = InTurn(c.acceleration->Value());
    // Both angles are brought within one turn before they are compared, so a stored angle of a
    // full turn and a bit more matches a knob showing just the bit. Angle and rate are written as
    // a pair, like direction and spread above.
    if (copyAll || Differs(newAngle, PF_AngleKnob::WrapAngle(angle)) || Differs(RealOf(c.rate), AsShown(rate)))
        layer->SetAcceleration(newAngle, RealOf(c.rate));
}

// Every flag is compared and written by itself, so changing one box does not carry the others to
// the remaining selected layers. As with the numbers, the comparison is with the reference layer
// and copy-all overrides it.
void LayerDlog::WriteParticleFlags(ParticleLayer* layer, ParticleLayer* reference, bool copyAll)
{
    auto& c = fParticles;
    // Reads and writes the track at frame 0, the same place the box was loaded from.
    if (copyAll || c.onAtStart->Value() != reference->RunningTrack()->GetValue(0))
        layer->RunningTrack()->SetValue(0, c.onAtStart->Value());
    if (copyAll || c.fullSpeed->Value() != reference->FullSpeedStart())
        layer->SetFullSpeedStart(c.fullSpeed->Value());
    if (copyAll || c.orient->Value() != reference->Orientation())
        layer->SetOrientation(c.orient->Value());
    if (copyAll || c.freeFloating->Value() != reference->FreeFloating())
        layer->SetFreeFloating(c.freeFloating->Value());
    if (copyAll || c.evenlySpaced->Value() != reference->EvenlySpaced())
        layer->SetEvenlySpaced(c.evenlySpaced->Value());
    if (copyAll || c.randomStart->Value() != reference->RandomStartTime())
        layer->SetRandomStartTime(c.randomStart->Value());
    // Whether the box is enabled plays no part here. A disabled box still holds the setting it was
    // loaded with, so against the layer it was loaded from it counts as unchanged.
    if (copyAll || c.useBase->Value() != reference->UseBaseLayerAsSource())
        layer->SetUseBaseLayerAsSource(c.useBase->Value());
}

// Follows the box and not the layer, so it is right for an unsaved click too. The disabled box
// keeps its tick, and WriteParticleFlags still compares it. The page test makes a call harmless
// when the tab was not built.
void LayerDlog::EnableParticles()
{
    if (fParticles.page)
        fParticles.fullSpeed->Enable(fParticles.onAtStart->Value());
}
