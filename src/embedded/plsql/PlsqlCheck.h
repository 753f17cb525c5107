#pragma once
// The compile check of PL/SQL units from their tree (PlsqlTree.h): every syntax error the
// reader meets (PLS-00103, going on after each at the next statement or declaration), or,
// for a unit that reads, the names its statements, declarations and expressions use that
// do not resolve (PLS-00201), beside the checks of static SQL (ORA-00942) and of a
// trigger's :NEW/:OLD references.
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

// An anonymous block's syntax, before it runs: throws ORA-06550 with every error, each as
// "ORA-06550: line n, column m:" and its PLS- line; with none, the same for the statements of
// forms the runner does not run (PLS-00999).
void checkBlock(const std::string& sql);

} // namespace zelvar::embedded
