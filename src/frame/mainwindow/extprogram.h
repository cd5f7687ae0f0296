#pragma once
// External programs the frame starts by path from the application folder: the file under its
// old name, or the same name without ".exe" (how such tools are installed here).
#include <QString>

// The path of the program, "" when neither name exists.
QString findStationProgram(const QString &appRelativePath);
// Starts it detached with the application folder as working folder; false when it did not start.
bool startStationProgram(const QString &path);
