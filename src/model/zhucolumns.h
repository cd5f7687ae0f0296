#pragma once
// The fixed columns of the examination table zhu that the program names itself; every
// other column is the station's own choice and is read from the table.
#include <QString>

namespace zhu {

inline const QString kExamId = QStringLiteral("标识号");
inline const QString kSaveDate = QStringLiteral("报告日期");
inline const QString kName = QStringLiteral("姓名");

} // namespace zhu
