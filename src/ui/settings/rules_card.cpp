/*
 * Lists, adds and removes the rule files of the rules folder as rows of a settings card, and keeps
 * slow folder reads off the user-interface thread. The constructor wires default Lister, Adder,
 * Remover and Confirm hooks over a RuleFilesService built afresh for each call, then calls reload;
 * the setters can replace any hook. reload, addPicked and removeAsked all end in show, which
 * rebuilds the rows, clears the busy state and emits settled. m_busy blocks a second add or remove
 * while one runs, and m_generation lets a later result discard an earlier reload's. After each
 * await the coroutines check a QPointer, because the card may be deleted in the meantime.
 */
#include "ui/settings/rules_card.h"

#include "base/app_exception.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/audit/rule_files_service.h"
#include "services/vault/local_vault_service.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/settings/settings_card_frame.h"
#include "ui/shell/app_context.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// An exception may not leave a QtConcurrent task or a task nobody awaits: both carry it as text.
template <typename T> struct Outcome {
    // Default-constructed, so on failure the caller still gets an empty value beside the error
    // text.
    T value {};
    QString error;
};

// Runs fn and turns any exception into Outcome.error through exceptionMessage, so a worker thread
// hands back plain data; a list() that throws yields an empty vector plus its message.
template <typename Fn> auto caught(Fn fn) -> Outcome<decltype(fn())>
{
    Outcome<decltype(fn())> out;
    try {
        out.value = fn();
    } catch (...) {
        out.error = exceptionMessage(std::current_exception());
    }
    return out;
}

// On the awaiting side, turns a carried error back into an AppException, so whoever awaits an
// Adder or Lister sees a throw, as the hook types promise.
template <typename T> T valueOrThrow(Outcome<T> outcome)
{
    if (!outcome.error.isEmpty())
        throw AppException(outcome.error);
    return std::move(outcome.value);
}

// The lister is a parameter, so that the task's frame owns it while it runs (a lambda's captures
// would die with the lambda before the task resumes).
QCoro::Task<Outcome<std::vector<RuleFileInfo>>> listCaught(RulesCard::Lister lister)
{
    Outcome<std::vector<RuleFileInfo>> out;
    try {
        // Awaits the lister and catches here, because reload hands this task to QCoro::connect and
        // never awaits it; an error becomes text for the callback.
        out.value = co_await lister();
    } catch (...) {
        out.error = exceptionMessage(std::current_exception());
    }
    co_return out;
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    // The colour goes into a style sheet in #AARRGGBB form (HexArgb), so its alpha, such as 222
    // for light-theme body text, survives.
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name(QColor::HexArgb)));
    l->setWordWrap(true);
    return l;
}

} // namespace

RulesCard::RulesCard(const AppContext &context, bool isDarkMode, QWidget *parent)
    : QFrame(parent), m_context(context), m_isDark(isDarkMode)
{
    // The context outlives the windows built over it; the folder is resolved at each use.
    const auto service = [&context] { return RuleFilesService(LocalVaultService(context.prefs())); };
    // Listing and adding run the service on a QtConcurrent worker; the outcome comes back by
    // value, and valueOrThrow rethrows on the awaiting thread.
    m_lister = [service]() -> QCoro::Task<std::vector<RuleFileInfo>> {
        // Futures made outside the co_await expression: g++ 12 destroys a capturing lambda
        // temporary there twice.
        auto listing = QtConcurrent::run([service] { return caught([&] { return service().list().files; }); });
        auto outcome = co_await listing;
        co_return valueOrThrow(std::move(outcome));
    };
    m_adder = [service](QString path) -> QCoro::Task<RuleFileInfo> {
        auto adding = QtConcurrent::run([service, path] { return caught([&] { return service().addFile(path); }); });
        auto outcome = co_await adding;
        co_return valueOrThrow(std::move(outcome));
    };
    // Removal calls the service directly on the calling thread, inside the task; a throw from
    // removeFile reaches removeAsked when it awaits this task.
    m_remover = [service](QString name) -> QCoro::Task<void> {
        service().removeFile(name);
        co_return;
    };
    // The default confirmation is a DeleteConfirmDialog; setConfirm can put any other answer in
    // its place.
    m_confirm = [](QWidget *parent, QString name) -> QCoro::Task<bool> {
        co_return co_await DeleteConfirmDialog::ask(parent, QStringLiteral("Remove Rule File"),
            QStringLiteral("Remove ") + name
                + QStringLiteral(" from the rules folder? The audit will no longer use it."));
    };

    // build dresses this frame as a card and returns its column, which already holds the header;
    // everything below is appended to it in order: explanation, rows, status, button.
    const SettingsCardFrame frame = SettingsCardFrame::build(
        this, QStringLiteral("settingsRulesCard"), QStringLiteral("Coding rules"), AppIcons::manageSearch, isDarkMode);
    QVBoxLayout *column = frame.column;
    const QColor text = frame.text;

    column->addWidget(
        frame.explanation(QStringLiteral("Pairs of procedure codes that are not billed together on one date. Add the "
                                         "published code-pair edit files as downloaded (the .zip, or the text file "
                                         "inside it), or your own CSV or JSON rule files."),
            this));

    // The rows get their own layout so show can empty and refill it without touching the rest of
    // the column.
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);

    m_status = label(QString(), AppFonts::font(AppTypography::body, 13, 500), text, this);
    m_status->setObjectName(QStringLiteral("rulesStatus"));
    m_status->setAccessibleName(QStringLiteral("Coding rules status"));
    // Selectable so a reported error can be copied out.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add Rule File"), this);
    m_add->setObjectName(QStringLiteral("addRuleFileButton"));
    m_add->setAccessibleName(QStringLiteral("Add Rule File"));
    m_add->setProperty("variant", QStringLiteral("filled"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(AppFonts::font(AppTypography::label, 13, 600));
    m_add->setIcon(
        AppIcons::icon(AppIcons::uploadFile, AppTheme::colour(isDarkMode ? AppPalette::navy : AppPalette::white), 18));
    // addFiles ignores the click while m_busy is set.
    connect(m_add, &QPushButton::clicked, this, &RulesCard::addFiles);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The first listing starts at once; until it returns, the card is busy and reads "Reading the
    // rules folder…".
    reload();
}

QString RulesCard::statusText() const
{
    return m_status->text();
}

// Disables Add and every row's Remove button, found by object name, so buttons built by the latest
// show are covered; show itself ends with setBusy(false) after building them.
void RulesCard::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    for (auto *button : findChildren<QPushButton *>(QStringLiteral("removeRuleFileButton")))
        button->setEnabled(!busy);
}

void RulesCard::reload()
{
    setBusy(true);
    m_status->setText(QStringLiteral("Reading the rules folder…"));
    m_status->show();
    // Each reload takes a new generation, and addPicked and removeAsked raise it too before their
    // own show. For example, reload takes 1, an add finishes and raises it to 2, and the late
    // reload callback then sees 1 ≠ 2 and drops its stale list.
    const quint64 generation = ++m_generation;
    // The callback runs only while this card still exists.
    QCoro::connect(listCaught(m_lister), this, [this, generation](const Outcome<std::vector<RuleFileInfo>> &out) {
        if (generation != m_generation)
            return;
        // On error out.value is empty, so the rows clear and only the message shows.
        show(out.value,
            out.error.isEmpty() ? QString() : QStringLiteral("The rules folder could not be read: ") + out.error);
    });
}

void RulesCard::show(std::vector<RuleFileInfo> files, const QString &status)
{
    // Kept for files(); the rows below are rebuilt from it.
    m_files = std::move(files);
    // takeAt(0) returns null once the layout is empty; deleting the layout item frees only the
    // item, and the row widget goes through deleteLater.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // Hidden at once: deleteLater leaves the old row on screen until the event loop turns.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QColor text = m_isDark ? QColor(Qt::white) : QColor(0, 0, 0, 222);
    const QColor muted = m_isDark ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 160);
    const QColor error = AppTheme::colour(AppPalette::errorRed);
    QWidget *previous = nullptr;
    for (const RuleFileInfo &info : m_files) {
        auto *row = new QFrame(this);
        row->setObjectName(QStringLiteral("ruleFileRow"));
        row->setProperty("role", QStringLiteral("pathBox"));
        row->setAccessibleName(info.name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 10, 10, 10);
        layout->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = label(info.name, AppFonts::font(AppTypography::body, 14, 600), text, row);
        name->setObjectName(QStringLiteral("ruleFileName"));
        auto *facts = label(RuleFilesService::describe(info), AppFonts::font(AppTypography::label),
            info.error.isEmpty() ? muted : error, row);
        facts->setObjectName(QStringLiteral("ruleFileFacts"));
        facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(name);
        texts->addWidget(facts);
        layout->addLayout(texts, 1);
        auto *remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("removeRuleFileButton"));
        remove->setAccessibleName(QStringLiteral("Remove ") + info.name);
        remove->setAccessibleDescription(RuleFilesService::describe(info));
        remove->setProperty("variant", QStringLiteral("text"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFont(AppFonts::font(AppTypography::label, 13, 600));
        // The name is captured by value because info refers into m_files, which the next show
        // replaces.
        connect(remove, &QPushButton::clicked, this, [this, fileName = info.name] { removeFile(fileName); });
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_list->addWidget(row);
        // A widget added to a shown layout appears only when the event loop next turns; settled
        // promises the rows are shown.
        row->show();
        // Reading order: each file's Remove button in turn, then Add.
        if (previous)
            setTabOrder(previous, remove);
        previous = remove;
    }
    if (previous)
        setTabOrder(previous, m_add);
    // An explicit status wins. With none and an empty folder, the card says why the audit applies
    // nothing. Otherwise the status label hides.
    QString shown = status;
    if (shown.isEmpty() && m_files.empty())
        shown = QStringLiteral("No rule files yet. The audit's rules check finds nothing to apply.");
    m_status->setText(shown);
    m_status->setVisible(!shown.isEmpty());
    m_status->setAccessibleDescription(shown);
    // Busy is cleared only after the new Remove buttons exist, so they come out enabled; then
    // settled marks the shown state as final.
    setBusy(false);
    Q_EMIT settled();
}

void RulesCard::addFiles()
{
    // A second click while a job runs is ignored, not queued.
    if (m_busy)
        return;
    setBusy(true);
    // The task starts at once and runs to its first await; nothing awaits it, so it catches every
    // exception itself.
    addPicked();
}

QCoro::Task<void> RulesCard::addPicked()
{
    QPointer<RulesCard> self(this);
    QStringList picked;
    try {
        auto picking = m_context.pickFiles(
            this, {QStringLiteral("zip"), QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("json")});
        // A failing picker is swallowed: picked stays empty, no file is added, and the folder is
        // simply listed again.
        picked = co_await std::move(picking);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Copies: the card may go while a file is read, and its hooks with it.
    const Adder adder = m_adder;
    const Lister lister = m_lister;
    QStringList messages;
    // Files are added one after another, each awaited before the next, so the status names the
    // file being read.
    for (const QString &path : picked) {
        m_status->setText(QStringLiteral("Reading ") + QFileInfo(path).fileName() + QStringLiteral("…"));
        m_status->show();
        QString message;
        try {
            auto adding = adder(path);
            const RuleFileInfo info = co_await std::move(adding);
            message = QStringLiteral("Added ") + info.name + QStringLiteral(": ") + RuleFilesService::describe(info);
        } catch (...) {
            // A refused file gets a line of its own and the loop goes on. Two picks with one
            // refused end as "Added a.csv: …" and "Not added: …", joined by a newline.
            message = QStringLiteral("Not added: ") + exceptionMessage(std::current_exception());
        }
        if (!self)
            co_return;
        messages << message;
    }
    // The folder is listed afresh even when nothing was picked or added, and that listing is what
    // show displays.
    auto listing = lister();
    std::vector<RuleFileInfo> files;
    QString error;
    try {
        files = co_await std::move(listing);
    } catch (...) {
        error = QStringLiteral("The rules folder could not be read: ") + exceptionMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // Invalidates any reload still in flight, so it cannot overwrite this newer listing.
    ++m_generation;
    if (!error.isEmpty())
        messages << error;
    show(std::move(files), messages.join(QLatin1Char('\n')));
}

void RulesCard::removeFile(const QString &name)
{
    if (m_busy)
        return;
    setBusy(true);
    removeAsked(name);
}

QCoro::Task<void> RulesCard::removeAsked(QString name)
{
    QPointer<RulesCard> self(this);
    // Copies, as in addPicked: the coroutine frame keeps the hooks alive if the card goes while
    // awaiting.
    const Confirm confirm = m_confirm;
    const Remover remover = m_remover;
    const Lister lister = m_lister;
    bool go = false;
    try {
        auto asking = confirm(this, name);
        // A throwing confirmation counts as no, and go stays false.
        go = co_await std::move(asking);
    } catch (...) {
    }
    if (!self)
        co_return;
    QString message;
    // When declined, nothing is removed and the message stays empty; the list is still refreshed,
    // which clears the busy state.
    if (go) {
        try {
            auto removing = remover(name);
            co_await std::move(removing);
            message = QStringLiteral("Removed ") + name + QLatin1Char('.');
        } catch (...) {
            message = QStringLiteral("Not removed: ") + exceptionMessage(std::current_exception());
        }
        if (!self)
            co_return;
    }
    auto listing = lister();
    std::vector<RuleFileInfo> files;
    try {
        files = co_await std::move(listing);
    } catch (...) {
        // A listing error replaces the removal's message, since the card shows a single status
        // text.
        message = QStringLiteral("The rules folder could not be read: ") + exceptionMessage(std::current_exception());
    }
    if (!self)
        co_return;
    ++m_generation;
    show(std::move(files), message);
}
