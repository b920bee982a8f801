/*
 * Declares the slide record, the slides widget that turns between slides, and the wrapper shown on
 * the first run. SlidesOnboarding exposes its page-turning actions and state through public
 * members; page building and offset handling stay private.
 */
#pragma once

#include "design_system/app_icons.h"

#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

class AppContext;
class OnboardingService;
class QLabel;
class QPushButton;
class QScrollArea;

struct OnboardingSlide {
    // Drawn large inside the light-blue circle; secondaryIcon is the small glyph under the
    // description.
    AppIcons::Glyph icon;
    // Shown as the page headline and used in the page's object name.
    QString title;
    QString description;
    AppIcons::Glyph secondaryIcon;
};

/// The six introduction slides with page dots, Back / Next / Get Started and swiping.
class SlidesOnboarding : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageMs = 250;
    // Viewport height in pixels below which the pages are rebuilt with smaller sizes.
    static constexpr int kCompactHeight = 600;

    SlidesOnboarding(AppContext &context, std::function<void()> onComplete, QWidget *parent = nullptr);
    ~SlidesOnboarding() override;

    static const QList<OnboardingSlide> &slides();

    int currentIndex() const { return m_currentIndex; }
    bool isCompact() const { return m_compact; }
    bool isPaging() const { return m_paging.state() == QAbstractAnimation::Running; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }

    void _nextPage();
    void _previousPage();
    void _completeOnboarding();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _goTo(int index);
    void setOffset(double offset);
    void layoutPages();
    void buildPages();
    void refreshControls();
    QWidget *buildSlide(const OnboardingSlide &slide, QWidget *parent);

    AppContext &m_context;
    std::function<void()> m_onComplete;
    std::unique_ptr<OnboardingService> m_onboarding;
    // Read by the page dots through a pointer; it changes the moment a turn starts, not when the
    // turn ends.
    int m_currentIndex = 0;
    bool m_compact = false;
    bool m_completing = false;
    // Number of pixels the strip is shifted left; page i is fully shown at i times the viewport
    // width.
    double m_offset = 0.0;
    QWidget *m_dots = nullptr;
    QWidget *m_viewport = nullptr;
    QWidget *m_strip = nullptr;
    QList<QWidget *> m_pages;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QVariantAnimation m_paging;
    bool m_dragging = false;
    double m_dragStartX = 0.0;
    double m_dragStartOffset = 0.0;
};

/// What the root screen shows on the first run: the slides, with the completion action passed on.
class SlidesOnboardingWrapper : public QWidget {
    Q_OBJECT
public:
    SlidesOnboardingWrapper(AppContext &context, std::function<void()> onComplete, QWidget *parent = nullptr);
    SlidesOnboarding *slides() const { return m_slides; }

private:
    SlidesOnboarding *m_slides;
};
