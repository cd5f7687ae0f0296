/*
 * Creates the opened-examination panel once, on demand, parented to the main shell window when one
 * exists. It builds the fields from the zhu column list without reading any rows. s_new resets the
 * opened document before a stored examination is loaded, and resizing lays out the fields with no
 * button row.
 */
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"

#include "model/examdocument.h"
#include "platform/dialogs.h"
#include "records/reportside.h"
#include "widgets/shell.h"

QPointer<w_fieldopen> w_fieldopen::s_instance;

w_fieldopen *w_fieldopen::instance()
{
    // Created on first use. If the panel has been destroyed, the QPointer is null and the next
    // call builds a new panel.
    if (!s_instance)
        s_instance = new w_fieldopen();
    return s_instance;
}

w_fieldopen *w_fieldopen::loaded()
{
    // Unlike instance, this never creates the panel; it returns null when none exists.
    return s_instance;
}

w_fieldopen::w_fieldopen()
    : PatientPanel(false, MainShell::existing() ? MainShell::existing()->shellWidget() : nullptr)
{
    setObjectName(QStringLiteral("w_fieldopen"));
    setWindowTitle(QStringLiteral("病人信息---已存的"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setupDesign();
    move(806, 88);
    setFixedSize(303, 548);

    load_panel_position();
    // The columns alone: the build reads no row, however large the archive.
    db_query_columns(QStringLiteral("zhu"));
    // s_showfields reads the column list left by the query above, so the query must come first.
    s_showfields();
    openedDocument().setPrecaptureImported(false);
}

void w_fieldopen::s_new()
{
    openedDocument().setPrecaptureImported(false);
    openedDocument().clearRecordValues();
}

void w_fieldopen::resizeEvent(QResizeEvent *event)
{
    PatientPanel::resizeEvent(event);
    layoutPanel(false, 0);
}
