/*
 * Shows an ordered selection of a shared flag set as cards, but makes FlagCard widgets only for
 * rows near the part of the page on screen. m_offsets holds each row's top from rowHeight plus
 * spacing, and the list fixes its own height to the total so the host scroll area does the
 * scrolling. Host scrolling, host viewport resizes, the list's own resizes and card height changes
 * all end in layoutCards. That method retires cards out of range, makes the missing ones, places
 * them and rechains Tab. Per-flag state in m_states is filled from card signals and outlives cards
 * and setFlags; only forgetCardStates clears it.
 */
#include "ui/findings/flag_list_view.h"

#include "ui/findings/flag_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

FlagListView::FlagListView(FlagCardHooks hooks, QWidget *parent)
    : QAbstractScrollArea(parent), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("flagList"));
    setAccessibleName(QStringLiteral("Findings"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Focus changes anywhere in the application arrive here; onFocusChanged drops those outside
    // the cards.
    connect(qApp, &QApplication::focusChanged, this, &FlagListView::onFocusChanged);
    // Holds only the total, 0, so m_offsets.back() is valid before any setFlags.
    m_offsets = {0};
}

void FlagListView::setFlags(FlagFilter::SharedSet set, std::vector<int> order)
{
    m_set = std::move(set);
    m_order = std::move(order);
    // Cards are remade for the new rows; their states come back from the kept ones.
    for (auto &[row, card] : m_cards)
        retire(card);
    m_cards.clear();
    rebuildOffsets();
    updateScrollRange();
    layoutCards();
}

void FlagListView::forgetCardStates()
{
    m_states.clear();
}

void FlagListView::retire(FlagCard *card)
{
    // Deleted later (a card may be inside its own signal), but no longer found by its name.
    card->setObjectName(QString());
    card->hide();
    card->deleteLater();
}

int FlagListView::rowHeight(int row) const
{
    const auto it = m_states.constFind(flagAt(row).id);
    // An openHeight of 0 means closed or not yet measured, and the row takes the collapsed height.
    if (it != m_states.cend() && it->openHeight > 0)
        return it->openHeight;
    return FlagCard::collapsedHeight;
}

void FlagListView::rebuildOffsets()
{
    // With row heights 80 and 200, the offsets are 0, 92, 304: the total includes the spacing
    // after the last row.
    m_offsets.assign(m_order.size() + 1, 0);
    int y = 0;
    for (size_t i = 0; i < m_order.size(); ++i) {
        m_offsets[i] = y;
        y += rowHeight(int(i)) + spacing;
    }
    m_offsets[m_order.size()] = y;
}

void FlagListView::updateScrollRange()
{
    // As tall as the cards: the page around the list does the scrolling.
    const int total = m_offsets.back();
    // Set only on change, so an unchanged total does not trigger another layout pass.
    if (height() != total) {
        setFixedHeight(total);
        updateGeometry();
    }
}

QSize FlagListView::sizeHint() const
{
    return {QAbstractScrollArea::sizeHint().width(), m_offsets.back()};
}

QSize FlagListView::minimumSizeHint() const
{
    return {0, m_offsets.back()};
}

void FlagListView::setScrollHost(QScrollArea *host)
{
    m_host = host;
    // Each host scroll moves the span on screen, so cards are laid out again.
    connect(host->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCards(); });
    host->viewport()->installEventFilter(this);
}

bool FlagListView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_host && watched == m_host->viewport() && event->type() == QEvent::Resize)
        layoutCards();
    return QAbstractScrollArea::eventFilter(watched, event);
}

std::pair<int, int> FlagListView::visibleSpan() const
{
    if (!m_host)
        return {0, viewport()->height()};
    // The list's origin in the host viewport is negative once scrolled past: an origin at -300
    // gives a span starting at 300.
    const QPoint origin = viewport()->mapTo(m_host->viewport(), QPoint(0, 0));
    return {-origin.y(), m_host->viewport()->height()};
}

void FlagListView::scrollToTop()
{
    if (!m_host || !m_host->widget())
        return;
    const int top = viewport()->mapTo(m_host->widget(), QPoint(0, 0)).y();
    // Only scrolls up; a page already above the first card stays put.
    if (m_host->verticalScrollBar()->value() > top)
        m_host->verticalScrollBar()->setValue(top);
}

FlagCard *FlagListView::makeCard(int row)
{
    const FlagsLocalData &flag = flagAt(row);
    auto *card = new FlagCard(
        flag, [this, flag] { Q_EMIT deleteRequested(flag); }, m_hooks, viewport());
    const auto it = m_states.constFind(flag.id);
    if (it != m_states.cend()) {
        if (it->eobStatus)
            card->setKnownEobStatus(*it->eobStatus);
        if (it->expanded)
            card->setExpanded(true, false);
    }
    const qint64 id = flag.id;
    // The height handler reads the card through the guard and does nothing once it is destroyed.
    QPointer<FlagCard> guard = card;
    connect(card, &FlagCard::eobStatusChanged, this,
        [this, id](const QString &status) { m_states[id].eobStatus = status; });
    connect(card, &FlagCard::expandedChanged, this, [this, id](bool expanded) { m_states[id].expanded = expanded; });
    connect(card, &FlagCard::heightChanged, this, [this, guard, id] {
        if (!guard)
            return;
        const int width = viewport()->width();
        const int h = guard->preferredHeight(width);
        CardState &state = m_states[id];
        // Heights not above the collapsed one are stored as 0, so rowHeight falls back to the
        // collapsed height.
        state.openHeight = h > FlagCard::collapsedHeight ? h : 0;
        // During a layout pass the height is only stored; the pass in progress places the cards.
        if (m_layingOut)
            return;
        rebuildOffsets();
        updateScrollRange();
        layoutCards();
    });
    return card;
}

void FlagListView::layoutCards()
{
    // Re-entry guard: making or showing cards can emit signals that call back into this method.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const auto [top, height] = visibleSpan();
    const int width = viewport()->width();
    // One row beyond each edge is made too, so Tab can move on into it.
    const auto first
        = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, std::max(0, top)) - m_offsets.begin() - 1;
    int from = std::max<int>(0, int(first) - 1);
    int to = from;
    while (to < count() && m_offsets[size_t(to)] < top + height)
        ++to;
    to = std::min(count(), to + 1);

    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it->first < from || it->first >= to) {
            // A card that holds the focus stays until the focus leaves it.
            if (it->second->isAncestorOf(QApplication::focusWidget())) {
                ++it;
                continue;
            }
            retire(it->second);
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    bool made = false;
    for (int row = from; row < to; ++row) {
        FlagCard *card = nullptr;
        const auto found = m_cards.find(row);
        if (found == m_cards.end()) {
            card = makeCard(row);
            m_cards.emplace(row, card);
            made = true;
        } else {
            card = found->second;
        }
        // Retired cards have lost their names, so a lookup by name finds only live cards.
        card->setObjectName(row == 0 ? QStringLiteral("walkthrough_first_flag")
                                     : QStringLiteral("flag_") + QString::number(card->flag().id));
    }
    for (auto &[row, card] : m_cards) {
        card->setGeometry(0, m_offsets[size_t(row)], width, rowHeight(row));
        if (!card->isVisible())
            card->show();
    }
    m_layingOut = false;
    // Tab order is rebuilt only when new cards were made.
    if (made)
        chainFocus();
    Q_EMIT cardsLaidOut();
}

void FlagListView::chainFocus()
{
    // The map is ordered by row, so Tab goes from the anchor through the cards top to bottom.
    QWidget *previous = m_tabAnchor;
    for (auto &[row, card] : m_cards) {
        for (QWidget *w : card->focusChain()) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void FlagListView::onFocusChanged(QWidget *, QWidget *now)
{
    if (!now || !viewport()->isAncestorOf(now))
        return;
    // A click focuses what is under the pointer, which is on screen already. Scrolling then would
    // move it away before the button is released, and the click would be lost.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (!m_host || !m_host->widget()) {
        layoutCards();
        return;
    }
    // The focused control comes into view, not its whole card: an open card can be taller than
    // the screen, and its top may be far above the control.
    constexpr int margin = 16;
    const int y = now->mapTo(m_host->widget(), QPoint(0, 0)).y();
    QScrollBar *bar = m_host->verticalScrollBar();
    const int top = bar->value();
    const int shown = m_host->viewport()->height();
    // With y 1000, a control 30 high, top 600 and 400 shown, the value becomes min(984, 646) =
    // 646, putting the control's bottom 16 above the screen's lower edge.
    if (y - margin < top)
        bar->setValue(y - margin);
    else if (y + now->height() + margin > top + shown)
        bar->setValue(std::min(y - margin, y + now->height() + margin - shown));
}

void FlagListView::ensureRowVisible(int row)
{
    const int h = rowHeight(row);
    if (!m_host || !m_host->widget()) {
        layoutCards();
        return;
    }
    // The row's place on the page, and the part of the page on screen.
    const int y = viewport()->mapTo(m_host->widget(), QPoint(0, m_offsets[size_t(row)])).y();
    QScrollBar *bar = m_host->verticalScrollBar();
    const int top = bar->value();
    const int shown = m_host->viewport()->height();
    if (y < top)
        bar->setValue(y);
    else if (y + h > top + shown)
        bar->setValue(std::min(y, y + h - shown));
}

FlagCard *FlagListView::cardForRow(int row, bool ensure)
{
    if (row < 0 || row >= count())
        return nullptr;
    // The scroll emits valueChanged, which lays the cards out at once, so the row's card exists
    // for the lookup below.
    if (ensure)
        ensureRowVisible(row);
    const auto it = m_cards.find(row);
    return it == m_cards.end() ? nullptr : it->second;
}

QList<FlagCard *> FlagListView::liveCards() const
{
    QList<FlagCard *> cards;
    for (const auto &[row, card] : m_cards)
        cards << card;
    return cards;
}

void FlagListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Open cards change height with the width.
    for (auto &[row, card] : m_cards) {
        // Only open cards change height with the width; closed ones keep the fixed height.
        if (card->isExpanded())
            m_states[card->flag().id].openHeight = card->preferredHeight(viewport()->width());
    }
    rebuildOffsets();
    updateScrollRange();
    layoutCards();
}

void FlagListView::scrollContentsBy(int, int)
{
    // The list's own scroll bars are off, so any offset change only leads to a relayout.
    layoutCards();
}

bool FlagListView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

// Ignored wheel events go on to the parent, which reaches the scroll host.
void FlagListView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls, not the list.
    event->ignore();
}
