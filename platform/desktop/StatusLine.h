#pragma once

#include <QStatusBar>

class QLabel;

// A status bar that shows one line of text, like a status bar in simple-text
// mode. Unlike QStatusBar's own message, the line stays when menus are browsed.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

Q_SIGNALS:
    // Emitted on every setText, also when the text stays the same.
    void written(const QString& text);

private:
    QLabel* m_label;
};
