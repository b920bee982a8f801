#pragma once

#include "models/rule_file_info.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QStringList>

#include <functional>
#include <vector>

class AppContext;
class QLabel;
class QPushButton;
class QVBoxLayout;

/// The settings card "Coding rules": the rule files of the rules folder with their kind, row
/// count and effective range, the files that could not be read and why, adding a file (copied
/// into the folder) and removing one. Reading a folder of code-pair edits can take a second, so
/// listing and adding run off the user-interface thread and are awaited.
class RulesCard : public QFrame {
    Q_OBJECT
public:
    /// What the folder holds: every file met (read or not).
    using Lister = std::function<QCoro::Task<std::vector<RuleFileInfo>>()>;
    /// Copies a file in and reads it; throws AppException with the reason it was not kept.
    using Adder = std::function<QCoro::Task<RuleFileInfo>(QString path)>;
    using Remover = std::function<QCoro::Task<void>(QString name)>;
    /// Asks before a file is removed; true to go ahead.
    using Confirm = std::function<QCoro::Task<bool>(QWidget *parent, QString name)>;

    RulesCard(const AppContext &context, bool isDarkMode, QWidget *parent = nullptr);

    void setLister(Lister lister) { m_lister = std::move(lister); }
    void setAdder(Adder adder) { m_adder = std::move(adder); }
    void setRemover(Remover remover) { m_remover = std::move(remover); }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    /// Reads the folder again and shows it.
    void reload();
    /// Opens the file picker and adds what was picked.
    void addFiles();
    /// Asks, then removes the file.
    void removeFile(const QString &name);

    bool isBusy() const { return m_busy; }
    const std::vector<RuleFileInfo> &files() const { return m_files; }
    QString statusText() const;

Q_SIGNALS:
    /// A listing, an addition or a removal has finished and is shown.
    void settled();

private:
    QCoro::Task<void> addPicked();
    QCoro::Task<void> removeAsked(QString name);
    void show(std::vector<RuleFileInfo> files, const QString &status);
    void setBusy(bool busy);

    const AppContext &m_context;
    bool m_isDark;
    Lister m_lister;
    Adder m_adder;
    Remover m_remover;
    Confirm m_confirm;
    std::vector<RuleFileInfo> m_files;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_add = nullptr;
    bool m_busy = false;
    quint64 m_generation = 0;
};
