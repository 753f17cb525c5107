// sqlldr: the bulk loader of the embedded server.
//   sqlldr [userid] [control] [KEY=value ...] [PARFILE=file]
// Parameters: USERID, CONTROL, DATA, LOG, BAD, DISCARD, DISCARDMAX, SKIP, LOAD, ERRORS, ROWS,
// BINDSIZE, DIRECT, PARALLEL, SILENT, PARFILE (a file of the same KEY=value pairs).
#include "components/ConsoleRunner.h"
#include "platform/TextCodec.h"
#include "tools/Loader.h"
#include "tools/ToolSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <cstdio>

using namespace zelvar::tools;

namespace {

// Applies the words in order, calling itself for a parameter file, so the file's parameters take
// effect at the place where PARFILE stands. positional counts the bare words used so far and 5
// means that no more are taken. With the words "u c LOG=x d", u becomes USERID and c CONTROL;
// LOG=x then sets the count to 5 and d is refused with LRM-00112.
bool readWords(const QStringList& words, LoadParameters* p, int* positional, QString* error,
               zelvar::components::ConsoleEncoding encoding, int depth)
{
    static const char* const order[] = {"USERID", "CONTROL", "LOG", "BAD", "DATA"};
    for (const QString& word : words) {
        const qsizetype eq = word.indexOf(u'=');
        QString key, value;
        if (eq < 0) {
            // This bound also keeps the index within the five names of order.
            if (*positional >= 5) {
                *error =
                    QStringLiteral("LRM-00112: multiple values not allowed for parameter '%1'").arg(word);
                return false;
            }
            key = QLatin1String(order[(*positional)++]);
            value = word;
        } else {
            key = word.left(eq).trimmed();
            value = word.mid(eq + 1).trimmed();
            // One matching pair of quotes is taken off; the length test keeps a lone quote
            // character from counting as both ends.
            if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) &&
                value.endsWith(value[0]))
                value = value.mid(1, value.size() - 2);
            *positional = 5;
        }
        // PARFILE is dealt with here and never reaches readLoadParameter.
        if (key.compare(QLatin1String("PARFILE"), Qt::CaseInsensitive) == 0) {
            QFile file(value);
            // A depth above 0 means the words already come from a parameter file. Refusing another
            // one there stops a file that names itself from recursing without end; the message is
            // the one for a file that cannot be opened.
            if (depth > 0 || !file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("LRM-00109: could not open parameter file '%1'").arg(value);
                return false;
            }
            const QByteArray bytes = file.readAll();
            const QString text = encoding == zelvar::components::ConsoleEncoding::ShiftJis
                                     ? zelvar::platform::fromSjis(bytes)
                                     : QString::fromUtf8(bytes);
            // Starting at 5 makes a bare word in the file an error: positions count only on the
            // command line.
            int inner = 5;
            if (!readWords(parameterFileWords(text), p, &inner, error, encoding, depth + 1)) return false;
            continue;
        }
        if (!readLoadParameter(key, value, p, error)) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    initToolProcess();
    const auto encoding = zelvar::components::consoleEncoding(QProcessEnvironment::systemEnvironment());
    const QStringList args = app.arguments().mid(1);
    LoadParameters parameters;
    int positional = 0;
    QString error;
    if (!readWords(args, &parameters, &positional, &error, encoding, 0)) {
        writeConsole(stdout, error + QStringLiteral("\n\nSQL*Loader-100: Syntax error on command-line\n"),
                     encoding);
        return LoadFailed;
    }
    // Without arguments readWords has nothing to loop over and succeeds, so the usage text is
    // reached here and not the syntax error above.
    if (args.isEmpty()) {
        std::fputs("Usage: sqlldr keyword=value [,keyword=value,...]\n"
                   "  USERID CONTROL DATA LOG BAD DISCARD DISCARDMAX SKIP LOAD ERRORS ROWS BINDSIZE DIRECT "
                   "PARALLEL SILENT PARFILE\n",
                   stdout);
        return LoadFailed;
    }
    return runLoad(parameters, stdout, encoding);
}
