#pragma once

class PF_Object;
class PF_Table;

// What a table asks of the application about its tree of objects. Items are
// the application's objects; null stands for the invisible root.
class PF_TableDataSource {
public:
    virtual ~PF_TableDataSource() = default;
    virtual int NumChildrenOfItem(PF_Table* table, PF_Object* item) = 0;
    virtual PF_Object* ChildOfItem(PF_Table* table, int index, PF_Object* item) = 0;
    virtual bool IsItemExpandable(PF_Table*, PF_Object*) { return false; }
};
