// The content view's drag and drop: drags over the window go to its drop
// targets, or without any, dropped files to the window; a framework drag out
// of the window runs as a toolkit drag, which blocks until it ends and takes
// the release with it.
#include "pf_contentview_qt.h"

#include "pf_app_qt.h"

#include "pf_baseimage.h"
#include "pf_dragdata.h"
#include "pf_drag.h"
#include "pf_keytranslation_qt.h"
#include "pf_platformimage.h"
#include "pf_string.h"
#include "pf_stringlist.h"
#include "pf_wnd.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFileDropDelayMs = 100;  // files arrive from the loop, after the drag has ended
constexpr int kDragPollMs = 15;        // the toolkit drag reports no moves: the pointer is polled
constexpr int kFileIconSize = 32;
constexpr int kBesidePointer = 16;  // points between the pointer and a file drag's picture

bool sFrameworkDragRunning = false;
// The action the drop targets last answered: the drop reports it back.
Qt::DropAction sTargetsAction = Qt::IgnoreAction;

unsigned int CurrentModifiers()
{
    return PFi_ModifiersFromQt(QGuiApplication::queryKeyboardModifiers());
}

PFDragItemInfo& SharedInfo()
{
    if (!PF_Wnd::fCurDragItemInfo)
        PF_Wnd::fCurDragItemInfo = new PFDragItemInfo;  // kept for the life of the process
    return *PF_Wnd::fCurDragItemInfo;
}

int OperationsFromQt(Qt::DropActions actions)
{
    int operations = 0;
    if (actions & Qt::CopyAction)
        operations |= kPFDragOperationCopy;
    if (actions & Qt::MoveAction)
        operations |= kPFDragOperationMove;
    if (actions & Qt::LinkAction)
        operations |= kPFDragOperationLink;
    return operations;
}

Qt::DropActions ActionsFromOperations(int operations)
{
    Qt::DropActions actions;
    if (operations & kPFDragOperationCopy)
        actions |= Qt::CopyAction;
    if (operations & kPFDragOperationMove)
        actions |= Qt::MoveAction;
    if (operations & kPFDragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

// The one toolkit action for a target's answer.
Qt::DropAction ActionForOperation(int operation)
{
    switch (operation) {
    case kPFDragOperationCopy:
        return Qt::CopyAction;
    case kPFDragOperationMove:
        return Qt::MoveAction;
    case kPFDragOperationLink:
        return Qt::LinkAction;
    default:
        return Qt::IgnoreAction;
    }
}

int OperationForAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return kPFDragOperationCopy;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return kPFDragOperationMove;
    case Qt::LinkAction:
        return kPFDragOperationLink;
    default:
        return 0;
    }
}

// Images first, then file lists and addresses, then texts; anything else by name.
PFDragItem Classify(const QString& format)
{
    static const QList<QByteArray> imageTypes = QImageReader::supportedMimeTypes();
    if (format == QLatin1String("application/x-qt-image") || imageTypes.contains(format.toLatin1()))
        return {PFDragItem::kImage, PF_String()};
    if (format == QLatin1String("text/uri-list"))
        return {PFDragItem::kFiles, PF_String()};
    if (format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;")))
        return {PFDragItem::kText, PF_String()};
    return {PFDragItem::kNamed, PF_String(format.toUtf8().constData())};
}

void Describe(PFDragItemInfo& info, const QDropEvent& event)
{
    info.Clear();
    if (event.source())  // a drag from this process
        info.fSource = PF_Wnd::fCurDragSource;
    info.fOperations = OperationsFromQt(event.possibleActions());
    for (const QString& format : event.mimeData()->formats())
        info.fItems.push_back(Classify(format));
}

// Whether the drag carries a type the window's targets take.
bool Wanted(const PF_Wnd& window, const PFDragItemInfo& info)
{
    for (const PFDragItem& item : info.fItems) {
        for (const PFDragItem& type : window.DropTypes()) {
            if (item.fKind == type.fKind && (item.fKind != PFDragItem::kNamed || item.fText == type.fText))
                return true;
        }
    }
    return false;
}

// Without drop targets any drag from elsewhere may link (or do what it
// proposes when it cannot link); one from this very view may do nothing.
Qt::DropAction FileDropAction(const QDropEvent& event, const QWidget* view)
{
    if (event.source() == view)
        return Qt::IgnoreAction;
    return event.possibleActions() & Qt::LinkAction ? Qt::LinkAction : event.proposedAction();
}

std::vector<std::string> LocalFiles(const QMimeData& data)
{
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        std::string path = PFi_LocalFilePath(url);
        if (path.find('\0') == std::string::npos)  // no file's name holds one: cut there it names another
            paths.push_back(std::move(path));
    }
    return paths;
}

// a, r, g, b bytes as the toolkit's 0xAARRGGBB words.
QImage ToQImage(const PF_image& image)
{
    if (!image.fPixels || image.fBytesPerPixel != 4 || image.fWidth < 1 || image.fHeight < 1 || image.fRowBytes <= 0)
        return QImage();
    QImage result(image.fWidth, image.fHeight, QImage::Format_ARGB32);
    if (result.isNull())  // no memory for it
        return QImage();
    for (int y = 0; y < image.fHeight; ++y) {
        const uint8_t* from = image.fPixels + static_cast<ptrdiff_t>(image.fRowBytes) * y;
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.fWidth; ++x, from += 4)
            to[x] = qRgba(from[1], from[2], from[3], from[0]);
    }
    return result;
}

// A drag of several files shows their count on its picture when the payload
// asks for it; otherwise, or when no badge fits, the picture as it is.
QImage WithFileCount(const QImage& picture, int files, bool badge, int scale)
{
    PF_BaseImage plain;
    if (!badge || files < 2 || !PF_PlatformImage::NSImageToBaseImage(picture, &plain))
        return picture;
    PF_BaseImage* made = nullptr;
    PF_Drag::AddItemCountBadgeToDragImage(files, &plain, scale, &made);
    const std::unique_ptr<PF_BaseImage> badged(made);
    return badged && badged->fPixels ? PF_PlatformImage::NSImageFromPF_image(badged.get(), true) : picture;
}

// A file drag's picture rides beside the pointer, its bottom-left corner
// 16 points to the right of it, wherever the picture came from.
QPoint BesideThePointer(const QPixmap& picture)
{
    return QPoint(-kBesidePointer, static_cast<int>(std::lround(picture.deviceIndependentSize().height())));
}

// The payload's items as toolkit data; null for a kind that has none.
QMimeData* MimeDataFor(const PF_DragData& payload)
{
    auto data = std::make_unique<QMimeData>();
    QStringList texts;
    QList<QUrl> urls;
    bool any = false;
    for (const PFDataDescriptor* item = &payload.fFirst; item; item = item->fNext) {
        if (!item->fData)
            continue;
        switch (payload.fType) {
        case PF_DragData::kText:
            texts << QString::fromUtf8(static_cast<const PF_String*>(item->fData)->Buffer());
            break;
        case PF_DragData::kFileNames:
            if (const char* path = static_cast<const PF_String*>(item->fData)->Buffer(); *path)
                urls << PFi_LocalFileUrl(path);
            break;
        case PF_DragData::kImage:
            if (!data->hasImage())
                data->setImageData(ToQImage(*static_cast<const PF_BaseImage*>(item->fData)));
            break;
        case PF_DragData::kNamedData:
            // A negative length would have the toolkit read up to a zero byte.
            if (!data->hasFormat(QString::fromUtf8(payload.fTypeName.Buffer())))
                data->setData(QString::fromUtf8(payload.fTypeName.Buffer()),
                              QByteArray(static_cast<const char*>(item->fData),
                                         static_cast<qsizetype>(std::max<int64_t>(item->fSize, 0))));
            break;
        default:
            return nullptr;
        }
        any = true;
    }
    if (payload.fType == PF_DragData::kFileNames) {
        data->setUrls(urls);  // a drag whose paths give no address still starts
        return data.release();
    }
    if (!any)
        return nullptr;
    if (!texts.isEmpty())
        data->setText(texts.join(QLatin1Char('\n')));
    return data.release();
}

// A window that is closing takes no drop: what it would open or add would
// land in a window on its way out, or after it is gone.
bool TakesDrops(const PF_Wnd* window)
{
    return window && !window->IsClosing();
}

}  // namespace

bool PFi_ContentView::FrameworkDragRunning()
{
    return sFrameworkDragRunning;
}

QMimeData* PFi_ContentView::DragMimeData(const PF_DragData& payload)
{
    return MimeDataFor(payload);
}

// The answer of the drop targets, or without targets of the file drop.
void PFi_ContentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakesDrops(fWnd)) {
        event->ignore();
        return;
    }
    event->accept();  // later moves are asked as well
    if (!fWnd->DropTargets().empty()) {
        Describe(SharedInfo(), *event);
        dragMoveEvent(event);
        return;
    }
    event->setDropAction(FileDropAction(*event, this));
}

void PFi_ContentView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TakesDrops(fWnd)) {
        event->ignore();
        return;
    }
    fDragWhere = PFi_WindowPoint(event->position());
    if (fWnd->DropTargets().empty()) {
        const Qt::DropAction action = FileDropAction(*event, this);
        event->setDropAction(action);
        event->setAccepted(action != Qt::IgnoreAction);
        return;
    }
    const PFDragItemInfo& info = SharedInfo();
    const Qt::DropAction action =
        Wanted(*fWnd, info) ? ActionForOperation(fWnd->_DropTargetDragOpForPoint(info, fDragWhere, CurrentModifiers()))
                            : Qt::IgnoreAction;
    sTargetsAction = action;
    if (action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// The targets see the drag once more with no operation allowed.
void PFi_ContentView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!fWnd)
        return;
    PFDragItemInfo& info = SharedInfo();
    if (!fWnd->DropTargets().empty() && Wanted(*fWnd, info)) {
        info.fOperations = 0;
        QPointer<PFi_ContentView> self(this);
        fWnd->_DropTargetDragOpForPoint(info, fDragWhere, CurrentModifiers());
        if (!self || !fWnd)
            return;
    }
    info.Clear();
}

void PFi_ContentView::dropEvent(QDropEvent* event)
{
    if (!TakesDrops(fWnd)) {
        event->ignore();
        return;
    }
    fDragWhere = PFi_WindowPoint(event->position());
    if (!fWnd->DropTargets().empty()) {
        PFDragItemInfo& info = SharedInfo();
        const unsigned int modifiers = CurrentModifiers();
        QPointer<PFi_ContentView> self(this);
        // The targets read the dropped data from the drag pasteboard. Inside
        // the window's event: a target that takes files in behind a progress
        // window or a question may be asked to close meanwhile, and the close
        // waits for the drop to end instead of deleting the target under it.
        PFi_SetDragPasteboard(event->mimeData());
        PF_Wnd* window = fWnd;
        window->BeginEvent();
        const bool done = Wanted(*window, info) && window->_DropTargetValidateDrop(info, fDragWhere, modifiers) &&
                          self && fWnd && window->_DropTargetDoDrop(info, fDragWhere, modifiers);
        PFi_SetDragPasteboard(nullptr);
        if (self && fWnd == window)  // a window deleted outright has no event left to end
            window->EndEvent();      // may close the window
        if (self && done) {
            event->setDropAction(sTargetsAction);
            event->accept();
        } else if (self) {
            event->ignore();
        }
        info.Clear();
        return;
    }
    const std::vector<std::string> paths = LocalFiles(*event->mimeData());
    for (const std::string& path : paths) {
        if (!fWnd->AcceptFileDrag(path.c_str())) {
            event->ignore();
            return;
        }
    }
    event->setDropAction(FileDropAction(*event, this));
    event->accept();
    if (paths.empty())
        return;
    const PF_Point where = fDragWhere;
    QPointer<PFi_ContentView> self(this);
    QTimer::singleShot(kFileDropDelayMs, this, [self, paths, where] {
        if (!self || !TakesDrops(self->fWnd))
            return;
        PF_StringList list;
        for (const std::string& path : paths)
            list.Add(path.c_str());
        // Inside the window's event, which also takes its lock: a close that
        // comes while the files are taken in (behind a progress window, say)
        // waits for the drop to end instead of deleting the window under it.
        PF_Wnd* window = self->fWnd;
        window->BeginEvent();
        window->OnFileDrop(list, where, 0);
        window->EndEvent();  // may close the window
    });
}

void PF_Wnd::PlatformBeginDrag(void* event, PF_Point where)
{
    auto* view = static_cast<PFi_ContentView*>(fSystemWindow);
    const auto* move = static_cast<QMouseEvent*>(event);
    if (fCurDragData && fCurDragSource && view && move)
        view->RunFrameworkDrag(move->buttons(), move->position().toPoint(), where);
}

void PFi_ContentView::RunFrameworkDrag(Qt::MouseButtons held, QPoint at, PF_Point where)
{
    PF_DragData* payload = PF_Wnd::fCurDragData;
    if (!payload || !PF_Wnd::fCurDragSource)
        return;
    QMimeData* data = MimeDataFor(*payload);
    if (!data) {
        PF_Wnd::HandleEndDrag(where, 0);
        return;
    }
    const Qt::MouseButton button = held & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton;
    auto* drag = new QDrag(this);  // the toolkit deletes it when the drag ends
    drag->setMimeData(data);
    const int files = payload->fType == PF_DragData::kFileNames ? static_cast<int>(data->urls().size()) : 0;
    const int scale = fWnd ? fWnd->PixelScale() : 1;
    const bool fileDrag = payload->fType == PF_DragData::kFileNames;
    if (payload->fDragImage) {
        const QImage image = WithFileCount(ToQImage(*payload->fDragImage), files, payload->fBadge, scale);
        if (!image.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(image);
            // An image made at the window's pixel scale shows at its frame's size.
            const int frameWidth = payload->fDragImageFrame.right - payload->fDragImageFrame.left + 1;
            if (frameWidth > 0 && image.width() > frameWidth)
                pixmap.setDevicePixelRatio(static_cast<double>(image.width()) / frameWidth);
            drag->setPixmap(pixmap);
            drag->setHotSpot(fileDrag ? BesideThePointer(pixmap)
                                      : QPoint(where.x - payload->fDragImageFrame.left,
                                               where.y - payload->fDragImageFrame.top));
        }
    } else if (fileDrag && !data->urls().isEmpty()) {
        // The desktop's icon for the first file, where the desktop has one.
        const QIcon icon = QFileIconProvider().icon(QFileInfo(data->urls().first().toLocalFile()));
        if (!icon.isNull()) {
            const QImage picture = icon.pixmap(kFileIconSize).toImage();
            const QPixmap pixmap = QPixmap::fromImage(WithFileCount(picture, files, payload->fBadge, scale));
            drag->setPixmap(pixmap);
            drag->setHotSpot(BesideThePointer(pixmap));
        }
    }
    const Qt::DropActions allowed = ActionsFromOperations(payload->fAllowedOperations);
    const Qt::DropAction preferred = allowed & Qt::CopyAction   ? Qt::CopyAction
                                     : allowed & Qt::MoveAction ? Qt::MoveAction
                                                                : Qt::LinkAction;
    QPointer<PFi_ContentView> self(this);
    QPoint last = at;
    QTimer poll;
    poll.setInterval(kDragPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!self || !self->fWnd)
            return;
        const QPoint now = self->mapFromGlobal(QCursor::pos());
        if (now == last)
            return;
        last = now;
        self->fWnd->HandleDragMoved(PFi_WindowPoint(now));
    });
    poll.start();
    sFrameworkDragRunning = true;
    const Qt::DropAction action = drag->exec(allowed, preferred);
    sFrameworkDragRunning = false;
    poll.stop();
    const QPointF local = self ? QPointF(self->mapFromGlobal(QCursor::pos())) : QPointF(at);
    PF_Wnd::HandleEndDrag(self ? PFi_WindowPoint(local) : where, OperationForAction(action));
    if (!self || !self->fWnd)
        return;
    // The drag took the release: the view handles it now as any other, so a
    // secondary click's drag ends with the secondary button going up.
    QMouseEvent release(QEvent::MouseButtonRelease, local, QCursor::pos(), button, Qt::NoButton,
                        QGuiApplication::queryKeyboardModifiers());
    self->mouseReleaseEvent(&release);
}
