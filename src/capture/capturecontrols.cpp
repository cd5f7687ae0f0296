/*
 * PictureBox holds one image and paints it at its top-left corner; it starts hidden and serves the
 * still pipeline as a holder of pictures. CamControl is the live VideoView with two additions. Its
 * right-click menu has two actions that emit configureRequested with 1 or 2, but only while
 * EnableDefaultMenu is on. Its compressor members forward to VideoSource::recordingEncoders and to
 * the current source's encoder.
 */
#include "capture/capturecontrols.h"

#include "platform/video/videosource.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent, bool autoSize)
    : QWidget(parent)
    , m_autoSize(autoSize)
{
    hide();
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    // A null picture is still stored and painted as nothing, but it never shrinks the box.
    if (m_autoSize && !picture.isNull())
        resize(picture.size());
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
}

CamControl::CamControl(QWidget *parent)
    : VideoView(parent)
{
    menu_default = new QMenu(this);
    menu_default->setObjectName(QStringLiteral("menu_default"));
    connect(menu_default->addAction(QStringLiteral("视频源")), &QAction::triggered, this, [this] { Q_EMIT configureRequested(1); });
    connect(menu_default->addAction(QStringLiteral("视频格式")), &QAction::triggered, this, [this] { Q_EMIT configureRequested(2); });
}

void CamControl::contextMenuEvent(QContextMenuEvent *event)
{
    if (!EnableDefaultMenu) {
        VideoView::contextMenuEvent(event);
        return;
    }
    menu_default->popup(event->globalPos());
    event->accept();
}

int CamControl::VCompCounts() const
{
    return int(VideoSource::recordingEncoders().size());
}

int CamControl::CurVComp() const
{
    // The result is -1 when there is no source, or when the source's encoder is not in the list,
    // since indexOf then returns -1.
    return source() ? int(VideoSource::recordingEncoders().indexOf(source()->encoder())) : -1;
}

QString CamControl::GetVCompName(int index) const
{
    return VideoSource::recordingEncoders().value(index);
}

bool CamControl::ChooseVideoCompressor(int index)
{
    const QString name = GetVCompName(index);
    // An index out of range gives an empty name through value(), so nothing is chosen.
    if (name.isEmpty() || !source())
        return false;
    source()->setEncoder(name);
    return true;
}

