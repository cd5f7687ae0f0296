#pragma once
// The report's rich text box: a QTextEdit that loads and saves RTF as the Windows rich-edit
// control writes it, and offers that control's properties under their usual names.
//
// Positions (SelStart, SelLength, LineFromChar) count a paragraph break as the two characters
// CR LF, exactly as Text() returns the text, so Len(Text()) selects everything.
// Format getters return std::nullopt when the selection mixes values (the control's "Null").
#include <QColor>
#include <QString>
#include <QTextEdit>
#include <optional>

class RichTextBox : public QTextEdit
{
    Q_OBJECT
public:
    enum FileMode { rtfRTF = 0, rtfText = 1 };

    explicit RichTextBox(QWidget *parent = nullptr);

    // RTF mode: the file as RTF (a file that is not RTF at all is loaded as GBK plain text,
    // as the control does). Text mode: GBK plain text. False when the file cannot be read.
    bool LoadFile(const QString &path, int mode = rtfRTF);
    // Written aside and renamed into place; false when it could not be written.
    bool SaveFile(const QString &path, int mode = rtfRTF) const;

    QString TextRTF() const;
    void setTextRTF(const QString &rtf);
    void setTextRTF(const QByteArray &rtf);

    // Plain text, paragraphs joined by "\r\n". The setter replaces the whole content by plain
    // text (CR LF, CR or LF start a new paragraph) in the box's own font.
    QString Text() const;
    void setText(const QString &text);

    int SelStart() const;
    void setSelStart(int pos);          // collapses the selection, like the control
    int SelLength() const;
    void setSelLength(int length);      // from SelStart
    QString SelText() const;            // paragraph breaks as "\r\n"
    void setSelText(const QString &text);  // replaces the selection (inserts at the caret)

    std::optional<QString> SelFontName() const;
    void setSelFontName(const QString &name);
    std::optional<double> SelFontSize() const;   // points
    void setSelFontSize(double points);
    std::optional<bool> SelBold() const;
    void setSelBold(bool on);
    std::optional<bool> SelItalic() const;
    void setSelItalic(bool on);
    std::optional<bool> SelUnderline() const;
    void setSelUnderline(bool on);
    std::optional<bool> SelStrikeThru() const;
    void setSelStrikeThru(bool on);
    std::optional<QColor> SelColor() const;
    void setSelColor(const QColor &color);

    // Display lines as the box lays them out at its wrap width (the line-count and
    // get-line messages of the control). LineText has no line break and is empty past the end.
    int LineCount() const;
    QString LineText(int line) const;
    int LineFromChar(int pos) const;

    // Wrap width in pixels from the left edge of the text; 0 wraps at the box's width.
    int RightMargin() const;
    void setRightMargin(int pixels);

private:
    int docPos(int textPos) const;      // Text() position -> document position
    int textPos(int docPos) const;      // document position -> Text() position
    void mergeSel(const QTextCharFormat &fmt);
    void ensureLayout() const;
    template <typename T, typename F> std::optional<T> selFormat(F get) const;
    int m_rightMargin = 0;
};
