/*
 * Guards the command line. The first function refuses arguments whose bytes are not valid UTF-8;
 * when the same bytes read cleanly as Shift_JIS, the message also shows that reading. The second
 * names a legacy Jet file and the command that converts it.
 */
#include "shell/CommandArguments.h"

#include "platform/db/DbError.h"
#include "platform/legacy/JetFile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <cstdio>

namespace {

bool isUtf8(const QByteArray& bytes)
{
    // A stateless decoder judges this one argument alone. The decoded text is unused, because
    // decoding is what sets the error flag.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

// The name as Shift_JIS would read it, where it reads so without a fault.
QString asShiftJis(const QByteArray& bytes)
{
    QStringDecoder sjis("Shift_JIS");
    // A Qt build without a Shift_JIS codec gives an invalid decoder; the result is then empty and
    // the message leaves out the hint.
    if (!sjis.isValid())
        return {};
    const QString decoded = sjis(bytes);
    // A reading that holds U+FFFD would show a wrong name, so it counts as no reading.
    return sjis.hasError() || decoded.contains(QChar::ReplacementCharacter) ? QString() : decoded;
}

} // namespace

int refuseUndecodedArguments(int argc, char** argv)
{
    // Starts at 2 because argv[0] is the program and argv[1] is the command word, which the caller
    // checks against its own list.
    for (int i = 2; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (isUtf8(bytes))
            continue;
        QString text = QStringLiteral("ファイル名 '%1' は UTF-8 で書かれていないため、扱えません。")
                           .arg(QString::fromLocal8Bit(bytes));
        if (const QString sjis = asShiftJis(bytes); !sjis.isEmpty())
            text += QStringLiteral("（Shift_JIS として読むと '%1'）").arg(sjis);
        text += QStringLiteral("ファイル名を UTF-8 の名前に付け直してください。");
        // Formatted like the other commands' "Error n：text" lines, using NotValidPath's number.
        const QString line = QStringLiteral("Error %1：%2\n").arg(db::err::NotValidPath).arg(text);
        std::fputs(line.toUtf8().constData(), stderr);
        // Reports only the first bad argument, then stops with exit code 1.
        return 1;
    }
    return -1;
}

bool explainLegacyFile(const QString& program, const QString& path)
{
    const legacy::JetFormat format = legacy::jetFormat(path);
    // JetFormat::None covers every file that is not a legacy Jet file, so nothing is printed for
    // them.
    if (format == legacy::JetFormat::None)
        return false;
    const QString line =
        QStringLiteral(
            "このファイルは旧形式（%1）のデータベースです。変換するには: %2 import-legacy \"%3\"\n")
            .arg(legacy::jetFormatName(format), QFileInfo(program).fileName(),
                 QDir::toNativeSeparators(path));
    std::fputs(line.toUtf8().constData(), stderr);
    return true;
}
