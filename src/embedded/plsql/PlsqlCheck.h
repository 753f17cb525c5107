#pragma once
// The compile check of stored PL/SQL units: the whole unit is parsed (its first syntax
// error is reported where the parser stops, as PLS-00103) and the names its statements,
// declarations and expressions use are resolved (PLS-00201), beside the checks of static
// SQL (ORA-00942) and of a trigger's :NEW/:OLD references.
#include <string>
#include <tuple>
#include <vector>

namespace zelvar::embedded {

struct SessionCore;

// (line, position, text) of each error, as ALL_ERRORS keeps them.
using CompileErrors = std::vector<std::tuple<int, int, std::string>>;

// All errors of a unit's source (starting at its kind word: "PROCEDURE X ...", "PACKAGE BODY
// X ...", "TRIGGER X ..."); empty when it compiles. Names resolve in the owner's schema.
CompileErrors compileUnit(SessionCore& s, const std::string& owner, const std::string& type,
                          const std::string& text);

} // namespace zelvar::embedded
