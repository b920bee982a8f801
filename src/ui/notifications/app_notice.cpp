/*
 * Shows one short message centred near the bottom of a window, on a background darkened until
 * white text reads on it. show removes any earlier notice on the same window, creates the new one
 * and registers it in the top layer of the window's BottomStack. It then schedules the notice's
 * deletion after the given duration. The stack calls place with a bottom edge and stacks further
 * messages against the top it returns.
 */
#include "ui/notifications/app_notice.h"

#include "design_system/app_contrast_tokens.h"
#include "design_system/app_fonts.h"
#include "ui/notifications/bottom_stack.h"

#include <QTimer>

AppNotice::AppNotice(QWidget *window) : QLabel(window)
{
    setObjectName(QStringLiteral("appNotice"));
    setWordWrap(true);
    setFont(AppFonts::font(AppTypography::body));
    setMargin(14);
}

QColor AppNotice::readableBehindWhite(const QColor &background)
{
    // Darker in small steps until white text on it reads at 4.5:1; the hue stays.
    QColor c = background;
    // The loop stops after at most 30 steps of darker(106), so a colour that never reaches the
    // ratio still ends, and the last step's colour is used as it is.
    for (int i = 0; i < 30 && AppContrast::ratio(QColor(Qt::white).rgba(), c.rgba()) < AppContrast::kMinimumText; ++i)
        c = c.darker(106);
    // The result is always opaque, whatever alpha the caller passed.
    c.setAlpha(255);
    return c;
}

QColor AppNotice::neutral()
{
    return QColor(0xFF323232);
}

AppNotice *AppNotice::show(QWidget *anchor, const QString &text, const QColor &background, int durationMs)
{
    QWidget *window = anchor->window();
    // Only direct children of the window are removed, so at most one notice made here stays on a
    // window.
    for (auto *old : window->findChildren<AppNotice *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto *notice = new AppNotice(window);
    notice->setText(text);
    notice->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;border-radius:8px;}")
                              .arg(readableBehindWhite(background).name(QColor::HexArgb)));
    notice->QLabel::show();
    notice->raise();
    BottomStack::of(window)->add(
        notice, BottomStack::Layer::notice, [notice](int bottom) { return notice->place(bottom); });
    // Deleting the notice also takes it out of the stack, which watches each member's destruction.
    QTimer::singleShot(durationMs, notice, &QObject::deleteLater);
    return notice;
}

int AppNotice::place(int bottom)
{
    const QWidget *window = parentWidget();
    // Example: a 400-pixel window gives width 368 at x 16; from 592 pixels up the width stays at
    // 560.
    const int width = qMin(window->width() - 32, 560);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, bottom - height, width, height);
    return bottom - height;
}
