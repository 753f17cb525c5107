#pragma once
// Database links: CREATE [PUBLIC] DATABASE LINK keeps the link's owner, name, user and
// connect string (never its password) for the DB_LINKS views; DROP removes it.
#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

// The links' own table, created with the catalog.
extern const char* dbLinkTable;
// DBA_DB_LINKS, ALL_DB_LINKS and USER_DB_LINKS over it.
std::vector<std::pair<std::string, std::string>> dbLinkViews();

namespace ddl {
struct Cmd;
// After CREATE [PUBLIC] DATABASE / DROP [PUBLIC] DATABASE.
void createDbLink(Cmd& c, bool isPublic);
void dropDbLink(Cmd& c, bool isPublic);
} // namespace ddl

} // namespace zelvar::embedded
