#pragma once
// V$SQLCOMMAND: the command types of statements and their names.
#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

// The view's name and its SQL.
std::pair<std::string, std::string> sqlCommandView();

struct Token;
// The command type of a statement (V$SQLAREA.COMMAND_TYPE), 0 when it is none the list names.
int commandTypeOf(const std::vector<Token>& tokens);
// The name of a command type ("ALTER SYSTEM"), empty for an unknown one.
std::string commandName(int type);
// Whether the server carries out statements of the type; the others are refused with
// ORA-03001 naming the command before anything is read of them.
bool commandRuns(int type);
// The command types the server carries out, with their names.
std::vector<std::pair<int, std::string>> commandsRun();

} // namespace zelvar::embedded
