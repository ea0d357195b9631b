// wqs-legacy-reader: reads a legacy Jet file through libmdb and writes what it
// finds to stdout in the framing of platform/legacy/ReaderProtocol.h.
//   wqs-legacy-reader list FILE          the user tables with their columns
//   wqs-legacy-reader rows FILE TABLE    one table's columns, then its rows
// It runs in a process of its own because libmdb is not hardened against
// damaged files: whatever happens here, the program only sees a broken stream.

#include "platform/legacy/ReaderProtocol.h"

// glib first: mdbtools.h includes it inside its extern "C" block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <mdbtools.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace p = legacy::protocol;

void putU8(std::string& s, unsigned v)
{
    s.push_back(char(v & 0xff));
}
void putU16(std::string& s, unsigned v)
{
    putU8(s, v);
    putU8(s, v >> 8);
}
void putU32(std::string& s, std::uint32_t v)
{
    putU16(s, v & 0xffff);
    putU16(s, v >> 16);
}
void putName(std::string& s, const char* name)
{
    const size_t n = strnlen(name, MDB_MAX_OBJ_NAME);
    putU16(s, unsigned(n));
    s.append(name, n);
}

void send(p::Frame kind, const std::string& payload)
{
    std::string head;
    putU8(head, kind);
    putU32(head, std::uint32_t(payload.size()));
    if (std::fwrite(head.data(), 1, head.size(), stdout) != head.size() ||
        std::fwrite(payload.data(), 1, payload.size(), stdout) != payload.size())
        std::exit(3); // the program has gone away
}

[[noreturn]] void failure(const std::string& text)
{
    send(p::Failure, text);
    std::fflush(stdout);
    std::exit(1);
}

void limitSelf()
{
    // A damaged file must not make libmdb eat the machine or leave a core behind.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory alone is larger
    struct rlimit memory = {rlim_t(1) << 31, rlim_t(1) << 31};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

std::string tableFrame(MdbTableDef* table)
{
    std::string s;
    putName(s, table->name);
    putU32(s, table->num_rows);
    const unsigned count = table->num_cols > unsigned(p::MaxColumns) ? 0 : table->num_cols;
    if (count == 0 && table->num_cols != 0)
        failure("too many columns");
    putU16(s, count);
    for (unsigned i = 0; i < count; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        putU8(s, unsigned(col->col_type));
        putU16(s, unsigned(col->col_size) & 0xffff);
        putName(s, col->name);
    }
    return s;
}

// The bytes of a memo or OLE value, which live outside the row.
bool longValue(MdbHandle* mdb, MdbColumn* col, const unsigned char* head, std::string& out)
{
    unsigned char header[MDB_MEMO_OVERHEAD];
    std::memcpy(header, head, sizeof header);
    const std::uint32_t declared = std::uint32_t(mdb_get_int32(header, 0)) & 0x3fffffff;
    if (declared > p::MaxValue)
        return false;
    std::vector<unsigned char> chunk(size_t(mdb->fmt->pg_size) + 16);
    col->bind_ptr = chunk.data();
    size_t n = mdb_ole_read(mdb, col, header, chunk.size() - 16);
    while (n > 0) {
        if (n > chunk.size() - 16 || out.size() + n > p::MaxValue) {
            col->bind_ptr = nullptr;
            return false;
        }
        out.append(reinterpret_cast<const char*>(chunk.data()), n);
        if (out.size() >= declared)
            break;
        n = mdb_ole_read_next(mdb, col, header);
    }
    col->bind_ptr = nullptr;
    if (out.size() > declared)
        out.resize(declared);
    return out.size() == declared;
}

int fixedSize(int type)
{
    switch (type) {
    case p::Byte:
        return 1;
    case p::Integer:
        return 2;
    case p::Long:
    case p::Single:
        return 4;
    case p::Currency:
    case p::Double:
    case p::DateTime:
        return 8;
    case p::Guid:
        return 16;
    case p::Numeric:
        return 17;
    default:
        return -1;
    }
}

void sendRows(MdbHandle* mdb, MdbTableDef* table)
{
    const unsigned count = table->num_cols;
    std::vector<MdbField> fields(count ? count : 1);
    std::vector<MdbColumn*> columns(count);
    for (unsigned i = 0; i < count; ++i)
        columns[i] = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    std::uint32_t sent = 0;
    std::string row;
    std::vector<int> order(count);
    mdb_rewind_table(table);
    while (count > 0 && mdb_fetch_row(table)) {
        // Read the row again to know its Nulls: a bound value cannot tell an
        // empty text from a Null one.
        int start = 0;
        size_t size = 0;
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &start, &size) != 0)
            failure("row out of page");
        start &= 0x1fff;
        const int cracked = mdb_crack_row(table, start, size, fields.data());
        if (cracked < 0)
            failure("damaged row");
        std::fill(order.begin(), order.end(), -1);
        for (unsigned f = 0; f < count; ++f) {
            if (fields[f].colnum >= 0 && unsigned(fields[f].colnum) < count)
                order[unsigned(fields[f].colnum)] = int(f);
        }
        row.clear();
        for (unsigned c = 0; c < count; ++c) {
            MdbColumn* col = columns[c];
            if (order[c] < 0)
                failure("damaged row");
            const MdbField& field = fields[size_t(order[c])];
            if (col->col_type == p::Boolean) {
                // A yes/no field keeps its value in the row's Null bit.
                putU8(row, 1);
                putU32(row, 1);
                putU8(row, field.is_null ? 0 : 1);
                continue;
            }
            if (field.is_null) {
                putU8(row, 0);
                continue;
            }
            if (field.start < 0 || field.siz < 0 || field.start + field.siz > mdb->fmt->pg_size)
                failure("value out of page");
            const unsigned char* bytes = mdb->pg_buf + field.start;
            std::string value;
            if (col->col_type == p::Memo || col->col_type == p::Ole) {
                if (field.siz < MDB_MEMO_OVERHEAD) {
                    if (field.siz != 0)
                        failure("damaged long value");
                } else if (!longValue(mdb, col, bytes, value)) {
                    failure("damaged long value");
                }
            } else if (col->col_type == p::Numeric) {
                if (field.siz != 17)
                    failure("damaged number");
                char* text = mdb_numeric_to_string(mdb, field.start, col->col_scale, col->col_prec);
                value = text ? text : "";
                g_free(text);
            } else {
                const int expected = fixedSize(col->col_type);
                if (expected >= 0 && field.siz != expected)
                    failure("damaged value");
                value.assign(reinterpret_cast<const char*>(bytes), size_t(field.siz));
            }
            putU8(row, 1);
            putU32(row, std::uint32_t(value.size()));
            row += value;
        }
        send(p::Row, row);
        ++sent;
    }
    std::string end;
    putU32(end, sent);
    send(p::End, end);
}

} // namespace

int main(int argc, char** argv)
{
    limitSelf();
    if (argc < 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "rows") != 0) ||
        (std::strcmp(argv[1], "rows") == 0 && argc != 4)) {
        std::fprintf(stderr, "usage: %s list FILE | rows FILE TABLE\n", argv[0]);
        return 2;
    }
    // Jet 3 keeps its names and texts in the Japanese code page; names come to
    // us in UTF-8, texts are sent as stored and decoded by the program.
    setenv("MDB_JET3_CHARSET", "CP932", 1);
    setenv("MDBICONV", "UTF-8", 1);
    unsetenv("MDBOPTS");
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    MdbHandle* mdb = mdb_open(argv[2], MDB_NOFLAGS);
    if (!mdb)
        failure("not a Jet database");
    std::string hello;
    putU8(hello, mdb->f->jet_version > 0xff ? 0xff : mdb->f->jet_version);
    send(p::Hello, hello);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        failure("no catalogue");

    const bool rows = std::strcmp(argv[1], "rows") == 0;
    bool found = false;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        if (rows && std::strcmp(entry->object_name, argv[3]) != 0)
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table)
            failure(std::string("cannot read table ") + entry->object_name);
        if (!mdb_read_columns(table))
            failure(std::string("cannot read columns of ") + entry->object_name);
        send(p::Table, tableFrame(table));
        if (rows) {
            sendRows(mdb, table);
            found = true;
        }
        mdb_free_tabledef(table);
        if (rows)
            break;
    }
    if (rows && !found)
        failure("no such table");
    if (!rows) {
        std::string end;
        putU32(end, 0);
        send(p::End, end);
    }
    std::fflush(stdout);
    // The handle is left to the end of the process: libmdb's own clean-up is
    // one more place a damaged file could trip it.
    return 0;
}
