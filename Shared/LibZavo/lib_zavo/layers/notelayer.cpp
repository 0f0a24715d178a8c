/*
 * Creates, copies and stores a note: new ones start edit-only with placeholder text, and saving
 * and loading share the "text" key, loading reporting success regardless.
 */
#include "notelayer.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

ZavoLayer* NoteLayer::newNoteLayer()
{
    auto* note = new NoteLayer();
    note->fText = "Empty note.";
    note->fEditOnly = true;
    return note;
}

ZavoLayer* NoteLayer::Clone() const
{
    return new NoteLayer(*this);
}

void NoteLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "NoteLayer");
    writer.writeValue("text", fText.Buffer());
}

bool NoteLayer::LoadSelf(const ZavoDocReader& reader)
{
    reader.readValue("text", fText, false);
    return true;
}
