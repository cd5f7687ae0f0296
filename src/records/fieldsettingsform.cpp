/*
 * Builds the field-settings form that two dialogs share: a name label, three checkable tab buttons
 * and one framed page per button, all at pixel places computed from the given window size. The
 * pages hold the phrase list, the numbering boxes and the default box, and showTab shows one page
 * and checks its button. boxSettings and setBoxSettings move a records::FieldSettings in and out
 * of the boxes without touching any file. writeSettings hands the settings to
 * records::writeFieldSettings. The constructor is protected, so the form is only made through a
 * class built on it.
 */
#include "records/fieldsettingsform.h"

#include "platform/dialogs.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The text is HTML-escaped, so characters such as < show as typed. pre-wrap keeps the runs of
// spaces and the \n line breaks that the notes rely on.
QLabel *note(const QString &text, QWidget *parent, const QRect &place)
{
    // 宋体 brings no leading of its own: without some, wrapped lines touch each other.
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setText(QStringLiteral("<p style=\"line-height:125%; white-space:pre-wrap\">") + text.toHtmlEscaped()
               + QStringLiteral("</p>"));
    l->setWordWrap(true);
    l->setGeometry(place);
    return l;
}

// Only the Base role, the background of an editable box, is changed; the rest of the widget's
// palette stays.
void setBase(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

} // namespace

FieldSettingsForm::FieldSettingsForm(QWidget *owner, int w, int h, bool withNote)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                         | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Dialog-type: the window manager keeps it in front of the window that opened it.
    setWindowTitle(QStringLiteral("项目内容设置"));
    setFixedSize(w, h);
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(10.5);
    setFont(song);

    lb_name = new QLabel(QStringLiteral("项目名称："), this);
    lb_name->setGeometry(8, 8, 80, 22);

    const QStringList captions{QStringLiteral("项目内容"), QStringLiteral("自动递增"), QStringLiteral("默认显示")};
    // With w = 400, each tab gets (400 - 16) / 3 = 128 pixels and its button is drawn 126 wide,
    // leaving a 2-pixel gap. All three pages share one rectangle below the buttons, stacked on
    // each other.
    const int tabW = (w - 16) / 3;
    const QRect page(6, 70, w - 12, h - 116);
    for (int k = 0; k < 3; ++k) {
        auto *b = new QPushButton(captions[k], this);
        b->setObjectName(QStringLiteral("op_1"));
        b->setCheckable(true);
        // The buttons share a parent, so checking one unchecks the others and they behave as tabs.
        b->setAutoExclusive(true);
        b->setGeometry(8 + k * tabW, 38, tabW - 2, 26);
        // k is captured by value, so each button opens its own page.
        connect(b, &QPushButton::clicked, this, [this, k] { showTab(k); });
        op_1.append(b);
        auto *f = new QFrame(this);
        f->setObjectName(QStringLiteral("fmt"));
        f->setFrameShape(QFrame::StyledPanel);
        f->setGeometry(page);
        fmt.append(f);
    }

    // Page 0: the list.
    txtlist = new QPlainTextEdit(fmt[0]);
    txtlist->setObjectName(QStringLiteral("txtlist"));
    txtlist->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtlist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtlist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabLeaves(txtlist);
    // With the note, the list leaves 76 pixels at the bottom of the page where the note is placed.
    // Without the note, the list fills the page.
    const int noteH = withNote ? 76 : 0;
    txtlist->setGeometry(4, 4, page.width() - 8, page.height() - 8 - noteH);
    if (withNote)
        note(QStringLiteral("   说明：输入项目内容后，以后即可通过选择的方式完成输入。每行为一条内容，输入完回车即可输入下条一内容。"),
             fmt[0], QRect(4, page.height() - noteH, page.width() - 8, noteH - 4));

    // Page 1: numbering.
    ck_date = new QCheckBox(QStringLiteral("按日期自动编号"), fmt[1]);
    ck_date->setObjectName(QStringLiteral("ck_date"));
    ck_date->setGeometry(8, 8, page.width() - 16, 22);
    frmdzz = new QFrame(fmt[1]);
    frmdzz->setObjectName(QStringLiteral("frmdzz"));
    frmdzz->setGeometry(4, 36, page.width() - 8, page.height() - 40);
    const int fw = frmdzz->width();
    note(QStringLiteral("    如果输入递增起始值，则每次新建报告，该值自动加 1 ，如想取消递增，将下框内容清空即可。"),
         frmdzz, QRect(4, 0, fw - 8, 64));
    note(QStringLiteral("前缀："), frmdzz, QRect(4, 70, 60, 22));
    txt_q = new QLineEdit(frmdzz);
    txt_q->setObjectName(QStringLiteral("txt_q"));
    txt_q->setGeometry(70, 70, fw - 78, 22);
    note(QStringLiteral("起始值："), frmdzz, QRect(4, 100, 60, 22));
    txt_up = new QLineEdit(frmdzz);
    txt_up->setObjectName(QStringLiteral("txt_up"));
    txt_up->setGeometry(70, 100, fw - 78, 22);
    setBase(txt_up, QColor(255, 255, 0));
    note(QStringLiteral("上面黄色框内的起始值输入规则：应输入纯数字的值，不能以0开头，不能包含字母。\n"
                        "正确的输入格式：20090001,\n错误的输入格式：000001,ID00001"),
         frmdzz, QRect(4, 130, fw - 8, frmdzz->height() - 134));
    // Date numbering uses no start value or prefix, so their frame is hidden while the box is
    // checked.
    connect(ck_date, &QCheckBox::toggled, frmdzz, [this](bool on) { frmdzz->setVisible(!on); });

    // Page 2: the default.
    note(QStringLiteral("当前文本框内默认显示内容："), fmt[2], QRect(8, 8, page.width() - 16, 22));
    txt_moren = new QLineEdit(fmt[2]);
    txt_moren->setObjectName(QStringLiteral("txt_moren"));
    txt_moren->setGeometry(8, 34, page.width() - 16, 24);
    setBase(txt_moren, QColor(224, 224, 224));
    note(QStringLiteral("   说明：设定默认值后，每次新建报告后          将自动显示,不再需要每次输入           该值。\n"
                        "设定默认值后，自动递增将不起作用。\n若要取消默认显示，将上框内容清空即可。"),
         fmt[2], QRect(8, 66, page.width() - 16, page.height() - 74));

    exbt_cancel = new QPushButton(this);
    exbt_cancel->setObjectName(QStringLiteral("exbt_cancel"));
    exbt_cancel->setGeometry(w - 84, h - 38, 76, 28);

    // The form opens on the list page with its button checked.
    op_1[0]->setChecked(true);
    showTab(0);
}

void FieldSettingsForm::showTab(int k)
{
    // Every page is hidden first. An index out of range then leaves all pages hidden and no button
    // newly checked.
    for (QFrame *f : fmt)
        f->hide();
    if (k >= 0 && k < fmt.size()) {
        fmt[k]->show();
        op_1[k]->setChecked(true);
    }
}

records::FieldSettings FieldSettingsForm::boxSettings() const
{
    records::FieldSettings s;
    s.dateNumbering = ck_date->isChecked();
    s.start = txt_up->text();
    s.prefix = txt_q->text();
    s.defaultText = txt_moren->text();
    return s;
}

void FieldSettingsForm::setBoxSettings(const records::FieldSettings &s)
{
    txt_moren->setText(s.defaultText);
    ck_date->setChecked(s.dateNumbering);
    txt_up->setText(s.start);
    txt_q->setText(s.prefix);
    // The frame is also set directly because setChecked emits no toggled signal when the box
    // already has that state, and the frame would then keep an old visibility.
    frmdzz->setVisible(!s.dateNumbering);
}

void FieldSettingsForm::clearBoxes()
{
    txtlist->clear();
    // A default FieldSettings empties every box and unchecks date numbering, which shows the plain
    // numbering frame again.
    setBoxSettings(records::FieldSettings());
}

QString FieldSettingsForm::listText() const
{
    return txtlist->toPlainText();
}

void FieldSettingsForm::setListText(const QString &text)
{
    QString t = text;
    // CR LF line ends become single line feeds, so the editor holds one entry a line. listText
    // gives the lines back separated by line feeds.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtlist->setPlainText(t);
}

void FieldSettingsForm::writeSettings(const QString &column, const records::FieldSettings &s,
                                      records::DayStart day, const QDate &today)
{
    if (records::writeFieldSettings(column, s, day, today).removeFailed)
        msgbox(QStringLiteral("写出错！"));
}
