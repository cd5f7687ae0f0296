#include "frame/startup/stationclaim.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/util.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ExamStation"));
    registerFontSubstitutions();
    loadQtTranslations();
    showPlatformNotices();
    appState().g_app_dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // A second program on the same folder would mix patients: it ends here, having written
    // nothing (the log is the first file a run writes).
    if (!startup::claimStationFolder(appState().g_app_dir))
        return 1;
    stationlog::start(appState().g_app_dir);

    auto *splash = new w_qidong;
    if (!splash->Form_Load())
        return 1;
    // Run once the event loop has taken the shown main window's first events: the log keeps
    // when each start was over (and the start-up benchmark waits for this line).
    QTimer::singleShot(0, [] { qCInfo(lcFrame) << "main window shown"; });
    return app.exec();
}
