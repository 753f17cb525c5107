// MERGE INTO target [alias] USING source [alias] ON (condition)
//   WHEN MATCHED THEN UPDATE SET col = value, ... [WHERE condition] [DELETE WHERE condition]
//   WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (values) [WHERE condition]
//
// Carried out as the UPDATE, INSERT and DELETE statements it stands for, each run as a client's
// statement would be (so that rights, constraints, column checks and triggers apply as they do
// to those statements), all inside one savepoint:
//  - the target rows that match more than one source row fail the statement (ORA-30926);
//  - the matching rows the update takes are noted (for DELETE WHERE, which looks only at them);
//  - UPDATE sets each matched row from its source row;
//  - INSERT adds the source rows that match no target row (the update changes no column of the
//    ON condition, so it changes no match);
//  - DELETE removes those noted rows that its condition takes after the update.
// The rows merged are those updated and inserted.

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <sqlite3.h>

namespace zelvar::embedded {

namespace {

struct MergeParts {
    // the target as written, its name, the name its columns go by (as written and as compared)
    std::string target, targetName, alias, aliasKey;
    std::string source, on;
    bool update = false, insert = false;
    std::vector<std::pair<std::string, std::string>> set; // column, value
    std::string updateWhere, deleteWhere;
    bool hasDelete = false;
    std::string insertColumns, insertValues, insertWhere;
    std::vector<std::string> onNames; // names the ON condition uses (ALIAS.COL as "ALIAS.COL")
};

class MergeParser {
public:
    MergeParser(const std::string& sql, const std::vector<Token>& t) : sql_(sql), t_(t), end_(endIndex(t)) {}

    MergeParts parse()
    {
        MergeParts m;
        size_t k = 1;
        if (!t_[k].is("INTO")) fail(925, "ORA-00925: missing INTO keyword", k);
        ++k;
        // target: [schema.]name [alias]
        const size_t tb = k;
        if (!t_[k].isName()) fail(903, "ORA-00903: invalid table name", k);
        if (t_[k + 1].is(".")) {
            k += 2;
            if (!t_[k].isName()) fail(903, "ORA-00903: invalid table name", k);
        }
        m.targetName = text(tb, k + 1);
        m.alias = t_[k].raw;
        m.aliasKey = t_[k].text;
        ++k;
        if (t_[k].isName() && !t_[k].is("USING")) {
            m.alias = t_[k].raw;
            m.aliasKey = t_[k++].text;
        }
        m.target = text(tb, k);
        if (!t_[k].is("USING")) fail(969, "ORA-00969: missing ON keyword", k);
        const size_t sb = ++k;
        while (k < end_ && !t_[k].is("ON"))
            k = t_[k].is("(") ? close(k) + 1 : k + 1;
        if (k >= end_ || k == sb) fail(969, "ORA-00969: missing ON keyword", k);
        m.source = text(sb, k);
        ++k;
        if (!t_[k].is("(")) fail(906, "ORA-00906: missing left parenthesis", k);
        const size_t onClose = close(k);
        if (onClose == k + 1) fail(936, "ORA-00936: missing expression", onClose);
        m.on = text(k + 1, onClose);
        for (size_t n = k + 1; n < onClose; ++n)
            if (t_[n].isName() && !t_[n + 1].is("(")) {
                if (t_[n + 1].is(".") && t_[n + 2].isName()) {
                    m.onNames.push_back(t_[n].text + "." + t_[n + 2].text);
                    n += 2;
                } else
                    m.onNames.push_back(t_[n].text);
            }
        k = onClose + 1;
        while (k < end_) {
            if (!t_[k].is("WHEN")) fail(905, "ORA-00905: missing keyword", k);
            const bool matched = t_[k + 1].is("MATCHED");
            if (!matched && !(t_[k + 1].is("NOT") && t_[k + 2].is("MATCHED")))
                fail(905, "ORA-00905: missing keyword", k + 1);
            k += matched ? 2 : 3;
            if (!t_[k].is("THEN")) fail(905, "ORA-00905: missing keyword", k);
            ++k;
            if (matched) {
                if (m.update || !t_[k].is("UPDATE")) fail(905, "ORA-00905: missing keyword", k);
                m.update = true;
                k = updateClause(m, k + 1);
            } else {
                if (m.insert || !t_[k].is("INSERT")) fail(905, "ORA-00905: missing keyword", k);
                m.insert = true;
                k = insertClause(m, k + 1);
            }
        }
        if (!m.update && !m.insert) fail(905, "ORA-00905: missing keyword", k);
        return m;
    }

private:
    size_t updateClause(MergeParts& m, size_t k)
    {
        if (!t_[k].is("SET")) fail(971, "ORA-00971: missing SET keyword", k);
        ++k;
        const size_t stop = clauseEnd(k, {"WHERE", "DELETE", "WHEN"});
        size_t b = k;
        for (size_t n = k; n <= stop; ++n) {
            if (n < stop && t_[n].is("(")) {
                n = close(n);
                continue;
            }
            if (n < stop && !t_[n].is(",")) continue;
            // [alias.]column = value
            size_t c = b;
            if (t_[c].isName() && t_[c + 1].is(".")) c += 2;
            if (!t_[c].isName()) fail(904, "ORA-00904: invalid identifier", c);
            if (!t_[c + 1].is("=")) fail(927, "ORA-00927: missing equal sign", c + 1);
            if (c + 2 >= n) fail(936, "ORA-00936: missing expression", c + 2);
            m.set.emplace_back(t_[c].raw, text(c + 2, n));
            for (const std::string& name : m.onNames)
                if (name == t_[c].text || name == m.aliasKey + "." + t_[c].text)
                    fail(38104,
                         "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"" + m.aliasKey +
                             "\".\"" + t_[c].text + "\"",
                         c);
            b = n + 1;
        }
        if (m.set.empty()) fail(936, "ORA-00936: missing expression", k);
        k = stop;
        if (t_[k].is("WHERE")) {
            const size_t e = clauseEnd(k + 1, {"DELETE", "WHEN"});
            if (e == k + 1) fail(936, "ORA-00936: missing expression", e);
            m.updateWhere = text(k + 1, e);
            k = e;
        }
        if (t_[k].is("DELETE")) {
            if (!t_[k + 1].is("WHERE")) fail(928, "ORA-00928: missing WHERE keyword", k + 1);
            const size_t e = clauseEnd(k + 2, {"WHEN"});
            if (e == k + 2) fail(936, "ORA-00936: missing expression", e);
            m.hasDelete = true;
            m.deleteWhere = text(k + 2, e);
            k = e;
        }
        return k;
    }

    size_t insertClause(MergeParts& m, size_t k)
    {
        if (t_[k].is("(")) {
            const size_t c = close(k);
            m.insertColumns = text(k, c + 1);
            k = c + 1;
        }
        if (!t_[k].is("VALUES")) fail(926, "ORA-00926: missing VALUES keyword", k);
        ++k;
        if (!t_[k].is("(")) fail(906, "ORA-00906: missing left parenthesis", k);
        const size_t c = close(k);
        if (c == k + 1) fail(936, "ORA-00936: missing expression", c);
        m.insertValues = text(k + 1, c);
        k = c + 1;
        if (t_[k].is("WHERE")) {
            const size_t e = clauseEnd(k + 1, {"WHEN"});
            if (e == k + 1) fail(936, "ORA-00936: missing expression", e);
            m.insertWhere = text(k + 1, e);
            k = e;
        }
        return k;
    }

    // The first top-level token from k that is one of the words (or the end).
    size_t clauseEnd(size_t k, std::initializer_list<const char*> words) const
    {
        for (; k < end_; ++k) {
            if (t_[k].is("(")) {
                k = close(k);
                continue;
            }
            for (const char* w : words)
                if (t_[k].is(w)) return k;
        }
        return end_;
    }
    size_t close(size_t open) const
    {
        int depth = 0;
        for (size_t k = open; k < end_; ++k) {
            if (t_[k].is("(")) ++depth;
            if (t_[k].is(")") && --depth == 0) return k;
        }
        fail(907, "ORA-00907: missing right parenthesis", end_);
    }
    std::string text(size_t b, size_t e) const { return sql_.substr(t_[b].pos, t_[e].pos - t_[b].pos); }
    [[noreturn]] void fail(int code, const std::string& message, size_t at) const
    {
        throw OraError(code, message, charOffset(sql_, t_[std::min(at, end_)].pos));
    }

    const std::string& sql_;
    const std::vector<Token>& t_;
    const size_t end_;
};

} // namespace

uint64_t executeMerge(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                      const std::vector<std::string>& bindNames, const std::vector<Value>& values)
{
    const MergeParts m = MergeParser(sql, tokens).parse();
    // runs one of the statements the MERGE stands for with the client's binds
    auto prepare = [&](const std::string& statement) {
        auto st = prepareOn(s, statement);
        for (const std::string& name : st->bindNames()) {
            size_t n = 0;
            while (n < bindNames.size() && bindNames[n] != name)
                ++n;
            if (n >= values.size()) throw OraError(1008, "ORA-01008: not all variables bound");
            st->bind(name, values[n]);
        }
        return st;
    };
    const std::string matches = "SELECT 1 FROM " + m.source + " WHERE (" + m.on + ")";
    const std::string rowid = m.alias + ".ROWID";
    const std::string updated =
        "EXISTS (" + matches + (m.updateWhere.empty() ? "" : " AND (" + m.updateWhere + ")") + ")";

    const bool hadTransaction = s.inTransaction();
    s.beginWrite();
    s.exec("SAVEPOINT zv_merge");
    uint64_t rows = 0;
    try {
        std::vector<std::string> noted;
        if (m.update) {
            // a target row matched by several source rows has no one value to take
            auto st = prepare("SELECT 1 FROM " + m.target + ", " + m.source + " WHERE (" + m.on + ")" +
                              (m.updateWhere.empty() ? "" : " AND (" + m.updateWhere + ")") + " GROUP BY " +
                              rowid + " HAVING COUNT(*) > 1");
            std::vector<Value> row;
            if (st->execute()->next(row))
                throw OraError(30926, "ORA-30926: unable to get a stable set of rows in the source tables");
            if (m.hasDelete) {
                auto rowids = prepare("SELECT " + rowid + " FROM " + m.target + " WHERE " + updated);
                auto cursor = rowids->execute();
                while (cursor->next(row))
                    noted.push_back(row[0].s);
            }
            std::string set;
            for (const auto& [column, value] : m.set) {
                if (!set.empty()) set += ", ";
                const bool isDefault = upperAscii(value) == "DEFAULT";
                set +=
                    column + " = " +
                    (isDefault ? value : "(SELECT " + value + " FROM " + m.source + " WHERE (" + m.on + "))");
            }
            auto update = prepare("UPDATE " + m.target + " SET " + set + " WHERE " + updated);
            update->execute();
            rows += update->rowCount();
        }
        if (m.insert) {
            auto insert =
                prepare("INSERT INTO " + m.targetName + " " + m.insertColumns + " SELECT " + m.insertValues +
                        " FROM " + m.source + " WHERE NOT EXISTS (SELECT 1 FROM " + m.target + " WHERE (" +
                        m.on + "))" + (m.insertWhere.empty() ? "" : " AND (" + m.insertWhere + ")"));
            insert->execute();
            rows += insert->rowCount();
        }
        if (m.hasDelete) {
            // only rows this statement updated, as they are now
            std::string list;
            for (const std::string& r : noted) {
                int64_t number = 0;
                if (!rowidNumber(r, number)) throw OraError(1410, "ORA-01410: invalid ROWID");
                list += (list.empty() ? "" : ", ") + std::to_string(number);
            }
            auto remove = prepare("DELETE FROM " + m.target + " WHERE " + rowid + " IN (" +
                                  (list.empty() ? std::string("NULL") : list) + ") AND EXISTS (" + matches +
                                  " AND (" + m.deleteWhere + "))");
            remove->execute();
        }
    } catch (...) {
        if (!hadTransaction)
            sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(s.db, "ROLLBACK TO zv_merge; RELEASE zv_merge", nullptr, nullptr, nullptr);
        throw;
    }
    s.exec("RELEASE zv_merge");
    return rows;
}

} // namespace zelvar::embedded
