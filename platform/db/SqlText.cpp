/*
 * Reads just enough SQL text, without the engine, for three jobs: telling a bare table name from a
 * statement, splitting a single-table SELECT into its column list, table and trailing clauses, and
 * turning a Find criterion into field/value pairs. Scanner walks text at top level, stepping over
 * quoted runs and counting parentheses. readIdent reads one bare, quoted or bracketed name and
 * moves a position past it. The public functions build on these two and share no state.
 * parseCriterion raises err::SyntaxErrorInCriterion on any text it cannot read, while the others
 * report failure by an empty result or ok false.
 */
#include "platform/db/SqlText.h"

#include "platform/db/DbError.h"

namespace db::sql {

namespace {

bool isIdentChar(QChar c)
{
    // Any character at or above 0x80 counts, so a name written in non-Latin letters reads as one
    // identifier.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// Walks the text at top level: quoted parts and parentheses are stepped over,
// so keywords are found only where they stand as words of the statement itself.
class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    // Position of the first top-level keyword at or after from, or -1.
    qsizetype findKeyword(const QString& keyword, qsizetype from) const
    {
        // A keyword counts only at depth 0; each '(' raises the depth and each ')' lowers it.
        int depth = 0;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                // skipQuoted returns the index of the closing quote, and the loop's ++i then moves
                // past it. For an unterminated quote it returns the text's size, which ends the
                // loop.
                i = skipQuoted(i, c);
            } else if (c == QLatin1Char('[')) {
                i = skipQuoted(i, QLatin1Char(']'));
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (depth == 0 && isWordAt(i, keyword)) {
                return i;
            }
        }
        return -1;
    }

    // The match is whole-word and case-insensitive. "from" matches in "a FROM t" but not in
    // "fromage" or "x_from", because the neighbouring identifier characters are checked on both
    // sides.
    bool isWordAt(qsizetype i, const QString& word) const
    {
        if (i + word.size() > m_text.size())
            return false;
        if (i > 0 && isIdentChar(m_text.at(i - 1)))
            return false;
        if (i + word.size() < m_text.size() && isIdentChar(m_text.at(i + word.size())))
            return false;
        return QStringView(m_text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }

    qsizetype skipQuoted(qsizetype open, QChar close) const
    {
        for (qsizetype i = open + 1; i < m_text.size(); ++i) {
            if (m_text.at(i) == close) {
                // A doubled closing quote is an escaped quote inside the run, as in 'it''s'. A
                // bracket has no escape, so the first ']' always closes.
                if (close != QLatin1Char(']') && i + 1 < m_text.size() && m_text.at(i + 1) == close)
                    ++i;
                else
                    return i;
            }
        }
        return m_text.size();
    }

private:
    const QString& m_text;
};

// Reads one identifier (bare, "quoted" or [bracketed]) at pos; empty if none.
QString readIdent(const QString& text, qsizetype& pos)
{
    // Leading spaces are skipped. On return pos sits just past the identifier, so callers can
    // carry on reading from there.
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    if (pos >= text.size())
        return {};
    const QChar c = text.at(pos);
    if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
        const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        // A quoted name must be closed. For example, "[Order Details]" gives Order Details with
        // pos just after the ']'. An unclosed name gives an empty result.
        const qsizetype end = Scanner(text).skipQuoted(pos, close);
        if (end >= text.size())
            return {};
        const QString ident = text.mid(pos, end - pos + 1);
        pos = end + 1;
        return unquoteIdent(ident);
    }
    const qsizetype start = pos;
    // A bare name is the run of identifier characters. If the first character is not one, the
    // result is empty.
    while (pos < text.size() && isIdentChar(text.at(pos)))
        ++pos;
    return text.mid(start, pos - start);
}

// The list is accepted when it is "*" or a comma-separated list of name, t.name or t.*. For
// example, "a, t.b, t.*" passes, while "a+1", "count(*)" and "a AS b" fail because text remains
// after the identifier.
bool isPlainColumnList(const QString& list)
{
    const QString trimmed = list.trimmed();
    if (trimmed == QLatin1String("*"))
        return true;
    for (const QString& part : trimmed.split(QLatin1Char(','))) {
        QString item = part.trimmed();
        if (item.isEmpty())
            return false;
        qsizetype pos = 0;
        QString ident = readIdent(item, pos);
        if (ident.isEmpty())
            return false;
        // A qualifier is followed either by "*" or by a second identifier.
        if (pos < item.size() && item.at(pos) == QLatin1Char('.')) {
            ++pos;
            if (item.mid(pos).trimmed() == QLatin1String("*"))
                continue;
            ident = readIdent(item, pos);
            if (ident.isEmpty())
                return false;
        }
        if (!item.mid(pos).trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString unquoteIdent(const QString& name)
{
    const QString n = name.trimmed();
    // Quoted names have their doubled quote unescaped: "a""b" gives a"b. Bracketed names are taken
    // as they stand inside the brackets.
    if (n.size() >= 2 && ((n.front() == QLatin1Char('"') && n.back() == QLatin1Char('"')) ||
                          (n.front() == QLatin1Char('`') && n.back() == QLatin1Char('`')))) {
        QString inner = n.mid(1, n.size() - 2);
        inner.replace(QString(2, n.front()), QString(n.front()));
        return inner;
    }
    if (n.size() >= 2 && n.front() == QLatin1Char('[') && n.back() == QLatin1Char(']'))
        return n.mid(1, n.size() - 2);
    return n;
}

// The source must be exactly one identifier, which may be quoted or bracketed, and nothing else.
// "Foods" and "[My Table]" qualify; "SELECT * FROM t" does not, and neither does the bare word
// SELECT.
bool isTableName(const QString& source)
{
    qsizetype pos = 0;
    const QString ident = readIdent(source, pos);
    return !ident.isEmpty() && source.mid(pos).trimmed().isEmpty() &&
           ident.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0;
}

SingleTableSelect parseSingleTableSelect(const QString& sql)
{
    SingleTableSelect result;
    const Scanner scanner(sql);
    qsizetype pos = 0;
    while (pos < sql.size() && sql.at(pos).isSpace())
        ++pos;
    if (!scanner.isWordAt(pos, QStringLiteral("SELECT")))
        return result;
    // 6 is the length of "SELECT".
    const qsizetype listStart = pos + 6;
    // FROM is searched at top level, so a FROM inside a parenthesised subquery in the column list
    // is passed over.
    const qsizetype from = scanner.findKeyword(QStringLiteral("FROM"), listStart);
    if (from < 0)
        return result;
    const QString list = sql.mid(listStart, from - listStart);
    if (!isPlainColumnList(list))
        return result;
    // 4 is the length of "FROM".
    qsizetype after = from + 4;
    const QString table = readIdent(sql, after);
    if (table.isEmpty())
        return result;
    const QString rest = sql.mid(after);
    const QString restTrimmed = rest.trimmed();
    // Text after the table may be empty, or a lone ";", or must begin with WHERE or ORDER. "SELECT
    // * FROM a, b" and "FROM a AS x" are therefore refused.
    const bool endsHere = restTrimmed.isEmpty() || restTrimmed == QLatin1String(";");
    const Scanner restScanner(rest);
    qsizetype restPos = 0;
    while (restPos < rest.size() && rest.at(restPos).isSpace())
        ++restPos;
    const bool whereOrOrder = restScanner.isWordAt(restPos, QStringLiteral("WHERE")) ||
                              restScanner.isWordAt(restPos, QStringLiteral("ORDER"));
    if (!endsHere && !whereOrOrder)
        return result;
    // These words refuse the statement wherever they stand at top level in the rest. Inside
    // parentheses, as in a WHERE subquery, they are not seen.
    for (const char* word : {"GROUP", "HAVING", "UNION", "JOIN", "LIMIT", "INTERSECT", "EXCEPT"}) {
        if (restScanner.findKeyword(QString::fromLatin1(word), 0) >= 0)
            return result;
    }
    result.ok = true;
    result.selectList = list.trimmed();
    result.table = table;
    // Kept as written, including its leading space, so it can be appended after a table name.
    result.afterTable = rest;
    return result;
}

std::vector<std::pair<QString, QVariant>> parseCriterion(const QString& criterion,
                                                         const QVariantList& params)
{
    std::vector<std::pair<QString, QVariant>> terms;
    qsizetype pos = 0;
    int nextParam = 0;
    // Every check below ends the parse by raising through this.
    const auto fail = [&]() -> void { raise(err::SyntaxErrorInCriterion, criterion); };
    const auto skipSpace = [&] {
        while (pos < criterion.size() && criterion.at(pos).isSpace())
            ++pos;
    };
    for (;;) {
        const QString field = readIdent(criterion, pos);
        if (field.isEmpty())
            fail();
        skipSpace();
        if (pos >= criterion.size() || criterion.at(pos) != QLatin1Char('='))
            fail();
        ++pos;
        skipSpace();
        if (pos >= criterion.size())
            fail();
        const QChar c = criterion.at(pos);
        QVariant value;
        // Either quote may delimit text, and a doubled quote inside stands for one: 'O''Brien'
        // gives O'Brien. A missing closing quote fails.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            qsizetype i = pos + 1;
            for (; i < criterion.size(); ++i) {
                if (criterion.at(i) == c) {
                    if (i + 1 < criterion.size() && criterion.at(i + 1) == c) {
                        text += c;
                        ++i;
                        continue;
                    }
                    break;
                }
                text += criterion.at(i);
            }
            if (i >= criterion.size())
                fail();
            value = text;
            pos = i + 1;
        } else if (c == QLatin1Char('?')) {
            if (nextParam >= params.size())
                fail();
            value = params.at(nextParam++);
            ++pos;
        } else {
            // An unquoted literal runs to the next space. Integer is tried before real, so "12"
            // becomes a qlonglong 12 while "1.5" becomes a double. True and False become -1 and 0.
            // Anything else, such as "1;", fails.
            const qsizetype start = pos;
            while (pos < criterion.size() && !criterion.at(pos).isSpace())
                ++pos;
            const QString literal = criterion.mid(start, pos - start);
            bool isInt = false;
            const qlonglong asInt = literal.toLongLong(&isInt);
            bool isReal = false;
            const double asReal = literal.toDouble(&isReal);
            if (isInt)
                value = asInt;
            else if (isReal)
                value = asReal;
            else if (literal.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                value = -1;
            else if (literal.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                value = 0;
            else
                fail();
        }
        terms.emplace_back(field, value);
        skipSpace();
        if (pos >= criterion.size())
            break;
        // Terms may be joined only by the whole word AND, in any letter case. OR or any other word
        // fails.
        if (!Scanner(criterion).isWordAt(pos, QStringLiteral("AND")))
            fail();
        pos += 3;
    }
    // Every bound value must be used: "a = ?" given two values fails.
    if (nextParam != params.size())
        fail();
    return terms;
}

} // namespace db::sql
