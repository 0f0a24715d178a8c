/*
 * Stores and reads typed byte data on the desktop clipboard through Qt. Writing replaces the
 * clipboard's whole content, so Add rebuilds what is there before it puts its own type in. Without
 * a QApplication the writes do nothing and the reads answer empty or false.
 */
#include "mainclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

QClipboard* SystemClipboard()
{
    // A clipboard needs a GUI application: a plain QCoreApplication, or none at all, gives null
    // here.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void MainClipboard::Clear()
{
    if (QClipboard* clipboard = SystemClipboard()) {
        auto* data = new QMimeData;
        data->setText(QString());
        clipboard->setMimeData(data);
    }
}

// The clipboard keeps what it holds: the new type joins the copy's others.
void MainClipboard::Add(const char* type, const std::string& data)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return;
    // The held data belongs to the clipboard, so its formats are copied into a new object, which
    // the clipboard then takes over.
    auto* copy = new QMimeData;
    if (const QMimeData* held = clipboard->mimeData()) {
        for (const QString& format : held->formats())
            copy->setData(format, held->data(format));
    }
    copy->setData(QString::fromLatin1(type), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    clipboard->setMimeData(copy);
}

std::string MainClipboard::Get(const char* type)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* held = clipboard ? clipboard->mimeData() : nullptr;
    if (!held || !held->hasFormat(QString::fromLatin1(type)))
        return {};
    const QByteArray bytes = held->data(QString::fromLatin1(type));
    // The explicit length keeps zero bytes inside the data.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool MainClipboard::Holds(const char* type)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* held = clipboard ? clipboard->mimeData() : nullptr;
    return held && held->hasFormat(QString::fromLatin1(type));
}
