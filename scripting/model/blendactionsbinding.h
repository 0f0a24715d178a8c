#pragma once

struct lua_State;

// The glue of the layer's BlendActions for scripts: it reads the names,
// weights and (in the second form) action frames from script tables, blends
// and writes the arrays back into the tables.
class BlendActionsBinding {
public:
    // Self and the arguments as the two script forms lay them out: (frame,
    // flag, count, names, weights) and (frame, blendType, count, names,
    // weights, actionFrames). A count below 1 blends nothing; a count beyond
    // a table's length is cut to it; a name that is no text is an argument
    // error.
    static int Blend(lua_State* state, bool withActionFrames);
};
