// The case browser's thumbnail strip: the stills of the current row's image folder and the
// image actions of its popup menu.
#include "cases/w_manage.h"

#include "images/stillstrip.h"

#include <QFrame>

void w_manage::buildThumbStrip()
{
    picFrame = new StillStrip(StillStrip::AllActions, fm_2);
    picFrame->setGeometry(214, 2, 608 - 220, 184);
    picFrame->setFrameShape(QFrame::StyledPanel);
    // Every row of the browser is a stored examination.
    picFrame->setStoredExaminations(true);
    picSlide = picFrame->picSlide;
    vsbSlide = picFrame->vsbSlide;
    Timer1 = picFrame->Timer1;
}

void w_manage::s_loadthumbsize()
{
    // The browser's design size (2310 × 2085 twips), then set.ini [图片框大小] where it is set.
    picFrame->setThumbSize(154, 139);
    picFrame->readThumbSize();
}

void w_manage::menu_dispose()
{
    picFrame->imageToolSelected();
}

void w_manage::menu_xbfx()
{
    picFrame->cellToolSelected();
}

void w_manage::menu_del()
{
    picFrame->deleteSelected();
}

void w_manage::menu_imageout()
{
    picFrame->exportSelected();
}

void w_manage::menu_zoom()
{
    picFrame->zoomSelected();
}

void w_manage::clear_image()
{
    picFrame->clear_image();
}

void w_manage::CreateThumbs(const QString &folder)
{
    picFrame->CreateThumbs(folder);
}

void w_manage::change_size()
{
    picFrame->change_size();
}
