/*
 * Routes each setting through the thread-local pointer tOwn: null selects the application-wide
 * value, anything else the WorkerSettings object that a Scope has put in force on this thread. The
 * constructor reads through the same static getters, so an object made inside a Scope copies that
 * job's values. Setters follow the same rule, which keeps a worker's changes in its own object.
 */
#include "workersettings.h"

#include "inserttextparams.h"
#include "m_shape.h"
#include "m_style.h"
#include "zavodoc.h"
#include "zavoglobals.h"

namespace {
thread_local WorkerSettings* tOwn = nullptr;
}  // namespace

WorkerSettings::WorkerSettings()
    : fKeyInterval(NewKeyInterval()), fRenderThreadLimit(RenderThreadLimit()), fBoneDynamics(BoneDynamicsEnabled()),
      fAutoLockKeys(AutoLockKeys()),
      fTextInsertion(std::make_unique<InsertTextParams>(tOwn ? *tOwn->fTextInsertion : ZavoGlobals::InsertText))
{
    if (M_Shape* shape = NewShapeTemplate())
        TakeTemplateStyle(shape);
    if (const M_Style* style = SelectedStyle())
        fSelectedStyle = std::make_unique<M_Style>(*style);
}

// The copy goes as a worker's own shape, wherever the settings end.
WorkerSettings::~WorkerSettings()
{
    // With tOwn set to this object, IsApplicationTemplate answers false while the copied shape is
    // deleted, even on a thread that was outside any Scope.
    const Scope scope(*this);
    fTemplate.reset();
    fSelectedStyle.reset();
    fTextInsertionMark.Release(fTextInsertion.get(), sizeof(InsertTextParams));
}

// Passing the object's own template, as when a script assigns back what NewShapeTemplate returned,
// copies nothing and only turns the template on again.
void WorkerSettings::TakeTemplateStyle(M_Shape* shape)
{
    if (!fTemplate)
        fTemplate = std::make_unique<M_Shape>(0);
    // The styles it inherits stay as names: their document may close while
    // the worker runs, and the worker's own document relinks the names.
    if (shape != fTemplate.get())
        fTemplate->TakeStyleProperties(shape, false, false);
    fHasTemplate = true;
}

M_Shape* WorkerSettings::NewShapeTemplate()
{
    if (!tOwn)
        return ZavoGlobals::NewShapeProperties;
    return tOwn->fHasTemplate ? tOwn->fTemplate.get() : nullptr;
}

void WorkerSettings::SetNewShapeTemplate(M_Shape* shape)
{
    if (!tOwn)
        ZavoGlobals::NewShapeProperties = shape;
    else if (shape)
        tOwn->TakeTemplateStyle(shape);
    else
        tOwn->fHasTemplate = false;
}

void WorkerSettings::SetBoneDynamicsEnabled(bool enabled)
{
    (tOwn ? tOwn->fBoneDynamics : ZavoGlobals::EnableBoneDynamics) = enabled;
}

void WorkerSettings::SetAutoLockKeys(bool enabled)
{
    (tOwn ? tOwn->fAutoLockKeys : ZavoGlobals::AutoLockKeys) = enabled;
}

bool WorkerSettings::IsApplicationTemplate(const M_Shape* shape)
{
    return !tOwn && ZavoGlobals::NewShapeProperties == shape;
}

void WorkerSettings::ForgetTemplateStyle(const M_Style* style)
{
    if (tOwn || !style)
        return;
    for (M_Shape* shape : {ZavoGlobals::NewShapeProperties, ZavoGlobals::NewShapePropertiesWhenNULL})
        if (shape)
            shape->ForgetInheritedStyle(style);
}

int WorkerSettings::NewKeyInterval()
{
    return tOwn ? tOwn->fKeyInterval : ZavoGlobals::DefaultInterval;
}

int WorkerSettings::RenderThreadLimit()
{
    return tOwn ? tOwn->fRenderThreadLimit : ZavoGlobals::MaxRenderThreads;
}

bool WorkerSettings::BoneDynamicsEnabled()
{
    return tOwn ? tOwn->fBoneDynamics : ZavoGlobals::EnableBoneDynamics;
}

InsertTextParams& WorkerSettings::TextInsertion()
{
    if (!tOwn)
        return ZavoGlobals::InsertText;
    // The destructor releases this mark while the record still exists, so the two must stay
    // members of the same object.
    tOwn->fTextInsertionMark.Set();
    return *tOwn->fTextInsertion;
}

M_Style* WorkerSettings::SelectedStyle()
{
    return tOwn ? tOwn->fSelectedStyle.get() : gSelectedStyle;
}

bool WorkerSettings::AutoLockKeys()
{
    return tOwn ? tOwn->fAutoLockKeys : ZavoGlobals::AutoLockKeys;
}

// Keeping the previous pointer lets Scopes nest: B inside A makes B current, and leaving B brings
// back A. They must end in reverse order, on the thread that opened them.
WorkerSettings::Scope::Scope(WorkerSettings& settings) : fSaved(tOwn)
{
    tOwn = &settings;
}

WorkerSettings::Scope::~Scope()
{
    tOwn = fSaved;
}
