#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kova {

// Panel_ARCHIVE: the green banner of archive mode, naming the open archive, with the way
// back to the working database ("Fermer L'Archive"). Hidden outside archive mode.
class ArchiveBanner : public QFrame
{
    Q_OBJECT
public:
    explicit ArchiveBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

signals:
    void closeRequested();

private:
    QLabel* m_text;
    QPushButton* m_close;
};

} // namespace kova
