#pragma once
// Stills from a scanner (SANE): choosing the device, kept in set.ini [扫描外设] value, and
// scanning one page into the examination shown through the capture window's import.
#include <QString>

class CaptureWindow;
class QWidget;

namespace twain {

// 选择外设: the operator picks one of the scanners found. 0 when one was chosen, else 1.
int twain_select_source(QWidget *parent);
// Scans one page from the chosen scanner (the first one found when none was chosen) into
// path as a BMP file, while the window goes on and a progress box offers 取消. 0 when the
// file was written; a cancelled or failed scan leaves no file.
int twain_acquire_to_file(const QString &path, QWidget *parent);
// Twain采图: one page through a private temporary file into cw's pic_cap, stored by
// scan_image. True when a still was stored.
bool twain_capture(CaptureWindow *cw, QWidget *parent);

} // namespace twain
