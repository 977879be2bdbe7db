#pragma once

#include "app/entry/violation_marks.h"
#include "core/db/database.h"
#include "core/form/form_description.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace kmt3::app {

// The checks of the institution being edited, run in memory after each
// stored value (checks::checkInMemory: the protocol tables stay as they
// are), and the marks they give. Never shows a message: a check that cannot
// run leaves no marks.
class LiveCheck : public QObject {
    Q_OBJECT
public:
    LiveCheck(db::Database& db, const form::FormDescription& description, QObject* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    // Off: the marks go; on: the institution last asked for is checked.
    void setEnabled(bool enabled);
    // Checks the institution once the event loop is free again (the grid has
    // moved on to its next cell); requests meanwhile make one run.
    void schedule(int institution);
    // Checks it now.
    void run(int institution);
    const std::shared_ptr<const ViolationMarks>& marks() const { return marks_; }
    // The institution last asked for (-1: none yet).
    int institution() const { return institution_; }

signals:
    void marksChanged(const std::shared_ptr<const kmt3::app::ViolationMarks>& marks);

private:
    void publish(std::shared_ptr<const ViolationMarks> marks);

    db::Database& db_;
    const form::FormDescription& description_;
    bool enabled_ = true;
    int institution_ = -1;
    QTimer timer_;
    std::shared_ptr<const ViolationMarks> marks_ = std::make_shared<ViolationMarks>();
};

}  // namespace kmt3::app
