/*
 * Builds the settings page: a stacked layout whose first page is a spinner and whose second is a
 * scrolling column of cards, rebuilt whole by _build. _loadSettings resolves the root folder (a
 * stored override first, otherwise the vault's default) and then calls _build. Changing or
 * resetting the folder stores the choice and runs _loadSettings again, and a theme change runs
 * _build. The onboarding card opens a slides page over the entire window, tracked in m_replayPage
 * and kept sized to the window by eventFilter.
 */
#include "ui/settings/settings_content.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/content_button.h"
#include "ui/notifications/app_notice.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/settings/backup_card.h"
#include "ui/settings/rules_card.h"
#include "ui/settings/text_reading_card.h"
#include "ui/settings/vault_check_card.h"
#include "ui/shell/app_context.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// Icon-only label fixed to the glyph's size, so layouts cannot stretch it.
QLabel *glyph(AppIcons::Glyph g, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(g, colour, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}
} // namespace

SettingsScreenContent::SettingsScreenContent(AppContext &context, bool isDarkMode, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_isDark(isDarkMode),
      m_prefs(context.prefs()),
      m_vault(context.prefs()),
      m_onboarding(std::make_unique<OnboardingService>(context.prefs()))
{
    setObjectName(QStringLiteral("settings"));
    // Index 0 is the spinner; _build adds the card page after it and makes that page current.
    m_stack = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *center = new QVBoxLayout(loading);
    center->addWidget(new CircularProgress(loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    // Runs synchronously and catches its own failures, so the constructor returns with the card
    // page already current.
    _loadSettings();
}

SettingsScreenContent::~SettingsScreenContent()
{
    // The slides page is a child of the window, not of this widget, so it would outlive this
    // content; it is scheduled for deletion here.
    if (m_replayPage)
        m_replayPage->deleteLater();
}

SlidesOnboardingWrapper *SettingsScreenContent::replayPage() const
{
    return m_replayPage;
}

void SettingsScreenContent::setDarkMode(bool isDarkMode)
{
    // With the same theme nothing is rebuilt; otherwise every card is made again in the new
    // colours.
    if (isDarkMode == m_isDark)
        return;
    m_isDark = isDarkMode;
    _build();
}

void SettingsScreenContent::_loadSettings()
{
    m_loading = true;
    m_stack->setCurrentIndex(0);
    // An override counts only when stored and non-empty; an empty stored string falls through to
    // the vault's default.
    const auto stored = m_prefs.getRootDirOverride();
    if (stored && !stored->isEmpty()) {
        m_rootPath = stored;
    } else {
        try {
            m_rootPath = m_vault.getRootDir();
        } catch (...) {
            DebugLog::write(QStringLiteral("❌ Error loading settings: ") + exceptionMessage(std::current_exception()));
            m_rootPath = std::nullopt;
        }
    }
    m_loading = false;
    _build();
}

void SettingsScreenContent::_build()
{
    // Nothing is built while the folder is being resolved; _loadSettings clears the flag before
    // calling _build.
    if (m_loading)
        return;
    if (m_page) {
        // Out of the tree at once (a button of the old page may still be on the stack).
        m_stack->removeWidget(m_page);
        m_page->hide();
        // Clearing the parent takes the old page off screen at once. Deleting it now could free a
        // button whose clicked handler is still running, so deleteLater waits for the event loop.
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    // Near-black text in the light theme, the surface's text colour in the dark one.
    const QColor text = m_isDark ? QColor(Qt::white) : QColor(0, 0, 0, 222);
    const QColor primary = AppTheme::colour(m_isDark ? AppPalette::lightBlue : AppPalette::navy);
    const QString textCss = QStringLiteral("color:%1;").arg(text.name(QColor::HexArgb));
    // Muted text is white or black at alpha 160 or 150, applied through a style sheet in #AARRGGBB
    // form.
    const QString mutedCss = QStringLiteral("color:%1;")
                                 .arg(m_isDark ? QColor(255, 255, 255, 160).name(QColor::HexArgb)
                                               : QColor(0, 0, 0, 150).name(QColor::HexArgb));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards stand in a column no wider than a card, beside a stretch. A card of limited width
    // straight in a vertical layout would be given the height its wrapped texts need at the
    // page's full width, and cut them where it is narrower (a vault check's result made it so).
    auto *page = new QWidget(scroll);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(32, 28, 32, 32);
    row->setSpacing(0);
    auto *cards = new QWidget(page);
    // The column's cap matches the cards' own 760-pixel cap, and the stretch beside it takes the
    // leftover width.
    cards->setMaximumWidth(760);
    row->addWidget(cards, 1);
    row->addStretch(0);
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto *title = new QLabel(QStringLiteral("Settings"), page);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setFont(AppFonts::font(AppTypography::headline));
    title->setStyleSheet(textCss);
    column->addWidget(title);

    // Returns the card and its column with the header row already in place; callers append the
    // card's body below it.
    auto makeCard = [&](AppIcons::Glyph icon, const QString &heading, const QString &name) {
        auto *card = new QFrame(page);
        card->setObjectName(name);
        card->setProperty("role", QStringLiteral("card"));
        card->setMaximumWidth(760);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(24, 20, 24, 22);
        cardColumn->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        head->addWidget(glyph(icon, primary, 24, card));
        auto *h = new QLabel(heading, card);
        h->setFont(AppFonts::font(AppTypography::title));
        h->setStyleSheet(textCss);
        head->addWidget(h, 1);
        cardColumn->addLayout(head);
        return std::pair {card, cardColumn};
    };

    auto [onboardingCard, onboardingColumn]
        = makeCard(AppIcons::school, QStringLiteral("Onboarding"), QStringLiteral("settingsOnboardingCard"));
    auto *onboardingText = new QLabel(onboardingCard);
    AppFonts::setBodyText(onboardingText, QStringLiteral("Replay the introduction slides or guided walkthrough."));
    onboardingText->setFont(AppFonts::font(AppTypography::body));
    onboardingText->setStyleSheet(mutedCss);
    onboardingText->setWordWrap(true);
    onboardingColumn->addWidget(onboardingText);
    auto *replay = new ContentButton(onboardingCard);
    replay->setObjectName(QStringLiteral("replaySlidesRow"));
    replay->setAccessibleName(QStringLiteral("Replay Introduction Slides"));
    replay->setAccessibleDescription(QStringLiteral("View the welcome slides again"));
    // The click resets the slides' seen state and, if this content is shown, opens them over the
    // window.
    connect(replay, &QAbstractButton::clicked, this, [this] { _replaySlides(); });
    // The selectors name the row's object name, so the background, hover and focus colours apply
    // to the button itself and not to its child labels.
    replay->setStyleSheet(
        QStringLiteral("#replaySlidesRow{border-radius:12px;background:%1;border:2px solid transparent;}"
                       "#replaySlidesRow:hover{background:%2;}"
                       "#replaySlidesRow:focus{border-color:%3;}")
            .arg(AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, 0.08)).name(QColor::HexArgb),
                AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, 0.18)).name(QColor::HexArgb),
                AppTheme::colour(AppPalette::lightBlue).name()));
    auto *replayRow = new QHBoxLayout(replay);
    replayRow->setContentsMargins(14, 12, 14, 12);
    replayRow->setSpacing(14);
    replayRow->addWidget(glyph(AppIcons::slideshow, primary, 24, replay));
    auto *replayTexts = new QVBoxLayout;
    replayTexts->setSpacing(2);
    auto *replayTitle = new QLabel(QStringLiteral("Replay Introduction Slides"), replay);
    replayTitle->setFont(AppFonts::font(AppTypography::body, 15, 600));
    replayTitle->setStyleSheet(textCss);
    auto *replaySub = new QLabel(QStringLiteral("View the welcome slides again"), replay);
    replaySub->setFont(AppFonts::font(AppTypography::label));
    replaySub->setStyleSheet(mutedCss);
    replayTexts->addWidget(replayTitle);
    replayTexts->addWidget(replaySub);
    replayRow->addLayout(replayTexts, 1);
    replayRow->addWidget(glyph(AppIcons::chevronRight, AppTheme::faded(m_isDark), 22, replay));
    onboardingColumn->addWidget(replay);
    column->addWidget(onboardingCard);

    auto [rootCard, rootColumn]
        = makeCard(AppIcons::folder, QStringLiteral("Root Folder"), QStringLiteral("settingsRootCard"));
    auto *rootText = new QLabel(rootCard);
    AppFonts::setBodyText(rootText, QStringLiteral("The root folder where all billing documents are stored."));
    rootText->setFont(AppFonts::font(AppTypography::body));
    rootText->setStyleSheet(mutedCss);
    rootText->setWordWrap(true);
    rootColumn->addWidget(rootText);
    auto *pathBox = new QFrame(rootCard);
    pathBox->setProperty("role", QStringLiteral("pathBox"));
    auto *pathLayout = new QHBoxLayout(pathBox);
    pathLayout->setContentsMargins(14, 10, 14, 10);
    // An unresolved folder reads "Not set" instead of an empty box.
    auto *path = new QLabel(m_rootPath ? *m_rootPath : QStringLiteral("Not set"), pathBox);
    path->setObjectName(QStringLiteral("rootFolderPath"));
    path->setFont(AppFonts::font(AppTypography::body, 13, 500));
    path->setStyleSheet(textCss);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    pathLayout->addWidget(path);
    rootColumn->addWidget(pathBox);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *change = new QPushButton(QStringLiteral("Change Root Folder"), rootCard);
    change->setObjectName(QStringLiteral("changeRootFolderButton"));
    change->setProperty("variant", QStringLiteral("filled"));
    change->setCursor(Qt::PointingHandCursor);
    change->setFont(AppFonts::font(AppTypography::label, 13, 600));
    change->setIcon(
        AppIcons::icon(AppIcons::folderOpen, AppTheme::colour(m_isDark ? AppPalette::navy : AppPalette::white), 18));
    connect(change, &QPushButton::clicked, this, &SettingsScreenContent::_selectRootFolder);
    auto *reset = new QPushButton(QStringLiteral("Reset to Default"), rootCard);
    reset->setObjectName(QStringLiteral("resetRootFolderButton"));
    reset->setProperty("variant", QStringLiteral("text"));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setFont(AppFonts::font(AppTypography::label));
    connect(reset, &QPushButton::clicked, this, &SettingsScreenContent::_resetRootFolder);
    buttons->addWidget(change);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    rootColumn->addLayout(buttons);
    // The page scrolls once the cards below need more than the window's height: the path and
    // the buttons keep their height instead of being squeezed to make room.
    pathBox->setMinimumHeight(path->fontMetrics().height() + 20);
    change->setMinimumHeight(change->sizeHint().height());
    reset->setMinimumHeight(reset->sizeHint().height());
    column->addWidget(rootCard);
    // Each rebuild constructs these cards anew, so each rereads its own state; the rules card, for
    // one, starts a folder listing in its constructor.
    column->addWidget(new TextReadingCard(m_context, m_isDark, page));
    column->addWidget(new RulesCard(m_context, m_isDark, page));
    column->addWidget(new VaultCheckCard(m_context, m_isDark, page));
    column->addWidget(new BackupCard(m_context, m_isDark, page));
    column->addStretch(1);

    // The page is handed to the scroll area after it is filled; with widgetResizable the page then
    // follows the viewport's width.
    scroll->setWidget(page);
    m_page = scroll;
    m_stack->addWidget(scroll);
    // The new page replaces the spinner or the previous page as the visible one.
    m_stack->setCurrentWidget(scroll);
}

void SettingsScreenContent::_selectRootFolder()
{
    const QString picked = m_context.pickFolder(this);
    // A cancelled picker, an empty path or a folder that vanished meanwhile changes nothing.
    if (picked.isEmpty() || !QFileInfo(picked).isDir())
        return;
    // The choice is stored only after the checks; if the store refuses it, the method returns
    // before anything reloads.
    if (!m_prefs.setRootDirOverride(picked)) {
        // Nothing was stored: the page keeps showing the folder in force.
        DebugLog::write(QStringLiteral("❌ Error saving root folder: the preferences store refused ") + picked);
        AppNotice::show(this, QStringLiteral("Could not save the root folder. The current folder is kept."),
            AppTheme::colour(AppPalette::errorRed), 4000);
        return;
    }
    // The rebuild shows the newly stored path, while the notice says a restart is needed for it to
    // take effect.
    _loadSettings();
    AppNotice::show(this, QStringLiteral("Root folder updated. Restart the app for changes to take effect."),
        AppNotice::neutral(), 4000);
}

void SettingsScreenContent::_resetRootFolder()
{
    // Clearing the override makes the next _loadSettings fall back to the vault's default folder.
    if (!m_prefs.clearRootDirOverride()) {
        DebugLog::write(QStringLiteral("❌ Error resetting root folder: the preferences store refused the removal"));
        AppNotice::show(this, QStringLiteral("Could not reset the root folder. The current folder is kept."),
            AppTheme::colour(AppPalette::errorRed), 4000);
        return;
    }
    _loadSettings();
    AppNotice::show(this, QStringLiteral("Root folder reset to default."), AppNotice::neutral(), 4000);
}

void SettingsScreenContent::_replaySlides()
{
    // The seen state is reset before the checks, so the reset happens even when no page opens.
    m_onboarding->resetSlides();
    // Nothing opens while this content is hidden or while a replay page is already up.
    if (!isVisible() || m_replayPage)
        return;
    QWidget *win = window();
    QPointer<SettingsScreenContent> self(this);
    QPointer<QWidget> host(win);
    // Opened as a page over the whole window; finishing the slides closes it again.
    auto *page = new SlidesOnboardingWrapper(
        m_context,
        [self, host] {
            if (!self || !self->m_replayPage)
                return;
            self->m_replayPage->hide();
            self->m_replayPage->deleteLater();
            self->m_replayPage = nullptr;
            if (host)
                host->removeEventFilter(self);
        },
        win);
    page->setAutoFillBackground(true);
    m_replayPage = page;
    // The filter on the window lets eventFilter resize the page whenever the window is resized.
    win->installEventFilter(this);
    // The page is sized to the window's whole rect and raised above its other children, so it
    // covers the shell.
    page->setGeometry(win->rect());
    page->show();
    page->raise();
}

bool SettingsScreenContent::eventFilter(QObject *watched, QEvent *event)
{
    // Only a resize of the replay page's parent is acted on; every event is passed on to the base
    // class and never consumed here.
    if (m_replayPage && watched == m_replayPage->parentWidget() && event->type() == QEvent::Resize)
        m_replayPage->setGeometry(m_replayPage->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
