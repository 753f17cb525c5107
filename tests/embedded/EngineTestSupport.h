#pragma once
// A fresh embedded database in a temporary folder for the engine tests.

#include "embedded/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zelvar::test {

using Rows = std::vector<std::vector<std::string>>;

// Text of a value as the tests compare it (NULL as "<null>").
std::string cellText(const embedded::Value& v);

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    std::unique_ptr<embedded::Session> logon(const std::string& user, const std::string& password,
                                             int mode = 0);
    // Runs a query and returns its rows.
    Rows query(embedded::Session& s, const std::string& sql, const std::vector<embedded::Value>& binds = {});
    Rows query(const std::string& sql, const std::vector<embedded::Value>& binds = {})
    {
        return query(*app, sql, binds);
    }
    // Runs a statement; returns rows processed.
    uint64_t exec(embedded::Session& s, const std::string& sql,
                  const std::vector<embedded::Value>& binds = {});
    uint64_t exec(const std::string& sql, const std::vector<embedded::Value>& binds = {})
    {
        return exec(*app, sql, binds);
    }
    // The error a statement fails with (code 0 when it succeeds).
    embedded::OraError errorOf(embedded::Session& s, const std::string& sql);
    embedded::OraError errorOf(const std::string& sql) { return errorOf(*app, sql); }
    // Runs a PL/SQL block that sets the bind :R; returns R's value as text.
    std::string blockResult(const std::string& block)
    {
        auto st = app->prepare(block);
        st->bind("R", embedded::Value::null());
        st->execute();
        return cellText(st->outValue("R"));
    }

    std::unique_ptr<TempFolder> folder;
    std::shared_ptr<embedded::Database> db;
    std::unique_ptr<embedded::Session> app; // ZELVAR, the application schema
};

} // namespace zelvar::test
