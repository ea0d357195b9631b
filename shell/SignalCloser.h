#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM and SIGINT into an orderly end: the window is closed as by its
// close box, so the system database is closed before the process goes.
class SignalCloser : public QObject {
    Q_OBJECT
public:
    explicit SignalCloser(QWidget* window);
    ~SignalCloser() override;

private:
    void handleSignal();

    QWidget* m_window;
    QSocketNotifier* m_notifier = nullptr;
};
