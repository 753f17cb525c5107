#pragma once
// The import's INDEXFILE: instead of importing, the definitions of the chosen schemas'
// tables (as REM lines, with their row counts) and constraints (REM lines too) and their
// indexes (as statements, after a CONNECT line naming the target schema) are written into a
// script file, which the user may edit and run.
#include <QString>

class QIODevice;

namespace zelvar::tools {

class DumpReader;
struct ImportJob;

// Writes the index file of the dump after its header; self is the importing user. Throws
// DumpError for a damaged or cut-off dump.
void writeIndexFile(const ImportJob& job, const QString& self, DumpReader& in, QIODevice& out);

} // namespace zelvar::tools
