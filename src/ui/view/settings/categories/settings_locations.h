#pragma once

#include "ui/view/settings/settings_section.h"

class LocationRow;
class QPushButton;

// Where rclone and its config are, and the default download and upload folders.
class Locations : public SettingsSection {
    Q_OBJECT
public:
    explicit Locations(QWidget* parent = nullptr);

    LocationRow* rcloneLocationRow() const { return _rclone; }
    LocationRow* rcloneConfigLocationRow() const { return _config; }
    LocationRow* defaultDownloadFolderRow() const { return _download; }
    LocationRow* defaultUploadFolderRow() const { return _upload; }
    QPushButton* restartButton() const { return _restart; }

protected:
    void refresh() override;

private:
    LocationRow* _rclone;
    LocationRow* _config;
    LocationRow* _download;
    LocationRow* _upload;
    QPushButton* _restart;
};
