// Jet SQL → SQLite. The station builds its statements as Jet text (# date literals,
// "delete * from", SELECT … INTO, TOP n, [names], Chinese column names); this turns one
// statement into SQLite's dialect token by token, so text inside string literals is never
// touched.
#include "platform/jetsql.h"
#include "platform/db.h"
#include "platform/util.h"

#include <QRegularExpression>
#include <QVector>

#include <cmath>
#include <sqlite3.h>

namespace {

enum class Kind { Space, Word, Ident, Str, DStr, Date, Num, Punct, Raw };

// Token kinds from tokenize: Space is a run of blanks, Word a bare name or keyword, Ident a
// [bracketed] name, Str and DStr single- and double-quoted literals, Date a #…# literal, Num a
// number, Punct an operator or sign, and Raw the unterminated rest of the statement, which is kept
// as written.
struct Tok {
    Kind kind;
    QString text;   // Word/Num/Punct/Space/Raw: as written; Ident/Str/DStr/Date: the inside
};

// Any code unit at or above 0x80 starts a word, so a Chinese column name is read as one Word and
// not as punctuation. translate later quotes such words with quoteIdent.
bool isWordStart(QChar c)
{
    return c.unicode() >= 0x80 || c.isLetter() || c == QLatin1Char('_');
}

// Digits and '$' may continue a word but cannot start one, so "2x" is read as the Num "2" followed
// by the Word "x".
bool isWordChar(QChar c)
{
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Reads a quoted run starting at s[i] == q; doubled q inside stands for one q.
bool readQuoted(const QString &s, int &i, QChar q, QString *inside)
{
    // On success, i moves just past the closing quote and inside holds the unescaped text. For
    // example, 'it''s' gives it's. With no closing quote the function returns false and leaves i
    // and inside unchanged.
    QString v;
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                v += q;
                j += 2;
                continue;
            }
            *inside = v;
            i = j + 1;
            return true;
        }
        v += s[j++];
    }
    return false;
}

// Reads left to right, and every branch consumes at least one character, so the loop ends. An
// unclosed quote, bracket or # turns the whole remainder into one Raw token, which translate
// leaves untouched.
QVector<Tok> tokenize(const QString &s)
{
    QVector<Tok> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace())
                ++j;
            out.push_back({Kind::Space, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString inside;
            int j = i;
            if (readQuoted(s, j, c, &inside)) {
                out.push_back({c == QLatin1Char('\'') ? Kind::Str : Kind::DStr, inside});
                i = j;
            } else {
                out.push_back({Kind::Raw, s.mid(i)});
                i = n;
            }
        } else if (c == QLatin1Char('[') || c == QLatin1Char('#')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('#');
            // Brackets and # literals have no escape: the first matching closer ends them. So
            // "[a]]" gives the Ident "a" followed by a Punct "]".
            const int j = s.indexOf(close, i + 1);
            if (j < 0) {
                out.push_back({Kind::Raw, s.mid(i)});
                i = n;
            } else {
                out.push_back({c == QLatin1Char('[') ? Kind::Ident : Kind::Date, s.mid(i + 1, j - i - 1)});
                i = j + 1;
            }
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            // The exponent is taken only when a digit follows the e and its optional sign.
            // "1.5E-3" is one token, while "2e" is the Num "2" followed by the Word "e".
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            out.push_back({Kind::Num, s.mid(i, j - i)});
            i = j;
        } else if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(s[j]))
                ++j;
            out.push_back({Kind::Word, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators are matched before single characters, so "<>" is one Punct
            // that isComparison can recognise. Anything else, including "&", "(" and ";", becomes
            // a one-character Punct.
            static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("!="), QStringLiteral("||")};
            const QString pair = s.mid(i, 2);
            if (two.contains(pair)) {
                out.push_back({Kind::Punct, pair});
                i += 2;
            } else {
                out.push_back({Kind::Punct, QString(c)});
                ++i;
            }
        }
    }
    return out;
}

// Case-insensitive keyword test. Only Word tokens match, so a bracketed [select] is never taken
// for a keyword.
bool isWord(const Tok &t, const char *upper)
{
    return t.kind == Kind::Word && t.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Tok &t, const char *p)
{
    return t.kind == Kind::Punct && t.text == QLatin1String(p);
}

bool hasNonAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

// Builds a single-quoted SQLite literal and doubles any quote inside it, so it's becomes 'it''s'.
QString sqlString(const QString &v)
{
    QString r = v;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// A date value for the SQLite text. Stored dates are text, written with a time or as the date
// alone ("2015-03-04" sorts before "2015-03-04 00:00:00"): a midnight that is the lower bound
// of >= or the upper bound of < is written as the date alone, so both stored forms of that
// day fall on the same side of it.
QString dateValue(const QDateTime &dt, bool dayBound)
{
    // Stored dates compare as text. For example, "x >= #2015-03-04#" gives x >= '2015-03-04', and
    // both '2015-03-04' and '2015-03-04 00:00:00' are >= that value. Any time other than midnight
    // keeps the full 'yyyy-MM-dd HH:mm:ss' form.
    if (dayBound && dt.time() == QTime(0, 0))
        return sqlString(dt.date().toString(QStringLiteral("yyyy-MM-dd")));
    return sqlString(jetDateText(dt));
}

// Jet function name → SQLite function name (the jet_* ones are registered on every connection).
QString mappedFunction(const QString &name)
{
    // The lookup uses the upper-cased name, so year, Year and YEAR all map. translate asks only
    // for words followed by "(". An unlisted name yields "", and the word is kept as written.
    static const QHash<QString, QString> map = {
        {QStringLiteral("YEAR"), QStringLiteral("jet_year")},
        {QStringLiteral("MONTH"), QStringLiteral("jet_month")},
        {QStringLiteral("DAY"), QStringLiteral("jet_day")},
        {QStringLiteral("NOW"), QStringLiteral("jet_now")},
        {QStringLiteral("DATE"), QStringLiteral("jet_date")},
        {QStringLiteral("FORMAT"), QStringLiteral("jet_format")},
        {QStringLiteral("VAL"), QStringLiteral("jet_val")},
        {QStringLiteral("LEFT"), QStringLiteral("jet_left")},
        {QStringLiteral("RIGHT"), QStringLiteral("jet_right")},
        {QStringLiteral("MID"), QStringLiteral("jet_mid")},
        {QStringLiteral("LEN"), QStringLiteral("length")},
        {QStringLiteral("IIF"), QStringLiteral("iif")},
        {QStringLiteral("UCASE"), QStringLiteral("upper")},
        {QStringLiteral("LCASE"), QStringLiteral("lower")},
    };
    return map.value(name.toUpper());
}

struct Analysis {
    QVector<int> sig;        // indexes of the non-space tokens
    QVector<int> depth;      // paren depth of each token (a '(' has the outer depth)
};

// Marks each token with its parenthesis depth and lists the non-space tokens in a single pass. For
// example, "f(a)" gives depths 0,0,1,0: both brackets get the outer depth. A stray ")" cannot take
// the depth below zero.
Analysis analyse(const QVector<Tok> &toks)
{
    Analysis a;
    a.depth.resize(toks.size());
    int d = 0;
    for (int i = 0; i < toks.size(); ++i) {
        if (isPunct(toks[i], ")") && d > 0)
            --d;
        a.depth[i] = d;
        if (isPunct(toks[i], "("))
            ++d;
        if (toks[i].kind != Kind::Space)
            a.sig.push_back(i);
    }
    return a;
}

// Position in a.sig of token index i.
int sigPos(const Analysis &a, int tokIndex)
{
    // a.sig is ascending, so a binary search finds the index. For a Space token the result is the
    // position of the next significant token.
    return int(std::lower_bound(a.sig.begin(), a.sig.end(), tokIndex) - a.sig.begin());
}

bool isComparison(const Tok &t)
{
    if (t.kind != Kind::Punct)
        return false;
    static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                    QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("!=")};
    return ops.contains(t.text);
}

QString identName(const Tok &t)
{
    // Returns the name of a Word or [Ident] in lower case, or "" for any other token. translate
    // looks the result up in options.dateColumns, so only lower-case entries there can ever match.
    return (t.kind == Kind::Word || t.kind == Kind::Ident) ? t.text.toLower() : QString();
}

// The single table of a plain SELECT (no join, grouping, aggregate or DISTINCT), else "".
QString singleTable(const QVector<Tok> &toks, const Analysis &a)
{
    if (a.sig.isEmpty() || !isWord(toks[a.sig[0]], "SELECT"))
        return QString();
    int fromPos = -1;
    // Scans every significant token, including those inside parentheses, so a DISTINCT or an
    // aggregate call in a subquery also refuses the statement. FROM counts only at depth 0.
    for (int p = 1; p < a.sig.size(); ++p) {
        const int i = a.sig[p];
        const Tok &t = toks[i];
        if (t.kind == Kind::Word) {
            static const char *refuse[] = {"DISTINCT", "GROUP", "HAVING", "UNION", "JOIN", "INTO",
                                           "EXCEPT", "INTERSECT", "INNER", "OUTER", "CROSS", "NATURAL"};
            for (const char *r : refuse)
                if (isWord(t, r))
                    return QString();
            static const char *aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "FIRST", "LAST"};
            // An aggregate name refuses the statement only when "(" follows it, so a column that
            // happens to be called count does not.
            if (p + 1 < a.sig.size() && isPunct(toks[a.sig[p + 1]], "("))
                for (const char *g : aggregates)
                    if (isWord(t, g))
                        return QString();
            if (fromPos < 0 && a.depth[i] == 0 && isWord(t, "FROM"))
                fromPos = p;
        }
    }
    // The table must be a single name right after FROM, followed by nothing or by WHERE, ORDER,
    // LIMIT or ";". "SELECT a FROM t WHERE b=1" gives "t"; "SELECT a FROM t x" and "FROM t, u"
    // give "".
    if (fromPos < 0 || fromPos + 1 >= a.sig.size())
        return QString();
    const Tok &table = toks[a.sig[fromPos + 1]];
    if (table.kind != Kind::Word && table.kind != Kind::Ident)
        return QString();
    if (fromPos + 2 < a.sig.size()) {
        const Tok &next = toks[a.sig[fromPos + 2]];
        if (!isWord(next, "WHERE") && !isWord(next, "ORDER") && !isWord(next, "LIMIT") && !isPunct(next, ";"))
            return QString();
    }
    return table.text;
}

// Position in a.sig of the INTO of a top-level SELECT … INTO, or -1.
int selectIntoPos(const QVector<Tok> &toks, const Analysis &a)
{
    // Only an INTO at depth 0 that comes before the top-level FROM counts, and a name must follow
    // it. The loop starts at 1, so a valid result is never 0.
    if (a.sig.isEmpty() || !isWord(toks[a.sig[0]], "SELECT"))
        return -1;
    for (int p = 1; p + 1 < a.sig.size(); ++p) {
        const int i = a.sig[p];
        if (a.depth[i] != 0)
            continue;
        if (isWord(toks[i], "FROM"))
            return -1;
        if (isWord(toks[i], "INTO")) {
            const Tok &target = toks[a.sig[p + 1]];
            return (target.kind == Kind::Word || target.kind == Kind::Ident) ? p : -1;
        }
    }
    return -1;
}

QString emitTokens(const QVector<Tok> &toks, const QVector<QString> &out)
{
    QString r;
    for (int i = 0; i < toks.size(); ++i)
        r += out[i];
    return r;
}

} // namespace

namespace jetsql {

// Wraps the name in backquotes and doubles any backquote inside it, so a`b becomes `a``b`.
QString quoteIdent(const QString &name)
{
    // Not "name": SQLite takes a double-quoted name that is no column as a text literal, so a
    // misspelt column would run and compare a constant instead of failing.
    QString n = name;
    n.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// Works in three passes. The first gives every token its default SQLite text. The second applies
// rewrites that depend on the neighbouring significant tokens. The third applies the
// statement-wide SELECT … INTO or rowid change. Each token's output stays at the token's index in
// out, so rewrites only replace or clear entries and the rest of the spacing survives.
Translation translate(const QString &jetSql, const Options &options)
{
    const QVector<Tok> toks = tokenize(jetSql);
    const Analysis a = analyse(toks);
    QVector<QString> out(toks.size());
    QVector<QString> after(toks.size());   // text emitted right after a token

    // Default form of every token.
    for (int i = 0; i < toks.size(); ++i) {
        const Tok &t = toks[i];
        switch (t.kind) {
        case Kind::Space:
        case Kind::Num:
        case Kind::Raw:
            out[i] = t.text;
            break;
        case Kind::Punct:
            // Jet's & concatenation becomes SQLite's ||.
            out[i] = t.text == QLatin1String("&") ? QStringLiteral("||") : t.text;
            break;
        case Kind::Ident:
            out[i] = quoteIdent(t.text);
            break;
        case Kind::Str:
        case Kind::DStr:
            out[i] = sqlString(t.text);
            break;
        case Kind::Date: {
            const QDateTime dt = jetParseDate(t.text);
            // A literal without a day (nothing, or a time alone) stays as written, so the
            // statement is refused.
            static const QRegularExpression daySep(QStringLiteral("\\d[-/.年]"));
            const bool day = dt.isValid() && t.text.contains(daySep);
            // For example, #3/4/2015# becomes '2015-03-04 00:00:00'. #12:30# parses, but the day
            // test fails, so it stays #12:30#.
            out[i] = day ? sqlString(jetDateText(dt)) : QLatin1Char('#') + t.text + QLatin1Char('#');
            break;
        }
        case Kind::Word: {
            // A word counts as a call when the next significant token is "(", so blanks between
            // the name and the bracket are allowed. A column named Year with no bracket after it
            // keeps its name.
            const int p = sigPos(a, i);
            const bool call = p + 1 < a.sig.size() && isPunct(toks[a.sig[p + 1]], "(");
            const QString fn = call ? mappedFunction(t.text) : QString();
            if (!fn.isEmpty())
                out[i] = fn;
            else if (hasNonAscii(t.text))
                out[i] = quoteIdent(t.text);
            else
                out[i] = t.text;
            break;
        }
        }
    }

    // p walks the significant tokens; prev and next are its neighbours with blanks skipped.
    for (int p = 0; p < a.sig.size(); ++p) {
        const int i = a.sig[p];
        const Tok &t = toks[i];
        const Tok *prev = p > 0 ? &toks[a.sig[p - 1]] : nullptr;

        // "delete * from" → "delete from"
        if (p == 1 && isPunct(t, "*") && isWord(*prev, "DELETE")) {
            out[i].clear();
            if (i + 1 < toks.size() && toks[i + 1].kind == Kind::Space)
                out[i + 1].clear();
        }

        // Jet's * wildcard inside a LIKE pattern.
        if ((t.kind == Kind::Str || t.kind == Kind::DStr) && prev && isWord(*prev, "LIKE")) {
            QString v = t.text;
            v.replace(QLatin1Char('*'), QLatin1Char('%'));
            out[i] = sqlString(v);
        }

        // A date bound: "x >= d", "x < d", "d <= x", "d > x".
        const Tok *next = p + 1 < a.sig.size() ? &toks[a.sig[p + 1]] : nullptr;
        // True when the date is the lower bound of >= or the upper bound of <, written either way
        // round. For example, in "#2015-03-04# > x" the next token is ">", which is the same as x
        // < date.
        const bool dayBound = (prev && (isPunct(*prev, ">=") || isPunct(*prev, "<")))
            || (next && (isPunct(*next, "<=") || isPunct(*next, ">")));
        if (t.kind == Kind::Date && dayBound) {
            const QDateTime dt = jetParseDate(t.text);
            // Only a literal that the first pass turned into a quoted date is rewritten. A literal
            // left as #…# stays, and the statement is refused.
            if (out[i].startsWith(QLatin1Char('\'')) && dt.isValid())
                out[i] = dateValue(dt, true);
        }

        // A text literal compared with a date column is read as a date.
        if ((t.kind == Kind::Str || t.kind == Kind::DStr) && !options.dateColumns.isEmpty() && prev) {
            // The four checks cover "col op 'lit'", "'lit' op col", "col BETWEEN 'lit'" and "col
            // BETWEEN x AND 'lit'". With d among the date columns, "d >= '2015/3/4'" becomes d >=
            // '2015-03-04'. A literal that does not parse stays plain text.
            bool dateContext = false;
            if (isComparison(*prev) && p >= 2)
                dateContext = options.dateColumns.contains(identName(toks[a.sig[p - 2]]));
            if (!dateContext && p + 2 < a.sig.size() && isComparison(toks[a.sig[p + 1]]))
                dateContext = options.dateColumns.contains(identName(toks[a.sig[p + 2]]));
            if (!dateContext && isWord(*prev, "BETWEEN") && p >= 2)
                dateContext = options.dateColumns.contains(identName(toks[a.sig[p - 2]]));
            if (!dateContext && isWord(*prev, "AND") && p >= 4 && isWord(toks[a.sig[p - 3]], "BETWEEN"))
                dateContext = options.dateColumns.contains(identName(toks[a.sig[p - 4]]));
            if (dateContext) {
                const QDateTime dt = jetParseDate(t.text);
                if (dt.isValid())
                    out[i] = dateValue(dt, dayBound);
            }
        }

        // SELECT [DISTINCT] TOP n → … LIMIT n at the end of that SELECT.
        if (isWord(t, "TOP") && prev && (isWord(*prev, "SELECT") || isWord(*prev, "DISTINCT") || isWord(*prev, "ALL"))
            && p + 1 < a.sig.size() && toks[a.sig[p + 1]].kind == Kind::Num) {
            // TOP, its number and the blank after each are removed. " LIMIT n" is then appended
            // after the last significant token of the same SELECT. For example, "SELECT TOP 5 a
            // FROM t;" becomes "SELECT a FROM t LIMIT 5;".
            const int numIndex = a.sig[p + 1];
            const QString limit = QStringLiteral(" LIMIT ") + toks[numIndex].text;
            out[i].clear();
            out[numIndex].clear();
            if (i + 1 < toks.size() && toks[i + 1].kind == Kind::Space)
                out[i + 1].clear();
            if (numIndex + 1 < toks.size() && toks[numIndex + 1].kind == Kind::Space)
                out[numIndex + 1].clear();
            const int d = a.depth[i];
            int end = -1;   // last significant token of this SELECT
            for (int q = p + 2; q < a.sig.size(); ++q) {
                const int k = a.sig[q];
                // A ")" carries the outer depth, so a depth below d means it closes the
                // parenthesis that encloses this SELECT, and the search stops there.
                if (isPunct(toks[k], ")") && a.depth[k] < d)
                    break;
                if (isPunct(toks[k], ";") && a.depth[k] == d)
                    break;
                end = k;
            }
            if (end >= 0)
                after[end] += limit;
        }
    }

    Translation tr;
    const int intoPos = selectIntoPos(toks, a);
    if (intoPos > 0) {
        // Without the schema at hand the target loses the declared types; Recordset::open
        // creates the table itself from the source's column definitions.
        const int intoIndex = a.sig[intoPos];
        const int targetIndex = a.sig[intoPos + 1];
        const Tok &target = toks[targetIndex];
        // "SELECT a INTO t FROM s" becomes "CREATE TABLE `t` AS SELECT a FROM s". INTO, the target
        // and the blank after each are cleared.
        out[a.sig[0]] = QStringLiteral("CREATE TABLE ") + quoteIdent(target.text) + QStringLiteral(" AS ") + out[a.sig[0]];
        out[intoIndex].clear();
        out[targetIndex].clear();
        if (intoIndex + 1 < toks.size() && toks[intoIndex + 1].kind == Kind::Space)
            out[intoIndex + 1].clear();
        if (targetIndex + 1 < toks.size() && toks[targetIndex + 1].kind == Kind::Space)
            out[targetIndex + 1].clear();
    } else if (options.addRowid) {
        const QString table = singleTable(toks, a);
        if (!table.isEmpty()) {
            // The rowid goes right after the SELECT keyword, making it the first result column
            // under the kRowidColumn name. For example, "SELECT a FROM t" becomes "SELECT
            // <rowidName> AS <kRowidColumn>, a FROM t". rowidAdded and baseTable record the change
            // and the table.
            out[a.sig[0]] += QLatin1Char(' ') + options.rowidName + QStringLiteral(" AS ") + QLatin1String(kRowidColumn) + QLatin1Char(',');
            tr.rowidAdded = true;
            tr.baseTable = table;
        }
    }

    for (int i = 0; i < toks.size(); ++i)
        out[i] += after[i];
    tr.sql = emitTokens(toks, out);
    return tr;
}

// Returns false, leaving target and selectJet untouched, when the statement has no usable SELECT …
// INTO. Otherwise it removes INTO through the target name and puts brackets, quotes and #…# back
// in Jet form. "SELECT a INTO t FROM s" gives t and "SELECT a  FROM s", with two blanks left.
bool splitSelectInto(const QString &jetSql, QString *target, QString *selectJet)
{
    const QVector<Tok> toks = tokenize(jetSql);
    const Analysis a = analyse(toks);
    const int p = selectIntoPos(toks, a);
    if (p < 0)
        return false;
    const int intoIndex = a.sig[p];
    const int targetIndex = a.sig[p + 1];
    if (target)
        *target = toks[targetIndex].text;
    if (selectJet) {
        QString r;
        for (int i = 0; i < toks.size(); ++i) {
            if (i >= intoIndex && i <= targetIndex)
                continue;
            const Tok &t = toks[i];
            switch (t.kind) {
            case Kind::Ident: r += QLatin1Char('[') + t.text + QLatin1Char(']'); break;
            case Kind::Str: r += sqlString(t.text); break;
            case Kind::DStr: {
                QString v = t.text;
                v.replace(QLatin1Char('"'), QLatin1String("\"\""));
                r += QLatin1Char('"') + v + QLatin1Char('"');
                break;
            }
            case Kind::Date: r += QLatin1Char('#') + t.text + QLatin1Char('#'); break;
            default: r += t.text; break;
            }
        }
        *selectJet = r;
    }
    return true;
}

// Lists every Word and bracketed name in order, keywords and function names included, with
// duplicates kept. Text inside literals never appears.
QStringList identifiers(const QString &jetSql)
{
    QStringList r;
    for (const Tok &t : tokenize(jetSql))
        if (t.kind == Kind::Word || t.kind == Kind::Ident)
            r << t.text;
    return r;
}

// Mimics Jet's Val(). It first drops spaces, tabs and newlines anywhere, so "1 2" reads as 12. It
// then reads the longest leading number. For example, " 12.5abc" gives 12.5, "1d2" gives 100, and
// "abc" gives 0.
double val(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    // &H reads hexadecimal and &O octal, stopping at the first character that is not a digit of
    // that base, or after 22 digits. "&HFFFF" gives -1, "&H0000FFFF" gives 65535 (too many digits
    // for 16-bit), and "&HFFFFFFFF" gives -1. Any other letter after & gives 0.
    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar k = s[1].toUpper();
        const int base = k == QLatin1Char('H') ? 16 : k == QLatin1Char('O') ? 8 : 0;
        if (base) {
            int j = 2;
            quint64 v = 0;
            while (j < s.size() && j < 2 + 22) {
                const char c = s[j].toLower().toLatin1();
                // 99 stands for "not a digit" and is above any base, so it ends the number; '8'
                // and '9' end an octal number the same way.
                const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
                if (digit >= base)
                    break;
                v = v * base + quint64(digit);
                ++j;
            }
            // Short hexadecimal and octal numbers are 16-bit, longer ones 32-bit, both signed.
            if (v <= 0xFFFF && j - 2 <= (base == 16 ? 4 : 6))
                return double(qint16(quint16(v)));
            return double(qint32(quint32(v)));
        }
        return 0;
    }
    int j = 0;
    QString num;
    // Takes one optional sign, then ASCII digits with at most one point. A second point ends the
    // number, so "1.2.3" gives 1.2.
    if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
        num += s[j++];
    bool digits = false, point = false;
    while (j < s.size()) {
        if (s[j].isDigit() && s[j].unicode() < 0x80) {
            num += s[j++];
            digits = true;
        } else if (s[j] == QLatin1Char('.') && !point) {
            num += s[j++];
            point = true;
        } else {
            break;
        }
    }
    // A bare sign or point, such as "-" or ".", has no digits and gives 0.
    if (!digits)
        return 0;
    // D is taken as an exponent marker like E. An exponent without digits is dropped, so "2e" and
    // "2e+" both give 2.
    if (j < s.size() && QStringLiteral("eEdD").contains(s[j])) {
        int k = j + 1;
        QString e = QStringLiteral("e");
        if (k < s.size() && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
            e += s[k++];
        bool expDigits = false;
        while (k < s.size() && s[k].isDigit() && s[k].unicode() < 0x80) {
            e += s[k++];
            expDigits = true;
        }
        if (expDigits)
            num += e;
    }
    return num.toDouble();
}

// ---- SQL functions standing in for Jet's ----

namespace {

// Reads the value as UTF-8 text, sized by its byte count, which is asked for after the text so
// numbers are measured in their text form too. SQL NULL gives a null QString.
QString argText(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is freed when this
    // function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Part 0 is the year, 1 the month and 2 the day. NULL, or text that does not parse as a date,
// gives NULL. For example, jet_month('2015-03-04 10:00:00') gives 3.
template <int Part>
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = jetParseDate(argText(argv[0]));
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate d = dt.date();
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

// Reads the clock, so it is registered without SQLITE_DETERMINISTIC.
void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, jetDateText(QDateTime::currentDateTime()));
}

// Gives today at midnight, in the form 'yyyy-MM-dd 00:00:00'.
void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, jetDateText(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // jet_val(NULL) stays NULL rather than 0. A number argument arrives as its text and goes
    // through val.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, jetsql::val(argText(argv[0])));
}

void fnLeftRight(sqlite3_context *ctx, sqlite3_value **argv, bool left)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    // A negative count becomes 0, so jet_left('abc', -1) is ''. Counts are in UTF-16 code units.
    const int n = qMax(0, sqlite3_value_int(argv[1]));
    resultText(ctx, left ? s.left(n) : s.right(n));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv) { fnLeftRight(ctx, argv, true); }
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv) { fnLeftRight(ctx, argv, false); }

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    // The start is 1-based and raised to at least 1. Without a third argument the length is -1,
    // which QString::mid takes as "to the end". For example, jet_mid('abcdef', 2, 3) gives 'bcd'.
    const int start = qMax(1, sqlite3_value_int(argv[1]));
    const int len = argc > 2 ? qMax(0, sqlite3_value_int(argv[2])) : -1;
    resultText(ctx, s.mid(start - 1, len));
}

// Format() of a date with the classic pattern letters (yyyy, mm, dd, hh, nn, ss); any other
// value comes back as its text.
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = argText(argv[0]);
    // With one argument, or for text that does not parse as a date, the value comes back unchanged
    // as text.
    const QDateTime dt = argc > 1 ? jetParseDate(text) : QDateTime();
    if (!dt.isValid()) {
        resultText(ctx, text);
        return;
    }
    QString pattern = argText(argv[1]);
    QString qt;
    // Letters are matched case-insensitively: m (month) becomes M, n (minute) becomes m, h becomes
    // 24-hour H, and y, d, s are kept in lower case. Any other letter is quoted so that it prints
    // literally. For example, "yyyy-mm-dd hh:nn" becomes "yyyy-MM-dd HH:mm".
    for (QChar c : pattern) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('m'))
            qt += QLatin1Char('M');
        else if (l == QLatin1Char('n'))
            qt += QLatin1Char('m');
        else if (l == QLatin1Char('h'))
            qt += QLatin1Char('H');
        else if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('s'))
            qt += l;
        else if (c.isLetter())
            qt += QLatin1Char('\'') + QString(c) + QLatin1Char('\'');
        else
            qt += c;
    }
    resultText(ctx, dt.toString(qt));
}

} // namespace

// A null connection is ignored. jet_mid and jet_format are each registered for two argument counts
// that share one handler, which reads argc.
void registerFunctions(sqlite3 *db)
{
    if (!db)
        return;
    // Only jet_now and jet_date depend on the clock; they are the two functions registered without
    // this flag.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "jet_year", 1, det, nullptr, fnDatePart<0>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_month", 1, det, nullptr, fnDatePart<1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_day", 1, det, nullptr, fnDatePart<2>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_now", 0, SQLITE_UTF8, nullptr, fnNow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_date", 0, SQLITE_UTF8, nullptr, fnDate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_val", 1, det, nullptr, fnVal, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_left", 2, det, nullptr, fnLeft, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_right", 2, det, nullptr, fnRight, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_mid", 2, det, nullptr, fnMid, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_mid", 3, det, nullptr, fnMid, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_format", 2, det, nullptr, fnFormat, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_format", 1, det, nullptr, fnFormat, nullptr, nullptr, nullptr);
}

} // namespace jetsql

// ---- public helpers of db.h that belong to the dialect ----

QString jetToSqlite(const QString &jetSql)
{
    // Uses the default options, so no rowid column and no date columns, and keeps only the SQL
    // text.
    return jetsql::translate(jetSql).sql;
}

QString sqlQuote(const QString &text)
{
    return sqlString(text);
}

QString sqlNumber(const QString &text)
{
    // Accepts only a plain decimal with an optional sign, after trimming: "12", "-3." and ".5"
    // pass. "1e3", "&H10" and "" do not, and for those the result is "".
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    return re.match(t).hasMatch() ? t : QString();
}

QString jetDateText(const QDateTime &dt)
{
    // A fixed-width form that sorts as text in date order, which the date bounds in translate
    // depend on.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime jetParseDate(const QString &text)
{
    // simplified() collapses inner runs of blanks into one, so the patterns only need to allow
    // single optional spaces.
    const QString s = text.simplified();
    if (s.isEmpty())
        return QDateTime();
    static const QString timePart = QStringLiteral(
        "(?:[T ]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)? ?(AM|PM|上午|下午)?)?$");
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,4}) ?([-/.]) ?(\\d{1,2}) ?\\2 ?(\\d{1,4})") + timePart,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chinese(
        QStringLiteral("^(\\d{4}) ?年 ?(\\d{1,2}) ?月 ?(\\d{1,2}) ?日?") + timePart,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))? ?(AM|PM|上午|下午)?$"),
        QRegularExpression::CaseInsensitiveOption);

    int y = 0, m = 0, d = 0, timeGroup = 0;
    QRegularExpressionMatch match = numeric.match(s);
    if (match.hasMatch()) {
        const QString a = match.captured(1), b = match.captured(3), c = match.captured(4);
        // The year comes first when the first field has three or more digits or is above 31, so
        // "2015-03-04" gives 2015-03-04. Otherwise the month comes first, with two-digit years
        // windowed: "3/4/15" gives 2015-03-04 and "3/4/45" gives 1945-03-04.
        if (a.size() >= 3 || a.toInt() > 31) {
            y = a.toInt(); m = b.toInt(); d = c.toInt();
            if (c.size() > 2)
                return QDateTime();
        } else {
            // Month first, as Jet reads #3/4/2015#.
            m = a.toInt(); d = b.toInt(); y = c.toInt();
            if (c.size() <= 2)
                y += y < 30 ? 2000 : 1900;
        }
        timeGroup = 5;
    } else if ((match = chinese.match(s)).hasMatch()) {
        y = match.captured(1).toInt(); m = match.captured(2).toInt(); d = match.captured(3).toInt();
        timeGroup = 4;
    } else if ((match = timeOnly.match(s)).hasMatch()) {
        // A time alone is placed on Jet's zero day.
        y = 1899; m = 12; d = 30;
        timeGroup = 1;
    } else {
        return QDateTime();
    }
    const QDate date(y, m, d);
    if (!storableDate(date))
        return QDateTime();
    // Time groups that did not match capture "", and toInt gives 0 for them, so a date alone means
    // midnight.
    int hh = match.captured(timeGroup).toInt();
    const int mm = match.captured(timeGroup + 1).toInt();
    const int ss = match.captured(timeGroup + 2).toInt();
    const QString ampm = match.captured(timeGroup + 3).toUpper();
    // With a marker the hour must be 1–12; 上午 reads as AM and 下午 as PM. So 12 AM gives 0, 12 PM
    // gives 12, 3 PM gives 15, and 13 PM is refused.
    if (!ampm.isEmpty()) {
        if (hh < 1 || hh > 12)
            return QDateTime();
        const bool pm = ampm == QLatin1String("PM") || ampm == QStringLiteral("下午");
        hh = (hh % 12) + (pm ? 12 : 0);
    }
    const QTime time(hh, mm, ss);
    // Out-of-range parts, such as 25:00 or a minute of 60, give an invalid QTime and so no date.
    if (!time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

FieldKind fieldKindOf(const QString &declaredType)
{
    // Only the word before "(" counts, and case is ignored. So "varchar(50)" gives Text and
    // "datetime" gives Date, while "DOUBLE" or "" gives Other.
    QString t = declaredType.trimmed().toUpper();
    const int paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0)
        t = t.left(paren).trimmed();
    static const QSet<QString> text = {
        QStringLiteral("TEXT"), QStringLiteral("VARCHAR"), QStringLiteral("CHAR"), QStringLiteral("MEMO"),
        QStringLiteral("LONGTEXT"), QStringLiteral("NVARCHAR"), QStringLiteral("NCHAR"),
        QStringLiteral("CHARACTER"), QStringLiteral("STRING"), QStringLiteral("NTEXT"),
        QStringLiteral("LONGCHAR"), QStringLiteral("VARCHAR2")};
    static const QSet<QString> date = {QStringLiteral("DATETIME"), QStringLiteral("DATE"), QStringLiteral("TIMESTAMP")};
    static const QSet<QString> integer = {QStringLiteral("INTEGER"), QStringLiteral("INT"), QStringLiteral("LONG"),
                                          QStringLiteral("COUNTER"), QStringLiteral("AUTOINCREMENT")};
    if (text.contains(t))
        return FieldKind::Text;
    if (date.contains(t))
        return FieldKind::Date;
    if (integer.contains(t))
        return FieldKind::Integer;
    return FieldKind::Other;
}
