#pragma once

#include "pf_path.h"
#include "pf_string.h"

class ScriptManager;

// One loaded script file: the global table it named in "ScriptName", whose
// methods the application calls, and what the table says of itself. Every
// call goes through the manager's state; a missing method leaves its field.
class Script {
public:
    explicit Script(ScriptManager* manager);
    virtual ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Reads the name, version, description, creator and beginner texts from
    // the table; always 0.
    virtual int Load(const char* tableName);

    PF_Path fPath;
    PF_String fTableName;
    PF_String fName = "???";
    PF_String fVersion = "???";
    PF_String fDescription = "???";
    PF_String fCreator = "???";
    PF_String fBeginnerDescription;
    PF_String fBeginnerDisabledDescription;
    ScriptManager* fManager;  // not owned

protected:
    // Calls table:method() and stores a text or boolean result; false when
    // the table has no such method.
    bool CallForText(const char* method, PF_String* result);
    bool CallForBool(const char* method, bool* result);
};
