// Stand-in for a console tool: carries out its arguments in order.
//   --record FILE   write the arguments (one a line), then the value of
//                   ZELVAR_STANDIN_VAR and then standard input read to its end
//   --out N         write N bytes of numbered lines to standard output
//   --err TEXT      write TEXT to standard error
//   --hex HEX       write the bytes given in hexadecimal to standard output
//   --sleep MS      wait
//   --touch FILE    create FILE
//   --exit N        end with status N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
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
