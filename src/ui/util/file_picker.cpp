#include "ui/util/file_picker.h"

#include "core/paths/picker_start.h"

#include <QFileDialog>

namespace {
FilePicker*& current()
{
    static FilePicker* picker = nullptr;
    return picker;
}
} // namespace

QString FilePicker::saveFile(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, filter);
}

QStringList FilePicker::openFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString FilePicker::openFolder(QWidget* parent, const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

QString FilePicker::pickSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                 const QString& filter)
{
    const QString chosen = instance().saveFile(parent, title, PickerStart::savePathFor(suggestedPath), filter);
    PickerStart::remember(chosen, false);
    return chosen;
}

QStringList FilePicker::pickFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    const QStringList chosen = instance().openFiles(parent, title, PickerStart::folderFor(folder), filter);
    if (!chosen.isEmpty())
        PickerStart::remember(chosen.first(), false);
    return chosen;
}

QString FilePicker::pickFolder(QWidget* parent, const QString& title, const QString& folder)
{
    const QString chosen = instance().openFolder(parent, title, PickerStart::folderFor(folder));
    PickerStart::remember(chosen, true);
    return chosen;
}

FilePicker& FilePicker::instance()
{
    static FilePicker native;
    return current() ? *current() : native;
}

void FilePicker::setInstance(FilePicker* picker)
{
    current() = picker;
}
