#pragma once

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/model/remote_item.h"
#include "ui/view/remote/remote_usage_chart.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class PlainLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The card of one configured remote: icon, name and type, how much of its storage is used and free, and
// the buttons that open it in an explorer panel or, in the remote manager, edit and delete it. The usage
// is asked of rclone each time a card is built, so a redrawn grid shows fresh figures.
class RemotePanel : public QFrame {
    Q_OBJECT
public:
    static inline const QColor kUsedColor = QColor(0x80, 0xB9, 0xE2);
    static inline const QColor kFreeColor = QColor(0xAC, 0xAC, 0xAC);
    static inline const QColor kOtherColor = QColor(0xAF, 0xCF, 0x3C);

    // Every measure of a card follows its width: the base text size, a scale and a spacing.
    struct Metrics {
        qreal textSize = 14;
        qreal scale = 1;
        int spacing = 4;
        bool operator==(const Metrics&) const = default;
    };
    static Metrics metricsFor(int width);

    // One slice of the usage chart: its share in percent of used + free, its colour and title.
    using PieSection = RemoteUsageChart::Section;
    // The slices for a usage answer; none when no figure is known. Other is measured against used + free,
    // like the two others; a figure rclone did not give has no slice and adds nothing to the total.
    static QList<PieSection> showingSections(const RemoteAbout& about);
    // The gap between slices: 2 with two of them, 3 with three.
    static int sectionGap(int sectionCount);

    RemotePanel(RemoteItem remoteItem, std::function<void()> onChanged, bool isInExplorerPanel, int panelIndex,
                QWidget* parent = nullptr);

    const RemoteItem& remoteItem() const { return _remote; }
    bool isInExplorerPanel() const { return _isInExplorerPanel; }
    int panelIndex() const { return _panelIndex; }
    Metrics metrics() const { return _metrics; }
    // Whether the usage answer has arrived (a spinner shows until then).
    bool isUsageShown() const { return _about.has_value() || _failure.has_value(); }

    // Closes the remote manager when the card stands in it, then opens the remote in its explorer panel.
    void open();
    // The new-remote wizard in edit mode for this remote; onChanged runs once it has saved.
    void edit();
    // Asks, then deletes the remote; onChanged runs after a successful delete.
    QCoro::Task<> showDeleteConfirmation();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The usage area has been laid out anew (after the answer came or the measures changed).
    void usageUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildButtonRow();
    QPushButton* outlinedButton(const QString& text, const QString& name);
    QCoro::Task<> makeChart();
    void showUsage();
    QWidget* buildPie(const QList<PieSection>& sections);
    QWidget* buildTwoColorTextWithDot(const QString& label, qint64 bytes, const QColor& color, qreal textSize,
                                      qreal scale);
    void applyMetrics();

    RemoteItem _remote;
    std::function<void()> _onChanged;
    bool _isInExplorerPanel;
    int _panelIndex;
    Metrics _metrics;

    QHBoxLayout* _headerBox = nullptr;
    QLabel* _icon = nullptr;
    PlainLabel* _name = nullptr;
    PlainLabel* _type = nullptr;
    QWidget* _usage = nullptr;
    QVBoxLayout* _usageBox = nullptr;
    QWidget* _usageContent = nullptr;
    QList<QPushButton*> _buttons;
    QHBoxLayout* _buttonBox = nullptr;

    std::optional<RemoteAbout> _about; // the answer, once it has come
    std::optional<QString> _failure;   // the reason no figures came; empty for a time-out
};
