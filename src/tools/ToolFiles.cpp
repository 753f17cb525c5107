#include "tools/ToolFiles.h"

namespace zelvar::tools {

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool openOwnerOnly(QFile& file, QIODevice::OpenMode mode)
{
    return file.open(mode, ownerOnly);
}

bool openOwnerOnly(QSaveFile& file)
{
    // the new file is made under a temporary name with the old file's mode; it is made
    // owner-only before anything is written to it
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!file.setPermissions(ownerOnly)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace zelvar::tools
