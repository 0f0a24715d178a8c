#include "workersettings.h"

#include "m_shape.h"
#include "zavoglobals.h"

namespace {
thread_local WorkerSettings* tOwn = nullptr;
}  // namespace

WorkerSettings::WorkerSettings() : fKeyInterval(NewKeyInterval())
{
    if (M_Shape* shape = NewShapeTemplate()) {
        fTemplate = std::make_unique<M_Shape>(0);
        fTemplate->CopyStyleProperties(shape, false, false, nullptr, nullptr);
    }
}

WorkerSettings::~WorkerSettings() = default;

M_Shape* WorkerSettings::NewShapeTemplate()
{
    return tOwn ? tOwn->fTemplate.get() : ZavoGlobals::NewShapeProperties;
}

int WorkerSettings::NewKeyInterval()
{
    return tOwn ? tOwn->fKeyInterval : ZavoGlobals::DefaultInterval;
}

WorkerSettings::Scope::Scope(WorkerSettings& settings) : fSaved(tOwn)
{
    tOwn = &settings;
}

WorkerSettings::Scope::~Scope()
{
    tOwn = fSaved;
}
