/*
 * Replaces the database lock-wait callback and keeps its timeout. The callback gets the time
 * waited, the limit and a done flag. The first call that is not done shows one application-modal
 * progress dialog and the wait cursor, later calls move its bar, and the done call closes both.
 */
#include "app/main/lock_wait_indicator.h"

#include "core/db/lock_file.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>

namespace kmt3::app {

void installLockWaitIndicator() {
    db::setLockWait(db::LockWait{db::lockWait().timeout, [](auto waited, auto timeout, bool done) {
        // Static, so every call of the callback shares one dialog.
        static std::unique_ptr<QProgressDialog> dialog;
        if (done) {
            if (dialog) {
                dialog.reset();
                // The cursor is restored only when a dialog was shown, which pairs it with the
                // setOverrideCursor below.
                QApplication::restoreOverrideCursor();
            }
            return;
        }
        if (!dialog) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            dialog = std::make_unique<QProgressDialog>(QString::fromUtf8(kLockWaitText), QString(), 0,
                                                       static_cast<int>(timeout.count()));
            dialog->setObjectName(QStringLiteral("LockWaitDialog"));
            dialog->setWindowTitle(QStringLiteral("Ожидание"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            dialog->show();
        }
        dialog->setValue(static_cast<int>(waited.count()));
        // Lets the dialog paint its new value between calls of the callback.
        QApplication::processEvents();
    }});
}

}  // namespace kmt3::app
