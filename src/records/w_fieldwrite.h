#pragma once
#include "model/examrecord.h"
// The patient panel of the current examination ("病人信息---当前"): its fields start with the
// values of a new examination (date, number, default), and its save writes the examination's
// row of zhu.
#include "records/patientpanel.h"

#include <QPointer>

class QPushButton;

class w_fieldwrite : public PatientPanel {
    Q_OBJECT
public:
    // The panel, loaded on first use (place restored, fields built from zhu).
    static w_fieldwrite *instance();
    // The panel when it has been loaded, else nullptr.
    static w_fieldwrite *loaded();

    QPushButton *cmdsizeu = nullptr;
    QPushButton *cmdsized = nullptr;
    QPushButton *cmd_bg = nullptr;
    QPushButton *cmd_next = nullptr;

    // Resets every field for a new examination.
    void s_new();
    // Takes the outcome of writing that row: a failure is told, the row count kept.
    // True when the row was written.
    static bool takeOutcome(const records::SaveOutcome &out);
    // Offers the pre-captured stills of field i's item (column=value) for import.
    void s_importyc(int i);
    void save_panel_position();

    int heightTwips() const { return m_heightTw; }
    void setHeightTwips(int twips);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void initialValue(int i, const FieldInfo &column) override;
    void enterOnLast() override;
    void captionDoubleClicked(int i) override;

private:
    w_fieldwrite();
    FieldInfo columnOf(const QString &caption) const;

    int m_heightTw = 8130;
    static QPointer<w_fieldwrite> s_instance;
};
