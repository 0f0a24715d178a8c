/*
 * Keeps one editor pointer per effect id in a file-wide table that starts out null; storing and
 * looking up share the same range check.
 */
#include "shapestyleeditors.h"

#include "m_shapestyle.h"

#include <array>

namespace {

std::array<ShapeStyleEditors::Editor, kShapeStyleCount> gEditors{};

bool IsEffectId(int id)
{
    return id >= 0 && id < kShapeStyleCount;
}

}  // namespace

void ShapeStyleEditors::Register(int id, Editor editor)
{
    if (IsEffectId(id))
        gEditors[static_cast<size_t>(id)] = editor;
}

ShapeStyleEditors::Editor ShapeStyleEditors::Find(int id)
{
    return IsEffectId(id) ? gEditors[static_cast<size_t>(id)] : nullptr;
}
