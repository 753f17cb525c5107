// The SQLite names of schema objects, and the renaming of the tables, views and
// indexes of database files written before lower-case names were told apart.

#include "embedded/EngineInternal.h"

namespace zelvar::embedded {

std::string physNamePart(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || c == '^') out += '^';
        out += c;
    }
    return out;
}

std::string plainNamePart(const std::string& phys)
{
    std::string out;
    out.reserve(phys.size());
    for (size_t k = 0; k < phys.size(); ++k) {
        if (phys[k] == '^' && k + 1 < phys.size()) ++k;
        out += phys[k];
    }
    return out;
}

void renameLegacyObjects(SessionCore& s)
{
    auto rows =
        queryRows(s, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'index') "
                     "AND name GLOB '*[a-z^]*' AND name NOT LIKE 'sqlite%' "
                     "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'view' THEN 1 ELSE 2 END");
    for (const Row& r : rows) {
        const std::string type = r.str(0), name = r.str(1);
        const size_t dot = name.find('.');
        if (dot == std::string::npos) continue;
        const std::string renamed = physName(name.substr(0, dot), name.substr(dot + 1));
        if (renamed == name) continue;
        if (type == "table") {
            s.exec("ALTER TABLE " + quoteIdent(name) + " RENAME TO " + quoteIdent(renamed));
            continue;
        }
        // views and indexes are made anew under the new name (SQLite has kept their
        // references to renamed tables up to date)
        auto current = queryRows(s, "SELECT sql FROM sqlite_master WHERE name=?1", {Value::text(name)});
        if (current.empty() || current[0].str(0).empty()) continue;
        std::string sql = current[0].str(0);
        const size_t at = sql.find(quoteIdent(name));
        if (at == std::string::npos) continue;
        sql.replace(at, quoteIdent(name).size(), quoteIdent(renamed));
        s.exec((type == "view" ? "DROP VIEW " : "DROP INDEX ") + quoteIdent(name));
        s.exec(sql);
    }
}

} // namespace zelvar::embedded
