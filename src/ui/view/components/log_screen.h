#pragma once

#include "core/log/program_log.h"

#include <QMap>
#include <QWidget>

class LogEntryDelegate;
class LogFilterModel;
class LogListModel;
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;
class QToolButton;

// The program log viewer: the log's history and new entries as they come, as cards in a dark style,
// with a row of level filters, a search field and an actions menu (reverse, copy all, expand or
// collapse, clean history, share to a file). A double click copies one line.
class LogScreen : public QWidget {
    Q_OBJECT
public:
    explicit LogScreen(ProgramLog& log = ProgramLog::instance(), QWidget* parent = nullptr);

    QToolButton* levelButton(LogLevel level) const { return _levelButtons.value(level); }
    QLineEdit* searchField() const { return _search; }
    QListView* listView() const { return _list; }
    QToolButton* actionsButton() const { return _actionsButton; }
    QAction* reverseAction() const { return _reverse; }
    QAction* copyAllAction() const { return _copyAll; }
    QAction* expandAction() const { return _expand; }
    QAction* cleanAction() const { return _clean; }
    QAction* shareAction() const { return _share; }
    // The confirmation shown after a copy or a share, empty once it has gone.
    QString statusText() const;
    // The lines shown now, top to bottom.
    QStringList shownLines() const;
    // Every line of the history, oldest first.
    QStringList allLines() const;

    void copyLine(int shownRow);
    void shareLogs();

private:
    void buildFilterRow(QWidget* bar);
    void buildActions();
    void setStatus(const QString& text);
    void toggleExpanded();

    ProgramLog& _log;
    LogListModel* _model;
    LogFilterModel* _filter;
    LogEntryDelegate* _delegate;
    QListView* _list;
    QLineEdit* _search;
    QToolButton* _actionsButton;
    QMenu* _menu;
    QAction* _reverse;
    QAction* _copyAll;
    QAction* _expand;
    QAction* _clean;
    QAction* _share;
    QLabel* _status;
    QTimer* _statusTimer;
    QMap<LogLevel, QToolButton*> _levelButtons;
};
