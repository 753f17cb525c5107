#pragma once
// TDataSet: the data-set behaviour every query of the pack shares: state, fields,
// navigation over records fetched on demand, bookmarks, editing, cached updates,
// the notifications to data sources and their links, and the events.

#include "oci/OCIFields.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TDataLink;
class EDatabaseError;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deFocusControl
};

// A record's position that survives scrolling, editing and further fetches.
using TBookmark = QByteArray;

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TUpdateErrorEvent = std::function<void(TDataSet* dataSet, const EDatabaseError& error, TUpdateKind kind,
                                             TUpdateAction& action)>;

class TDataSet : public QObject {
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // --- state ---------------------------------------------------------------------
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    void Open();
    void Close();
    TDataSetState State() const { return state_; }

    // --- fields ----------------------------------------------------------------------
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;   // ignoring case; null when absent
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when absent
    QStringList FieldNames() const;

    // --- navigation ------------------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance); // returns the distance moved
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // 1-based number of the current record; -1 when there is none.
    int RecNo() const;
    void SetRecNo(int value);
    // Records fetched so far (all of them once the end has been reached).
    int RecordCount() const;
    bool IsSequenced() const { return true; }
    // A forward-only data set keeps only the records of the rowset under the cursor:
    // those already passed are released as the next rowset is fetched, so reading a
    // result that nobody browses (an export) holds one rowset, not the whole result.
    // Set while closed; such a data set cannot go back to released records or be edited.
    bool UniDirectional() const { return uniDirectional_; }
    void SetUniDirectional(bool value);
    void Refresh();
    // Fetches every remaining record.
    void FetchAll();
    bool AllFetched() const { return fetchedAll_; }

    // --- bookmarks -------------------------------------------------------------------
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
    bool BookmarkValid(const TBookmark& bookmark) const;
    // <0, 0, >0 by record order; empty bookmarks sort first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // --- controls ----------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- editing -----------------------------------------------------------------------
    bool CanModify() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord();
    bool Modified() const { return modified_; }
    TUpdateStatus UpdateStatus() const;

    // --- cached updates -------------------------------------------------------------------
    bool CachedUpdates() const { return cached_; }
    void SetCachedUpdates(bool value);
    bool UpdatesPending() const { return !changes_.empty(); }
    // Writes the pending changes to the database; on failure nothing of them stays
    // written and they stay pending.
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();

    // --- events ---------------------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, BeforeEdit,
        AfterEdit, BeforeInsert, AfterInsert, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
        AfterDelete, OnNewRecord;
    TUpdateErrorEvent OnUpdateError;

    // --- for data sources, links and fields --------------------------------------------------
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    void DataEvent(TDataEvent event, TField* field = nullptr);
    // Index (0-based) of the record under the cursor; -1 when none.
    int CurrentIndex() const { return cur_; }
    // Index of the record that field reads return (links point it at each record of
    // their window while they draw).
    int ActiveIndex() const { return active_; }
    void SetActiveIndex(int index);
    // Makes sure records up to index are fetched when they exist; returns the count.
    int EnsureFetched(int index);
    zelvar::oci::CellRef CellOf(int field) const;
    void SetCell(TField* field, const zelvar::oci::Cell& value);
    // Rows fetched from the server since the data set was opened.
    int64_t RowsFetched() const { return rowsFetched_; }
    // Bytes the fetched records take: their store and the record index.
    size_t MemoryUsed() const { return store_.bytesUsed() + records_.capacity() * sizeof(Record); }

protected:
    // Opens the result and describes its fields (through AddField); the first
    // records are fetched on demand.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Appends up to one rowset of records through AppendRecord; returns how many were
    // added, 0 at the end of the result.
    virtual int FetchRecords() = 0;
    // Writes one change to the database. For a modify or delete old holds the record
    // as read; for an insert or modify values holds the new record. May rewrite
    // values (for example with the ROWID an insert got).
    virtual void ApplyRecord(TUpdateKind kind, zelvar::oci::RowValues& values,
                             const zelvar::oci::RowValues& old) = 0;
    virtual bool CanModifyData() const { return true; }
    // Called around ApplyUpdates (for example to set and undo a savepoint).
    virtual void BeginApply() {}
    virtual void EndApply(bool ok) {}
    virtual void AfterRecordPosted() {}

    TField* AddField(const zelvar::oci::ColumnDescription& column, bool trimChar);
    void AppendRecord(const zelvar::oci::CellRef* cells);
    void ClearFields();
    [[noreturn]] virtual void Fail(const QString& message) const;
    void AddRowsFetched(int n) { rowsFetched_ += n; }

private:
    struct Record {
        const char* data = nullptr; // null while a record is being inserted
        uint32_t id = 0;
        uint8_t status = usUnmodified;
    };
    struct Change {
        TUpdateKind kind;
        uint32_t id;
        const char* old;     // record as read (modify, delete)
        const char* now;     // record as posted (insert, modify)
        uint32_t nextId = 0; // delete: the record that followed, to put it back before
    };

    void checkActive() const;
    void checkBrowse();
    void beginInsert(bool atEnd);
    bool fetchMore();
    void setCurrent(int index, bool notifyScroll);
    void resetCursor();
    zelvar::oci::RowValues valuesOf(const char* record) const;
    int indexOfId(uint32_t id) const;
    void recordChange(TUpdateKind kind, uint32_t id, const char* old, const char* now);
    void notifyLinks(TDataEvent event, TField* field);
    void fire(const TDataSetNotifyEvent& event)
    {
        if (event) event(this);
    }
    void decodeActive() const;
    // Forward-only: drops every record but the last one fetched, which becomes index 0.
    void releasePassed();

    TDataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    zelvar::oci::RecordStore store_;
    std::vector<Record> records_;
    uint32_t nextId_ = 1;
    int cur_ = -1;
    int active_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool fetchedAll_ = true;
    int64_t rowsFetched_ = 0;
    bool uniDirectional_ = false;
    int released_ = 0; // records released before records_[0] (forward-only)
    // edit buffer of the current record
    zelvar::oci::RowValues editBuffer_;
    bool modified_ = false;
    // cached updates
    bool cached_ = false;
    std::vector<Change> changes_;
    // controls
    int disableCount_ = 0;
    bool pendingChange_ = false;
    std::vector<TDataSource*> sources_;
    // decoded cells of the active record
    mutable int decodedIndex_ = -1;
    mutable const char* decodedData_ = nullptr;
    mutable std::vector<zelvar::oci::CellRef> decoded_;

    friend class TDataLink;
};
