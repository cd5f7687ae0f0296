// Draws the pictures of the installation into station/: rules and the default signature
// under line/, organ outlines under hint/, the splash s.q (JPEG data) and the tab-bar logo
// cbuild.wq (PNG data). The outputs are committed; run scripts/make-pictures.sh to redraw.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

// Makes the target folder first, so the picture can be written into a folder that does not yet
// exist. A failure names the path on stderr and returns false, which main turns into exit code 1;
// quality -1 keeps the format's default.
static bool save(const QImage &img, const QString &path, const char *format, int quality = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// An opaque RGB32 picture of one colour: every picture but the logo starts here, so none of them
// has an alpha channel.
static QImage canvas(int w, int h, QColor fill = Qt::white)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// A rule is just a solid canvas: main asks for a 600 x 3 navy rule and a 600 x 1 grey one.
static QImage rule(int w, int h, QColor c)
{
    return canvas(w, h, c);
}

static QImage signature()
{
    // Dark blue italic text is centred in the upper 70 of the 80 rows, with a single cubic stroke
    // from (30, 66) to (215, 64) beneath it. The picture is saved as JPEG at quality 90, on white.
    QImage img = canvas(240, 80);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("AR PL UKai CN"));
    f.setPixelSize(46);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(QColor(20, 30, 120));
    p.drawText(QRect(10, 0, 220, 70), Qt::AlignCenter, QStringLiteral("签名"));
    QPainterPath flourish;
    flourish.moveTo(30, 66);
    flourish.cubicTo(90, 80, 150, 50, 215, 64);
    p.setPen(QPen(QColor(20, 30, 120), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(flourish);
    return img;
}

// Organ outlines: black strokes on white, 200 x 200, for annotation labels to sit on.
static QImage outline(const QPainterPath &path, const QString &caption)
{
    QImage img = canvas(200, 200);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The brush fills each shape pale pink under a 3-pixel rounded stroke. An open path such as
    // the stomach is filled as if closed by a straight line back to its start.
    p.setBrush(QColor(255, 236, 230));
    p.drawPath(path);
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(Qt::darkGray);
    // The caption sits in the band from y 180 to 198, in dark grey, centred across the 200 pixels.
    p.drawText(QRect(0, 180, 200, 18), Qt::AlignCenter, caption);
    return img;
}

static QPainterPath stomach()
{
    QPainterPath s;
    // One open path from the left edge of the oesophagus at (70, 10) round the stomach to the
    // right edge at (90, 10), so the top stays open for the stroke.
    s.moveTo(70, 10);   // oesophagus
    s.lineTo(70, 40);
    s.cubicTo(40, 60, 30, 120, 60, 150);   // greater curvature down
    s.cubicTo(90, 180, 150, 175, 165, 140);
    s.lineTo(185, 135); // pylorus to duodenum
    s.lineTo(185, 118);
    s.lineTo(160, 120);
    s.cubicTo(140, 140, 110, 140, 100, 115); // lesser curvature
    s.cubicTo(92, 90, 95, 55, 90, 40);
    s.lineTo(90, 10);
    return s;
}

static QPainterPath oesophagus()
{
    QPainterPath s;
    // A tube that bends right at its lower end; it is left open at the top between x 85 and 105.
    s.moveTo(85, 5);
    s.cubicTo(80, 60, 90, 110, 85, 160);
    s.cubicTo(100, 175, 130, 175, 140, 160);
    s.lineTo(130, 150);
    s.cubicTo(120, 160, 110, 160, 105, 150);
    s.cubicTo(110, 110, 100, 60, 105, 5);
    return s;
}

static QPainterPath colon()
{
    QPainterPath outer;
    // An inverted U 20 pixels wide. closeSubpath makes the stroke also draw the bottom segment
    // from (60, 175) back to (40, 175).
    outer.moveTo(40, 175);
    outer.lineTo(40, 40);
    outer.cubicTo(40, 25, 55, 20, 70, 20);
    outer.lineTo(130, 20);
    outer.cubicTo(145, 20, 160, 25, 160, 40);
    outer.lineTo(160, 150);
    outer.cubicTo(160, 175, 120, 170, 105, 185);
    outer.lineTo(95, 178);
    outer.cubicTo(110, 160, 140, 160, 140, 145);
    outer.lineTo(140, 45);
    outer.cubicTo(140, 40, 135, 38, 130, 38);
    outer.lineTo(70, 38);
    outer.cubicTo(65, 38, 60, 40, 60, 45);
    outer.lineTo(60, 175);
    outer.closeSubpath();
    return outer;
}

static QPainterPath uterus()
{
    QPainterPath s;
    // The path begins and ends at (20, 40), so the outline looks closed without closeSubpath.
    s.moveTo(20, 40);
    s.cubicTo(40, 30, 60, 50, 70, 50);    // left tube
    s.cubicTo(70, 110, 85, 130, 90, 150); // body, left side
    s.lineTo(90, 175);                    // cervix
    s.lineTo(110, 175);
    s.lineTo(110, 150);
    s.cubicTo(115, 130, 130, 110, 130, 50);
    s.cubicTo(140, 50, 160, 30, 180, 40);  // right tube
    s.cubicTo(160, 45, 140, 60, 130, 45);
    s.cubicTo(110, 30, 90, 30, 70, 45);
    s.cubicTo(60, 60, 40, 45, 20, 40);
    return s;
}

static QImage splash()
{
    QImage img = canvas(1024, 768);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 768);
    g.setColorAt(0, QColor(10, 60, 120));
    g.setColorAt(1, QColor(0, 130, 170));
    p.fillRect(img.rect(), g);
    // The white glow with alpha 60, fading to 0 at radius 320, is laid over the gradient. Both
    // fills cover the whole rectangle, and the glow adds only its translucent white.
    QRadialGradient glow(512, 300, 320);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    p.setPen(QPen(QColor(255, 255, 255, 200), 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(512, 250), 70, 70);
    // The cross is centred on the ring's centre (512, 250): 497 + 30 / 2 = 512 and 205 + 90 / 2 =
    // 250, and likewise for the horizontal bar.
    p.fillRect(QRect(497, 205, 30, 90), Qt::white);
    p.fillRect(QRect(467, 235, 90, 30), Qt::white);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 360, 1024, 80), Qt::AlignCenter, QStringLiteral("医学影像检查工作站"));
    f.setPixelSize(30);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 450, 1024, 50), Qt::AlignCenter, QStringLiteral("ExamStation"));
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(QColor(220, 235, 245));
    p.drawText(QRect(0, 680, 1024, 40), Qt::AlignCenter, QStringLiteral("正在启动，请稍候……"));
    return img;
}

static QImage logo()
{
    // ARGB32 cleared to transparent, so only the disc shows on the tab bar. The 44-pixel circle
    // leaves a 2-pixel margin, and the cross bars are centred on (24, 24): 20 + 8 / 2 = 24.
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 110, 170));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QRectF(2, 2, 44, 44));
    p.fillRect(QRectF(20, 10, 8, 28), Qt::white);
    p.fillRect(QRectF(10, 20, 28, 8), Qt::white);
    return img;
}

int main(int argc, char **argv)
{
    // The application object is created first because the font and text drawing below need it.
    QGuiApplication app(argc, argv);
    // The optional first argument replaces the output root, which is otherwise "station" in the
    // working folder.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("station");
    bool ok = true;
    // "&=" keeps going after a failure, so every picture is attempted and the exit code is 1 if
    // any of them failed.
    ok &= save(rule(600, 3, QColor(0, 0, 128)), root + QStringLiteral("/line/hx.png"), "PNG");
    ok &= save(rule(600, 1, QColor(96, 96, 96)), root + QStringLiteral("/line/hx2.png"), "PNG");
    ok &= save(signature(), root + QStringLiteral("/line/qm/签名.jpg"), "JPG", 90);
    ok &= save(outline(stomach(), QStringLiteral("胃")), root + QStringLiteral("/hint/胃.png"), "PNG");
    ok &= save(outline(oesophagus(), QStringLiteral("食管")), root + QStringLiteral("/hint/食管.png"), "PNG");
    ok &= save(outline(colon(), QStringLiteral("结肠")), root + QStringLiteral("/hint/结肠.png"), "PNG");
    ok &= save(outline(uterus(), QStringLiteral("子宫")), root + QStringLiteral("/hint/子宫.png"), "PNG");
    // The format is named explicitly because neither ".q" nor ".wq" lets Qt tell JPEG or PNG from
    // the suffix.
    ok &= save(splash(), root + QStringLiteral("/s.q"), "JPG", 85);
    ok &= save(logo(), root + QStringLiteral("/cbuild.wq"), "PNG");
    return ok ? 0 : 1;
}
