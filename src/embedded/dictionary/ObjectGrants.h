#pragma once
// The rules of object grants on schema objects beyond storing the grant rows: nobody grants
// to or revokes from the object's owner or the grantor; a role takes neither REFERENCES nor
// the grant option; a revoke of REFERENCES from a grantee whose foreign keys point at the
// object needs CASCADE CONSTRAINTS and then drops those keys. FORCE is accepted (the
// revoke itself is the effect the server keeps).
#include <cstddef>
#include <string>
#include <vector>

namespace zelvar::embedded {

struct ObjectRef;

namespace ddl {
struct Cmd;
// Called by GRANT / REVOKE on a schema object after the privileges are known (ALL
// expanded) and before the grant rows change; toAt is the position of TO / FROM.
void objectGrantRules(Cmd& c, const ObjectRef& r, const std::vector<std::string>& grantees,
                      const std::vector<std::string>& privileges, bool grant, bool withGrant, size_t toAt);
} // namespace ddl

} // namespace zelvar::embedded
