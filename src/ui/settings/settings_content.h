#pragma once

#include "services/app/prefs_service.h"
#include "services/vault/local_vault_service.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppContext;
class OnboardingService;
class QLabel;
class QStackedLayout;
class SlidesOnboardingWrapper;

/// The dashboard's settings section: replay the introduction slides; choose or reset the root folder.
class SettingsScreenContent : public QWidget {
    Q_OBJECT
public:
    SettingsScreenContent(AppContext &context, bool isDarkMode, QWidget *parent = nullptr);
    ~SettingsScreenContent() override;

    /// The page follows a theme change (text colours are picked by brightness).
    void setDarkMode(bool isDarkMode);

    bool isLoading() const { return m_loading; }
    std::optional<QString> shownPath() const { return m_rootPath; }
    /// The replayed slides while they are open.
    SlidesOnboardingWrapper *replayPage() const;

    void _loadSettings();
    void _selectRootFolder();
    void _resetRootFolder();
    void _replaySlides();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();

    AppContext &m_context;
    bool m_isDark;
    bool m_loading = true;
    std::optional<QString> m_rootPath;
    PrefsService m_prefs;
    LocalVaultService m_vault;
    std::unique_ptr<OnboardingService> m_onboarding;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_page = nullptr;
    QPointer<SlidesOnboardingWrapper> m_replayPage;
};
