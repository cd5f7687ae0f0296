#pragma once
// A stored examination on the standard template with everything a printed page can carry:
// record values, a one-line box, two rich-text bodies (the first long enough for a second
// page, with wrapped paragraphs and mixed fonts and colours), two stills, rules and a
// signature line, the annotation picture with two labels, the footer.
#include "common/layoutfile.h"
#include "common/stationfixture.h"
#include "model/reportlayout.h"
#include "platform/rtf/richtextbox.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

namespace storedpage {

inline const QString kTemplate = QStringLiteral("标准图文报告");

// A still with structure in it, so that a picture drawn at another place or size shows.
inline QImage patternStill(int w, int h, QColor tint)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * w / 8, 0, w / 16, h, tint.darker(100 + 20 * i));
    p.setPen(QPen(Qt::black, 5));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    return img;
}

inline QString longFirstBody()
{
    QStringList p;
    for (int i = 1; i <= 16; ++i)
        p << QStringLiteral("第%1段：胃窦黏膜充血水肿，可见散在点状糜烂，幽门圆，开闭好。").arg(i);
    // Paragraphs wider than the box, wrapped into several display lines.
    p.insert(2, QString(6, QChar(0x7A7A)) + QStringLiteral("食管黏膜光滑，血管纹理清晰，齿状线清楚，贲门开闭正常，胃底黏液湖清亮，"
                                                          "胃体黏膜光滑柔软，皱襞走行自然，蠕动正常，角切迹弧度存在。"));
    p.insert(5, QStringLiteral("Antrum mucosa mildly hyperaemic with a few flat erosions; pylorus round and patent, "
                               "duodenal bulb and descending part without findings."));
    p << QString() << QStringLiteral("  ") << QStringLiteral("末段");
    return p.join(QStringLiteral("\r\n"));
}

inline bool writeBody(const QString &path, const QString &text, double points, bool mixed)
{
    RichTextBox box;
    QFont f = box.font();
    f.setPointSizeF(points);
    box.setFont(f);
    box.setText(text);
    if (mixed) {
        box.setSelStart(4);
        box.setSelLength(10);
        box.setSelColor(QColor(200, 0, 0));
        box.setSelBold(true);
        box.setSelStart(60);
        box.setSelLength(30);
        box.setSelFontSize(14);
    }
    return box.SaveFile(path);
}

// The examination folder (ends with "/"), its files written; empty when one could not be.
inline QString makeStoredReport(const StationFixture &st, const QString &number = QStringLiteral("7"))
{
    const QString folder = st.path(QStringLiteral("2024-5/") + number + QLatin1Char('/'));
    if (!QDir().mkpath(folder + QStringLiteral("image")))
        return {};
    ReportLayout l;
    if (!readReportLayout(st.path(QStringLiteral("rpt_template/") + kTemplate + QStringLiteral(".ini")), &l))
        return {};
    const QStringList values{QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("45岁"),
                             QStringLiteral("A-") + number, QStringLiteral("Z1002"), QStringLiteral("12"),
                             QStringLiteral("消化内科"), QStringLiteral("M3"), QStringLiteral("胃"),
                             QStringLiteral("上腹痛待查"), QStringLiteral("李医生"), QStringLiteral("王医生"),
                             QStringLiteral("2024/5/7")};
    for (int i = 0; i < l.field.size() && i < values.size(); ++i)
        l.field[i].fieldValue = values[i];
    if (!l.dan.isEmpty())
        l.dan[0].name = QStringLiteral("建议三月后复查胃镜");
    // Two stills: the template's slot and one beside it.
    l.image[0].picture = QStringLiteral("1.bmp");
    LayoutElement second = l.image[0];
    second.left = QStringLiteral("540");
    second.top = QStringLiteral("250");
    second.width = QStringLiteral("150");
    second.height = QStringLiteral("110");
    second.picture = QStringLiteral("2.bmp");
    l.image.append(second);
    // The annotation picture with two labels.
    l.hint.visible = QStringLiteral("True");
    l.hint.picture = QStringLiteral("胃.png");
    l.hint.left = QStringLiteral("560");
    l.hint.top = QStringLiteral("470");
    for (int i = 0; i < 2; ++i) {
        LayoutElement e;
        e.name = i == 0 ? QStringLiteral("1 糜烂") : QStringLiteral("2");
        e.left = QString::number(10 + 50 * i);
        e.top = QString::number(20 + 60 * i);
        e.font = {QStringLiteral("宋体"), QStringLiteral("False"), QStringLiteral("10.5"), QStringLiteral("False"),
                  QStringLiteral("True"), QStringLiteral("False"), i == 0 ? QStringLiteral("65535") : QStringLiteral("255")};
        l.lbHint.append(e);
    }
    const QString layoutPath = savedLayoutPath(folder, kTemplate);
    QFile::remove(layoutPath);
    if (!writeReportLayout(layoutPath, l))
        return {};
    if (!writeBody(bodyFilePath(folder, kTemplate, 0), longFirstBody(), 12, true)
        || !writeBody(bodyFilePath(folder, kTemplate, 1),
                      QStringLiteral("慢性浅表性胃炎伴糜烂。\r\n建议：规律饮食，复查。"), 12, true))
        return {};
    if (!patternStill(1024, 768, QColor(40, 90, 200)).save(folder + QStringLiteral("image/1.bmp"), "JPEG", 90)
        || !patternStill(640, 480, QColor(30, 160, 60)).save(folder + QStringLiteral("image/2.bmp"), "JPEG", 90))
        return {};
    return folder;
}

} // namespace storedpage
