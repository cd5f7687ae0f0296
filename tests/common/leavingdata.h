#pragma once
// Clipboard data of another program that answers the format query `answers` times and is gone
// after (-1: until leave()): each later question finds no format and no data. Its text is
// "贴入".
#include <QMimeData>
#include <QStringList>

class LeavingData : public QMimeData {
public:
    explicit LeavingData(int answers) : m_answersLeft(answers) {}
    void leave() { m_gone = true; }
    QStringList formats() const override
    {
        if (m_gone)
            return {};
        if (m_answersLeft > 0 && --m_answersLeft == 0)
            m_gone = true;
        return {QStringLiteral("text/plain")};
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (m_gone || format != QLatin1String("text/plain"))
            return {};
        return QStringLiteral("贴入").toUtf8();
    }

private:
    mutable int m_answersLeft;
    mutable bool m_gone = false;
};
