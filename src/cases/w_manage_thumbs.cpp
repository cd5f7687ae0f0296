// The case browser's thumbnail strip: the stills of the current row's image folder, at the
// browser's size.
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
