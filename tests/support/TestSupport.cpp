#include "TestSupport.h"

namespace zelvar::test {

QString binDir() { return QStringLiteral(ZELVAR_BIN_DIR); }

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/zelvar-test-XXXXXX")) {}

} // namespace zelvar::test
