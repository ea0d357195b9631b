#pragma once

#include <QRgb>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class GridSortOrder { None, GenericAscending, GenericDescending };

// The cells of a grid, kept compactly enough for 100,000 foods of 50 fields:
// every cell is one type byte and eight payload bytes, numbers stay numbers
// until shown, and all text lives in one UTF-8 buffer. Rows are addressed
// through an order vector (row -> stored row), so sorting and removing rows
// move indexes only; a row's cells and colours go with it.
//
// Rows are numbered from 0 here; the grid puts its header row in front.
class GridStore {
public:
    enum class CellType : std::uint8_t { Empty, Integer, Real, Text, Boolean };

    int rowCount() const { return int(m_order.size()); }
    int colCount() const { return m_cols; }
    // Rows beyond n are dropped, new ones are empty; rows that stay keep their cells.
    void setRowCount(int n);
    void setColCount(int n);
    void clearAll();

    int appendRow(); // returns the new row
    void removeRow(int row);

    void setInteger(int row, int col, qint64 value);
    void setReal(int row, int col, double value);
    void setText(int row, int col, std::string_view utf8);
    void setText(int row, int col, const QString& text);
    void setBoolean(int row, int col, bool value);
    void clear(int row, int col);

    CellType type(int row, int col) const;
    qint64 integer(int row, int col) const;        // 0 unless an integer or boolean cell
    double real(int row, int col) const;           // integers widen; 0 for text and empty cells
    std::string_view utf8(int row, int col) const; // empty unless a text cell
    bool boolean(int row, int col) const;          // true for a true boolean or a non-zero number
    // A number, or text that reads as one: what "general" alignment puts on the right.
    bool isNumeric(int row, int col) const;
    // The cell as shown: integers plain, reals in their shortest form of at most
    // 15 significant digits, booleans "True"/"False", empty cells "".
    QString text(int row, int col) const;

    // An invalid colour removes the cell's own colour.
    void setBackColor(int row, int col, QRgb color, bool valid = true);
    bool hasBackColor(int row, int col) const;
    QRgb backColor(int row, int col) const;

    // Reorders the rows by one column, stable. Numbers (and text that reads as a
    // number) compare as numbers, other text in Japanese order; empty cells come
    // first ascending, then booleans (false before true), numbers, text.
    void sortRows(int col, GridSortOrder order);

    std::size_t textBufferSize() const { return m_text.size(); }
    bool contains(int row, int col) const
    {
        return row >= 0 && row < rowCount() && col >= 0 && col < m_cols;
    }

    static QString formatReal(double value);
    static QString formatInteger(qint64 value);

private:
    std::size_t slot(int row, int col) const
    {
        return std::size_t(m_order[std::size_t(row)]) * std::size_t(m_cols) + std::size_t(col);
    }
    void releaseText(std::size_t slot);
    void storeText(std::size_t slot, std::string_view utf8);
    void compactRows();
    void compactText();
    static std::uint64_t colorKey(std::uint32_t stored, int col)
    {
        return (std::uint64_t(stored) << 32) | std::uint32_t(col);
    }

    int m_cols = 0;
    std::uint32_t m_storedRows = 0;
    std::vector<std::uint32_t> m_order;
    std::vector<CellType> m_types;
    std::vector<std::uint64_t> m_payload; // integer, double bits, or text offset << 24 | length
    std::string m_text;
    std::size_t m_deadText = 0;
    std::unordered_map<std::uint64_t, QRgb> m_colors;
};
