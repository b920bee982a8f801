/*
 * Builds the home page from a HomeSummary loaded through the service. It starts with a spinner and
 * then shows either an error line or a body of cards: the next step, the first steps until they
 * are done, the figure tiles, findings beside money, and recent documents. Clickable parts only
 * emit signals, and the owner decides what to open. Each reload takes a generation number, so a
 * late result cannot replace a newer one. showBody swaps whole bodies, and arrange re-flows the
 * findings/money pair and the tile grid that buildBody and buildStanding record in m_pair and
 * m_tiles.
 */
#include "ui/home/dashboard_home.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "base/display_format.h"
#include "design_system/app_contrast_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/home/home_summary_service.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/content_button.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A single US English locale formats tile values and counts, so 1234 always shows as "1,234"
// whatever the system locale is.
const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Makes a label with an AppFonts text style and a tone name applied.
QLabel *text(const QString &value, const TextStyleToken &style, const char *tone, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    AppFonts::apply(label, style, tone);
    return label;
}

// A label fixed to the icon's size, showing one glyph in the given colour.
QLabel *glyph(AppIcons::Glyph g, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(g, colour, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

/// A card of the home: a titled frame; the caller fills the column below the title row.
struct Card {
    // frame is the widget to insert, column is where content goes below the title, and head is the
    // title row, whose stretch pushes anything added later to the right edge.
    QFrame *frame;
    QVBoxLayout *column;
    QHBoxLayout *head;
};

Card card(const QString &objectName, const QString &title, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // A dynamic property that stylesheet selectors can match for card frames.
    frame->setProperty("role", QStringLiteral("card"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);
    // head has no parent yet; column takes it over through addLayout below.
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *heading = text(title, AppTypography::title, "title", frame);
    heading->setAccessibleName(title);
    head->addWidget(heading);
    head->addStretch(1);
    column->addLayout(head);
    return {frame, column, head};
}

ContentButton *contentButton(
    const QString &objectName, const QString &accessibleName, const QString &description, QWidget *parent)
{
    auto *button = new ContentButton(parent);
    button->setObjectName(objectName);
    // This property matches the selectors of the sheet set in the constructor, which give the
    // tint, hover and focus border.
    button->setProperty("homeControl", true);
    button->setAccessibleName(accessibleName);
    button->setAccessibleDescription(description);
    return button;
}

// Maps a severity name to its chip colour. Any name other than the three checked gets the last,
// neutral colour.
QRgb severityColour(const QString &severity)
{
    if (severity == QLatin1String("Critical"))
        return 0xFFE53935;
    if (severity == QLatin1String("Warning"))
        return 0xFFFFA000;
    if (severity == QLatin1String("Moderate"))
        return AppPalette::lightBlue;
    return 0xFF9E9E9E;
}

QString documentWord(DocumentKind kind)
{
    // Any kind other than Eob is worded as "Bill".
    return kind == DocumentKind::Eob ? QStringLiteral("EOB") : QStringLiteral("Bill");
}

} // namespace

DashboardHome::DashboardHome(HomeSummaryService &service, bool isDark, QWidget *parent)
    : QWidget(parent), m_service(service), m_isDark(isDark)
{
    setObjectName(QStringLiteral("dashboardHome"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // One sheet for every tile and row; the colours are the theme's, chosen when built (the
    // dashboard builds the section again when the theme changes).
    const QColor accent = AppTheme::colour(AppPalette::lightBlue);
    // The tints carry opacity, so they are written as ARGB hex. Dark mode uses stronger tints than
    // light mode.
    const QString tint = AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, m_isDark ? 0.12 : 0.07))
                             .name(QColor::HexArgb);
    const QString hover = AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, m_isDark ? 0.24 : 0.16))
                              .name(QColor::HexArgb);
    setStyleSheet(QStringLiteral(
        "ContentButton[homeControl=\"true\"]{border-radius:12px;background:%1;border:2px solid transparent;}"
        "ContentButton[homeControl=\"true\"]:hover{background:%2;}"
        "ContentButton[homeControl=\"true\"]:focus{border-color:%3;}")
                      .arg(tint, hover, accent.name()));
    // The spinner is the first body and stays until reload shows the figures or the error.
    auto *loading = new QWidget(this);
    auto *center = new QHBoxLayout(loading);
    center->setContentsMargins(0, 24, 0, 24);
    auto *spinner = new CircularProgress(loading);
    spinner->setAccessibleName(QStringLiteral("Loading the figures"));
    center->addWidget(spinner, 0, Qt::AlignCenter);
    showBody(loading);
}

QCoro::Task<void> DashboardHome::reload()
{
    // The QPointer becomes null if the home is destroyed while the load is awaited, which the
    // check below relies on.
    QPointer<DashboardHome> self(this);
    // Each reload takes a new number; only the newest may change the page once its await resumes.
    const quint64 generation = ++m_generation;
    std::optional<HomeSummary> loaded;
    QString error;
    try {
        auto loading = m_service.load();
        loaded = co_await loading;
    } catch (...) {
        // Any exception becomes display text. loaded stays empty, and that is what leads to the
        // error path below.
        error = exceptionDisplayText(std::current_exception());
    }
    // A later reload, or the home's end, overtakes this one.
    if (!self || generation != m_generation)
        co_return;
    if (loaded) {
        setSummary(*loaded);
        co_return;
    }
    DebugLog::write(QStringLiteral("Error loading the dashboard figures: ") + error);
    auto *failure = text(QStringLiteral("Could not read your figures: ") + error, AppTypography::body, "muted", this);
    failure->setObjectName(QStringLiteral("homeError"));
    failure->setWordWrap(true);
    showBody(failure);
    // summaryShown is emitted on failure too, so anything waiting learns that the load ended
    // either way.
    Q_EMIT summaryShown();
}

void DashboardHome::setSummary(const HomeSummary &summary)
{
    m_summary = summary;
    // The body is rebuilt from scratch for each summary; nothing of the old cards is reused.
    showBody(buildBody(summary));
    Q_EMIT summaryShown();
}

QAbstractButton *DashboardHome::button(const QString &objectName) const
{
    return findChild<QAbstractButton *>(objectName);
}

void DashboardHome::showBody(QWidget *body)
{
    // Keyboard focus inside the old body would otherwise jump to the window's first control.
    const bool hadFocus = m_body && m_body->isAncestorOf(QApplication::focusWidget());
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        // Deferred deletion lets any event still being delivered to the old body finish first.
        m_body->deleteLater();
    }
    m_body = body;
    m_layout->addWidget(body);
    // arrange runs before show, so the new body appears already in its narrow or wide layout.
    arrange();
    body->show();
    if (hadFocus)
        body->setFocus();
}

QString DashboardHome::money(qint64 cents)
{
    return DisplayFormat::money(cents);
}

QString DashboardHome::counted(qint64 n, const QString &one, const QString &many)
{
    return DisplayFormat::counted(n, one, many);
}

QString DashboardHome::differenceText(const HomeSummary &s)
{
    const HomeFigures &f = s.figures;
    // The first matching case wins. If no bill has an amount due yet, there is nothing to compare.
    // If there are amounts due but no EOB states what is owed, the user is told to wait. Otherwise
    // the text says whether askedBeyondOwedCents is positive.
    if (f.billsWithAmountDue == 0)
        return QStringLiteral("What your bills ask shows here once their amount due has been read.");
    if (f.eobsWithOwe == 0)
        return QStringLiteral("Your bills ask ") + money(f.amountDueCents)
            + QStringLiteral(", and no EOB says yet what you owe. Wait for the EOB before paying.");
    const qint64 beyond = s.askedBeyondOwedCents();
    if (beyond > 0)
        return QStringLiteral("Your bills ask ") + money(beyond)
            + QStringLiteral(" more than your EOBs say you owe. Ask the provider why before paying.");
    return QStringLiteral("Your bills ask no more than your EOBs say you owe.");
}

// Rules are tried in order and the first that applies wins: no bills, then no audit (asking for an
// EOB first when there is none), then open findings, then bills without an EOB, then nothing to
// do. For example, 3 bills, 0 EOBs and no audit lead to addEob.
DashboardHome::NextStep DashboardHome::nextStep(const HomeSummary &s)
{
    using Action = NextStep::Action;
    const HomeFigures &f = s.figures;
    if (f.bills == 0)
        return {QStringLiteral("Next: add your first bill."), Action::addBill, {}};
    if (!s.hasAudit()) {
        if (f.eobs == 0)
            return {QStringLiteral("Next: add the EOB your insurer sent for your bill, then run the audit."),
                Action::addEob, {}};
        return {QStringLiteral("Next: run the audit to compare your bills with your EOBs."), Action::runAudit, {}};
    }
    if (!s.findings.empty()) {
        // The findings are gravest first: the first type is where to begin.
        const HomeSummary::Finding &first = s.findings.front();
        // One finding reads "the X finding"; twelve read "the 12 X findings", with the count in
        // the user's locale.
        const QString what = first.count == 1
            ? QString(QStringLiteral("the ") + first.type.title + QStringLiteral(" finding"))
            : QString(QStringLiteral("the ") + DisplayFormat::userLocale().toString(first.count) + QLatin1Char(' ')
                + first.type.title + QStringLiteral(" findings"));
        const QString why = first.type.severity == QLatin1String("Critical")
            ? (first.count == 1 ? QStringLiteral(": it is critical.") : QStringLiteral(": they are critical."))
            : QStringLiteral(".");
        // The type goes with the action, so the findings view can open filtered to it.
        return {QStringLiteral("Next: start with ") + what + why, Action::openFindings, first.type.type};
    }
    if (f.billsWithoutEob > 0)
        return {QStringLiteral("Next: add the EOBs of ")
                + counted(f.billsWithoutEob, QStringLiteral("bill"), QStringLiteral("bills"))
                + QStringLiteral(" that have none yet, then run the audit again."),
            Action::addEob, {}};
    return {QStringLiteral("Nothing to do: the last audit found nothing to question."), Action::none, {}};
}

QWidget *DashboardHome::buildNextStep(const HomeSummary &s, QWidget *parent)
{
    const NextStep next = nextStep(s);
    // Urgent only when the step opens findings whose first type is Critical. It switches the icon
    // and the accent colour.
    const bool urgent = next.action == NextStep::Action::openFindings && !s.findings.empty()
        && s.findings.front().type.severity == QLatin1String("Critical");
    auto *row = contentButton(QStringLiteral("homeNextStep"), next.text,
        next.action == NextStep::Action::none ? QString() : QStringLiteral("Does it now"), parent);
    auto *inner = new QHBoxLayout(row);
    inner->setContentsMargins(16, 12, 12, 12);
    inner->setSpacing(12);
    const QColor accent = urgent ? AppTheme::colour(0xFFE53935) : AppTheme::brand(m_isDark);
    inner->addWidget(glyph(urgent ? AppIcons::warningAmber : AppIcons::arrowForward, accent, 22, row));
    auto *label = text(next.text, AppTypography::body, "title", row);
    label->setObjectName(QStringLiteral("homeNextStepText"));
    label->setFont(AppFonts::font(AppTypography::body, 15, 600));
    label->setWordWrap(true);
    inner->addWidget(label, 1);
    if (next.action != NextStep::Action::none)
        inner->addWidget(glyph(AppIcons::chevronRight, AppTheme::faded(m_isDark), 20, row));
    else
        row->setFocusPolicy(Qt::NoFocus);
    // next is captured by value because the connection outlives this function.
    connect(row, &QAbstractButton::clicked, this, [this, next] {
        switch (next.action) {
        case NextStep::Action::addBill:
            Q_EMIT uploadRequested(DocumentKind::Bill);
            break;
        case NextStep::Action::addEob:
            Q_EMIT uploadRequested(DocumentKind::Eob);
            break;
        case NextStep::Action::runAudit:
            Q_EMIT runAuditRequested();
            break;
        case NextStep::Action::openFindings:
            Q_EMIT findingsRequested(next.flagType);
            break;
        case NextStep::Action::none:
            break;
        }
    });
    return row;
}

QWidget *DashboardHome::buildBody(const HomeSummary &s)
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("homeBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Widgets are made in reading order, which is also the keyboard order.
    column->addWidget(buildNextStep(s, body));
    // The first-steps card appears only until firstStepsDone reports that all of them are done.
    if (!s.firstStepsDone())
        column->addWidget(buildFirstSteps(s, body));
    column->addWidget(buildStanding(s, body));
    auto *pair = new QWidget(body);
    pair->setObjectName(QStringLiteral("homeFindingsAndMoney"));
    auto *pairLayout = new QBoxLayout(QBoxLayout::LeftToRight, pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(20);
    pairLayout->addWidget(buildFindings(s, pair), 3, Qt::AlignTop);
    pairLayout->addWidget(buildMoney(s, pair), 2, Qt::AlignTop);
    column->addWidget(pair);
    // Recorded so that arrange can switch the pair between side by side and stacked.
    m_pair = pair;
    column->addWidget(buildRecent(s, body));
    return body;
}

void DashboardHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DashboardHome::arrange()
{
    // Below this width the findings rows and the money lines cut their texts when side by side.
    const bool narrow = width() < 880;
    if (m_pair) {
        auto *box = static_cast<QBoxLayout *>(m_pair->layout());
        box->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
    if (m_tiles) {
        auto *grid = static_cast<QGridLayout *>(m_tiles->layout());
        // Below 720 px the four tiles go two per row, as a 2×2 grid; otherwise they sit in one
        // row.
        const int perRow = width() < 720 ? 2 : 4;
        QList<QWidget *> tiles;
        for (int i = 0; i < grid->count(); ++i)
            if (QWidget *w = grid->itemAt(i)->widget())
                tiles << w;
        // The grid keeps the count of columns it once had, so the arrangement is remembered here.
        if (tiles.isEmpty() || m_tiles->property("perRow").toInt() == perRow)
            return;
        m_tiles->setProperty("perRow", perRow);
        for (QWidget *tile : tiles)
            grid->removeWidget(tile);
        // Unused columns lose their stretch, so in two-column mode the two tiles share the full
        // width.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, c < perRow ? 1 : 0);
        // With two per row, tile 3 goes to row 1, column 1; with four per row it stays at row 0,
        // column 3.
        for (int i = 0; i < tiles.size(); ++i)
            grid->addWidget(tiles[i], i / perRow, i % perRow);
    }
}

QWidget *DashboardHome::buildFirstSteps(const HomeSummary &s, QWidget *parent)
{
    Card c = card(QStringLiteral("homeFirstSteps"), QStringLiteral("First steps"), parent);
    auto *hint
        = text(QStringLiteral("Add a bill, add the EOB your insurer sent for it, then let the audit compare them."),
            AppTypography::body, "muted", c.frame);
    hint->setWordWrap(true);
    c.column->addWidget(hint);
    struct Step {
        const char *name;
        QString title;
        QString detail;
        bool done;
        std::function<void()> act;
    };
    // A step is done when its figure is non-zero; the audit step is done once any audit exists.
    const Step steps[] = {
        {"homeStepBill", QStringLiteral("Add a bill"), QStringLiteral("A bill or statement from your provider"),
            s.figures.bills > 0, [this] { Q_EMIT uploadRequested(DocumentKind::Bill); }},
        {"homeStepEob", QStringLiteral("Add its EOB"), QStringLiteral("The explanation of benefits from your insurer"),
            s.figures.eobs > 0, [this] { Q_EMIT uploadRequested(DocumentKind::Eob); }},
        {"homeStepAudit", QStringLiteral("Run the audit"), QStringLiteral("Compare them and find what to question"),
            s.hasAudit(), [this] { Q_EMIT runAuditRequested(); }},
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QColor done = AppTheme::colour(AppPalette::successGreen);
    const QColor open = AppTheme::brand(m_isDark);
    int number = 0;
    for (const Step &step : steps) {
        ++number;
        // Arrows go only between steps, never before the first.
        if (number > 1)
            row->addWidget(glyph(AppIcons::arrowForward, AppTheme::faded(m_isDark), 20, c.frame), 0, Qt::AlignVCenter);
        const QString position = QStringLiteral("Step ") + QString::number(number) + QStringLiteral(" of 3: ");
        auto *button = contentButton(QString::fromLatin1(step.name),
            position + step.title + (step.done ? QStringLiteral(", done") : QString()), step.detail, c.frame);
        // A dynamic property that stylesheets or tests can match for finished steps.
        button->setProperty("done", step.done);
        auto *inner = new QHBoxLayout(button);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->setSpacing(12);
        if (step.done) {
            inner->addWidget(glyph(AppIcons::checkCircle, done, 26, button));
        } else {
            auto *badge = text(QString::number(number), AppTypography::body, "brand", button);
            badge->setFont(AppFonts::font(AppTypography::body, 14, 700));
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(26, 26);
            badge->setStyleSheet(QStringLiteral("border:2px solid %1;border-radius:13px;").arg(open.name()));
            inner->addWidget(badge);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = text(step.title, AppTypography::body, "title", button);
        title->setFont(AppFonts::font(AppTypography::body, 15, 600));
        texts->addWidget(title);
        auto *detail = text(step.done ? QStringLiteral("Done") : step.detail, AppTypography::label, "muted", button);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        inner->addLayout(texts, 1);
        // The step's function is copied into the connection, so the local array can go away when
        // this returns.
        connect(button, &QAbstractButton::clicked, this, step.act);
        row->addWidget(button, 1);
    }
    c.column->addLayout(row);
    return c.frame;
}

QWidget *DashboardHome::buildStanding(const HomeSummary &s, QWidget *parent)
{
    Card c = card(QStringLiteral("homeStanding"), QStringLiteral("Where things stand"), parent);
    struct Figure {
        const char *name;
        HomeFocus focus;
        qint64 value;
        QString label;
        QString accessible;
        QString focusLabel;
        AppIcons::Glyph icon;
        QRgb colour;
    };
    const HomeFigures &f = s.figures;
    const Figure figures[] = {
        {"homeBills", HomeFocus::bills, f.bills, QStringLiteral("Bills stored"),
            counted(f.bills, QStringLiteral("bill"), QStringLiteral("bills")) + QStringLiteral(" stored"),
            QStringLiteral("Bills"), AppIcons::receipt, AppPalette::lightBlue},
        {"homeEobs", HomeFocus::eobs, f.eobs, QStringLiteral("EOBs stored"),
            counted(f.eobs, QStringLiteral("EOB"), QStringLiteral("EOBs")) + QStringLiteral(" stored"),
            QStringLiteral("EOBs"), AppIcons::description, AppPalette::softBlue},
        {"homeBillsWithoutEob", HomeFocus::billsWithoutEob, f.billsWithoutEob, QStringLiteral("Bills without an EOB"),
            counted(f.billsWithoutEob, QStringLiteral("bill"), QStringLiteral("bills"))
                + QStringLiteral(" still without an EOB"),
            QStringLiteral("Bills still without an EOB"), AppIcons::warningAmber, 0xFFFFA000},
        {"homeNeedsReview", HomeFocus::billsNeedingReview, f.billsNeedingReview, QStringLiteral("Fields to review"),
            counted(f.billsNeedingReview, QStringLiteral("document"), QStringLiteral("documents"))
                + QStringLiteral(" whose fields need review"),
            QStringLiteral("Documents whose fields need review"), AppIcons::editNote, AppPalette::errorRed},
    };
    auto *tiles = new QWidget(c.frame);
    tiles->setObjectName(QStringLiteral("homeTiles"));
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    int col = 0;
    for (const Figure &fig : figures) {
        auto *button = contentButton(
            QString::fromLatin1(fig.name), fig.accessible, QStringLiteral("Opens My items showing them"), tiles);
        button->setMinimumHeight(92);
        auto *inner = new QVBoxLayout(button);
        inner->setContentsMargins(16, 12, 16, 12);
        inner->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        auto *value = text(usLocale().toString(fig.value), AppTypography::headline, "headline", button);
        value->setObjectName(QString::fromLatin1(fig.name) + QStringLiteral("Value"));
        value->setFont(AppFonts::font(AppTypography::headline, 28, 700));
        top->addWidget(value);
        top->addStretch(1);
        top->addWidget(glyph(fig.icon, AppTheme::colour(fig.colour), 24, button), 0, Qt::AlignTop);
        inner->addLayout(top);
        auto *label = text(fig.label, AppTypography::label, "label", button);
        label->setWordWrap(true);
        inner->addWidget(label);
        // Copied out of the loop's element because the array is local and the lambda outlives it.
        const HomeFocus focus = fig.focus;
        const QString focusLabel = fig.focusLabel;
        connect(button, &QAbstractButton::clicked, this,
            [this, focus, focusLabel] { Q_EMIT focusRequested(focus, focusLabel); });
        // All tiles start in row 0; arrange moves them into two rows on narrow widths.
        grid->addWidget(button, 0, col);
        grid->setColumnStretch(col, 1);
        ++col;
    }
    // Records the starting count per row, so arrange's first comparison knows the grid already has
    // four.
    tiles->setProperty("perRow", 4);
    c.column->addWidget(tiles);
    m_tiles = tiles;
    return c.frame;
}

QWidget *DashboardHome::buildFindings(const HomeSummary &s, QWidget *parent)
{
    Card c = card(QStringLiteral("homeFindings"), QStringLiteral("Findings"), parent);
    auto *run = new QPushButton(QStringLiteral("Run Audit"), c.frame);
    run->setObjectName(QStringLiteral("homeRunAudit"));
    run->setProperty("variant", QStringLiteral("filled"));
    run->setAccessibleName(QStringLiteral("Run Audit"));
    run->setAccessibleDescription(QStringLiteral("Compares your bills with your EOBs and finds what to question"));
    run->setIcon(AppIcons::icon(AppIcons::analytics, Qt::white, 18));
    connect(run, &QPushButton::clicked, this, [this] { Q_EMIT runAuditRequested(); });
    c.head->addWidget(run);

    const QString when = s.hasAudit()
        ? QString(QStringLiteral("Last audit: ") + DisplayFormat::dateTime(*s.figures.lastAuditAt))
        : QStringLiteral("No audit has run yet");
    auto *date = text(when, AppTypography::label, "muted", c.frame);
    date->setObjectName(QStringLiteral("homeLastAudit"));
    date->setAccessibleName(when);
    c.column->addWidget(date);

    // With no findings, one sentence stands in for the list: either the last audit found nothing,
    // or an explanation of what an audit does.
    if (s.findings.empty()) {
        const QString line = s.hasAudit()
            ? QStringLiteral("No open findings: the last audit found nothing to question.")
            : QStringLiteral("An audit compares each bill with the EOBs of the same days and looks for missing EOBs, "
                             "amounts that differ, duplicates, double charges and codes billed together that should "
                             "not be. It lists what deserves a phone call; nothing leaves this computer.");
        auto *label = text(line, AppTypography::body, "body", c.frame);
        label->setObjectName(QStringLiteral("homeFindingsLine"));
        label->setAccessibleName(line);
        label->setWordWrap(true);
        c.column->addWidget(label);
        return c.frame;
    }

    QStringList parts;
    for (const HomeSummary::SeverityCount &sev : s.severities)
        parts << usLocale().toString(sev.count) + QLatin1Char(' ') + sev.severity;
    const QString summary = counted(s.totalFindings, QStringLiteral("open finding"), QStringLiteral("open findings"))
        + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    auto *line = text(summary, AppTypography::body, "body", c.frame);
    line->setObjectName(QStringLiteral("homeFindingsLine"));
    line->setAccessibleName(summary);
    line->setWordWrap(true);
    c.column->addWidget(line);

    for (const HomeSummary::Finding &finding : s.findings) {
        const FlagTypeInfo &type = finding.type;
        // The object name carries the flag type so each type's row can be found. The accessible
        // name reads like "3 X findings, Critical".
        auto *row = contentButton(QStringLiteral("homeFinding_") + type.type,
            counted(finding.count, type.title + QStringLiteral(" finding"), type.title + QStringLiteral(" findings"))
                + QStringLiteral(", ") + type.severity,
            QStringLiteral("Opens the findings view showing only these"), c.frame);
        auto *inner = new QHBoxLayout(row);
        inner->setContentsMargins(14, 8, 10, 8);
        inner->setSpacing(10);
        auto *dot = new QLabel(row);
        dot->setFixedSize(10, 10);
        // A type colour that vanishes on the card (navy on dark) is lightened until it shows.
        const QRgb dotColour = AppContrast::legibleOn(type.cardColor.rgb(), AppTheme::current().cardColour, 3.0);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(QColor(dotColour).name()));
        inner->addWidget(dot);
        auto *title = text(type.title, AppTypography::body, "title", row);
        title->setFont(AppFonts::font(AppTypography::body, 14, 600));
        inner->addWidget(title);
        auto *chip = new QLabel(type.severity, row);
        chip->setFont(AppFonts::font(AppTypography::label, 11, 600));
        const QColor sevColour = AppTheme::colour(severityColour(type.severity));
        QColor sevTint = sevColour;
        // The chip background is the severity colour at 16 % opacity, behind text in the full
        // colour.
        sevTint.setAlphaF(0.16);
        chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:2px 8px;")
                                .arg(sevColour.name(), sevTint.name(QColor::HexArgb)));
        inner->addWidget(chip);
        inner->addStretch(1);
        auto *count = text(usLocale().toString(finding.count), AppTypography::body, "title", row);
        count->setFont(AppFonts::font(AppTypography::body, 16, 700));
        inner->addWidget(count);
        inner->addWidget(glyph(AppIcons::chevronRight, AppTheme::faded(m_isDark), 20, row));
        const QString flagType = type.type;
        connect(row, &QAbstractButton::clicked, this, [this, flagType] { Q_EMIT findingsRequested(flagType); });
        c.column->addWidget(row);
    }
    auto *all = new QPushButton(QStringLiteral("View all findings"), c.frame);
    all->setObjectName(QStringLiteral("homeAllFindings"));
    all->setProperty("variant", QStringLiteral("text"));
    all->setAccessibleName(QStringLiteral("View all findings"));
    // An empty type asks for the findings view with no type filter.
    connect(all, &QPushButton::clicked, this, [this] { Q_EMIT findingsRequested(QString()); });
    c.column->addWidget(all, 0, Qt::AlignLeft);
    return c.frame;
}

QWidget *DashboardHome::buildMoney(const HomeSummary &s, QWidget *parent)
{
    Card c = card(QStringLiteral("homeMoney"), QStringLiteral("Money"), parent);
    const HomeFigures &f = s.figures;
    struct Line {
        const char *name;
        QString label;
        std::optional<qint64> cents;
        QString basis;
    };
    // Each amount is empty when no document gives that figure, and it is then shown as a dash
    // rather than as zero.
    const Line lines[] = {
        {"homeBilled", QStringLiteral("Billed"),
            f.billsWithAmount > 0 ? std::optional<qint64>(f.billedCents) : std::nullopt,
            QStringLiteral("on ") + counted(f.billsWithAmount, QStringLiteral("bill"), QStringLiteral("bills"))},
        {"homeOwed", QStringLiteral("Your EOBs say you owe"),
            f.eobsWithOwe > 0 ? std::optional<qint64>(f.eobOweCents) : std::nullopt,
            QStringLiteral("on ") + counted(f.eobsWithOwe, QStringLiteral("EOB"), QStringLiteral("EOBs"))},
        {"homeAsked", QStringLiteral("Your bills ask"),
            f.billsWithAmountDue > 0 ? std::optional<qint64>(f.amountDueCents) : std::nullopt,
            f.billsWithAmountDue > 0 ? QString(
                QStringLiteral("on ") + counted(f.billsWithAmountDue, QStringLiteral("bill"), QStringLiteral("bills")))
                                     : QStringLiteral("no amount due read yet")},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const Line &line : lines) {
        auto *label = text(line.label, AppTypography::body, "body", c.frame);
        grid->addWidget(label, row, 0);
        const QString shown = line.cents ? money(*line.cents) : QStringLiteral("—");
        auto *value = text(shown, AppTypography::body, "title", c.frame);
        value->setObjectName(QString::fromLatin1(line.name));
        value->setFont(AppFonts::font(AppTypography::body, 17, 700));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The screen reader hears the label, the amount and its basis, or "not known yet" when the
        // amount is empty, such as "Billed: not known yet, on 0 bills".
        value->setAccessibleName(line.label + QStringLiteral(": ")
            + (line.cents ? QString(money(*line.cents) + QLatin1Char(' ') + line.basis)
                          : QString(QStringLiteral("not known yet, ") + line.basis)));
        grid->addWidget(value, row, 1);
        auto *basis = text(line.basis, AppTypography::label, "muted", c.frame);
        basis->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(basis, row, 2);
        ++row;
    }
    // Column 0 takes the spare width, which pushes the amounts and their basis to the right edge.
    grid->setColumnStretch(0, 1);
    c.column->addLayout(grid);
    const QString sentence = differenceText(s);
    auto *difference = text(sentence, AppTypography::body, "body", c.frame);
    difference->setObjectName(QStringLiteral("homeDifference"));
    difference->setAccessibleName(sentence);
    difference->setWordWrap(true);
    // The sentence is emphasised, in a theme-dependent colour, only when the bills ask more than
    // the EOBs say is owed.
    if (s.askedBeyondOwedCents() > 0) {
        difference->setFont(AppFonts::font(AppTypography::body, 14, 600));
        difference->setStyleSheet(
            QStringLiteral("color:%1;").arg(AppTheme::colour(m_isDark ? 0xFFFFB74D : 0xFFB26A00).name()));
    }
    c.column->addWidget(difference);
    return c.frame;
}

QWidget *DashboardHome::buildRecent(const HomeSummary &s, QWidget *parent)
{
    Card c = card(QStringLiteral("homeRecent"), QStringLiteral("Recent documents"), parent);
    if (s.recent.empty()) {
        auto *none
            = text(QStringLiteral("No documents yet. Add a bill to begin."), AppTypography::body, "muted", c.frame);
        none->setObjectName(QStringLiteral("homeRecentNone"));
        c.column->addWidget(none);
        return c.frame;
    }
    int i = 0;
    for (const HomeSummary::Recent &doc : s.recent) {
        const QString detail = documentWord(doc.kind) + QStringLiteral(" · added ")
            + DisplayFormat::date(doc.importedAt.toLocalTime().date());
        // Rows are named by position because document names may repeat; the item id is captured
        // for documentRequested.
        auto *row = contentButton(
            QStringLiteral("homeRecent_") + QString::number(i++), QStringLiteral("Open ") + doc.name, detail, c.frame);
        auto *inner = new QHBoxLayout(row);
        inner->setContentsMargins(14, 8, 10, 8);
        inner->setSpacing(12);
        inner->addWidget(glyph(doc.kind == DocumentKind::Eob ? AppIcons::description : AppIcons::receipt,
            AppTheme::brand(m_isDark), 22, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = text(doc.name, AppTypography::body, "title", row);
        name->setFont(AppFonts::font(AppTypography::body, 14, 600));
        texts->addWidget(name);
        texts->addWidget(text(detail, AppTypography::label, "muted", row));
        inner->addLayout(texts, 1);
        inner->addWidget(glyph(AppIcons::chevronRight, AppTheme::faded(m_isDark), 20, row));
        const QString id = doc.itemId;
        connect(row, &QAbstractButton::clicked, this, [this, id] { Q_EMIT documentRequested(id); });
        c.column->addWidget(row);
    }
    return c.frame;
}
