#pragma once
// Code pages of the RTF font charsets.
class QTextCodec;

// The codec of a Windows code page (936, 950, 1252 …); GBK for one we do not know.
QTextCodec *codecForCodePage(int codePage);
// The codec of a \fcharset value; the default charset (1) and unknown ones use ansiCpg.
QTextCodec *codecForCharset(int charset, int ansiCpg);
