/*
 * Checks how the agent turns search words and criteria into one SELECT and which rows that gives.
 * The fixture fills a small table with labels, frame rates and tags chosen to tell near misses
 * apart, and then starts the trace. Each search can so be judged twice: by the SQL text in the
 * trace and by the labels it returns. Words are matched against the label, while criteria name a
 * column, or a column of the tag table, and are passed in separate arguments. The last test runs
 * against an index made by hand and opened through the process's agent.
 */
#include "indexfixture.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseagent.h"
#include "librarytestsupport.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using Agent = KQSQLiteDatabaseAgent;

namespace {

struct SearchFixture : IndexFixture {
    void SetUp() override
    {
        IndexFixture::SetUp();
        // The labels mix upper and lower case so that an order by plain bytes would differ from
        // the expected one: it would put "Zebra" before "bush".
        const char* labels[] = {"Rock Wall", "tree", "Apple Tree", "bush", "O'Brien", "rocky", "Zebra"};
        for (const char* label : labels) {
            KQSQLiteStatement insert("INSERT INTO resource (label, uri, framerate) VALUES (");
            insert.Text(label).Sql(", ").Text((std::string("file:///") + label).c_str()).Sql(", ");
            // bush gets NULL as its frame rate. Of the others only "rocky" begins with a small r
            // and gets 24; "Rock Wall" begins with a capital and gets 12 like the rest.
            if (std::string(label) == "bush")
                insert.Sql("NULL);");
            else
                insert.Text(label[0] == 'r' ? "24" : "12").Sql(");");
            database.Exec(insert);
        }
        // The column really exists in the file under a name that would change the meaning of a
        // clause it was pasted into. It lets a later test show that being in the file is not
        // enough for a column to be searched.
        database.Exec(KQSQLiteStatement("ALTER TABLE resource ADD COLUMN \"label) OR (1\" TEXT;"));
        // tree has two tags beginning with "gree", so a join finds it twice; "grey" is a near miss
        // on another row.
        database.Exec(KQSQLiteStatement("INSERT INTO tag (tagString, uri) VALUES ('green', 'file:///tree'), "
                                        "('greenery', 'file:///tree'), ('grey', 'file:///Rock Wall');"));
        // The trace starts after the rows are in, so its first entry is the first search of the
        // test.
        Trace();
    }

    std::vector<std::string> Labels(const Agent::SearchResults& results)
    {
        std::vector<std::string> labels;
        for (const Agent::SearchResult& result : results)
            labels.emplace_back(result.label.String());
        return labels;
    }
    static Agent::SearchTerms Terms(std::initializer_list<const char*> words)
    {
        Agent::SearchTerms terms;
        for (const char* word : words)
            terms.Append(BString(word));
        return terms;
    }
    static Agent::KQSQLiteDatabaseCriterionGroup Group(const char* field, int op, bool negated,
                                                         std::initializer_list<Agent::Value> values)
    {
        Agent::KQSQLiteDatabaseCriterionGroup group;
        group.fField = field;
        // The tests here use operator 0 for equality and 1 for LIKE.
        group.fOperator = op;
        group.fNegated = negated;
        for (const Agent::Value& value : values)
            group.fValues.Append(value);
        return group;
    }
    static Agent::Criteria Criteria(std::initializer_list<std::vector<Agent::KQSQLiteDatabaseCriterionGroup>> terms)
    {
        Agent::Criteria criteria;
        // Each inner vector becomes one criterion. Criteria are joined by AND, while the values
        // inside one group are joined by OR.
        for (const auto& groups : terms) {
            Agent::KQSQLiteDatabaseCriterion criterion;
            for (const auto& group : groups)
                criterion.fGroups.Append(group);
            criteria.Append(criterion);
        }
        return criteria;
    }
};

// The clause with its values written in, as SQLite shows a bound statement.
std::string Expanded(const KQSQLiteStatement& clause)
{
    sqlite3* connection = nullptr;
    sqlite3_open(":memory:", &connection);
    // The clause can be prepared only if its columns exist, so this table has the x and y that the
    // criteria under test name.
    sqlite3_exec(connection, "CREATE TABLE t(x, y);", nullptr, nullptr, nullptr);
    const std::string sql = "SELECT * FROM t WHERE" + clause.SqlText();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
    clause.Bind(statement);
    char* expanded = sqlite3_expanded_sql(statement);
    // The fixed start of the statement is cut off. The clause begins with a space of its own,
    // which stays and has to appear in the expected text.
    std::string text = expanded ? expanded + std::string("SELECT * FROM t WHERE").size() : "";
    // The expanded text is allocated by SQLite and has to be given back with sqlite3_free, after
    // it has been copied.
    sqlite3_free(expanded);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return text;
}

}  // namespace

TEST_F(SearchFixture, WithoutTermsEveryRowComesInLabelOrderAPageAtATime)
{
    Agent::SearchResults page;
    agent.Search(Terms({}), nullptr, nullptr, page, 3, 0);
    EXPECT_EQ(Labels(page), (std::vector<std::string> {"Apple Tree", "bush", "O'Brien"}));
    ASSERT_EQ(trace.size(), 1u);
    // Without words the condition is (1), which is true for each row, so the WHERE stays valid
    // SQL. Without NOCASE the page would begin with "Apple Tree", "O'Brien" and "Rock Wall".
    EXPECT_EQ(trace[0], "SELECT DISTINCT resource.* FROM resource WHERE (1)  ORDER BY label  COLLATE NOCASE LIMIT 3 "
                        "OFFSET 0;");
    Agent::SearchResults next;
    // The offset counts rows and not pages: the second page of three starts at 3. "Rock Wall"
    // comes before "rocky" because the space sorts before the y.
    agent.Search(Terms({}), nullptr, nullptr, next, 3, 3);
    EXPECT_EQ(Labels(next), (std::vector<std::string> {"Rock Wall", "rocky", "tree"}));
    Agent::SearchResults past;
    // An offset beyond the seven rows gives an empty result.
    agent.Search(Terms({}), nullptr, nullptr, past, 3, 70);
    EXPECT_EQ(past.Count(), 0u);
}

TEST_F(SearchFixture, TermsMatchAnywhereInTheLabelAsTheShellDoes)
{
    Agent::SearchResults results;
    agent.Search(Terms({"tree", "rock"}), nullptr, nullptr, results, 500, 0);
    EXPECT_EQ(trace.back(), "SELECT DISTINCT resource.* FROM resource WHERE (label LIKE '%tree%' OR label LIKE "
                            "'%rock%')  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;");
    std::string shell;
    for (const std::string& label : Labels(results))
        shell += label + "\n";
    // The closing semicolon is cut off so that the traced statement can stand as a subquery.
    // Running it through the other reader shows that the text in the trace finds the same labels
    // in the same order as the search did.
    EXPECT_EQ(Rows("SELECT label FROM (" + trace.back().substr(0, trace.back().size() - 1) + ");"),
              shell);
    // The words are joined by OR, and LIKE ignores the case of ASCII letters, so "tree" also finds
    // "Apple Tree" and "rock" finds "Rock Wall".
    EXPECT_EQ(Labels(results), (std::vector<std::string> {"Apple Tree", "Rock Wall", "rocky", "tree"}));

    Agent::SearchResults quoted;
    agent.Search(Terms({"O'Brien"}), nullptr, nullptr, quoted, 500, 0);
    EXPECT_EQ(Labels(quoted), (std::vector<std::string> {"O'Brien"}));
    EXPECT_NE(trace.back().find("label LIKE '%O''Brien%'"), std::string::npos);
}

TEST_F(SearchFixture, CriteriaAreBracketedOrsJoinedByAnd)
{
    const Agent::Criteria criteria =
        Criteria({{Group("x", 0, false, {Agent::Value::Integer(1), Agent::Value::Integer(2)})},
                  {Group("y", 0, false, {Agent::Value::Integer(3)})}});
    const KQSQLiteStatement clause = Agent::BuildCriteriaClause(criteria);
    // The clause keeps placeholders and carries its values separately. The brackets matter because
    // AND binds more tightly than OR: without them x = 1 would be enough on its own, whatever y
    // is.
    EXPECT_EQ(clause.SqlText(), " ( x = ? OR x = ? )  AND  ( y = ? ) ");
    EXPECT_EQ(Expanded(clause), " ( x = 1 OR x = 2 )  AND  ( y = 3 ) ");
    EXPECT_TRUE(Agent::BuildCriteriaClause(Agent::Criteria()).IsEmpty());
}

TEST_F(SearchFixture, ColumnCriteriaNegationAndTags)
{
    struct Case {
        const char* name;
        Agent::Criteria criteria;
        bool tags;
        std::vector<std::string> labels;
    };
    // In SQL a comparison with NULL is neither true nor false, and negating it does not make it
    // true. A plain NOT would therefore lose bush, whose frame rate is NULL, so the first case
    // expects it beside rocky with its 24. The last three cases expect nothing where a column name
    // pasted in as text could match rows, the last one with the pattern "%".
    const Case cases[] = {
        {"negated equality finds NULL", Criteria({{Group("framerate", 0, true, {Agent::Value::Text("12")})}}), false,
         {"bush", "rocky"}},
        {"like", Criteria({{Group("framerate", 1, false, {Agent::Value::Text("2%")})}}), false,
         {"rocky"}},
        {"two matching tags give one row", Criteria({{Group("tag.tagString", 1, false, {Agent::Value::Text("gree%")})}}),
         true, {"tree"}},
        {"unknown column finds nothing", Criteria({{Group("nosuch", 0, false, {Agent::Value::Integer(1)})}}), false,
         {}},
        {"a column built from text finds nothing",
         Criteria({{Group("label OR 1=1 --", 0, false, {Agent::Value::Integer(1)})}}), false, {}},
        {"a strangely named column of the file finds nothing",
         Criteria({{Group("label) OR (1", 1, false, {Agent::Value::Text("%")})}}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Agent::SearchResults results;
        // The same criteria go in as column criteria or as tag criteria, and the other argument
        // stays null, which means no condition of that kind.
        agent.Search(Terms({}), c.tags ? nullptr : &c.criteria, c.tags ? &c.criteria : nullptr, results, 500, 0);
        EXPECT_EQ(Labels(results), c.labels);
    }
}

// SQLite's names ignore letter case: an index whose tables and columns are
// named in other letters (made by hand, say) is searched and read by its columns too.
TEST_F(SearchFixture, TableAndColumnNamesMatchInAnyLetterCase)
{
    // The test starts from the real CREATE statement, so the hand-made table has the full layout
    // and differs in the letters of two names alone.
    std::string resource = Rows("SELECT sql FROM sqlite_master WHERE name='resource';");
    resource.replace(resource.find("resource("), 9, "Resource(");
    // The spaces on both sides are part of the search, so the name is found as a whole column
    // name.
    resource.replace(resource.find(" label "), 7, " Label ");
    ScratchFolder cache;
    const std::string index = cache / "LibraryIndex_1.db";
    ASSERT_EQ(SqliteShell(index, resource + "; CREATE TABLE TAG(id INTEGER PRIMARY KEY, TagString TEXT, uri TEXT);"
                                            "INSERT INTO Resource (Label, uri) VALUES ('Walk', 'file:///walk');"
                                            "INSERT INTO TAG (TagString, uri) VALUES ('green', 'file:///walk');"
                                            "CREATE TABLE Directory(id INTEGER PRIMARY KEY, Path TEXT UNIQUE, "
                                            "DateModified_Phase1 INT, DateModified_Phase2 INT, DateValidated INT);"
                                            "INSERT INTO Directory (Path, DateValidated) VALUES ('/lib', 1234);"),
              "");
    // The index file is complete before the folder is set, so the process's agent finds it in
    // place when it first opens it.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(cache.Path());
    const ZavoSQLiteDatabaseAgent process = ZavoDatabaseAgent();
    struct Case {
        const char* name;
        Agent::Criteria criteria;
        bool tags;
    };
    const Case cases[] = {
        {"column", Criteria({{Group("label", 1, false, {Agent::Value::Text("%wal%")})}}), false},
        {"table and column", Criteria({{Group("tag.tagString", 1, false, {Agent::Value::Text("gree%")})}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Agent::SearchResults results;
        EXPECT_EQ(process.Search(Terms({}), c.tags ? nullptr : &c.criteria, c.tags ? &c.criteria : nullptr, results,
                                 500, 0),
                  SQLITE_OK);
        EXPECT_EQ(Labels(results), std::vector<std::string> {"Walk"});
    }
    EXPECT_EQ(process.DirectoryLastValidated("/lib"), 1234);
    // The row is still there, so the file was not taken for a damaged or foreign index and
    // replaced with an empty one.
    EXPECT_EQ(SqliteShell(index, "SELECT count(*) FROM Resource;"), "1\n") << "the index is kept in use";
    ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
}
