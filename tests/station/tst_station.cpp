// The installation in station/: its report templates, pictures and database schema, and the
// set-up script that makes a station folder from it.
#include "common/stationfixture.h"
#include "testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUuid>

namespace {

// Every station path is built by appending a relative name to this folder, which already ends in
// '/', so the names appended must not start with one.
const QString kStation = QStringLiteral(ES_STATION_DIR "/");
// Page bounds for placed elements: templates() fails any element whose left + width exceeds this
// value.
constexpr int kPageWidth = 753;
// The vertical bound: top + height of each placed element must not exceed this value.
constexpr int kPageHeight = 1097;

// Section (lower case) -> key (lower case) -> value, read the way the profile functions read.
using Ini = QMap<QString, QMap<QString, QString>>;

// Parsing does not stop at the first fault. Each fault is added to problems, so an empty list
// means the file passed every check.
struct ParsedIni {
    Ini ini;
    QStringList problems;
};

// Reads the whole file, decodes it as GBK, then walks the CR LF lines. Section and key names are
// lower-cased and values trimmed, so "[Label]" with "Left1 = 12" is stored as
// ini["label"]["left1"] == "12". Callers must look things up in lower case; Chinese names are not
// changed by this.
ParsedIni parseGbkIni(const QString &path)
{
    ParsedIni r;
    QFile f(path);
    // An unreadable file gives one problem and an empty ini, so every later lookup yields empty
    // strings.
    if (!f.open(QIODevice::ReadOnly)) {
        r.problems << QStringLiteral("cannot read");
        return r;
    }
    const QByteArray bytes = f.readAll();
    QTextCodec::ConverterState state;
    // The converter state counts bytes that are not valid GBK; any such byte makes invalidChars
    // positive.
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        r.problems << QStringLiteral("not GBK");
    // Each LF must belong to a CR LF pair, and the file must end with one. For "a\r\nb\n" there
    // are two '\n' but one "\r\n", so it fails.
    if (bytes.count('\n') != bytes.count("\r\n") || !bytes.endsWith("\r\n"))
        r.problems << QStringLiteral("lines not ended by CR LF");
    QString section;
    // The final CR LF leaves an empty last element; the isEmpty check below skips it.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines and lines starting with ';' are comments and are ignored.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Strips the brackets and trims inside them, so "[ Label ]" becomes "label".
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (r.ini.contains(section))
                r.problems << QStringLiteral("section [%1] twice").arg(section);
            // operator[] creates the section even when no keys follow. An empty section therefore
            // still counts as present, and a second header with the same name is caught.
            r.ini[section];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without '=', or a key line before any section header, is reported and dropped.
        if (eq < 0 || section.isEmpty()) {
            r.problems << QStringLiteral("stray line: ") + line;
            continue;
        }
        // The split is at the first '=', so any further '=' stays in the value.
        const QString key = line.left(eq).trimmed().toLower();
        if (r.ini[section].contains(key))
            r.problems << QStringLiteral("[%1] %2 twice").arg(section, key);
        // A repeated key is reported, and its last value wins.
        r.ini[section][key] = line.mid(eq + 1).trimmed();
    }
    return r;
}

// Full paths of the *.ini files directly in rpt_template, sorted by name; subfolders are not
// searched.
QStringList templateFiles()
{
    QStringList out;
    const QDir dir(kStation + QStringLiteral("rpt_template"));
    for (const QString &name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// Keys every element of a section carries, as the report's save writes them.
const QMap<QString, QStringList> &elementKeys()
{
    static const QStringList font = {QStringLiteral("fontname"), QStringLiteral("fontitalic"),
                                     QStringLiteral("fontsize"), QStringLiteral("fontstrikethru"),
                                     QStringLiteral("fontbold"), QStringLiteral("fontunderline"),
                                     QStringLiteral("forecolor")};
    // Key stems per section: element n of a section must carry each stem with n appended, for
    // example left1 and top1. Section names are lower case to match parseGbkIni.
    static const QMap<QString, QStringList> keys = {
        {QStringLiteral("label"), QStringList{"name", "top", "left", "tag"} + font},
        {QStringLiteral("dan"), QStringList{"name", "top", "left", "width", "height", "tabindex", "tag"} + font},
        {QStringLiteral("text"), QStringList{"top", "left", "width", "height", "tag"} + font},
        {QStringLiteral("image"), QStringList{"left", "top", "width", "height", "picture"}},
        {QStringLiteral("line"), QStringList{"left", "top", "width", "height", "picture"}},
        {QStringLiteral("field"), QStringList{"name", "top", "left", "fieldvalue", "tabindex", "tag", "width"} + font},
        {QStringLiteral("lb_temp"), font},
        {QStringLiteral("lb_hint"), QStringList{"name", "top", "left"} + font},
    };
    return keys;
}

// Maps each column of table zhu to its declared type in upper case. The result is empty if the
// file cannot be opened or has no zhu table.
QMap<QString, QString> zhuColumns(const QString &dbPath)
{
    QMap<QString, QString> cols;
    // A fresh connection name per call keeps this connection apart from the default one and from
    // any other open connection.
    const QString name = QStringLiteral("cols_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA table_info(zhu)"));
            while (q.next())
                cols.insert(q.value(1).toString(), q.value(2).toString().toUpper());
        }
        db.close();
    }
    // The handle lives in the inner block so it is destroyed before the connection is removed.
    QSqlDatabase::removeDatabase(name);
    return cols;
}

// Returns the first field of the first row of sql, as text. It returns "<error>" when the
// statement fails or gives no row, and an empty string when the database will not open.
QString scalar(const QString &dbPath, const QString &sql)
{
    QString out;
    const QString name = QStringLiteral("scalar_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0).toString();
            else
                out = QStringLiteral("<error>");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty byte array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs these slots in order; each name_data slot supplies the rows for the slot of the same
// name.
class TestStation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void templates_data();
    void templates();
    void templateContents();
    void pictures_data();
    void pictures();
    void schema_data();
    void schema();
    void schemaIndexes();
    void makeStation();
    void fixture();
};

void TestStation::templates_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = templateFiles();
    // A failed check here ends the data function, so templates() gets no rows.
    QVERIFY2(files.size() >= 2, "the installation needs at least two templates");
    for (const QString &f : files)
        QTest::newRow(qPrintable(QFileInfo(f).completeBaseName())) << f;
}

// Every element section is whole: Count elements, each with all its keys, nothing behind
// Count, every element on the page, every picture and phrase list it names present.
void TestStation::templates()
{
    QFETCH(QString, path);
    const ParsedIni parsed = parseGbkIni(path);
    QVERIFY2(parsed.problems.isEmpty(), qPrintable(parsed.problems.join(QStringLiteral("; "))));
    const Ini &ini = parsed.ini;

    for (auto it = elementKeys().cbegin(); it != elementKeys().cend(); ++it) {
        const QString &sec = it.key();
        QVERIFY2(ini.contains(sec), qPrintable(QStringLiteral("no [%1]").arg(sec)));
        const auto &keys = ini[sec];
        bool ok = false;
        // A missing or non-numeric Count makes ok false, and the check fails.
        const int count = keys.value(QStringLiteral("count")).toInt(&ok);
        QVERIFY2(ok && count >= 0, qPrintable(QStringLiteral("[%1] Count").arg(sec)));
        // Starts at 1 to cover the Count key itself. A [label] with Count 2 must hold 1 + 2 × 11 =
        // 23 keys.
        int expected = 1;
        for (int n = 1; n <= count; ++n)
            for (const QString &k : it.value()) {
                QVERIFY2(keys.contains(k + QString::number(n)),
                         qPrintable(QStringLiteral("[%1] %2%3 missing").arg(sec, k).arg(n)));
                ++expected;
            }
        QCOMPARE(keys.size(), expected); // no key beyond Count, no stray key
        // The lb_temp and lb_hint sections have no position check.
        const bool placed = sec != QLatin1String("lb_temp") && sec != QLatin1String("lb_hint");
        for (int n = 1; placed && n <= count; ++n) {
            const double left = keys.value(QStringLiteral("left%1").arg(n)).toDouble();
            const double top = keys.value(QStringLiteral("top%1").arg(n)).toDouble();
            // Sections without width or height keys count as 0 wide or high, so only their left
            // and top are checked against the page.
            const double width = keys.value(QStringLiteral("width%1").arg(n), QStringLiteral("0")).toDouble();
            const double height = keys.value(QStringLiteral("height%1").arg(n), QStringLiteral("0")).toDouble();
            QVERIFY2(left >= 0 && top >= 0 && left + width <= kPageWidth && top + height <= kPageHeight,
                     qPrintable(QStringLiteral("[%1] element %2 off the page").arg(sec).arg(n)));
        }
    }
    // The field and lb_temp sections must report the same Count; both values are compared as text.
    QCOMPARE(ini[QStringLiteral("field")].value(QStringLiteral("count")),
             ini[QStringLiteral("lb_temp")].value(QStringLiteral("count")));

    // The ico and hint sections need a literal true or false for visible, and their geometry keys
    // carry index 0 rather than a count.
    for (const QString &sec : {QStringLiteral("ico"), QStringLiteral("hint")}) {
        const auto &keys = ini[sec];
        const QString visible = keys.value(QStringLiteral("visible"));
        QVERIFY2(visible == QLatin1String("true") || visible == QLatin1String("false"), qPrintable(sec));
        for (const char *k : {"left0", "top0", "width0", "height0"})
            QVERIFY2(keys.contains(QLatin1String(k)), qPrintable(sec + QLatin1Char(' ') + QLatin1String(k)));
        // Only a visible hint is required to have its picture file under hint/.
        if (sec == QLatin1String("hint") && visible == QLatin1String("true"))
            QVERIFY2(QFile::exists(kStation + QStringLiteral("hint/") + keys.value(QStringLiteral("picture"))),
                     "annotation diagram missing");
    }
    for (const char *k : {"leftp", "topp", "widthp", "heightp"})
        QVERIFY2(ini[QStringLiteral("打印分页")].contains(QLatin1String(k)), k);

    const auto &lines = ini[QStringLiteral("line")];
    for (int n = 1; n <= lines.value(QStringLiteral("count")).toInt(); ++n) {
        // Picture paths are written with backslashes. They are turned into '/' before lookup, so
        // "qm\签名.jpg" is searched as line/qm/签名.jpg.
        const QString pic = lines.value(QStringLiteral("picture%1").arg(n)).replace(QLatin1Char('\\'), QLatin1Char('/'));
        QVERIFY2(QFile::exists(kStation + QStringLiteral("line/") + pic), qPrintable(pic));
    }
    const auto &dans = ini[QStringLiteral("dan")];
    for (int n = 1; n <= dans.value(QStringLiteral("count")).toInt(); ++n) {
        const QString tag = dans.value(QStringLiteral("tag%1").arg(n));
        // The tag of each one-line box names a phrase list file <tag>.flt under
        // set_info/bg_info/dan_list.
        QVERIFY2(QFile::exists(kStation + QStringLiteral("set_info/bg_info/dan_list/") + tag + QStringLiteral(".flt")),
                 qPrintable(QStringLiteral("phrase list of one-line box %1").arg(n)));
    }

    // Record fields and named bodies must name columns of zhu, or they never reach the record.
    QTemporaryDir tmp;
    const QString db = tmp.filePath(QStringLiteral("kv.mdb"));
    // The schema is built fresh in a temporary folder for each run, so the check sees only kv.sql.
    QVERIFY(createDatabaseFromSchema(kStation + QStringLiteral("kv.sql"), db));
    const QMap<QString, QString> cols = zhuColumns(db);
    const auto &fields = ini[QStringLiteral("field")];
    for (int n = 1; n <= fields.value(QStringLiteral("count")).toInt(); ++n)
        QVERIFY2(cols.contains(fields.value(QStringLiteral("name%1").arg(n))),
                 qPrintable(fields.value(QStringLiteral("name%1").arg(n))));
    const auto &texts = ini[QStringLiteral("text")];
    for (int n = 1; n <= texts.value(QStringLiteral("count")).toInt(); ++n)
        QVERIFY2(cols.contains(texts.value(QStringLiteral("tag%1").arg(n))),
                 qPrintable(texts.value(QStringLiteral("tag%1").arg(n))));
}

// The two templates the station starts with: a full examination report and a standard one.
void TestStation::templateContents()
{
    // The file name and every expected value here are literal content of the installed full
    // template.
    const ParsedIni full = parseGbkIni(kStation + QStringLiteral("rpt_template/内镜报告.ini"));
    QVERIFY(full.problems.isEmpty());
    const Ini &ini = full.ini;
    QStringList labelTags;
    for (int n = 1; n <= ini[QStringLiteral("label")].value(QStringLiteral("count")).toInt(); ++n)
        labelTags << ini[QStringLiteral("label")].value(QStringLiteral("tag%1").arg(n));
    QVERIFY(labelTags.contains(QStringLiteral("yymc")));
    QCOMPARE(ini[QStringLiteral("image")].value(QStringLiteral("count")), QStringLiteral("4"));
    QCOMPARE(ini[QStringLiteral("text")].value(QStringLiteral("tag1")), QStringLiteral("检查所见"));
    QCOMPARE(ini[QStringLiteral("text")].value(QStringLiteral("tag2")), QStringLiteral("诊断意见"));
    QVERIFY(ini[QStringLiteral("dan")].value(QStringLiteral("count")).toInt() >= 1);
    QCOMPARE(ini[QStringLiteral("ico")].value(QStringLiteral("visible")), QStringLiteral("true"));
    // values() returns every value of [line], coordinates included. The check only needs the
    // signature picture among them, with the backslash it is stored with.
    QStringList pictures = ini[QStringLiteral("line")].values();
    QVERIFY(pictures.contains(QStringLiteral("qm\\签名.jpg")));

    bool standard = false;
    for (const QString &f : templateFiles())
        standard = standard || QFileInfo(f).completeBaseName().contains(QStringLiteral("标准"));
    QVERIFY2(standard, "no standard template");

    // The last template in the settings is one the station has.
    const ParsedIni set = parseGbkIni(kStation + QStringLiteral("set_info/set.ini"));
    QVERIFY(set.problems.isEmpty());
    // The geshi value is a template base name without ".ini", which is appended below.
    const QString last = set.ini[QStringLiteral("报告格式")].value(QStringLiteral("geshi"));
    QVERIFY(QFile::exists(kStation + QStringLiteral("rpt_template/") + last + QStringLiteral(".ini")));
}

void TestStation::pictures_data()
{
    QTest::addColumn<QString>("path");
    // Two named picture files at the station root come first, then every file under line/ and
    // hint/ at any depth.
    for (const QString &p : {QStringLiteral("s.q"), QStringLiteral("cbuild.wq")})
        QTest::newRow(qPrintable(p)) << p;
    const QDir root(kStation);
    for (const QString &dir : {QStringLiteral("line"), QStringLiteral("hint")}) {
        QDirIterator it(kStation + dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Rows hold paths relative to the station folder; pictures() puts kStation back in
            // front.
            const QString rel = root.relativeFilePath(it.next());
            QTest::newRow(qPrintable(rel)) << rel;
        }
    }
}

// Each picture loads by its own name (a JPEG suffix must hold JPEG data).
void TestStation::pictures()
{
    QFETCH(QString, path);
    QImage img;
    // load() fails when the file is missing or its data cannot be decoded as an image.
    QVERIFY2(img.load(kStation + path), qPrintable(path));
    QVERIFY(!img.isNull());
}

void TestStation::schema_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    // Each row gives the class a column's declared type must fall into; see the mapping in
    // schema().
    const QString text = QStringLiteral("text"), date = QStringLiteral("date"), integer = QStringLiteral("integer");
    QTest::newRow("标识号") << "标识号" << integer;
    QTest::newRow("报告日期") << "报告日期" << date;
    QTest::newRow("报告时间") << "报告时间" << date;
    for (const char *c : {"打印", "采集", "姓名", "检查号", "送诊医师", "送检医师", "病区", "预产期",
                          "送诊科室", "科别", "性别", "年龄", "住院号", "门诊号", "床号", "检查部位", "临床诊断",
                          "检查所见", "诊断意见", "报告医师", "检查医师"})
        QTest::newRow(c) << QString::fromUtf8(c) << text;
    // The type of 费用 must be none of text, date or integer.
    QTest::newRow("费用") << "费用" << "other";
    // One referring and one examining doctor column; the other two names are not installed.
    QTest::newRow("送诊医生") << "送诊医生" << "absent";
    QTest::newRow("送检医生") << "送检医生" << "absent";
}

// The declared type of every column falls into the class the record's value rules need.
void TestStation::schema()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    QTemporaryDir tmp;
    const QString db = tmp.filePath(QStringLiteral("kv.mdb"));
    QString error;
    QVERIFY2(createDatabaseFromSchema(kStation + QStringLiteral("kv.sql"), db, &error), qPrintable(error));
    const QMap<QString, QString> cols = zhuColumns(db);
    // An empty map means zhu was not created. Without this check, every absent row would pass
    // trivially.
    QVERIFY(!cols.isEmpty());
    if (type == QLatin1String("absent")) {
        QVERIFY2(!cols.contains(column), qPrintable(column));
        return;
    }
    QVERIFY2(cols.contains(column), qPrintable(column));
    const QString decl = cols.value(column);
    QString cls = QStringLiteral("other");
    // TEXT, LONGTEXT and any VARCHAR(...) map to text; only exact DATETIME maps to date and exact
    // INTEGER to integer. For example, "VARCHAR(50)" gives text, while "INT" gives other.
    if (decl == QLatin1String("TEXT") || decl == QLatin1String("LONGTEXT") || decl.startsWith(QLatin1String("VARCHAR")))
        cls = QStringLiteral("text");
    else if (decl == QLatin1String("DATETIME"))
        cls = QStringLiteral("date");
    else if (decl == QLatin1String("INTEGER"))
        cls = QStringLiteral("integer");
    QCOMPARE(cls, type);
}

void TestStation::schemaIndexes()
{
    QTemporaryDir tmp;
    const QString db = tmp.filePath(QStringLiteral("kv.mdb"));
    QVERIFY(createDatabaseFromSchema(kStation + QStringLiteral("kv.sql"), db));
    for (const QString &col : {QStringLiteral("标识号"), QStringLiteral("报告日期")}) {
        const QString n = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master m, pragma_index_info(m.name) i "
                                                     "WHERE m.type='index' AND m.tbl_name='zhu' AND i.name='%1'")
                                         .arg(col));
        QVERIFY2(n.toInt() >= 1, qPrintable(col));
    }
    // The program never makes the registered-patient or export tables' structure from here.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")), QStringLiteral("1"));
}

// The set-up script makes a station folder and, run again, keeps what the station holds.
void TestStation::makeStation()
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    // The test is skipped when bash, sqlite3 or tar cannot be found on the PATH.
    if (bash.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("tar")).isEmpty())
        QSKIP("bash, tar or sqlite3 missing");

    QTemporaryDir tmp;
    // A stand-in program, so the script neither builds nor copies the real one.
    const QString build = tmp.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/src")));
    const QString program = build + QStringLiteral("/src/examstation");
    {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A tiny shell script. Its exact bytes are compared later with the copy the script
        // installs.
        f.write("#!/bin/sh\necho stand-in\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder name contains a space, so the script must quote its argument.
    const QString dir = tmp.filePath(QStringLiteral("station one"));

    // Runs the set-up script with BUILD_DIR pointing at the temporary build folder. Returns an
    // empty string on exit code 0, "timeout" after 60 seconds, and otherwise the script's standard
    // error.
    auto run = [&]() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUILD_DIR"), build);
        p.setProcessEnvironment(env);
        p.start(bash, {QStringLiteral(ES_SOURCE_DIR "/scripts/make-station.sh"), dir});
        if (!p.waitForFinished(60000))
            return QStringLiteral("timeout");
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
    };

    QString err = run();
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QString db = dir + QStringLiteral("/kv.mdb");
    QVERIFY(QFile::exists(db));
    // The installed database must have as many zhu columns as one built directly from kv.sql. The
    // lambda is called on the spot to build that reference.
    QCOMPARE(zhuColumns(db).size(), zhuColumns([&] {
                 const QString ref = tmp.filePath(QStringLiteral("ref.mdb"));
                 createDatabaseFromSchema(kStation + QStringLiteral("kv.sql"), ref);
                 return ref;
             }()).size());
    QCOMPARE(fileBytes(dir + QStringLiteral("/examstation")), fileBytes(program));
    QVERIFY(QFileInfo(dir + QStringLiteral("/examstation")).isExecutable());
    const QString setIni = dir + QStringLiteral("/set_info/set.ini");
    QCOMPARE(fileBytes(setIni), fileBytes(kStation + QStringLiteral("set_info/set.ini")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/rpt_template/内镜报告.ini")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/line/qm/签名.jpg")));
    // The schema source is used to build the database but is not left in the station.
    QVERIFY(!QFile::exists(dir + QStringLiteral("/kv.sql")));

    // The station works for a while: a record, a changed setting, a lost template.
    QCOMPARE(scalar(db, QStringLiteral("INSERT INTO zhu (标识号, 姓名) VALUES (7, '张三') RETURNING 标识号")),
             QStringLiteral("7"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM zhu")), QStringLiteral("1"));
    {
        QFile f(setIni);
        QVERIFY(f.open(QIODevice::Append));
        // The appended section keeps CR LF line ends, matching the rest of the settings file.
        f.write("[marker]\r\nvalue=kept\r\n");
    }
    // Snapshot of the changed settings; the second run must leave these exact bytes.
    const QByteArray operatorSettings = fileBytes(setIni);
    // The removed template must come back from the second run.
    QVERIFY(QFile::remove(dir + QStringLiteral("/rpt_template/标准图文报告.ini")));

    // A second run over the same folder must keep the record and the settings, and restore the
    // missing template.
    err = run();
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(scalar(db, QStringLiteral("SELECT 姓名 FROM zhu WHERE 标识号 = 7")), QStringLiteral("张三"));
    QCOMPARE(fileBytes(setIni), operatorSettings);
    QVERIFY(QFile::exists(dir + QStringLiteral("/rpt_template/标准图文报告.ini")));
}

// The throw-away station of every other test is made from these files.
void TestStation::fixture()
{
    // The fixture builds its station from the same installation files; the zhu table must start
    // empty.
    StationFixture f;
    QVERIFY(f.isValid());
    QVERIFY(QFile::exists(f.setIni()));
    QVERIFY(QFile::exists(f.path(QStringLiteral("rpt_template/内镜报告.ini"))));
    QCOMPARE(scalar(f.dbPath(), QStringLiteral("SELECT count(*) FROM zhu")), QStringLiteral("0"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
