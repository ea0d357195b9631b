/*
 * Turns body.csv into ReferenceFood records. load reads the whole device as UTF-8, splits it into
 * lines and cuts each line into cells with splitCsv. It fills one food a line, finding each named
 * cell through columnKeys and each schema nutrient field's cell through nutrientColumns. Numeric
 * cells pass through parseValue, so marks around numbers are dropped and cells without a number
 * become no value. The first faulty line clears every food read so far and names its line number
 * in the error, and a file with no food fails too.
 */
#include "tools/sampledb/FoodCompositionTable.h"

#include "schema/Schema.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

namespace {

// The keys of body.csv's columns, in order.
const QStringList& columnKeys()
{
    // Holds exactly ColumnCount (58) keys, so once a line's cell count is checked, every index
    // taken from these keys lies inside that line.
    static const QStringList keys =
        QStringLiteral("groupId,foodId,indexId,tagnames,refuse,enerc,enercKcal,water,protcaa,prot,"
                       "fatnlea,chole,"
                       "fat,choavlm,choavl,choavldf,fib,polyl,chocdf,oa,ash,na,k,ca,mg,p,fe,zn,cu,"
                       "mn,id,se,cr,mo,"
                       "retol,carta,cartb,crypxb,cartbeq,vitaRae,vitD,tocphA,tocphB,tocphG,tocphD,"
                       "vitK,thia,ribf,"
                       "nia,ne,vitB6A,vitB12,fol,pantac,biot,vitC,alc,naclEq")
            .split(QLatin1Char(','));
    return keys;
}

// Which column fills each nutrient field; the fields the table does not give stay empty.
const QHash<QString, QString>& nutrientColumns()
{
    // Keys are names from schema::nutrientFields(). A field missing here, or mapped to a key
    // absent from columnKeys, gets column -1 in load and is never filled.
    static const QHash<QString, QString> columns = {
        {QStringLiteral("水分"), QStringLiteral("water")},
        {QStringLiteral("たんぱく質"), QStringLiteral("prot")},
        {QStringLiteral("脂質"), QStringLiteral("fat")},
        {QStringLiteral("炭水化物"), QStringLiteral("chocdf")},
        {QStringLiteral("灰分"), QStringLiteral("ash")},
        {QStringLiteral("ナトリウム"), QStringLiteral("na")},
        {QStringLiteral("カリウム"), QStringLiteral("k")},
        {QStringLiteral("カルシウム"), QStringLiteral("ca")},
        {QStringLiteral("マグネシウム"), QStringLiteral("mg")},
        {QStringLiteral("リン"), QStringLiteral("p")},
        {QStringLiteral("鉄"), QStringLiteral("fe")},
        {QStringLiteral("亜鉛"), QStringLiteral("zn")},
        {QStringLiteral("銅"), QStringLiteral("cu")},
        {QStringLiteral("レチノール"), QStringLiteral("retol")},
        {QStringLiteral("カロテン"), QStringLiteral("cartbeq")},
        {QStringLiteral("ビタミンＡ"), QStringLiteral("vitaRae")},
        {QStringLiteral("ビタミンＤ"), QStringLiteral("vitD")},
        {QStringLiteral("ビタミンＥ"), QStringLiteral("tocphA")},
        {QStringLiteral("ビタミンＫ"), QStringLiteral("vitK")},
        {QStringLiteral("ビタミンＢ１"), QStringLiteral("thia")},
        {QStringLiteral("ビタミンＢ２"), QStringLiteral("ribf")},
        {QStringLiteral("ナイアシン"), QStringLiteral("nia")},
        {QStringLiteral("ビタミンＢ６"), QStringLiteral("vitB6A")},
        {QStringLiteral("ビタミンＢ１２"), QStringLiteral("vitB12")},
        {QStringLiteral("葉酸"), QStringLiteral("fol")},
        {QStringLiteral("パントテン酸"), QStringLiteral("pantac")},
        {QStringLiteral("ビタミンＣ"), QStringLiteral("vitC")},
        {QStringLiteral("マンガン"), QStringLiteral("mn")},
        {QStringLiteral("コレステロール"), QStringLiteral("chole")},
        {QStringLiteral("食物繊維総量"), QStringLiteral("fib")},
        {QStringLiteral("食塩相当量"), QStringLiteral("naclEq")},
    };
    return columns;
}

// One CSV line; a quoted cell may hold commas and doubled quotes.
QStringList splitCsv(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    // Quotes only switch quoting on and off and are never kept, and inside quotes a doubled quote
    // gives one: a,"b,""c""",d gives a, b,"c" and d. An empty line gives one empty cell and a
    // trailing comma an empty last cell.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() &&
                line.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

} // namespace

std::optional<double> FoodCompositionTable::parseValue(QStringView cell)
{
    const QStringView trimmed = cell.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QString number;
    for (QChar c : trimmed) {
        if (c.isDigit() && c.unicode() < 0x80)
            number += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char('-'))
            number += c;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool FoodCompositionTable::load(QIODevice& device, QString* error)
{
    m_foods.clear();
    const QStringList& keys = columnKeys();
    QHash<QString, int> columnOf;
    for (int i = 0; i < keys.size(); ++i)
        columnOf.insert(keys.at(i), i);
    const QStringList& nutrients = schema::nutrientFields();
    // Each entry is the cell index of that schema nutrient field, or -1; nutrients.at(i) needs the
    // schema list to hold at least NutrientCount names.
    std::array<int, ReferenceFood::NutrientCount> nutrientColumn;
    for (int i = 0; i < ReferenceFood::NutrientCount; ++i)
        nutrientColumn[size_t(i)] = columnOf.value(nutrientColumns().value(nutrients.at(i)), -1);

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString text = QString::fromUtf8(device.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineNumber = 0;
    for (QString line : lines) {
        ++lineNumber;
        // Dropping the CR of CRLF ends lets such files read alike; skipped blank lines still count
        // toward lineNumber.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = splitCsv(line);
        // Clears what was already read, so a failed load leaves no foods; error may be null.
        auto fail = [&](const QString& what) {
            if (error)
                *error = QStringLiteral("body.csv line %1: %2").arg(lineNumber).arg(what);
            m_foods.clear();
            return false;
        };
        // A comma outside quotes inside a cell shifts the count and fails the line here.
        if (cells.size() != ColumnCount)
            return fail(
                QStringLiteral("%1 columns instead of %2").arg(cells.size()).arg(ColumnCount));

        ReferenceFood food;
        bool ok = false;
        // The file numbers groups from 1, so "1" gives index 0 and only 1 to GroupCount (18) pass.
        food.groupIndex = cells.at(columnOf.value(QStringLiteral("groupId"))).toInt(&ok) - 1;
        if (!ok || food.groupIndex < 0 || food.groupIndex >= GroupCount)
            return fail(QStringLiteral("food group out of range"));
        food.foodId = cells.at(columnOf.value(QStringLiteral("foodId"))).trimmed();
        if (food.foodId.isEmpty())
            return fail(QStringLiteral("no food number"));
        // Runs of whitespace collapse: "A  B C" gives tagnames "A B C", name "A" and subdivision
        // "B C"; a one-word name leaves the subdivision empty.
        const QStringList words =
            cells.at(columnOf.value(QStringLiteral("tagnames"))).split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            return fail(QStringLiteral("no food name"));
        food.tagnames = words.join(QLatin1Char(' '));
        food.name = words.first();
        food.subdivision = words.mid(1).join(QLatin1Char(' '));
        // Only the refuse rate is required; energies and nutrients may be missing.
        food.refuse = parseValue(cells.at(columnOf.value(QStringLiteral("refuse"))));
        if (!food.refuse)
            return fail(QStringLiteral("no refuse rate"));
        food.energyKcal = parseValue(cells.at(columnOf.value(QStringLiteral("enercKcal"))));
        food.energyKj = parseValue(cells.at(columnOf.value(QStringLiteral("enerc"))));
        for (int i = 0; i < ReferenceFood::NutrientCount; ++i) {
            if (nutrientColumn[size_t(i)] >= 0)
                food.nutrients[size_t(i)] = parseValue(cells.at(nutrientColumn[size_t(i)]));
        }
        m_foods.push_back(std::move(food));
    }
    // A device holding only blank lines reaches here and fails without a line number.
    if (m_foods.empty()) {
        if (error)
            *error = QStringLiteral("body.csv holds no food");
        return false;
    }
    return true;
}
