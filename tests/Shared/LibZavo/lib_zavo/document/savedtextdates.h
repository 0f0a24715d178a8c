#pragma once
// Saved document texts carry the time of the save: the legacy text's
// "### Created:" line, the JSON header's "created_date" and "modified_date"
// (an unsaved or edited document takes the clock's time there). Two saves a
// second apart differ only in those; a test that compares saved texts compares
// them with the dates pinned.
#include <regex>
#include <string>

inline std::string WithDatesPinned(const std::string& text)
{
    static const std::regex legacy("(^|\n)### Created:[^\n]*");
    static const std::regex json("\"(created_date|modified_date)\": *\"[^\"]*\"");
    return std::regex_replace(std::regex_replace(text, legacy, "$1### Created: *"), json, "\"$1\":\"*\"");
}
