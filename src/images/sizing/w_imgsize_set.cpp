#include "images/sizing/w_imgsize_set.h"

#include "images/sizing/sizingframe.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/imagestore.h"
#include "platform/bounded.h"
#include "platform/ini.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>

namespace {

// A stored size that is not a whole, non-negative number leaves the design size.
int storedSize(const QString &key, int fallback)
{
    // Larger than any screen: damaged, the design size.
    const auto v = iniBoundedNumber(QStringLiteral("图片框大小"), key, setIniPath(), bounds::kScreenPixels);
    return v && *v >= 0 ? qRound(*v) : fallback;
}

} // namespace

w_imgsize_set::w_imgsize_set(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("w_imgsize_set"));
    setWindowTitle(QStringLiteral("图片框大小设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(213, 185);                      // 3195 x 2775 twips

    pic_videosize = new QWidget(this);
    pic_videosize->setObjectName(QStringLiteral("pic_videosize"));
    pic_videosize->setAutoFillBackground(true);
    QPalette p = pic_videosize->palette();
    p.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    pic_videosize->setPalette(p);
    pic_videosize->setGeometry(rect());

    sp_size = new QFrame(pic_videosize);
    sp_size->setObjectName(QStringLiteral("sp_size"));
    sp_size->setStyleSheet(QStringLiteral("QFrame#sp_size { border: 3px solid #00ff00; background: transparent; }"));
    // An outline, not a window: presses fall through to the canvas.
    sp_size->setAttribute(Qt::WA_TransparentForMouseEvents);
    sp_size->setGeometry(0, 0, kDesignWidth, kDesignHeight);

    sizing = new SizingFrame(pic_videosize, this);
    sizing->init_size_handles(10, Qt::yellow);
    sizing->setEditable(sp_size);
    sizing->setMoveEnabled(false);               // only the size matters here
    sizing->on_frame_changed = [this] { save_thumb_size(); };

    sp_size->resize(storedSize(QStringLiteral("width"), kDesignWidth),
                    storedSize(QStringLiteral("height"), kDesignHeight));
}

w_imgsize_set::~w_imgsize_set() = default;

void w_imgsize_set::save_thumb_size()
{
    const QString ini = setIniPath();
    ini_write(QStringLiteral("图片框大小"), QStringLiteral("height"), QString::number(sp_size->height()), ini);
    ini_write(QStringLiteral("图片框大小"), QStringLiteral("width"), QString::number(sp_size->width()), ini);
}

void w_imgsize_set::closeEvent(QCloseEvent *event)
{
    auto *list = qobject_cast<w_imglist *>(parentWidget());
    if (!list)
        list = w_imglist::instance();
    list->grid->setThumbSize(sp_size->width(), sp_size->height());
    save_thumb_size();
    list->CreateThumbs(ImageStore::activeImageDir());
    event->accept();
}

void w_imgsize_set::reject()
{
    // Esc closes like the close box, so the size is kept and the list rebuilt.
    close();
}
