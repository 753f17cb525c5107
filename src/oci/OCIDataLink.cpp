/*
 * Passes data set events on to links and keeps each link's window of records over the current one.
 * A source's DataEvent goes to its links first and then to its own callbacks; each link turns the
 * event into one of its virtual hooks. The flags active_ and editing_ are cached copies of the
 * data set's state that change only in updateState, so hooks fire on real transitions and not on
 * every event.
 */
#include "oci/OCIDataLink.h"

#include <algorithm>

// --- TDataLink -------------------------------------------------------------------------

TDataLink::TDataLink() = default;

// Only unregisters: the derived part is already destroyed here, so no hook of it could run.
TDataLink::~TDataLink()
{
    if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_) return;
    if (source_) source_->RemoveLink(this);
    source_ = source;
    if (source_) source_->AddLink(this);
    updateState();
}

TDataSet* TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TDataLink::SetBufferCount(int count)
{
    bufferCount_ = std::max(1, count);
    if (active_) {
        syncWindow();
        DataSetChanged();
    }
}

int TDataLink::RecordCount() const
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds) return 0;
    // Fetches just far enough to fill the window. With first_ 4, a buffer of 5 and 6 records in
    // total, the result is 2.
    int total = ds->EnsureFetched(first_ + bufferCount_ - 1);
    return std::clamp(total - first_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds || ds->ActiveIndex() < 0) return 0;
    return ds->ActiveIndex() - first_;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet* ds = DataSet();
    if (active_ && ds) ds->SetActiveIndex(first_ + value);
}

bool TDataLink::Edit()
{
    if (!ReadOnly && source_ && active_) source_->Edit();
    // Returns the cached flag, so the result turns true only if the data set's change of state has
    // come back through updateState by now.
    return editing_;
}

void TDataLink::UpdateRecord()
{
    // While the flag is set, a deUpdateRecord event that reaches this link is ignored, so
    // UpdateData is not entered again. It is reset on an exception too, or later updates would be
    // dropped.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::updateState()
{
    TDataSet* ds = DataSet();
    bool active = ds && ds->Active() && source_->Enabled();
    if (active != active_) {
        // The flag and the window are set before the hook runs, so ActiveChanged already sees the
        // new state.
        active_ = active;
        if (active_)
            syncWindow();
        else
            first_ = 0;
        ActiveChanged();
    }
    // Testing active_ first also guards ds, which may be null here.
    bool editing = active_ && !ReadOnly && (ds->State() == dsEdit || ds->State() == dsInsert);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

int TDataLink::syncWindow()
{
    TDataSet* ds = DataSet();
    if (!ds) return 0;
    const int old = first_;
    // Moves the window as little as possible: with first_ 0, a buffer of 5 and current index 7,
    // first_ becomes 3 and the result is 3.
    int cur = std::max(ds->CurrentIndex(), 0);
    if (cur < first_)
        first_ = cur;
    else if (cur >= first_ + bufferCount_)
        first_ = cur - bufferCount_ + 1;
    int total = ds->EnsureFetched(first_ + bufferCount_ - 1);
    // Pulls the window back when it would run past the last record: with 6 records, a buffer of 5,
    // first_ 3 and current index 4, first_ becomes 1.
    if (first_ + bufferCount_ > total) first_ = std::max(0, std::min(cur, total - bufferCount_));
    return first_ - old;
}

void TDataLink::dataEvent(TDataEvent event, TField* field)
{
    // Handled before the active test, since this event is what makes an inactive link active.
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (!active_) return;
    switch (event) {
    case deFieldChange:
        RecordChanged(field);
        break;
    case deRecordChange:
        RecordChanged(nullptr);
        break;
    case deDataSetChange:
        syncWindow();
        DataSetChanged();
        break;
    case deDataSetScroll:
        // The distance is 0 when the current record moved inside the window.
        DataSetScrolled(syncWindow());
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        if (!updating_) UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    default:
        break;
    }
}

// --- TDataSource -------------------------------------------------------------------------

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    // Walks a copy, because SetDataSource(nullptr) removes the link from links_.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->SetDataSource(nullptr);
    if (dataSet_) dataSet_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AddDataSource(this);
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool value)
{
    enabled_ = value;
    DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const
{
    return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link)
{
    // A link is entered once, so it gets each event once.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::DataSetGone()
{
    // Cleared before the event, so that State() gives dsInactive and the links deactivate without
    // asking the old data set.
    dataSet_ = nullptr;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, TField* field)
{
    if (event == deUpdateState) {
        TDataSetState state = State();
        if (state != lastState_) {
            lastState_ = state;
            if (OnStateChange) OnStateChange(this);
        }
    }
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->dataEvent(event, field);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
        // The field is passed on only for a change of one field; null means that the whole record
        // may differ.
        if (OnDataChange && enabled_) OnDataChange(this, event == deFieldChange ? field : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default:
        break;
    }
}
