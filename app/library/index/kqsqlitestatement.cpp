/*
 * Builds an SQL text and its list of values side by side, so that the nth "?" belongs to the nth
 * value when Bind hands them to SQLite.
 */
#include "kqsqlitestatement.h"

#include <sqlite3.h>

KQSQLiteStatement& KQSQLiteStatement::Sql(const char* text)
{
    fSql += text ? text : "";
    return *this;
}

KQSQLiteStatement& KQSQLiteStatement::Text(const char* value)
{
    fSql += '?';
    // Null is stored as an empty string, never as SQL NULL.
    fValues.emplace_back(std::string(value ? value : ""));
    return *this;
}

KQSQLiteStatement& KQSQLiteStatement::Integer(int64_t value)
{
    fSql += '?';
    fValues.emplace_back(value);
    return *this;
}

void KQSQLiteStatement::Reserve(size_t characters, size_t values)
{
    fSql.reserve(characters);
    fValues.reserve(values);
}

KQSQLiteStatement& KQSQLiteStatement::Append(const KQSQLiteStatement& other)
{
    fSql += other.fSql;
    // Order matters: appended after two values, the other statement's first one becomes parameter
    // 3.
    fValues.insert(fValues.end(), other.fValues.begin(), other.fValues.end());
    return *this;
}

int KQSQLiteStatement::Bind(sqlite3_stmt* prepared) const
{
    for (size_t i = 0; i < fValues.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        int result;
        if (const auto* number = std::get_if<int64_t>(&fValues[i]))
            result = sqlite3_bind_int64(prepared, index, *number);
        else {
            const std::string& text = std::get<std::string>(fValues[i]);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so this object may change or go before
            // the prepared statement runs.
            result = sqlite3_bind_text(prepared, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}
