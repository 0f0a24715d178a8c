#pragma once

#include <functional>
#include <initializer_list>

class GroupLayer;
class PF_IoStream;

// The pieces of a group-like layer's block in the legacy text format: its
// indented lines, the loop over its keywords and its child blocks.
class LegacyLayerBlock {
public:
    LegacyLayerBlock() = delete;

    // One line at the stream's indent level: the keyword and its value.
    static void Line(PF_IoStream* stream, const char* keyword, const char* value = nullptr);
    static void Bool(PF_IoStream* stream, const char* keyword, bool value);
    static void Int(PF_IoStream* stream, const char* keyword, int value);
    static void Floats(PF_IoStream* stream, const char* keyword, std::initializer_list<float> values);
    // A "layer_type" line and the block of each child, in list order.
    static void WriteChildren(PF_IoStream* stream, GroupLayer& group);

    // Reads words up to the end of the block ("}" or the end of the data),
    // skipping "{" and comment lines, and hands every other word to
    // `keyword`. False at the first failure, with the stream's error set;
    // `sourceFile` names this reading code in read errors.
    static bool Read(PF_IoStream* stream, const char* sourceFile, const std::function<bool(const char*)>& keyword);
    // The value of "layer_type": a child of that type reads its block and is
    // appended to `group`. False, with the stream's error set, when it fails or
    // would nest deeper than documents may.
    static bool ReadChild(PF_IoStream* stream, GroupLayer* group, const char* sourceFile);
};
