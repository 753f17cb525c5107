#include "EngineTestSupport.h"

namespace zelvar::test {

using namespace zelvar::embedded;

std::string cellText(const Value& v)
{
    switch (v.kind) {
    case Value::Null:
        return "<null>";
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", v.d);
        return buf;
    }
    default:
        return v.s;
    }
}

void EngineFixture::SetUp()
{
    folder = std::make_unique<TempFolder>();
    ::setenv("ZELVAR_SERVER_DATA", folder->path().toUtf8().constData(), 1);
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
}

std::unique_ptr<Session> EngineFixture::logon(const std::string& user, const std::string& password, int mode)
{
    return db->logon(user, password, mode);
}

Rows EngineFixture::query(Session& s, const std::string& sql, const std::vector<Value>& binds)
{
    auto st = s.prepare(sql);
    for (size_t k = 0; k < binds.size(); ++k)
        st->bind(int(k + 1), binds[k]);
    auto cursor = st->execute();
    Rows rows;
    if (!cursor) return rows;
    std::vector<Value> row;
    while (cursor->next(row)) {
        std::vector<std::string> r;
        for (auto& v : row)
            r.push_back(cellText(v));
        rows.push_back(r);
    }
    return rows;
}

uint64_t EngineFixture::exec(Session& s, const std::string& sql, const std::vector<Value>& binds)
{
    auto st = s.prepare(sql);
    for (size_t k = 0; k < binds.size(); ++k)
        st->bind(int(k + 1), binds[k]);
    auto cursor = st->execute();
    if (cursor) {
        std::vector<Value> row;
        while (cursor->next(row)) {
        }
    }
    return st->rowCount();
}

OraError EngineFixture::errorOf(Session& s, const std::string& sql)
{
    try {
        exec(s, sql);
    } catch (const OraError& e) {
        return e;
    }
    return OraError(0, "");
}

} // namespace zelvar::test
