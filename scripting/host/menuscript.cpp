/*
 * Reads a script's label once the base class has set fTableName.
 */
#include "menuscript.h"

int MenuScript::Load(const char* tableName)
{
    Script::Load(tableName);
    CallForText("UILabel", &fLabel);
    return 0;
}
