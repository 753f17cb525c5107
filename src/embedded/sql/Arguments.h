#pragma once
// The arguments of stored procedures, functions and package members: kept from the
// unit's source at each CREATE [OR REPLACE] for the ARGUMENTS views (a function's result
// at position 0, overloaded package members numbered by OVERLOAD).
#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

struct SessionCore;

// The arguments' own table, created with the catalog (also in older files).
void createArgumentCatalog(SessionCore& s);
// DBA_, ALL_ and USER_ARGUMENTS over it.
std::vector<std::pair<std::string, std::string>> argumentViews();
// Replaces the rows of a unit from its source (PROCEDURE, FUNCTION, PACKAGE; other
// kinds and a dropped unit only lose theirs).
void storeArguments(SessionCore& s, const std::string& owner, const std::string& name,
                    const std::string& type, const std::string& source);

} // namespace zelvar::embedded
