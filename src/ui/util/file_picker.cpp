#include "ui/util/file_picker.h"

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

FilePicker& FilePicker::instance()
{
    static FilePicker native;
    return current() ? *current() : native;
}

void FilePicker::setInstance(FilePicker* picker)
{
    current() = picker;
}
