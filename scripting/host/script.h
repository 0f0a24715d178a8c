#pragma once

#include "pf_path.h"
#include "pf_string.h"

// One loaded script file: its path and the name of the global table the file
// defined ("ScriptName"), whose methods the application calls.
class Script {
public:
    Script(const char* path, const char* tableName) : fPath(path), fTableName(tableName) {}
    virtual ~Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    const PF_Path& Path() const { return fPath; }
    const PF_String& TableName() const { return fTableName; }

private:
    PF_Path fPath;
    PF_String fTableName;
};
