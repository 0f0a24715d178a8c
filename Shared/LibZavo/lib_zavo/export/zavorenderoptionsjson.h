#pragma once

class PF_JSONReader;
class PF_JSONWriter;
struct ZavoRenderOptions;

// The render options as members of a JSON object, in a fixed order. Only the
// settings are stored, never the document, images or writers of a run.

// Writes the members into the writer's open object (the caller opens and closes it).
void WriteZavoRenderOptions(PF_JSONWriter& writer, const ZavoRenderOptions& options);
// Reads the reader's current object. A missing member keeps its field, except
// "renderMutedChannels", which is required, and "outputFormat", which always
// replaces the format (none when missing). Inside the reader's walk, a member
// of the wrong kind or a missing "renderMutedChannels" ends the walk.
bool ReadZavoRenderOptions(const PF_JSONReader& reader, ZavoRenderOptions& options);
