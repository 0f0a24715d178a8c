#include "inprocessbatchexport.h"

#include "batchexportwnd.h"

InProcessBatchExport::InProcessBatchExport(BatchExportWnd* window, ZavoPanel** slot) : fWindow(window), fSlot(slot)
{
    fWindow->fOnClosed = [this](BatchExportWnd*) {
        if (fSlot && *fSlot == this)
            *fSlot = nullptr;
        delete this;
    };
}

bool InProcessBatchExport::CloseOK()
{
    return fWindow->CloseOK();
}

// The document window has emptied its slot already and may be gone by the
// time the window has closed.
void InProcessBatchExport::Close()
{
    fSlot = nullptr;
    fWindow->CloseWhenIdle();
}
