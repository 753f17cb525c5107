// A second process on an embedded database, for the tests that need two real
// processes. Commands (the data folder comes from ZELVAR_SERVER_DATA):
//   nextval N SEQ      prints N values of ZELVAR's sequence SEQ, one a line
//   hold               opens a write transaction, prints "held", waits for a line on stdin
//   logon              logs on and prints "ok", or the error
//   as-nobody CMD...   runs CMD after giving up root (for read-only folders)
//   serve [USER PW]    logs on (as ZELVAR), prints "ready SID", then runs each line of stdin as a
//                      statement and answers with one line: the first row of a query
//                      ("a|b|..."; "none" without rows), "done" for other statements, or
//                      the ORA- text of its error; ends at the end of stdin
// Every failure prints its ORA- text and exits with status 1.

#include "embedded/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace zelvar::embedded;

namespace {

int run(int argc, char** argv)
{
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "as-nobody") {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
        return run(argc - 1, argv + 1);
    }
    const bool otherUser = cmd == "serve" && argc > 3;
    auto session = openDatabase("")->logon(otherUser ? argv[2] : "ZELVAR", otherUser ? argv[3] : "zelvar", 0);
    if (cmd == "nextval" && argc > 3) {
        auto st = session->prepare(std::string("SELECT ") + argv[3] + ".NEXTVAL FROM DUAL");
        for (int n = std::atoi(argv[2]); n > 0; --n) {
            auto cursor = st->execute();
            std::vector<Value> row;
            cursor->next(row);
            std::printf("%lld\n", static_cast<long long>(row.at(0).i));
        }
        return 0;
    }
    if (cmd == "hold") {
        session->prepare("UPDATE DEPT SET LOC = LOC")->execute();
        std::printf("held\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        session->rollback();
        return 0;
    }
    if (cmd == "serve") {
        auto first = [&](const std::string& sql) {
            auto cursor = session->prepare(sql)->execute();
            std::vector<Value> row;
            if (!cursor || !cursor->next(row)) return std::string(cursor ? "none" : "done");
            std::string line;
            for (const Value& v : row)
                line += (line.empty() ? "" : "|") + (v.kind == Value::Integer ? std::to_string(v.i)
                                                     : v.kind == Value::Null  ? ""
                                                                              : v.s);
            return line;
        };
        std::printf("ready %s\n", first("SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL").c_str());
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            std::string answer;
            try {
                answer = first(line);
            } catch (const OraError& e) {
                answer = e.message;
            }
            std::printf("%s\n", answer.c_str());
            std::fflush(stdout);
        }
        return 0;
    }
    if (cmd == "logon") {
        std::printf("ok\n");
        return 0;
    }
    if (cmd == "read") { // prints the count of DEPT rows, then tries a write
        auto cursor = session->prepare("SELECT COUNT(*) FROM DEPT")->execute();
        std::vector<Value> row;
        cursor->next(row);
        std::printf("%lld\n", static_cast<long long>(row.at(0).i));
        session->prepare("UPDATE DEPT SET LOC = LOC")->execute();
        std::printf("written\n");
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const OraError& e) {
        std::printf("%s\n", e.message.c_str());
        return 1;
    }
}
