/*
 * Builds the engine's user-facing errors. describe looks a number up in a fixed table of Japanese
 * texts and fills in the object name, raise throws an Error with that text, and Error keeps the
 * number, the description and a narrow what() string.
 */
#include "platform/db/DbError.h"

#include <QHash>

namespace db {

// m_what is built once here as "Error N: description" and converted to std::string, so what()
// hands out a pointer that stays valid for as long as the Error exists.
Error::Error(int number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QStringLiteral("Error %1: %2").arg(number).arg(m_description).toStdString())
{
}

QString describe(int number, const QString& object)
{
    // A function-local static, so the table is built on the first call and shared by every later
    // one.
    static const QHash<int, QString> texts = {
        {err::Overflow, QStringLiteral("オーバーフローしました。")},
        {err::OutOfMemory, QStringLiteral("メモリが不足しています。")},
        {err::TypeMismatch, QStringLiteral("型が一致しません。")},
        {err::PathFileAccess, QStringLiteral("ファイル '%1' にアクセスできません。")},
        {err::PathNotFound, QStringLiteral("パスが見つかりません。")},
        {err::InvalidPropertyArrayIndex,
         QStringLiteral("プロパティ配列のインデックスが無効です。")},
        {err::CannotCreateObject, QStringLiteral("コンポーネントはオブジェクトを作成できません。")},
        {err::NoPermission,
         QStringLiteral("'%1' を使用するために必要なアクセス許可がありません。")},
        {err::InvalidName, QStringLiteral("'%1' は正しい名前ではありません。")},
        {err::InvalidUseOfNull, QStringLiteral("Null の使い方が不正です。")},
        {err::ReservedError, QStringLiteral("予約済みのエラーです。(%1)")},
        {err::InvalidArgument, QStringLiteral("引数が無効です。(%1)")},
        {err::FieldNotUpdatable, QStringLiteral("フィールド '%1' は更新できません。")},
        {err::UpdateWithoutAddNewOrEdit,
         QStringLiteral(
             "AddNew または Edit を行わずに Update または CancelUpdate が実行されました。")},
        {err::NoCurrentRecord, QStringLiteral("カレント レコードがありません。")},
        {err::DuplicateValue,
         QStringLiteral(
             "インデックス、主キー、またはリレーションシップで重複する値が生成されるため、"
             "テーブルへの変更は成功しませんでした。")},
        {err::FileNotFound, QStringLiteral("ファイル '%1' が見つかりません。")},
        {err::DiskFull, QStringLiteral("ディスクに十分な空き領域がありません。")},
        {err::ReadOnly,
         QStringLiteral("データベースまたはオブジェクトが読み取り専用なので、更新できません。")},
        {err::NotValidPassword, QStringLiteral("パスワードが正しくありません。")},
        {err::DiskIo, QStringLiteral("ディスクまたはネットワークのエラーです。")},
        {err::NotValidPath, QStringLiteral("'%1' は正しいパスではありません。")},
        {err::FileInUse, QStringLiteral("ファイル '%1' は既に使用されています。")},
        {err::CannotOpenDatabase,
         QStringLiteral("データベース '%1' を開けません。データベースとして認識できないか、"
                        "ファイルが破損しています。")},
        {err::CannotOpenFile,
         QStringLiteral("ファイル '%1' を開けません。読み取り専用か、アクセス許可がありません。")},
        {err::SyntaxErrorInQuery, QStringLiteral("クエリの構文エラーです。(%1)")},
        {err::SyntaxErrorInCriterion, QStringLiteral("式 '%1' の構文エラーです。")},
        {err::NoSuchTable, QStringLiteral("テーブル '%1' が見つかりません。")},
        {err::TableExists, QStringLiteral("テーブル '%1' は既に存在します。")},
        {err::ObjectExists, QStringLiteral("オブジェクト '%1' は既に存在します。")},
        {err::FieldTooSmall,
         QStringLiteral("フィールド '%1' のサイズが小さすぎるため、入力しようとしたデータを"
                        "格納できません。")},
        {err::RecordDeleted, QStringLiteral("レコードは削除されています。")},
        {err::DuplicateFieldName, QStringLiteral("フィールド '%1' が 2 回以上定義されています。")},
        {err::RelatedRecordRequired,
         QStringLiteral("テーブル '%1' にリレーションシップが設定されたレコードが必要なため、"
                        "レコードの追加または変更はできません。")},
        {err::DatabaseExists, QStringLiteral("データベース '%1' は既に存在します。")},
        {err::LockedByOther, QStringLiteral("ロックされているため、更新できません。")},
        {err::NotSupported,
         QStringLiteral("この種類のオブジェクトでは、この操作はサポートされていません。")},
        {err::ItemNotFound, QStringLiteral("項目 '%1' はこのコレクションにありません。")},
        {err::RequiredField,
         QStringLiteral(
             "フィールド '%1' には値が必要です。このフィールドは値要求に設定されています。")},
        {err::ZeroLengthString,
         QStringLiteral("フィールド '%1' には長さ 0 の文字列を入力できません。")},
        {err::ValidationRule, QStringLiteral("フィールド '%1' の入力規則に違反しています。")},
        {err::UnrecognisedFormat, QStringLiteral("データベース形式 '%1' を認識できません。")},
        {err::NumericOverflow, QStringLiteral("フィールド '%1' の数値がオーバーフローしました。")},
        {err::ObjectClosed, QStringLiteral("オブジェクトが無効か、既に閉じられています。")},
        {err::TypeConversion,
         QStringLiteral("フィールド '%1' でデータ型の変換エラーが発生しました。")},
    };
    const auto it = texts.constFind(number);
    // A number missing from the table, such as err::NoUniqueIndex, gets a generic text that
    // carries both the number and the object, so every number yields some message.
    if (it == texts.constEnd())
        return QStringLiteral("エラー %1 が発生しました。(%2)").arg(number).arg(object);
    // The object is filled in only where the text has %1. describe(err::FileInUse, "a.db") gives
    // the in-use text with 'a.db', while err::Overflow ignores the object. An empty object leaves
    // '' in a %1 text.
    return it->contains(QLatin1String("%1")) ? it->arg(object) : *it;
}

void raise(int number, const QString& object)
{
    throw Error(number, describe(number, object));
}

void raisePathTooLong(const QString& path)
{
    // This text is built here rather than taken from the table, and path goes in exactly as
    // passed, so callers such as FileLock hand it over already in native form.
    throw Error(err::NotValidPath, QStringLiteral("パス '%1' が長すぎます。").arg(path));
}

} // namespace db
