/*
 * Makes and copies text layers, writes their type name to JSON, and reads their legacy block token
 * by token. Load handles braces, comment lines and the quoted text itself and passes other
 * keywords to LoadGeneric. Both helpers read from the same stream, so each must consume its own
 * value before the loop takes the next token.
 */
#include "textlayer.h"

#include "channeltextio.h"
#include "pf_iostream.h"
#include "zavodocwriter.h"

#include <cstring>
#include <string>

// Read errors name this file as the messages have always printed it.
constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/textlayer.cpp";

ZavoLayer* TextLayer::newTextLayer()
{
    return new TextLayer();
}

ZavoLayer* TextLayer::Clone() const
{
    return new TextLayer(*this);
}

void TextLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "TextLayer");
}

bool TextLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}

bool TextLayer::ReadUnescapedQuoteString(PF_IoStream* stream, PF_String* text)
{
    char c = 0;
    do {
        if (!stream->ReadChar(&c))
            return false;
    } while (c == ' ' || c == '\t');
    if (c != '"')
        return false;
    std::string line;  // grows with the text: no fixed buffer to overflow
    while (stream->ReadChar(&c) && c != '\n' && c != '\r')
        line.push_back(c);
    // Searching from the end keeps inner quotes: for say "hi" now" the last quote is at index 12,
    // so the resize leaves say "hi" now. Anything after that quote is dropped.
    const size_t close = line.rfind('"');
    if (close == std::string::npos)
        return false;
    line.resize(close);
    *text = line.c_str();
    return true;
}

bool TextLayer::Load(PF_IoStream* stream)
{
    char token[256];
    while (stream->ReadString(sizeof token, token)) {
        if (std::strcmp(token, "{") == 0)
            continue;
        // An empty token ends the block just as the closing brace does, and so does a stream that
        // runs out.
        if (token[0] == '\0' || std::strcmp(token, "}") == 0)
            return true;
        if (token[0] == '#') {
            stream->SkipLine();
            continue;
        }
        if (std::strcmp(token, "text") == 0) {
            if (!ReadUnescapedQuoteString(stream, &fText))
                return CHANNEL_READ_ERROR(stream);
            continue;
        }
        if (!LoadGeneric(stream, token))
            return false;
    }
    return true;
}
