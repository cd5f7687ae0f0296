/*
 * Builds the ruler window and keeps its list, rular.ini and the shared application state in step.
 * The list is filled from rulers::loadList when the window is made. Every add or delete rewrites
 * the whole list through save_rular, and chooseEntry sets g_ruler_pixels and g_ruler_length, which
 * the image editor's measuring tools scale by. While this window is visible, the editor's distance
 * tool writes its pixel length into txt_x.
 */
#include "images/editor/w_biaochi.h"

#include "model/appstate.h"
#include "images/editor/rulers.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

QString lengthText(double v)
{
    // Twelve significant digits in 'g' form show a stored ruler such as 0.05 without trailing
    // zeros.
    return QString::number(v, 'g', 12);
}

const QString kNotALength = QStringLiteral("显示尺寸和真实尺寸必须是大于0的数字！");

} // namespace

w_biaochi::w_biaochi(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("w_biaochi"));
    setWindowTitle(QStringLiteral("标尺"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(217, 335);                       // 3255 x 5025 twips
    move(810, 58);                                // beside the editor

    auto *fix = new QGroupBox(QStringLiteral("定标:"), this);
    fix->setGeometry(4, 2, 209, 118);
    auto *lx = new QLabel(QStringLiteral("显示尺寸"), fix);
    lx->setGeometry(8, 18, 90, 18);
    // Both boxes start at "1", a 1:1 ruler that readLength accepts.
    txt_x = new QLineEdit(QStringLiteral("1"), fix);
    txt_x->setObjectName(QStringLiteral("txt_x"));
    txt_x->setGeometry(8, 38, 90, 22);
    txt_x->setStyleSheet(QStringLiteral("background: #00ff00;"));
    auto *ls = new QLabel(QStringLiteral("真实尺寸"), fix);
    ls->setGeometry(108, 18, 90, 18);
    txt_s = new QLineEdit(QStringLiteral("1"), fix);
    txt_s->setObjectName(QStringLiteral("txt_s"));
    txt_s->setGeometry(108, 38, 90, 22);
    txt_s->setStyleSheet(QStringLiteral("background: #00ffff;"));
    auto *lu = new QLabel(QStringLiteral("单位："), fix);
    lu->setGeometry(8, 66, 44, 22);
    Combo1 = new QComboBox(fix);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("厘米"), QStringLiteral("毫米"), QStringLiteral("微米")});
    Combo1->setCurrentIndex(1);
    Combo1->setGeometry(52, 66, 70, 22);
    Command7 = new QPushButton(QStringLiteral("添加标尺"), fix);
    Command7->setObjectName(QStringLiteral("Command7"));
    Command7->setGeometry(128, 64, 74, 26);

    auto *have = new QGroupBox(QStringLiteral("现有标尺"), this);
    have->setGeometry(4, 122, 209, 208);
    lst_r = new QListWidget(have);
    lst_r->setObjectName(QStringLiteral("lst_r"));
    lst_r->setGeometry(8, 18, 193, 110);
    Command1 = new QPushButton(QStringLiteral("删除标尺"), have);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(8, 132, 80, 26);
    auto *lc = new QLabel(QStringLiteral("当前标尺:"), have);
    lc->setGeometry(8, 162, 80, 18);
    lb_curb = new QLabel(have);
    lb_curb->setObjectName(QStringLiteral("lb_curb"));
    lb_curb->setGeometry(8, 182, 193, 22);
    lb_curb->setStyleSheet(QStringLiteral("background: #0000ff; color: #ffff00;"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    lb_curb->setFont(f);

    connect(Command7, &QPushButton::clicked, this, &w_biaochi::Command7_Click);
    connect(Command1, &QPushButton::clicked, this, &w_biaochi::Command1_Click);
    connect(lst_r, &QListWidget::itemClicked, this, &w_biaochi::lst_r_Click);

    load_rular();
    const AppState &s = appState();
    // Until a ruler is chosen, the label shows the state's two numbers. chooseEntry later replaces
    // them with the ruler's name.
    lb_curb->setText(lengthText(s.g_ruler_pixels) + QStringLiteral(" : ") + lengthText(s.g_ruler_length));
}

void w_biaochi::load_rular()
{
    lst_r->clear();
    lst_r->addItems(rulers::loadList(rulers::rularIniPath()));
}

void w_biaochi::save_rular()
{
    QStringList entries;
    for (int i = 0; i < lst_r->count(); ++i)
        entries << lst_r->item(i)->text();
    rulers::saveList(entries, rulers::rularIniPath());
    // As the file now says: the last valid entry is the current ruler.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        Ruler r;
        if (rulers::parseEntry(entries[i], &r)) {
            // Selecting the row also lets the delete button act on it without another click.
            lst_r->setCurrentRow(i);
            // This rewrites rular_x and rular_s with the same values saveList just stored, and
            // sets the state and labels.
            chooseEntry(entries[i]);
            break;
        }
    }
}

bool w_biaochi::chooseEntry(const QString &entry)
{
    Ruler r;
    // An entry that does not parse leaves the state, labels and file as they were.
    if (!rulers::parseEntry(entry, &r))
        return false;
    AppState &s = appState();
    s.g_ruler_pixels = r.display;
    s.g_ruler_length = r.real;
    lb_curb->setText(r.name);
    // The title shows the lengths as they were typed, for example "120 : 5".
    setWindowTitle(r.displayText + QStringLiteral(" : ") + r.realText);
    rulers::writeCurrent(r, rulers::rularIniPath());
    return true;
}

void w_biaochi::Command7_Click()
{
    bool ok = false;
    const QString name = inputbox(QStringLiteral("请输入标尺名称"), QString(), QString(), &ok, false, this);
    // Cancelling the dialog or giving an empty name adds nothing.
    if (!ok || name.isEmpty())
        return;
    if (!rulers::usableName(name)) {
        msgbox(QStringLiteral("标尺名称不能含有换行、控制字符或“←→”！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    double x = 0, s = 0;
    // Both lengths are checked before the entry is made, so the new entry parses back through
    // parseEntry with the same two lengths.
    if (!rulers::readLength(txt_x->text(), &x) || !rulers::readLength(txt_s->text(), &s)) {
        msgbox(kNotALength, MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    lst_r->addItem(rulers::entryText(name, txt_x->text().trimmed(), txt_s->text().trimmed()));
    // The new entry is last and valid, so save_rular makes it the current ruler.
    save_rular();
}

void w_biaochi::Command1_Click()
{
    const int row = lst_r->currentRow();
    // The row must be selected and not just current, so a row that only holds the cursor is not
    // deleted.
    if (row < 0 || !lst_r->currentItem() || !lst_r->currentItem()->isSelected())
        return;
    // takeItem gives the item up from the list, and delete frees it.
    delete lst_r->takeItem(row);
    // The last valid remaining entry becomes current. For an empty list, saveList writes no
    // current ruler and save_rular chooses none, so the state keeps the old ruler.
    save_rular();
}

void w_biaochi::lst_r_Click()
{
    const QListWidgetItem *item = lst_r->currentItem();
    if (!item || item->text().isEmpty())
        return;
    // loadList does not check entries, so a damaged line from the file fails here and the message
    // is shown.
    if (!chooseEntry(item->text()))
        msgbox(kNotALength, MB_OK, MB_EXCLAMATION, QString(), this);
}
