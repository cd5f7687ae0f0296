#pragma once
// Examination numbers (标识号): which are used up and which number a new examination takes.
// A number is used up once a saved examination holds it: a row of zhu, a saved report in
// its folder, or a save the journal holds unfinished (examsave::pendingNumber). Such a number is never given to a new examination, whatever the counter in
// set.ini [标识号] 当前 says (it can be set back by an interrupted save, a damaged or
// restored set.ini, or a hand edit): the first save of the new examination would replace
// the saved one. No widgets here.
#include "model/numbering.h"

#include <QString>

#include <optional>

namespace examnumber {

// 标识号 is a long integer column.
constexpr qint64 kMaxNumber = 2147483647;

// True when a saved examination holds the number: a row of zhu, or a saved report in
// <monthDir><number>/. A text that is no number holds nothing. Nothing when the table
// cannot be read (a locked or closed database): the caller must not guess.
std::optional<bool> numberTaken(const QString &monthDir, const QString &number);
// `from` itself (its text unchanged, "0042" stays) when no saved examination holds it;
// otherwise the first free number after both `from` and the highest number of zhu, so that a
// counter set back continues after the archive rather than in one of its gaps. Empty when
// `from` is no number or none is left; nothing when the table cannot be read.
std::optional<QString> nextFreeNumber(const QString &monthDir, const QString &from);
// The number after the highest one of zhu (1 on an empty table), moved on past saved reports;
// nothing when the table cannot be read.
std::optional<QString> numberAfterLastSaved(const QString &monthDir);

// The number a new examination takes, given the counter's stored text ("-1" when missing).
struct Choice {
    QString number;       // empty when no number is left or none can be chosen
    bool unknown = false; // the table could not be read: no number can be chosen safely
    bool write = false;   // the counter must be written with number
    QString notice;       // what the operator is told; empty when the counter was sound
    QString writeProblem; // set.ini cannot take the counter (settleCounter only)
};
Choice chooseNumber(const QString &monthDir, const QString &stored);

// The counter in set.ini and its checks, as the start and a new examination use them: the
// choice is written back when it must be, and a counter that cannot be written is found.
Choice settleCounter(const QString &monthDir);

// The write of the counter in set.ini that makes next the number a new examination takes
// (a first save makes it), and whether w is such a write.
records::IniWrite counterWrite(const QString &next);
bool isCounterWrite(const records::IniWrite &w);

} // namespace examnumber
