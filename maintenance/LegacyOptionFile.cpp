/*
 * Turns a legacy option file into a converted copy inside a fresh QTemporaryDir owned by the
 * returned object. Any other kind of legacy file is refused before anything is copied.
 */
#include "maintenance/LegacyOptionFile.h"

#include "maintenance/LegacyConversion.h"
#include "maintenance/LegacyWriter.h"
#include "platform/db/DbError.h"

#include <QDir>

namespace maintenance {

std::unique_ptr<LegacyOptionFile> LegacyOptionFile::convert(const QString& legacyPath,
                                                            legacy::Source& source)
{
    // Checked first: a system database would otherwise be copied whole before the refusal.
    if (LegacyWriter::kindOf(source) != LegacyReport::Kind::OptionFile)
        throw db::Error(db::err::UnrecognisedFormat,
                        QStringLiteral("選択したファイルは、外部料理ファイルでありません。"));
    // The constructor is private, so make_unique cannot reach it and the object is made with new.
    std::unique_ptr<LegacyOptionFile> file(new LegacyOptionFile);
    if (!file->m_folder.isValid())
        throw db::Error(db::err::CannotOpenFile,
                        QStringLiteral("一時フォルダを作成できません。（%1）")
                            .arg(file->m_folder.errorString()));
    file->m_path = QDir(file->m_folder.path()).filePath(QStringLiteral("legacy-option.mdb"));
    // If the conversion throws, file is destroyed, and its temporary folder goes with it.
    file->m_report = LegacyConversion(legacyPath, source).convertTo(file->m_path);
    return file;
}

QString LegacyOptionFile::refusal()
{
    return QStringLiteral("旧形式（Jet）の外部ファイルには書き込めません。取込みのみできます。"
                          "書き出すには新しい外部ファイルを作成してください。");
}

} // namespace maintenance
