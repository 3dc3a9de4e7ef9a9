#pragma once

#include "core/controller/provider/sync_job_settings_holder.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// A scrollable step page of the job editor over the editor's settings: it shows them again whenever
// they change and takes its texts anew when the interface language changes.
class SyncSettingsPage : public QWidget {
    Q_OBJECT
public:
    // The editor moves every page back to its top on each step change.
    void scrollToTop();

protected:
    SyncSettingsPage(SyncJobSettingsHolder& settings, const QString& name, QWidget* parent);

    SyncJobSettingsHolder& settings() const { return _settings; }
    QWidget* content() const { return _content; }
    QVBoxLayout* column() const { return _column; }
    // Subclasses call this at the end of their constructor.
    void watch();
    virtual void refresh() = 0;
    virtual void retranslate() = 0;

private:
    SyncJobSettingsHolder& _settings;
    QWidget* _content;
    QVBoxLayout* _column;
    QScrollArea* _scroll;
};
