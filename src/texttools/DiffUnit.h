#pragma once
// TDiff: the line comparison behind the text compare window. Given two arrays of line
// hashes it finds a short edit script with the bidirectional middle-snake search of
// the O(ND) kind, in linear space, and records it as a list of change records. It pumps
// the application's events at the first search step and then every few milliseconds of
// searching, so that a cancel command can stop it (the run stops at the pump after it).
//
// A sub-range whose search costs more than a bound that grows with the square root of
// its size (at least MinCostBound steps) is split at the furthest-reaching diagonal
// instead of searched to the end: the result is still a correct edit script, only not
// always the shortest, and the time stays near linear on texts with little in common.
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QTimer;

enum TDiffKind : int32_t { ckAdd = 0, ckDelete = 1, ckChange = 2 };

// One change: lines only in text 2 (ckAdd, before text-1 line Line1), lines only in
// text 1 (ckDelete) or lines that differ one to one (ckChange).
struct TDiffChange {
    int32_t Kind = ckAdd;
    int32_t Line1 = 0;
    int32_t Line2 = 0;
    int32_t Count = 0;
    bool operator==(const TDiffChange&) const = default;
};

class TDiff : public QObject {
public:
    explicit TDiff(QObject* Owner = nullptr);
    ~TDiff() override;

    // True when a complete edit script was found (it may be empty); false when an
    // array is missing, the run was cancelled or the step limit was reached, and
    // then no record is kept.
    bool Execute(const uint32_t* Hashes1, const uint32_t* Hashes2, int Count1, int Count2);
    // Stops the running Execute at its next step.
    void Cancel() { FCancelled = true; }
    int ChangeCount() const { return int(FChanges.size()); }
    TDiffChange GetChange(int Index) const { return FChanges[size_t(Index)]; }
    const std::vector<TDiffChange>& Changes() const { return FChanges; }
    void ClearChanges();

    // Splitting expensive sub-ranges (on by default); off, the search always finds the
    // shortest script.
    bool UseCostBound = true;
    // The smallest cost bound in steps.
    int MinCostBound = 4096;

    bool ShowBreakDialog = false;
    std::function<void(QObject* Sender, int Value)> OnProgress;
    std::function<void(QObject* Sender)> OnCancel;
    // Called after every event pump (for tests and tools).
    std::function<void()> OnStep;

private:
    bool DiffRange(int x0, int y0, int x1, int y1);
    void RecordRange(int x0, int y0, int x1, int y1, int Kind);
    void RecordAddedLine(int x, int y);
    void RecordDeletedLine(int x);
    void CloseChange();
    void CloseAdd();
    void CloseDelete();
    void ProgressTick();
    // Pumps the events when it is time to; false when the run was cancelled.
    bool Pump();

    struct Run {
        bool Open = false;
        TDiffChange Change;
    };

    std::vector<TDiffChange> FChanges;
    Run FAdd, FDelete, FChange;
    const uint32_t* A = nullptr;
    const uint32_t* B = nullptr;
    int MaxD = 0;
    int FCostBound = 0;
    // V1 and V2: one block, and the entries of diagonal 0 in it.
    std::unique_ptr<int[]> FV;
    int* FV1 = nullptr;
    int* FV2 = nullptr;
    bool FCancelled = false;
    int FWorkSincePump = 0;
    qint64 FLastPump = -1;
    // Progress state.
    int FFurthestForward = 0;
    int FNearestBackward = 0;
    int FTotal = 0;
    QElapsedTimer FClock;
    qint64 FStart = 0;
    qint64 FMeet = -1;
    QTimer* FProgressTimer = nullptr;
    QDialog* FBreakDialog = nullptr;
};
