// Another program for the drop tests: a window at x, y that, when pressed,
// starts a toolkit drag of the files given. It prints "ready" once drawn and
// ends three seconds after the drag, or after twenty seconds.
// Usage: pf_xdnd_source X Y PATH...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : fUrls(std::move(urls)) {}

protected:
    // Drawn means mapped: the test may press now.
    void paintEvent(QPaintEvent*) override
    {
        if (fReady)
            return;
        fReady = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(fUrls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        // The drop target fetches the data after the drag has ended here.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> fUrls;
    bool fReady = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource window(urls);
    window.setGeometry(QString(argv[1]).toInt(), QString(argv[2]).toInt(), 200, 200);
    window.show();
    QTimer::singleShot(20000, &application, &QApplication::quit);
    return application.exec();
}
