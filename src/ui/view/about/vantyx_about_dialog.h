#pragma once

#include <QString>

class ModalDialog;
class QWidget;

// The program's banner and version, the pages about rclone and about the toolkit with their licences,
// and the link to our licence agreement. The texts are fixed English except the Close button.
class VantyxAboutDialog {
public:
    static constexpr auto kEulaUrl = "https://vantyx.app/src/eula.html";
    static constexpr auto kRcloneDownloadsUrl = "https://rclone.org/downloads/";
    static constexpr auto kToolkitDocsUrl = "https://doc.qt.io/";
    static constexpr auto kToolkitLicenseUrl = "https://code.qt.io/cgit/qt/qtbase.git/tree/LICENSES";
    static constexpr auto kToolkitName = "Qt";

    // Opens the main about dialog (a click outside it closes it) and returns at once.
    static ModalDialog* showAboutDialog(QWidget* context);
    // Opens a link in the default outside application; false (with "Could not launch <link>" in the log)
    // when it cannot.
    static bool launchURL(const QString& link);
    // Replaces the outside launcher, for tests; null restores the desktop's.
    static void setUrlLauncherForTest(bool (*launcher)(const QString&));

private:
    static QWidget* buildMainAboutDialog(QWidget* context);
    static QWidget* buildAboutRcloneDialog();
    static QWidget* buildAboutToolkitDialog();
};
