// LayerDlog: a text as a field on screen gives it back, which tells an
// untouched field from an edit however odd the text it was given.
#include "layerdlog.h"

#include "pf_textcontrol.h"

#include <QString>

#include <algorithm>
#include <string>

// The native field holds UTF-16: bytes that are no UTF-8 come back as
// replacement characters, and a single-line field drops line breaks.
PF_String LayerDlog::AsFieldGivesBack(const char* text, bool multiline)
{
    std::string back = QString::fromUtf8(text ? text : "").toUtf8().toStdString();
    if (!multiline)
        std::erase_if(back, [](char c) { return c == '\n' || c == '\r'; });
    return back.c_str();
}

bool LayerDlog::Edited(PF_TextControl* field, const PF_String& given, bool multiline)
{
    return AsFieldGivesBack(field->Value(), multiline) != AsFieldGivesBack(given.Buffer(), multiline);
}
