// The database pack's fetch against the raw OCI array fetch on the same data, in one
// run: a 1,000,000-row, 8-column table in the embedded server.
//  1. opening the query and reading its first 100 rows fetches only a rowset or two;
//  2. reading every row through TOCIQuery against the raw OCI array fetch (ratio);
//  3. the memory the fully fetched result holds against its raw text size (ratio).
#include "BenchSupport.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace zelvar::oci;

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 1000000;

const QString kSelect = QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM BENCH_T");

// The raw array fetch: every column as text, 1000 rows a call. Returns the rows and
// the bytes of their values.
int64_t rawFetch(TOCIDatabase* db, int64_t* textBytes)
{
    auto lock = db->Lock();
    const OciFunctions& f = db->Api();
    OCIError* err = nullptr;
    OCIStmt* stmt = nullptr;
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    const QByteArray sql = kSelect.toUtf8();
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
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    try {
        const auto session = zelvar::bench::openServerSession(QStringLiteral("BENCH"), data);
        TOCIDatabase& db = *session;
        QElapsedTimer setup;
        setup.start();
        zelvar::bench::makeEightColumnTable(db, QStringLiteral("BENCH_T"),
                                             QStringLiteral("1, 'alpha', 'beta', 3.25, 'some longer text value', 42, 'x', 'tail'"), kRows);
        std::printf("table of %d rows x %d columns made in %.1f s\n", kRows, kColumns,
                    setup.elapsed() / 1000.0);

        // 1. first rows only
        {
            TOCIQuery q;
            q.SetDatabaseName(db.DatabaseName());
            q.SQL.SetText(kSelect);
            q.Open();
            for (int i = 0; i < 100 && !q.Eof(); ++i)
                q.Next();
            std::printf("open + first 100 rows: %lld rows fetched (rowset %d)\n",
                        static_cast<long long>(q.RowsFetched()), q.FetchParams.RowsetSize);
        }

        // 2. all rows, raw against the pack
        QElapsedTimer t;
        int64_t textBytes = 0;
        t.start();
        const int64_t rawRows = rawFetch(&db, &textBytes);
        const double rawSec = t.nsecsElapsed() / 1e9;

        const long before = zelvar::bench::residentKiB();
        TOCIQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.FetchParams.RowsetSize = 1000;
        q.SQL.SetText(kSelect);
        t.restart();
        q.Open();
        int64_t rows = 0, bytes = 0;
        while (!q.Eof()) {
            for (int c = 0; c < kColumns; ++c)
                bytes += q.Fields(c)->Raw().size;
            ++rows;
            q.Next();
        }
        const double packSec = t.nsecsElapsed() / 1e9;
        const long after = zelvar::bench::residentKiB();
        std::printf("read all rows: raw OCI %lld rows %.2f s, TOCIQuery %lld rows %.2f s, ratio %.2f (target "
                    "<= 1.5)\n",
                    static_cast<long long>(rawRows), rawSec, static_cast<long long>(rows), packSec,
                    packSec / rawSec);

        // 3. memory of the fetched result
        const double held = static_cast<double>(q.MemoryUsed());
        std::printf("memory: raw text %.1f MB, held by the data set %.1f MB, ratio %.2f (target <= 2); "
                    "resident growth %.1f MB\n",
                    textBytes / 1048576.0, held / 1048576.0, held / textBytes, (after - before) / 1024.0);
        (void)bytes;
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
