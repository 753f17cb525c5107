// A second process on an embedded database, for the tests that need two real
// processes. Commands (the data folder comes from ZELVAR_SERVER_DATA):
//   nextval N SEQ      prints N values of ZELVAR's sequence SEQ, one a line
//   hold               opens a write transaction, prints "held", waits for a line on stdin
//   logon              logs on and prints "ok", or the error
//   as-nobody CMD...   runs CMD after giving up root (for read-only folders)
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
    auto session = openDatabase("")->logon("ZELVAR", "zelvar", 0);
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
