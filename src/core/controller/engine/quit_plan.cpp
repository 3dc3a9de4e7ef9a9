#include "core/controller/engine/quit_plan.h"

#include "core/l10n/app_localizations.h"

#include <QStringList>

namespace {
const QString kParagraph = QStringLiteral("\n\n");
} // namespace

QString mountLines(const QList<MountPoint>& mounts)
{
    QStringList lines;
    for (const MountPoint& m : mounts)
        lines.append(m.fs + QStringLiteral(" -> ") + m.mountPoint);
    return lines.join(QLatin1Char('\n'));
}

QString QuitPlan::question() const
{
    const AppLocalizations& l = AppLocalizations::of();
    const QList<MountPoint> unmounted = mountsToUnmount();
    // Without transfers there is something to say only when rclone goes although the person asked to
    // keep it, or when mounts go with it.
    if (!jobsRunning && !endsAnyway && unmounted.isEmpty())
        return QString();
    QStringList paragraphs;
    if (!unmounted.isEmpty())
        paragraphs.append(l.quitUnmountsMounts(mountLines(unmounted)));
    if (jobsRunning) {
        paragraphs.append(endsAnyway   ? l.confirmQuitAppRcloneEndsWithApp()
                          : endsRclone ? l.confirmQuitAppAndCancelAllActiveTransfers()
                                       : l.confirmCloseAppWhenJobsRunning());
    } else {
        if (endsAnyway)
            paragraphs.append(l.quitRcloneEndsWithApp());
        paragraphs.append(l.confirmQuitApp());
    }
    return paragraphs.join(kParagraph);
}

QString unmountFailuresText(const QList<EmbeddedRcloneManager::UnmountFailure>& failures)
{
    QStringList lines;
    for (const auto& f : failures) {
        QString line = mountLines({f.mount});
        if (!f.reason.isEmpty())
            line += QStringLiteral(": ") + f.reason;
        lines.append(line);
    }
    return AppLocalizations::of().mountsNotUnmounted(lines.join(QLatin1Char('\n')));
}

QString restartToKeepRcloneQuestion(const QList<MountPoint>& mounts, bool jobsRunning)
{
    const AppLocalizations& l = AppLocalizations::of();
    QStringList paragraphs{l.restartToKeepRclone()};
    if (!mounts.isEmpty())
        paragraphs.append(l.restartUnmountsMounts(mountLines(mounts)));
    if (jobsRunning)
        paragraphs.append(l.restartStopsTransfers());
    paragraphs.append(l.restartRcloneNow());
    return paragraphs.join(kParagraph);
}
