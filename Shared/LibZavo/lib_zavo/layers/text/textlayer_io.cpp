// The text layer in JSON documents and in the legacy text format.
#include "textlayer.h"

#include "channeltextio.h"
#include "legacylayerblock.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "pf_iostream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Block = LegacyLayerBlock;

constexpr const char* kSourceFile = "Shared/LibZavo/lib_zavo/textlayer.cpp";
// Set before either format is read, so a document that lacks the value gets 105 and not the last
// used setting the constructor copied.
constexpr int kDefaultBalloonSize = 105;
// The legacy block has no keywords of its own for these three values. Save puts them into the
// layer's metadata under these keys, and Load takes them out again.
constexpr const char* kStyle1 = "inheritedstyle1";
constexpr const char* kStyle2 = "inheritedstyle2";
constexpr const char* kBalloonSize = "balloonsize";

// Drops the character before each match of `pair` whose first character it
// is, in one pass: a text of many line breaks loads as fast as any other.
std::string WithoutFirstOfEach(const char* text, const char (&pair)[3])
{
    // With the pair CR LF, the text a CR LF b becomes a LF b, while a CR followed by anything else
    // stays. Looking one character ahead is within bounds, since the last character is followed by
    // the terminator. A null text gives an empty string.
    std::string s;
    for (const char* c = text; c && *c; ++c)
        if (c[0] != pair[0] || c[1] != pair[1])
            s += *c;
    return s;
}

std::string WithoutCRLF(const char* text)
{
    return WithoutFirstOfEach(text, "\r\n");
}

// Writes one indented line such as font "DejaVu Sans", with the text passed through the stream's
// own quoting.
void QuotedLine(PF_IoStream* stream, const char* keyword, const char* text)
{
    ChannelTextIo::WriteIndent(stream);
    ChannelTextIo::WriteText(stream, keyword);
    ChannelTextIo::WriteText(stream, " ");
    stream->WriteQuoteString(text);
    ChannelTextIo::WriteText(stream, "\n");
}

void ColourLine(PF_IoStream* stream, const char* keyword, rgb_color c)
{
    // Room for the longest case: four 32-bit numbers of up to 11 characters, three blanks and the
    // terminator make 48.
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d %d", c.r, c.g, c.b, c.a);
    Block::Line(stream, keyword, text);
}

bool EndsText(const std::string& chunk)
{
    // A quote, a line break (LF, CR, CR LF or LF CR) and the tab that starts the next line.
    for (const char* end : {"\"\n\t", "\"\r\t", "\"\r\n\t", "\"\n\r\t"}) {
        // The length is compared first, because the unsigned subtraction would wrap around for a
        // chunk shorter than the ending.
        const size_t n = std::strlen(end);
        if (chunk.size() >= n && chunk.compare(chunk.size() - n, n, end) == 0)
            return true;
    }
    return false;
}

}  // namespace

// --- JSON ---

void TextLayer::SaveSelf(ZavoDocWriter& w)
{
    // Parameters changed since the last draw have left the mesh empty; building it here puts the
    // glyph shapes of the current text into the document.
    UpdateMesh();
    RefreshName();
    const InsertTextParams& p = fTextParams;
    w.writeValue("type", "TextLayer");
    // Written with its tabs, unlike in the legacy format. The keys from here on have to match
    // those in LoadSelf.
    w.writeValue("text", p.Text.Buffer());
    w.writeValue("font", p.FontName.Buffer());
    w.writeValue("fill", p.Fill);
    w.writeValue("stroke", p.Stroke);
    w.writeValue("justification", p.Justification);
    w.writeValue("fillcolor", p.FillCol);
    w.writeValue("linecolor", p.LineCol);
    w.writeValue("linewidth", p.LineWidth);
    w.writeValue("leading", p.Leading);
    w.writeValue("kerning", p.Kerning);
    w.writeValue("balloonstyle", p.BalloonStyle.Buffer());
    w.writeValue("balloonfill", p.BalloonFill);
    w.writeValue("balloonstroke", p.BalloonStroke);
    w.writeValue("balloonfillcolor", p.BalloonFillCol);
    w.writeValue("balloonlinecolor", p.BalloonLineCol);
    w.writeValue("balloonlinewidth", p.BalloonLineWidth);
    w.writeValue("balloonsizeproportional", p.BalloonSizeProportional);
    w.writeValue("balloonposes", p.BalloonPoses.Buffer());
    w.writeValue("textsize", p.TextSize);
    w.writeValue("balloonflipv", p.BalloonFlipV);
    w.writeValue("balloonfliph", p.BalloonFlipH);
    // The JSON keys of the two styles begin with "text", unlike the metadata keys the legacy
    // format uses for the same values.
    w.writeValue("textinheritedstyle1", p.InheritedStyle1.Buffer());
    w.writeValue("textinheritedstyle2", p.InheritedStyle2.Buffer());
    w.writeValue("balloonsize", p.BalloonSize);
    fMeshLayer->Save(w, "mesh_layer");
}

// The results of the reads are dropped, so a missing key does not fail the load and the method
// returns true in every case.
bool TextLayer::LoadSelf(const ZavoDocReader& r)
{
    InsertTextParams& p = fTextParams;
    // A new layer starts with the last used text settings. These three values are reset first, so
    // that such settings do not slip into a document that lacks the keys.
    p.InheritedStyle1 = PF_String();
    p.InheritedStyle2 = PF_String();
    p.BalloonSize = kDefaultBalloonSize;
    fCachedImagePath = PF_Path();
    (void)r.readValue("text", p.Text, false);
    (void)r.readValue("font", p.FontName, false);
    (void)r.readValue("fill", p.Fill, false);
    (void)r.readValue("stroke", p.Stroke, false);
    (void)r.readValue("justification", p.Justification, false);
    (void)r.readValue("fillcolor", p.FillCol, false);
    (void)r.readValue("linecolor", p.LineCol, false);
    (void)r.readValue("linewidth", p.LineWidth, false);
    (void)r.readValue("leading", p.Leading, false);
    (void)r.readValue("kerning", p.Kerning, false);
    (void)r.readValue("balloonstyle", p.BalloonStyle, false);
    (void)r.readValue("balloonfill", p.BalloonFill, false);
    (void)r.readValue("balloonstroke", p.BalloonStroke, false);
    (void)r.readValue("balloonfillcolor", p.BalloonFillCol, false);
    (void)r.readValue("balloonlinecolor", p.BalloonLineCol, false);
    (void)r.readValue("balloonlinewidth", p.BalloonLineWidth, false);
    (void)r.readValue("balloonsizeproportional", p.BalloonSizeProportional, false);
    (void)r.readValue("balloonposes", p.BalloonPoses, false);
    (void)r.readValue("textsize", p.TextSize, false);
    (void)r.readValue("balloonflipv", p.BalloonFlipV, false);
    (void)r.readValue("balloonfliph", p.BalloonFlipH, false);
    (void)r.readValue("textinheritedstyle1", p.InheritedStyle1, false);
    (void)r.readValue("textinheritedstyle2", p.InheritedStyle2, false);
    (void)r.readValue("balloonsize", p.BalloonSize, false);
    // Done before AfterLoad, which makes the name and, if needed, the mesh from this text.
    p.Text = WithoutCRLF(p.Text.Buffer()).c_str();
    (void)r.readObject("mesh_layer", false, [&] { (void)fMeshLayer->Load(r); });
    AfterLoad();
    return true;
}

// Shared end of both loaders. It has to run after the parameters and the inner layer are read,
// since it derives the name from the one and tests the mesh of the other.
void TextLayer::AfterLoad()
{
    FreeCachedImage();  // a picture of the text before
    fMeshLayer->fOwnerLayer = this;
    RefreshName();
    // A mesh that came with points is kept as saved, so the text looks as it did even where its
    // font is not installed. Only an empty one is built, and without a document that waits for a
    // later call.
    UpdateMesh();
}

// --- Legacy text ---

void TextLayer::Save(PF_IoStream* stream)
{
    UpdateMesh();
    RefreshName();
    const InsertTextParams& p = fTextParams;
    // Has to come before SaveGenerics, which writes the layer's general values; set later, the
    // three would miss the file.
    fMetadata.Set(kStyle1, p.InheritedStyle1.Buffer());
    fMetadata.Set(kStyle2, p.InheritedStyle2.Buffer());
    fMetadata.Set(kBalloonSize, p.BalloonSize);
    Block::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    Block::Line(stream, "### text layer values");
    // The loose reader of older documents splits texts at tabs: the file
    // holds blanks there, the layer keeps its tabs.
    std::string text = p.Text.Buffer() ? p.Text.Buffer() : "";
    // Works on a copy: A, tab, B is written as "A B", and fTextParams is left alone.
    std::replace(text.begin(), text.end(), '\t', ' ');
    QuotedLine(stream, "text", text.c_str());
    QuotedLine(stream, "font", p.FontName.Buffer());
    Block::Bool(stream, "fill", p.Fill);
    Block::Bool(stream, "stroke", p.Stroke);
    Block::Int(stream, "justification", p.Justification);
    ColourLine(stream, "fillcolor", p.FillCol);
    ColourLine(stream, "linecolor", p.LineCol);
    Block::Floats(stream, "linewidth", {p.LineWidth});
    Block::Int(stream, "leading", p.Leading);
    Block::Int(stream, "kerning", p.Kerning);
    QuotedLine(stream, "balloonstyle", p.BalloonStyle.Buffer());
    Block::Bool(stream, "balloonfill", p.BalloonFill);
    Block::Bool(stream, "balloonstroke", p.BalloonStroke);
    ColourLine(stream, "balloonfillcolor", p.BalloonFillCol);
    ColourLine(stream, "balloonlinecolor", p.BalloonLineCol);
    Block::Floats(stream, "balloonlinewidth", {p.BalloonLineWidth});
    Block::Bool(stream, "balloonsizeproportional", p.BalloonSizeProportional);
    QuotedLine(stream, "balloonposes", p.BalloonPoses.Buffer());
    Block::Int(stream, "textsize", p.TextSize);
    Block::Bool(stream, "balloonflipv", p.BalloonFlipV);
    Block::Bool(stream, "balloonfliph", p.BalloonFlipH);
    // The keyword stands on its own line and the inner layer's block follows; LoadLegacyKeyword
    // hands the stream to the inner layer when it meets this word.
    Block::Line(stream, "mesh_layer");
    fMeshLayer->Save(stream);
    ChannelTextIo::LevelDown(stream);
    Block::Line(stream, "}");
    // The metadata only carries the three values through the file. Left in place, they would be a
    // second copy that goes stale when the parameters change.
    for (const char* key : {kStyle1, kStyle2, kBalloonSize})
        fMetadata.Remove(key);
}

bool TextLayer::Load(PF_IoStream* stream)
{
    PrepGenerics();
    ClearActions();
    // The same resets as in LoadSelf, for files whose metadata lacks these keys.
    fTextParams.InheritedStyle1 = PF_String();
    fTextParams.InheritedStyle2 = PF_String();
    fTextParams.BalloonSize = kDefaultBalloonSize;
    fCachedImagePath = PF_Path();
    // Each keyword of the block goes to LoadLegacyKeyword. On failure the values read so far stay
    // in the parameters, and AfterLoad does not run.
    if (!Block::Read(stream, kSourceFile, [this, stream](const char* k) { return LoadLegacyKeyword(stream, k); }))
        return false;
    PF_String style;
    // Possible only now, as the metadata is filled while the block is read. A missing key keeps
    // the reset value: an empty style, or 105 for the size.
    if (fMetadata.Get(kStyle1, &style))
        fTextParams.InheritedStyle1 = style;
    if (fMetadata.Get(kStyle2, &style))
        fTextParams.InheritedStyle2 = style;
    int size = 0;
    if (fMetadata.Get(kBalloonSize, &size))
        fTextParams.BalloonSize = size;
    for (const char* key : {kStyle1, kStyle2, kBalloonSize})
        fMetadata.Remove(key);
    // Needed for texts read by ReadQuoteString; those from ReadUnescapedQuoteString have had this
    // step already.
    fTextParams.Text = WithoutCRLF(fTextParams.Text.Buffer()).c_str();
    AfterLoad();
    return true;
}

bool TextLayer::LoadLegacyKeyword(PF_IoStream* stream, const char* k)
{
    // Keywords have to match exactly, including case.
    const auto is = [k](const char* word) { return std::strcmp(k, word) == 0; };
    InsertTextParams& p = fTextParams;
    if (is("text")) {
        // Files of version 37 and older escape their texts only when they say
        // so: those written by Zavo for earlier versions do.
        const bool read = stream->fEscapes ? stream->ReadQuoteString(&p.Text) : ReadUnescapedQuoteString(stream, &p.Text);
        // The error macro is evaluated only after a failed read, and its value is then the result.
        // The other branches follow the same pattern.
        return read || CHANNEL_READ_ERROR(stream);
    }
    // The tables pair each keyword with the member it fills. A new parameter of one of these kinds
    // needs a row here and a matching line in Save.
    const std::pair<const char*, PF_String*> texts[] = {
        {"font", &p.FontName}, {"balloonstyle", &p.BalloonStyle}, {"balloonposes", &p.BalloonPoses}};
    for (const auto& [word, target] : texts)
        if (is(word))
            return stream->ReadQuoteString(target) || CHANNEL_READ_ERROR(stream);
    const std::pair<const char*, bool*> flags[] = {
        {"fill", &p.Fill},
        {"stroke", &p.Stroke},
        {"balloonfill", &p.BalloonFill},
        {"balloonstroke", &p.BalloonStroke},
        {"balloonsizeproportional", &p.BalloonSizeProportional},
        {"balloonflipv", &p.BalloonFlipV},
        {"balloonfliph", &p.BalloonFlipH},
    };
    for (const auto& [word, target] : flags)
        if (is(word))
            return stream->ReadBool(target) || CHANNEL_READ_ERROR(stream);
    const std::pair<const char*, int*> ints[] = {
        {"justification", &p.Justification}, {"leading", &p.Leading}, {"kerning", &p.Kerning}, {"textsize", &p.TextSize}};
    for (const auto& [word, target] : ints)
        if (is(word))
            return stream->ReadInt(target) || CHANNEL_READ_ERROR(stream);
    // Reads back the lines ColourLine writes, with the components in the order red, green, blue,
    // alpha.
    const std::pair<const char*, rgb_color*> colours[] = {{"fillcolor", &p.FillCol},
                                                          {"linecolor", &p.LineCol},
                                                          {"balloonfillcolor", &p.BalloonFillCol},
                                                          {"balloonlinecolor", &p.BalloonLineCol}};
    for (const auto& [word, target] : colours)
        if (is(word))
            return stream->ReadColor(target) || CHANNEL_READ_ERROR(stream);
    if (is("linewidth"))
        return stream->ReadFloat(&p.LineWidth) || CHANNEL_READ_ERROR(stream);
    if (is("balloonlinewidth"))
        return stream->ReadFloat(&p.BalloonLineWidth) || CHANNEL_READ_ERROR(stream);
    if (is("mesh_layer"))
        return fMeshLayer->Load(stream) || CHANNEL_READ_ERROR(stream);
    // Reached when none of the text layer's words matched: the general layer values are tried
    // next, and only then is the word reported as unknown.
    return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
}

bool TextLayer::ReadUnescapedQuoteString(PF_IoStream* stream, PF_String* text)
{
    char c = 0;
    // Blanks and tabs may stand between the keyword and the opening quote; anything else in front
    // of it fails the read.
    do {
        if (!stream->ReadChar(&c))
            return false;
    } while (c == ' ' || c == '\t');
    if (c != '"')
        return false;
    // Grows with the text: a chunk of any length fits.
    const int valueStart = stream->FilePos();
    std::string value, chunk;
    for (;;) {
        chunk.clear();
        // A chunk includes the tab that ends it, because EndsText looks for that tab.
        while (stream->ReadChar(&c)) {
            chunk.push_back(c);
            if (c == '\t')
                break;
        }
        // A chunk without a closing tab, or with nothing in it, means that the stream has no more
        // to give.
        const bool dataEnded = chunk.empty() || chunk.back() != '\t';
        // A tab inside the text only ends a chunk. For a, tab, b, quote, line break, tab, the
        // first chunk is a and its tab, and reading goes on; the second ends in the full sequence
        // and closes the text.
        if (!EndsText(chunk) && !dataEnded) {
            value += chunk;
            continue;
        }
        // The text ends at its closing quote (at the end of the data: the last
        // one); the stream goes back to just after it.
        value += chunk;
        // The last quote is the closing one, so quotes within the text stay part of it. In the
        // example above it is at index 3, which leaves a, tab, b.
        const size_t quote = value.rfind('"');
        if (quote == std::string::npos)
            return false;
        value.resize(quote);
        // The line break and tab read past the quote are given back for the next keyword. The
        // offset counts characters as they stand in the file, so escapes and CR LF may be reduced
        // only after this.
        stream->SetFilePos(valueStart + static_cast<int>(quote) + 1);
        break;
    }
    *text = WithoutCRLF(WithoutFirstOfEach(value.c_str(), "\\\"").c_str()).c_str();
    // The failing returns all come before the assignment, so the caller's text changes only on
    // success.
    return true;
}
