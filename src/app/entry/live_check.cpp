/*
 * Runs the in-memory checks for one institution and hands out the resulting marks through
 * marksChanged. schedule stores the institution and restarts a zero-interval single-shot timer, so
 * several requests before the event loop is free make one run. run and setEnabled check at once.
 * Every outcome publishes a fresh marks object, empty when checking is off, there is no
 * institution, the database is closed or the check failed.
 */
#include "app/entry/live_check.h"

#include "app/ui/failure_guard.h"
#include "core/checks/live_check.h"

namespace kmt3::app {

LiveCheck::LiveCheck(db::Database& db, const form::FormDescription& description, QObject* parent)
    : QObject(parent), db_(db), description_(description) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    // Reads institution_ at timeout, so the last schedule call wins.
    connect(&timer_, &QTimer::timeout, this, [this] { run(institution_); });
}

void LiveCheck::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    run(institution_);
}

void LiveCheck::schedule(int institution) {
    institution_ = institution;
    timer_.start();
}

void LiveCheck::run(int institution) {
    // A direct run replaces any scheduled one.
    timer_.stop();
    institution_ = institution;
    if (!enabled_ || institution < 0 || !db_.isOpen()) {
        publish(std::make_shared<ViolationMarks>());
        return;
    }
    guarded(
        [&] {
            publish(
                std::make_shared<ViolationMarks>(institution, checks::checkInMemory(db_, institution), description_));
        },
        // Marks are a help while typing, never an obstacle: the check of
        // the command bar reports what is wrong with the database.
        [this](const Message&) { publish(std::make_shared<ViolationMarks>()); });
}

void LiveCheck::publish(std::shared_ptr<const ViolationMarks> marks) {
    // Stored before the signal, so slots that call marks() already get the new marks.
    marks_ = std::move(marks);
    emit marksChanged(marks_);
}

}  // namespace kmt3::app
