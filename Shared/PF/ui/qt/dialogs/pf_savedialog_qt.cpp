// PF_SaveDialog through the toolkit's file dialog.
#include "pf_savedialog.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_completionclicks_qt.h"
#include "pf_documentformat.h"
#include "pf_modalrun_qt.h"
#include "pf_path.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

#include <utility>
#include <vector>

namespace {

QString FromUtf8(const PF_String& text)
{
    return QString::fromUtf8(text.Buffer());
}

// A project is also saved as its bare JSON file, so a project type allows
// "json" beside its own extension.
bool IsProjectType(int type)
{
    return type == 3 || type == 12;
}

// The extensions a type allows in the name, its own first.
QStringList AllowedExtensions(const PF_SaveDialogAcceptedType& type)
{
    QStringList extensions{FromUtf8(type.fExtension)};
    if (IsProjectType(type.fTypeCode))
        extensions << QStringLiteral("json");
    return extensions;
}

QString Filter(const PF_SaveDialogAcceptedType& type)
{
    QStringList patterns;
    for (const QString& extension : AllowedExtensions(type))
        patterns << QStringLiteral("*.") + extension;
    const QString pattern = patterns.join(QLatin1Char(' '));
    const QString description = type.fDescription.IsEmpty() ? pattern : FromUtf8(type.fDescription);
    return QStringLiteral("%1 (%2)").arg(description, pattern);
}

// The offered types the panel can filter by: those with an extension.
std::vector<PF_SaveDialogAcceptedType> Filterable(const std::vector<PF_SaveDialogAcceptedType>& types)
{
    std::vector<PF_SaveDialogAcceptedType> filterable;
    for (const PF_SaveDialogAcceptedType& type : types) {
        if (!type.fExtension.IsEmpty())
            filterable.push_back(type);
    }
    return filterable;
}

// `name` with the extension of `type` in place of any document extension it
// has (one of the offered types' or one the document table knows).
QString NameForType(const QString& name, const PF_SaveDialogAcceptedType& type,
                    const std::vector<PF_SaveDialogAcceptedType>& offered)
{
    QString base = name.isEmpty() ? QString::fromUtf8(PF_AlertString("/Windows/Main/Untitled=Untitled")) : name;
    const QString extension = QFileInfo(base).suffix();
    if (!extension.isEmpty()) {
        const QByteArray lower = extension.toLower().toUtf8();
        bool isDocumentExtension = PF_DocumentFormat::TypeForExtension(lower.constData()) != PF_DocumentFormat::kUnknownType;
        for (const PF_SaveDialogAcceptedType& other : offered)
            isDocumentExtension = isDocumentExtension || lower == other.fExtension.Buffer();
        if (isDocumentExtension)
            base.chop(extension.size() + 1);
    }
    // "Walk." takes the extension after its own dot, not after a second one; a
    // name that was only an extension (".orva") would become a hidden file.
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    if (base.isEmpty())
        base = QString::fromUtf8(PF_AlertString("/Windows/Main/Untitled=Untitled"));
    return base + QLatin1Char('.') + FromUtf8(type.fExtension);
}

bool Allows(const PF_SaveDialogAcceptedType& type, const QString& extension)
{
    return !extension.isEmpty() && AllowedExtensions(type).contains(extension);
}

// The type the name's extension (any case) picks: the selected one when it
// allows it, else the first offered type that does; null for none.
const PF_SaveDialogAcceptedType* TypeOfName(const QString& name, const PF_SaveDialogAcceptedType& selected,
                                            const std::vector<PF_SaveDialogAcceptedType>& offered)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    if (Allows(selected, extension))
        return &selected;
    for (const PF_SaveDialogAcceptedType& type : offered) {
        if (Allows(type, extension))
            return &type;
    }
    return nullptr;
}

QLineEdit* NameField(QFileDialog& panel)
{
    return panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// A choice of formats: one filter per type; picking one renames the file.
void OfferFormats(QFileDialog& panel, const std::vector<PF_SaveDialogAcceptedType>& types, int formatType)
{
    QStringList filters;
    for (const PF_SaveDialogAcceptedType& type : types)
        filters << Filter(type);
    panel.setNameFilters(filters);
    size_t selected = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].fTypeCode == formatType)
            selected = i;
    }
    panel.selectNameFilter(filters[static_cast<int>(selected)]);
    panel.setDefaultSuffix(FromUtf8(types[selected].fExtension));
    QObject::connect(&panel, &QFileDialog::filterSelected, &panel, [&panel, types, filters](const QString& filter) {
        const auto index = static_cast<size_t>(filters.indexOf(filter));
        if (index >= types.size())
            return;
        panel.setDefaultSuffix(FromUtf8(types[index].fExtension));
        if (QLineEdit* field = NameField(panel))
            field->setText(NameForType(field->text(), types[index], types));
    });
}

// A single allowed extension: the format type's, else the given name's.
QString SingleExtension(const PF_SaveDialog& dialog, const std::vector<PF_SaveDialogAcceptedType>& types)
{
    if (dialog.fFormatType > 0) {
        const PF_String extension = PF_DocumentFormat::FileExtensionForType(dialog.fFormatType, false);
        if (!extension.IsEmpty())
            return FromUtf8(extension);
    }
    const PF_String own = PF_Path(dialog.fFileName).Extension();
    if (!own.IsEmpty())
        return FromUtf8(own);
    return types.empty() ? QString() : FromUtf8(types.front().fExtension);
}

// The type of the filter chosen in the panel (the types are its filters).
const PF_SaveDialogAcceptedType& SelectedType(const QFileDialog& panel, const std::vector<PF_SaveDialogAcceptedType>& types)
{
    const auto index = static_cast<size_t>(panel.nameFilters().indexOf(panel.selectedNameFilter()));
    return types[index < types.size() ? index : 0];
}

// The path the save writes for the path confirmed in the panel: with a choice
// of formats, a name whose extension no offered type allows takes the chosen
// format's.
QString WrittenPath(const QFileDialog& panel, const QString& chosen, const std::vector<PF_SaveDialogAcceptedType>& types)
{
    if (types.size() < 2)
        return chosen;
    const QFileInfo info(chosen);
    const PF_SaveDialogAcceptedType& selected = SelectedType(panel, types);
    if (TypeOfName(info.fileName(), selected, types))
        return chosen;
    return info.dir().filePath(NameForType(info.fileName(), selected, types));
}

bool AskToReplace(const QString& path)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = PF_AlertString("/Windows/Main/FileAlreadyExists=%s already exists.");
    info.fMessage.ReplaceString("%s", QFileInfo(path).fileName().toUtf8().constData());
    info.fExplanation = PF_AlertString("/Windows/Main/ReplaceExistingFile=Do you want to replace it?");
    info.fButton1 = PF_AlertString("/Strings/Replace=Replace");
    info.fButton2 = PF_AlertString("/Strings/Cancel=Cancel");
    info.fButtonCount = 2;
    info.fDefaultButton = 1;
    info.fCancelButton = 1;
    return PF_DoAlert(nullptr, info) == 0;
}

// The panel asks before replacing a file under the name the save really
// writes, not only under the name typed: "notes.txt" saved as a scene writes
// "notes.txt.zavo", which may be there already.
class SavePanel : public QFileDialog {
public:
    explicit SavePanel(std::vector<PF_SaveDialogAcceptedType> types) : fTypes(std::move(types)) {}

    void accept() override
    {
        const QString chosen = selectedFiles().value(0);
        const bool named = !chosen.isEmpty() && !QFileInfo(chosen).isDir();  // a folder is opened, not saved to
        const QString written = named ? WrittenPath(*this, chosen, fTypes) : chosen;
        if (written == chosen) {
            QFileDialog::accept();
            return;
        }
        if (QFileInfo(written).isDir()) {  // no file can replace it: the panel opens it, as for a folder typed
            setDirectory(written);
            if (!NameField(*this))
                reject();
            return;
        }
        if (QFileInfo::exists(written) && !AskToReplace(written)) {
            if (!NameField(*this))
                reject();  // a desktop's own panel has closed already
            return;
        }
        setOption(DontConfirmOverwrite, true);  // the name typed is not the one written
        QFileDialog::accept();
        setOption(DontConfirmOverwrite, false);
    }

private:
    const std::vector<PF_SaveDialogAcceptedType> fTypes;
};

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
    fChosenPath = "";
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const std::vector<PF_SaveDialogAcceptedType> types = Filterable(fAcceptedTypes);
    SavePanel panel(types);
    panel.setAttribute(Qt::WA_QuitOnClose, false);  // a panel that closes never ends the program
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setWindowTitle(FromUtf8(fMessage));
    const bool offersFormats = types.size() > 1;
    if (offersFormats) {
        OfferFormats(panel, types, fFormatType);
    } else if (const QString extension = SingleExtension(*this, types); !extension.isEmpty()) {
        panel.setNameFilter(QStringLiteral("*.") + extension);
        panel.setDefaultSuffix(extension);
    }
    panel.setDirectory(FromUtf8(PF_App::PanelStartFolder(fStartFolder.Buffer()).Buffer()));
    if (!fFileName.IsEmpty())
        panel.selectFile(FromUtf8(fFileName));
    PFi_CompletionClicks::PassThrough(panel);
    if (PFi_ExecModal(panel, PFi_FilePanelRun("save", panel)) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return false;
    QString chosen = panel.selectedFiles().constFirst();
    if (offersFormats) {
        // An offered extension typed with the name decides the format; otherwise
        // the name takes the extension of the format chosen in the panel.
        chosen = WrittenPath(panel, chosen, types);
        const PF_SaveDialogAcceptedType& selected = SelectedType(panel, types);
        const PF_SaveDialogAcceptedType* type = TypeOfName(QFileInfo(chosen).fileName(), selected, types);
        const int typeCode = type ? type->fTypeCode : selected.fTypeCode;
        fChosenFormat = typeCode != 0 ? typeCode : fFormatType;
    }
    fChosenPath = chosen.toUtf8().constData();
    PF_App::RememberPanelChoice(fChosenPath.Buffer());
    return !fChosenPath.IsEmpty();
}
