#pragma once

#include "platform/db/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace legacy {

// One run of the legacy reader program: its stdout read frame by frame with a
// time limit on every wait. A reader that stays silent too long is killed; a
// reader that dies leaves a broken stream, never a broken program. The process
// ends with this object.
class ReaderProcess {
public:
    ReaderProcess(const QString& program, const QStringList& arguments, int timeoutMs);
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // The next frame; false at a clean end of the stream. Raises db::Error for
    // a stream that breaks off, times out, or announces more than the protocol allows.
    bool readFrame(quint8& kind, QByteArray& payload);
    // Why the reader ended, for a message: its exit code or signal.
    QString endReason();

private:
    bool fill(qsizetype wanted);
    void stop();

    QString m_program;
    pid_t m_pid = -1;
    db::FileDescriptor m_fd; // the reader's output
    int m_timeoutMs;
    int m_status = 0;
    bool m_reaped = false;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
};

} // namespace legacy
