#pragma once

#include "platform/legacy/Source.h"

namespace legacy {

// A legacy Jet file read through the reader program in a process of its own
// (libmdb is linked into that program only). Opening lists the tables; each
// table's rows are streamed from a new run of the reader.
class ReaderSource : public Source {
public:
    // timeoutMs: the longest the reader may stay silent before it is killed.
    explicit ReaderSource(QString path, QString readerProgram = defaultReaderProgram(),
                          int timeoutMs = 30000);

    // Reads the list of tables; raises db::Error when the file cannot be read.
    void open();
    bool codePageText() const { return m_codePageText; }

    const std::vector<TableInfo>& tables() override;
    std::unique_ptr<RowCursor> rows(const QString& table) override;

    // The reader beside the program.
    static QString defaultReaderProgram();

private:
    QString m_path;
    QString m_reader;
    int m_timeoutMs;
    bool m_opened = false;
    bool m_codePageText = false;
    std::vector<TableInfo> m_tables;
};

} // namespace legacy
