#pragma once
// TDataSource and TDataLink: how controls follow a data set. A data source stands
// between one data set and any number of links; each link sees a window of
// BufferCount records around the current one and is told of every change.

#include "oci/DataSet.h"

#include <QObject>
#include <functional>
#include <vector>

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;

    // The window of records this link shows.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    // Records in the window (at most BufferCount; fetched on demand).
    int RecordCount() const;
    // Index in the window of the record that field reads return; setting it points
    // the data set's fields at that record until it is set back.
    int ActiveRecord() const;
    void SetActiveRecord(int value);
    // Index in the data set of the window's first record.
    int FirstRecord() const { return first_; }

    // Puts the data set into edit state (when the source allows); true when editing.
    bool Edit();
    // Asks the controls to write their pending value into the fields.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void FocusControl(TField* field) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void dataEvent(TDataEvent event, TField* field);
    void updateState();
    int syncWindow();

    TDataSource* source_ = nullptr;
    int first_ = 0;
    int bufferCount_ = 1;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
};

class TDataSource : public QObject {
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool AutoEdit = true;
    TDataSetState State() const;
    void Edit();
    bool IsLinkedTo(TDataSet* dataSet) const { return dataSet_ == dataSet; }

    std::function<void(TDataSource* sender, TField* field)> OnDataChange;
    std::function<void(TDataSource* sender)> OnStateChange;
    std::function<void(TDataSource* sender)> OnUpdateData;

    // --- for the data set and links ------------------------------------------------
    void DataEvent(TDataEvent event, TField* field);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    // The data set is going away.
    void DataSetGone();

private:
    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState lastState_ = dsInactive;
    std::vector<TDataLink*> links_;
};
