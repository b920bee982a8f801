#pragma once

#include "database/tables.h"
#include "ui/findings/flag_card_hooks.h"
#include "ui/findings/flag_filter.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>
#include <vector>

class FlagCard;

/// The list of flag cards. The list is as tall as all its cards and scrolls with the page around
/// it (the scroll host), yet only the cards in (or just beside) the part of the page on screen
/// exist; closed cards have a fixed height, so positions are known without making them. A card's
/// open state and its comparison result are kept by flag id, so a card made again shows what it
/// showed before. Without a scroll host the list shows what fits its own height.
class FlagListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    explicit FlagListView(FlagCardHooks hooks, QWidget *parent = nullptr);

    /// Hooks for the cards made from now on.
    void setHooks(FlagCardHooks hooks) { m_hooks = std::move(hooks); }
    /// Shows the flags of `set` at the given indexes, in that order.
    void setFlags(FlagFilter::SharedSet set, std::vector<int> order);
    int count() const { return int(m_order.size()); }
    const FlagsLocalData &flagAt(int row) const { return m_set->flags[size_t(m_order[size_t(row)])]; }
    /// Forgets the open states and comparison results (a new audit reuses flag ids).
    void forgetCardStates();

    /// The card of a row when it exists, made and scrolled into view when asked to.
    FlagCard *cardForRow(int row, bool ensure = false);
    QList<FlagCard *> liveCards() const;
    /// The widget before the cards in the Tab order.
    void setTabAnchor(QWidget *anchor) { m_tabAnchor = anchor; }
    /// The scroll area of the page the list is part of.
    void setScrollHost(QScrollArea *host);
    /// Scrolls the page back up to the first card when it is below it.
    void scrollToTop();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void deleteRequested(const FlagsLocalData &flag);
    /// The set of cards on screen changed (made, removed or moved).
    void cardsLaidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct CardState {
        bool expanded = false;
        std::optional<QString> eobStatus;
        int openHeight = 0;
    };
    int rowHeight(int row) const;
    void rebuildOffsets();
    void updateScrollRange();
    void layoutCards();
    FlagCard *makeCard(int row);
    static void retire(FlagCard *card);
    void chainFocus();
    void onFocusChanged(QWidget *old, QWidget *now);
    void ensureRowVisible(int row);
    /// The part of the list on screen: its top and height in the list's coordinates.
    std::pair<int, int> visibleSpan() const;

    FlagCardHooks m_hooks;
    FlagFilter::SharedSet m_set;
    std::vector<int> m_order;
    std::vector<int> m_offsets; // top of each row, plus the total at the end
    QHash<qint64, CardState> m_states;
    std::map<int, FlagCard *> m_cards; // by row
    QPointer<QWidget> m_tabAnchor;
    QPointer<QScrollArea> m_host;
    bool m_layingOut = false;
};
