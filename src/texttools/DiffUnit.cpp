#include "DiffUnit.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// The hour-glass while a run lasts, put back however the run ends.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            set_ = true;
        }
    }
    ~WaitCursor()
    {
        if (set_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool set_ = false;
};

constexpr int kMaxSteps = 0xFFFFFF;
// Search work (diagonals visited) between looks at the clock, and the time between two
// event pumps: the window answers a cancel within a few milliseconds.
constexpr int kPumpWork = 1 << 14;
constexpr qint64 kPumpIntervalNs = 5'000'000;

} // namespace

TDiff::TDiff(QObject* Owner) : QObject(Owner)
{
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(1000);
    connect(FProgressTimer, &QTimer::timeout, this, [this] { ProgressTick(); });
}

TDiff::~TDiff()
{
    ClearChanges();
    delete FBreakDialog;
}

void TDiff::ClearChanges()
{
    FChanges.clear();
}

bool TDiff::Execute(const uint32_t* Hashes1, const uint32_t* Hashes2, int Count1, int Count2)
{
    ClearChanges();
    FAdd = FDelete = FChange = Run();
    if (!Hashes1 || !Hashes2) return false;
    Count1 = std::max(Count1, 0);
    Count2 = std::max(Count2, 0);
    A = Hashes1;
    B = Hashes2;
    MaxD = std::min(std::max(Count1, Count2), kMaxSteps);
    FChanges.reserve(size_t(std::max(MaxD, 1024) / 32 * 4));
    FTotal = Count1;
    FFurthestForward = 0;
    FNearestBackward = Count1;
    FProgressTimer->start();
    FClock.start();
    FStart = 0;
    FMeet = -1;

    bool result = false;
    struct CleanUp {
        TDiff* d;
        ~CleanUp()
        {
            if (d->FBreakDialog) {
                delete d->FBreakDialog;
                d->FBreakDialog = nullptr;
            }
            d->FV.reset();
            d->FV1 = d->FV2 = nullptr;
            d->FProgressTimer->stop();
        }
    } cleanUp{this};
    WaitCursor cursor;
    // V1 and V2 in one block, not cleared: the search writes every entry before it reads
    // it, and only the pages of the diagonals it reaches are touched. V2 starts half a
    // page off V1's alignment: the search stores V1[k] and then reads V2[k] (and the other
    // way round), and entries a whole number of pages apart would make the processor
    // hold each read back until the store before it is written.
    const size_t span = size_t(2 * (MaxD + 1) + 1);
    const size_t page = 4096 / sizeof(int);
    const size_t gap = (page / 2 + page - span % page) % page;
    FV.reset(new int[2 * span + gap]);
    FV1 = FV.get() + (MaxD + 1);
    FV2 = FV1 + span + gap;
    FCancelled = false;
    FWorkSincePump = 0;
    FLastPump = -1;
    if (ShowBreakDialog && !FBreakDialog && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        FBreakDialog = new QDialog;
        FBreakDialog->setObjectName(QStringLiteral("frmDiffBreakDlg"));
        FBreakDialog->setWindowTitle(QStringLiteral(" Diff 実行中 ..."));
        auto* layout = new QHBoxLayout(FBreakDialog);
        auto* stop = new QPushButton(QStringLiteral("中止　！"), FBreakDialog);
        stop->setObjectName(QStringLiteral("btnStop"));
        layout->addWidget(stop);
        connect(stop, &QPushButton::clicked, this, [this] {
            FCancelled = true;
            if (OnCancel) OnCancel(this);
        });
        FBreakDialog->show();
    }

    // The common prefix and suffix take no part in the search.
    int i = 1;
    while (i <= Count1 && i <= Count2 && A[i - 1] == B[i - 1])
        ++i;
    while (i <= Count1 && i <= Count2 && A[Count1 - 1] == B[Count2 - 1]) {
        --Count1;
        --Count2;
    }
    if (Count1 < i && Count2 < i) {
        result = true;
    } else {
        // The bound grows with the square root of the size left to search.
        FCostBound = 1;
        for (long long diags = (long long)(Count1 - i + 1) + (Count2 - i + 1) + 3; diags != 0; diags >>= 2)
            FCostBound <<= 1;
        FCostBound = std::max(FCostBound, MinCostBound);
        result = DiffRange(i - 1, i - 1, Count1, Count2);
    }
    CloseChange();
    CloseAdd();
    CloseDelete();
    if (!result) ClearChanges();
    return result;
}

bool TDiff::Pump()
{
    // A step that comes soon after the last pump goes on without one: a pump costs a
    // system call and the event loop's bookkeeping, which cost more than the step itself
    // on a long search of short steps (millions of them on texts with little in common).
    // The clock is read only after enough work since the last look.
    if (FWorkSincePump < kPumpWork && FLastPump >= 0) return !FCancelled;
    FWorkSincePump = 0;
    const qint64 now = FClock.nsecsElapsed();
    if (FLastPump >= 0 && now - FLastPump < kPumpIntervalNs) return !FCancelled;
    FLastPump = now;
    QCoreApplication::processEvents();
    if (OnStep) OnStep();
    return !FCancelled;
}

bool TDiff::DiffRange(int x0, int y0, int x1, int y1)
{
    if (x0 == x1) {
        RecordRange(x0, y0, x1, y1, ckAdd);
        return true;
    }
    if (y0 == y1) {
        RecordRange(x0, y0, x1, y1, ckDelete);
        return true;
    }
    const int N = x1 - x0;
    const int M = y1 - y0;
    const int delta = N - M;
    const bool odd = (delta & 1) != 0;
    // Diagonal k's entries, and the texts, through locals: the compiler then keeps them
    // in registers instead of reloading the members after every store.
    int* const v1 = FV1;
    int* const v2 = FV2;
    const uint32_t* const a = A;
    const uint32_t* const b = B;
    v1[0] = x0;
    v2[delta] = x1;
    v1[N] = x1;
    v2[N] = x1;
    v1[-(M + 1)] = x0;
    v2[-(M + 1)] = x0;
    int furthest = FFurthestForward;
    int nearest = FNearestBackward;
    // Written back before anything that may read them (a pump's progress tick, a
    // sub-range's search) and on every way out.
    const auto keepProgress = [&] {
        FFurthestForward = furthest;
        FNearestBackward = nearest;
    };

    for (int D = 1; D <= MaxD; ++D) {
        // At most D + 1 diagonals each way in this step.
        FWorkSincePump += D + 1;
        keepProgress();
        if (!Pump()) return false;

        // Forward pass.
        int fFirst = -D;
        while (fFirst < -M)
            fFirst += 2;
        const int fLast = std::min(D, N - 1);
        for (int k = fFirst; k <= fLast; k += 2) {
            int x = (k == -D || (k < D && v1[k - 1] < v1[k + 1])) ? v1[k + 1] : v1[k - 1] + 1;
            int y = x - x0 + y0 - k;
            while (x < x1 && y < y1 && b[y] == a[x]) {
                ++x;
                ++y;
            }
            v1[k] = x;
            if (x > furthest) furthest = x;
            if (odd && delta - D < k && k < delta + D && x >= v2[k]) {
                keepProgress();
                const int ex = x;
                const int ey = y;
                while (x > x0 && y > y0 && b[y - 1] == a[x - 1]) {
                    --x;
                    --y;
                }
                return DiffRange(x0, y0, x, y) && DiffRange(ex, ey, x1, y1);
            }
        }

        // Backward pass.
        int bFirst = delta - D;
        while (bFirst < -M)
            bFirst += 2;
        const int bLast = std::min(delta + D, N - 1);
        for (int k = bFirst; k <= bLast; k += 2) {
            int x = (k == delta + D || (k > delta - D && v2[k + 1] > v2[k - 1])) ? v2[k - 1] : v2[k + 1] - 1;
            int y = x - x0 + y0 - k;
            while (x > x0 && y > y0 && b[y - 1] == a[x - 1]) {
                --x;
                --y;
            }
            v2[k] = x;
            if (x < nearest) nearest = x;
            if (!odd && -D <= k && k <= D && v1[k] >= x) {
                keepProgress();
                if (x1 == x0 + 1 && y1 == y0 + 1) {
                    RecordRange(x0, y0, x1, y1, ckChange);
                    return true;
                }
                if (!DiffRange(x0, y0, x, y)) return false;
                while (x < x1 && y < y1 && b[y] == a[x]) {
                    ++x;
                    ++y;
                }
                return DiffRange(x, y, x1, y1);
            }
        }

        // Too expensive: split at the diagonal that reached furthest, forwards or
        // backwards, and search both halves on their own.
        if (UseCostBound && D >= FCostBound) {
            keepProgress();
            int fx = -1, fy = -1, bx = -1, by = -1;
            for (int k = fFirst; k <= fLast; k += 2) {
                const int x = v1[k];
                const int y = x - x0 + y0 - k;
                if (x <= x1 && y <= y1 && (fx < 0 || x + y > fx + fy)) {
                    fx = x;
                    fy = y;
                }
            }
            for (int k = bFirst; k <= bLast; k += 2) {
                const int x = v2[k];
                const int y = x - x0 + y0 - k;
                if (x >= x0 && y >= y0 && (bx < 0 || x + y < bx + by)) {
                    bx = x;
                    by = y;
                }
            }
            const bool fOk = fx >= 0 && !(fx == x0 && fy == y0) && !(fx == x1 && fy == y1);
            const bool bOk = bx >= 0 && !(bx == x0 && by == y0) && !(bx == x1 && by == y1);
            int sx = -1, sy = -1;
            if (fOk && (!bOk || (fx + fy) - (x0 + y0) >= (x1 + y1) - (bx + by))) {
                sx = fx;
                sy = fy;
            } else if (bOk) {
                sx = bx;
                sy = by;
            }
            if (sx >= 0) return DiffRange(x0, y0, sx, sy) && DiffRange(sx, sy, x1, y1);
        }
    }
    keepProgress();
    return false;
}

void TDiff::RecordRange(int x0, int y0, int x1, int y1, int Kind)
{
    switch (Kind) {
    case ckAdd:
        for (int y = y0; y < y1; ++y)
            RecordAddedLine(x0, y);
        break;
    case ckDelete:
        for (int x = x0; x < x1; ++x)
            RecordDeletedLine(x);
        break;
    default:
        RecordAddedLine(x0, y0);
        RecordDeletedLine(x1 - 1);
        break;
    }
}

void TDiff::RecordAddedLine(int x, int y)
{
    if (FAdd.Open && x == FAdd.Change.Line1 && y == FAdd.Change.Line2 + FAdd.Change.Count) {
        ++FAdd.Change.Count;
        return;
    }
    CloseChange();
    CloseAdd();
    CloseDelete();
    FAdd.Open = true;
    FAdd.Change = {ckAdd, x, y, 1};
}

void TDiff::RecordDeletedLine(int x)
{
    if (FDelete.Open) {
        if (x == FDelete.Change.Line1 + FDelete.Change.Count) {
            ++FDelete.Change.Count;
            return;
        }
        CloseChange();
        CloseDelete();
    } else if (FAdd.Open && x == FAdd.Change.Line1) {
        // The deleted line pairs with the first added line into a change.
        if (FChange.Open && x == FChange.Change.Line1 + FChange.Change.Count) {
            ++FChange.Change.Count;
        } else {
            CloseChange();
            FChange.Open = true;
            FChange.Change = {ckChange, x, FAdd.Change.Line2, 1};
        }
        if (FAdd.Change.Count == 1) {
            FAdd = Run();
        } else {
            --FAdd.Change.Count;
            ++FAdd.Change.Line1;
            ++FAdd.Change.Line2;
        }
        return;
    } else if (FAdd.Open) {
        CloseChange();
        CloseAdd();
    }
    FDelete.Open = true;
    FDelete.Change = {ckDelete, x, 0, 1};
}

void TDiff::CloseChange()
{
    if (!FChange.Open) return;
    FChanges.push_back(FChange.Change);
    FChange = Run();
}

void TDiff::CloseAdd()
{
    CloseChange();
    if (!FAdd.Open) return;
    FChanges.push_back(FAdd.Change);
    FAdd = Run();
}

void TDiff::CloseDelete()
{
    CloseChange();
    if (!FDelete.Open) return;
    FChanges.push_back(FDelete.Change);
    FDelete = Run();
}

void TDiff::ProgressTick()
{
    if (!OnProgress || FTotal <= 0) return;
    int value = 0;
    if (FFurthestForward < FNearestBackward) {
        value = int(qint64(FTotal - (FNearestBackward - FFurthestForward)) * 46 / FTotal);
    } else {
        const qint64 now = FClock.nsecsElapsed();
        if (FMeet < 0) FMeet = now;
        const qint64 span = FMeet - FStart;
        value = span > 0 ? int((now - FStart) * 46 / span) : 46;
    }
    OnProgress(this, value);
}
