#include "app/exchange/output_commands.h"

#include "app/checks/protocol_controller.h"
#include "app/exchange/folder_window.h"
#include "app/ui/user_dialogs.h"
#include "core/exchange/backup.h"
#include "core/exchange/output_document.h"
#include "core/exchange/output_files.h"
#include "core/exchange/send_copy.h"
#include "core/platform/paths.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kmt3::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// What the folder window of the file for the federal body writes: the
// archive by its name, or without it when the head's details give none.
QString federalFileLine(const db::Database& db, int head) {
    QString line = QStringLiteral("В выбранную папку будет записан файл с данными для Центрстат.");
    guarded(
        [&] {
            exchange::DocumentOptions options;
            options.headInstitutionId = head;
            line = QStringLiteral("В выбранную папку будет записан файл %1.zip с данными для Центрстат.")
                       .arg(qs(exchange::outputBaseName(db, options)));
        },
        // The output itself says what is wrong with the details.
        [](const Message&) {});
    return line;
}

}  // namespace

OutputCommands::OutputCommands(Context context, QObject* parent) : QObject(parent), ctx_(std::move(context)) {}

void OutputCommands::OperationINOUT(Operation operation) {
    Settings settings;
    if (operation != Operation::Backup && !guarded(ctx_.window, [&] { settings = ctx_.settings(); })) return;
    std::filesystem::path folder;
    switch (operation) {
    case Operation::HeadFile:
    case Operation::FederalFile: {
        const bool federal = operation == Operation::FederalFile;
        const exchange::OutputRequest request{federal ? exchange::OutputKind::Federal : exchange::OutputKind::Head,
                                              federal ? ctx_.selectedParent() : 0, settings.archivePassword};
        const auto written = writeOutputFile(request);
        if (!written) return;
        folder = written->folder;
        showMessage(ctx_.window, federal ? exchange::federalFileWrittenMessage(written->baseName, folder)
                                         : exchange::headFileWrittenMessage(written->baseName, folder));
        break;
    }
    case Operation::SendCopy:
        sendXmlToServer(settings);
        return;
    case Operation::Backup: {
        QString message;
        if (!backup_ ||
            !chooseFolderAndWrite(ctx_.folder.copyFolder(), QStringLiteral("Папка для резервной копии БД"),
                                  QStringLiteral("В выбранную папку будет записана резервная копия БД — файл "
                                                 "dbkmt3.zip (предыдущая копия сохранится рядом под именем с "
                                                 "датой)."),
                                  [&](const std::filesystem::path& p) { message = backup_(p); }, folder))
            return;
        showNotice(ctx_.window, message);
        break;
    }
    }
    openWithDesktop(ctx_.window, QUrl::fromLocalFile(qs(toUtf8(folder))));
}

std::optional<exchange::GatedOutput> OutputCommands::writeOutputFile(const exchange::OutputRequest& request) {
    const bool federal = request.kind == exchange::OutputKind::Federal;
    exchange::GatedOutput output;
    const bool ran = guarded(ctx_.window, [&] {
        output = exchange::gateThenWrite(ctx_.db, request, [&](const exchange::OutputWriter& write) {
            std::filesystem::path chosen;
            return chooseFolderAndWrite(
                federal ? ctx_.folder.outputDataFolder() : ctx_.folder.submitDataFolder(),
                federal ? QStringLiteral("Папка для выходного файла для Центрстат")
                        : QStringLiteral("Папка для файла головному образовательному учреждению"),
                federal ? federalFileLine(ctx_.db, request.headInstitutionId)
                        : QStringLiteral("В выбранную папку будет записан файл dbkmt3f.zip с данными для головного "
                                         "образовательного учреждения."),
                [&](const std::filesystem::path& p) { write(p); }, chosen);
        });
    });
    if (!ran) return std::nullopt;
    if (!output.gate.pass) {
        ctx_.checks.showRefusedGate(output.gate);
        return std::nullopt;
    }
    if (output.folder.empty()) return std::nullopt;  // "Отмена"
    return output;
}

bool OutputCommands::chooseFolderAndWrite(const std::filesystem::path& start, const QString& title,
                                          const QString& written,
                                          const std::function<void(const std::filesystem::path&)>& work,
                                          std::filesystem::path& chosen) {
    // The window opens on the folder in use: the one chosen last for this
    // kind of file while the program runs, else the default.
    std::error_code ec;
    const auto last = lastFolders_.find(start);
    const auto from = last != lastFolders_.end() && std::filesystem::is_directory(last->second, ec) ? last->second : start;
    FolderWindow window(from, title, written, [&](const std::filesystem::path& p) {
        work(p);
        chosen = p;
    }, ctx_.window);
    if (window.exec() != QDialog::Accepted) return false;
    lastFolders_[start] = chosen;
    return true;
}

void OutputCommands::sendXmlToServer(const Settings& settings) {
    // Without the server's address there is nothing to send to: said before
    // any check runs.
    if (const auto missing = exchange::uploadNotConfigured(settings, ctx_.folder.settingsFile())) {
        showMessage(ctx_.window, *missing);
        return;
    }
    const int head = ctx_.selectedParent();
    exchange::SendCopy copy;
    if (!guarded(ctx_.window, [&] { copy = exchange::writeSendCopy(ctx_.db, ctx_.folder, settings, head); }))
        return;
    if (!copy.gate.pass) {
        ctx_.checks.showRefusedGate(copy.gate);
        return;
    }
    if (!std::filesystem::exists(copy.archive)) {
        showNotice(ctx_.window,
                   QStringLiteral("Ошибка отправки выходного файла на сервер.\n\rНе найден выходной файл."),
                   UserDialogs::Icon::Error);
        return;
    }

    const exchange::UploadResult result = upload(exchange::uploadRequest(settings, copy.archive, head));
    // The progress is gone before the one box that tells how the sending ended.
    if (result.plainMessage)
        dialogs().message(ctx_.window, qs(result.message.text), QString(), UserDialogs::Icon::None);
    else
        showMessage(ctx_.window, result.message);
}

exchange::UploadResult OutputCommands::upload(const exchange::UploadRequest& request) {
    // The upload runs on a thread of its own while the window shows it going
    // and can stop it. The thread only writes these; the window reads them on
    // its own clock, so nothing of the upload is left queued for the window
    // once it ended.
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> total{0};
    exchange::UploadResult result;
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        exchange::UploadControl control;
        control.cancel = &cancel;
        control.progress = [&](std::int64_t s, std::int64_t t) {
            sent = s;
            total = t;
        };
        result = exchange::uploadArchive(request, control);
    });
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    {
        QProgressDialog progress(QStringLiteral("Отправка копии выходного файла на сервер…"), QStringLiteral("Отмена"),
                                 0, 0, ctx_.window);
        progress.setObjectName(QStringLiteral("UploadProgress"));
        progress.setWindowTitle(messageCaption());
        progress.setWindowModality(Qt::WindowModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QTimer tick;
        tick.setInterval(100);
        connect(&tick, &QTimer::timeout, &progress, [&] {
            const std::int64_t t = total;
            if (t <= 0) return;
            progress.setMaximum(100);
            progress.setValue(static_cast<int>(std::min<std::int64_t>(sent, t) * 100 / t));
        });
        // "Отмена", Esc or the window's close button: the progress goes at
        // once and the upload stops at its next step.
        connect(&progress, &QProgressDialog::canceled, &loop, [&] {
            cancel = true;
            tick.stop();  // a value set now would show the progress again
            loop.quit();
        });
        thread->start();
        progress.show();
        tick.start();
        loop.exec();
        tick.stop();
        progress.disconnect(&loop);
    }
    if (!thread->isFinished()) {
        // Stopped by the user: the thread ends within a moment; the window
        // takes no input meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        while (!thread->wait(50)) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    thread->wait();
    delete thread;
    return result;
}

}  // namespace kmt3::app
