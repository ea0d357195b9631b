/*
 * Reads a legacy database by running the reader program and decoding its frames into TableInfo
 * lists and rows of QVariant. open() runs the reader with "list", takes the Hello format byte to
 * choose between code-page and UCS-2 text, and collects Table frames until End. rows() starts a
 * separate reader run with "rows" for one table. That run's ReaderCursor checks the announced
 * definition against the listed one, then decodes each Row frame column by column through Payload
 * and decode(). A frame that is short, too long, out of order or at odds with the recorded counts
 * raises db::Error.
 */
#include "platform/legacy/ReaderSource.h"

#include "platform/db/DbError.h"
#include "platform/legacy/ReaderProcess.h"
#include "platform/legacy/ReaderProtocol.h"
#include "platform/legacy/TextDecoder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>
#include <cmath>
#include <cstring>

namespace legacy {

namespace p = protocol;

namespace {

[[noreturn]] void broken(const QString& reason)
{
    throw db::Error(db::err::CannotOpenDatabase,
                    QStringLiteral("旧形式のデータベースを読み込めません。（%1）").arg(reason));
}

// Reads a payload field by field; any read past its end is a broken stream.
class Payload {
public:
    explicit Payload(const QByteArray& bytes) : m_bytes(bytes) {}
    // Reads width bytes as a little-endian unsigned number: with width 2, the bytes 34 12 give
    // 0x1234.
    quint32 u(int width)
    {
        need(width);
        quint32 v = 0;
        for (int i = 0; i < width; ++i)
            v |= quint32(quint8(m_bytes[m_at + i])) << (8 * i);
        m_at += width;
        return v;
    }
    // Returns a pointer into the payload, which stays valid only while the QByteArray the Payload
    // refers to lives unchanged.
    const char* take(qsizetype n)
    {
        need(n);
        const char* at = m_bytes.constData() + m_at;
        m_at += n;
        return at;
    }
    // A u16 byte length followed by UTF-8; invalid UTF-8 and an empty name both break the stream.
    QString name()
    {
        const quint32 n = u(2);
        const char* at = take(n);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString s = utf8(QByteArrayView(at, n));
        if (utf8.hasError() || s.isEmpty())
            broken(QStringLiteral("名前"));
        return s;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    void need(qsizetype n) const
    {
        // A negative count, or one larger than what remains, is refused before any byte is read.
        if (n < 0 || m_bytes.size() - m_at < n)
            broken(QStringLiteral("短いフレーム"));
    }
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

bool knownType(quint32 t)
{
    switch (t) {
    case p::Boolean:
    case p::Byte:
    case p::Integer:
    case p::Long:
    case p::Currency:
    case p::Single:
    case p::Double:
    case p::DateTime:
    case p::Binary:
    case p::Text:
    case p::Ole:
    case p::Memo:
    case p::Guid:
    case p::Numeric:
        return true;
    default:
        return false;
    }
}

// Parses a Table frame: the name, the recorded rows and the column count, then the type, size and
// name of each column. Any bytes left over break the stream.
TableInfo parseTable(const QByteArray& payload, bool codePageText)
{
    Payload in(payload);
    TableInfo t;
    t.name = in.name();
    t.rows = in.u(4);
    const quint32 count = in.u(2);
    if (count > quint32(p::MaxColumns))
        broken(QStringLiteral("列の数"));
    for (quint32 i = 0; i < count; ++i) {
        Column c;
        const quint32 type = in.u(1);
        // A type we do not know comes over as its bytes.
        c.type = knownType(type) ? ColumnType(type) : ColumnType::Binary;
        const quint32 size = in.u(2);
        // For UCS-2 text the stored size is in bytes, so it is halved to characters (100 bytes
        // become 50); code-page sizes stay as sent.
        c.size = int(c.type == ColumnType::Text && !codePageText ? size / 2 : size);
        c.name = in.name();
        t.columns.push_back(c);
    }
    if (!in.atEnd())
        broken(QStringLiteral("表の定義"));
    return t;
}

template <typename T> T little(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v); // the reader and the file are little-endian
    return v;
}

QVariant dateValue(double days)
{
    // Days since 1899-12-30; before it the fraction still counts forward.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return {};
    // The whole part moves the date and the absolute fraction adds the time: 1.5 gives 1899-12-31
    // 12:00, and -1.25 gives 1899-12-29 06:00.
    const double whole = std::trunc(days);
    const qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // UTC: a local clock change must not move or drop a stored time.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(ms);
}

QVariant decode(const Column& column, const char* at, quint32 n, TextDecoder& text)
{
    // A fixed-size type must arrive with exactly its size; a mismatch names the column in the
    // error.
    auto exact = [&](quint32 size) {
        if (n != size)
            broken(QStringLiteral("値の長さ（%1）").arg(column.name));
    };
    switch (column.type) {
    case ColumnType::Boolean:
        exact(1);
        return bool(at[0]);
    case ColumnType::Byte:
        exact(1);
        return int(quint8(at[0]));
    case ColumnType::Integer:
        exact(2);
        return int(little<qint16>(at));
    case ColumnType::Long:
        exact(4);
        return int(little<qint32>(at));
    case ColumnType::Currency:
        exact(8);
        // Currency is an integer in ten-thousandths: 12345 becomes 1.2345.
        return double(little<qint64>(at)) / 10000.0;
    case ColumnType::Single:
        exact(4);
        return double(little<float>(at));
    case ColumnType::Double:
        exact(8);
        return little<double>(at);
    case ColumnType::DateTime: {
        exact(8);
        QVariant v = dateValue(little<double>(at));
        if (!v.isValid())
            broken(QStringLiteral("日付（%1）").arg(column.name));
        return v;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        QString s;
        // Text and memo values have no fixed size; TextDecoder rejects bytes that are not valid in
        // the file's text form.
        if (!text.decode(at, n, s))
            broken(QStringLiteral("文字列（%1）").arg(column.name));
        return s;
    }
    case ColumnType::Guid: {
        exact(16);
        const auto* b = reinterpret_cast<const uchar*>(at);
        // The first three GUID fields are stored little-endian and the last eight bytes in order;
        // the result is upper case in braces.
        const QUuid id(little<quint32>(at), little<quint16>(at + 4), little<quint16>(at + 6), b[8],
                       b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        return id.toString(QUuid::WithBraces).toUpper();
    }
    case ColumnType::Numeric: {
        const QString s = QString::fromLatin1(at, n);
        bool ok = false;
        if (!s.contains(QLatin1Char('.'))) {
            const qlonglong whole = s.toLongLong(&ok);
            if (ok)
                return whole;
        }
        const double d = s.toDouble(&ok);
        if (!ok)
            broken(QStringLiteral("数値（%1）").arg(column.name));
        return d;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
        break;
    }
    // Binary and Ole values, and any type without a case above, keep their raw bytes.
    return QByteArray(at, n);
}

class ReaderCursor : public RowCursor {
public:
    // Each cursor runs its own reader for one table, so that process lives and ends with the
    // cursor.
    ReaderCursor(const QString& reader, const QString& path, const TableInfo& table,
                 bool codePageText, int timeoutMs)
        : m_process(reader, {QStringLiteral("rows"), path, table.name}, timeoutMs), m_table(table),
          m_text(codePageText)
    {
        quint8 kind = 0;
        QByteArray payload;
        // The stream must open with Hello and then Table; a Failure frame in either place passes
        // on the reader's own text.
        if (!m_process.readFrame(kind, payload) || kind != p::Hello)
            unexpected(kind, payload);
        if (!m_process.readFrame(kind, payload) || kind != p::Table)
            unexpected(kind, payload);
        const TableInfo announced = parseTable(payload, codePageText);
        // Only the name, the column count and each column's name and type are compared. The
        // announced row count is not; rows are checked against the listed count.
        bool same =
            announced.name == table.name && announced.columns.size() == table.columns.size();
        for (size_t i = 0; same && i < table.columns.size(); ++i)
            same = announced.columns[i].name == table.columns[i].name &&
                   announced.columns[i].type == table.columns[i].type;
        if (!same)
            broken(QStringLiteral("表 '%1' の定義が一覧と違います").arg(table.name));
    }

    bool next(Row& row) override
    {
        if (m_done)
            return false;
        quint8 kind = 0;
        // Running out of frames before End is a broken stream, never a normal end.
        if (!m_process.readFrame(kind, m_payload))
            broken(m_process.endReason());
        if (kind == p::End) {
            Payload in(m_payload);
            // End carries the number of rows sent, which must equal the count kept here and fill
            // the payload exactly.
            if (in.u(4) != quint32(m_sent) || !in.atEnd())
                broken(QStringLiteral("件数"));
            // libmdb passes over rows it cannot make sense of without a word.
            if (m_sent != m_table.rows)
                broken(QStringLiteral("表 '%1' の行が %2 件しか読めません（記録 %3 件）")
                           .arg(m_table.name)
                           .arg(m_sent)
                           .arg(m_table.rows));
            m_done = true;
            return false;
        }
        if (kind != p::Row)
            unexpected(kind, m_payload);
        // A damaged page map can make the reader go round in circles.
        if (++m_sent > m_table.rows)
            broken(QStringLiteral("表 '%1' の行がファイルの記録（%2 件）より多くあります")
                       .arg(m_table.name)
                       .arg(m_table.rows));
        Payload in(m_payload);
        row.resize(m_table.columns.size());
        for (size_t c = 0; c < m_table.columns.size(); ++c) {
            // A presence byte of 0 gives Null; any value other than 0 or 1 breaks the row.
            const quint32 present = in.u(1);
            if (present == 0) {
                row[c] = QVariant();
                continue;
            }
            if (present != 1)
                broken(QStringLiteral("行"));
            const quint32 n = in.u(4);
            if (n > p::MaxValue)
                broken(QStringLiteral("値の長さ"));
            // m_payload is a member, so the bytes that take() points at stay valid while decode()
            // reads them.
            row[c] = decode(m_table.columns[c], in.take(n), n, m_text);
        }
        if (!in.atEnd())
            broken(QStringLiteral("行"));
        return true;
    }

private:
    // Failure text is cut to its first 200 bytes before it is decoded.
    [[noreturn]] void unexpected(quint8 kind, const QByteArray& payload)
    {
        if (kind == p::Failure)
            broken(QString::fromUtf8(payload.left(200)));
        broken(QStringLiteral("予期しないフレーム"));
    }

    ReaderProcess m_process;
    TableInfo m_table;
    TextDecoder m_text;
    QByteArray m_payload;
    qint64 m_sent = 0;
    bool m_done = false;
};

} // namespace

ReaderSource::ReaderSource(QString path, QString readerProgram, int timeoutMs)
    : m_path(std::move(path)), m_reader(std::move(readerProgram)), m_timeoutMs(timeoutMs)
{
}

QString ReaderSource::defaultReaderProgram()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("wqs-legacy-reader"));
}

void ReaderSource::open()
{
    // The listing uses a reader run of its own, which ends with this function.
    ReaderProcess process(m_reader, {QStringLiteral("list"), m_path}, m_timeoutMs);
    quint8 kind = 0;
    QByteArray payload;
    if (!process.readFrame(kind, payload))
        broken(process.endReason());
    if (kind == p::Failure)
        broken(QString::fromUtf8(payload.left(200)));
    if (kind != p::Hello || payload.size() != 1)
        broken(QStringLiteral("予期しないフレーム"));
    // Format 0 means code-page text; any other format is read as UCS-2.
    m_codePageText = payload[0] == 0;
    // Every row takes at least two bytes of a data page, so a damaged count
    // cannot keep the reader going round for longer than the file could take.
    const qint64 mostRows = QFileInfo(m_path).size() / 2;
    std::vector<TableInfo> tables;
    for (;;) {
        if (!process.readFrame(kind, payload))
            broken(process.endReason());
        if (kind == p::End)
            break;
        if (kind == p::Failure)
            broken(QString::fromUtf8(payload.left(200)));
        // A frame that is not Table, End or Failure is refused, and so is a further table once
        // more than 10000 have been read.
        if (kind != p::Table || tables.size() > 10000)
            broken(QStringLiteral("予期しないフレーム"));
        tables.push_back(parseTable(payload, m_codePageText));
        // A 1000-byte file, for example, allows at most 500 recorded rows in any one table.
        if (qint64(tables.back().rows) > mostRows)
            broken(QStringLiteral("表 '%1' の記録件数 %2 件は、ファイルの大きさからありえません")
                       .arg(tables.back().name)
                       .arg(tables.back().rows));
    }
    // The list is kept only when the whole listing succeeds; after a failure m_opened stays false,
    // and the next tables() call runs the reader again.
    m_tables = std::move(tables);
    m_opened = true;
}

const std::vector<TableInfo>& ReaderSource::tables()
{
    if (!m_opened)
        open();
    return m_tables;
}

std::unique_ptr<RowCursor> ReaderSource::rows(const QString& table)
{
    // table() goes through tables(), which opens the file when needed, so m_codePageText is set
    // before it is passed on.
    const TableInfo* info = this->table(table);
    if (!info)
        db::raise(db::err::NoSuchTable, table);
    return std::make_unique<ReaderCursor>(m_reader, m_path, *info, m_codePageText, m_timeoutMs);
}

} // namespace legacy
