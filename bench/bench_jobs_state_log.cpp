// The job state log under load: 10,000 lines written one by one (as 10,000 rc job requests write them)
// while the jobs area shows its Log tab. After each line the event loop runs, so the table takes the
// line in and repaints as it would in the program. Reported: the whole run, until the table shows every
// line, and the longest single turn of the event loop (line plus repaint), the interface's stall.
#include "bench_support.h"

#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "ui/view/jobs/job_state_log_model.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLines = 10'000;

struct Run {
    double totalMs = 0;
    double longestMs = 0;
    int rows = 0;
};

Run appendLines(int count)
{
    jobStateLogProvider().clear();
    JobsTabBarView area({});
    area.resize(1300, 320);
    area.show();
    area.selectTab(2);
    QApplication::processEvents();
    Run run;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer turn;
        turn.start();
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Copy"), OperationStatus::success,
                       QStringLiteral("{\"jobid\":%1}").arg(i + 1));
        QApplication::processEvents();
        run.longestMs = std::max(run.longestMs, turn.nsecsElapsed() / 1e6);
    }
    // The table may take the last lines in a moment later: the run ends when it shows them all.
    const JobStateLogModel* model = area.tabContents().at(2)->tabView()->logModel();
    while (model->rowCount() < count && total.elapsed() < 60'000) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents();
        run.longestMs = std::max(run.longestMs, turn.nsecsElapsed() / 1e6);
    }
    run.totalMs = total.nsecsElapsed() / 1e6;
    run.rows = model->rowCount();
    return run;
}

void BM_StateLogWithLogTabShown(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const Run run = appendLines(count);
        state.counters["total_ms"] = run.totalMs;
        state.counters["longest_turn_ms"] = run.longestMs;
        state.counters["rows"] = run.rows;
    }
}
BENCHMARK(BM_StateLogWithLogTabShown)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(kLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The setting that shows the Log tab is stored: keep it away from the user's settings.
    BenchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SettingsController::instance().updateShowJobStateLog(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Run run = appendLines(kLines);
    std::printf("%d lines with the Log tab shown: %.0f ms in all, longest turn %.1f ms, %d rows\n", kLines, run.totalMs,
                run.longestMs, run.rows);
    return 0;
}
