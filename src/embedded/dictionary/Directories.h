#pragma once
// Directory objects: CREATE [OR REPLACE] DIRECTORY keeps the name and the path (owned by
// SYS, as in Oracle) for the DIRECTORIES views; grants on a directory are kept with the
// other object grants; DROP DIRECTORY removes it with its grants.
#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

struct SessionCore;

// The directories' own table, created with the catalog (also in older files).
void createDirectoryCatalog(SessionCore& s);
// DBA_DIRECTORIES and ALL_DIRECTORIES over it.
std::vector<std::pair<std::string, std::string>> directoryViews();
// The content of the file a BFILE locator (its SQL text) names, or with lengthOnly its length
// in bytes as digits; its directory must be readable by the current user. Throws OraError.
std::string bfileContent(SessionCore& s, const std::string& locator, bool lengthOnly);

namespace ddl {
struct Cmd;
// After CREATE [OR REPLACE] DIRECTORY / DROP DIRECTORY.
void createDirectory(Cmd& c, bool replace);
void dropDirectory(Cmd& c);
// GRANT / REVOKE privileges ON DIRECTORY name (the position after DIRECTORY).
void grantOnDirectory(Cmd& c, bool grant, const std::vector<std::string>& privileges,
                      const std::vector<std::string>& grantees, bool withGrant, size_t privilegesEnd);
} // namespace ddl

} // namespace zelvar::embedded
