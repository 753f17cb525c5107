/*
 * Keeps the rows of a query in memory and lets callers scroll, edit and bookmark them. Open calls
 * InternalOpen, then rows arrive in batches through FetchRecords and are held as encoded data in
 * store_, with records_ giving their order, id and status. cur_ is the current record, while
 * active_ is the one the fields read and may differ for a moment as a link draws. Edits collect in
 * editBuffer_ until Post applies them at once or, with cached updates, notes them in changes_ for
 * ApplyUpdates or CancelUpdates. Linked data sources hear of each step through notifyLinks.
 */
#include "oci/DataSet.h"

#include "oci/OCIDataLink.h"
#include "oci/OCIErrors.h"
#include "platform/Heap.h"

#include <algorithm>
#include <cstring>

using namespace zelvar::oci;

namespace {
// A bookmark is the record's id, not its position, so it still finds the record after others were
// inserted or deleted. Ids start again at 1 in Open, so it has meaning only until the data set is
// closed.
QByteArray bookmarkOf(uint32_t id)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &id, 4);
    return b;
}

uint32_t idOf(const TBookmark& b)
{
    // Ids start at 1, which leaves 0 free to mean no record; a bookmark of another length is
    // treated as that.
    if (b.size() != 4) return 0;
    uint32_t id = 0;
    std::memcpy(&id, b.constData(), 4);
    return id;
}
} // namespace

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    if (MemoryUsed() >= zelvar::platform::kLargeResultBytes) zelvar::platform::largeResultFreed();
    // The loop runs over a copy, because a source may take itself off the list during the call.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        source->DataSetGone();
}

// Never returns. Callers such as Fields and FieldByName go on without a check of their own because
// of this.
void TDataSet::Fail(const QString& message) const
{
    throw EDatabaseError(message);
}

void TDataSet::checkActive() const
{
    if (!Active()) Fail(QStringLiteral("データセットが開かれていません。"));
}

// An edit in progress is ended here, posted if changed and cancelled if not, so a plain move can
// throw an error from Post.
void TDataSet::checkBrowse()
{
    checkActive();
    CheckBrowseMode();
}

// --- open and close ---------------------------------------------------------------------

void TDataSet::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (Active()) return;
    fire(BeforeOpen);
    // The results of an earlier opening go before InternalOpen, so that new fields and records are
    // counted from zero.
    ClearFields();
    store_.clear();
    records_.clear();
    changes_.clear();
    nextId_ = 1;
    rowsFetched_ = 0;
    released_ = 0;
    fetchedAll_ = false;
    try {
        InternalOpen();
    } catch (...) {
        // state_ is still dsInactive at this point. Dropping the fields and marking the fetch as
        // finished leaves the data set closed.
        ClearFields();
        fetchedAll_ = true;
        throw;
    }
    state_ = dsBrowse;
    modified_ = false;
    // The first batch is read at once, because whether the result is empty decides the current
    // record and eof_.
    fetchMore();
    cur_ = records_.empty() ? -1 : 0;
    active_ = cur_;
    bof_ = true;
    eof_ = records_.empty();
    notifyLinks(deUpdateState, nullptr);
    notifyLinks(deDataSetChange, nullptr);
    fire(AfterOpen);
    fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active()) return;
    // A record being inserted has no stored data yet and is removed. Closing drops a pending edit
    // without posting it; callers that want it saved must post first.
    if (state_ == dsInsert && cur_ >= 0 && cur_ < static_cast<int>(records_.size()))
        records_.erase(records_.begin() + cur_);
    editBuffer_.clear();
    state_ = dsBrowse;
    fire(BeforeClose);
    InternalClose();
    state_ = dsInactive;
    // Measured before the memory is freed, when the size can still be seen.
    const bool large = MemoryUsed() >= zelvar::platform::kLargeResultBytes;
    // Swapping with an empty vector gives up the capacity too, which clear() would keep.
    std::vector<Record>().swap(records_);
    store_.clear();
    changes_.clear();
    ClearFields();
    cur_ = active_ = -1;
    released_ = 0;
    eof_ = bof_ = true;
    fetchedAll_ = true;
    modified_ = false;
    // A large result's memory goes back to the system soon after it is freed; the heap
    // keeps it otherwise (see configureHeap), and a closed million-row result would leave
    // the process at twice its size.
    if (large) zelvar::platform::largeResultFreed();
    notifyLinks(deUpdateState, nullptr);
    fire(AfterClose);
}

void TDataSet::ClearFields()
{
    // The decoded row goes with the fields. It is recognized by index and address, and a record of
    // the next result could have the same ones.
    fields_.clear();
    decodedIndex_ = -1;
    decodedData_ = nullptr;
    decoded_.clear();
}

TField* TDataSet::AddField(const ColumnDescription& column, bool trimChar)
{
    // The index is the field's position in fields_, and also its place in editBuffer_ and
    // decoded_, so fields must not be reordered while open.
    const int index = static_cast<int>(fields_.size());
    auto field = std::make_unique<TField>(this, index, column.name, fieldTypeOf(column));
    field->Setup(column, trimChar);
    fields_.push_back(std::move(field));
    return fields_.back().get();
}

// Expects FieldCount() cells, so the fields must be complete before the first record is added.
void TDataSet::AppendRecord(const CellRef* cells)
{
    records_.push_back({store_.add(cells, FieldCount()), nextId_++, usUnmodified});
}

// Reads one more batch. An empty batch marks the end of the result, after which FetchRecords is
// not called again until the next Open.
bool TDataSet::fetchMore()
{
    if (fetchedAll_) return false;
    const size_t before = MemoryUsed();
    int n = FetchRecords();
    if (n == 0) fetchedAll_ = true;
    // The records only grow while the data set is open: the rowset that makes them
    // large is the one that crosses the size.
    if (before < zelvar::platform::kLargeResultBytes && MemoryUsed() >= zelvar::platform::kLargeResultBytes)
        zelvar::platform::largeResultHeld();
    return n > 0;
}

// Fetches batch by batch until the index exists or the rows run out. With batches of 50, asking
// for index 120 reads up to 150 records and returns 150. A result not above the index means there
// is no such record.
int TDataSet::EnsureFetched(int index)
{
    while (index >= static_cast<int>(records_.size()) && fetchMore()) {
    }
    return static_cast<int>(records_.size());
}

void TDataSet::FetchAll()
{
    while (fetchMore()) {
    }
}

// --- fields ------------------------------------------------------------------------------

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        Fail(QStringLiteral("フィールド番号 %1 は範囲外です。").arg(index));
    return fields_[index].get();
}

// Case does not matter, and of several columns with the same name the first one is found. Returns
// null when there is none, where FieldByName throws.
TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) Fail(QStringLiteral("フィールド '%1' が見つかりません。").arg(name));
    return f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names << f->FieldName();
    return names;
}

void TDataSet::decodeActive() const
{
    const char* data = records_[active_].data;
    // Both parts of the test are needed: an insert or delete can put another record at the same
    // index, and Post gives a record new data without moving it. A row read cell by cell is
    // decoded once.
    if (decodedIndex_ == active_ && decodedData_ == data) return;
    decoded_.resize(fields_.size());
    RecordStore::decode(data, FieldCount(), decoded_.data());
    decodedIndex_ = active_;
    decodedData_ = data;
}

CellRef TDataSet::CellOf(int field) const
{
    if (active_ < 0 || active_ >= static_cast<int>(records_.size()) || field < 0 || field >= FieldCount())
        return {};
    // During an edit the current record shows the buffer, while other records that a link draws
    // still come from the store.
    if ((state_ == dsEdit || state_ == dsInsert) && active_ == cur_) return editBuffer_[field].ref();
    // A record that was inserted but not yet posted has no data, so its cells are returned empty.
    if (!records_[active_].data) return {};
    decodeActive();
    return decoded_[field];
}

// Points the fields at another record without moving the current one; the next delivered
// notification sets active_ back. An index past the end is clamped: 200 in a result of 150 records
// gives 149.
void TDataSet::SetActiveIndex(int index)
{
    if (index >= 0) EnsureFetched(index);
    active_ = std::clamp(index, -1, static_cast<int>(records_.size()) - 1);
}

void TDataSet::SetCell(TField* field, const Cell& value)
{
    if (state_ != dsEdit && state_ != dsInsert)
        Fail(QStringLiteral("データセットが編集モードではありません。"));
    if (field->ReadOnly()) Fail(QStringLiteral("フィールド '%1' は変更できません。").arg(field->FieldName()));
    // The value goes to the buffer alone, and the stored record stays as it was, which is what
    // lets Cancel simply drop the buffer.
    editBuffer_[field->Index()] = value;
    modified_ = true;
    notifyLinks(deFieldChange, field);
}

// A null record, such as one not yet posted, yields one default cell for each field, so callers
// need no special case.
RowValues TDataSet::valuesOf(const char* record) const
{
    RowValues values(fields_.size());
    if (!record) return values;
    std::vector<CellRef> cells(fields_.size());
    RecordStore::decode(record, FieldCount(), cells.data());
    for (size_t i = 0; i < cells.size(); ++i)
        values[i] = Cell{cells[i].null, cells[i].bytes()};
    return values;
}

// --- navigation -------------------------------------------------------------------------------

bool TDataSet::IsEmpty() const
{
    return !Active() || records_.empty();
}

void TDataSet::setCurrent(int index, bool notifyScroll)
{
    cur_ = index;
    active_ = index;
    notifyLinks(notifyScroll ? deDataSetScroll : deDataSetChange, nullptr);
}

void TDataSet::SetUniDirectional(bool value)
{
    // released_ and the indexes in records_ depend on this mode, so it cannot change while rows
    // are held.
    if (Active()) Fail(QStringLiteral("データセットが開かれています。"));
    uniDirectional_ = value;
}

// Keeps only the last fetched record, which moves to index 0. With 100 records held and none
// released, released_ becomes 99 and the kept record is still number 99 + 0 + 1 = 100. Callers
// holding indexes have to shift them by the same amount.
void TDataSet::releasePassed()
{
    if (records_.size() < 2) return;
    const Record last = records_.back();
    // The values are taken out before the store is cleared, since last.data points into it.
    const zelvar::oci::RowValues values = valuesOf(last.data);
    released_ += static_cast<int>(records_.size()) - 1;
    records_.clear();
    store_.clear();
    records_.push_back({store_.add(values), last.id, last.status});
    // The decoded row refers to the cleared store and must not be used again.
    decodedIndex_ = -1;
    decodedData_ = nullptr;
}

void TDataSet::First()
{
    checkBrowse();
    // Released records are gone, so the start can be reached only as long as nothing has been
    // released.
    if (released_ > 0) Fail(QStringLiteral("前方向専用のデータセットは先頭に戻れません。"));
    fire(BeforeScroll);
    EnsureFetched(0);
    bof_ = true;
    eof_ = records_.empty();
    setCurrent(records_.empty() ? -1 : 0, false);
    fire(AfterScroll);
}

void TDataSet::Last()
{
    checkBrowse();
    fire(BeforeScroll);
    if (uniDirectional_) {
        // Passed records are dropped before each fetch, so only the last record and one new batch
        // are held at a time. The final, empty fetch leaves the last record in place.
        while (!fetchedAll_) {
            releasePassed();
            fetchMore();
        }
    } else {
        FetchAll();
    }
    eof_ = true;
    bof_ = records_.empty();
    setCurrent(static_cast<int>(records_.size()) - 1, false);
    fire(AfterScroll);
}

// Returns the distance really moved, which is shorter at either end. eof_ and bof_ are set by a
// move beyond the last or first record, not by landing on it: on the last of 10, Next leaves cur_
// at 9, sets eof_ and returns 0.
int TDataSet::MoveBy(int distance)
{
    checkBrowse();
    fire(BeforeScroll);
    // Counted from the start of the result, so that releasing records does not look like a move.
    const int from = released_ + cur_;
    int target = cur_ + distance;
    if (distance > 0) {
        if (uniDirectional_ && target >= static_cast<int>(records_.size()) && !fetchedAll_) {
            // The records up to the last one fetched are passed: keep only that one.
            const int before = released_;
            releasePassed();
            // With 50 records held and cur_ at 49, Next aims at 50. Releasing 49 records turns
            // cur_ into 0 and the target into 1, the first row of the next batch, and the result
            // is 49 + 1 - 49 = 1.
            const int shift = released_ - before;
            target -= shift;
            cur_ -= shift;
        }
        const int total = EnsureFetched(target);
        bof_ = false;
        eof_ = target >= total;
        if (eof_) target = total - 1;
    } else if (distance < 0) {
        if (target < 0 && released_ > 0) Fail(QStringLiteral("前方向専用のデータセットは戻れません。"));
        eof_ = false;
        bof_ = target < 0;
        if (bof_) target = records_.empty() ? -1 : 0;
    }
    const int moved = released_ + target - from;
    if (target != cur_ || moved != 0) {
        cur_ = target;
        active_ = target;
        notifyLinks(deDataSetScroll, nullptr);
    }
    // Sets the fields back on the current record even if nothing moved and no notification was
    // sent.
    active_ = cur_;
    fire(AfterScroll);
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Counts from 1 and includes released records. Gives -1 when closed, when empty and during an
// insert, whose record has no number yet.
int TDataSet::RecNo() const
{
    if (!Active() || cur_ < 0 || state_ == dsInsert) return -1;
    return released_ + cur_ + 1;
}

void TDataSet::SetRecNo(int value)
{
    checkBrowse();
    // Numbers below 1 mean the first record; numbers beyond the end are cut back by MoveBy.
    if (value < 1) value = 1;
    if (value - 1 == released_ + cur_) return;
    // Turned into a relative move: from record 5 with nothing released, a value of 8 gives 8 - 1 -
    // 0 - 4 = 3.
    MoveBy(value - 1 - released_ - cur_);
}

// Counts the records fetched so far, released ones included, so the number can grow while
// scrolling. FetchAll gives the full count.
int TDataSet::RecordCount() const
{
    if (!Active()) return -1;
    return released_ + static_cast<int>(records_.size());
}

void TDataSet::Refresh()
{
    checkBrowse();
    // The position is kept by number, not by record: ids are given out anew, and rows may have
    // come or gone. From number 3 the reopened set moves by 2, or stops at the last record if
    // there are fewer.
    const int recNo = RecNo();
    DisableControls();
    try {
        Close();
        Open();
        if (recNo > 1) MoveBy(recNo - 1);
    } catch (...) {
        // Each DisableControls needs its EnableControls, or the links would stay silent after an
        // error.
        EnableControls();
        throw;
    }
    EnableControls();
}

// --- bookmarks -------------------------------------------------------------------------------

int TDataSet::indexOfId(uint32_t id) const
{
    for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
        // Records keep fetch order except where inserted: try the likely place first.
        if (records_[i].id == id) return i;
    }
    return -1;
}

TBookmark TDataSet::GetBookmark() const
{
    // The active record: the current one, or the one a link points at while it draws.
    const int index = active_ >= 0 && active_ < static_cast<int>(records_.size()) ? active_ : cur_;
    if (!Active() || index < 0) return {};
    return bookmarkOf(records_[index].id);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    uint32_t id = idOf(bookmark);
    if (!Active() || id == 0) return false;
    // Fast path: a record that was never moved sits at id - 1 or before.
    int guess = static_cast<int>(id) - 1;
    if (guess < static_cast<int>(records_.size()) && records_[guess].id == id) return true;
    return indexOfId(id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    checkBrowse();
    uint32_t id = idOf(bookmark);
    int guess = static_cast<int>(id) - 1;
    // Fetched records get ids in order from 1, so id 7 is expected at index 6. If an earlier
    // record was deleted it is at 5, and the search finds it there. Records not held in memory are
    // not fetched.
    int index = (id != 0 && guess < static_cast<int>(records_.size()) && records_[guess].id == id)
                    ? guess
                    : indexOfId(id);
    if (index < 0) Fail(QStringLiteral("レコードが見つかりません。"));
    fire(BeforeScroll);
    bof_ = eof_ = false;
    setCurrent(index, false);
    fire(AfterScroll);
}

// Compares present positions, because a record inserted in the middle has a higher id than those
// after it. An empty bookmark sorts before a set one, and two empty ones are equal.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    uint32_t ia = idOf(a), ib = idOf(b);
    if (ia == 0 || ib == 0) return (ia == 0 ? 0 : 1) - (ib == 0 ? 0 : 1);
    if (ia == ib) return 0;
    int pa = indexOfId(ia), pb = indexOfId(ib);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// --- controls ---------------------------------------------------------------------------------

void TDataSet::DisableControls()
{
    // Calls nest, so the links wake up when the outermost EnableControls brings the count back to
    // 0.
    ++disableCount_;
}

void TDataSet::EnableControls()
{
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        pendingChange_ = false;
        // Both events are sent because the links may have missed moves and edits while they were
        // silent.
        notifyLinks(deUpdateState, nullptr);
        notifyLinks(deDataSetChange, nullptr);
    }
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // A source is listed once, so it does not get the same event twice.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    notifyLinks(event, field);
}

void TDataSet::notifyLinks(TDataEvent event, TField* field)
{
    // State changes still pass so that links know whether the set is open or in edit.
    // deUpdateRecord passes because it makes links hand over input, which Post would otherwise
    // miss.
    if (disableCount_ > 0 && event != deUpdateState && event != deUpdateRecord) {
        pendingChange_ = true;
        return;
    }
    // A copy is walked, since a handler may add or remove sources.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        source->DataEvent(event, field);
    // A link may have pointed the fields at another record while it drew.
    active_ = cur_;
}

// --- editing ------------------------------------------------------------------------------------

bool TDataSet::CanModify() const
{
    // A forward-only set drops the records it has passed, so it is not open to changes.
    return Active() && !uniDirectional_ && CanModifyData();
}

void TDataSet::Edit()
{
    if (state_ == dsEdit || state_ == dsInsert) return;
    checkActive();
    if (!CanModify()) Fail(QStringLiteral("読み取り専用のデータセットは変更できません。"));
    // With no record to edit, an edit starts a new one.
    if (records_.empty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // The buffer is filled before state_ becomes dsEdit, because from then on CellOf reads the
    // current record from it.
    editBuffer_ = valuesOf(records_[cur_].data);
    active_ = cur_;
    state_ = dsEdit;
    modified_ = false;
    notifyLinks(deUpdateState, nullptr);
    fire(AfterEdit);
}

void TDataSet::beginInsert(bool atEnd)
{
    checkBrowse();
    if (!CanModify()) Fail(QStringLiteral("読み取り専用のデータセットは変更できません。"));
    // The remaining rows are read first; otherwise later batches would be added after the appended
    // record.
    if (atEnd) FetchAll();
    fire(BeforeInsert);
    // Insert puts the record before the current one. In an empty set cur_ is -1 and the position
    // becomes 0.
    const int pos = atEnd ? static_cast<int>(records_.size()) : std::max(cur_, 0);
    // The null data marks a record without stored values; Post fills it in and Cancel removes the
    // entry.
    records_.insert(records_.begin() + pos, Record{nullptr, nextId_++, usInserted});
    cur_ = active_ = pos;
    editBuffer_.assign(fields_.size(), Cell{});
    state_ = dsInsert;
    modified_ = false;
    bof_ = eof_ = false;
    // state_ is already dsInsert, so the handler can set defaults through SetCell, and the links
    // learn of the record afterwards.
    if (OnNewRecord) OnNewRecord(this);
    notifyLinks(deUpdateState, nullptr);
    notifyLinks(deDataSetChange, nullptr);
    fire(AfterInsert);
}

void TDataSet::Insert()
{
    beginInsert(false);
}

void TDataSet::Append()
{
    beginInsert(true);
}

// Keeps at most one change per record by merging. Insert then modify stays an insert with the
// newest data, insert then delete leaves nothing, and modify then modify or delete keeps the data
// as first read. For a delete it must run while the record is still in records_, as the following
// record is noted for CancelUpdates.
void TDataSet::recordChange(TUpdateKind kind, uint32_t id, const char* old, const char* now)
{
    auto it = std::find_if(changes_.begin(), changes_.end(), [id](const Change& c) { return c.id == id; });
    if (it == changes_.end()) {
        // Stays 0 when no record follows, and the deleted one is then put back at the end.
        uint32_t nextId = 0;
        if (kind == ukDelete) {
            int index = indexOfId(id);
            if (index >= 0 && index + 1 < static_cast<int>(records_.size())) nextId = records_[index + 1].id;
        }
        changes_.push_back({kind, id, old, now, nextId});
        return;
    }
    if (it->kind == ukInsert) {
        if (kind == ukDelete)
            changes_.erase(it);
        else
            it->now = now;
        return;
    }
    // an earlier modify: keep the record as read
    if (kind == ukDelete) {
        it->kind = ukDelete;
        it->now = nullptr;
        int index = indexOfId(id);
        it->nextId = index >= 0 && index + 1 < static_cast<int>(records_.size()) ? records_[index + 1].id : 0;
    } else {
        it->now = now;
    }
}

void TDataSet::Post()
{
    if (state_ != dsEdit && state_ != dsInsert) return;
    // Links write their pending input into the buffer now; it has to happen before the values are
    // copied below.
    notifyLinks(deUpdateRecord, nullptr);
    fire(BeforePost);
    Record& rec = records_[cur_];
    const TUpdateKind kind = state_ == dsInsert ? ukInsert : ukModify;
    RowValues values = editBuffer_;
    if (cached_) {
        const char* old = rec.data;
        const char* now = store_.add(values);
        rec.data = now;
        // A record inserted and then edited again is still new to the database, so it keeps its
        // inserted status.
        if (rec.status != usInserted) rec.status = kind == ukInsert ? usInserted : usModified;
        recordChange(kind, rec.id, old, now);
    } else {
        RowValues old = valuesOf(rec.data);
        // If this throws, state_ and the buffer are untouched. The record stays in edit, and the
        // user can correct it and post again.
        ApplyRecord(kind, values, old);
        records_[cur_].data = store_.add(values);
        records_[cur_].status = usUnmodified;
        AfterRecordPosted();
    }
    state_ = dsBrowse;
    modified_ = false;
    editBuffer_.clear();
    active_ = cur_;
    notifyLinks(deUpdateState, nullptr);
    notifyLinks(deDataSetChange, nullptr);
    fire(AfterPost);
}

void TDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert) return;
    fire(BeforeCancel);
    if (state_ == dsInsert) {
        records_.erase(records_.begin() + cur_);
        // The record after the removed one takes over its index. After an append there is none:
        // with 3 records left, cur_ goes from 3 to 2, and with none left to -1.
        if (cur_ >= static_cast<int>(records_.size())) cur_ = static_cast<int>(records_.size()) - 1;
    }
    state_ = dsBrowse;
    modified_ = false;
    editBuffer_.clear();
    active_ = cur_;
    eof_ = bof_ = records_.empty();
    notifyLinks(deUpdateState, nullptr);
    notifyLinks(deDataSetChange, nullptr);
    fire(AfterCancel);
}

void TDataSet::Delete()
{
    checkActive();
    // A record still being inserted exists only here, so deleting it means cancelling the insert.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (records_.empty()) Fail(QStringLiteral("空のデータセットでは削除できません。"));
    if (!CanModify()) Fail(QStringLiteral("読み取り専用のデータセットは変更できません。"));
    if (state_ == dsEdit) Cancel();
    fire(BeforeDelete);
    Record rec = records_[cur_];
    if (cached_) {
        // An inserted record that was never applied simply goes (its change is dropped).
        recordChange(ukDelete, rec.id, rec.data, nullptr);
    } else {
        RowValues values = valuesOf(rec.data);
        // Applied before the record leaves the list, so an error keeps it visible.
        ApplyRecord(ukDelete, values, values);
        AfterRecordPosted();
    }
    records_.erase(records_.begin() + cur_);
    // The next record moves up to the same index. If the last of 50 fetched records was deleted,
    // another batch is tried: cur_ stays 49 if rows arrive and goes back to 48 otherwise.
    if (cur_ >= static_cast<int>(records_.size())) EnsureFetched(cur_);
    if (cur_ >= static_cast<int>(records_.size())) cur_ = static_cast<int>(records_.size()) - 1;
    active_ = cur_;
    eof_ = bof_ = records_.empty();
    notifyLinks(deDataSetChange, nullptr);
    fire(AfterDelete);
}

void TDataSet::CheckBrowseMode()
{
    checkActive();
    notifyLinks(deCheckBrowseMode, nullptr);
    if (state_ == dsEdit || state_ == dsInsert) {
        // Text still in a control reaches SetCell through this event and sets modified_, so it has
        // to come before the test.
        notifyLinks(deUpdateRecord, nullptr);
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (state_ != dsEdit && state_ != dsInsert)
        Fail(QStringLiteral("データセットが編集モードではありません。"));
    notifyLinks(deUpdateRecord, nullptr);
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (!Active() || cur_ < 0) return usUnmodified;
    if (state_ == dsInsert) return usInserted;
    return static_cast<TUpdateStatus>(records_[cur_].status);
}

// --- cached updates --------------------------------------------------------------------------------

void TDataSet::SetCachedUpdates(bool value)
{
    if (value == cached_) return;
    // Pending changes belong to the cached mode and would be stranded by a switch, so they must be
    // applied or cancelled first.
    if (Active() && !changes_.empty()) Fail(QStringLiteral("保留中の更新があるため切り替えられません。"));
    cached_ = value;
}

// Applies the changes in the order in which their records were first changed. An error that is not
// handled ends with EndApply(false) and leaves changes_ as it is, so the call can be repeated.
void TDataSet::ApplyUpdates()
{
    checkBrowse();
    if (changes_.empty()) return;
    BeginApply();
    try {
        for (Change& c : changes_) {
            RowValues values = valuesOf(c.now);
            const RowValues old = valuesOf(c.old);
            // Repeats one change as long as OnUpdateError answers uaRetry. Skip and applied go on
            // to the next change; without a handler the action stays uaFail and the error is
            // passed on.
            for (;;) {
                try {
                    ApplyRecord(c.kind, values, old);
                    break;
                } catch (const EDatabaseError& e) {
                    TUpdateAction action = uaFail;
                    if (OnUpdateError) OnUpdateError(this, e, c.kind, action);
                    if (action == uaRetry) continue;
                    if (action == uaSkip || action == uaApplied) break;
                    throw;
                }
            }
            if (c.kind != ukDelete) {
                int index = indexOfId(c.id);
                // The record takes over the values as they stand after ApplyRecord. A deleted
                // record has no entry to update.
                if (index >= 0) records_[index].data = store_.add(values);
            }
        }
    } catch (...) {
        EndApply(false);
        throw;
    }
    EndApply(true);
    CommitUpdates();
}

void TDataSet::CommitUpdates()
{
    // Forgets the old data, so CancelUpdates has nothing to go back to. The records keep their
    // present values.
    changes_.clear();
    for (Record& r : records_)
        r.status = usUnmodified;
}

void TDataSet::CancelUpdates()
{
    if (!Active()) return;
    if (state_ == dsEdit || state_ == dsInsert) Cancel();
    // Undone newest first, because a deleted record is put back before the one that followed it.
    // If 2 and then 3 were deleted from 1 2 3 4, 3 returns before 4 and then 2 before 3; the other
    // way round 2 would not find 3.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        int index = indexOfId(it->id);
        switch (it->kind) {
        case ukInsert:
            if (index >= 0) records_.erase(records_.begin() + index);
            break;
        case ukModify:
            if (index >= 0) {
                // The old data is still in the store, so pointing back at it is enough.
                records_[index].data = it->old;
                records_[index].status = usUnmodified;
            }
            break;
        case ukDelete: {
            int at = it->nextId ? indexOfId(it->nextId) : -1;
            if (at < 0) at = static_cast<int>(records_.size());
            records_.insert(records_.begin() + at, Record{it->old, it->id, usUnmodified});
            break;
        }
        }
    }
    changes_.clear();
    // Removed inserts can leave cur_ past the end, and restored deletes can fill a set that had
    // become empty; both are put right here.
    if (cur_ >= static_cast<int>(records_.size())) cur_ = static_cast<int>(records_.size()) - 1;
    if (cur_ < 0 && !records_.empty()) cur_ = 0;
    active_ = cur_;
    eof_ = bof_ = records_.empty();
    notifyLinks(deDataSetChange, nullptr);
}
