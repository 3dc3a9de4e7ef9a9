#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The native file and folder picker behind an interface, so that tests can answer it. Every method
// answers the chosen path(s), or nothing when the user cancelled.
class FilePicker {
public:
    // What the program calls: the picker in use, opened in the folder asked for when it exists, else
    // where the person last chose, else in the home folder (never the process's working folder); a
    // choice is remembered for the next picker.
    static QString pickSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                const QString& filter = QString());
    static QStringList pickFiles(QWidget* parent, const QString& title, const QString& folder = QString(),
                                 const QString& filter = QString());
    static QString pickFolder(QWidget* parent, const QString& title, const QString& folder = QString());

    virtual ~FilePicker() = default;

    // The picker itself, opened in `folder` as given.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                             const QString& filter = QString());
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter = QString());
    virtual QString openFolder(QWidget* parent, const QString& title, const QString& folder);

    // The picker in use: the native one unless a test put its own in place.
    static FilePicker& instance();
    // Puts a picker in place (not owned); nullptr brings back the native one.
    static void setInstance(FilePicker* picker);
};
