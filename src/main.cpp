#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/util.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ExamStation"));
    registerFontSubstitutions();
    loadQtTranslations();
    appState().g_app_dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    stationlog::start(appState().g_app_dir);

    auto *splash = new w_qidong;
    if (!splash->Form_Load())
        return 1;
    return app.exec();
}
