// PF_App: the desktop services that go through the toolkit.
#include "pf_app.h"
#include "pf_app_qt.h"

#include "pf_baseimage.h"
#include "pf_dragdata.h"
#include "pf_platformimage.h"
#include "pf_textclipboard_qt.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Borrowed: nothing here deletes it. While it is null, a read of pasteboard 1 finds no data.
const QMimeData* gDragPasteboard = nullptr;

// The application's own icon, which the desktop shows for it unless a mode asks
// for another.
constexpr const char* kApplicationIconName = "zavo";

// The cast also yields null for a null instance, so this is false both before any application
// exists and under a plain QCoreApplication, which has no clipboard or icon.
bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Any value but 1 means the general clipboard, so callers sort out invalid numbers first. The
// result may be null.
const QMimeData* Pasteboard(int which)
{
    if (which == 1)
        return gDragPasteboard;
    if (!HasGuiApplication())
        return nullptr;
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

// Sizes of texts count UTF-16 code units and the terminating zero.
bool HasLocalFiles(const QMimeData* data)
{
    // One local file among web addresses is enough, since ReadFileNames skips the rest.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

int64_t TextSize(const QString& text)
{
    // QString counts UTF-16 units, so this is not the byte length of the UTF-8 copy stored beside
    // it: "é" gives 2, though its UTF-8 form with the zero takes 3 bytes.
    return static_cast<int64_t>(text.size()) + 1;
}

PF_DragData* ReadText(const QMimeData* data)
{
    // Unlike the other readers, this one returns an object even for null data or data without
    // text; it then holds no items.
    auto result = std::make_unique<PF_DragData>(PF_DragData::kText, nullptr);
    if (data && data->hasText()) {
        const QString text = data->text();
        result->AddData(new PF_String(text.toUtf8().constData()), TextSize(text));
    }
    return result.release();
}

PF_DragData* ReadFileNames(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return nullptr;
    auto result = std::make_unique<PF_DragData>(PF_DragData::kFileNames, nullptr);
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const std::string path = PFi_LocalFilePath(url);
        if (path.find('\0') != std::string::npos)  // no file's name holds one: cut there it names another
            continue;
        // The QString serves only the count. The stored item keeps the path's raw bytes, including
        // those that are not UTF-8.
        result->AddData(new PF_String(path.c_str()), TextSize(QString::fromStdString(path)));
    }
    // When every address was skipped, the unique_ptr frees the empty object and the caller gets
    // null.
    return result->ItemCount() > 0 ? result.release() : nullptr;
}

PF_DragData* ReadImage(const QMimeData* data)
{
    if (!data || !data->hasImage())
        return nullptr;
    auto result = std::make_unique<PF_DragData>(PF_DragData::kImage, nullptr);
    auto image = std::make_unique<PF_BaseImage>();
    // The image is handed over only after a successful conversion; otherwise it is freed here and
    // the result has no items. The size given is that of the object, not of its pixels.
    if (PF_PlatformImage::NSImageToBaseImage(qvariant_cast<QImage>(data->imageData()), image.get()))
        result->AddData(image.release(), static_cast<int64_t>(sizeof(PF_BaseImage)));
    return result.release();
}

PF_DragData* ReadNamedData(const QMimeData* data, const PF_String& typeName)
{
    const QString format = QString::fromUtf8(typeName.Buffer());
    if (!data || typeName.IsEmpty() || !data->hasFormat(format))
        return nullptr;
    const QByteArray bytes = data->data(format);
    if (bytes.isEmpty())
        return nullptr;
    auto result = std::make_unique<PF_DragData>(PF_DragData::kNamedData, typeName.Buffer());
    // The bytes are copied because the QByteArray ends with this function. The copy comes from
    // new[], so it has to be freed with delete[].
    auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes.size()));
    memcpy(copy.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    result->AddData(copy.release(), bytes.size());
    return result.release();
}

}  // namespace

std::string PFi_LocalFilePath(const QUrl& url)
{
    if (!url.host().isEmpty())  // a share on another machine, written as the toolkit writes it
        return url.toLocalFile().toStdString();
    // The fully encoded path is plain ASCII, so Latin-1 loses nothing, and decoding gives back raw
    // bytes: "%20" becomes a space and "%FF" the single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QUrl PFi_LocalFileUrl(const char* path)
{
    if (path[0] != '/')  // a relative path has no address of bytes
        return QUrl::fromLocalFile(QString::fromUtf8(path));
    return QUrl::fromEncoded("file://" + QByteArray(path).toPercentEncoding("/"), QUrl::StrictMode);
}

void PFi_SetDragPasteboard(const QMimeData* data)
{
    gDragPasteboard = data;
}

PF_String* PF_App::UUID_String()
{
    const QByteArray text = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    // 32 hex digits and 4 hyphens make 36. The caller gets a new string, or null.
    if (text.size() != 36)
        return nullptr;
    return new PF_String(text.constData());
}

PF_String PF_App::DateTimeString(int flags, long long seconds)
{
    // Zero stands for now, so the epoch's own first second cannot be formatted.
    const QDateTime moment = seconds == 0 ? QDateTime::currentDateTime()
                                          : QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QLocale locale = QLocale::system();
    QStringList parts;
    // The short form wins when both bits of a pair are set. Flags 6 give the long date, then the
    // short time; with none of the four bits the result is empty.
    if (flags & 1)
        parts << locale.toString(moment.date(), QLocale::ShortFormat);
    else if (flags & 2)
        parts << locale.toString(moment.date(), QLocale::LongFormat);
    if (flags & 4)
        parts << locale.toString(moment.time(), QLocale::ShortFormat);
    else if (flags & 8)
        parts << locale.toString(moment.time(), QLocale::LongFormat);
    return PF_String(parts.join(QLatin1Char(' ')).toUtf8().constData());
}

bool PF_App::GeneralClipboardContainsDataType(const PFClipboardDataTypeInfo& info)
{
    const QMimeData* data = Pasteboard(0);
    if (!data)
        return false;
    switch (info.fType) {
    case 1:
        return data->hasText();
    case 2:
        // Web addresses alone do not count as files, which a bare hasUrls() would report.
        return HasLocalFiles(data);
    case 3:
        return data->hasImage();
    case 4:
        return data->hasFormat(QString::fromUtf8(info.fTypeName.Buffer()));
    default:
        return false;
    }
}

PF_DragData* PF_App::GetDataFromClipboardForType(int which, const PFClipboardDataTypeInfo& info, void*)
{
    // Pasteboard would take any other number for the general clipboard.
    if (which != 0 && which != 1)
        return nullptr;
    const QMimeData* data = Pasteboard(which);
    switch (info.fType) {
    case PF_DragData::kText:
        return ReadText(data);
    case PF_DragData::kFileNames:
        return ReadFileNames(data);
    case PF_DragData::kImage:
        return ReadImage(data);
    case PF_DragData::kNamedData:
        return ReadNamedData(data, info.fTypeName);
    default:
        return nullptr;
    }
}

void PF_App::SetGeneralClipboardText(const char* text)
{
    if (HasGuiApplication())
        PFi_SetClipboardText(text);
}

void PF_App::SetApplicationIcon(const char* name)
{
    if (!HasGuiApplication())
        return;
    PF_Path file = ResourcesDir();
    file.Append("Icons");
    file.Append(name ? name : kApplicationIconName);
    file += ".png";
    const QIcon icon(QString::fromUtf8(file.Buffer()));
    // A QIcon made from a missing or unreadable file reports no sizes; the current icon then
    // stays.
    if (icon.availableSizes().isEmpty())
        return;
    QGuiApplication::setWindowIcon(icon);
}
