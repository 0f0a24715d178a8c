// PF_SaveDialog through the toolkit's file dialog.
#include "pf_savedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace {

QString FromUtf8(const PF_String& text)
{
    return QString::fromUtf8(text.Buffer());
}

QStringList NameFilters(const std::vector<PF_SaveDialogAcceptedType>& types)
{
    QStringList filters;
    for (const PF_SaveDialogAcceptedType& type : types) {
        // A type without an extension has no pattern to filter by and is left out.
        if (type.fExtension.IsEmpty())
            continue;
        const QString pattern = QStringLiteral("*.") + FromUtf8(type.fExtension);
        const QString description = type.fDescription.IsEmpty() ? pattern : FromUtf8(type.fDescription);
        // "Picture" with "png" gives "Picture (*.png)"; without a description it is "*.png
        // (*.png)". Both values go in by one call, so a "%2" inside a description stays as text.
        filters << QStringLiteral("%1 (%2)").arg(description, pattern);
    }
    return filters;
}

}  // namespace

PF_SaveDialog* PF_SaveDialog::saveDialog()
{
    return new PF_SaveDialog;
}

void PF_SaveDialog::addAcceptedType(const char* description, const char* extension, int typeCode)
{
    fAcceptedTypes.push_back({PF_String(description), PF_String(extension), typeCode});
}

bool PF_SaveDialog::runModal()
{
    // Cleared first, so a cancelled run does not leave the path of an earlier one.
    fChosenPath = "";
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setWindowTitle(FromUtf8(fMessage));
    const QStringList filters = NameFilters(fAcceptedTypes);
    if (!filters.isEmpty())
        panel.setNameFilters(filters);
    // The type added first supplies the suffix for a name typed without one: with "png" first,
    // "report" comes back as "report.png".
    if (!fAcceptedTypes.empty())
        panel.setDefaultSuffix(FromUtf8(fAcceptedTypes.front().fExtension));
    if (!fStartFolder.IsEmpty())
        panel.setDirectory(FromUtf8(fStartFolder));
    if (!fFileName.IsEmpty())
        panel.selectFile(FromUtf8(fFileName));
    // Blocks in a nested event loop until the user ends the panel.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return false;
    fChosenPath = panel.selectedFiles().constFirst().toUtf8().constData();
    return !fChosenPath.IsEmpty();
}
