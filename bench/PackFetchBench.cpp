// The database pack's fetch against the raw OCI array fetch on the same data, in one
// run: tables of 10,000, 100,000 and 1,000,000 rows x 8 columns in the embedded server.
//  1. opening the query and reading its first 100 rows fetches at most two rowsets (judged);
//  2. reading every row through TOCIQuery against the raw OCI array fetch (every column
//     as text, 1000 rows a call): the sides and the three sizes take turns round by round,
//     the first round warms and is not counted, the best of five of each counts; each
//     side frees its result inside its timed part, and each timed part reads its table as
//     many times as make a second of the raw side; the ratio and the per-row cost of the
//     pack;
//  3. memory: the process's resident memory gained by holding the fully fetched result
//     of the largest table, against the raw text size of its values (ratio).
#include "BenchSupport.h"
#include "BenchTiming.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace zelvar::oci;

namespace {

constexpr int kColumns = 8;
int kRows = 1000000;

QString selectFrom(const QString& table)
{
    return QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM %1").arg(table);
}

// Reads every row of the table through TOCIQuery (rowsets of 1000), touching each
// value; returns the rows read. The query is kept open in `q` for the memory figure.
int64_t packFetch(TOCIDatabase& db, const QString& table, TOCIQuery& q)
{
    q.Close();
    q.SetDatabaseName(db.DatabaseName());
    q.FetchParams.RowsetSize = 1000;
    q.SQL.SetText(selectFrom(table));
    q.Open();
    int64_t rows = 0, bytes = 0;
    while (!q.Eof()) {
        for (int c = 0; c < kColumns; ++c)
            bytes += q.Fields(c)->Raw().size;
        ++rows;
        q.Next();
    }
    return bytes > 0 ? rows : 0;
}

// The raw array fetch: every column as text, 1000 rows a call. Returns the rows and
// the bytes of their values.
int64_t rawFetch(TOCIDatabase* db, const QString& table, int64_t* textBytes)
{
    auto lock = db->Lock();
    const OciFunctions& f = db->Api();
    OCIError* err = nullptr;
    OCIStmt* stmt = nullptr;
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    const QByteArray sql = selectFrom(table).toUtf8();
    db->Check(f.StmtPrepare(stmt, err, reinterpret_cast<const OraText*>(sql.constData()), sql.size(),
                            OCI_NTV_SYNTAX, OCI_DEFAULT),
              err);
    db->Check(f.StmtExecute(db->SvcCtx(), stmt, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), err);
    constexpr int kRowset = 1000, kSize = 64;
    std::vector<char> data(kColumns * kRowset * kSize);
    std::vector<sb2> ind(kColumns * kRowset);
    std::vector<ub2> len(kColumns * kRowset);
    for (int c = 0; c < kColumns; ++c) {
        OCIDefine* def = nullptr;
        db->Check(f.DefineByPos(stmt, &def, err, c + 1, data.data() + c * kRowset * kSize, kSize, SQLT_CHR,
                                ind.data() + c * kRowset, len.data() + c * kRowset, nullptr, OCI_DEFAULT),
                  err);
    }
    int64_t rows = 0, bytes = 0;
    for (;;) {
        sword rc = f.StmtFetch(stmt, err, kRowset, OCI_FETCH_NEXT, OCI_DEFAULT);
        ub4 n = 0;
        f.AttrGet(stmt, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        for (int c = 0; c < kColumns; ++c)
            for (ub4 r = 0; r < n; ++r)
                bytes += ind[c * kRowset + r] == -1 ? 0 : len[c * kRowset + r];
        rows += n;
        if (rc == OCI_NO_DATA) break;
        db->Check(rc, err);
    }
    f.HandleFree(stmt, OCI_HTYPE_STMT);
    f.HandleFree(err, OCI_HTYPE_ERROR);
    *textBytes = bytes;
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int scale = zelvar::bench::scaled(1, 250);
    kRows /= scale;
    zelvar::platform::configureHeap(); // as Telo32 does
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    try {
        const auto session = zelvar::bench::openServerSession(QStringLiteral("BENCH"), data);
        TOCIDatabase& db = *session;
        QElapsedTimer setup;
        setup.start();
        const QString firstRow =
            QStringLiteral("1, 'alpha', 'beta', 3.25, 'some longer text value', 42, 'x', 'tail'");
        const struct {
            QString table;
            int rows;
        } sizes[] = {{QStringLiteral("BENCH_10K"), 10000 / scale},
                     {QStringLiteral("BENCH_100K"), 100000 / scale},
                     {QStringLiteral("BENCH_T"), kRows}};
        for (const auto& size : sizes)
            zelvar::bench::makeEightColumnTable(db, size.table, firstRow, size.rows);
        std::printf("tables of %d, %d and %d rows x %d columns made in %.1f s\n", sizes[0].rows,
                    sizes[1].rows, kRows, kColumns, setup.elapsed() / 1000.0);

        // 1. first rows only
        {
            TOCIQuery q;
            q.SetDatabaseName(db.DatabaseName());
            q.SQL.SetText(selectFrom(QStringLiteral("BENCH_T")));
            q.Open();
            for (int i = 0; i < 100 && !q.Eof(); ++i)
                q.Next();
            const long long fetched = q.RowsFetched();
            const int rowset = q.FetchParams.RowsetSize;
            std::printf("open + first 100 rows: %lld rows fetched (rowset %d), at most two rowsets (target: %s)\n",
                        fetched, rowset, zelvar::bench::verdict(fetched <= 2LL * rowset));
        }

        // 2. all rows, raw against the pack, the sizes and sides taking turns round by round;
        // a warm round, then the best of 5. Each side's result (the raw side's buffers and
        // handles, the pack's query and its rows) is freed inside its timed part; each timed
        // part reads its table as many times as make a second of the raw side (counted in
        // the warm round); figures per read.
        const int runs = zelvar::bench::scaled(5, 1);
        double perRow[3] = {}, seconds[3] = {};
        int64_t textBytes = 0;
        double lastRatio = 0;
        int64_t rawRows[3] = {}, rows[3] = {};
        double rawSec[3] = {1e30, 1e30, 1e30}, packSec[3] = {1e30, 1e30, 1e30};
        int reads[3] = {1, 1, 1};
        using zelvar::bench::timeRuns;
        for (int round = zelvar::bench::smoke ? 1 : 0; round <= runs; ++round)
            for (int i = 0; i < 3; ++i) {
                const double r =
                    timeRuns(reads[i], [&] { rawRows[i] = rawFetch(&db, sizes[i].table, &textBytes); }) / reads[i];
                const double p = timeRuns(reads[i], [&] {
                                     TOCIQuery q;
                                     rows[i] = packFetch(db, sizes[i].table, q);
                                 }) /
                                 reads[i];
                if (round == 0) { // warm
                    reads[i] = zelvar::bench::runsForASecond(std::min(
                        r, zelvar::bench::timeOnce([&] { rawFetch(&db, sizes[i].table, &textBytes); })));
                    continue;
                }
                rawSec[i] = std::min(rawSec[i], r);
                packSec[i] = std::min(packSec[i], p);
            }
        for (int i = 0; i < 3; ++i) {
            if (rows[i] != sizes[i].rows || rawRows[i] != sizes[i].rows) {
                std::fprintf(stderr, "read %lld/%lld rows, expected %d\n", static_cast<long long>(rawRows[i]),
                             static_cast<long long>(rows[i]), sizes[i].rows);
                return 1;
            }
            perRow[i] = packSec[i] / rows[i] * 1e6;
            seconds[i] = packSec[i];
            lastRatio = packSec[i] / rawSec[i];
            std::printf("%8d rows, %d reads a timed part: raw OCI %.3f s, TOCIQuery %.3f s (%.2f us a row), "
                        "ratio %.2f\n",
                        sizes[i].rows, reads[i], rawSec[i], packSec[i], perRow[i], lastRatio);
        }
        std::printf("read all of %d rows: TOCIQuery / raw OCI = %.2f (target <= 1.5: %s)\n", kRows, lastRatio,
                    lastRatio <= 1.5 ? "met" : "MISSED");
        // The cost of each further row, without what every query costs once (prepare,
        // describe, the first rowset): the step from 10,000 to 100,000 rows against the
        // step from 100,000 to 1,000,000.
        const double smallStep = (seconds[1] - seconds[0]) / (sizes[1].rows - sizes[0].rows) * 1e6;
        const double largeStep = (seconds[2] - seconds[1]) / (sizes[2].rows - sizes[1].rows) * 1e6;
        const double growth = largeStep / smallStep;
        std::printf("per-row cost: %.2f us (10,000-100,000 rows), %.2f us (100,000-1,000,000 rows), "
                    "ratio %.2f (target: flat within 20%%: %s)\n",
                    smallStep, largeStep, growth, growth >= 0.8 && growth <= 1.2 ? "met" : "MISSED");

        // 3. memory of the fully fetched result of the largest table: what the process
        // gains in resident memory by holding it. Free memory the heap keeps from the
        // runs before is handed back first, so that the result cannot hide in it.
        malloc_trim(0);
        const long before = zelvar::bench::residentKiB();
        TOCIQuery q;
        packFetch(db, QStringLiteral("BENCH_T"), q);
        const long after = zelvar::bench::residentKiB();
        const double grown = (after - before) * 1024.0;
        const double ratio = grown / textBytes;
        std::printf("memory: raw text %.1f MB, resident memory gained holding the result %.1f MB, ratio %.2f "
                    "(target <= 2: %s); the data set counts %.1f MB of it\n",
                    textBytes / 1048576.0, grown / 1048576.0, ratio, ratio <= 2 ? "met" : "MISSED",
                    q.MemoryUsed() / 1048576.0);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
