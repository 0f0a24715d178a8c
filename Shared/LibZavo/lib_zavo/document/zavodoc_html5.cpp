// The HTML5 export: a script that holds the document as JSON text in one
// single-quoted string literal spread over lines (each line inside it ends in a
// backslash) and starts the web player on it.
#include "zavodoc.h"

#include "pf_iostream.h"
#include "pf_message.h"
#include "pf_numbertext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kSeparator[] = ",\\\n";
constexpr char kDefaultProjectName[] = "demo";

void Text(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly && !text.empty())
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

std::string Member(const char* name)
{
    return std::string("\"") + name + "\":";
}

std::string Int(int value)
{
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    return text;
}

bool IsReservedWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 46> kReserved = {
        "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete",
        "do", "else", "enum", "export", "extends", "false", "finally", "for", "function", "if",
        "implements", "import", "in", "instanceof", "interface", "let", "new", "null", "package", "private",
        "protected", "public", "return", "static", "super", "switch", "this", "throw", "true", "try",
        "typeof", "var", "void", "while", "with", "yield"};
    return std::find(kReserved.begin(), kReserved.end(), word) != kReserved.end();
}

// The project name becomes a script variable and a prefix of the canvas id, so
// it must be a plain identifier: ASCII letters, digits, "_" and "$", not
// starting with a digit, no reserved word.
bool IsScriptIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || IsReservedWord(name))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

std::string ProjectName(const PF_Message& options)
{
    PF_String name;
    if (!options.Get("projName", &name))
        return kDefaultProjectName;
    const std::string text = name.Buffer();
    return IsScriptIdentifier(text) ? text : kDefaultProjectName;
}

}  // namespace

void ZavoDoc::ExportHTML5(PF_IoStream* stream, PF_Message& options)
{
    const std::string project = ProjectName(options);
    Text(stream, "'use strict';\n\nvar " + project + " = {};\n\npf.AddLoadEvent(function()\n{\n\nvar docStr = '{\\\n");
    Text(stream, Member("_pfType_"));
    stream->WriteJSQuoteString("ZavoDoc");
    Text(stream, kSeparator);
    stream->JSONWrite("width", fWidth, true);
    stream->JSONWrite("height", fHeight, true);
    stream->JSONWrite("startFrame", fStartFrame, true);
    stream->JSONWrite("endFrame", EndFrame(), true);
    Text(stream, Member("fps"));
    stream->WriteFloat(fFps);
    Text(stream, kSeparator);
    Text(stream, Member("backCol") + "{" + Member("r") + Int(fBackCol.r) + "," + Member("g") + Int(fBackCol.g) +
                     "," + Member("b") + Int(fBackCol.b) + "}" + kSeparator);

    ExportHTML5Sound(stream, options);

    Text(stream, Member("cameraTrack"));
    fCameraTrack.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraZoom"));
    fCameraZoom.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraRoll"));
    fCameraRoll.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraPanTilt"));
    fCameraPanTilt.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("layers") + "[\\\n");

    ExportLayers(stream, ET_HTML5, options);

    const std::string& p = project;
    Text(stream, "\\\n]}';\n\n");
    Text(stream, "\t" + p + ".doc = pf.Unserialize(docStr);\n");
    Text(stream, "\t" + p + ".view = new ZavoView(\"" + p + "_canvas\");\n");
    Text(stream, "\t" + p + ".view.SetDocument(" + p + ".doc);\n");
    Text(stream, "\tCreateZavoPlaybackControls(\"" + p + "\", " + p + ".view);\n");
    Text(stream, "});\n");
}

// The sound files are mixed by the soundtrack mixer; until it is part of the
// build the export names no sound.
void ZavoDoc::ExportHTML5Sound(PF_IoStream*, PF_Message&) {}
