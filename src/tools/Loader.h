#pragma once
// The bulk loader: reads a control file and its data, inserts the records into the table
// in arrays of ROWS records (one commit each), puts the records that fail into the bad
// file with their reasons in the log, and ends with the log's summary and the tool's
// exit status: 0 all loaded, 2 some records rejected or discarded (or the error limit
// reached), 1 a failure before loading (command line, control file, files, logon, table),
// 3 a fatal error while loading.
#include "components/ConsoleRunner.h"

#include <QString>
#include <cstdio>

namespace zelvar::tools {

struct LoadParameters {
    QString userid;
    QString control;
    QString data;
    QString log;
    QString bad;
    QString discard;
    qint64 discardMax = -1; // -1: all discards allowed
    qint64 skip = -1;       // -1: not given (the control file's OPTIONS, else 0)
    qint64 load = -1;       // -1: all
    qint64 errors = -1;     // -1: not given (OPTIONS, else 50)
    qint64 rows = -1;       // -1: not given (OPTIONS, else 64)
    qint64 bindSize = 0;    // 0: the default
    bool direct = false;
    bool silent = false;
};

enum LoaderExit { LoadSucceeded = 0, LoadFailed = 1, LoadWarning = 2, LoadFatal = 3 };

// Reads "KEY=value" pairs of a command line or parameter file into the parameters (the
// first bare words are USERID and CONTROL). False with the tool's message for an
// unknown key or a bad value.
bool readLoadParameter(const QString& key, const QString& value, LoadParameters* p, QString* error);
// The words of a parameter file's text: KEY=value pairs, values in quotes taken whole.
QStringList parameterFileWords(const QString& text);

// Runs the load; console messages go to console in the client's encoding.
int runLoad(const LoadParameters& parameters, FILE* console, zelvar::components::ConsoleEncoding encoding);

} // namespace zelvar::tools
