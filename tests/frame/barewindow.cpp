// The least a Qt Widgets program does to show a main window: the baseline of the start-up
// benchmark, started and waited for the way the station is. With --caption the window shows
// one line of Chinese text in the station's font, as any window of a Chinese program does:
// the fonts a Chinese text needs are found and loaded before it can be drawn.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    if (app.arguments().contains(QStringLiteral("--caption"))) {
        QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
        auto *caption = new QLabel(QStringLiteral("图文工作站"));
        caption->setFont(QFont(QStringLiteral("宋体"), 12));
        window.setCentralWidget(caption);
    }
    window.showMaximized();
    QTimer::singleShot(0, [] { qInfo("main window shown"); });
    return app.exec();
}
