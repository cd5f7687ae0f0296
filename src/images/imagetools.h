#pragma once
// Hand-over of a still to the external image tools through graphics.ini, and the programs
// that live in the application folder (graphics, xbfx, tk).
#include <QString>

QString graphicsIniPath();                           // <app>/graphics.ini

// [graphics] over := "no", path := imageDir, path_sel := imageDir + fileName.
void writeGraphicsHandOver(const QString &imageDir, const QString &fileName);
// [xbfx] path := imageDir, path_sel := imageDir + fileName.
void writeXbfxHandOver(const QString &imageDir, const QString &fileName);
// True when the image tool has written [graphics] over = "yes" (exactly, case kept).
bool graphicsToolFinished();

// The program of that name in the application folder ("graphics.exe", or "graphics" without
// the extension); "" when neither is there.
QString imageToolProgram(const QString &exeName);
// Starts the program detached in the application folder; false when it is missing or fails.
bool startImageTool(const QString &exeName);
