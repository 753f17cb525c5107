#pragma once
// Profiles and tablespace quotas. CREATE, ALTER and DROP PROFILE keep each profile's
// resource limits (DEFAULT, the profile every database has, with the usual limits);
// DROP PROFILE refuses a profile that users still have unless CASCADE gives them
// DEFAULT. The QUOTA clause of CREATE and ALTER USER keeps a user's quota on a
// tablespace; DBA_TS_QUOTAS shows it with the bytes the user's segments take there.
// A logon with a wrong password counts against the user: FAILED_LOGIN_ATTEMPTS of them in a row
// lock the account (LOCKED(TIMED)) for PASSWORD_LOCK_TIME days.
#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

struct SessionCore;

// The profile and quota tables, created with the catalog (also in older files).
void createSecurityCatalog(SessionCore& s);
// DBA_PROFILES, DBA_TS_QUOTAS and USER_TS_QUOTAS.
std::vector<std::pair<std::string, std::string>> securityViews();
// Whether the profile exists.
bool profileExists(SessionCore& s, const std::string& name);
// A logon of the user failed on its password: one more failure in a row; at the profile's
// FAILED_LOGIN_ATTEMPTS the account locks for PASSWORD_LOCK_TIME. SYS is never locked so.
void logonFailed(SessionCore& s, const std::string& user);
// The user's password was right: the account's status as the logon takes it (a timed lock whose
// PASSWORD_LOCK_TIME has passed is opened), the failures in a row forgotten.
std::string logonPassed(SessionCore& s, const std::string& user, const std::string& status);

namespace ddl {
struct Cmd;
// After CREATE / ALTER / DROP PROFILE (the position after PROFILE).
void createProfile(Cmd& c, size_t kindAt);
void alterProfile(Cmd& c, size_t kindAt);
void dropProfile(Cmd& c, size_t kindAt);
// QUOTA {n [K|M|G|T] | UNLIMITED} ON tablespace, at QUOTA, for a user that exists.
void quotaClause(Cmd& c, const std::string& user);
} // namespace ddl

} // namespace zelvar::embedded
