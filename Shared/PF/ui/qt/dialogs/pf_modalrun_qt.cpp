/*
 * Runs dialogs through one modal path for people and tests alike: PFi_FilePanelRun describes a
 * file panel to the answer queue, and PFi_ExecModal fills in missing callbacks, posts the answer
 * and enters the loop.
 */
#include "pf_modalrun_qt.h"

#include "pf_modalruns_qt.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <utility>

bool PFi_NobodyToAsk()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") && !PF_ModalAnswers::IsActive();
}

int PFi_ExecModal(QDialog& dialog, PF_ModalRun run)
{
    if (PFi_NobodyToAsk())
        return QDialog::Rejected;
    if (PF_ModalAnswers::IsActive()) {
        run.fPanel = &dialog;
        if (!run.fCancel)
            run.fCancel = [&dialog] { dialog.reject(); };
        if (!run.fEnd)
            run.fEnd = [&dialog](int code) { dialog.done(code); };
        // The timer belongs to the dialog: a run that ends before its loop
        // turns takes the answer's timer with it.
        QTimer::singleShot(0, &dialog, [run = std::move(run)]() mutable { PF_ModalAnswers::Answer(run); });
    }
    // Registered until exec() returns, so that PFi_ModalRuns::EndAll can reject this dialog from
    // outside.
    const PFi_ModalRuns::Scope running([&dialog] { dialog.reject(); });
    return dialog.exec();
}

PF_ModalRun PFi_FilePanelRun(const char* kind, QFileDialog& panel)
{
    PF_ModalRun run;
    run.fKind = kind;
    run.fChoosePath = [&panel](const char* path) {
        const QString text = QString::fromUtf8(path);
        if (auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            field->setText(text);
        else
            panel.selectFile(text);
        // accept() is protected in QFileDialog; called through QDialog, the virtual call still
        // reaches the panel's own override, such as SavePanel's.
        static_cast<QDialog&>(panel).accept();
    };
    return run;
}
