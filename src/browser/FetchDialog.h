#pragma once
// TfrmFetch ("行数"): asks how many rows the table view reads. It takes its value from
// [LastTimeValue] Fetch and writes the box back there when it is freed.
#include <QDialog>

class QPushButton;
class TNumberEdit;

class TfrmFetch : public QDialog {
public:
    explicit TfrmFetch(QWidget* parent = nullptr);
    ~TfrmFetch() override;

    TNumberEdit* InpFetch;
    QPushButton* btnOK;
};

namespace zelvar::browser {
// Shows the dialog modally and returns the text of its box (empty for no limit).
QString askFetchLimit(QWidget* parent);
} // namespace zelvar::browser
