#pragma once
#include "pf_modalanswers.h"

class QDialog;
class QFileDialog;

// True when no person can answer a modal run: on the offscreen platform,
// unless a test queued the answers. Such runs take their default answer at
// once instead of waiting.
bool PFi_NobodyToAsk();

// Runs `dialog` modally and returns its result code. While the test answer
// queue is active, the run is offered to it on the loop's first turn; with
// nobody to ask, the dialog is rejected without being shown.
int PFi_ExecModal(QDialog& dialog, PF_ModalRun run);

// A file panel's run: a chosen path is typed into the name field and
// confirmed, so the panel's own checks and default suffix apply.
PF_ModalRun PFi_FilePanelRun(const char* kind, QFileDialog& panel);
