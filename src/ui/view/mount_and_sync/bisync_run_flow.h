#pragma once

#include "core/db/job.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class ModalDialog;
class QWidget;

// A question with text buttons (label, object name), each closing it with its object name as the answer.
ModalDialog* openChoiceDialog(QWidget* context, const QString& title, QWidget* body,
                              const QList<std::pair<QString, QString>>& buttons, const QString& objectName);

// Runs a bidirectional sync (a saved job of the job manager, or the editor's unsaved one) as rclone says
// it can run now: at once after a completed run; otherwise after rclone's dry run, which decides what
// the person is asked: --resync only where rclone asks for it (with its reason), a forced run after its
// safety abort, the removal of a stale lock file; rclone's error otherwise. The dialogs open over
// `context`; the run is started with runSyncAndShowDialog.
QCoro::Task<> runBisyncAsking(QWidget* context, Job job);

// The text of the --resync question with rclone's reason.
QString resyncQuestionText(const QStringList& rcloneMessages);
