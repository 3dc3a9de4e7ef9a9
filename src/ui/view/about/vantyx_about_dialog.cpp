#include "ui/view/about/vantyx_about_dialog.h"

#include "core/base/global.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
bool (*urlLauncher)(const QString&) = nullptr;

// rclone's own licence file, as distributed with rclone.
const char* const kRcloneLicense =
    "Copyright (C) 2019 by Nick Craig-Wood https://www.craig-wood.com/nick/\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "
    "documentation files (the \"Software\"), to deal in the Software without restriction, including without "
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of "
    "the Software, and to permit persons to whom the Software is furnished to do so, subject to the following "
    "conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    "LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO "
    "EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER "
    "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE "
    "USE OR OTHER DEALINGS IN THE SOFTWARE.";

QString css(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

QLabel* linkLabel(const QString& text, const QColor& color, qreal size, std::function<void()> action, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1;\">%2</a>").arg(color.name(), text.toHtmlEscaped()));
    label->setFont(currentTheme().font(size));
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(label, &QLabel::linkActivated, label, [action = std::move(action)] { action(); });
    return label;
}

// A scrolling box of a fixed width with the dialog border.
QWidget* framedBody(int width, const QString& name, QWidget* content)
{
    const AppTheme& theme = currentTheme();
    auto* frame = new QWidget;
    frame->setObjectName(name);
    frame->setFixedWidth(width);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:10px;}")
                             .arg(name, css(theme.surface), css(theme.secondary)));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    box->addWidget(scroll);
    return frame;
}

QWidget* subDialog(int width, const QString& name, const QString& title, QWidget* body)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* band = new QLabel(title, content);
    band->setObjectName(QStringLiteral("titleBand"));
    band->setFont(currentTheme().font(20, QFont::Bold));
    band->setStyleSheet(QStringLiteral("#titleBand{background:%1;color:black;border-radius:8px;padding:10px 20px;}")
                            .arg(css(currentTheme().secondary)));
    column->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(20, 20, 20, 20);
    inner->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("Close"), content); // not translated, by design
    close->setObjectName(QStringLiteral("subDialogClose"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { ModalDialog::closeContaining(close); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    inner->addSpacing(10);
    inner->addLayout(row);
    column->addLayout(inner);
    return framedBody(width, name, content);
}

QLabel* paragraph(const QString& html, QWidget* parent)
{
    auto* label = new QLabel(html, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setFont(currentTheme().font(16));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(css(currentTheme().onSecondary)));
    return label;
}

QString blueLink(const QString& text)
{
    return QStringLiteral("<a href=\"#\" style=\"color:#2196f3;text-decoration:underline;\">%1</a>")
        .arg(text.toHtmlEscaped());
}
} // namespace

void VantyxAboutDialog::setUrlLauncherForTest(bool (*launcher)(const QString&))
{
    urlLauncher = launcher;
}

bool VantyxAboutDialog::launchURL(const QString& link)
{
    const QUrl url(link);
    const bool opened =
        url.isValid() && !url.scheme().isEmpty() && (urlLauncher ? urlLauncher(link) : QDesktopServices::openUrl(url));
    if (!opened)
        appLogError(QStringLiteral("Could not launch ") + link);
    return opened;
}

ModalDialog* VantyxAboutDialog::showAboutDialog(QWidget* context)
{
    return DialogLayer::openIn(context, buildMainAboutDialog(context));
}

QWidget* VantyxAboutDialog::buildMainAboutDialog(QWidget* context)
{
    const AppTheme& theme = currentTheme();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 15, 10, 0);
    auto* banner = new QLabel(QStringLiteral("Vantyx"), content);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setFixedHeight(30);
    banner->setFont(theme.font(24, QFont::Bold));
    banner->setStyleSheet(QStringLiteral("color:%1;").arg(css(theme.primary)));
    auto* version = new QLabel(QStringLiteral("Version ") + Global::appVersion, content);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(theme.font(12));
    version->setStyleSheet(QStringLiteral("color:%1;").arg(css(theme.onSecondary)));
    auto* closeIcon = new QToolButton(content);
    closeIcon->setObjectName(QStringLiteral("closeIcon"));
    closeIcon->setIcon(materialIcon(MaterialIcon::close, theme.onSecondary));
    closeIcon->setIconSize(QSize(20, 20));
    closeIcon->setAutoRaise(true);
    QObject::connect(closeIcon, &QToolButton::clicked, closeIcon,
                     [closeIcon] { ModalDialog::closeContaining(closeIcon); });
    header->addWidget(banner, 0, Qt::AlignBottom);
    header->addSpacing(10);
    header->addWidget(version, 0, Qt::AlignBottom);
    header->addStretch();
    header->addWidget(closeIcon, 0, Qt::AlignTop);
    column->addLayout(header);

    const QColor linkColor = theme.isDark() ? QColor(0xee, 0xee, 0xee) : QColor(0x42, 0x42, 0x42);
    QPointer<QWidget> ctx(context);
    auto* aboutRclone = linkLabel(
        QStringLiteral("About Rclone"), linkColor, 14, [ctx] { DialogLayer::openIn(ctx, buildAboutRcloneDialog()); },
        content);
    aboutRclone->setObjectName(QStringLiteral("aboutRclone"));
    auto* aboutToolkit = linkLabel(
        QStringLiteral("About ") + QString::fromLatin1(kToolkitName), linkColor, 14,
        [ctx] { DialogLayer::openIn(ctx, buildAboutToolkitDialog()); }, content);
    aboutToolkit->setObjectName(QStringLiteral("aboutToolkit"));
    for (QLabel* l : {aboutRclone, aboutToolkit}) {
        l->setContentsMargins(20, 0, 20, 0);
        column->addWidget(l);
    }

    auto* band = new QWidget(content);
    band->setObjectName(QStringLiteral("band"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(
        QStringLiteral("#band{background:%1;border-bottom-left-radius:10px;border-bottom-right-radius:10px;}")
            .arg(css(theme.primary)));
    auto* bandBox = new QVBoxLayout(band);
    bandBox->setContentsMargins(20, 10, 20, 20);
    auto* eula = linkLabel(
        QStringLiteral("End User License Agreement"), theme.onPrimary, 12,
        [] { launchURL(QString::fromLatin1(kEulaUrl)); }, band);
    eula->setObjectName(QStringLiteral("eula"));
    bandBox->addWidget(eula, 0, Qt::AlignRight);
    bandBox->addSpacing(20);
    auto* close = new QPushButton(asWritten(AppLocalizations::of().close()), band);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { ModalDialog::closeContaining(close); });
    bandBox->addWidget(close, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(band);
    return framedBody(450, QStringLiteral("aboutDialog"), content);
}

QWidget* VantyxAboutDialog::buildAboutRcloneDialog()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = paragraph(QStringLiteral("This executable binary is distributed with Vantyx without changes with the "
                                           "version stated in the %1.")
                                .arg(blueLink(QStringLiteral("rclone home page"))),
                            body);
    intro->setObjectName(QStringLiteral("rcloneIntro"));
    QObject::connect(intro, &QLabel::linkActivated, intro, [] { launchURL(QString::fromLatin1(kRcloneDownloadsUrl)); });
    column->addWidget(intro);
    column->addSpacing(20);
    column->addWidget(paragraph(QStringLiteral("Rclone is licensed under the MIT License:<br>"), body));
    auto* licence = new QLabel(QString::fromUtf8(kRcloneLicense), body);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setWordWrap(true);
    licence->setFont(currentTheme().font(16));
    const bool dark = currentTheme().isDark();
    licence->setStyleSheet(QStringLiteral("#licence{background:%1;color:%2;border-radius:10px;padding:10px;}")
                               .arg(dark ? QStringLiteral("#424242") : QStringLiteral("white"),
                                    dark ? QStringLiteral("white") : QStringLiteral("black")));
    column->addWidget(licence);
    return subDialog(700, QStringLiteral("aboutRcloneDialog"), QStringLiteral("About Rclone"), body);
}

QWidget* VantyxAboutDialog::buildAboutToolkitDialog()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = paragraph(QStringLiteral("This framework is used without changes with the version stated in the "
                                           "development page (%1).")
                                .arg(blueLink(QString::fromLatin1(kToolkitDocsUrl))),
                            body);
    intro->setObjectName(QStringLiteral("toolkitIntro"));
    QObject::connect(intro, &QLabel::linkActivated, intro, [] { launchURL(QString::fromLatin1(kToolkitDocsUrl)); });
    column->addWidget(intro);
    column->addSpacing(20);
    auto* licences = paragraph(blueLink(QStringLiteral("View Licenses")), body);
    licences->setObjectName(QStringLiteral("viewLicenses"));
    QObject::connect(licences, &QLabel::linkActivated, licences,
                     [] { launchURL(QString::fromLatin1(kToolkitLicenseUrl)); });
    column->addWidget(licences);
    return subDialog(600, QStringLiteral("aboutToolkitDialog"),
                     QStringLiteral("About ") + QString::fromLatin1(kToolkitName), body);
}
