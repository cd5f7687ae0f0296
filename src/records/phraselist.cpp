/*
 * Builds the paths of the phrase list files under set_info, checks names that are about to become
 * list file names, creates the list folders, and reads and writes list files through the GBK
 * helpers. Reading gives either one CR LF joined text for the settings windows or the raw lines
 * for pick lists. Writing goes through writePhraseLibrary and tells the operator when it fails.
 * w_fieldlist checks its caption with listNameUsable before it writes.
 */
#include "records/phraselist.h"

#include "model/appstate.h"
#include "model/phraselibrary.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFileInfo>

namespace records {

namespace {

// Every list path is under set_info/bg_info/. An empty relative path gives the folder itself,
// which makeListFolders creates first.
QString bgInfo(const QString &relative)
{
    return appPath(QStringLiteral("set_info/bg_info/") + relative);
}

} // namespace

// The column name goes into the file name unchanged, so column 科别 gives field_list/科别.flt. No
// check on the name is made here.
QString fieldListPath(const QString &column)
{
    return bgInfo(QStringLiteral("field_list/") + column + QStringLiteral(".flt"));
}

QString danListPath(const QString &id)
{
    return bgInfo(QStringLiteral("dan_list/") + id + QStringLiteral(".flt"));
}

QString doctorListPath(const QString &department)
{
    return bgInfo(QStringLiteral("field_list/yslist/") + department + QStringLiteral(".flt"));
}

QString oldListPath(const QString &name)
{
    return appPath(QStringLiteral("set_info/") + name + QStringLiteral(".flt"));
}

// Only an exact match counts: a caption with a trailing colon or spaces is not a doctor column.
bool isDoctorColumn(const QString &column)
{
    static const QStringList names = {QStringLiteral("送诊医师"), QStringLiteral("送诊医生"), QStringLiteral("送检医师"),
                                      QStringLiteral("送检医生")};
    return names.contains(column);
}

bool isDepartmentColumn(const QString &column)
{
    static const QStringList names = {QStringLiteral("科别"), QStringLiteral("送诊科室"), QStringLiteral("病区")};
    return names.contains(column);
}

// The empty entry stands for bg_info itself and comes first, because QDir::mkdir makes only the
// last level. yslist comes after field_list for the same reason. A failed mkdir is not reported.
void makeListFolders(bool doctors)
{
    QStringList folders{QString(), QStringLiteral("dan_list"), QStringLiteral("field_list")};
    if (doctors)
        folders << QStringLiteral("field_list/yslist");
    for (const QString &f : folders) {
        const QString path = bgInfo(f);
        if (!QFileInfo(path).isDir())
            QDir().mkdir(path);
    }
}

bool listNameUsable(const QString &name)
{
    // The trim is used only for the emptiness test, so a name with spaces around it is still
    // accepted as it stands.
    if (name.trimmed().isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        // Codes below 0x20 and DEL are tested directly, and Other_Control catches the remaining
        // control characters.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    }
    // The length check includes the .flt suffix, since that is the file name actually created.
    return gbkCanEncode(name) && fitsFileName(name + QStringLiteral(".flt"));
}

QString listNameRefusal(const QString &name)
{
    return QStringLiteral("“%1”不能用作内容文件的名称（不能太长，不能含有路径符号、“..”、控制字符或无法保存的字符），内容没有保存。")
        .arg(name);
}

QString readPhraseText(const QString &path)
{
    QString text;
    // While text is still empty, a line replaces it, so leading empty lines drop out. For example,
    // lines "", "", "a", "", "b" give "a\r\n\r\nb". Empty lines after the first entry stay.
    for (const QString &line : readGbkLines(path)) {
        if (text.isEmpty())
            text = line;
        else
            text += QStringLiteral("\r\n") + line;
    }
    return text;
}

QStringList readPhraseLines(const QString &path)
{
    return readGbkLines(path);
}

bool writePhraseList(const QString &path, const QString &text)
{
    // The same file as a phrase library: GBK, CR LF between lines, written aside. A reader
    // takes a last line end as the end of the last entry, so a text that ends in an empty
    // entry gets one more, or that entry would be lost at every save.
    const bool emptyLast = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
    // For example, "a\r\nb\r\n" is written as "a\r\nb\r\n\r\n", so the empty last entry survives
    // the next read.
    if (writePhraseLibrary(path, emptyLast ? text + QStringLiteral("\r\n") : text))
        return true;
    msgbox(QStringLiteral("内容没有保存：无法写入 %1").arg(QDir::toNativeSeparators(path)), MB_OK, MB_EXCLAMATION,
           QStringLiteral("注意:"));
    return false;
}

} // namespace records
