/*
 * Keeps each cell as a type byte plus a 64-bit payload in row-major arrays indexed by stored row,
 * with all text appended to one UTF-8 buffer that cells address by a packed offset and length.
 * Shown rows reach stored rows through m_order, so removeRow and sortRows rewrite only that
 * vector, while colours are keyed by stored row and column so they travel with their row.
 * Overwritten or removed text is only counted as dead, and compactText rebuilds the buffer once
 * enough has piled up or the shape changes. Resizes first call compactRows, so that stored and
 * shown rows coincide before the arrays are re-strided.
 */
#include "platform/grid/GridStore.h"

#include "platform/db/JapaneseCollation.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// A text payload splits its 64 bits into 24 bits of length and 40 bits of offset, so one text
// holds at most 16,777,215 bytes and the buffer may grow to 2^40 - 1 bytes.
constexpr int LengthBits = 24;
constexpr std::uint64_t MaxTextLength = (std::uint64_t(1) << LengthBits) - 1;
constexpr std::uint64_t MaxTextOffset = (std::uint64_t(1) << (64 - LengthBits)) - 1;
// Rewritten cells leave dead text behind; below this much it is not worth a sweep.
constexpr std::size_t CompactThreshold = 64 * 1024;

// The offset sits above the length bits: offset 5 and length 3 pack to 5 * 2^24 + 3 = 83,886,083.
// Callers keep the length within MaxTextLength, or it would spill into the offset.
std::uint64_t packText(std::uint64_t offset, std::uint64_t length)
{
    return (offset << LengthBits) | length;
}

std::uint64_t textOffset(std::uint64_t payload)
{
    return payload >> LengthBits;
}

std::uint64_t textLength(std::uint64_t payload)
{
    return payload & MaxTextLength;
}

// Cuts an over-long text at a character boundary rather than in the middle of one.
std::string_view clipUtf8(std::string_view utf8)
{
    if (utf8.size() <= MaxTextLength)
        return utf8;
    std::size_t end = MaxTextLength;
    // A byte of the form 10xxxxxx continues a character, so stepping back while one sits at end
    // leaves the cut just before a lead byte, and the kept prefix ends on a whole character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.substr(0, end);
}

// Text that reads as a decimal number as a whole, blanks around it allowed.
bool parseNumber(std::string_view s, double& value)
{
    // Only spaces are trimmed, not tabs: " 12.5 " reads as 12.5, while "12 kg" fails because
    // from_chars stops before the end.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    const char first = s.front();
    // from_chars would also take "inf" and "nan"; a grid text of that kind is a word.
    if (!(first == '-' || first == '.' || (first >= '0' && first <= '9')))
        return false;
    // Fails as well when the value is out of range, as with "1e999", and the isfinite test keeps
    // any infinity out of the Number sort class.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// One cell's sort key. Cells compare by class first, in the enum's order, and by number only
// within a class, so a boolean never mixes with numbers of equal value.
struct SortKey {
    enum Class : std::uint8_t { Empty, Boolean, Number, Text };
    Class cls = Empty;
    double number = 0; // the number, the boolean, or the rank of the text
};

bool keyLess(const SortKey& a, const SortKey& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls;
    return a.number < b.number;
}

} // namespace

void GridStore::setColCount(int n)
{
    // Negative counts clamp to zero, and an unchanged count returns before any copying or
    // compaction.
    n = std::max(n, 0);
    if (n == m_cols)
        return;
    // After compactRows, stored row r is shown row r, so the loop can copy plain row ranges and
    // the colour keys need no remapping.
    compactRows();
    const std::size_t rows = m_storedRows;
    std::vector<CellType> types(rows * std::size_t(n), CellType::Empty);
    std::vector<std::uint64_t> payload(rows * std::size_t(n), 0);
    // Columns past the new count lose their text (counted dead) and their colours. When growing,
    // the extra columns start Empty with a zero payload. Example: going from 3 columns to 2 copies
    // columns 0 and 1 of each row into a stride of 2 and releases column 2.
    const int kept = std::min(n, m_cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            const std::size_t from = r * std::size_t(m_cols) + std::size_t(c);
            if (c < kept) {
                types[r * std::size_t(n) + std::size_t(c)] = m_types[from];
                payload[r * std::size_t(n) + std::size_t(c)] = m_payload[from];
            } else {
                releaseText(from);
                m_colors.erase(colorKey(std::uint32_t(r), c));
            }
        }
    }
    m_types = std::move(types);
    m_payload = std::move(payload);
    m_cols = n;
    // Drops the text released above, along with any dead text left from earlier writes.
    compactText();
}

void GridStore::setRowCount(int n)
{
    n = std::max(n, 0);
    compactRows();
    const std::size_t cols = std::size_t(m_cols);
    // Only rows at or past n are released. When growing, the loop does nothing and resize adds
    // empty rows.
    for (std::uint32_t r = std::uint32_t(n); r < m_storedRows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            releaseText(std::size_t(r) * cols + std::size_t(c));
            m_colors.erase(colorKey(r, c));
        }
    }
    m_types.resize(std::size_t(n) * cols, CellType::Empty);
    m_payload.resize(std::size_t(n) * cols, 0);
    m_storedRows = std::uint32_t(n);
    // The order becomes the identity 0 ... n - 1, matching the compacted layout, including any new
    // rows.
    m_order.resize(std::size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0u);
    if (m_deadText > 0)
        compactText();
}

void GridStore::clearAll()
{
    // m_cols is kept, so the store becomes zero rows of the same width; shrink_to_fit hands the
    // text memory back.
    m_order.clear();
    m_types.clear();
    m_payload.clear();
    m_storedRows = 0;
    m_text.clear();
    m_text.shrink_to_fit();
    m_deadText = 0;
    m_colors.clear();
}

int GridStore::appendRow()
{
    const std::size_t cols = std::size_t(m_cols);
    // The new stored row goes at the end of the arrays and at the end of the order, so it shows as
    // the last row whatever sorting has done.
    m_types.resize(m_types.size() + cols, CellType::Empty);
    m_payload.resize(m_payload.size() + cols, 0);
    m_order.push_back(m_storedRows++);
    return rowCount() - 1;
}

void GridStore::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The stored row stays until the next compaction; nothing addresses it any more.
    for (int c = 0; c < m_cols; ++c) {
        // Only the type is reset, after releaseText has counted the text as dead. The colour key
        // uses the stored row, because colours are keyed that way.
        const std::size_t s = slot(row, c);
        releaseText(s);
        m_types[s] = CellType::Empty;
        m_colors.erase(colorKey(m_order[std::size_t(row)], c));
    }
    m_order.erase(m_order.begin() + row);
}

// Lays the stored rows out in the order shown and drops removed ones, so that a
// resize works on plain row ranges.
void GridStore::compactRows()
{
    // When the order is already 0 ... n - 1 with no removed rows, the layout is already compact
    // and nothing is copied.
    bool identity = m_order.size() == m_storedRows;
    for (std::size_t i = 0; identity && i < m_order.size(); ++i)
        identity = m_order[i] == i;
    if (identity)
        return;
    const std::size_t cols = std::size_t(m_cols);
    std::vector<CellType> types(m_order.size() * cols);
    std::vector<std::uint64_t> payload(m_order.size() * cols);
    std::unordered_map<std::uint64_t, QRgb> colors;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const std::size_t from = std::size_t(m_order[i]) * cols;
        std::copy_n(m_types.begin() + std::ptrdiff_t(from), cols,
                    types.begin() + std::ptrdiff_t(i * cols));
        std::copy_n(m_payload.begin() + std::ptrdiff_t(from), cols,
                    payload.begin() + std::ptrdiff_t(i * cols));
    }
    constexpr std::uint32_t Gone = 0xFFFFFFFFu;
    // shownAt maps each stored row to its shown position. Rows removed from m_order stay Gone, so
    // their colours are dropped, while the rest are re-keyed to their new stored row.
    std::vector<std::uint32_t> shownAt(m_storedRows, Gone);
    for (std::size_t i = 0; i < m_order.size(); ++i)
        shownAt[m_order[i]] = std::uint32_t(i);
    for (const auto& [key, color] : m_colors) {
        const std::uint32_t row = shownAt[std::size_t(key >> 32)];
        if (row != Gone)
            colors.emplace(colorKey(row, int(key & 0xFFFFFFFFu)), color);
    }
    m_types = std::move(types);
    m_payload = std::move(payload);
    m_colors = std::move(colors);
    m_storedRows = std::uint32_t(m_order.size());
    std::iota(m_order.begin(), m_order.end(), 0u);
}

void GridStore::releaseText(std::size_t s)
{
    // Only text cells add to the dead count; the caller still sets the new type and payload.
    if (m_types[s] == CellType::Text)
        m_deadText += textLength(m_payload[s]);
}

void GridStore::storeText(std::size_t s, std::string_view utf8)
{
    utf8 = clipUtf8(utf8);
    // A refill mostly writes texts no longer than before: reuse the old place.
    if (m_types[s] == CellType::Text) {
        const std::uint64_t old = m_payload[s];
        // Example: a 10-byte text rewritten with 4 bytes keeps its offset, stores length 4 and
        // adds 6 bytes to the dead count.
        if (utf8.size() <= textLength(old)) {
            std::copy(utf8.begin(), utf8.end(), m_text.begin() + std::ptrdiff_t(textOffset(old)));
            m_deadText += textLength(old) - utf8.size();
            m_payload[s] = packText(textOffset(old), utf8.size());
            return;
        }
        // The old text is abandoned in place, and the new one is appended below.
        m_deadText += textLength(old);
    }
    // Sweeps only when dead text exceeds both 64 KiB and half the buffer. The cell is marked Empty
    // first, so compactText does not copy its old text, which is already counted dead.
    if (m_deadText > CompactThreshold && m_deadText > m_text.size() / 2) {
        m_types[s] = CellType::Empty;
        compactText();
    }
    const std::uint64_t offset = m_text.size();
    // A text that would run past the largest packable offset is not stored, and the cell is left
    // Empty.
    if (offset + utf8.size() > MaxTextOffset) {
        m_types[s] = CellType::Empty;
        return;
    }
    m_text.append(utf8);
    m_types[s] = CellType::Text;
    m_payload[s] = packText(offset, utf8.size());
}

void GridStore::compactText()
{
    std::string text;
    // The min keeps the reserve from wrapping if the dead count exceeds the buffer size.
    text.reserve(m_text.size() - std::min(m_deadText, m_text.size()));
    // Live texts are copied in slot order, so the rebuilt buffer follows the stored layout with no
    // gaps.
    for (std::size_t s = 0; s < m_types.size(); ++s) {
        if (m_types[s] != CellType::Text)
            continue;
        const std::uint64_t p = m_payload[s];
        const std::uint64_t offset = text.size();
        text.append(m_text, std::size_t(textOffset(p)), std::size_t(textLength(p)));
        m_payload[s] = packText(offset, textLength(p));
    }
    m_text = std::move(text);
    m_deadText = 0;
}

void GridStore::setInteger(int row, int col, qint64 value)
{
    const std::size_t s = slot(row, col);
    releaseText(s);
    m_types[s] = CellType::Integer;
    // The signed value is kept as its two's-complement bits, and integer() and real() cast back
    // through qint64.
    m_payload[s] = std::uint64_t(value);
}

void GridStore::setReal(int row, int col, double value)
{
    const std::size_t s = slot(row, col);
    releaseText(s);
    m_types[s] = CellType::Real;
    // The double's bits are kept unchanged, so NaN and -0.0 survive, and real() restores them with
    // the opposite bit_cast.
    m_payload[s] = std::bit_cast<std::uint64_t>(value);
}

void GridStore::setText(int row, int col, std::string_view utf8)
{
    storeText(slot(row, col), utf8);
}

void GridStore::setText(int row, int col, const QString& text)
{
    // The UTF-8 bytes live in a local array that outlives the storeText call, which copies them
    // into the buffer.
    const QByteArray utf8 = text.toUtf8();
    storeText(slot(row, col), std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void GridStore::setBoolean(int row, int col, bool value)
{
    const std::size_t s = slot(row, col);
    releaseText(s);
    m_types[s] = CellType::Boolean;
    m_payload[s] = value ? 1 : 0;
}

void GridStore::clear(int row, int col)
{
    const std::size_t s = slot(row, col);
    releaseText(s);
    m_types[s] = CellType::Empty;
    m_payload[s] = 0;
}

GridStore::CellType GridStore::type(int row, int col) const
{
    return m_types[slot(row, col)];
}

qint64 GridStore::integer(int row, int col) const
{
    const std::size_t s = slot(row, col);
    // Booleans read as 1 or 0, while a Real cell gives 0 here rather than a truncated value.
    return m_types[s] == CellType::Integer || m_types[s] == CellType::Boolean ? qint64(m_payload[s])
                                                                              : 0;
}

double GridStore::real(int row, int col) const
{
    const std::size_t s = slot(row, col);
    switch (m_types[s]) {
    case CellType::Integer:
    case CellType::Boolean:
        return double(qint64(m_payload[s]));
    case CellType::Real:
        return std::bit_cast<double>(m_payload[s]);
    default:
        return 0;
    }
}

std::string_view GridStore::utf8(int row, int col) const
{
    const std::size_t s = slot(row, col);
    if (m_types[s] != CellType::Text)
        return {};
    const std::uint64_t p = m_payload[s];
    return std::string_view(m_text).substr(std::size_t(textOffset(p)), std::size_t(textLength(p)));
}

bool GridStore::boolean(int row, int col) const
{
    const std::size_t s = slot(row, col);
    switch (m_types[s]) {
    case CellType::Integer:
    case CellType::Boolean:
        return m_payload[s] != 0;
    case CellType::Real:
        // -0.0 compares equal to 0 and reads false; a NaN compares unequal to 0 and reads true.
        return std::bit_cast<double>(m_payload[s]) != 0;
    default:
        return false;
    }
}

bool GridStore::isNumeric(int row, int col) const
{
    switch (type(row, col)) {
    case CellType::Integer:
    case CellType::Real:
        return true;
    case CellType::Text: {
        double unused = 0;
        // Text counts as numeric under the same rule the sort uses, so " 42 " is treated as a
        // number both here and when sorting.
        return parseNumber(utf8(row, col), unused);
    }
    default:
        return false;
    }
}

QString GridStore::text(int row, int col) const
{
    const std::size_t s = slot(row, col);
    switch (m_types[s]) {
    case CellType::Empty:
        return {};
    case CellType::Integer:
        return formatInteger(qint64(m_payload[s]));
    case CellType::Real:
        return formatReal(std::bit_cast<double>(m_payload[s]));
    case CellType::Boolean:
        // Any non-zero payload reads "True", though setBoolean stores only 0 or 1.
        return m_payload[s] ? QStringLiteral("True") : QStringLiteral("False");
    case CellType::Text: {
        const std::string_view t = utf8(row, col);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    }
    return {};
}

QString GridStore::formatInteger(qint64 value)
{
    return QString::number(value);
}

QString GridStore::formatReal(double value)
{
    // -0.0 also equals 0, so both zeros print as "0".
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    char buffer[40];
    // Formats %g-style with 15 significant digits: 0.1 + 0.2 prints "0.3" and 1e20 prints "1e+20".
    // If to_chars reports an error, QString::number formats with the same precision.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, end - buffer);
}

void GridStore::setBackColor(int row, int col, QRgb color, bool valid)
{
    // Colours are keyed by the stored row, so a colour stays with its row through sorting and
    // removal. With valid false, the entry is erased rather than a colour stored.
    const std::uint64_t key = colorKey(m_order[std::size_t(row)], col);
    if (valid)
        m_colors[key] = color;
    else
        m_colors.erase(key);
}

bool GridStore::hasBackColor(int row, int col) const
{
    return m_colors.count(colorKey(m_order[std::size_t(row)], col)) != 0;
}

QRgb GridStore::backColor(int row, int col) const
{
    const auto it = m_colors.find(colorKey(m_order[std::size_t(row)], col));
    // A cell without its own colour gives 0, and hasBackColor tells this apart from a stored
    // colour whose value is 0.
    return it == m_colors.end() ? 0 : it->second;
}

void GridStore::sortRows(int col, GridSortOrder order)
{
    // Nothing to do when there is no order, the column is out of range, or there are fewer than
    // two rows.
    if (order == GridSortOrder::None || col < 0 || col >= m_cols || m_order.size() < 2)
        return;
    const std::size_t n = m_order.size();
    std::vector<SortKey> keys(n);

    // Texts are ranked once among their distinct values, so a column with few
    // different texts costs few collation calls.
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::string_view> texts;
    std::vector<std::size_t> textRows;
    for (std::size_t i = 0; i < n; ++i) {
        SortKey& k = keys[i];
        // Keys are built per shown row i, so keys and positions both index the current order.
        const std::size_t s = slot(int(i), col);
        switch (m_types[s]) {
        case CellType::Empty:
            break;
        case CellType::Boolean:
            k.cls = SortKey::Boolean;
            k.number = m_payload[s] ? 1 : 0;
            break;
        case CellType::Integer:
            k.cls = SortKey::Number;
            k.number = double(qint64(m_payload[s]));
            break;
        case CellType::Real:
            k.cls = SortKey::Number;
            k.number = std::bit_cast<double>(m_payload[s]);
            // NaN would break the strict weak ordering std::stable_sort needs; mapping it to minus
            // infinity puts NaNs among the smallest numbers.
            if (std::isnan(k.number)) // keeps the order strict
                k.number = -std::numeric_limits<double>::infinity();
            break;
        case CellType::Text: {
            const std::string_view t = utf8(int(i), col);
            // An empty text sorts with the empty cells.
            if (t.empty())
                break;
            if (parseNumber(t, k.number)) {
                k.cls = SortKey::Number;
                break;
            }
            k.cls = SortKey::Text;
            // Each distinct text gets an index into texts. The key holds that index for now, and
            // it is replaced by its collation rank below.
            const auto [it, added] = distinct.try_emplace(t, std::uint32_t(texts.size()));
            if (added)
                texts.push_back(t);
            k.number = it->second;
            textRows.push_back(i);
            break;
        }
        }
    }
    if (!texts.empty()) {
        // Example: texts "b" and "a", seen in that order, get indexes 0 and 1. Collation orders
        // them [1, 0], so "a" gets rank 0 and "b" rank 1, and rows holding "b", "a", "b" get keys
        // 1, 0, 1.
        std::vector<std::uint32_t> byCollation(texts.size());
        std::iota(byCollation.begin(), byCollation.end(), 0u);
        std::sort(byCollation.begin(), byCollation.end(), [&](std::uint32_t a, std::uint32_t b) {
            return db::JapaneseCollation::compareUtf8(texts[a], texts[b]) < 0;
        });
        // Texts that collate equal share a rank, so the stable sort keeps their order.
        std::vector<std::uint32_t> rank(texts.size());
        std::uint32_t current = 0;
        for (std::size_t i = 0; i < byCollation.size(); ++i) {
            // Ranks rise only where neighbours differ in collation, so texts that collate equal
            // tie.
            if (i > 0 && db::JapaneseCollation::compareUtf8(texts[byCollation[i - 1]],
                                                            texts[byCollation[i]]) != 0)
                ++current;
            rank[byCollation[i]] = current;
        }
        for (const std::size_t i : textRows)
            keys[i].number = rank[std::size_t(keys[i].number)];
    }

    std::vector<std::uint32_t> positions(n);
    std::iota(positions.begin(), positions.end(), 0u);
    // Descending swaps the arguments rather than negating the result, so tied rows keep their
    // previous order in both directions. The class order flips too: text comes first and empty
    // cells last.
    if (order == GridSortOrder::GenericAscending)
        std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            return keyLess(keys[a], keys[b]);
        });
    else
        std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            return keyLess(keys[b], keys[a]);
        });

    // positions holds shown indexes in sorted order. Translating them through m_order gives the
    // new stored-row order, and cells and colours move with it because both are addressed through
    // stored rows.
    std::vector<std::uint32_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = m_order[positions[i]];
    m_order = std::move(sorted);
}
