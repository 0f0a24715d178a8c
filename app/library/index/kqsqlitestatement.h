#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct sqlite3_stmt;

// One SQL statement: its text, written only from the schema's own names and
// fixed words, and the values bound to its "?" in order. Values never become
// part of the text.
class KQSQLiteStatement {
public:
    KQSQLiteStatement() = default;
    explicit KQSQLiteStatement(const char* sql) : fSql(sql) {}

    // Appends schema text (table and column names, keywords).
    KQSQLiteStatement& Sql(const char* text);
    KQSQLiteStatement& Sql(const std::string& text) { return Sql(text.c_str()); }
    // Appends "?" bound to the value.
    KQSQLiteStatement& Text(const char* value);
    KQSQLiteStatement& Integer(int64_t value);
    // Room for `characters` of text and `values` values, for long statements.
    void Reserve(size_t characters, size_t values);
    // Appends another statement's text and values.
    KQSQLiteStatement& Append(const KQSQLiteStatement& other);

    const std::string& SqlText() const { return fSql; }
    bool IsEmpty() const { return fSql.empty(); }
    // Binds the values to a prepared form of this text; an SQLite result code.
    int Bind(sqlite3_stmt* prepared) const;

private:
    std::string fSql;
    std::vector<std::variant<int64_t, std::string>> fValues;
};
