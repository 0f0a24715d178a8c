// The reference of the start-up benchmark: a Qt program that shows one plain
// widget of the size of the first screen's usable area, titled "Reference".
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    return application.exec();
}
