/*
 * RichTextBox is a text edit with a control-style interface: every text position it exposes counts
 * in the control's text, which docPos and textPos translate to and from document positions through
 * the textlines helpers. Files load and save either as RTF, through the RTF reader and writer, or
 * as GBK-encoded plain text. Selection-format getters return an empty optional when the selection
 * mixes values, and setters merge a single property into it. Line queries lay the document out
 * first, so they also answer for a box that has never been shown.
 */
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"

#include "platform/gbk.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textlines.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

QString normalizeBreaks(QString text)
{
    // CR LF goes first so each pair becomes one LF: "a\r\nb\rc" gives "a\nb\nc", while replacing
    // CR first would turn the pair into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Paragraph breaks (plain text's LF, a selection's U+2029) become the control's CR LF.
QString toControlText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QFont effectiveFont(const QTextCharFormat &fmt, const QFont &base)
{
    // Attributes the fragment's format leaves unset come from the base font, so a fragment that
    // only sets bold still reports the document's family and size.
    return fmt.font().resolve(base);
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);   // pasting takes text only
    // Tab inserts a tab character instead of moving focus.
    setTabChangesFocus(false);
}

bool RichTextBox::LoadFile(const QString &path, int mode)
{
    QFile f(path);
    // An open or read failure returns false and leaves the content as it was.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    // Any mode other than rtfRTF decodes the bytes as GBK plain text.
    if (mode == rtfRTF)
        setTextRTF(data);
    else
        setText(fromGbk(data));
    return true;
}

bool RichTextBox::SaveFile(const QString &path, int mode) const
{
    // Plain mode saves Text(), the control-form text, encoded as GBK.
    const QByteArray data = mode == rtfRTF ? writeRtf(document()) : toGbk(Text());
    return writeFileAside(path, data);
}

QString RichTextBox::TextRTF() const
{
    // Latin-1 maps each RTF byte to one character, so setTextRTF(QString) can recover the exact
    // bytes.
    return QString::fromLatin1(writeRtf(document()));
}

void RichTextBox::setTextRTF(const QString &rtf)
{
    // A string with no character above 0xFF is taken as the bytes from TextRTF and mapped back one
    // to one; any wider character means it holds decoded text, which is then encoded as GBK.
    bool latin1 = true;
    for (QChar c : rtf) {
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    }
    setTextRTF(latin1 ? rtf.toLatin1() : toGbk(rtf));
}

void RichTextBox::setTextRTF(const QByteArray &rtf)
{
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    // Undo is off while loading so the load itself is not recorded as an edit; the caller's
    // setting is restored afterwards.
    doc->setUndoRedoEnabled(false);
    if (!readRtf(rtf, doc))
        setText(fromGbk(rtf));   // not RTF: the control shows it as text
    doc->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
}

QString RichTextBox::Text() const
{
    return textlines::controlText(document());
}

void RichTextBox::setText(const QString &text)
{
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // The edit's own setPlainText keeps the caret's format; plain text must not.
    doc->setPlainText(normalizeBreaks(text));
    // A new cursor on the document sits at position 0 with no selection and takes no format from
    // the old caret.
    setTextCursor(QTextCursor(doc));
    doc->setUndoRedoEnabled(undo);
}

int RichTextBox::docPos(int pos) const
{
    return textlines::documentPosition(document(), pos);
}

int RichTextBox::textPos(int pos) const
{
    return textlines::textPosition(document(), pos);
}

int RichTextBox::SelStart() const
{
    return textPos(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int pos)
{
    QTextCursor c = textCursor();
    c.setPosition(docPos(pos));
    setTextCursor(c);
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    // Both ends are converted, so the length is counted in control-text units rather than document
    // characters.
    return textPos(c.selectionEnd()) - textPos(c.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // Negative lengths collapse the selection at its start. For example, start 5 and length 3
    // select control positions 5 to 8, converted back to the document.
    c.setPosition(docPos(textPos(start) + qMax(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::SelText() const
{
    // selectedText marks paragraph breaks with U+2029, which toControlText turns into CR LF.
    return toControlText(textCursor().selectedText());
}

void RichTextBox::setSelText(const QString &text)
{
    QTextCursor c = textCursor();
    // insertText replaces the selection and turns each LF into a new block.
    c.insertText(normalizeBreaks(text));
    setTextCursor(c);
}

template <typename T, typename F>
std::optional<T> RichTextBox::selFormat(F get) const
{
    const QTextCursor c = textCursor();
    const QFont base = document()->defaultFont();
    // With no selection, the answer comes from the format at the caret.
    if (!c.hasSelection())
        return get(c.charFormat(), base);
    std::optional<T> result;
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Only fragments overlapping [start, end) count; a fragment ending exactly at start is
            // skipped.
            if (frag.position() + frag.length() <= start || frag.position() >= end)
                continue;
            const T v = get(frag.charFormat(), base);
            // The first disagreement ends the walk. For example, a selection covering bold and
            // normal text gives nullopt.
            if (result && !(*result == v))
                return std::nullopt;
            result = v;
        }
    }
    if (!result)   // only paragraph breaks selected
        return get(c.charFormat(), base);
    return result;
}

void RichTextBox::mergeSel(const QTextCharFormat &fmt)
{
    // The properties in fmt are merged into the selection's existing formats; properties left
    // unset in fmt stay as they were.
    mergeCurrentCharFormat(fmt);
}

std::optional<QString> RichTextBox::SelFontName() const
{
    return selFormat<QString>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).family();
    });
}

void RichTextBox::setSelFontName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeSel(f);
}

std::optional<double> RichTextBox::SelFontSize() const
{
    return selFormat<double>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).pointSizeF();
    });
}

void RichTextBox::setSelFontSize(double points)
{
    // Zero or negative sizes are ignored.
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeSel(f);
}

std::optional<bool> RichTextBox::SelBold() const
{
    return selFormat<bool>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).bold();
    });
}

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat f;
    // Turning bold off sets an explicit Normal weight rather than clearing the property.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSel(f);
}

std::optional<bool> RichTextBox::SelItalic() const
{
    return selFormat<bool>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).italic();
    });
}

void RichTextBox::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSel(f);
}

std::optional<bool> RichTextBox::SelUnderline() const
{
    return selFormat<bool>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).underline();
    });
}

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSel(f);
}

std::optional<bool> RichTextBox::SelStrikeThru() const
{
    return selFormat<bool>([](const QTextCharFormat &f, const QFont &base) {
        return effectiveFont(f, base).strikeOut();
    });
}

void RichTextBox::setSelStrikeThru(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeSel(f);
}

std::optional<QColor> RichTextBox::SelColor() const
{
    const QColor text = palette().color(QPalette::Text);
    return selFormat<QColor>([text](const QTextCharFormat &f, const QFont &) {
        // A fragment with no foreground of its own reports the palette's text colour, so it
        // matches one set explicitly to that colour.
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : text;
    });
}

void RichTextBox::setSelColor(const QColor &color)
{
    QTextCharFormat f;
    f.setForeground(color);
    mergeSel(f);
}

void RichTextBox::ensureLayout() const
{
    QTextDocument *doc = document();
    // A box that was never shown has had no resize event: lay it out at its own width.
    if (lineWrapMode() == WidgetWidth && !isVisible()) {
        // qMax keeps the width at least 1 for a zero-sized box.
        const qreal w = qMax(1, width() - 2 * frameWidth());
        if (doc->textWidth() != w)
            doc->setTextWidth(w);
    }
    // Asking for the document size and the last block's rectangle makes the layout lay out every
    // block, so the line counts are current.
    doc->documentLayout()->documentSize();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
}

int RichTextBox::LineCount() const
{
    ensureLayout();
    return textlines::lineCount(document());
}

QString RichTextBox::LineText(int line) const
{
    ensureLayout();
    return textlines::lineText(document(), line);
}

int RichTextBox::LineFromChar(int pos) const
{
    ensureLayout();
    return textlines::lineFromChar(document(), pos);
}

int RichTextBox::RightMargin() const
{
    return m_rightMargin;
}

void RichTextBox::setRightMargin(int pixels)
{
    // Negative margins become 0. A margin of 0 wraps at the widget width, and a positive one wraps
    // at that many pixels.
    m_rightMargin = qMax(0, pixels);
    if (m_rightMargin > 0) {
        setLineWrapMode(FixedPixelWidth);
        setLineWrapColumnOrWidth(m_rightMargin);
    } else {
        setLineWrapMode(WidgetWidth);
    }
}
