/*
 * Builds the first-run introduction: a row of page dots, a viewport holding a horizontal strip
 * with one scrollable page per slide, and Back / Next buttons. The strip is not in a layout.
 * layoutPages sizes it to the page count times the viewport width, and setOffset slides it left,
 * so turning a page means changing m_offset. Either _goTo animates that change through m_paging,
 * or a mouse drag in eventFilter sets it directly. m_currentIndex is the single shared index:
 * PageDots reads it through a pointer and refreshControls sets the buttons from it.
 */
#include "ui/onboarding/slides_onboarding.h"

#include "design_system/app_contrast_tokens.h"
#include "design_system/app_curves_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "models/flag_type_table.h"
#include "services/app/onboarding_service.h"
#include "ui/shell/app_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
/// One dot per slide; the current one is a longer bar.
class PageDots : public QWidget {
public:
    // The dots keep a pointer to the owner's index rather than a copy, so every repaint shows the
    // current slide; the owner calls update() whenever the index changes.
    PageDots(const int *current, QWidget *parent) : QWidget(parent), m_current(current) { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppTheme::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int count = static_cast<int>(SlidesOnboarding::slides().size());
        // The row is one 24-wide bar plus 8-wide dots and 8-wide gaps, centred. For six slides
        // that is 24 + 5×8 + 5×8 = 104 pixels, so in a 300-wide widget drawing starts at x = 98.
        const double totalWidth = 24.0 + (count - 1) * 8.0 + (count - 1) * 8.0;
        double x = (width() - totalWidth) / 2.0;
        for (int i = 0; i < count; ++i) {
            const bool current = i == *m_current;
            const double w = current ? 24.0 : 8.0;
            p.setBrush(AppTheme::colour(current ? (dark ? AppPalette::lightBlue : AppPalette::navy)
                                                : AppPalette::withOpacity(AppPalette::lightBlue, dark ? 0.35 : 0.5)));
            // Each mark is 8 high at y = 8 inside the fixed 24-pixel height, so it sits centred
            // vertically. Radius 4 makes the dots round and gives the bar half-circle ends.
            p.drawRoundedRect(QRectF(x, 8, w, 8), 4, 4);
            x += w + 8.0;
        }
    }

private:
    const int *m_current;
};

/// The main symbol inside a light-blue circle.
class IconCircle : public QWidget {
public:
    IconCircle(AppIcons::Glyph glyph, int diameter, int iconSize, QWidget *parent)
        : QWidget(parent), m_glyph(glyph), m_iconSize(iconSize)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppTheme::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The fill is a translucent light blue, slightly stronger in dark mode. The glyph is then
        // painted over the whole widget rect with m_iconSize passed as its size.
        p.setBrush(AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, dark ? 0.22 : 0.18)));
        p.drawEllipse(QRectF(rect()));
        AppIcons::paint(
            p, m_glyph, QRectF(rect()), AppTheme::colour(dark ? AppPalette::lightBlue : AppPalette::navy), m_iconSize);
    }

private:
    AppIcons::Glyph m_glyph;
    int m_iconSize;
};

// Paints a single glyph in soft blue at 80% opacity; used for the small symbol under each slide's
// text.
class GlyphLabel : public QWidget {
public:
    GlyphLabel(AppIcons::Glyph glyph, int size, QWidget *parent) : QWidget(parent), m_glyph(glyph), m_size(size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paint(
            p, m_glyph, QRectF(rect()), AppTheme::colour(AppPalette::withOpacity(AppPalette::softBlue, 0.8)), m_size);
    }

private:
    AppIcons::Glyph m_glyph;
    int m_size;
};

/// The text as centred HTML; a line "● Title — …" naming a finding type gets its dot in the
/// colour the findings view draws that type in, so the legend is the app's own.
QString descriptionHtml(const QString &text, int lineHeightPercent)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        static const QString dot = QStringLiteral("● ");
        static const QString dash = QStringLiteral(" — ");
        const qsizetype titleEnd = line.indexOf(dash);
        // Example: in "● Duplicate — the same service billed twice" the dash starts at 11, so the
        // title is mid(2, 9) = "Duplicate". Lines with the bullet "•", or with no dash, fall
        // through and are only escaped.
        if (line.startsWith(dot) && titleEnd > 0) {
            const QString title = line.mid(dot.size(), titleEnd - dot.size());
            // The title must match a FlagTypeTable title exactly; an unknown title leaves the line
            // plain and uncoloured.
            const auto &known = FlagTypeTable::known();
            const auto it = std::find_if(
                known.begin(), known.end(), [&](const FlagTypeInfo &info) { return info.title == title; });
            if (it != known.end()) {
                // The chart colour goes through AppContrast::legibleOn against the current theme's
                // page colour, with 3.0 as its target, and is then written as a #rrggbb name.
                const QRgb dot = AppContrast::legibleOn(it->chartColor.rgb(), AppTheme::current().pageColour, 3.0);
                lines << QStringLiteral("<span style=\"color:%1;\">●</span> <b>%2</b>%3")
                             .arg(QColor(dot).name(), title.toHtmlEscaped(), line.mid(titleEnd).toHtmlEscaped());
                continue;
            }
        }
        lines << line.toHtmlEscaped();
    }
    const QString escaped = lines.join(QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"line-height:%1%;\" align=\"center\">%2</div>")
        .arg(lineHeightPercent)
        .arg(escaped);
}
} // namespace

// Built once on first call and then shared. Its size sets the page count, the dot count, the last
// index used by Next and the drag limit, and each title also becomes part of a page's object name.
const QList<OnboardingSlide> &SlidesOnboarding::slides()
{
    static const QList<OnboardingSlide> s = {
        {AppIcons::shield, QStringLiteral("Welcome to Tallywick"),
            QStringLiteral("This app helps you check medical bills for errors — fully offline and private."),
            AppIcons::calculate},
        {AppIcons::uploadFile, QStringLiteral("Uploading Documents"),
            QStringLiteral("Upload your bills and EOBs (Explanation of Benefits).\n\nImportant: Service Date ≠ Upload "
                           "Date\n\nThe app organizes files by the date of your medical visit."),
            AppIcons::description},
        {AppIcons::editNote, QStringLiteral("Review & Confirm"),
            QStringLiteral("The app automatically extracts information from your documents.\n\nReview the extracted "
                           "details and correct any errors before saving."),
            AppIcons::checkCircle},
        {AppIcons::analytics, QStringLiteral("Running Audits"),
            QStringLiteral("Run the audit to detect:\n• Duplicate charges\n• Double charges\n• Missing EOBs\n• Amount "
                           "mismatches\n• Unbundling violations"),
            AppIcons::manageSearch},
        {AppIcons::flag, QStringLiteral("Understanding Findings"),
            QStringLiteral("The audit lists findings: things on your bills worth a question.\n\n"
                           "● Missing EOB — no EOB found for a bill\n"
                           "● EOB Mismatch — the bill and its EOB disagree\n"
                           "● Duplicate — the same service billed twice\n"
                           "● Double Charge — the same amount charged twice\n"
                           "● Unbundling Suspect — codes billed apart that belong together\n"
                           "● Patient Share Mismatch — the bill asks more than the EOB says you owe\n"
                           "● Denied Service — your insurer paid nothing for it\n"
                           "● Service Not on EOB — a billed service your insurer never saw"),
            AppIcons::warning},
        {AppIcons::lock, QStringLiteral("Privacy & Offline"),
            QStringLiteral("Your files never leave your device.\n\nNo internet required.\n\nAll processing happens on "
                           "your computer."),
            AppIcons::verifiedUser},
    };
    return s;
}

SlidesOnboarding::SlidesOnboarding(AppContext &context, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_onComplete(std::move(onComplete)),
      m_onboarding(std::make_unique<OnboardingService>(context.prefs()))
{
    setObjectName(QStringLiteral("slidesOnboarding"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    m_dots = new PageDots(&m_currentIndex, this);
    m_dots->setObjectName(QStringLiteral("slidesPageDots"));
    column->addWidget(m_dots);

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("slidesViewport"));
    // The filter on the viewport handles both re-layout on resize and mouse dragging. m_strip is
    // the viewport's child but is placed by hand, so it can be wider than the viewport and slide
    // under it.
    m_viewport->installEventFilter(this);
    m_strip = new QWidget(m_viewport);
    column->addWidget(m_viewport, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("slidesBackButton"));
    m_back->setProperty("variant", QStringLiteral("text"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFont(AppFonts::font(AppTypography::label));
    m_back->setMinimumWidth(120);
    // Back keeps its space while hidden on the first slide, so the button row stays the same size
    // whichever slide is shown.
    QSizePolicy keep = m_back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keep);
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("slidesNextButton"));
    m_next->setProperty("variant", QStringLiteral("filled"));
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setFont(AppFonts::font(AppTypography::label, 14, 600));
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_next->setMinimumWidth(150);
    bottom->addWidget(m_back);
    bottom->addStretch(1);
    bottom->addWidget(m_next);
    column->addLayout(bottom);

    connect(m_back, &QPushButton::clicked, this, &SlidesOnboarding::_previousPage);
    connect(m_next, &QPushButton::clicked, this, &SlidesOnboarding::_nextPage);

    m_paging.setDuration(kPageMs);
    m_paging.setEasingCurve(AppCurves::defaultCurve());
    connect(&m_paging, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toDouble()); });

    buildPages();
    refreshControls();
}

SlidesOnboarding::~SlidesOnboarding() = default;

void SlidesOnboarding::buildPages()
{
    qDeleteAll(m_pages);
    m_pages.clear();
    for (const auto &slide : slides()) {
        m_pages << buildSlide(slide, m_strip);
    }
    layoutPages();
}

QWidget *SlidesOnboarding::buildSlide(const OnboardingSlide &slide, QWidget *parent)
{
    // m_compact is read once here, so a page keeps the sizes it was built with until buildPages
    // replaces it.
    const bool compact = m_compact;
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("slide_") + slide.title);
    // A resizable scroll area with horizontal scrolling off lets a long description scroll
    // vertically when the page is shorter than its content.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A slide holds only text: no Tab stop of its own (the buttons below are the stops).
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, compact ? 8 : 24, 24, compact ? 8 : 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto *circle = new IconCircle(slide.icon, compact ? 96 : 150, compact ? 44 : 72, content);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 16 : 32);
    auto *title = new QLabel(slide.title, content);
    title->setObjectName(QStringLiteral("slideTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(AppFonts::font(AppTypography::headline, compact ? 22 : 28, 700));
    title->setProperty("tone", QStringLiteral("headline"));
    column->addWidget(title);
    column->addSpacing(compact ? 10 : 18);
    auto *description = new QLabel(content);
    description->setObjectName(QStringLiteral("slideDescription"));
    description->setTextFormat(Qt::RichText);
    description->setText(descriptionHtml(slide.description, compact ? 130 : 150));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setMaximumWidth(560);
    description->setFont(AppFonts::font(AppTypography::body, compact ? 14 : 16, 400));
    description->setProperty("tone", QStringLiteral("body"));
    // The label holds HTML, so the original plain description is kept as a property for anything
    // that needs the text itself.
    description->setProperty("plainText", slide.description);
    description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Centred by stretches, not by alignment: an aligned label loses its height-for-width.
    auto *descriptionRow = new QHBoxLayout;
    descriptionRow->addStretch(1);
    // Stretch factors of 1, 100 and 1 give the label nearly all of the row's width, up to its
    // 560-pixel maximum; any width left over is split evenly on both sides.
    descriptionRow->addWidget(description, 100);
    descriptionRow->addStretch(1);
    column->addLayout(descriptionRow);
    column->addSpacing(compact ? 14 : 28);
    column->addWidget(new GlyphLabel(slide.secondaryIcon, compact ? 32 : 48, content), 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void SlidesOnboarding::layoutPages()
{
    const int w = m_viewport->width();
    const int h = m_viewport->height();
    // Pages sit side by side, each exactly one viewport wide. With an 800-pixel viewport, page i
    // starts at 800·i and the strip is 4800 wide for six slides.
    m_strip->resize(w * static_cast<int>(m_pages.size()), h);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(i * w, 0, w, h);
    // There are three cases. A running turn gets a new end point, a drag keeps its current offset,
    // and otherwise the strip snaps to the current page; for example, index 2 at width 800 gives
    // offset 1600.
    if (isPaging())
        // The width changed while turning: turn to where the slide now is.
        m_paging.setEndValue(static_cast<double>(m_currentIndex * w));
    else if (!m_dragging)
        m_offset = m_currentIndex * w;
    setOffset(m_offset);
}

void SlidesOnboarding::setOffset(double offset)
{
    m_offset = offset;
    m_strip->move(static_cast<int>(-offset), 0);
    // Only the slides in sight are shown: the others are neither Tab stops nor read out.
    const double w = std::max(1, m_viewport->width());
    for (int i = 0; i < m_pages.size(); ++i) {
        // A page counts as in sight if it overlaps the viewport by more than half a pixel. At w =
        // 800, offset 1200 shows pages 1 and 2, while offset 1600 shows only page 2. The width is
        // clamped to at least 1, so a zero-width viewport still gives each page a span.
        const bool inSight = i * w < offset + w - 0.5 && (i + 1) * w > offset + 0.5;
        m_pages[i]->setVisible(inSight);
    }
}

void SlidesOnboarding::refreshControls()
{
    const bool first = m_currentIndex == 0;
    // Back is hidden on slide 0, and on the last slide Next becomes Get Started with a check icon.
    // The icons are recoloured for the current theme each time this runs.
    const bool last = m_currentIndex == slides().size() - 1;
    m_back->setVisible(!first);
    const bool dark = AppTheme::isDark();
    m_back->setIcon(
        AppIcons::icon(AppIcons::arrowBack, AppTheme::colour(dark ? AppPalette::lightBlue : AppPalette::navy), 18));
    const QColor onFilled = AppTheme::colour(dark ? AppPalette::navy : AppPalette::white);
    m_next->setText(last ? QStringLiteral("Get Started") : QStringLiteral("Next"));
    m_next->setIcon(AppIcons::icon(last ? AppIcons::check : AppIcons::arrowForward, onFilled, 18));
    m_dots->update();
}

void SlidesOnboarding::_goTo(int index)
{
    // The index is clamped to the slide range, so a long drag lands on the first or last slide. It
    // is stored before the animation starts, so the dots, the buttons and the drag logic already
    // treat the target as current while the strip is still moving.
    index = qBound(0, index, static_cast<int>(slides().size()) - 1);
    m_currentIndex = index;
    m_paging.stop();
    // Starting from whatever the current offset is lets a turn continue smoothly from the middle
    // of another turn, or from where a drag was released.
    m_paging.setStartValue(m_offset);
    m_paging.setEndValue(static_cast<double>(index * m_viewport->width()));
    m_paging.start();
    refreshControls();
}

void SlidesOnboarding::_nextPage()
{
    if (m_currentIndex < slides().size() - 1)
        _goTo(m_currentIndex + 1);
    else
        _completeOnboarding();
}

void SlidesOnboarding::_previousPage()
{
    if (m_currentIndex > 0)
        _goTo(m_currentIndex - 1);
}

void SlidesOnboarding::_completeOnboarding()
{
    // The guard makes completion happen at most once, even if Get Started is clicked again.
    if (m_completing)
        return;
    m_completing = true;
    m_onboarding->setFirstRunCompleted();
    if (m_onComplete)
        m_onComplete();
}

void SlidesOnboarding::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compact mode depends on the viewport's height, not the whole widget's. Only crossing the
    // 600-pixel threshold rebuilds the pages; any other resize just lays them out again.
    const bool compact = m_viewport->height() < kCompactHeight;
    if (compact != m_compact) {
        m_compact = compact;
        buildPages();
    } else {
        layoutPages();
    }
}

bool SlidesOnboarding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::Resize:
            layoutPages();
            break;
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                // Pressing stops any turn in progress and freezes the strip where it is, so the
                // drag starts from the current offset.
                m_paging.stop();
                m_dragging = true;
                m_dragStartX = e->position().x();
                m_dragStartOffset = m_offset;
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (m_dragging) {
                const double maxOffset = (slides().size() - 1) * m_viewport->width();
                // Dragging left by 300 pixels from offset 800 gives 1100. The result is clamped
                // between the first and last page, so the strip never shows empty space past
                // either end.
                setOffset(qBound(0.0, m_dragStartOffset - (e->position().x() - m_dragStartX), maxOffset));
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (m_dragging) {
                m_dragging = false;
                const double w = qMax(1, m_viewport->width());
                // moved is measured from m_currentIndex, which _goTo has already set to the target
                // of any turn the press interrupted.
                const double moved = m_offset - m_currentIndex * w;
                // Past the first fifth, each further full width adds a page. At w = 800, moved 200
                // turns one page forward, moved 1000 gives 1 + int(840/800) = 2 pages, and moved
                // -100 snaps back.
                int target = m_currentIndex;
                // A fifth of a page is enough to turn it.
                if (moved > w * 0.2)
                    target = m_currentIndex + 1 + static_cast<int>((moved - w * 0.2) / w);
                else if (moved < -w * 0.2)
                    target = m_currentIndex - 1 - static_cast<int>((-moved - w * 0.2) / w);
                // Even when the target is the current slide, _goTo animates the strip back into
                // place from where it was released.
                _goTo(target);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

SlidesOnboardingWrapper::SlidesOnboardingWrapper(AppContext &context, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("slidesOnboardingWrapper"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_slides = new SlidesOnboarding(context, std::move(onComplete), this);
    layout->addWidget(m_slides);
}
