#pragma once
// Whole Shift-JIS text files of CR LF lines: the platform layer's routines under the
// names the core units use.
#include "platform/TextFiles.h"

namespace zelvar::core {

using platform::EInOutError;
using platform::loadTextLines;
using platform::saveSjisLines;

} // namespace zelvar::core
