#pragma once
#include "zavopanel.h"

class ExporterWnd;

// The exporter's window of this process as the document window keeps it in
// its exporter slot: closing the window, by the user or with the document
// window, empties the slot and deletes this record. Main thread.
class InProcessExporter : public ZavoPanel {
public:
    // Takes the window; `slot` (the document window's) is emptied when it closes.
    InProcessExporter(ExporterWnd* window, ZavoPanel** slot);

    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    bool CloseOK() override;
    void Close() override;

    ExporterWnd* Window() const { return fWindow; }

private:
    ExporterWnd* fWindow;  // deletes itself when it closes
    ZavoPanel** fSlot;     // not owned
};
