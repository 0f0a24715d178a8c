#pragma once

class ZavoDoc;

// The documents the program's windows have open. Code that keeps a document
// it does not own (a dialog's held layer) asks here first: a document that
// was open and is no longer has been freed. Main thread.
class OpenDocuments {
public:
    static void Opened(const ZavoDoc* doc);
    static void Closed(const ZavoDoc* doc);
    static bool IsOpen(const ZavoDoc* doc);
};
