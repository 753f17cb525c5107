#pragma once
// Supplied packages that only SYS and its grantees may call (DBMS_SYSTEM) are dictionary
// objects of SYS, so that they are listed and can be granted like any other package:
// only SYS and the users it is granted to (or PUBLIC, when granted so) may call them.
#include <string>

namespace zelvar::embedded {

struct SessionCore;

// Adds the packages missing from the dictionary (a new catalog, or an older file).
void createSuppliedPackages(SessionCore& s);
// Whether the session may call the supplied package: SYS, or EXECUTE granted to the
// session's user or to PUBLIC.
bool mayExecuteSuppliedPackage(SessionCore& s, const std::string& package);

} // namespace zelvar::embedded
