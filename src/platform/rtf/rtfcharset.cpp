/*
 * Maps Windows code pages and RTF font charset numbers to Qt text codecs. codecForCharset turns a
 * charset into a code page and hands it to codecForCodePage, which caches, per thread, the codec
 * that lookupCodePage finds.
 */
#include "platform/rtf/rtfcharset.h"

#include <QHash>
#include <QTextCodec>

static QTextCodec *lookupCodePage(int codePage)
{
    const char *name = nullptr;
    switch (codePage) {
    case 936: name = "GBK"; break;
    case 950: name = "Big5"; break;
    case 932: name = "Shift_JIS"; break;
    case 949: name = "EUC-KR"; break;
    case 874: name = "TIS-620"; break;
    case 437: name = "IBM437"; break;
    case 65001: name = "UTF-8"; break;
    case 1250: name = "windows-1250"; break;
    case 1251: name = "windows-1251"; break;
    case 1252: name = "windows-1252"; break;
    case 1253: name = "windows-1253"; break;
    case 1254: name = "windows-1254"; break;
    case 1255: name = "windows-1255"; break;
    case 1256: name = "windows-1256"; break;
    case 1257: name = "windows-1257"; break;
    case 1258: name = "windows-1258"; break;
    default: break;
    }
    // A code page outside the list, or one whose codec Qt lacks, falls back to GBK and then to
    // ISO-8859-1.
    QTextCodec *codec = name ? QTextCodec::codecForName(name) : nullptr;
    if (!codec)
        codec = QTextCodec::codecForName("GBK");
    if (!codec)
        codec = QTextCodec::codecForName("ISO-8859-1");
    return codec;
}

QTextCodec *codecForCodePage(int codePage)
{
    // The cache is per thread, so no lock is needed. Fallback results are cached too, so an
    // unknown code page is looked up once per thread.
    thread_local QHash<int, QTextCodec *> cache;
    auto it = cache.constFind(codePage);
    if (it == cache.constEnd())
        it = cache.insert(codePage, lookupCodePage(codePage));
    return *it;
}

QTextCodec *codecForCharset(int charset, int ansiCpg)
{
    switch (charset) {
    case 0: return codecForCodePage(1252);
    case 2:   // symbol fonts map bytes one to one
    case 77: return QTextCodec::codecForName("ISO-8859-1");
    case 128: return codecForCodePage(932);
    case 129: return codecForCodePage(949);
    case 134: return codecForCodePage(936);
    case 136: return codecForCodePage(950);
    case 161: return codecForCodePage(1253);
    case 162: return codecForCodePage(1254);
    case 163: return codecForCodePage(1258);
    case 177: return codecForCodePage(1255);
    case 178: return codecForCodePage(1256);
    case 186: return codecForCodePage(1257);
    case 204: return codecForCodePage(1251);
    case 222: return codecForCodePage(874);
    case 238: return codecForCodePage(1250);
    // Charset 1 and every unlisted value take the document's \ansicpg code page; for example,
    // charset 1 with ansiCpg 936 gives GBK.
    default: return codecForCodePage(ansiCpg);
    }
}
