// The least a Qt Widgets program does to show a main window: the baseline of the start-up
// benchmark, started and waited for the way the station is.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    QTimer::singleShot(0, [] { qInfo("main window shown"); });
    return app.exec();
}
