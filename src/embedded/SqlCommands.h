#pragma once
// V$SQLCOMMAND: the command types of statements and their names.
#include <string>
#include <utility>

namespace zelvar::embedded {

// The view's name and its SQL.
std::pair<std::string, std::string> sqlCommandView();

} // namespace zelvar::embedded
