/*
 * Fills a script's descriptive fields from its table's methods; Load stores the table name first
 * because both call helpers look the table up by it.
 */
#include "script.h"

#include "scriptmanager.h"

Script::Script(ScriptManager* manager) : fManager(manager) {}

Script::~Script() = default;

int Script::Load(const char* tableName)
{
    fTableName = tableName ? tableName : "";
    CallForText("Name", &fName);
    CallForText("Version", &fVersion);
    CallForText("Description", &fDescription);
    CallForText("Creator", &fCreator);
    // Falls back to fDescription, read above, only when the method is missing, not when its call
    // fails.
    if (!CallForText("BeginnerDescription", &fBeginnerDescription))
        fBeginnerDescription = fDescription;
    if (!CallForText("BeginnerDisabledDescription", &fBeginnerDisabledDescription))
        fBeginnerDisabledDescription = fDescription;
    return 0;
}

bool Script::CallForText(const char* method, PF_String* result)
{
    if (fManager->PrepareToCallObject(fTableName.Buffer(), method) != 0)
        return false;
    fManager->CompleteWatchedCall(result);
    return true;
}

bool Script::CallForBool(const char* method, bool* result)
{
    if (fManager->PrepareToCallObject(fTableName.Buffer(), method) != 0)
        return false;
    // The result is true even if this call fails: the method exists.
    fManager->CompleteWatchedCall(result);
    return true;
}
