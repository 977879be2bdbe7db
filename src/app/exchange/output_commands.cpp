#include "app/exchange/output_commands.h"

#include "app/checks/protocol_controller.h"
#include "app/exchange/folder_window.h"
#include "app/ui/user_dialogs.h"
#include "core/exchange/backup.h"
#include "core/exchange/output_files.h"
#include "core/exchange/send_copy.h"
#include "core/platform/paths.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace kmt3::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

OutputCommands::OutputCommands(Context context, QObject* parent) : QObject(parent), ctx_(std::move(context)) {}

void OutputCommands::OperationINOUT(Operation operation) {
    std::filesystem::path folder;
    std::string baseName;
    switch (operation) {
    case Operation::HeadFile:
        if (!ctx_.checks.checkOutputXMLforFIL()) return;
        if (!chooseFolderAndWrite(
                ctx_.folder.submitDataFolder(),
                [&](const std::filesystem::path& p) {
                    baseName = exchange::createOutputXmlForFil(ctx_.db, p, ctx_.settings.archivePassword);
                },
                folder))
            return;
        showMessage(ctx_.window, exchange::headFileWrittenMessage(baseName, folder));
        break;
    case Operation::FederalFile: {
        const int head = ctx_.selectedParent();
        if (!ctx_.checks.checkOutputXML(head)) return;
        const bool headWithoutData = ctx_.checks.headWithoutData();
        if (!chooseFolderAndWrite(
                ctx_.folder.outputDataFolder(),
                [&](const std::filesystem::path& p) {
                    baseName = exchange::createOutputXml(ctx_.db, p, head, headWithoutData,
                                                         ctx_.settings.archivePassword);
                },
                folder))
            return;
        showMessage(ctx_.window, exchange::federalFileWrittenMessage(baseName, folder));
        break;
    }
    case Operation::SendCopy:
        sendXmlToServer();
        return;
    case Operation::Backup:
        if (!backup_ || !chooseFolderAndWrite(ctx_.folder.copyFolder(), backup_, folder)) return;
        dialogs().message(ctx_.window, qs(exchange::backupWrittenMessage(folder)), QStringLiteral("Сообщение"),
                          UserDialogs::Icon::Information);
        break;
    }
    dialogs().openUrl(QUrl::fromLocalFile(qs(toUtf8(folder))));
}

bool OutputCommands::chooseFolderAndWrite(const std::filesystem::path& start,
                                          const std::function<void(const std::filesystem::path&)>& work,
                                          std::filesystem::path& chosen) {
    FolderWindow window(start, [&](const std::filesystem::path& p) {
        work(p);
        chosen = p;
    }, ctx_.window);
    return window.exec() == QDialog::Accepted;
}

void OutputCommands::sendXmlToServer() {
    // Without the server's address there is nothing to send to: said before
    // any check runs.
    if (const auto missing = exchange::uploadNotConfigured(ctx_.settings)) {
        showMessage(ctx_.window, *missing);
        return;
    }
    const int head = ctx_.selectedParent();
    if (!ctx_.checks.checkOutputXML(head)) return;
    exchange::SendCopy copy;
    if (!guarded(ctx_.window, [&] {
            copy = exchange::writeSendCopy(ctx_.db, ctx_.folder, ctx_.settings, head, ctx_.checks.headWithoutData());
        }))
        return;
    if (!std::filesystem::exists(copy.archive)) {
        dialogs().message(ctx_.window,
                          QStringLiteral("Ошибка отправки выходного файла на сервер.\n\rНе найден выходной файл."),
                          QStringLiteral("Сообщение"), UserDialogs::Icon::Error);
        return;
    }

    // The upload runs off the window's thread; the window shows it going and
    // can stop it.
    const auto request = exchange::uploadRequest(ctx_.settings, copy.archive, head);
    std::atomic<bool> cancel{false};
    exchange::UploadResult result;
    QProgressDialog progress(QStringLiteral("Отправка копии выходного файла на сервер…"), QStringLiteral("Отмена"), 0,
                             0, ctx_.window);
    progress.setObjectName(QStringLiteral("UploadProgress"));
    progress.setWindowTitle(QStringLiteral("Сообщение"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop done;
    QThread* thread = QThread::create([&] {
        exchange::UploadControl control;
        control.cancel = &cancel;
        control.progress = [&progress](std::int64_t sent, std::int64_t total) {
            QMetaObject::invokeMethod(&progress, [&progress, sent, total] {
                if (total <= 0) return;
                progress.setMaximum(100);
                progress.setValue(static_cast<int>(sent * 100 / total));
            }, Qt::QueuedConnection);
        };
        result = exchange::uploadArchive(request, control);
    });
    connect(thread, &QThread::finished, &done, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        cancel = true;
        progress.setLabelText(QStringLiteral("Отправка прерывается…"));
    });
    thread->start();
    progress.show();
    if (!thread->isFinished()) done.exec();
    thread->wait();
    delete thread;
    progress.close();

    if (result.status == exchange::UploadStatus::Cancelled) return;
    if (result.plainMessage)
        dialogs().message(ctx_.window, qs(result.message.text), QString(), UserDialogs::Icon::None);
    else
        showMessage(ctx_.window, result.message);
}

}  // namespace kmt3::app
