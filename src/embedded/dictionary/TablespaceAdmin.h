#pragma once
// Tablespaces made, changed and dropped: CREATE [UNDO | TEMPORARY] TABLESPACE, the
// ALTER TABLESPACE clauses beyond the state changes (ADD DATAFILE / TEMPFILE, LOGGING,
// PERMANENT / TEMPORARY, BEGIN / END BACKUP, DEFAULT STORAGE, MINIMUM EXTENT), DROP
// TABLESPACE, and the views of file statistics and autoextension that follow them.

#include "embedded/storage/Storage.h"

namespace zelvar::embedded {

void createTablespaceCatalog(SessionCore& s);
ViewList tablespaceViews();

// CREATE ... TABLESPACE: the command stands at the word after CREATE.
void createTablespace(ddl::Cmd& c);
// The clause of ALTER TABLESPACE name at the command's position; false when it is none
// of the clauses handled here.
bool alterTablespaceClause(ddl::Cmd& c, const std::string& name, const std::string& status,
                           const std::string& contents);
// DROP TABLESPACE name (read) [INCLUDING CONTENTS [AND DATAFILES] [CASCADE CONSTRAINTS]].
void dropTablespace(ddl::Cmd& c, const std::string& name, size_t nameAt);

} // namespace zelvar::embedded
