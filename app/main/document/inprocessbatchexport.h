#pragma once
#include "zavopanel.h"

class BatchExportWnd;

// The batch export window of this process as the document window keeps it in
// its batch export slot: closing the window, by the user or with the document
// window, empties the slot and deletes this record. Main thread.
class InProcessBatchExport : public ZavoPanel {
public:
    // Takes the window; `slot` (the document window's) is emptied when it closes.
    InProcessBatchExport(BatchExportWnd* window, ZavoPanel** slot);

    void SetDoc(ZavoDoc*, bool) override {}
    void Refresh(int) override {}
    bool CloseOK() override;
    void Close() override;

    BatchExportWnd* Window() const { return fWindow; }

private:
    BatchExportWnd* fWindow;  // deletes itself when it closes
    ZavoPanel** fSlot;        // not owned
};
