/*
 * Runs the reader program with its stdout on a pipe and reads length-prefixed frames from it, with
 * every wait bounded by a timeout. The constructor spawns the process, fill() buffers bytes
 * through poll and read, and readFrame() cuts one frame at a time from the buffer. stop() closes
 * the pipe and kills and reaps the process. endReason() waits briefly for the process to exit and
 * turns its status into a message; m_reaped keeps the process from being waited for twice.
 */
#include "platform/legacy/ReaderProcess.h"

#include "platform/db/DbError.h"
#include "platform/legacy/ReaderProtocol.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace legacy {

namespace {

[[noreturn]] void streamFailure(const QString& reason)
{
    throw db::Error(db::err::CannotOpenDatabase,
                    QStringLiteral("旧形式のデータベースを読み込めません。（%1）").arg(reason));
}

} // namespace

ReaderProcess::ReaderProcess(const QString& program, const QStringList& arguments, int timeoutMs)
    : m_program(program), m_timeoutMs(timeoutMs)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 below gives it the write end as
    // stdout, and that copy does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        streamFailure(QStringLiteral("pipe"));
    db::FileDescriptor readEnd(pipeFds[0]);
    db::FileDescriptor writeEnd(pipeFds[1]);
    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(program));
    for (const QString& a : arguments)
        encoded.push_back(QFile::encodeName(a));
    // argv points into the QByteArrays in encoded, so encoded must stay alive until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (QByteArray& a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int rc =
        ::posix_spawn(&m_pid, encoded.front().constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the reader writes: its end closing is the end of the stream.
    writeEnd.reset();
    if (rc != 0) {
        m_pid = -1;
        throw db::Error(
            db::err::FileNotFound,
            QStringLiteral("旧形式のデータベースを読むプログラム '%1' を起動できません。")
                .arg(QDir::toNativeSeparators(program)));
    }
    m_fd = std::move(readEnd);
}

ReaderProcess::~ReaderProcess()
{
    stop();
}

void ReaderProcess::stop()
{
    m_fd.reset();
    // Once the process is reaped, it is neither killed nor waited for again; waitpid is retried
    // when a signal interrupts it.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
}

bool ReaderProcess::fill(qsizetype wanted)
{
    // Once every buffered byte has been consumed, the buffer is emptied, so an ordinary run of
    // frames does not keep growing it.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    while (m_buffer.size() - m_offset < wanted) {
        if (!m_fd)
            return false;
        pollfd p{m_fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, m_timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout kills the reader before raising, so a hung process does not outlive the error.
        if (ready == 0) {
            stop();
            streamFailure(QStringLiteral("応答がないため読み込みを打ち切りました"));
        }
        // The consumed prefix is dropped only once it passes 1 MiB, so bytes are not shifted for
        // every small frame.
        if (m_offset > (1 << 20)) {
            m_buffer.remove(0, m_offset);
            m_offset = 0;
        }
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + (1 << 16));
        const ssize_t n = ::read(m_fd.get(), m_buffer.data() + at, 1 << 16);
        if (n < 0 && errno == EINTR) {
            m_buffer.resize(at);
            continue;
        }
        m_buffer.resize(at + (n > 0 ? n : 0));
        // An n of zero is the end of the stream and a negative n a failed read; both close the
        // pipe and report whether enough bytes arrived anyway.
        if (n <= 0) {
            m_fd.reset();
            return m_buffer.size() - m_offset >= wanted;
        }
    }
    return true;
}

bool ReaderProcess::readFrame(quint8& kind, QByteArray& payload)
{
    // An empty buffer at the end is a clean finish; a partial header means the reader stopped in
    // the middle of a frame.
    if (!fill(5)) {
        if (m_buffer.size() == m_offset)
            return false;
        streamFailure(endReason());
    }
    const auto* head = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_offset);
    kind = head[0];
    // A kind byte is followed by a little-endian length: 'R' 10 00 00 00 is a Row frame with 16
    // payload bytes, 21 bytes in all.
    const quint32 length =
        quint32(head[1]) | quint32(head[2]) << 8 | quint32(head[3]) << 16 | quint32(head[4]) << 24;
    // The length is checked before fill, so a bad length cannot make the buffer grow to that size.
    if (length > protocol::MaxFrame) {
        stop();
        streamFailure(QStringLiteral("不正な長さ %1").arg(length));
    }
    if (!fill(5 + qsizetype(length)))
        streamFailure(endReason());
    payload = m_buffer.mid(m_offset + 5, qsizetype(length));
    m_offset += 5 + qsizetype(length);
    return true;
}

QString ReaderProcess::endReason()
{
    m_fd.reset();
    if (m_pid > 0 && !m_reaped) {
        // The stream has ended, so the reader is ending too; a reader that
        // closed its output and went on is not waited for.
        for (int i = 0; i < 50; ++i) {
            const pid_t r = ::waitpid(m_pid, &m_status, WNOHANG);
            if (r == m_pid) {
                m_reaped = true;
                break;
            }
            ::usleep(20000);
        }
        if (!m_reaped)
            stop();
    }
    if (WIFSIGNALED(m_status))
        return QStringLiteral("読み込みが異常終了しました: シグナル %1").arg(WTERMSIG(m_status));
    if (WIFEXITED(m_status))
        return QStringLiteral("読み込みが途中で終わりました: 終了コード %1")
            .arg(WEXITSTATUS(m_status));
    return QStringLiteral("読み込みが途中で終わりました");
}

} // namespace legacy
