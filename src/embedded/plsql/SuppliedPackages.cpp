#include "embedded/plsql/SuppliedPackages.h"

#include "embedded/dictionary/DdlSupport.h"

namespace zelvar::embedded {

namespace {

// Only the packages whose grant decides who may call them are objects: the others are
// called by anyone, and as objects they would stand before the functions SQL calls on them.
const char* const suppliedPackages[] = {"DBMS_SYSTEM"};

} // namespace

void createSuppliedPackages(SessionCore& s)
{
    for (const char* name : suppliedPackages)
        for (const char* type : {"PACKAGE", "PACKAGE BODY"})
            if (queryRows(s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER='SYS' AND NAME=?1 AND TYPE=?2",
                          {Value::text(name), Value::text(type)})
                    .empty())
                ddl::addObject(s, "SYS", name, type);
}

bool mayExecuteSuppliedPackage(SessionCore& s, const std::string& package)
{
    if (s.user == "SYS") return true;
    return holdsObjectGrant(s, "SYS", package, "EXECUTE");
}

} // namespace zelvar::embedded
