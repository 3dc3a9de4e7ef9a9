#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The native file and folder picker behind an interface, so that tests can answer it. Every method
// answers the chosen path(s), or nothing when the user cancelled.
class FilePicker {
public:
    virtual ~FilePicker() = default;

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
