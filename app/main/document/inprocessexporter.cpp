#include "inprocessexporter.h"

#include "exporterwnd.h"

InProcessExporter::InProcessExporter(ExporterWnd* window, ZavoPanel** slot) : fWindow(window), fSlot(slot)
{
    fWindow->fOnClosed = [this](ExporterWnd*) {
        if (fSlot && *fSlot == this)
            *fSlot = nullptr;
        delete this;
    };
}

bool InProcessExporter::CloseOK()
{
    return fWindow->CloseOK();
}

// The document window has emptied its slot already and may be gone by the
// time the window has closed.
void InProcessExporter::Close()
{
    fSlot = nullptr;
    fWindow->CloseWhenIdle();
}
