#pragma once

#include "models/app_notification.h"

#include <QList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

class AppContext;
class QFrame;
class QGraphicsOpacityEffect;
class QVBoxLayout;

/// A short-lived card for one notification: slides up and fades in, leaves after a time that
/// depends on its priority (persistent ones stay until closed).
class NotificationToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 150;

    /// `timeScale` multiplies the time on screen (tests shorten it).
    NotificationToast(const AppNotification &notification, double timeScale = 1.0, QWidget *parent = nullptr);

    /// Time on screen for a notification that is not persistent.
    static std::chrono::milliseconds lifetime(NotificationPriority priority);
    const AppNotification &notification() const { return m_notification; }
    bool hasDismissTimer() const { return m_hasTimer; }
    bool isDismissing() const { return m_dismissing; }

    /// Runs the appearing animation backwards, then reports dismissed().
    void dismiss();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void dismissed(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void armTimer(qint64 remainingMs);
    int fullHeight(int width) const;

    AppNotification m_notification;
    QFrame *m_card = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QVariantAnimation m_controller;
    QTimer m_timer;
    qint64 m_remainingMs = 0;
    double m_progress = 0.0;
    bool m_hasTimer = false;
    bool m_dismissing = false;
};

/// Draws its child and, over it along the bottom edge, the column of toasts for the
/// notifications the service emits while it exists.
class NotificationToastOverlay : public QWidget {
    Q_OBJECT
public:
    NotificationToastOverlay(AppContext &context, QWidget *child, QWidget *parent = nullptr);
    ~NotificationToastOverlay() override;

    QList<NotificationToast *> toasts() const { return m_toasts; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onToast(const AppNotification &notification);
    void remove(const QString &id);
    void placeColumn();

    AppContext &m_context;
    QWidget *m_child;
    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    QList<NotificationToast *> m_toasts;
    QMetaObject::Connection m_subscription;
};
