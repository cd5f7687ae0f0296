#pragma once
// A virtual X screen with a window manager (Xvfb -displayfd, openbox), for a test that must see
// what a station window shows on a real display: there a window is drawn only once the window
// manager has framed and mapped it, which the offscreen platform never waits for.
#include <QCoreApplication>
#include <QProcess>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QString>
#include <QTest>
#include <cstdio>

class XDesktop {
public:
    // How long a test on the screen waits for the window manager to activate or show a window:
    // a condition waited for, so only a window manager that never does costs it all, and a busy
    // machine, where it takes seconds, fails nothing.
    static constexpr int kWindowManagerMs = 30000;

    // Empty when it runs; else why not (Xvfb or openbox missing: the caller skips).
    QString start(const QString &size = QStringLiteral("1366x768x24"))
    {
        if (runsApart())
            return QStringLiteral("runs in a test entry of its own");
        m_size = size;
        // The calling test function's own time (QtTest's watchdog), less a margin to report in.
        const qint64 budget = qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")
            ? qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") : 300000;
        m_deadline = QDeadlineTimer(qMax<qint64>(budget - 20000, 10000));
        if (!m_temp.isValid())
            return QStringLiteral("no temporary folder for the runs on the screen");
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (xvfb.isEmpty() || openbox.isEmpty() || xprop.isEmpty())
            return QStringLiteral("Xvfb, openbox or xprop is not installed");
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb did not start");
        QDeadlineTimer deadline(30000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        if (!m_server.canReadLine())
            return QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed()));
        m_wm.setProcessEnvironment(m_env);
        m_wm.start(openbox, {});
        if (!m_wm.waitForStarted())
            return QStringLiteral("openbox did not start");
        // Running once it names itself on the root window.
        while (!deadline.hasExpired()) {
            QProcess probe;
            probe.setProcessEnvironment(m_env);
            probe.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (probe.waitForFinished(10000) && probe.readAllStandardOutput().contains("window id"))
                return QString();
            QTest::qWait(50);
        }
        return QStringLiteral("openbox did not take the screen");
    }
    ~XDesktop()
    {
        for (QProcess *p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    // The environment of a program on this screen.
    QProcessEnvironment environment() const { return m_env; }
    // The rows of a test's desktop part: the screen sizes a station is used on.
    static void addScreenSizeRows()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("1366x768") << QStringLiteral("1366x768x24");
        QTest::newRow("1920x1080") << QStringLiteral("1920x1080x24");
    }

    // Runs `functions` on this screen as runTest does and checks that each passed, in every row
    // (`rows`: how many rows a function must end, passed or skipped, when it matters; else at
    // least one passed). The rows that skipped go to *skipped, their SKIP lines. Empty when all did. Else a short account for the caller's QVERIFY2: each function and row
    // that failed, with its FAIL! and Loc: lines. QtTest cuts a long message short, so the run's
    // whole output, then that account, go to stdout line by line first: the CTest log holds them.
    QString runChecked(const QStringList &functions, const QHash<QString, int> &rows = {},
                       QStringList *skipped = nullptr) const
    {
        bool passed = false;
        const QByteArray output = runTest(functions, &passed);
        QList<QByteArray> lines = output.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        QStringList failures;       // FAIL! lines, each with its indented lines (Loc: among them)
        QStringList failedNames;    // Class::function(row)
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromLocal8Bit(lines[i]);
            if (skipped && line.startsWith(QLatin1String("SKIP   : ")))
                *skipped << line;
            if (!line.startsWith(QLatin1String("FAIL!  : ")))
                continue;
            QString failure = line;
            // Its indented lines: what was compared (Actual, Expected) and Loc:.
            for (qsizetype j = i + 1; j < lines.size() && lines[j].startsWith(' '); ++j)
                failure += QLatin1Char('\n') + QString::fromLocal8Bit(lines[j]);
            failures << failure;
            const qsizetype end = line.indexOf(QLatin1String(") "), 9);
            failedNames << line.mid(9, end < 0 ? -1 : end - 9 + 1);
        }
        const QString text = QString::fromLocal8Bit(output);
        QStringList missing;        // functions that did not pass as often as they must
        for (const QString &f : functions) {
            const int wanted = rows.value(f, 0);
            // A row that checked what happened but could not bring about the case it shows
            // skips: it ended, and the caller says so.
            const QRegularExpression pass(QStringLiteral("^%1   : \\w+::%2\\(").arg(wanted ? QStringLiteral("(PASS|SKIP)") : QStringLiteral("PASS"), f),
                                          QRegularExpression::MultilineOption);
            int passes = 0;
            for (auto m = pass.globalMatch(text); m.hasNext(); m.next())
                ++passes;
            if (wanted ? passes != wanted : passes == 0)
                missing << (wanted ? QStringLiteral("%1: %2 of %3 rows passed or skipped").arg(f).arg(passes).arg(wanted)
                                  : QStringLiteral("%1: none passed").arg(f));
        }
        if (passed && failures.isEmpty() && missing.isEmpty())
            return QString();
        QString account = QStringLiteral("on the %1 display: %2\n").arg(m_size,
            failedNames.isEmpty() ? QStringLiteral("no function failed by itself") : failedNames.join(QLatin1String(", ")));
        for (const QString &m : missing)
            account += m + QLatin1Char('\n');
        for (const QString &f : failures)
            account += f + QLatin1Char('\n');
        if (failures.isEmpty())   // a crash or a stop: the run's last line says it
            for (qsizetype i = lines.size() - 1; i >= 0; --i)
                if (!lines[i].trimmed().isEmpty()) {
                    account += QStringLiteral("its run ended with: %1\n").arg(QString::fromLocal8Bit(lines[i]));
                    break;
                }
        // Marked, so that none of the run's lines reads as the calling test's own.
        QByteArray shown = "---- the run on the " + m_size.toLocal8Bit() + " display: " + functions.join(QLatin1Char(' ')).toLocal8Bit() + '\n';
        for (const QByteArray &l : lines)
            shown += "  | " + l + '\n';
        shown += "---- what failed there:\n" + account.toLocal8Bit();
        std::fflush(stdout);
        std::fwrite(shown.constData(), 1, size_t(shown.size()), stdout);
        std::fflush(stdout);
        return account;
    }

    struct DisplayRun {
        QString skipped;   // why it did not run here
        QString failed;    // what did not pass (runChecked), each group's in turn
    };
    // A desktop part: on a screen of `size` under a window manager, each group of this test
    // program's functions in a process of its own, every function of it required to pass.
    static DisplayRun runOnADisplay(const QString &size, const QList<QStringList> &groups)
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            return {QStringLiteral("runs on the offscreen platform only: it starts the display"), {}};
        XDesktop desktop;
        if (const QString why = desktop.start(size); !why.isEmpty())
            return {why, {}};
        DisplayRun run;
        for (const QStringList &functions : groups)
            run.failed += desktop.runChecked(functions);
        return run;
    }

private:
    // Runs this test program's functions on this screen (the xcb platform), by themselves;
    // their output, with *passed set when they ended well. Each run gets what is left of the
    // calling test function's time: one that hangs is stopped by its own watchdog first (its
    // stack in the output), else ended here, so the caller still says which function it was.
    QByteArray runTest(const QStringList &functions, bool *passed) const
    {
        *passed = false;
        const qint64 left = m_deadline.remainingTime();
        if (left < 5000)
            return QByteArrayLiteral("not run: the test function's time was used up\n");
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QString::number(left - 3000));
        // What a stopped run leaves there goes with this screen.
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), functions);
        const bool finished = run.waitForFinished(int(left));
        if (!finished) {
            run.kill();
            run.waitForFinished(10000);
        }
        *passed = finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        QByteArray output = run.readAll();
        if (!finished)
            output += "stopped: it did not end in " + QByteArray::number(left / 1000) + " s\n";
        return output;
    }
    // The test entry that runs this function (or this row of it) by itself, es_desktop_entries
    // of tests/CMakeLists.txt, names it in ES_DESKTOP_APART of the test's own entry.
    static bool runsApart()
    {
        const QStringList apart = qEnvironmentVariable("ES_DESKTOP_APART").split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        const char *row = QTest::currentDataTag();
        return apart.contains(function) || (row && apart.contains(function + QLatin1Char(':') + QString::fromLatin1(row)));
    }

    QProcess m_server, m_wm;
    QProcessEnvironment m_env;
    QString m_size;
    QDeadlineTimer m_deadline;
    QTemporaryDir m_temp;
};
