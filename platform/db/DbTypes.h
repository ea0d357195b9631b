#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {

// A field value; an invalid QVariant is Null.
using Value = QVariant;

// The original engine's type numbers, kept so definitions read as they always did.
enum class FieldType {
    Byte = 2,
    Integer = 3, // 16-bit
    Long = 4,
    Single = 6,
    Double = 7,
    Date = 8,
    Text = 10,
    Memo = 12,
};

enum RecordsetType {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
};

// Field attributes.
constexpr long dbFixedField = 0x1;
constexpr long dbVariableField = 0x2;
constexpr long dbAutoIncrField = 0x10;

// Relation attributes.
constexpr long dbRelationDontEnforce = 0x2;
constexpr long dbRelationUpdateCascade = 0x100;
constexpr long dbRelationDeleteCascade = 0x1000;

// CreateDatabase and CompactDatabase options. Encryption is recorded with the
// file but our files are not encrypted; the password is an access gate only.
constexpr int dbEncrypt = 2;

inline const QString dbLangJapanese = QStringLiteral(";LANGID=0x0411;CP=932;COUNTRY=0");
inline const QString dbLangGeneral = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// The collation the engine registers on every connection. Queries that sort or
// compare text name it ("... COLLATE JAPANESE"); it is never stored in a schema.
inline const QString JapaneseCollationName = QStringLiteral("JAPANESE");

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, Text only
    long attributes = 0;
    bool required = false;
    bool allowZeroLength = false;

    bool isAutoIncrement() const { return attributes & dbAutoIncrField; }
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;

    FieldDef CreateField(const QString& fieldName, FieldType fieldType, int fieldSize = 0) const;
    IndexDef CreateIndex(const QString& indexName) const;
    const FieldDef* field(const QString& fieldName) const;
};

struct RelationField {
    QString name;        // field of the primary table
    QString foreignName; // field of the foreign table
};

struct RelationDef {
    QString name;
    QString table;        // primary table
    QString foreignTable; // table holding the reference
    long attributes = 0;
    std::vector<RelationField> fields;
};

} // namespace db
