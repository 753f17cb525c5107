// Stand-in for a console tool: carries out its arguments in order.
//   --record FILE   write the arguments (one a line), then the value of
//                   ZELVAR_STANDIN_VAR and then standard input read to its end
//   --out N         write N bytes of numbered lines to standard output
//   --err TEXT      write TEXT to standard error
//   --hex HEX       write the bytes given in hexadecimal to standard output
//   --sleep MS      wait
//   --wait FILE     wait until FILE exists (at most two minutes)
//   --touch FILE    create FILE
//   --exit N        end with status N
//
// Started under the name "exp" it stands in for the export tool: it appends its
// arguments, the mode and the content of the file its PARFILE= argument names to the
// file ZELVAR_STANDIN_RECORD names, writes a first line, waits (with
// ZELVAR_STANDIN_WAIT) until the file it names exists, writes ZELVAR_STANDIN_LINES
// further lines (default 2) ZELVAR_STANDIN_SLEEP milliseconds apart, writes the log file
// that the LOG= line names and ends with ZELVAR_STANDIN_EXIT (default 0).
//
// Started under the name "imp" it stands in for the import tool: it records the same as
// the export tool (arguments, the mode and the content of its PARFILE= file), writes
// its lines and the log file that the LOG= line names, and ends with
// ZELVAR_STANDIN_EXIT (default 0).
// Started under the names "expdp" and "impdp" it stands in for the data-pump tools in
// the same way, with "エクスポート" or "インポート" in its lines and no log file.
//
// Started under the name "tkprof" it stands in for the trace formatter (see below).
// Started under the name "sqlldr" it stands in for the bulk loader: it appends its
// arguments, the mode and the content of the file its PARFILE= argument names to the
// file ZELVAR_STANDIN_RECORD names, and writes the log file that the LOG= line names
// with the control file, the data file and the number of records it found.
// Started under the name "sqlplus" it stands in for the SQL tool instead: it appends
// its arguments, its environment and its input to the file ZELVAR_STANDIN_RECORD
// names, answers a CONNECT line with "Connected." and a line @"script" with the
// script's lines, waits ZELVAR_STANDIN_SLEEP milliseconds (or, with ZELVAR_STANDIN_WAIT,
// until the file it names exists, at most two minutes) and writes ZELVAR_STANDIN_LINES
// numbered lines of 100 bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

extern char** environ;

namespace {

// Waits until the file exists; false after two minutes without it.
bool waitForFile(const char* path)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
        if (FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int standInSqlTool(int argc, char** argv)
{
    std::string input;
    int c;
    while ((c = std::fgetc(stdin)) != EOF)
        input += char(c);
    if (const char* record = std::getenv("ZELVAR_STANDIN_RECORD")) {
        if (FILE* f = std::fopen(record, "ab")) {
            for (int k = 1; k < argc; ++k)
                std::fprintf(f, "argv=%s\n", argv[k]);
            for (char** e = environ; *e; ++e)
                std::fprintf(f, "env=%s\n", *e);
            std::fprintf(f, "input=\n%s", input.c_str());
            std::fclose(f);
        }
    }
    size_t pos = 0;
    while (pos < input.size()) {
        size_t end = input.find('\n', pos);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("CONNECT ", 0) == 0) {
            std::puts("Connected.");
        } else if (line.size() > 3 && line[0] == '@' && line[1] == '"') {
            const std::string script = line.substr(2, line.size() - 3);
            if (FILE* f = std::fopen(script.c_str(), "rb")) {
                std::string text;
                while ((c = std::fgetc(f)) != EOF)
                    if (c != '\r') text += char(c);
                std::fclose(f);
                std::printf("SQL> %s", text.c_str());
            } else {
                std::printf("SP2-0310: unable to open file \"%s\"\n", script.c_str());
            }
        }
    }
    if (const char* ms = std::getenv("ZELVAR_STANDIN_SLEEP")) {
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
    }
    if (const char* go = std::getenv("ZELVAR_STANDIN_WAIT")) {
        std::fflush(stdout);
        waitForFile(go);
    }
    if (const char* lines = std::getenv("ZELVAR_STANDIN_LINES")) {
        const long n = std::atol(lines);
        std::string text;
        for (long i = 0; i < n; ++i) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%08ld %090d\n", i, 0);
            text += buf;
            if (text.size() > 65536) {
                std::fwrite(text.data(), 1, text.size(), stdout);
                text.clear();
            }
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}

// Records the arguments, the mode and the content of the file that the PARFILE=
// argument names to the file ZELVAR_STANDIN_RECORD names; the content.
std::string recordParameterFile(int argc, char** argv)
{
    std::string parfile, content;
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "PARFILE=", 8) == 0) parfile = argv[k] + 8;
    struct stat st {};
    const bool exists = !parfile.empty() && ::stat(parfile.c_str(), &st) == 0;
    if (FILE* f = exists ? std::fopen(parfile.c_str(), "rb") : nullptr) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            content += char(c);
        std::fclose(f);
    }
    if (const char* record = std::getenv("ZELVAR_STANDIN_RECORD")) {
        if (FILE* f = std::fopen(record, "ab")) {
            std::fprintf(f, "argc=%d\n", argc - 1);
            for (int k = 1; k < argc; ++k)
                std::fprintf(f, "argv=%s\n", argv[k]);
            std::fprintf(f, "mode=%03o\n", exists ? unsigned(st.st_mode & 0777) : 0u);
            std::fprintf(f, "parfile=\n%s", content.c_str());
            std::fclose(f);
        }
    }
    return content;
}

// Writes the text to the log file that the parameter line LOG="path" names, if any.
void writeNamedLog(const std::string& content, const char* text)
{
    const size_t log = content.find("LOG=\"");
    if (log == std::string::npos) return;
    const size_t end = content.find('"', log + 5);
    const std::string path = content.substr(log + 5, end - log - 5);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

// word: the tool's word in its console lines ("エクスポート" or "インポート"); writeLog:
// whether the LOG= line names a log file to write (the classic export).
int standInExportTool(int argc, char** argv, const char* word = "エクスポート", bool writeLog = true)
{
    const std::string content = recordParameterFile(argc, argv);
    std::printf("%s: 開始します。\n", word);
    std::fflush(stdout);
    if (const char* go = std::getenv("ZELVAR_STANDIN_WAIT")) waitForFile(go);
    const char* lines = std::getenv("ZELVAR_STANDIN_LINES");
    const char* ms = std::getenv("ZELVAR_STANDIN_SLEEP");
    const long n = lines ? std::atol(lines) : 2;
    for (long i = 0; i < n; ++i) {
        if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
        std::printf("%s: 表 %ld を出力しました。\n", word, i + 1);
        std::fflush(stdout);
    }
    if (writeLog) writeNamedLog(content, "Export terminated successfully.\n");
    std::printf("%sは正常に終了しました。\n", word);
    const char* status = std::getenv("ZELVAR_STANDIN_EXIT");
    return status ? std::atoi(status) : 0;
}

// The value of the parameter line KEY="value" (empty when absent).
std::string parameterValue(const std::string& content, const std::string& key)
{
    const std::string start = key + "=\"";
    size_t at = 0;
    while ((at = content.find(start, at)) != std::string::npos) {
        if (at == 0 || content[at - 1] == '\n') {
            const size_t end = content.find('"', at + start.size());
            return content.substr(at + start.size(), end - at - start.size());
        }
        ++at;
    }
    return {};
}

// The number of lines of the file; from the line after BEGINDATA on when afterMarker.
long countRecords(const std::string& path, bool afterMarker)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    long n = 0;
    bool counting = !afterMarker;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c != '\n') {
            if (c != '\r') line += char(c);
            continue;
        }
        if (counting)
            ++n;
        else if (line == "BEGINDATA")
            counting = true;
        line.clear();
    }
    if (counting && !line.empty()) ++n;
    std::fclose(f);
    return n;
}

int standInLoader(int argc, char** argv)
{
    const std::string content = recordParameterFile(argc, argv);
    const std::string control = parameterValue(content, "CONTROL");
    const std::string data = parameterValue(content, "DATA");
    const std::string log = parameterValue(content, "LOG");
    if (log.empty()) return 1;
    FILE* out = std::fopen(log.c_str(), "wb");
    if (!out) return 2;
    std::fprintf(out, "SQL*Loader stand-in\n\n");
    std::fprintf(out, "Control File:   %s\n", control.c_str());
    std::fprintf(out, "Data File:      %s\n\n", data.empty() ? "*" : data.c_str());
    // ZELVAR_STANDIN_EXIT: the status to end with; a failing one (not 0 or 2) with the
    // loader's logon error in the log in place of the load
    const char* status = std::getenv("ZELVAR_STANDIN_EXIT");
    const int code = status ? std::atoi(status) : 0;
    if (code != 0 && code != 2) {
        std::fprintf(out, "SQL*Loader-128: unable to begin a session\n"
                          "ORA-01017: invalid username/password; logon denied\n");
    } else {
        const long records = data.empty() ? countRecords(control, true) : countRecords(data, false);
        std::fprintf(out, "%ld Rows successfully loaded.\n", records < 0 ? 0 : records);
    }
    std::fclose(out);
    return code;
}

} // namespace

// Under the name "tkprof": appends its arguments (one a line) to the file
// ZELVAR_STANDIN_RECORD names and writes the output file (its second argument) with a
// heading and the lines of the trace file (its first).
int standInTraceFormatter(int argc, char** argv)
{
    if (const char* record = std::getenv("ZELVAR_STANDIN_RECORD")) {
        if (FILE* f = std::fopen(record, "ab")) {
            for (int k = 1; k < argc; ++k)
                std::fprintf(f, "%s\n", argv[k]);
            std::fclose(f);
        }
    }
    if (argc < 3) return 1;
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 2;
    std::fprintf(out, "TKPROF: formatted trace\n");
    if (FILE* in = std::fopen(argv[1], "rb")) {
        int c;
        while ((c = std::fgetc(in)) != EOF)
            std::fputc(c, out);
        std::fclose(in);
    }
    std::fclose(out);
    return 0;
}

// Under the name "imp": records like the export tool and writes its log file.
int standInImportTool(int argc, char** argv)
{
    const std::string content = recordParameterFile(argc, argv);
    std::puts("インポート: ダンプ・ファイルを読み込んでいます。");
    std::puts("インポート: 表をインポートしました。");
    writeNamedLog(content, "Import terminated successfully.\n");
    std::puts("インポートは正常に終了しました。");
    const char* status = std::getenv("ZELVAR_STANDIN_EXIT");
    return status ? std::atoi(status) : 0;
}

int main(int argc, char** argv)
{
    const char* slash = std::strrchr(argv[0], '/');
    if (std::strcmp(slash ? slash + 1 : argv[0], "imp") == 0) return standInImportTool(argc, argv);
    if (std::strcmp(slash ? slash + 1 : argv[0], "exp") == 0) return standInExportTool(argc, argv);
    if (std::strcmp(slash ? slash + 1 : argv[0], "expdp") == 0)
        return standInExportTool(argc, argv, "エクスポート", false);
    if (std::strcmp(slash ? slash + 1 : argv[0], "impdp") == 0)
        return standInExportTool(argc, argv, "インポート", false);
    if (std::strcmp(slash ? slash + 1 : argv[0], "sqlplus") == 0) return standInSqlTool(argc, argv);
    if (std::strcmp(slash ? slash + 1 : argv[0], "tkprof") == 0) return standInTraceFormatter(argc, argv);
    if (std::strcmp(slash ? slash + 1 : argv[0], "sqlldr") == 0) return standInLoader(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string op = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (op == "--record") {
            FILE* f = std::fopen(value, "wb");
            if (!f) return 99;
            for (int k = 1; k < argc; ++k)
                std::fprintf(f, "%s\n", argv[k]);
            const char* var = std::getenv("ZELVAR_STANDIN_VAR");
            std::fprintf(f, "env=%s\n", var ? var : "");
            int c;
            while ((c = std::fgetc(stdin)) != EOF)
                std::fputc(c, f);
            std::fclose(f);
        } else if (op == "--out") {
            long n = std::atol(value), line = 0;
            std::string text;
            while (static_cast<long>(text.size()) < n) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "line%05ld\n", line++);
                text += buf;
            }
            text.resize(n);
            std::fwrite(text.data(), 1, text.size(), stdout);
        } else if (op == "--err") {
            std::fflush(stdout);
            std::fputs(value, stderr);
            std::fflush(stderr);
        } else if (op == "--hex") {
            for (const char* p = value; p[0] && p[1]; p += 2) {
                char b[3] = {p[0], p[1], 0};
                std::fputc(static_cast<int>(std::strtol(b, nullptr, 16)), stdout);
            }
        } else if (op == "--sleep") {
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(value)));
        } else if (op == "--wait") {
            std::fflush(stdout);
            if (!waitForFile(value)) return 98;
        } else if (op == "--touch") {
            if (FILE* f = std::fopen(value, "wb")) std::fclose(f);
        } else if (op == "--exit") {
            std::fflush(stdout);
            return std::atoi(value);
        } else {
            continue;
        }
        ++i;
    }
    return 0;
}
