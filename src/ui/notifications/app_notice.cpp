#include "ui/notifications/app_notice.h"

#include "design_system/app_fonts.h"

#include <QEvent>
#include <QTimer>

AppNotice::AppNotice(QWidget *window) : QLabel(window)
{
    setObjectName(QStringLiteral("appNotice"));
    setWordWrap(true);
    setFont(AppFonts::font(AppTypography::body));
    setMargin(14);
    window->installEventFilter(this);
}

QColor AppNotice::neutral()
{
    return QColor(0xFF323232);
}

AppNotice *AppNotice::show(QWidget *anchor, const QString &text, const QColor &background, int durationMs)
{
    QWidget *window = anchor->window();
    for (auto *old : window->findChildren<AppNotice *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *notice = new AppNotice(window);
    notice->setText(text);
    notice->setStyleSheet(
        QStringLiteral("QLabel{background:%1;color:white;border-radius:8px;}").arg(background.name(QColor::HexArgb)));
    notice->place();
    notice->QLabel::show();
    notice->raise();
    QTimer::singleShot(durationMs, notice, &QObject::deleteLater);
    return notice;
}

void AppNotice::place()
{
    const QWidget *window = parentWidget();
    const int width = qMin(window->width() - 32, 560);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

bool AppNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}
